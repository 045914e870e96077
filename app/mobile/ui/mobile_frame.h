#pragma once
// What the phone window keeps for as long as it runs: the saved accounts, the account its lock
// belongs to, the lock and privacy signals, the auto-lock and the window's lifecycle. Made by
// the phone layout's registration and reached by the screens through the registry of their
// window; nothing of it is process-wide.
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

#include <QCoro/QCoroTask>

#include "features/account_security/logic/app_lock.h"
#include "mobile/logic/account_store.h"
#include "mobile/logic/app_lifecycle.h"
#include "mobile/logic/auto_lock.h"
#include "mobile/logic/mobile_haptics.h"
#include "mobile/logic/mobile_security.h"

namespace kv {

class ApiClient;
class SecretStore;
class Preferences;

class MobileFrame : public QObject {
    Q_OBJECT
public:
    struct Services {
        SecretStore* vault = nullptr;
        Preferences* prefs = nullptr;
        AppLock::Services lock; // its scope is set here
        MobileSecurity::PrivacyCall privacy;
        MonotonicNow monotonic;
    };
    explicit MobileFrame(Services services);
    ~MobileFrame() override;

    AccountStore& accounts() { return *m_accounts; }
    MobileSecurity& security() { return *m_security; }
    LifecycleSource& lifecycle() { return m_lifecycle; }
    MobileHaptics& haptics() { return m_haptics; }
    AutoLockObserver& autoLock() { return *m_autoLock; }
    AppLockScope& scope() { return m_scope; }
    // The lock of the open account.
    AppLock lock() const;
    const MonotonicNow& monotonic() const { return m_monotonic; }
    ApiAccountClient* client() { return m_client.get(); }
    ApiClient* api() const { return m_api; }

    // Loads the saved accounts once, and from the first call on follows `api`'s session: a
    // session that ends while no account operation runs is a lost one.
    void attach(ApiClient& api);
    // Ends once the saved accounts are loaded (the load starts at the first call), so that the
    // lock asked at start is the open account's.
    QCoro::Task<void> ready();

    // The frame of the window `context` lies in; none outside the phone layout.
    static MobileFrame* of(const QObject* context);

Q_SIGNALS:
    void attached();
    // The first load of the saved accounts has ended (read or not).
    void accountsRead();
    // A view asks for the account panel over the window of `from`.
    void accountPanelWanted(QWidget* from);
    // A phone root was shown in `window` (the window whose states the lifecycle follows).
    void windowShown(QWidget* window);

private:
    AppLockScope m_scope;
    AppLock::Services m_lockServices;
    MonotonicNow m_monotonic;
    LifecycleSource m_lifecycle;
    MobileHaptics m_haptics;
    std::unique_ptr<AccountStore> m_accounts;
    std::unique_ptr<MobileSecurity> m_security;
    std::unique_ptr<AutoLockObserver> m_autoLock;
    std::unique_ptr<ApiAccountClient> m_client;
    ApiClient* m_api = nullptr; // the application's, which outlives every window
    bool m_loading = false;
    bool m_loadEnded = false;
};

// What the registry holds of the phone frame.
struct MobileFrameEntry {
    std::shared_ptr<MobileFrame> frame;
};

} // namespace kv
