#pragma once
// The firm's team: a card with the firm's identity and figures, then its members (their firm
// role, state, sign-in source, temporary password and dossiers) or its dossiers (the people who
// work on each). A user the service lets manage the firm changes roles, switches members off
// and on, adds, edits and removes them, hands out temporary passwords and sets who works on
// what; anyone else sees the same page read-only. Every change is one request, after which the
// whole firm is read again; nothing is stored on the device.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "features/firm_admin/logic/team_rules.h"
#include "features/firm_admin/logic/temp_password_rules.h"
#include "features/firm_admin/ui/team_list.h"
#include "models/firm.h"
#include "session/screen_scope.h"
#include "util/clock.h"
#include "util/live_query.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace kv {

class ApiClient;

class TeamScreen : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // The web application where members sign in, shown with a temporary password; the
        // build's address when empty.
        QString webApp;
        // The clipboard's minute after a copy; the real timers when none.
        DebounceFactory clipboardTimers;
    };

    TeamScreen(ApiClient& api, ScreenScope scope, QString firm, QWidget* parent = nullptr);
    TeamScreen(ApiClient& api, ScreenScope scope, QString firm, Options options, QWidget* parent = nullptr);
    ~TeamScreen() override;

    LiveQuery<Firm>* query() const { return m_query; }
    const team::BusyMarker& busy() const { return m_busy.current(); }
    int tab() const { return m_tab; }
    void setTab(int tab);

    // The actions of the rows, as their buttons run them.
    QCoro::Task<void> toggleMember(FirmMember member, bool active);
    QCoro::Task<void> changeRole(FirmMember member, QString role);
    QCoro::Task<void> editMember(FirmMember member);
    QCoro::Task<void> removeMember(FirmMember member);
    QCoro::Task<void> assignCompanies(FirmMember member);
    QCoro::Task<void> addMember();
    QCoro::Task<void> generatePassword(FirmMember member, temp_password::Delivery delivery);
    QCoro::Task<void> assignMembers(FirmCompany company);
    QCoro::Task<void> openFirmSettings();

Q_SIGNALS:
    // After every rebuild of the content.
    void rebuilt();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    using Step = std::function<QCoro::Task<void>()>;
    // Marks the row, runs the request and its snack, reloads the firm; any failure is told
    // (the refusal's dialog or a snack) and the marker cleared on every path.
    QCoro::Task<bool> run(team::BusyMarker marker, Step step);
    QCoro::Task<void> showError(std::exception_ptr failure);
    void snack(const QString& message, bool error = false);
    QString zone() const;
    // The members list's width: the page's, within its margins and its largest width.
    int listWidth() const;

    void rebuild();
    // Shows the tab's list beside the other, kept hidden: a list is made once per content.
    void showTab();
    QWidget* firmCard(const Firm& firm);
    QWidget* tabRow(const Firm& firm);
    QWidget* membersList(const Firm& firm);
    QWidget* companiesList(const Firm& firm);
    TeamList* teamList(TeamListSetup::Kind kind);
    QCoro::Task<void> openRoleMenu(FirmMember member, QRect at);
    QCoro::Task<void> openPasswordMenu(FirmMember member, QRect at);

    ApiClient& m_api;
    ScreenScope m_scope;
    QString m_firm;
    Options m_options;
    LiveQuery<Firm>* m_query = nullptr;
    int m_tab = 0;
    team::BusyState m_busy;
    // The rows first shown slide in once, when the firm first appears.
    bool m_entered = false;
    bool m_wide = true;
    // The firm the lists of this content show, shared by both.
    std::shared_ptr<const Firm> m_shown;

    QScrollArea* m_scroll = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_column = nullptr;
    QPointer<QWidget> m_tabRow;
    // The members' and the dossiers' lists of this content, each made when its tab is first shown.
    std::array<QPointer<QWidget>, 2> m_lists;
};

} // namespace kv
