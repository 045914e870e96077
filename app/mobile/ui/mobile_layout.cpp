#include "mobile/ui/mobile_layout.h"

#include <memory>

#include "l10n/strings.h"
#include "mobile/ui/attach_sheet.h"
#include "mobile/ui/compliance_page.h"
#include "mobile/ui/mobile_frame.h"
#include "mobile/ui/mobile_lock_screen.h"
#include "mobile/ui/mobile_root.h"
#include "mobile/ui/mobile_settings_sections.h"
#include "mobile/ui/mobile_splash.h"
#include "mobile/ui/mobile_user_panel.h"
#include "mobile/ui/window_lifecycle.h"
#include "security/secure_vault.h"
#include "services/api_client.h"
#include "shell/app_lock_gate.h"
#include "shell/feature_registry.h"
#include "util/method_channel.h"
#include "util/preferences.h"

namespace kv {

using namespace Qt::StringLiterals;

// The lock gate guards the open account with that account's lock and its phone screen.
void installPhoneLock(const std::shared_ptr<MobileFrame>& frame)
{
    AppLockGate::Lock& gate = AppLockGate::lockProvider();
    // Without a keychain (the interface tests) there is no lock to guard with.
    if (!gate.isEnabled)
        return;
    // A window hidden to the tray is out of the foreground like a minimised one: the auto-lock
    // times the stay against the account's delay, so the gate does not lock at once.
    gate.relocksOnHide = false;
    gate.isEnabled = [frame]() -> QCoro::Task<AppLockGate::Answer> {
        // At start the gate asks before the saved accounts are read: the lock is the open
        // account's, so it is asked once the store knows which one that is.
        co_await frame->ready();
        AppLock lock = frame->lock();
        const LockState state = co_await lock.state();
        co_return gateAnswerOf<AppLockGate::Answer>(state);
    };
    gate.lockScreen = [frame](std::function<void()> unlock) -> QWidget* {
        const std::optional<SavedAccount> active = frame->accounts().active();
        MobileLockModel::Services services{.lock = frame->lock(),
                                           .wallNow = {},
                                           .monotonic = frame->monotonic(),
                                           .haptics = &frame->haptics(),
                                           .biometricReason = {}};
        return new MobileLockScreen(std::move(services), active ? std::optional<QString>(active->name) : std::nullopt,
                                    std::move(unlock));
    };
    AppLockGate::RelockWatch earlier = gate.watchRelock;
    gate.watchRelock = [frame, earlier](QObject* owner, std::function<void()> relock) {
        if (earlier)
            earlier(owner, relock);
        // Every rise of the counter asks for the lock now (a switch of account, a return from
        // the background).
        QObject::connect(&frame->security().relock(), &NotifierBase::changed, owner, [relock] { relock(); });
    };
}

void registerMobileLayout(FeatureRegistry& registry, ChannelMessenger* messenger)
{
    std::shared_ptr<MethodChannel> privacy;
    if (messenger)
        privacy = std::make_shared<MethodChannel>(messenger, ChannelSide::Application, u"kestravon/privacy"_s);
    MobileFrame::Services services{
        .vault = &SecureVault::instance(),
        .prefs = &Preferences::shared(),
        .lock = AppLock::standard(),
        .privacy = [privacy](QString method, QVariantMap arguments) -> QCoro::Task<void> {
            if (!privacy)
                co_return;
            // This desktop's host serves no such channel: the answer is not-implemented, and
            // the choices stay stored and the cover in the window works all the same.
            const ChannelResult answer = co_await privacy->invokeMethod(std::move(method), QVariant(arguments));
            (void)answer;
        },
        .monotonic = {},
    };
    auto frame = std::make_shared<MobileFrame>(std::move(services));
    registry.provide(MobileFrameEntry{frame});
    auto* lifecycle = new WindowLifecycle(frame->lifecycle(), frame.get());
    QObject::connect(frame.get(), &MobileFrame::windowShown, lifecycle,
                     [lifecycle](QWidget* window) { lifecycle->follow(window); });

    const FeatureRegistry::ScreenFactory signIn = registry.screenFactory(screen_names::login);
    registry.addScreen(screen_names::login,
                       [frame, signIn](ApiClient& api, const ScreenArguments& arguments) -> QWidget* {
                           frame->attach(api);
                           QWidget* inner = signIn ? signIn(api, arguments) : nullptr;
                           auto* framed = new MobileLoginFrame(*frame, api, inner);
                           return framed;
                       });
    registry.addScreen(screen_names::companies, [frame](ApiClient& api, const ScreenArguments& arguments) -> QWidget* {
        frame->attach(api);
        return new MobileRoot(*frame, api, arguments);
    });
    registry.addScreen(screen_names::splash, [](ApiClient&, const ScreenArguments&) -> QWidget* {
        auto* splash = new MobileSplash(MobileSplash::kHold);
        QObject::connect(splash, &MobileSplash::done, splash, &QObject::deleteLater);
        return splash;
    });
    QObject::connect(frame.get(), &MobileFrame::accountPanelWanted, frame.get(), [frame](QWidget* from) {
        if (from && frame->api())
            showMobileUserPanel(from, *frame, *frame->api());
    });
    installPhoneLock(frame);
    provideMobilePush(registry, messenger);
    // The firm's compliance dashboard opens a dossier's status on the phone's own page.
    provideCompliancePage(registry);
    // A conversation's attach button offers the phone's sources.
    provideAttachSheet(registry);
}

} // namespace kv
