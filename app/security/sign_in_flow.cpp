/*
 * Drives one sign-in attempt from the password request to its end. submit() sends the request and
 * sorts a refusal into an approval wait, a stale saved login, a second factor or a plain error;
 * signInWithVault() feeds it released credentials. m_busy covers the whole attempt, dialogs and
 * waits included. m_saveOffer holds typed credentials just while a request or approval that could
 * use them is under way, and signedInChanged() consumes it. The controller may be destroyed during
 * an await, so a QPointer is checked before members are used again.
 */
#include "security/sign_in_flow.h"

#include <QPointer>

#include <utility>

#include "l10n/strings.h"
#include "security/credential_vault.h"
#include "security/device_owner_check.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/device.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

// A value of another type, such as a number or null, counts as absent, so get() is not called on
// it and cannot throw.
std::optional<QString> textAt(const Json& body, const char* key)
{
    const Json* v = json::at(body, key);
    if (!v || !v->is_string())
        return std::nullopt;
    return QString::fromStdString(v->get<std::string>());
}

} // namespace

// Builds the list by testing the known names in turn, so the service's order does not matter and
// unknown names drop out. For example, "sms" and "passkey" without a token or passkey support
// leave nothing, and the result is "totp".
QStringList offeredSecondFactors(const std::optional<QStringList>& serviceMethods, bool hasMfaToken,
                                 bool passkeysSupported)
{
    const QStringList named = serviceMethods.value_or(QStringList{u"totp"_s});
    QStringList out;
    if (named.contains(u"totp"_s))
        out << u"totp"_s;
    if (named.contains(u"sms"_s) && hasMfaToken)
        out << u"sms"_s;
    if (named.contains(u"passkey"_s) && passkeysSupported)
        out << u"passkey"_s;
    if (out.isEmpty())
        out << u"totp"_s;
    return out;
}

SignInFlow::SignInFlow(ApiClient& api, Hooks hooks, QObject* parent)
    : QObject(parent), m_api(api), m_hooks(std::move(hooks))
{
    // The owner check and the vault are filled in here, so later code uses both pointers without a
    // null check. The two dialog callbacks may stay empty and are tested before each call.
    if (!m_hooks.ownerCheck)
        m_hooks.ownerCheck = &DeviceOwnerCheck::instance();
    if (!m_hooks.vault)
        m_hooks.vault = &CredentialVault::instance();
    connect(&m_api.loggedIn(), &NotifierBase::changed, this, &SignInFlow::signedInChanged);
}

void SignInFlow::signedInChanged()
{
    // The offer belongs to this change of state only, whatever follows; a forced password
    // change comes first, and after it nothing is offered.
    std::optional<SavedLogin> offer = std::exchange(m_saveOffer, std::nullopt);
    if (offer && m_api.loggedIn().value() && !m_api.mustChangePassword().value())
        m_api.offerLogin(offer->email, offer->password);
}

void SignInFlow::setError(std::optional<QString> error)
{
    m_error = std::move(error);
    Q_EMIT changed();
}

QCoro::Task<void> SignInFlow::loadQuickSignIn()
{
    QPointer<SignInFlow> self(this);
    const auto saved = m_hooks.vault->savedEmail();
    bool canRelease = false;
    // The owner check is asked only when there is a saved e-mail that it could release.
    if (saved)
        canRelease = co_await m_hooks.ownerCheck->available();
    if (!self)
        co_return;
    m_savedEmail = canRelease ? saved : std::nullopt;
    Q_EMIT changed();
}

QCoro::Task<void> SignInFlow::signInWithVault(QString reason)
{
    if (m_busy)
        co_return;
    QPointer<SignInFlow> self(this);
    DeviceOwnerCheck* check = m_hooks.ownerCheck;
    // The lambda captures the check itself and not this object, which may be gone while the unlock
    // is still running.
    const auto released = co_await m_hooks.vault->unlock(reason, [check](QString why) -> QCoro::Task<bool> {
        const bool available = co_await check->available();
        if (!available)
            co_return false;
        const bool confirmed = co_await check->authenticate(why);
        co_return confirmed;
    });
    if (!self || !released)
        co_return;
    Q_EMIT credentialsReleased(released->email, released->password);
    // submit() tests m_busy again, because another sign-in may have started while the owner was
    // being asked.
    co_await submit(released->email, released->password, true);
}

QCoro::Task<void> SignInFlow::submit(QString email, QString password, bool fromVault)
{
    if (m_busy)
        co_return;
    QPointer<SignInFlow> self(this);
    email = email.trimmed();
    m_busy = true;
    setError(std::nullopt);
    // A password released from the saved login is not offered for saving again; the service
    // hears where it came from, in this first request only.
    LoginCodes codes;
    if (fromVault)
        codes.authHint = u"biometric"_s;
    else
        m_saveOffer = SavedLogin{email, password};
    // The exception is copied out of its handler because the follow-up steps await, and co_await
    // is not allowed inside a catch block.
    std::optional<ApiException> failure;
    try {
        co_await m_api.login(email, password, codes);
    } catch (const ApiException& e) {
        failure = e;
    } catch (const std::exception& e) {
        if (self) {
            m_saveOffer.reset();
            m_busy = false;
            setError(failureText(e));
        }
        co_return;
    }
    if (!self)
        co_return;
    if (failure) {
        const QString code = failure->code.value_or(QString());
        if (code == u"approval_required"_s) {
            const Json* challenge = failure->body ? json::at(*failure->body, "challenge") : nullptr;
            if (challenge && challenge->is_object() && m_hooks.waitForApproval) {
                // The approved sign-in brings the token in: the offer goes with it then.
                const Json copy = *challenge;
                co_await m_hooks.waitForApproval(copy);
            } else {
                m_saveOffer.reset();
                setError(failure->message);
            }
        } else {
            // The password alone did not sign in, so its offer must not survive into an unrelated
            // change of the signed-in state. secondFactor() sets it again once there is an answer
            // to send.
            m_saveOffer.reset();
            // Only a 422 with messages for the e-mail field clears the saved login. A server error
            // or a request for a code says nothing against the stored password and leaves it in
            // place.
            if (fromVault && failure->statusCode == 422 && !failure->fieldMessages(u"email"_s).isEmpty()) {
                // The stored password is no longer right: forget the saved login.
                co_await m_hooks.vault->clear();
                if (self) {
                    m_savedEmail.reset();
                    Q_EMIT passwordCleared();
                    setError(Strings::of(u"da.vault.stale"_s));
                }
            } else if (code == u"totp_required"_s) {
                // Without a body the second factor starts from an empty object: no token, no phone
                // and "totp" as the one method offered.
                co_await secondFactor(email, password, fromVault, failure->body.value_or(Json::object()));
            } else {
                setError(failure->message);
            }
        }
    }
    // Checked again because the branches above may have awaited. The reset also ends the offer
    // that the approval branch kept during its wait.
    if (self) {
        m_saveOffer.reset();
        m_busy = false;
        Q_EMIT changed();
    }
}

// Runs inside submit() with m_busy still set, so it calls the client directly; submit() would
// return at once. Errors are shown here, and submit() clears the busy state afterwards.
QCoro::Task<void> SignInFlow::secondFactor(QString email, QString password, bool fromVault, Json body)
{
    QPointer<SignInFlow> self(this);
    std::optional<QStringList> methods;
    if (const Json* list = json::at(body, "methods"); list && list->is_array()) {
        QStringList names;
        // An entry that is not a string is kept as its JSON text, which matches no known method
        // and so is not offered.
        for (const Json& m : *list)
            names << (m.is_string() ? QString::fromStdString(m.get<std::string>()) : QString::fromStdString(m.dump()));
        methods = names;
    }
    const auto mfaToken = textAt(body, "mfa_token");
    const auto smsPhone = textAt(body, "sms_phone");
    const QStringList offered =
        offeredSecondFactors(methods, mfaToken && !mfaToken->isEmpty(), m_hooks.passkeysSupported);
    std::optional<SecondFactorAnswer> answer;
    if (m_hooks.askSecondFactor)
        answer = co_await m_hooks.askSecondFactor(offered, mfaToken, smsPhone);
    if (!self)
        co_return;
    // A dismissed dialog or a blank code ends the attempt without an error message.
    if (!answer || answer->code.trimmed().isEmpty()) {
        setError(std::nullopt);
        co_return;
    }
    // Set after the dialog and not before it, so a change of the signed-in state while the dialog
    // is open offers nothing.
    if (!fromVault)
        m_saveOffer = SavedLogin{email, password};
    try {
        if (answer->method == u"passkey"_s) {
            // A passkey signs in without the typed password, so that password is not offered for
            // saving.
            m_saveOffer.reset();
            co_await m_api.device().loginWithPasskey();
        } else {
            LoginCodes codes;
            if (answer->method == u"totp"_s)
                codes.totpCode = answer->code.trimmed();
            else if (answer->method == u"sms"_s)
                codes.smsCode = answer->code.trimmed();
            codes.mfaToken = mfaToken;
            co_await m_api.login(email, password, codes);
        }
    } catch (const ApiException& e) {
        if (self) {
            m_saveOffer.reset();
            setError(e.message);
        }
    } catch (const std::exception& e) {
        // An answer that cannot be read is a failed attempt too: the screen must not stay busy.
        if (self) {
            m_saveOffer.reset();
            setError(failureText(e));
        }
    }
}

} // namespace kv
