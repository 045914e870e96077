/*
 * Handles device registration, sign-in approval, passkeys, sessions and device-security settings,
 * with each request sent live. There are two ways into a session here, a completed login challenge
 * and a passkey, and both end the same way: withDevice prepares the body, signInAnswer extracts
 * token and user, and openSession takes them over. The passkey flows are two-step exchanges in
 * which the challenge id from the options answer must return with the credential. Most reads are
 * lenient and give an empty map for an answer that is no object, while lists, passkey options and
 * the firm policy update are read more strictly.
 */
#include "services/endpoints/device.h"

#include "security/device_identity.h"
#include "security/passkey_bridge.h"
#include "services/record_answers.h"
#include "services/request_builders.h"

namespace kv {

using namespace requests;

using namespace Qt::StringLiterals;

namespace {
// Bodies are built outside co_await expressions: GCC 12 cannot keep an initializer list's
// array in a coroutine frame.
Json body1(const char* k, Json v)
{
    // Gives a one-key object, for example {"choice": "42"} for body1("choice", "42"). The value is
    // taken by copy and moved in, so temporaries cost no second copy.
    Json b = Json::object();
    b[k] = std::move(v);
    return b;
}
Json body3(const char* k1, Json v1, const char* k2, Json v2, const char* k3, Json v3)
{
    // The keys must differ, because a repeated one would overwrite the earlier value.
    Json b = body1(k1, std::move(v1));
    b[k2] = std::move(v2);
    b[k3] = std::move(v3);
    return b;
}

// An answer's body as a map, the empty map when it is not an object.
Json mapOrEmpty(const HttpResponse& r) { return answers::mapOrEmpty(r); }

// An element kept as it came, as a value of its own.
Json kept(const Json& e) { return e; }
Json kept(const JsonView& e) { return e.toJson(); }

// Reads the list under "data" leniently for its elements but not for its envelope. A null body or
// no list gives an empty vector, and any other body that is not an object throws. An element that
// is not an object becomes {} so that count and positions stay the same: {"data": [{"id": 1}, 5]}
// gives {"id": 1} and {}.
template <typename V>
std::vector<Json> dataObjectsOf(const V& body)
{
    std::vector<Json> out;
    if (body.is_null())
        return out;
    if (!body.is_object())
        throw RecordReadError("list answer is not an object");
    const auto data = json::listOrNone(body, "data");
    if (!data)
        return out;
    out.reserve(data->size());
    for (const auto& e : *data)
        out.push_back(e.is_object() ? kept(e) : Json::object());
    return out;
}

std::vector<Json> dataObjectsAnswer(const HttpResponse& r)
{
    // Goes through the public static overloads, so the answers read here and bodies passed in
    // directly follow the same rules.
    return answers::readBody(r, [](const auto& body) { return ApiClientDevice::dataObjects(body); });
}

// What a passkey ceremony takes from the service's options: its "publicKey" object, which
// they must hold, and the challenge it answers (null when they name none).
struct PasskeyOptions {
    // Both fields are owned copies: they are used after further awaits, when the response they
    // came from is gone.
    Json publicKey;
    Json challengeId;
};

PasskeyOptions passkeyOptions(const HttpResponse& r)
{
    return answers::readBody(r, [](const auto& body) {
        // Checked before the platform's passkey code is called, so a malformed answer fails here
        // and not in the middle of a ceremony.
        const auto publicKey = json::at(body, "publicKey");
        if (!publicKey || !publicKey->is_object())
            throw RecordReadError("passkey options without \"publicKey\"");
        return PasskeyOptions{json::copyOf(publicKey), json::copyOf(json::at(body, "challenge_id"))};
    });
}

} // namespace

std::vector<Json> ApiClientDevice::dataObjects(const Json& body) { return dataObjectsOf(body); }
std::vector<Json> ApiClientDevice::dataObjects(const JsonView& body) { return dataObjectsOf(body); }

// Wraps a request as live. `method` must be a string literal because QStringLiteral needs one, and
// __VA_OPT__ drops the comma when neither body nor query follows. The macro is undefined at the
// end, so it does not leak into other code.
#define LIVE(method, path, ...)                                                                                        \
    requests::live(requests::request(QStringLiteral(method), path __VA_OPT__(, ) __VA_ARGS__))

QCoro::Task<void> ApiClientDevice::registerDevice(std::optional<QString> pushEnvironment,
                                                  std::optional<QString> pushProvider, std::optional<QString> pushToken)
{
    // The optional push keys are set on the object withDevice returns, and absent ones are omitted
    // rather than sent as null.
    Json body = co_await withDevice(Json::object());
    if (pushToken)
        body["push_token"] = u8(*pushToken);
    if (pushProvider)
        body["push_provider"] = u8(*pushProvider);
    if (pushEnvironment)
        body["push_environment"] = u8(*pushEnvironment);
    co_await send(LIVE("POST", u"/account/devices/register"_s, body));
}

QCoro::Task<Json> ApiClientDevice::pendingLoginChallenges()
{
    co_return mapOrEmpty(co_await send(LIVE("GET", u"/account/login-challenges"_s)));
}

QCoro::Task<Json> ApiClientDevice::loginChallenge(QString challengeId)
{
    co_return mapOrEmpty(co_await send(LIVE("GET", u"/account/login-challenges/"_s + seg(challengeId))));
}

QCoro::Task<Json> ApiClientDevice::approveLoginChallenge(QString challengeId, QString choice)
{
    co_return mapOrEmpty(co_await send(
        LIVE("POST", u"/account/login-challenges/"_s + seg(challengeId) + u"/approve"_s, body1("choice", u8(choice)))));
}

QCoro::Task<Json> ApiClientDevice::denyLoginChallenge(QString challengeId)
{
    co_return mapOrEmpty(co_await send(LIVE("POST", u"/account/login-challenges/"_s + seg(challengeId) + u"/deny"_s)));
}

QCoro::Task<Json> ApiClientDevice::challengeStatus(QString challengeToken, QString pollSecret)
{
    // The challenge token is part of the path, but the poll secret travels in the body and so
    // stays out of the URL. The other calls under this route do the same.
    co_return mapOrEmpty(co_await send(LIVE("POST", u"/auth/login-challenges/"_s + seg(challengeToken) + u"/status"_s,
                                            body1("poll_secret", u8(pollSecret)))));
}

QCoro::Task<Json> ApiClientDevice::challengeSendEmail(QString challengeToken, QString pollSecret)
{
    co_return mapOrEmpty(co_await send(LIVE("POST", u"/auth/login-challenges/"_s + seg(challengeToken) + u"/email"_s,
                                            body1("poll_secret", u8(pollSecret)))));
}

QCoro::Task<CurrentUser> ApiClientDevice::challengeComplete(QString challengeToken, QString pollSecret)
{
    const QString path = u"/auth/login-challenges/"_s + seg(challengeToken) + u"/complete"_s;
    // Awaited as a statement of its own, so the device data is complete before the request is
    // built.
    Json body = co_await withDevice(body1("poll_secret", u8(pollSecret)));
    // If sending or reading the answer throws, openSession is never reached and this method opens
    // no session.
    auto [newToken, newUser] = signInAnswer(co_await send(LIVE("POST", path, body)));
    co_return co_await openSession(newToken, newUser);
}

QCoro::Task<Json> ApiClientDevice::challengeVerify(QString challengeToken, QString pollSecret, QString method,
                                                   QString code)
{
    // Sends the secret, the chosen method and the code together; the answer is returned for the
    // caller to interpret, and a session is opened only by challengeComplete.
    co_return mapOrEmpty(
        co_await send(LIVE("POST", u"/auth/login-challenges/"_s + seg(challengeToken) + u"/verify"_s,
                           body3("poll_secret", u8(pollSecret), "method", u8(method), "code", u8(code)))));
}

QCoro::Task<void> ApiClientDevice::challengeCancel(QString challengeToken, QString pollSecret)
{
    co_await send(LIVE("POST", u"/auth/login-challenges/"_s + seg(challengeToken) + u"/cancel"_s,
                       body1("poll_secret", u8(pollSecret))));
}

QCoro::Task<bool> ApiClientDevice::loginWithPasskey()
{
    // Step one: fetch the options. They stay in the coroutine frame because the challenge id is
    // needed again after the passkey prompt.
    const PasskeyOptions options = passkeyOptions(co_await send(LIVE("POST", u"/auth/passkeys/login/options"_s)));
    const auto assertion = co_await passkey::authenticate(options.publicKey);
    // No assertion means no sign-in: the method returns false without sending anything more.
    // Failures of the service calls are thrown instead, so false and an exception mean different
    // things to the caller.
    if (!assertion)
        co_return false;
    Json body = Json::object();
    // Ties the credential to the challenge it answers; it goes back exactly as received, null
    // included.
    body["challenge_id"] = options.challengeId;
    body["credential"] = *assertion;
    body = co_await withDevice(std::move(body));
    auto [newToken, newUser] = signInAnswer(co_await send(LIVE("POST", u"/auth/passkeys/login"_s, body)));
    // The session must be open before true is returned, since callers may take true to mean signed
    // in.
    co_await openSession(newToken, newUser);
    co_return true;
}

QCoro::Task<std::vector<Json>> ApiClientDevice::passkeys()
{
    const auto read = [](const HttpResponse& r) { return dataObjectsAnswer(r); };
    co_return read(co_await send(LIVE("GET", u"/account/passkeys"_s)));
}

QCoro::Task<std::vector<Json>> ApiClientDevice::loginHistory()
{
    Json query = Json::object();
    // Asks for at most 50 entries. In the request below std::nullopt stands in the body position,
    // so that `query` lands in the query position.
    query["limit"] = 50;
    const auto read = [](const HttpResponse& r) { return dataObjectsAnswer(r); };
    co_return read(co_await send(LIVE("GET", u"/account/login-history"_s, std::nullopt, query)));
}

QCoro::Task<Json> ApiClientDevice::myDevices()
{
    co_return mapOrEmpty(co_await send(LIVE("GET", u"/account/devices"_s)));
}

QCoro::Task<Json> ApiClientDevice::firmDeviceSecurity(QString firm)
{
    co_return mapOrEmpty(co_await send(LIVE("GET", u"/firms/"_s + seg(firm) + u"/device-security"_s)));
}

QCoro::Task<bool> ApiClientDevice::addPasskey()
{
    // Follows the same two steps as loginWithPasskey, but on the account routes: it registers a
    // new credential for the current user, so it needs no withDevice and opens no session.
    const PasskeyOptions options =
        passkeyOptions(co_await send(LIVE("POST", u"/account/passkeys/register/options"_s)));
    const auto credential = co_await passkey::registerCredential(options.publicKey);
    // Returns false when no credential was made; nothing has been registered with the service at
    // that point.
    if (!credential)
        co_return false;
    Json body = Json::object();
    body["challenge_id"] = options.challengeId;
    body["credential"] = *credential;
    // The device's name labels the new passkey; the caller is not asked for one.
    body["name"] = u8(DeviceIdentity::deviceName());
    body["platform"] = "macos";
    co_await send(LIVE("POST", u"/account/passkeys/register"_s, body));
    co_return true;
}

QCoro::Task<void> ApiClientDevice::deletePasskey(std::int64_t passkeyId)
{
    co_await send(LIVE("DELETE", u"/account/passkeys/"_s + seg(passkeyId)));
}

QCoro::Task<void> ApiClientDevice::removeSession(std::int64_t sessionId)
{
    co_await send(LIVE("DELETE", u"/account/sessions/"_s + seg(sessionId)));
}

QCoro::Task<void> ApiClientDevice::signOutOtherSessions()
{
    co_await send(LIVE("POST", u"/account/devices/sign-out-others"_s));
}

QCoro::Task<void> ApiClientDevice::removeDevice(QString deviceId)
{
    co_await send(LIVE("DELETE", u"/account/devices/"_s + seg(deviceId)));
}

QCoro::Task<void> ApiClientDevice::renameDevice(QString deviceId, QString name)
{
    co_await send(LIVE("PATCH", u"/account/devices/"_s + seg(deviceId), body1("name", u8(name))));
}

QCoro::Task<void> ApiClientDevice::trustThisDevice(QString password, std::optional<QString> totpCode)
{
    // The password goes with the request itself, so the caller has to ask for it before calling.
    Json body = body1("password", u8(password));
    // A code the question asked for goes as typed, empty too: the service tells a missing
    // code from a wrong one.
    if (totpCode)
        body["totp_code"] = u8(*totpCode);
    co_await send(LIVE("POST", u"/account/devices/current/trust"_s, body));
}

QCoro::Task<Json> ApiClientDevice::updateDeviceSecurity(bool enabled, QString password, std::optional<QString> totpCode)
{
    // `enabled` is sent for both values, so switching off goes out as an explicit false and not as
    // a missing key.
    Json body = body1("enabled", enabled);
    body["password"] = u8(password);
    // As in trustThisDevice, only an absent code is omitted; an engaged empty one is sent as "".
    if (totpCode)
        body["totp_code"] = u8(*totpCode);
    co_return mapOrEmpty(co_await send(LIVE("PUT", u"/account/device-security"_s, body)));
}

QCoro::Task<Json> ApiClientDevice::updateFirmDeviceSecurity(QString firm, bool require)
{
    // Strict: an answer that is no object says nothing of the policy now stored, and read as
    // the empty object it told the card the approval was off.
    const auto answer = co_await send(
        LIVE("PUT", u"/firms/"_s + seg(firm) + u"/device-security"_s, body1("require_device_approval", require)));
    // Returns the stored policy as the service reports it, and throws if the answer is not an
    // object.
    co_return answers::strictMap(answer);
}

#undef LIVE

} // namespace kv
