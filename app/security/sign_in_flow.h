#pragma once
// The sign-in road behind the sign-in screen: the password request, the second factor, the
// wait for a trusted device's approval and the saved login, as a controller the screen
// drives and draws.
//
// Passwords, codes and tokens pass through here and are never logged.
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "models/json_read.h"
#include "security/credential_vault.h"

namespace kv {

class ApiClient;
class DeviceOwnerCheck;

struct SecondFactorAnswer {
    QString code;
    QString method; // "totp", "sms" or "passkey"
};

// The second-factor methods to offer, in the fixed order "totp", "sms", "passkey": those the
// service named, "sms" only with an mfa token, "passkey" only when the platform supports
// passkeys (a button that can only end silently is never offered); "totp" alone when nothing
// remains. A missing list counts as the list "totp".
QStringList offeredSecondFactors(const std::optional<QStringList>& serviceMethods, bool hasMfaToken,
                                 bool passkeysSupported);

class SignInFlow : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // The second-factor dialog; none when dismissed.
        std::function<QCoro::Task<std::optional<SecondFactorAnswer>>(
            QStringList methods, std::optional<QString> mfaToken, std::optional<QString> smsPhone)>
            askSecondFactor;
        // The new device's approval wait, pushed as a page; completes when it closes.
        std::function<QCoro::Task<bool>(Json challenge)> waitForApproval;
        DeviceOwnerCheck* ownerCheck = nullptr;
        CredentialVault* vault = nullptr;
        bool passkeysSupported = false;
    };

    SignInFlow(ApiClient& api, Hooks hooks, QObject* parent = nullptr);

    // Reads the saved login's e-mail; it is shown only when the owner check can release it.
    QCoro::Task<void> loadQuickSignIn();
    // The sign-in; nothing while another one runs. `email` is trimmed, the password sent as typed.
    QCoro::Task<void> submit(QString email, QString password, bool fromVault = false);
    // Releases the saved login after the owner check and signs in with it; silent when nothing
    // is released.
    QCoro::Task<void> signInWithVault(QString reason);

    bool isBusy() const { return m_busy; }
    const std::optional<QString>& error() const { return m_error; }
    const std::optional<QString>& savedEmail() const { return m_savedEmail; }

Q_SIGNALS:
    void changed();
    // The saved login was released: the screen fills its fields with it.
    void credentialsReleased(const QString& email, const QString& password);
    // The saved login proved stale: the screen clears its password field.
    void passwordCleared();

private:
    QCoro::Task<void> secondFactor(QString email, QString password, bool fromVault, Json body);
    void setError(std::optional<QString> error);
    // The signed-in flag changed; while a password sign-in runs, its token came into use.
    void signedInChanged();

    ApiClient& m_api;
    Hooks m_hooks;
    bool m_busy = false;
    std::optional<QString> m_error;
    std::optional<QString> m_savedEmail;
    // The typed e-mail and password of the password sign-in under way, for the offer to save
    // them once its token is in use (the client passes them on then); gone with the attempt.
    std::optional<SavedLogin> m_saveOffer;
};

} // namespace kv
