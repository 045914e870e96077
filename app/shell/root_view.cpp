#include "shell/root_view.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "kit/controls/remote_image.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/dock/sheet_dock.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/strings.h"
#include "models/json_read.h"
#include "offline/offline_hub.h"
#include "security/credential_vault.h"
#include "security/desktop_notifier.h"
#include "security/device_owner_check.h"
#include "security/device_session.h"
#include "security/panel_bridge.h"
#include "security/signin_link_hub.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "session/session_keeper.h"
#include "session/sign_out_work.h"
#include "shell/app_lock_gate.h"
#include "shell/app_shell.h"
#include "shell/feature_registry.h"
#include "shell/session_parts.h"
#include "util/async.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

QString screenName(HomeChoice choice)
{
    switch (choice) {
    case HomeChoice::login:
        return u"login"_s;
    case HomeChoice::passwordChange:
        return u"passwordChange"_s;
    case HomeChoice::companies:
        return u"companies"_s;
    }
    return {};
}

} // namespace

HomeChoice chooseHome(bool loggedIn, bool demoActive, bool passwordChangeRequired)
{
    if (!loggedIn)
        return HomeChoice::login;
    if (passwordChangeRequired && !demoActive)
        return HomeChoice::passwordChange;
    return HomeChoice::companies;
}

RootView::RootView(ApiClient& api, FeatureRegistry& features, QWidget* parent)
    : RootView(api, features, SessionServices{}, parent)
{}

RootView::RootView(ApiClient& api, FeatureRegistry& features, SessionServices services, QWidget* parent)
    : QWidget(parent), m_api(api), m_features(features), m_offline(services.offline), m_sleep(qtSleep())
{
    setObjectName(u"kestravonApp"_s);
    // Every screen, dialog and sheet of this window finds the features' entry points here.
    FeatureRegistry::attach(this, &m_features);
    setAutoFillBackground(true);
    // First, so the session is in place before anything below hears of a sign-in.
    m_sessions = new SessionKeeper(api, &SignInLinkHub::instance(), this);
    m_shell = new AppShell(api, this);
    m_shell->setOfflineHub(m_offline);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_shell);
    // The shell works with the signed-in user's dock, which goes with the session. Pictures
    // kept in memory (the user's photo, their counterparties' logos, a document's preview) are
    // that user's too: the next session fetches its own.
    const auto handOver = [this](Session* session) {
        RemoteImageLoader::shared().clearCache();
        m_shell->setSession(session);
        // The last layers go before the next are made: each installs what it opens by (the
        // help's page opener), which the one leaving would otherwise take down after it.
        m_shell->setSessionLayers({});
        QList<QWidget*> layers;
        if (session) {
            for (const auto& make : m_features.sessionLayers())
                if (QWidget* layer = make(m_shell, *session, m_api))
                    layers.append(layer);
        } else {
            for (const auto& make : m_features.signedOutLayers())
                if (QWidget* layer = make(m_shell, m_api))
                    layers.append(layer);
        }
        m_shell->setSessionLayers(layers);
        // A session that ends (a sign-out, an expired token, another user) takes every route,
        // dialog and sheet it showed with it, at once: nothing of its data stays painted over
        // the home screen, which then shows the sign-in.
        if (!session && navigator())
            navigator()->closeAllAtOnce();
        Q_EMIT sessionChanged(session);
    };
    connect(m_sessions, &SessionKeeper::sessionChanged, this, handOver);
    handOver(m_sessions->current());

    // The first route holds the home screen; the chooser swaps what it shows and never
    // navigates to a home screen itself.
    m_homeHost = new QWidget;
    m_homeHost->setObjectName(u"homeHost"_s);
    new QStackedLayout(m_homeHost);
    DialogOptions home;
    home.name = u"home"_s;
    navigator()->open(RouteKind::page, m_homeHost, home);

    // A 401 has cleared the session: back to the first route, which then shows the login.
    connect(&m_api, &ApiClient::sessionExpired, this, [this] {
        if (navigator())
            navigator()->closeAllAtOnce();
    });
    connect(&m_api.mustChangePassword(), &NotifierBase::changed, this, [this] {
        if (m_api.mustChangePassword().value() && navigator())
            navigator()->popToFirst();
    });
    for (const NotifierBase* notifier : {static_cast<const NotifierBase*>(&m_api.loggedIn()),
                                         static_cast<const NotifierBase*>(&m_api.mustChangePassword())})
        connect(notifier, &NotifierBase::changed, this, &RootView::chooseHomeNow);
    connect(&m_api, &ApiClient::demoChanged, this, &RootView::chooseHomeNow);
    chooseHomeNow();

    // Links: each handler runs when its pending value changes, when the gate or the session
    // changes, and once after the first frame (sign-on, conversation, panel, in that order).
    // Links for a signed-in user wait in that user's session (the keeper hands them over).
    SignInLinkHub& links = SignInLinkHub::instance();
    connect(&links.ssoPending, &NotifierBase::changed, this, &RootView::openSsoLink);
    connect(m_sessions, &SessionKeeper::sessionChanged, this, [this](Session* session) {
        if (!session)
            return;
        connect(&session->links().openPending, &NotifierBase::changed, this, &RootView::openConversationLink);
        connect(&session->links().panelPending, &NotifierBase::changed, this, &RootView::openPanelLink);
        openConversationLink();
        openPanelLink();
    });
    if (Session* session = m_sessions->current()) {
        connect(&session->links().openPending, &NotifierBase::changed, this, &RootView::openConversationLink);
        connect(&session->links().panelPending, &NotifierBase::changed, this, &RootView::openPanelLink);
    }
    connect(&links.gateOpen, &NotifierBase::changed, this, &RootView::runLinkHandlers);
    connect(&links.gateOpen, &NotifierBase::changed, this, &RootView::startSplash);
    connect(&m_api.loggedIn(), &NotifierBase::changed, this, [this] {
        openConversationLink();
        openPanelLink();
    });
    QTimer::singleShot(0, this, [this] {
        runLinkHandlers();
        startSplash();
    });

    // The gate asks the app lock (when there is one) whether to open.
    QPointer<AppLockGate> gate(m_shell->gate());
    gate->setGuarding([this] { return m_api.loggedIn().value(); });
    // A lock that cannot be read keeps the window closed; the way out it offers is the end of
    // the session, after which nothing of the user's is left behind the gate.
    connect(gate, &AppLockGate::signOutAsked, this, [this, gate] {
        ApiClient* api = &m_api;
        launch(
            [api, gate, session = QPointer<Session>(session())]() -> QCoro::Task<void> {
                co_await signOut(*api, session);
                if (gate)
                    gate->unlock();
            },
            u"sign-out behind the lock"_s);
    });
    launch(
        [gate]() -> QCoro::Task<void> {
            if (gate)
                co_await gate->evaluate();
        },
        u"app-lock gate"_s);

    // The quick panel hears of every change of the signed-in state, and of the state at
    // start (a session restored from the keychain is no change, yet the panel must know it).
    QxPanelBridge* panel = services.panel ? services.panel : &QxPanelBridge::instance();
    panel->start();
    connect(&m_api.loggedIn(), &NotifierBase::changed, this,
            [this, panel] { panel->publishSession(m_api.loggedIn().value()); });
    panel->publishSession(m_api.loggedIn().value());

    startDeviceSession(std::move(services));
}

RootView::~RootView()
{
    if (m_deviceSession)
        m_deviceSession->stop();
    // The session goes while this view can still hear of it, but chooses no screen any more
    // (the client may be gone already: nothing here touches it).
    SessionKeeper* sessions = m_sessions;
    m_sessions = nullptr;
    delete sessions;
}

void RootView::startDeviceSession(SessionServices services)
{
    m_ownerCheck = services.ownerCheck ? services.ownerCheck : &DeviceOwnerCheck::instance();
    QPointer<RootView> self(this);
    DeviceSession::Hooks hooks;
    hooks.openApproval = [self](QString token, std::optional<Json> challenge) {
        return pushApproval(self, std::move(token), std::move(challenge));
    };
    hooks.canNavigate = [self] { return self && self->navigator(); };
    // No approval opens behind the lock screen, nor before the gate has let the application through.
    hooks.locked = [] { return AppLockGate::lockScreenShown().value() || !SignInLinkHub::instance().gateOpen.value(); };
    hooks.askSave = [self](QString kind) { return askSaveLogin(self, std::move(kind)); };
    hooks.notifier = services.notifier;
    if (!hooks.notifier)
        hooks.notifier = new FreedesktopNotifier(QCoreApplication::applicationName(), this);
    hooks.ownerCheck = m_ownerCheck;
    hooks.vault = services.vault;
    hooks.tickers = std::move(services.tickers);
    hooks.sleep = std::move(services.sleep);
    m_deviceSession = new DeviceSession(m_api, std::move(hooks), this);
    m_deviceSession->start();
}

QCoro::Task<void> RootView::pushApproval(QPointer<RootView> self, QString token, std::optional<Json> challenge)
{
    if (!self || !self->navigator())
        co_return;
    Navigator* nav = self->navigator();
    ScreenArguments arguments;
    arguments.token = std::move(token);
    arguments.challenge = std::move(challenge);
    arguments.ownerCheck = self->m_ownerCheck;
    self->handDown(arguments);
    QWidget* screen = self->m_features.screenOrPlaceholder(screen_names::approveLogin, self->m_api, arguments);
    // Completes when the route is gone, however it ended: the next approval may then open.
    co_await nav->pushPage(screen, u"approve-login"_s);
}

QCoro::Task<std::optional<bool>> RootView::askSaveLogin(QPointer<RootView> self, QString kind)
{
    Navigator* nav = self ? self->navigator() : nullptr;
    if (!nav)
        co_return std::nullopt;
    auto* dialog = new AlertDialog;
    dialog->setObjectName(u"saveLoginOffer"_s);
    dialog->setTone(DialogTone::neutral);
    dialog->setIcon(QIcon::fromTheme(u"security-high"_s, QIcon::fromTheme(u"security-high-symbolic"_s)));
    dialog->setTitle(Strings::of(u"da.vault.offer_title"_s));
    dialog->setContentText(Strings::of(u"da.vault.offer_"_s + kind));
    dialog->addAnswer(Strings::of(u"da.vault.not_now"_s), u"notNow"_s, false, QVariant(false));
    dialog->addAnswer(Strings::of(u"da.vault.save"_s), u"save"_s, true, QVariant(true));
    DialogOptions options;
    options.name = u"save-login"_s;
    const std::optional<QVariant> answer = co_await nav->showDialog(dialog, options);
    if (!answer || answer->typeId() != QMetaType::Bool)
        co_return std::nullopt;
    co_return std::optional<bool>(answer->toBool());
}

Session* RootView::session() const { return m_sessions ? m_sessions->current() : nullptr; }

SheetDock* RootView::dock() const
{
    Session* current = session();
    return current ? &sessionDock(*current) : nullptr;
}

Navigator* RootView::navigator() const { return m_shell ? m_shell->navigator() : nullptr; }

void RootView::chooseHomeNow()
{
    if (!m_sessions)
        return; // being destroyed
    Session* current = session();
    const bool demo = current && current->demo().active.value();
    const HomeChoice choice = chooseHome(m_api.loggedIn().value(), demo, m_api.mustChangePassword().value());
    // The dossier list is keyed by the demo flag: entering or leaving the demo builds a new one.
    const QString key =
        choice == HomeChoice::companies ? u"companies-demo-"_s + (demo ? u"true"_s : u"false"_s) : screenName(choice);
    if (m_home && key == m_homeKey)
        return;
    m_choice = choice;
    m_homeKey = key;
    ScreenArguments arguments;
    handDown(arguments);
    QWidget* screen = m_features.screenOrPlaceholder(screenName(choice), m_api, arguments);
    screen->setProperty("kvHomeKey", key);
    auto* stack = static_cast<QStackedLayout*>(m_homeHost->layout());
    if (m_home) {
        stack->removeWidget(m_home);
        m_home->deleteLater();
    }
    m_home = screen;
    qCDebug(lcUi).noquote() << "home" << screenName(choice);
    stack->addWidget(screen);
    stack->setCurrentWidget(screen);
    Q_EMIT homeChanged();
}

void RootView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    QWidget* top = window();
    if (top == m_watchedWindow)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = top;
    top->installEventFilter(this);
}

bool RootView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Close || watched != m_watchedWindow || m_closing)
        return QWidget::eventFilter(watched, event);
    SignOutWork* work = SignOutWork::find(session());
    if (!work || work->idle())
        return QWidget::eventFilter(watched, event);
    // The program ends once this window closes and then ends every request in flight: what
    // must reach the service first gets its bounded wait, then the window closes after all.
    event->ignore();
    m_closing = true;
    const auto closeAfter = [](QPointer<QWidget> top, QCoro::Task<bool> work) -> QCoro::Task<void> {
        (void)co_await std::move(work);
        // Closed from the event loop: a hand-over that sends nothing ends the work at once, still
        // inside this close, which a close asked for now would join and leave ignored.
        if (top)
            QTimer::singleShot(0, top, [top] {
                if (top)
                    top->close();
            });
    };
    launch(closeAfter(m_watchedWindow, work->finish()), u"close after the sign-out work"_s);
    return true;
}

void RootView::handDown(ScreenArguments& arguments) const
{
    arguments.sessions = m_sessions;
    arguments.offline = m_offline;
}

void RootView::startSplash()
{
    // The splash plays once, after the gate first opens (with the lock on, the lock comes first).
    if (m_splashPlayed || !SignInLinkHub::instance().gateOpen.value())
        return;
    m_splashPlayed = true;
    ScreenArguments arguments;
    handDown(arguments);
    QWidget* splash = m_features.makeScreen(screen_names::splash, m_api, arguments);
    if (!splash)
        return;
    splash->setParent(m_homeHost);
    splash->setGeometry(m_homeHost->rect());
    splash->show();
    splash->raise();
    m_splash = splash;
}

void RootView::runLinkHandlers()
{
    openSsoLink();
    openConversationLink();
    openPanelLink();
}

void RootView::openSsoLink()
{
    Navigator* nav = navigator();
    if (!nav)
        return;
    // Sign-on tickets wait for the gate like every other link: a sign-on must not open
    // a session behind a locked window. The hub hands out the ticket only while it is open.
    std::optional<QString> ticket = SignInLinkHub::instance().takeSsoToken();
    if (!ticket)
        return;
    ScreenArguments arguments;
    arguments.token = *ticket;
    handDown(arguments);
    QWidget* screen = m_features.screenOrPlaceholder(screen_names::sso, m_api, arguments);
    DialogOptions options;
    options.name = u"sso"_s;
    nav->open(RouteKind::page, screen, options);
}

void RootView::openConversationLink()
{
    Session* session = this->session();
    if (!session)
        return;
    SessionLinks& links = session->links();
    const std::optional<QxOpenTarget> target = links.openPending.value();
    if (!target || !SignInLinkHub::instance().gateOpen.value() || !m_api.loggedIn().value() || !navigator())
        return;
    // Cleared before the handler's first await, so a handler that runs again meanwhile opens nothing.
    links.openPending.set(std::nullopt);
    const OpenLinkRoute* route = m_features.openLinkRoute();
    if (!route)
        return;
    launch(route->handle(linkScope(*session), *target), u"conversation link"_s);
}

void RootView::openPanelLink()
{
    Session* session = this->session();
    if (!session)
        return;
    SessionLinks& links = session->links();
    const std::optional<QxPanelTarget> target = links.panelPending.value();
    Navigator* nav = navigator();
    if (!target || !nav || !SignInLinkHub::instance().gateOpen.value() || !m_api.loggedIn().value())
        return;
    links.panelPending.set(std::nullopt);
    nav->popToFirst();
    // The feature that registered the link's path opens what it names ("home" is only the way back).
    const LinkRoute* route = m_features.linkRoute(linkPath(*target));
    if (!route)
        return;
    route->handle(linkScope(*session), *target);
}

LinkScope RootView::linkScope(Session& session)
{
    QPointer<RootView> self(this);
    QPointer<Navigator> pages(navigator());
    return LinkScope{m_api,
                     session,
                     m_features,
                     [self](ScreenArguments& arguments) {
                         if (self)
                             self->handDown(arguments);
                     },
                     [pages](QWidget* screen, const QString& name) {
                         if (!pages) {
                             delete screen;
                             return;
                         }
                         DialogOptions options;
                         options.name = name;
                         pages->open(RouteKind::page, screen, options);
                     },
                     m_sleep};
}

} // namespace kv
