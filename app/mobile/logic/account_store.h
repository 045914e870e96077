#pragma once
// The accounts the phone layout keeps on this device, each with its own session token, and
// the one of them that is open. Every change of account goes through here, so that the open
// account, the app lock's account and the client's session never name different people.
//
// Where things are kept: the list as one JSON array in the keychain item
// "kestravon.mobile.accounts", each token in "kestravon.mobile.account_token.<id>", and the open
// account in the preference "kestravon.mobile.active_account". Only the phone layout makes a
// store; the desktop never reads any of it.
#include <QObject>
#include <QString>

#include <optional>
#include <vector>

#include <QCoro/QCoroTask>

#include "features/account_security/logic/app_lock.h"
#include "mobile/logic/saved_account.h"
#include "util/clock.h"

namespace kv {

class ApiClient;
class Preferences;
class SecretStore;

// What the store needs of the service client, so that its rules can be tried without one.
class AccountClient {
public:
    virtual ~AccountClient() = default;
    virtual std::optional<CurrentUser> currentUser() const = 0;
    // The session token, none while a demo runs.
    virtual std::optional<QString> sessionToken() const = 0;
    virtual bool signedIn() const = 0;
    // Opens the session of `token` and reads its user; a rejected token fails with an
    // ApiException of status 401, after the client has ended its session.
    virtual QCoro::Task<CurrentUser> adoptSession(QString token) = 0;
    // Signs out on the service and here; never fails.
    virtual QCoro::Task<void> logout() = 0;
    // Ends the session on this device only: the token stays valid on the service.
    virtual QCoro::Task<void> endSessionHere() = 0;
    // Signs another token's session out on the service; never fails.
    virtual QCoro::Task<void> revokeToken(QString token) = 0;
};

// The application's client behind that interface.
class ApiAccountClient : public AccountClient {
public:
    explicit ApiAccountClient(ApiClient& api) : m_api(api) {}
    std::optional<CurrentUser> currentUser() const override;
    std::optional<QString> sessionToken() const override;
    bool signedIn() const override;
    QCoro::Task<CurrentUser> adoptSession(QString token) override;
    QCoro::Task<void> logout() override;
    QCoro::Task<void> endSessionHere() override;
    QCoro::Task<void> revokeToken(QString token) override;

private:
    ApiClient& m_api;
};

// How a switch ended.
enum class SwitchOutcome {
    switched,     // the target's session is open
    signInNeeded, // no token, or the service rejected it: the account now needs its password
    failed,       // the service could not be reached or answered otherwise: nothing is open, the token stays
    ignored,      // another account operation was running: nothing was done
};

class AccountStore : public QObject {
    Q_OBJECT
public:
    static const QString kAccountsKey;   // "kestravon.mobile.accounts"
    static const QString kTokenPrefix;   // "kestravon.mobile.account_token."
    static const QString kActiveAccount; // "kestravon.mobile.active_account"

    struct Services {
        SecretStore* vault = nullptr;
        Preferences* prefs = nullptr;
        // The app lock whose account follows the open one, and that account.
        AppLock lock{AppLock::Services{}};
        AppLockScope* scope = nullptr;
        Now now; // local time
    };

    explicit AccountStore(Services services, QObject* parent = nullptr);

    const std::vector<SavedAccount>& accounts() const { return m_accounts; }
    const std::optional<QString>& activeId() const { return m_activeId; }
    bool loaded() const { return m_loaded; }
    // A switch, an add-another or a sign-out runs: the client's session may end and come back
    // meanwhile without the account being lost, and no other operation starts.
    bool busy() const { return m_busy; }

    QCoro::Task<void> load();
    // Saves the client's signed-in user as the open account with its token; nothing in a demo.
    QCoro::Task<void> remember(AccountClient& client);
    QCoro::Task<SwitchOutcome> switchTo(AccountClient& client, QString id);
    // Keeps the open account with its token and ends its session here, for another sign-in.
    // False when another operation was running.
    QCoro::Task<bool> addAnother(AccountClient& client);
    // Signs that account's session out on the service and forgets the account.
    QCoro::Task<void> removeAccount(AccountClient& client, QString id);
    QCoro::Task<bool> signOutCurrent(AccountClient& client);
    // The open account's session was refused: its token goes and it needs its password.
    // Nothing while an operation runs: that one settles which account is open.
    QCoro::Task<void> sessionLost();

    // Every account but the open one, the latest used first (never used: as of 2000).
    std::vector<SavedAccount> others() const;
    std::optional<SavedAccount> active() const;

    static QString tokenKey(const QString& id) { return kTokenPrefix + id; }

Q_SIGNALS:
    // After the load and after every save.
    void changed();
    void busyChanged(bool busy);

private:
    QCoro::Task<void> save();
    void setActive(std::optional<QString> id);
    void setBusy(bool on);
    void markNeedsSignIn(const QString& id);
    QCoro::Task<void> forget(QString id);
    QCoro::Task<SwitchOutcome> runSwitch(AccountClient& client, QString id);
    // Leaves nothing open: the client's session ends here (its token stays saved).
    QCoro::Task<void> closeSession(AccountClient& client);

    Services m_services;
    std::vector<SavedAccount> m_accounts;
    std::optional<QString> m_activeId;
    bool m_loaded = false;
    bool m_busy = false;
};

} // namespace kv
