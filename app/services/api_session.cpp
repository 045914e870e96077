// Session, sign-in and account calls of the client, and the sign-in aids around them.
#include "services/api_client.h"

#include "l10n/app_locale.h"
#include "security/device_identity.h"
#include "security/screen_tracker.h"
#include "services/endpoints/cloud.h"
#include "services/endpoints/demo.h"
#include "services/record_answers.h"
#include "services/request_builders.h"
#include "util/demo_mode.h"

namespace kv {

using namespace requests;

using namespace Qt::StringLiterals;

namespace {
// The member's text, empty when it is none; of a tree or of a view alike.
template <typename V>
QString textMember(const V& body, std::string_view key)
{
    const auto v = json::at(body, key);
    return v && v->is_string() ? json::textOf(v) : QString();
}

// The member's text form, empty when absent.
template <typename V>
QString textFormMember(const V& body, std::string_view key)
{
    const auto v = json::at(body, key);
    return json::absent(v) ? QString() : json::textOf(v);
}

// The text under `key` of an answer, read from its text.
QString messageOf(const HttpResponse& r, std::string_view key)
{
    return answers::readBody(r, [key](const auto& body) { return textMember(body, key); });
}

// The text form under `key` of an object answer (anything else fails the read), read from its text.
QString objectTextForm(const HttpResponse& r, std::string_view key)
{
    return answers::readBody(r, [key](const auto& body) { return textFormMember(answers::object(body), key); });
}
// The signed-in user an answer is, read in place from its text.
CurrentUser userAnswer(const HttpResponse& r)
{
    return answers::readBody(r, [](const auto& body) { return CurrentUser::fromJson(answers::strictObject(body)); });
}
} // namespace

std::pair<QString, CurrentUser> ApiClient::signInAnswer(const HttpResponse& answer)
{
    return answers::readBody(answer, [](const auto& body) -> std::pair<QString, CurrentUser> {
        const auto t = json::at(body, "token");
        if (!t || !t->is_string() || json::textOf(t).isEmpty())
            throw RecordReadError("sign-in answer without a token");
        const auto u = json::at(body, "user");
        if (!u || !u->is_object())
            throw RecordReadError("sign-in answer without a user");
        return {json::textOf(t), CurrentUser::fromJson(*u)};
    });
}

QCoro::Task<Json> ApiClient::withDevice(Json body)
{
    body["device_name"] = u8(deviceName());
    const Json fields = co_await m_device.params();
    for (auto it = fields.begin(); it != fields.end(); ++it)
        body[it.key()] = it.value();
    co_return body;
}

QCoro::Task<CurrentUser> ApiClient::openSession(QString newToken, CurrentUser newUser)
{
    const bool current = co_await storeToken(newToken, newUser);
    if (!current)
        co_return newUser;
    co_await cloud().refreshUserTimezone();
    co_return newUser;
}

QCoro::Task<CurrentUser> ApiClient::login(QString email, QString password, LoginCodes codes)
{
    Json body = Json::object();
    body["email"] = u8(email);
    body["password"] = u8(password);
    body = co_await withDevice(std::move(body));
    if (codes.authHint && !codes.authHint->isEmpty())
        body["auth_hint"] = u8(*codes.authHint);
    if (codes.totpCode && !codes.totpCode->isEmpty())
        body["totp_code"] = u8(*codes.totpCode);
    if (codes.smsCode && !codes.smsCode->isEmpty())
        body["sms_code"] = u8(*codes.smsCode);
    if (codes.mfaToken && !codes.mfaToken->isEmpty())
        body["mfa_token"] = u8(*codes.mfaToken);

    auto [newToken, newUser] =
        ApiClient::signInAnswer(co_await send(requests::request(u"POST"_s, u"/auth/login"_s, body)));

    const bool mustChange = newUser.mustChangePassword;
    if (mustChange) {
        m_pendingPassword = password;
    } else {
        m_pendingPassword.reset();
    }
    m_mustChangePassword.set(mustChange);
    const bool current = co_await storeToken(newToken, newUser);
    if (!current)
        co_return newUser;
    co_await cloud().refreshUserTimezone();
    co_return newUser;
}

QCoro::Task<CurrentUser> ApiClient::me()
{
    const auto read = [](const HttpResponse& r) { return userAnswer(r); };
    CurrentUser loaded = read(co_await send(requests::request(u"GET"_s, u"/auth/me"_s)));
    setUser(loaded);
    m_mustChangePassword.set(loaded.mustChangePassword);
    if (!demo().noteDemoUser(loaded))
        applyLanguage(loaded);
    co_await cloud().refreshUserTimezone();
    co_return loaded;
}

QCoro::Task<void> ApiClient::changePassword(QString currentPassword, QString newPassword)
{
    Json body = Json::object();
    body["current_password"] = u8(currentPassword);
    body["password"] = u8(newPassword);
    body["password_confirmation"] = u8(newPassword);
    co_await send(requests::request(u"POST"_s, u"/auth/change-password"_s, body));
    m_pendingPassword.reset();
    m_mustChangePassword.set(false);
    if (m_user) {
        try {
            co_await me();
        } catch (const ApiException&) {
            // The password did change; the user is reloaded at the next occasion.
        }
    }
}

QCoro::Task<void> ApiClient::logout()
{
    // The session's views go out before the session does (it may go while they are sent).
    if (ScreenTracker* tracker = m_screenTracker) {
        co_await tracker->flush();
        if (m_screenTracker == tracker)
            tracker->reset();
    }
    try {
        co_await m_http->fetch(requests::request(u"POST"_s, u"/auth/logout"_s));
    } catch (...) {
        // The local sign-out happens whatever the service says.
    }
    if (m_purgeCloudMirror) {
        try {
            co_await m_purgeCloudMirror();
        } catch (...) {
        }
    }
    co_await clearToken();
}

// ---- sign-in aids, second factor, profile and sign-up ---------------------------------------

QCoro::Task<QString> ApiClient::requestLoginSms(QString mfaToken)
{
    Json body = Json::object();
    body["mfa_token"] = u8(mfaToken);
    // As the setup's: an answer that is no object says nothing of a code sent, and the dialog
    // must not tell the user to wait for one at the number it already knew.
    const auto read = [](const HttpResponse& r) { return objectTextForm(r, "phone"); };
    co_return read(co_await send(requests::request(u"POST"_s, u"/auth/mfa/sms"_s, body)));
}

QCoro::Task<QString> ApiClient::forgotPassword(QString email, QString locale)
{
    Json body = Json::object();
    body["email"] = u8(email);
    body["locale"] = u8(locale);
    const auto read = [](const HttpResponse& r) { return messageOf(r, "message"); };
    co_return read(co_await send(requests::request(u"POST"_s, u"/auth/forgot-password"_s, body)));
}

QCoro::Task<QString> ApiClient::resetPassword(QString email, QString password, QString passwordConfirmation,
                                              QString resetToken)
{
    Json body = Json::object();
    body["token"] = u8(resetToken);
    body["email"] = u8(email);
    body["password"] = u8(password);
    body["password_confirmation"] = u8(passwordConfirmation);
    const auto read = [](const HttpResponse& r) { return messageOf(r, "message"); };
    co_return read(co_await send(requests::request(u"POST"_s, u"/auth/reset-password"_s, body)));
}

QCoro::Task<QString> ApiClient::sms2faSetup(QString phone)
{
    Json body = Json::object();
    body["phone"] = u8(phone);
    // An answer that is no object says nothing of a code sent: the page asks for none.
    const auto read = [](const HttpResponse& r) { return objectTextForm(r, "phone"); };
    co_return read(co_await send(requests::request(u"POST"_s, u"/account/2fa/sms/setup"_s, body)));
}

QCoro::Task<QString> ApiClient::sms2faConfirm(QString code)
{
    Json body = Json::object();
    body["code"] = u8(code);
    // As the authenticator's: an answer that is no object does not say the factor is on.
    const auto read = [](const HttpResponse& r) { return objectTextForm(r, "phone"); };
    co_return read(co_await send(requests::request(u"POST"_s, u"/account/2fa/sms/confirm"_s, body)));
}

QCoro::Task<void> ApiClient::sms2faDisable(QString password)
{
    Json body = Json::object();
    body["password"] = u8(password);
    co_await send(requests::request(u"DELETE"_s, u"/account/2fa/sms"_s, body));
}

QCoro::Task<ApiClient::TotpSetup> ApiClient::totpSetup()
{
    const auto read = [](const HttpResponse& r) {
        return answers::readBody(r, [](const auto& b) {
            const auto url = json::at(b, "otpauth_url");
            const auto secret = json::at(b, "secret");
            if (!url || !url->is_string() || !secret || !secret->is_string())
                throw RecordReadError("authenticator setup answer without its texts");
            return TotpSetup{json::textOf(url), json::textOf(secret)};
        });
    };
    co_return read(co_await send(requests::request(u"POST"_s, u"/auth/totp/setup"_s)));
}

QCoro::Task<QStringList> ApiClient::totpConfirm(QString totpCode)
{
    Json body = Json::object();
    body["totp_code"] = u8(totpCode);
    const auto read = [](const HttpResponse& r) {
        return answers::readBody(r, [](const auto& body) {
            const auto codes = json::at(body, "recovery_codes");
            if (!codes || !codes->is_array())
                throw RecordReadError("authenticator confirmation without recovery codes");
            QStringList out;
            for (const auto& c : *codes) {
                if (!c.is_string())
                    throw RecordReadError("recovery code is not a text");
                out << json::textOf(c);
            }
            return out;
        });
    };
    co_return read(co_await send(requests::request(u"POST"_s, u"/auth/totp/confirm"_s, body)));
}

QCoro::Task<void> ApiClient::totpDisable(QString totpCode)
{
    Json body = Json::object();
    body["totp_code"] = u8(totpCode);
    co_await send(requests::request(u"DELETE"_s, u"/auth/totp"_s, body));
}

QCoro::Task<CurrentUser> ApiClient::updateProfile(std::optional<QString> name, std::optional<QString> phone,
                                                  std::optional<QString> phoneCountry)
{
    auto orNull = [](const std::optional<QString>& v) { return v ? Json(u8(*v)) : Json(); };
    Json body = Json::object();
    body["name"] = orNull(name);
    body["phone"] = orNull(phone);
    body["phone_country"] = orNull(phoneCountry);
    const auto read = [](const HttpResponse& r) { return userAnswer(r); };
    CurrentUser updated = read(co_await send(requests::request(u"PUT"_s, u"/me/profile"_s, body)));
    setUser(updated);
    co_return updated;
}

QCoro::Task<void> ApiClient::submitSignupRequest(Json fields)
{
    co_await send(requests::request(u"POST"_s, u"/signup/requests"_s, std::move(fields)));
}

QCoro::Task<std::vector<Json>> ApiClient::signupFiduciaries(QString q)
{
    Json query = Json::object();
    query["q"] = u8(q);
    const auto read = [](const HttpResponse& r) {
        // Only the list under "data": this search never answers a bare list.
        return answers::readBody(r, [](const auto& body) {
            return body.is_object() ? answers::dataList(body) : std::vector<Json>{};
        });
    };
    co_return read(co_await send(requests::request(u"GET"_s, u"/signup/fiduciaries"_s, std::nullopt, query)));
}

} // namespace kv
