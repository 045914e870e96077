#pragma once
// The activity tab without its widgets: the feed in a live query, the user and period filters,
// the users of the filter, and how a line of the feed is written.
#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "models/dossier_token.h"
#include "models/history.h"
#include "util/date_ranges.h"
#include "util/live_query.h"

namespace kv {

class ApiClient;

// The words of one line of the feed.
struct ActivityRowText {
    QString time;              // the date and time in the user's zone, "-" without a time
    QString user;              // the user's name, else "history.unknown_user"
    QString action;            // as the service worded it
    QString subject;           // may be empty
    QString badge;             // the origin's label; empty: no badge
    bool offlineBadge = false; // the badge is the warning-coloured offline one
    QString device;            // may be empty
};
ActivityRowText activityRowText(const ActivityItem& item, const QString& zone);

class ActivityTabState : public QObject {
    Q_OBJECT
public:
    ActivityTabState(ApiClient& api, DossierToken company, QObject* parent = nullptr);
    ~ActivityTabState() override;

    LiveQuery<std::vector<ActivityItem>>& query() { return *m_query; }
    const std::vector<HistoryUser>& users() const { return m_users; }
    const std::optional<std::int64_t>& userFilter() const { return m_userId; }
    const std::optional<DateRange>& period() const { return m_period; }

    // Each stores the filter and runs the query at once.
    void setUser(std::optional<std::int64_t> userId);
    void setPeriod(std::optional<DateRange> period);
    void refresh();
    // A failure leaves the user filter with its all-entry alone.
    QCoro::Task<void> loadUsers();

Q_SIGNALS:
    void changed();

private:
    ApiClient& m_api;
    DossierToken m_company;
    LiveQuery<std::vector<ActivityItem>>* m_query = nullptr;
    std::vector<HistoryUser> m_users;
    std::optional<std::int64_t> m_userId;
    std::optional<DateRange> m_period;
};

} // namespace kv
