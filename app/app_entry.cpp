#include "app_entry.h"

// The application registers every feature, from their one list and in its order.
#define KV_EVERY_FEATURE 1
#include "feature_registrations.h"

#include <QBoxLayout>
#include <QPointer>

#include "kit/dialogs/alert_dialog.h"
#include "kit/dialogs/desktop_handoff.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/qt_translations.h"
#include "l10n/strings.h"
#include "security/link_inbox.h"
#include "security/panel_bridge.h"
#include "security/signin_link_hub.h"
#include "services/api_client.h"
#include "session/session.h"
#include "shell/feature_registry.h"
#include "shell/menu_bar.h"
#include "shell/root_view.h"
#include "shell/shortcut_dispatcher.h"
#include "shell/splash_screen.h"
#include "shell/startup.h"
#include "shell/startup_view.h"
#include "util/async.h"
#include "util/file_saver.h"
#include "util/preferences.h"
#if KV_PHONE_LAYOUT
#include "mobile/ui/mobile_layout.h"
#endif

namespace kv {

namespace {

// The shell knows the features only through what they register; the library's entry point,
// above both, is where they meet, before the root view is made.
void registerFeatures(FeatureRegistry& registry, ChannelMessenger* messenger, bool phoneLayout)
{
    registerLinkedFeatures(registry);
    // The shell's own start animation, placed in front of the first home screen.
    registry.addScreen(screen_names::splash, [](ApiClient&, const ScreenArguments&) -> QWidget* {
        auto* splash = new SplashScreen(nullptr);
        QObject::connect(splash, &SplashScreen::done, splash, &QObject::deleteLater);
        return splash;
    });
#if KV_PHONE_LAYOUT
    // The phone layout frames the sign-in, replaces the dossier list and the splash, and takes
    // the lock gate: after every feature, so that what it frames is registered already.
    if (phoneLayout)
        registerMobileLayout(registry, messenger);
#else
    (void)messenger;
    (void)phoneLayout;
#endif
}

// Keys and menus answer only once the root view exists, and nothing but Quit while the
// app-lock gate is closed.
void installKeysAndMenus(StartupView* view)
{
    RootView* root = view->rootView();
    if (!root)
        return;
    const auto gateOpen = [] { return SignInLinkHub::instance().gateOpen.value(); };
    ShortcutDispatcher& keys = ShortcutDispatcher::instance();
    keys.setGateOpen(gateOpen);
    keys.install();
    auto* menus = new MenuBar(view, &keys);
    menus->setNavigator(root->navigator());
    // The Window menu lists the signed-in user's minimised sheets.
    menus->setDock(root->dock());
    QObject::connect(root, &RootView::sessionChanged, menus, [menus, root] { menus->setDock(root->dock()); });
    menus->setGateOpen(gateOpen);
    if (auto* column = qobject_cast<QBoxLayout*>(view->layout()))
        column->insertWidget(0, menus);
}

// Files and links go through the host's files channel, with this desktop's services behind it.
void installFiles(ChannelMessenger* messenger, QWidget* view)
{
    static DesktopHandoff desktop(std::make_unique<QtFileDialogs>([view]() -> QWidget* { return view; }));
    FileSaver& files = FileSaver::instance();
    files.attach(messenger);
    files.setPreferences(&Preferences::shared());
    files.setSystem(&desktop);
    // The application's own links are handled as if they had arrived from outside.
    files.setInAppLinkHandler([](const QUrl& url) { Q_EMIT LinkInbox::instance().linkReceived(url.toString()); });
}

// Once the app-lock gate is open and someone is signed in, the export folder is checked (and
// asked for the first time); the question runs once per run.
void askForExportFolder(StartupView* view)
{
    RootView* root = view->rootView();
    if (!root)
        return;
    ApiClient* api = &root->api();
    const auto check = [api] {
        if (SignInLinkHub::instance().gateOpen.value() && api->loggedIn().value())
            launch(FileSaver::instance().setupSyncFolder(), QStringLiteral("export folder"));
    };
    QObject::connect(&SignInLinkHub::instance().gateOpen, &NotifierBase::changed, root, check);
    QObject::connect(&api->loggedIn(), &NotifierBase::changed, root, check);
    check();
}

} // namespace

QWidget* startApplication(ChannelMessenger* messenger, const QStringList& launchLinks, QWidget* parent,
                          bool phoneLayout)
{
    auto features = std::make_unique<FeatureRegistry>();
    registerFeatures(*features, messenger, phoneLayout);
    // The offline layer knows the features only through the contracts they registered.
    OfflineContracts offlineContracts(features->offlineContracts());
    QtTranslations::follow();
    traceFocusChanges();
    // The window shows nothing of the application until the start-up has brought every
    // service up; then the root view (or the page saying what failed) takes its place.
    auto* view = new StartupView(std::move(features), parent);
    installFiles(messenger, view);
    QxPanelBridge::instance().attach(messenger);
    QObject::connect(view, &StartupView::finished, view, [view, phoneLayout] {
        installKeysAndMenus(view);
        // A phone has no export folder to choose: what it saves goes where its system puts it.
        if (!phoneLayout)
            askForExportFolder(view);
    });
    view->start(StartupSteps::standard(launchLinks, messenger, std::move(offlineContracts)));
    return view;
}

void showUnexpectedFailure(QWidget* view)
{
    auto* startup = qobject_cast<StartupView*>(view);
    RootView* root = startup ? startup->rootView() : nullptr;
    Navigator* nav = root ? root->navigator() : nullptr;
    static QPointer<AlertDialog> shown;
    if (!nav || shown)
        return;
    auto* dialog = new AlertDialog;
    dialog->setObjectName(QStringLiteral("unexpectedFailure"));
    dialog->setTone(DialogTone::danger);
    dialog->setTitle(Strings::of(QStringLiteral("frame.unexpected_failure")));
    dialog->setContentText(Strings::of(QStringLiteral("frame.unexpected_failure_detail")));
    dialog->addAnswer(Strings::of(QStringLiteral("common.close")), QStringLiteral("close"), true, QVariant(true));
    shown = dialog;
    DialogOptions options;
    options.name = QStringLiteral("unexpected-failure");
    launch(nav->showDialog(dialog, options), QStringLiteral("unexpected failure notice"));
}

} // namespace kv
