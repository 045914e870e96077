#include "app_entry.h"

#include "frame/home_screens.h"
#include "frame/startup.h"
#include "frame/startup_view.h"
#include "screens/login_screen.h"
#include "screens/password_change_screen.h"
#include "screens/splash_screen.h"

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

} // namespace

QWidget* startApplication(ChannelMessenger* messenger, const QStringList& launchLinks, QWidget* parent)
{
    registerHomeScreens();
    // The window shows nothing of the application until the start-up has brought every
    // service up; then the root view (or the page saying what failed) takes its place.
    auto* view = new StartupView(parent);
    view->start(StartupSteps::standard(launchLinks, messenger));
    return view;
}

} // namespace kv
