#pragma once
// The root of the view tree: the shell around the navigator, the home screen chosen from
// the session state, and the routing of the links that arrive while the application runs.
//
// What the user sees is a function of three notifiers: signed out -> login; signed in with a
// required password change outside demo mode -> password change; otherwise the dossier list
// (built afresh whenever the demo flag changes, so no list state crosses between the two).
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

#include <QCoro/QCoroTask>

#include "models/json_read.h"
#include "util/clock.h"

namespace kv {

class ApiClient;
class AppShell;
class CredentialVault;
class DesktopNotifier;
class DeviceOwnerCheck;
class DeviceSession;
class FeatureRegistry;
class Navigator;
class OfflineHub;
class QxPanelBridge;
class Session;
class SessionKeeper;
class SheetDock;
struct LinkScope;
struct ScreenArguments;

enum class HomeChoice { login, passwordChange, companies };

// The home chooser, top to bottom.
HomeChoice chooseHome(bool loggedIn, bool demoActive, bool passwordChangeRequired);

class RootView : public QWidget {
    Q_OBJECT
public:
    // What the device session and the quick panel work with; each absent one is the
    // process-wide one (desktop notices on the session bus, the polkit owner check, the
    // keychain's saved login, real timers, the host's panel channel).
    struct SessionServices {
        DesktopNotifier* notifier = nullptr;
        DeviceOwnerCheck* ownerCheck = nullptr;
        CredentialVault* vault = nullptr;
        TickerFactory tickers;
        SleepFor sleep;
        QxPanelBridge* panel = nullptr;
        // The offline layer of this run, which the screens get handed (none: online only).
        OfflineHub* offline = nullptr;
    };

    // `features` outlives the view; it is made the registry of the view's window.
    RootView(ApiClient& api, FeatureRegistry& features, QWidget* parent = nullptr);
    RootView(ApiClient& api, FeatureRegistry& features, SessionServices services, QWidget* parent = nullptr);
    ~RootView() override;

    ApiClient& api() const { return m_api; }
    FeatureRegistry& features() const { return m_features; }
    // The signed-in user's session, none while signed out. Made and dropped here as the
    // client's signed-in state changes.
    Session* session() const;
    // That session's sheet dock (made with the session's first ask), none while signed out.
    SheetDock* dock() const;
    AppShell* shell() const { return m_shell; }
    Navigator* navigator() const;
    HomeChoice homeChoice() const { return m_choice; }
    // Keeps this computer registered and polls the sign-ins waiting for its approval.
    DeviceSession* deviceSession() const { return m_deviceSession; }
    // The home screen on the first route.
    QWidget* homeScreen() const { return m_home; }
    // How the link handlers wait (tests make it instant).
    void setSleep(SleepFor sleep) { m_sleep = std::move(sleep); }

    // The link handlers; each runs again whenever what it waits for changes.
    void openSsoLink();
    void openConversationLink();
    void openPanelLink();

protected:
    void showEvent(QShowEvent* event) override;
    // Holds the window's close back, a bounded time, while the session's sign-out work runs.
    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    void homeChanged();
    // A session was made or dropped (none: signed out); the shell has its dock already.
    void sessionChanged(kv::Session* session);

private:
    void startDeviceSession(SessionServices services);
    static QCoro::Task<void> pushApproval(QPointer<RootView> self, QString token, std::optional<Json> challenge);
    static QCoro::Task<std::optional<bool>> askSaveLogin(QPointer<RootView> self, QString kind);
    void chooseHomeNow();
    void runLinkHandlers();
    void startSplash();
    // What every screen this view makes is handed: the session's keeper, the offline layer.
    void handDown(ScreenArguments& arguments) const;
    // What a link's handler is handed, for `session`.
    LinkScope linkScope(Session& session);

    ApiClient& m_api;
    FeatureRegistry& m_features;
    SessionKeeper* m_sessions = nullptr;
    QPointer<OfflineHub> m_offline;
    AppShell* m_shell = nullptr;
    QWidget* m_homeHost = nullptr;
    QPointer<QWidget> m_home;
    QPointer<QWidget> m_splash;
    HomeChoice m_choice = HomeChoice::login;
    QString m_homeKey;
    bool m_splashPlayed = false;
    QPointer<QWidget> m_watchedWindow;
    bool m_closing = false;
    SleepFor m_sleep;
    DeviceSession* m_deviceSession = nullptr;
    DeviceOwnerCheck* m_ownerCheck = nullptr;
};

} // namespace kv
