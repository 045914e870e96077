#pragma once
// The users' activity in the dossier: one line per action, as the service words it, narrowed to
// one user and one period.
#include <QPointer>
#include <QWidget>

#include <vector>

#include "models/company.h"
#include "models/history.h"

namespace kv {

class ActivityTabState;
class ApiClient;
class Session;
class FilterDropdown;
class PeriodButton;

class ActivityTab : public QWidget {
    Q_OBJECT
public:
    // `session`: the signed-in user's, in whose time zone times show (none: the default zone).
    ActivityTab(ApiClient& api, Company company, Session* session, QWidget* parent = nullptr);

    ActivityTabState& state() const { return *m_state; }
    FilterDropdown* userFilter() const { return m_user; }
    PeriodButton* periodButton() const { return m_period; }

private:
    QWidget* buildList(const std::vector<ActivityItem>& items);
    QWidget* row(const ActivityItem& item);
    void syncControls();

    ApiClient& m_api;
    QPointer<Session> m_session;
    Company m_company;
    ActivityTabState* m_state = nullptr;
    FilterDropdown* m_user = nullptr;
    PeriodButton* m_period = nullptr;
};

} // namespace kv
