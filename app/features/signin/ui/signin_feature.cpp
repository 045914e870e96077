#include "features/signin/ui/signin_feature.h"

#include "features/signin/ui/approve_login_screen.h"
#include "features/signin/ui/login_screen.h"
#include "features/signin/ui/password_change_screen.h"
#include "features/signin/ui/sso_screen.h"

namespace kv {

void registerSigninFeature(FeatureRegistry& registry)
{
    registry.addScreen(screen_names::login,
                       [](ApiClient& api, const ScreenArguments&) -> QWidget* { return new LoginScreen(api); });
    registry.addScreen(screen_names::passwordChange, [](ApiClient& api, const ScreenArguments& arguments) -> QWidget* {
        return new PasswordChangeScreen(api, arguments.sessions);
    });
    // Sign-on links carry their ticket.
    registry.addScreen(screen_names::sso, [](ApiClient& api, const ScreenArguments& arguments) -> QWidget* {
        return new SsoScreen(api, arguments.token);
    });
    // Pushed by the device session: the challenge's token, the challenge as polled (or none),
    // and the device-owner check the approval must pass.
    registry.addScreen(screen_names::approveLogin, [](ApiClient& api, const ScreenArguments& arguments) -> QWidget* {
        ApproveLoginScreen::Options options;
        options.ownerCheck = arguments.ownerCheck;
        return new ApproveLoginScreen(api, arguments.token, arguments.challenge, options);
    });
}

} // namespace kv
