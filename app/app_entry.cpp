#include "app_entry.h"

#include <QBoxLayout>

#include "frame/home_screens.h"
#include "frame/root_view.h"
#include "frame/startup.h"
#include "frame/startup_view.h"
#include "screens/login_screen.h"
#include "screens/password_change_screen.h"
#include "screens/splash_screen.h"
#include "security/signin_link_hub.h"
#include "shortcuts/menu_bar.h"
#include "shortcuts/shortcut_dispatcher.h"

namespace kv {

namespace {

// The frame knows its home screens only through factories, so it does not depend on the
// screens layer; the library's entry point is where the two meet.
void registerHomeScreens()
{
    HomeScreens& screens = HomeScreens::instance();
    screens.login = [](ApiClient& api) -> QWidget* { return new LoginScreen(api); };
    screens.passwordChange = [](ApiClient& api) -> QWidget* { return new PasswordChangeScreen(api); };
    screens.splash = [](ApiClient&) -> QWidget* {
        auto* splash = new SplashScreen(nullptr);
        QObject::connect(splash, &SplashScreen::done, splash, &QObject::deleteLater);
        return splash;
    };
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
    menus->setGateOpen(gateOpen);
    if (auto* column = qobject_cast<QBoxLayout*>(view->layout()))
        column->insertWidget(0, menus);
}

} // namespace

QWidget* startApplication(ChannelMessenger* messenger, const QStringList& launchLinks, QWidget* parent)
{
    registerHomeScreens();
    // The window shows nothing of the application until the start-up has brought every
    // service up; then the root view (or the page saying what failed) takes its place.
    auto* view = new StartupView(parent);
    QObject::connect(view, &StartupView::finished, view, [view] { installKeysAndMenus(view); });
    view->start(StartupSteps::standard(launchLinks, messenger));
    return view;
}

} // namespace kv
