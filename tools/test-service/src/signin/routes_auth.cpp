// Session calls: password sign-in with the authenticator second factor, the demo
// session, the signed-in user and sign-out.
//
// POST /v1/auth/login {"email", "password", device fields, "totp_code", "sms_code", "mfa_token"}
//   200 {"token", "user"}
//   422 with "errors" for a missing field or wrong credentials (under "email", whether the
//       e-mail is unknown or the password wrong, so accounts cannot be probed)
//   403 "totp_required" with "methods" ("totp" and/or "sms"), "mfa_token" and "sms_phone"
//       when the account has a second factor and no code came; the second attempt sends the
//       code as "totp_code" or "sms_code" and the "mfa_token"; a wrong code is a 422 under
//       that field
//   403 "approval_required" with "challenge" when the account has trusted devices and this
//       device is not one of them (signin_service.h)
// POST /v1/auth/demo  {"device_name", "locale"} -> 200 {"token", "user"} of the demo account
// GET  /v1/auth/me    -> the CurrentUser of the bearer token
// POST /v1/auth/logout -> ends the bearer token's session
// POST /__control/revoke-sessions {"email"} -> ends every session of that user, as a sign-out
//   everywhere from another device does; 200 {"revoked": n}, 404 for an unknown e-mail
#include "core/database.h"
#include "core/http_util.h"
#include "core/records_json.h"
#include "core/router.h"
#include "core/routes.h"
#include "core/secrets.h"
#include "core/seed.h"
#include "core/sessions.h"
#include "signin/signin_service.h"

#include <httplib.h>

#include <chrono>

namespace kvts {

namespace {

// How long the "mfa_token" of a second-factor challenge stays usable.
constexpr std::chrono::seconds kChallengeLifetime{600};

constexpr const char* kBadCredentials = "These credentials do not match our records.";

std::string trimmed(std::string text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

struct Account {
    std::int64_t id = 0;
    PasswordHash password;
    bool totp = false;
    bool sms = false;
    std::optional<std::string> smsPhone;
};

std::optional<Account> findAccount(Database& db, const std::string& email)
{
    auto q = db.prepare(R"sql(
        SELECT id, password_salt, password_hash, totp_enabled, sms_2fa_phone, sms_2fa_enabled
        FROM users WHERE email = ? AND is_active = 1 AND is_demo = 0;)sql");
    if (!q.with(email).step() || q.isNull(1) || q.isNull(2))
        return std::nullopt;
    return Account{q.integer(0), {q.text(1), q.text(2)}, q.flag(3), q.flag(5) && !q.isNull(4), q.textOrNull(4)};
}

Json methods(const Account& account)
{
    Json out = Json::array();
    if (account.totp)
        out.push_back("totp");
    if (account.sms)
        out.push_back("sms");
    return out;
}

void signInAnswer(Database& db, httplib::Response& res, std::int64_t userId, std::string_view kind, const Json& body)
{
    const std::string token = openSession(db, userId, kind, body);
    sendJson(res, 200, Json{{"token", token}, {"user", currentUserJson(db, userId)}});
}

void login(RouteContext& context, const httplib::Request& req, httplib::Response& res)
{
    const auto body = readJsonObject(req, res);
    if (!body)
        return;

    FieldErrors errors;
    const auto email = stringField(*body, "email", errors);
    const auto password = stringField(*body, "password", errors);
    const auto totpCode = stringField(*body, "totp_code", errors);
    const auto mfaToken = stringField(*body, "mfa_token", errors);
    const auto smsCode = stringField(*body, "sms_code", errors);
    if (!errors.empty()) {
        errors.send(res);
        return;
    }
    const std::string address = trimmed(email.value_or(""));
    if (address.empty())
        errors.add("email", "The email field is required.");
    if (password.value_or("").empty())
        errors.add("password", "The password field is required.");
    if (!errors.empty()) {
        errors.send(res);
        return;
    }

    const auto account = context.store.run([&](Database& db) { return findAccount(db, address); });
    // The hash is checked outside the store's lock: it is slow on purpose.
    if (!account || !verifyPassword(*password, account->password)) {
        errors.add("email", kBadCredentials);
        errors.send(res);
        return;
    }

    context.store.run([&](Database& db) {
        if (account->totp || account->sms) {
            if (totpCode.value_or("").empty() && smsCode.value_or("").empty()) {
                const std::string challenge = randomHex(24);
                db.prepare("DELETE FROM mfa_challenges WHERE expires_at < ?;").with(unixNow()).run();
                db.prepare("INSERT INTO mfa_challenges (token_digest, user_id, expires_at) VALUES (?, ?, ?);")
                    .with(tokenDigest(challenge), account->id, unixNow() + kChallengeLifetime.count())
                    .run();
                sendJson(res, 403,
                         Json{{"message", "Two-factor authentication is required."},
                              {"code", "totp_required"},
                              {"methods", methods(*account)},
                              {"mfa_token", challenge},
                              {"sms_phone", account->smsPhone ? Json(*account->smsPhone) : Json(nullptr)}});
                return;
            }
            if (!mfaToken.value_or("").empty()) {
                auto q = db.prepare(R"sql(
                    SELECT 1 FROM mfa_challenges WHERE token_digest = ? AND user_id = ? AND expires_at >= ?;)sql");
                if (!q.with(tokenDigest(*mfaToken), account->id, unixNow()).step()) {
                    FieldErrors expired;
                    expired.add("mfa_token", "The two-factor challenge has expired. Please sign in again.");
                    expired.send(res);
                    return;
                }
            }
            // The text message carries the same one code as the authenticator.
            const bool bySms = totpCode.value_or("").empty();
            const bool accepted = bySms ? account->sms && sameSecret(*smsCode, context.secrets.totpCode)
                                        : account->totp && sameSecret(*totpCode, context.secrets.totpCode);
            if (!accepted) {
                FieldErrors wrong;
                wrong.add(bySms ? "sms_code" : "totp_code", "The two-factor code is invalid.");
                wrong.send(res);
                return;
            }
            if (!mfaToken.value_or("").empty())
                db.prepare("DELETE FROM mfa_challenges WHERE token_digest = ?;").with(tokenDigest(*mfaToken)).run();
        }
        if (answerApprovalGate(db, res, account->id, *body))
            return;
        signInAnswer(db, res, account->id, "password", *body);
    });
}

void demo(RouteContext& context, const httplib::Request& req, httplib::Response& res)
{
    const auto body = readJsonObject(req, res);
    if (!body)
        return;
    context.store.run([&](Database& db) {
        auto q = db.prepare("SELECT id FROM users WHERE is_demo = 1 AND is_active = 1 ORDER BY id LIMIT 1;");
        if (!q.step()) {
            sendError(res, 503, "Demo mode is not available.");
            return;
        }
        signInAnswer(db, res, q.integer(0), "demo", *body);
    });
}

} // namespace

void registerAuthRoutes(Router& router, RouteContext& context)
{
    router.post("/v1/auth/login",
                [&context](const httplib::Request& req, httplib::Response& res) { login(context, req, res); });

    router.post("/v1/auth/demo",
                [&context](const httplib::Request& req, httplib::Response& res) { demo(context, req, res); });

    router.get("/v1/auth/me", [&context](const httplib::Request& req, httplib::Response& res) {
        context.store.run([&](Database& db) {
            if (const auto session = requireSession(db, req, res))
                sendJson(res, 200, currentUserJson(db, session->userId));
        });
    });

    router.post("/__control/revoke-sessions", [&context](const httplib::Request& req, httplib::Response& res) {
        const auto body = readJsonObject(req, res);
        if (!body)
            return;
        const std::string email = body->value("email", std::string());
        context.store.run([&](Database& db) {
            auto user = db.prepare("SELECT id FROM users WHERE email = ?;");
            user.with(email);
            if (!user.step()) {
                sendError(res, 404);
                return;
            }
            const std::int64_t userId = user.integer(0);
            auto count = db.prepare("SELECT COUNT(*) FROM sessions WHERE user_id = ?;");
            count.with(userId);
            const std::int64_t revoked = count.step() ? count.integer(0) : 0;
            db.prepare("DELETE FROM sessions WHERE user_id = ?;").with(userId).run();
            sendJson(res, 200, Json{{"revoked", revoked}});
        });
    });

    router.post("/v1/auth/logout", [&context](const httplib::Request& req, httplib::Response& res) {
        context.store.run([&](Database& db) {
            if (const auto session = requireSession(db, req, res)) {
                closeSession(db, session->id);
                sendJson(res, 200, Json{{"message", "Signed out."}});
            }
        });
    });
}

} // namespace kvts
