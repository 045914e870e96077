#include "features/account_security/ui/account_security_feature.h"

#include "features/account_security/ui/update_check_flow.h"

#include <memory>

#include "features/account_security/logic/account_pages_entry.h"
#include "features/account_security/logic/app_lock.h"
#include "features/account_security/logic/devices_entry.h"
#include "features/account_security/logic/ip_location.h"
#include "features/account_security/logic/session_lock_watch.h"
#include "features/account_security/ui/account_deletion_flow.h"
#include "features/account_security/ui/firm_device_security_card.h"
#include "features/account_security/ui/lock_screen.h"
#include "features/account_security/ui/login_map.h"
#include "features/account_security/ui/my_devices_screen.h"
#include "features/account_security/ui/profile_dialog.h"
#include "features/account_security/ui/security_screen.h"
#include "features/dossiers/logic/firm_admin_entries.h"
#include "features/messenger/logic/messenger_avatar_entry.h"
#include "features/workspace/logic/sidebar_address_entry.h"
#include "kit/navigation/appearance_entry.h"
#include "kit/navigation/navigator.h"
#include "security/credential_vault.h"
#include "security/secure_vault.h"
#include "services/api_client.h"
#include "session/session.h"
#include "shell/app_lock_gate.h"
#include "util/async.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// The user's own rows: the profile first; the security after the messenger's rows. The
// appearance opens the interface's rows after the language.
constexpr int kProfileMenuOrder = 100;
constexpr int kSecurityMenuOrder = 380;
constexpr int kAppearanceMenuOrder = 385;

void openMyDevices(QWidget* from, ApiClient& api)
{
    launch(
        [&api, page = QPointer<QWidget>(from)]() -> QCoro::Task<void> {
            Navigator* navigator = page ? Navigator::of(page) : nullptr;
            if (!navigator)
                co_return;
            auto* devices = new MyDevicesScreen(api, MyDevicesScreen::Options{.vault = &CredentialVault::instance(),
                                                                              .tileServer = LoginMap::buildTileServer()});
            (void)co_await navigator->pushPage(devices, u"myDevices"_s);
        },
        u"devices page"_s);
}

AccountDeletionScope deletionScopeOf(Session* session)
{
    return {.demo = session && session->demo().active.value(), .zone = Session::zoneOf(session)};
}

QCoro::Task<void> openSecurityScreen(QWidget* context, ApiClient& api, QPointer<Session> session,
                                     AppLock lock = AppLock(AppLock::standard()))
{
    Navigator* nav = Navigator::of(context);
    if (!nav)
        co_return;
    SecurityScreen::Options options{.lock = std::move(lock), .session = session};
    if (const auto* avatar = FeatureRegistry::find<MessengerAvatarEntry>(context))
        options.avatarCard = [card = avatar->card](ApiClient& client, const QString& name) {
            return card(client, name, nullptr);
        };
    options.openDevices = [&api](QWidget* from) { openMyDevices(from, api); };
    options.startDeletion = [&api, deletion = deletionScopeOf(session)](QWidget* from) {
        launch(showAccountDeletionFlow(from, api, deletion), u"account deletion"_s);
    };
    auto* screen = new SecurityScreen(api, std::move(options));
    (void)co_await nav->pushPage(screen, u"security"_s);
}

} // namespace

// The gate's lock over the keychain; the same lock as the security screen's (what either
// changes, the other reads), announced to the quick panel at each answer.
void installAppLock(AppLock::Services services)
{
    AppLockGate::Lock& gate = AppLockGate::lockProvider();
    gate.isEnabled = [services]() -> QCoro::Task<AppLockGate::Answer> {
        AppLock lock(services);
        const LockState state = co_await lock.state();
        co_return gateAnswerOf<AppLockGate::Answer>(state);
    };
    gate.lockScreen = [services](std::function<void()> unlock) -> QWidget* {
        return new LockScreen(AppLock(services), std::move(unlock));
    };
    gate.unavailable = [](std::function<void()> retry, std::function<void()> signOut) -> QWidget* {
        return new LockUnavailableScreen(std::move(retry), std::move(signOut));
    };
    gate.watchRelock = [](QObject* owner, std::function<void()> relock) {
        auto* watch = new SessionLockWatch(owner);
        QObject::connect(watch, &SessionLockWatch::lockWanted, owner, [relock] { relock(); });
    };
}

void registerAccountSecurityFeature(FeatureRegistry& registry)
{
    // Under the interface test runner the keychain is off: there is no lock to read there, and
    // the tests that want one install their own.
    if (SecureVault::supported())
        installAppLock(AppLock::standard());

    AccountMenuRow row;
    row.name = u"security"_s;
    row.labelKey = u"security.title"_s;
    row.icon = u"shield"_s;
    row.offered = [](const AccountMenuContext& where) { return where.session && where.session->user(); };
    row.open = [](QWidget* context, ApiClient& api, const AccountMenuContext& where) {
        launch(openSecurityScreen(context, api, where.session), u"security screen"_s);
    };
    registry.addAccountMenuRow(kSecurityMenuOrder, std::move(row));

    AccountMenuRow profile;
    profile.name = u"profile"_s;
    profile.labelKey = u"hdr.profile"_s;
    profile.icon = u"person"_s;
    profile.offered = [](const AccountMenuContext& where) { return where.session && where.session->user(); };
    profile.open = [](QWidget* context, ApiClient& api, const AccountMenuContext& where) {
        ProfileDialogOptions options;
        options.session = where.session;
        options.openSecurity = [&api, session = where.session](QWidget* from) {
            launch(openSecurityScreen(from, api, session), u"security screen"_s);
        };
        launch(showProfileDialog(context, api, std::move(options)), u"profile"_s);
    };
    registry.addAccountMenuRow(kProfileMenuOrder, std::move(profile));

    // The appearance page is the help's; found through its entry when the menu is chosen.
    AccountMenuRow appearance;
    appearance.name = u"appearance"_s;
    appearance.labelKey = u"hdr.theme"_s;
    appearance.icon = u"palette"_s;
    appearance.afterLanguage = true;
    appearance.offered = [](const AccountMenuContext& where) { return where.session && where.session->user(); };
    appearance.open = [](QWidget* context, ApiClient&, const AccountMenuContext&) {
        if (const auto* entry = FeatureRegistry::find<AppearanceEntry>(context); entry && entry->show)
            entry->show(context);
    };
    registry.addAccountMenuRow(kAppearanceMenuOrder, std::move(appearance));
    // The same pages for the screens outside this feature that lead to them.
    registry.provide(AccountPagesEntry{
        .openSecurity =
            [](QWidget* from, ApiClient& api, Session* session, AppLock lock) {
                launch(openSecurityScreen(from, api, session, std::move(lock)), u"security screen"_s);
            },
        .startDeletion =
            [](QWidget* from, ApiClient& api, Session* session) {
                launch(showAccountDeletionFlow(from, api, deletionScopeOf(session)), u"account deletion"_s);
            }});
    // The firm's settings show whether its members' devices must be confirmed.
    registry.provide(FirmDeviceSecurityCard{&makeFirmDeviceSecurityCard});
    registry.provide(MyDevicesEntry{&openMyDevices});
    // The copy running may be one of our per-user installs, of another version than built.
    loadInstalledVersion();
    provideUpdateCheck(registry);
    // The sidebar's line of where this computer reaches the service from: the country's
    // code (when it has two letters) and the public address.
    registry.provide(
        SidebarAddressEntry{[](ApiClient& api, Session& session, QObject* owner, std::function<void(QString)> show) {
            IpLocation& location = IpLocation::of(session, api.baseUrl());
            auto line = [&location]() -> QString {
                const QString ip = location.ip().value_or(QString());
                const QString country = location.countryCode().value_or(QString());
                if (ip.isEmpty())
                    return QString();
                return country.size() == 2 ? country.toUpper() + u" \u00b7 "_s + ip : ip;
            };
            if (location.ip()) {
                show(line());
                return;
            }
            QPointer<Session> alive(&session);
            location.ensureLoaded(owner, [alive, &location, line, show] {
                if (alive)
                    show(line());
            });
        }});
}

} // namespace kv
