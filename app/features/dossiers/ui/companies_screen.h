#pragma once
// The home screen of a signed-in user: the client dossiers as a grid of cards or a list of
// rows, narrowed by a search text and, for users of several firms, by the active firm. It opens
// a dossier's workspace, creates dossiers, carries out the quick panel's "new-dossier" and
// "prospect" actions and opens dossiers on behalf of the sheet dock.
//
// State lives here; the header bar, the toolbar card, and the cards and rows only show it.
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "features/dossiers/logic/dossier_list_rules.h"
#include "models/company.h"
#include "session/screen_scope.h"
#include "shell/shortcut_dispatcher.h"
#include "util/appearance.h"

class QLineEdit;
class QVBoxLayout;
class QStackedLayout;
class QLabel;

namespace kv {

class TourHooks;

class ApiClient;
class CompaniesToolbar;
class CompanyCollection;
class ErrorMessage;
class FirmBar;
class Gate;
class OfflineHub;
class Session;
class SessionKeeper;
class SheetDock;
class ListMenuPanel;

class CompaniesScreen : public QWidget {
    Q_OBJECT
public:
    // Where the active firm's token is kept between runs.
    static QString firmPreferenceKey() { return QStringLiteral("kestravon.firm"); }

    struct Options {
        // Start the first load, and ask the service for the signed-in user when none is known.
        // A benchmark or a test hands the loaded dossiers in itself with showLoaded().
        bool loadOnStart = true;
        // What keeps the signed-in user's session; the list follows it (another account, a
        // demo started or left). None: a list shown alone, outside any session.
        SessionKeeper* sessions = nullptr;
        // The offline layer of this run, none when it works online only.
        OfflineHub* offline = nullptr;
    };

    explicit CompaniesScreen(ApiClient& api, QWidget* parent = nullptr);
    CompaniesScreen(ApiClient& api, Options options, QWidget* parent = nullptr);
    ~CompaniesScreen() override;

    enum class LoadState { loading, failed, done };

    // ---- state -----------------------------------------------------------------------------
    LoadState loadState() const { return m_loadState; }
    // As the service sent them, before the firm and search filters.
    const std::vector<Company>& loaded() const { return m_loaded; }
    // What the list shows now.
    const std::vector<Company>& visible() const { return m_visible; }
    QString filterText() const { return m_filter; }
    int selectedIndex() const { return m_selected; }
    // The stored token, as read at start and changed by firm switching.
    std::optional<QString> activeFirmToken() const { return m_firmToken; }
    // The active firm: the stored one among the user's firms, else the first; none without either.
    std::optional<FirmRef> activeFirm() const;
    bool canManageFirm() const;
    ListLayout layoutShown() const;

    FirmBar* firmBar() const { return m_bar; }
    CompaniesToolbar* toolbar() const { return m_toolbar; }
    QLineEdit* searchField() const;
    CompanyCollection* collection() const { return m_collection; }
    QLabel* emptyText() const { return m_empty; }
    ErrorMessage* failure() const;

    // ---- operations ------------------------------------------------------------------------
    // Replaces the pending load by a new one; only the newest answer is shown.
    void reload();
    // The search field's change: the filter is the typed text lower-cased; the selection resets.
    void setFilter(const QString& typed);
    // The keyboard selection: clamped; from no selection either direction lands on the first.
    void move(int delta);
    // Opens the workspace of a dossier (at a tab) and reloads the list once it is closed.
    QCoro::Task<void> open(Company company, std::optional<QString> tab = std::nullopt);
    // The guided tour's ways in and out of a dossier.
    QCoro::Task<void> tourOpenFirst();
    QCoro::Task<void> tourClose();
    // The sheet dock's way in: back to this list first, then the dossier's workspace.
    void openToken(const QString& publicToken);
    // Makes the firm active at once, then stores it.
    void switchFirm(const QString& firmToken);
    // Waits for the pending load, then the new-dossier dialog; reloads when it created one.
    QCoro::Task<void> newCompany();
    // The lead-code dialog for the active firm; reloads when it linked a dossier.
    QCoro::Task<void> leadCode();
    // The dossier's menu at a global position; carries out the chosen entry.
    QCoro::Task<void> showCompanyMenu(Company company, QPoint globalPos);
    // The firm's screens (each needs an active firm, the compliance dashboard aside).
    void runFirmAction(dossiers::FirmAction action);
    void openAgenda();
    // The loaded dossiers of `firm`, which the agenda's editor offers.
    std::vector<Company> firmDossiers(const QString& firm) const;
    void openFirmSettings();
    // Back to this list with an empty filter (the link requests shown by the compliance bell).
    void showLinkRequests();
    // Carries out a pending quick-panel action, if any (cleared first, whatever happens).
    void panelAction();
    // The session's dossier-list actions and its dock come to this list from now on.
    void followSession(Session* session);

    // Action id -> handler, as registered with the shortcut dispatcher; rebuilt after every change.
    ShortcutHandlers shortcutActions();

    // Hands in an answer as if the pending load had completed with it.
    void showLoaded(std::vector<Company> companies);

Q_SIGNALS:
    // After every rebuild of the content (a load, a filter, a firm, a layout, a selection).
    void rebuilt();
    // Each time a load settles, with or without dossiers.
    void loadSettled();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // What the screens opened from the list work in: the list's session keeper and offline layer.
    ScreenScope screenScope() const { return {.sessions = m_options.sessions, .offline = m_options.offline}; }
    // The demo runs in a session of its own: the followed session says whether this is it.
    bool inDemo() const;
    void buildFrame();
    void rebuildContent();
    void refreshChrome();
    void applySelection();
    void runLoad();
    QCoro::Task<void> fetchUser();
    QCoro::Task<void> pushFirmPage(QString name, bool reloadAfter);
    QCoro::Task<void> openFirmIntegrations(QString firm);
    // The team screen or the firm settings of the active firm, then a reload.
    QCoro::Task<void> openFirmScreen(bool team);
    void placeLinkRequests();
    // The firm's transfers dialog, then a reload; their page while no feature provides them.
    QCoro::Task<void> openTransfers(QString firm);
    QCoro::Task<void> openFirmFidu(QString firm);
    QCoro::Task<void> openTokenNow(QString token);
    void openAt(int index, std::optional<QString> tab = std::nullopt);
    const CurrentUser* user() const;

    ApiClient& m_api;
    Options m_options;

    LoadState m_loadState = LoadState::loading;
    std::vector<Company> m_loaded;
    std::vector<Company> m_visible;
    QString m_failureText;
    QString m_filter;
    int m_selected = -1;
    std::optional<QString> m_firmToken;
    int m_loadGeneration = 0;
    std::shared_ptr<Gate> m_loadGate;

    FirmBar* m_bar = nullptr;
    CompaniesToolbar* m_toolbar = nullptr;
    QStackedLayout* m_content = nullptr;
    QWidget* m_loading = nullptr;
    QWidget* m_failurePage = nullptr;
    QPointer<ErrorMessage> m_failure;
    // The session whose dossier-list actions this list follows.
    QPointer<Session> m_session;
    // The session's dock that opens dossiers through this list.
    QPointer<SheetDock> m_dock;
    QPointer<TourHooks> m_tourHooks;
    QVBoxLayout* m_tourOfferSlot = nullptr;
    QLabel* m_empty = nullptr;
    CompanyCollection* m_collection = nullptr;
    ShortcutScope* m_shortcuts = nullptr;
    // The bell of the title bar, made again when the active firm comes or goes (its link
    // requests belong to a firm) or the session changes.
    void placeBell();
    void placeInbox();
    QCoro::Task<void> pushCompliance();
    std::optional<bool> m_bellForFirm;
    QPointer<Session> m_bellSession;
    QPointer<Session> m_inboxSession;
    // The active firm's link requests, between the toolbar and the dossiers.
    QVBoxLayout* m_linkRequestsSlot = nullptr;
    QPointer<QWidget> m_linkRequests;
    std::optional<QString> m_linkRequestsFirm;
    QPointer<Session> m_linkRequestsSession;
};

} // namespace kv
