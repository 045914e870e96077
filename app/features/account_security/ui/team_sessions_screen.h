#pragma once
// A firm administrator's view of the team's sign-ins over the recent window, and the way to end
// a member's sessions, one or all. The service decides member by member who may be signed out.
// Thousands of sessions are drawn by one list view over a model of lines.
#include <QAbstractListModel>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

#include <QCoro/QCoroTask>

#include "features/account_security/logic/team_sessions_reading.h"
#include "session/screen_scope.h"

class QLabel;
class QListView;

namespace kv {

class ApiClient;

class TeamLinesModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void setLines(std::vector<TeamLine> lines);
    const TeamLine& line(int row) const { return m_lines.at(std::size_t(row)); }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<TeamLine> m_lines;
};

class TeamSessionsScreen : public QWidget {
    Q_OBJECT
public:
    TeamSessionsScreen(ApiClient& api, ScreenScope scope, QString firm, QWidget* parent = nullptr);

    bool loaded() const { return m_loaded; }
    bool busy() const { return m_busy; }
    QListView* list() const { return m_list; }
    TeamLinesModel* model() const { return m_model; }
    void reload();
    // The end button of line `row` (a member's sign-out, a session's revoke).
    void endAt(int row);
    void openAt(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QCoro::Task<void> load();
    QCoro::Task<void> revoke(std::int64_t session);
    QCoro::Task<void> signOutMember(std::int64_t member, QString name);
    QCoro::Task<void> showEvent(Json event);
    void setBusy(bool busy);
    void leave();

    ApiClient& m_api;
    ScreenScope m_scope;
    QString m_firm;
    bool m_loaded = false;
    bool m_busy = false;
    int m_generation = 0;
    QLabel* m_state = nullptr;
    QListView* m_list = nullptr;
    TeamLinesModel* m_model = nullptr;
};

} // namespace kv
