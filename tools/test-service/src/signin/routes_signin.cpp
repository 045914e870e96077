// The sign-in road beyond the password (see signin_service.h):
//
// GET  /v1/account/login-challenges           -> {"can_approve", "data": [pending challenges]}
// GET  /v1/account/login-challenges/{token}   -> the challenge as the trusted device sees it
// POST /v1/account/login-challenges/{token}/approve {"choice"} -> {"challenge"};
//        a wrong number: 422 {"message", "code": "wrong_number", "reason": "wrong_number", "challenge"}
// POST /v1/account/login-challenges/{token}/deny -> {"challenge"}
// POST /v1/auth/login-challenges/{token}/status   {"poll_secret"} -> {"status", "seconds_left"}
// POST /v1/auth/login-challenges/{token}/verify   {"poll_secret", "method", "code"} -> {"verified": true}
// POST /v1/auth/login-challenges/{token}/email    {"poll_secret"} -> {"message"}
// POST /v1/auth/login-challenges/{token}/cancel   {"poll_secret"} -> {"status": "cancelled"}
// POST /v1/auth/login-challenges/{token}/complete {"poll_secret", device fields} -> {"token", "user"}, once
// POST /v1/auth/mfa/sms {"mfa_token"} -> {"phone"} (masked)
// POST /v1/auth/forgot-password {"email", "locale"} -> {"message"} whether or not the account exists
// POST /v1/auth/reset-password {"token", "email", "password", "password_confirmation"} -> {"message"}
// POST /v1/auth/change-password {"current_password", "password", "password_confirmation"} -> {"message"}
// POST /v1/auth/sso/exchange {"token", device fields} -> {"token", "user"};
//        403 "totp_required" {"ticket"} when the account has the authenticator; 422 "sso_invalid"
// POST /v1/auth/sso/totp {"ticket", "totp_code", device fields} -> {"token", "user"};
//        a wrong code: 422 under "totp_code"; an unknown ticket: 422 "sso_invalid"
//        A sign-on token of someone without an account (issueNewcomerSignOnToken) is answered
//        403 "no_account" {"ticket", "prefill": {"name", "email", "firms": [...]}} by the exchange.
// POST /v1/auth/sso/create-firm {"ticket", device fields} -> {"token", "user"}: the account and
//        its firm (the proposal's first one) are created once; an unknown or used ticket: 422
//        "sso_invalid"; an address that meanwhile has an account: 409 "account_exists"
// GET  /v1/signup/fiduciaries?q= -> {"data": [directory entries]}
// POST /v1/signup/requests {"name", "email", ...} -> 201 {"message"}
//
// The one code of the seeded second factor (SeedOptions::totpCode) is also the code of the
// text message and of the e-mail sent to a new device.
#include "signin/signin_service.h"

#include "core/database.h"
#include "core/http_util.h"
#include "core/records_json.h"
#include "core/router.h"
#include "core/routes.h"
#include "core/secrets.h"
#include "core/seed.h"
#include "core/sessions.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace kvts {

namespace {

// How long a new-device challenge can be answered: five minutes, counted from its creation in
// openChallenge.
constexpr std::int64_t kChallengeSeconds = 300;
// Lifetime of the tickets that link the steps of a single sign-on: ten minutes, enough to type a
// code or confirm the new firm.
constexpr std::int64_t kTicketSeconds = 600;

// Reads a string field leniently: a missing key, a null or a value of another type all give an
// empty string. A body with "choice": 42 as a number therefore reads as "", while "choice": "42"
// reads as "42".
std::string textOf(const Json& body, const char* key)
{
    const auto it = body.find(key);
    return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Throws std::invalid_argument for an unknown or inactive address. The forgot-password route
// relies on that exception type to hide the difference, so changing it would let the error escape
// there.
std::int64_t userIdByEmail(Database& db, std::string_view email)
{
    auto q = db.prepare("SELECT id FROM users WHERE email = ? AND is_active = 1;");
    if (!q.with(email).step())
        throw std::invalid_argument("unknown account");
    return q.integer(0);
}

// Gives an empty string when the user no longer exists, so callers can put the result straight
// into an answer.
std::string userEmail(Database& db, std::int64_t userId)
{
    auto q = db.prepare("SELECT email FROM users WHERE id = ?;");
    return q.with(userId).step() ? q.text(0) : std::string();
}

// Having at least one row here is what turns the approval step on for a user. It also decides
// "can_approve" in the list of challenges.
bool hasTrustedDevices(Database& db, std::int64_t userId)
{
    auto q = db.prepare("SELECT 1 FROM signin_devices WHERE user_id = ? LIMIT 1;");
    return q.with(userId).step();
}

// Lists the devices in the order they were added. A device stored without a title appears with an
// empty name rather than null.
Json trustedDeviceNames(Database& db, std::int64_t userId)
{
    Json out = Json::array();
    auto q = db.prepare("SELECT device_title FROM signin_devices WHERE user_id = ? ORDER BY rowid;");
    q.with(userId);
    while (q.step())
        out.push_back(Json{{"name", q.textOrNull(0).value_or("")}});
    return out;
}

// A row of signin_challenges held in memory. It is a copy: changing a field does not change the
// row, and an update of the row does not change an instance already loaded. Handlers that answer
// with the new state must set both.
struct Challenge {
    std::string token;
    std::int64_t userId = 0;
    std::string pollDigest;
    std::string status;
    std::string number;
    Json choices;
    std::int64_t expiresAt = 0;
    Json body;
    bool verified = false;
    bool completed = false;
    bool emailSent = false;

    // Clamped at zero, so a challenge that ended ten seconds ago reports 0 and not -10.
    std::int64_t secondsLeft() const { return std::max<std::int64_t>(0, expiresAt - unixNow()); }
    // Expiry is worked out on reading and is not written back: the row keeps "pending" after its
    // time is over. Compare this value rather than the status field when deciding whether a
    // challenge is open. Only a pending challenge turns into "expired"; one that was approved,
    // denied or cancelled keeps its status whatever the time.
    std::string currentStatus() const { return status == "pending" && secondsLeft() == 0 ? "expired" : status; }
};

// Loads a challenge by token alone, whoever owns it and whatever its status. The two wrappers
// further down add the ownership checks that the routes need.
std::optional<Challenge> findChallenge(Database& db, std::string_view token)
{
    auto q = db.prepare(R"sql(
        SELECT token, user_id, poll_digest, status, number, choices, expires_at, body, verified, completed, email_sent
        FROM signin_challenges WHERE token = ?;)sql");
    if (!q.with(token).step())
        return std::nullopt;
    // The indexes follow the column order of the SELECT above, so a column added in the middle
    // shifts every index after it.
    Challenge c;
    c.token = q.text(0);
    c.userId = q.integer(1);
    c.pollDigest = q.text(2);
    c.status = q.text(3);
    c.number = q.text(4);
    c.choices = storedJson(q.text(5));
    c.expiresAt = q.integer(6);
    c.body = storedJson(q.text(7));
    c.verified = q.flag(8);
    c.completed = q.flag(9);
    c.emailSent = q.flag(10);
    return c;
}

// Writes the status without looking at the old one. Callers check currentStatus() first, so that a
// closed challenge is not reopened or overwritten.
void setStatus(Database& db, const std::string& token, std::string_view status)
{
    db.prepare("UPDATE signin_challenges SET status = ? WHERE token = ?;").with(status, token).run();
}

// What the trusted device is shown: where and from what the attempt comes, never the number.
Json trustedView(const Challenge& c)
{
    // The title is preferred and device_name is the fallback, so a body with an empty title and
    // the name "laptop" is labelled "laptop". Both come from the sign-in body kept by
    // openChallenge.
    const std::string title = textOf(c.body, "device_title");
    return Json{{"token", c.token},
                {"status", c.currentStatus()},
                {"seconds_left", c.secondsLeft()},
                {"choices", c.choices},
                {"device_label", title.empty() ? textOf(c.body, "device_name") : title},
                {"browser", nullptr},
                {"ip", "127.0.0.1"},
                {"isp", nullptr},
                {"city", "Bruxelles"},
                {"region", "Bruxelles-Capitale"},
                {"country_code", "BE"},
                {"lat", 50.8503},
                {"lng", 4.3517},
                {"time_local", "12:00"}};
}

// A pseudo-random two-digit number from fresh random bytes.
int randomTwoDigits() { return 10 + static_cast<int>(std::stoul(randomHex(2), nullptr, 16) % 90); }

// Opens a challenge for the user's new device and gives what the new device reads.
Json openChallenge(Database& db, std::int64_t userId, const Json& signInBody)
{
    // Two separate random values: the token names the challenge in URLs and is known to both
    // devices, while the poll secret goes only into the new device's answer and proves that a
    // later request comes from it.
    const std::string token = randomHex(16);
    const std::string pollSecret = randomHex(24);
    const int number = randomTwoDigits();
    // The right number goes in first and is then joined by two different ones. Duplicates are
    // drawn again, because a repeated number would leave fewer than three distinct choices.
    std::vector<int> picks{number};
    while (picks.size() < 3) {
        const int other = randomTwoDigits();
        if (std::find(picks.begin(), picks.end(), other) == picks.end())
            picks.push_back(other);
    }
    // Moves the right number away from the front. With picks 42, 17, 88 a shift of 0 leaves it
    // first, a shift of 1 gives 17, 88, 42 and a shift of 2 gives 88, 42, 17.
    std::rotate(picks.begin(), picks.begin() + (std::stoul(randomHex(1), nullptr, 16) % 3), picks.end());
    // Choices are stored as strings, the same form as the number column, so the approval can
    // compare text with text.
    Json choices = Json::array();
    for (int p : picks)
        choices.push_back(std::to_string(p));
    // Copies just these four device fields, and only when they are strings. The sign-in body can
    // also carry the password and codes, which must not end up in the stored row.
    Json kept = Json::object();
    for (const char* key : {"device_name", "device_id", "device_title", "platform"})
        if (signInBody.contains(key) && signInBody.at(key).is_string())
            kept[key] = signInBody.at(key);
    // The poll secret is stored as a digest. Its clear text exists only in the answer below, so it
    // cannot be read back from the table later.
    db.prepare(R"sql(
        INSERT INTO signin_challenges (token, user_id, poll_digest, status, number, choices, expires_at, body)
        VALUES (?, ?, ?, 'pending', ?, ?, ?, ?);)sql")
        .with(token, userId, tokenDigest(pollSecret), std::to_string(number), dumpJson(choices),
              unixNow() + kChallengeSeconds, dumpJson(kept))
        .run();
    // The authenticator is offered as a method only when the user has it switched on. Approval
    // from a device and the e-mailed code are offered to everyone.
    auto totp = db.prepare("SELECT totp_enabled FROM users WHERE id = ?;");
    const bool hasTotp = totp.with(userId).step() && totp.flag(0);
    // This answer carries the number itself, since the new device has to display it for the user
    // to pick on the trusted one. Compare trustedView, which sends the choices but leaves the
    // number out.
    return Json{{"token", token},
                {"poll_secret", pollSecret},
                {"status", "pending"},
                {"seconds_left", kChallengeSeconds},
                {"methods", Json{{"device", true}, {"totp", hasTotp}, {"email", true}}},
                {"number", std::to_string(number)},
                {"trusted_devices", trustedDeviceNames(db, userId)},
                {"email", userEmail(db, userId)},
                {"email_code_sent", false}};
}

// The challenge of a new-device request with its poll secret; answers the refusal otherwise.
std::optional<Challenge> newDeviceChallenge(Database& db, const httplib::Request& req, httplib::Response& res,
                                            const Json& body)
{
    // matches[1] is the token captured by the route's pattern, so this helper works only for
    // routes whose first group is the challenge token.
    auto c = findChallenge(db, req.matches[1].str());
    if (!c) {
        sendError(res, 404, "This sign-in request does not exist.");
        return std::nullopt;
    }
    // Digests are compared, because the clear secret is not stored. A missing poll_secret reads as
    // an empty string and is hashed like any other value. The check comes before any use of the
    // challenge, so callers may act on what they receive without asking again who sent the
    // request.
    if (!sameSecret(tokenDigest(textOf(body, "poll_secret")), c->pollDigest)) {
        sendError(res, 403, "This device did not start this sign-in request.", "invalid_poll_secret");
        return std::nullopt;
    }
    return c;
}

// The pending challenge of a trusted device's request; answers the refusal otherwise.
std::optional<Challenge> trustedDeviceChallenge(Database& db, const httplib::Request& req, httplib::Response& res,
                                                std::int64_t userId)
{
    // The status is not checked here: ended challenges are returned too, and approve and deny each
    // decide what to do with them.
    auto c = findChallenge(db, req.matches[1].str());
    // A challenge of another user gets the same 404 as an unknown token, so a signed-in user
    // cannot learn that the token exists.
    if (!c || c->userId != userId) {
        sendError(res, 404, "This sign-in request does not exist.");
        return std::nullopt;
    }
    return c;
}

// The last step of the sign-in paths in these routes: opens the session and answers with its token
// and the user. It writes a full response, so the caller must not send anything after it.
void sendSignIn(Database& db, httplib::Response& res, std::int64_t userId, std::string_view kind, const Json& body)
{
    const std::string token = openSession(db, userId, kind, body);
    sendJson(res, 200, Json{{"token", token}, {"user", currentUserJson(db, userId)}});
}

// Creates a ticket for the next request of a sign-on and returns its clear text; the table gets
// the digest. For the kind "create_firm" the userId argument is the id of a row in
// signin_sso_newcomers, not of a user, because no user exists yet.
std::string issueTicket(Database& db, std::string_view kind, std::int64_t userId)
{
    const std::string ticket = randomHex(24);
    db.prepare("INSERT INTO signin_tickets (digest, kind, user_id, expires_at) VALUES (?, ?, ?, ?);")
        .with(tokenDigest(ticket), kind, userId, unixNow() + kTicketSeconds)
        .run();
    return ticket;
}

// Looks a ticket up by digest, kind and expiry. The kind must match, so a "totp" ticket cannot be
// spent on creating a firm. With consume false the ticket stays usable, which lets a handler check
// the rest of the request first and call again with true once it succeeds. The id returned means
// whatever issueTicket was given for that kind.
std::optional<std::int64_t> takeTicketUser(Database& db, std::string_view kind, const std::string& ticket, bool consume)
{
    auto q = db.prepare("SELECT user_id FROM signin_tickets WHERE digest = ? AND kind = ? AND expires_at >= ?;");
    if (!q.with(tokenDigest(ticket), kind, unixNow()).step())
        return std::nullopt;
    const std::int64_t userId = q.integer(0);
    if (consume)
        db.prepare("DELETE FROM signin_tickets WHERE digest = ?;").with(tokenDigest(ticket)).run();
    return userId;
}

// One answer for an unknown, used or expired token or ticket, so the client need not tell the
// cases apart: each one means starting the sign-on again.
void ssoInvalid(httplib::Response& res)
{
    sendError(res, 422, "This sign-on link is no longer valid. Please sign in again.", "sso_invalid");
}

// Password rules shared by the reset and the change: at least 8 characters, confirmed.
bool checkNewPassword(const Json& body, FieldErrors& errors)
{
    // The length is counted in bytes, so an accented letter in UTF-8 counts as two. Seven plain
    // letters fail and eight pass. A password that is too short reports only that, and the
    // confirmation is compared once the length is right.
    const std::string password = textOf(body, "password");
    if (password.size() < 8)
        errors.add("password", "The password must be at least 8 characters.");
    else if (password != textOf(body, "password_confirmation"))
        errors.add("password", "The password confirmation does not match.");
    // The result covers everything in the collector, including errors added before the call.
    // Callers pass one that is still empty.
    return errors.empty();
}

// Salt and hash are replaced in the same statement, since one is useless without the other. It
// also clears must_change_password, so a reset and a change both satisfy a forced change.
void setPassword(Database& db, std::int64_t userId, const std::string& password)
{
    const PasswordHash hash = hashPassword(password);
    db.prepare("UPDATE users SET password_salt = ?, password_hash = ?, must_change_password = 0 WHERE id = ?;")
        .with(hash.salt, hash.hash, userId)
        .run();
}

// The fixed list searched by the sign-up page. It is built on the first call and shared
// afterwards, so callers get a reference to constant data. The third entry has null contact fields
// on purpose of shape: readers must check the type before using a value.
const Json& directory()
{
    static const Json entries = Json::array({
        Json{{"id", 501},
             {"name", "Fiduciaire Lambert"},
             {"itaa_number", "50.123.456"},
             {"email", "info@lambert.example"},
             {"phone", "+32 2 555 01 01"},
             {"postal_code", "1050"},
             {"city", "Ixelles"},
             {"logo_url", ""},
             {"locale", "fr"}},
        Json{{"id", 502},
             {"name", "Boekhouding Peeters"},
             {"itaa_number", "50.654.321"},
             {"email", "kantoor@peeters.example"},
             {"phone", "+32 3 555 02 02"},
             {"postal_code", "2000"},
             {"city", "Antwerpen"},
             {"logo_url", ""},
             {"locale", "nl"}},
        Json{{"id", 503},
             {"name", "Comptabilité Namuroise"},
             {"itaa_number", "50.777.888"},
             {"email", nullptr},
             {"phone", nullptr},
             {"postal_code", nullptr},
             {"city", "Namur"},
             {"logo_url", nullptr},
             {"locale", "fr"}},
    });
    return entries;
}

std::string lowered(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // the bytes of accented letters can be where char is signed. Work goes byte by byte, so in the
    // default C locale only A to Z are changed.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

} // namespace

// Creates the tables used by these routes where they do not exist yet. It can be called any number
// of times, and code that touches a signin_ table calls it first instead of relying on a setup
// step. A new column in an existing table needs more than an edit here, because IF NOT EXISTS
// leaves a table that is already there as it is.
void ensureSignInTables(Database& db)
{
    db.execScript(R"sql(
        CREATE TABLE IF NOT EXISTS signin_devices (
            user_id      INTEGER NOT NULL,
            device_id    TEXT NOT NULL,
            device_title TEXT,
            PRIMARY KEY (user_id, device_id));
        CREATE TABLE IF NOT EXISTS signin_challenges (
            token       TEXT PRIMARY KEY,
            user_id     INTEGER NOT NULL,
            poll_digest TEXT NOT NULL,
            status      TEXT NOT NULL,
            number      TEXT NOT NULL,
            choices     TEXT NOT NULL,
            expires_at  INTEGER NOT NULL,
            body        TEXT NOT NULL,
            verified    INTEGER NOT NULL DEFAULT 0,
            completed   INTEGER NOT NULL DEFAULT 0,
            email_sent  INTEGER NOT NULL DEFAULT 0);
        CREATE TABLE IF NOT EXISTS signin_sso_tokens (
            digest  TEXT PRIMARY KEY,
            user_id INTEGER NOT NULL,
            used    INTEGER NOT NULL DEFAULT 0);
        CREATE TABLE IF NOT EXISTS signin_sso_newcomers (
            id      INTEGER PRIMARY KEY,
            digest  TEXT NOT NULL UNIQUE,
            email   TEXT NOT NULL,
            name    TEXT NOT NULL,
            prefill TEXT NOT NULL,
            used    INTEGER NOT NULL DEFAULT 0);
        CREATE TABLE IF NOT EXISTS signin_tickets (
            digest     TEXT PRIMARY KEY,
            kind       TEXT NOT NULL,
            user_id    INTEGER NOT NULL,
            expires_at INTEGER NOT NULL);
        CREATE TABLE IF NOT EXISTS signin_reset_tokens (
            digest     TEXT PRIMARY KEY,
            user_id    INTEGER NOT NULL,
            expires_at INTEGER NOT NULL);
        CREATE TABLE IF NOT EXISTS signin_signup_requests (
            id   INTEGER PRIMARY KEY,
            body TEXT NOT NULL);
    )sql");
}

// Returns true when it has written the 403 answer, and the caller must then stop. False means
// nothing was sent and the sign-in may go on. Call it after the credentials are accepted, since
// its answer contains the user's e-mail address and device names.
bool answerApprovalGate(Database& db, httplib::Response& res, std::int64_t userId, const Json& signInBody)
{
    ensureSignInTables(db);
    // A user without any trusted device passes, as there would be nothing to approve from.
    if (!hasTrustedDevices(db, userId))
        return false;
    const std::string deviceId = textOf(signInBody, "device_id");
    auto known = db.prepare("SELECT 1 FROM signin_devices WHERE user_id = ? AND device_id = ?;");
    // A body without a device id counts as an unknown device and gets a challenge. The emptiness
    // test comes first so that an empty id is not looked up at all.
    if (!deviceId.empty() && known.with(userId, deviceId).step())
        return false;
    sendJson(res, 403,
             Json{{"message", "This device must be approved from one of your trusted devices."},
                  {"code", "approval_required"},
                  {"challenge", openChallenge(db, userId, signInBody)}});
    return true;
}

// Issues a single-use sign-on token for an existing active account and throws
// std::invalid_argument for any other address. For user 12 it starts with "kv1.12.". The exchange
// does not parse these parts; it looks up the digest of the whole text, so one changed character
// makes the token unknown.
std::string issueSignOnToken(Database& db, std::string_view email)
{
    ensureSignInTables(db);
    const std::int64_t userId = userIdByEmail(db, email);
    const std::string token =
        "kv1." + std::to_string(userId) + "." + randomHex(16) + "." + std::to_string(unixNow()) + "." + randomHex(4);
    db.prepare("INSERT INTO signin_sso_tokens (digest, user_id) VALUES (?, ?);").with(tokenDigest(token), userId).run();
    return token;
}

// The counterpart for someone without an account. The token has 0 where the user id would be, and
// its digest goes into signin_sso_newcomers, which the exchange searches when signin_sso_tokens
// has no match.
std::string issueNewcomerSignOnToken(Database& db, std::string_view email, std::string_view name,
                                     std::string_view firmName)
{
    ensureSignInTables(db);
    const std::string token = "kv1.0." + randomHex(16) + "." + std::to_string(unixNow()) + "." + randomHex(4);
    // Apart from the name and e-mail the firm's details are fixed. The keys matter: create-firm
    // reads them back from the stored prefill to fill the firms table, where company_number
    // becomes enterprise_number.
    const Json firm{{"name", firmName},
                    {"vat_number", "BE0477472701"},
                    {"company_number", "0477.472.701"},
                    {"itaa_number", "50.246.813"},
                    {"address", "Rue de la Loi 16"},
                    {"postal_code", "1000"},
                    {"city", "Bruxelles"},
                    {"email", email},
                    {"phone", "+32 2 555 00 00"},
                    {"dossiers", 0}};
    const Json prefill{{"name", name}, {"email", email}, {"firms", Json::array({firm})}};
    db.prepare("INSERT INTO signin_sso_newcomers (digest, email, name, prefill) VALUES (?, ?, ?, ?);")
        .with(tokenDigest(token), std::string(email), std::string(name), dumpJson(prefill))
        .run();
    return token;
}

// Gives a reset token that is valid for 3600 seconds, one hour. Earlier tokens of the user stay
// valid until they expire or a reset succeeds. An unknown address throws before anything is
// inserted.
std::string issueResetToken(Database& db, std::string_view email)
{
    ensureSignInTables(db);
    const std::int64_t userId = userIdByEmail(db, email);
    const std::string token = randomHex(24);
    db.prepare("INSERT INTO signin_reset_tokens (digest, user_id, expires_at) VALUES (?, ?, ?);")
        .with(tokenDigest(token), userId, unixNow() + 3600)
        .run();
    return token;
}

// Registers a device directly, with its id as its title. INSERT OR IGNORE makes a second call for
// the same user and device harmless and keeps the first title. The user's first device also
// switches the approval step on for later sign-ins.
void trustDevice(Database& db, std::int64_t userId, std::string_view deviceId)
{
    ensureSignInTables(db);
    db.prepare("INSERT OR IGNORE INTO signin_devices (user_id, device_id, device_title) VALUES (?, ?, ?);")
        .with(userId, deviceId, std::string(deviceId))
        .run();
}

// Gives the number that the trusted device's view withholds, whatever the challenge's status, or
// an empty string for an unknown token.
std::string challengeNumber(Database& db, std::string_view challengeToken)
{
    ensureSignInTables(db);
    const auto c = findChallenge(db, challengeToken);
    return c ? c->number : std::string();
}

// Handlers capture the context by reference, so it must outlive the router. Most do their database
// work in a single store.run call, so their checks and writes belong to the same run. The helpers
// that return an empty optional have already written the refusal, which is why handlers simply
// return after them.
void registerSignInRoutes(Router& router, RouteContext& context)
{
    using Req = httplib::Request;
    using Res = httplib::Response;

    // ---- the trusted device ----
    router.get("/v1/account/login-challenges", [&context](const Req& req, Res& res) {
        context.store.run([&](Database& db) {
            ensureSignInTables(db);
            const auto session = requireSession(db, req, res);
            if (!session)
                return;
            // The tokens are read first and each challenge is then loaded through findChallenge,
            // so this list and the single view share the same expiry rule and JSON form.
            Json data = Json::array();
            auto q = db.prepare("SELECT token FROM signin_challenges WHERE user_id = ? ORDER BY rowid;");
            q.with(session->userId);
            std::vector<std::string> tokens;
            while (q.step())
                tokens.push_back(q.text(0));
            for (const auto& token : tokens) {
                const auto c = findChallenge(db, token);
                // Filtered here and not in the SQL, because the status column still says "pending"
                // for a challenge whose time is over.
                if (c && c->currentStatus() == "pending")
                    data.push_back(trustedView(*c));
            }
            // A user without trusted devices gets can_approve false and still receives the list.
            sendJson(res, 200, Json{{"can_approve", hasTrustedDevices(db, session->userId)}, {"data", data}});
        });
    });

    router.get(R"(/v1/account/login-challenges/([^/]+))", [&context](const Req& req, Res& res) {
        context.store.run([&](Database& db) {
            ensureSignInTables(db);
            const auto session = requireSession(db, req, res);
            if (!session)
                return;
            // Ended challenges are shown too, with their final status, so the trusted device can
            // tell what became of a request it had open.
            if (const auto c = trustedDeviceChallenge(db, req, res, session->userId))
                sendJson(res, 200, trustedView(*c));
        });
    });

    router.post(R"(/v1/account/login-challenges/([^/]+)/approve)", [&context](const Req& req, Res& res) {
        const auto body = readJsonObject(req, res);
        if (!body)
            return;
        context.store.run([&](Database& db) {
            ensureSignInTables(db);
            const auto session = requireSession(db, req, res);
            if (!session)
                return;
            auto c = trustedDeviceChallenge(db, req, res, session->userId);
            if (!c)
                return;
            // Tested before the number, so a late approval gets "challenge_closed" whichever
            // number was picked. The view sent along tells the client whether it expired, was
            // denied or was cancelled.
            if (c->currentStatus() != "pending") {
                sendJson(res, 409,
                         Json{{"message", "This sign-in request has ended."},
                              {"code", "challenge_closed"},
                              {"challenge", trustedView(*c)}});
                return;
            }
            // Both sides are strings, so the client has to send "42" and not 42. A wrong pick
            // changes nothing in the row, and the view in the answer still says "pending" while
            // time remains.
            if (textOf(*body, "choice") != c->number) {
                sendJson(res, 422,
                         Json{{"message", "That is not the number shown on the other device."},
                              {"code", "wrong_number"},
                              {"reason", "wrong_number"},
                              {"challenge", trustedView(*c)}});
                return;
            }
            // The row and the copy in memory are both updated, because trustedView reads the copy
            // and would otherwise answer "pending". No session is opened here: the new device sees
            // the status on its next poll and calls complete.
            setStatus(db, c->token, "approved");
            c->status = "approved";
            sendJson(res, 200, Json{{"challenge", trustedView(*c)}});
        });
    });

    router.post(R"(/v1/account/login-challenges/([^/]+)/deny)", [&context](const Req& req, Res& res) {
        context.store.run([&](Database& db) {
            ensureSignInTables(db);
            const auto session = requireSession(db, req, res);
            if (!session)
                return;
            auto c = trustedDeviceChallenge(db, req, res, session->userId);
            if (!c)
                return;
            // Denying a challenge that has already ended is not an error: it leaves the status
            // alone and answers 200 with the real one. A repeated deny therefore gets the same
            // answer as the first.
            if (c->currentStatus() == "pending") {
                setStatus(db, c->token, "denied");
                c->status = "denied";
            }
            sendJson(res, 200, Json{{"challenge", trustedView(*c)}});
        });
    });

    // ---- the new device ----
    router.post(R"(/v1/auth/login-challenges/([^/]+)/status)", [&context](const Req& req, Res& res) {
        const auto body = readJsonObject(req, res);
        if (!body)
            return;
        context.store.run([&](Database& db) {
            ensureSignInTables(db);
            // Polled by the new device, and changes nothing. The seconds left fall to 0 at the
            // moment when a pending challenge starts to read as "expired".
            if (const auto c = newDeviceChallenge(db, req, res, *body))
                sendJson(res, 200, Json{{"status", c->currentStatus()}, {"seconds_left", c->secondsLeft()}});
        });
    });

    router.post(R"(/v1/auth/login-challenges/([^/]+)/verify)", [&context](const Req& req, Res& res) {
        const auto body = readJsonObject(req, res);
        if (!body)
            return;
        context.store.run([&](Database& db) {
            ensureSignInTables(db);
            const auto c = newDeviceChallenge(db, req, res, *body);
            if (!c)
                return;
            // An approved challenge is let through as well, so a code typed just as the other
            // device approves does not fail.
            if (c->currentStatus() != "pending" && c->currentStatus() != "approved") {
                sendError(res, 409, "This sign-in request has ended.", "challenge_closed");
                return;
            }
            const std::string method = textOf(*body, "method");
            // The method is checked but not stored, and both methods are compared with the same
            // configured code. An unknown method gets the same error as a wrong code.
            if ((method != "email" && method != "totp")
                || !sameSecret(textOf(*body, "code"), context.secrets.totpCode)) {
                FieldErrors errors;
                errors.add("code", "The code is invalid.");
                errors.send(res);
                return;
            }
            // Sets a flag of its own and leaves the status alone, so polling may still say
            // "pending" after a correct code. The complete route accepts either the flag or an
            // approval.
            db.prepare("UPDATE signin_challenges SET verified = 1 WHERE token = ?;").with(c->token).run();
            sendJson(res, 200, Json{{"verified", true}});
        });
    });

    router.post(R"(/v1/auth/login-challenges/([^/]+)/email)", [&context](const Req& req, Res& res) {
        const auto body = readJsonObject(req, res);
        if (!body)
            return;
        context.store.run([&](Database& db) {
            ensureSignInTables(db);
            const auto c = newDeviceChallenge(db, req, res, *body);
            if (!c)
                return;
            // Records that a code was asked for. Nothing is generated here, as the code is the
            // configured one, and asking twice has the same result as asking once.
            db.prepare("UPDATE signin_challenges SET email_sent = 1 WHERE token = ?;").with(c->token).run();
            sendJson(res, 200, Json{{"message", "A code was sent to " + userEmail(db, c->userId) + "."}});
        });
    });

    router.post(R"(/v1/auth/login-challenges/([^/]+)/cancel)", [&context](const Req& req, Res& res) {
        const auto body = readJsonObject(req, res);
        if (!body)
            return;
        context.store.run([&](Database& db) {
            ensureSignInTables(db);
            const auto c = newDeviceChallenge(db, req, res, *body);
            if (!c)
                return;
            // An approved or denied challenge keeps its status. The answer is the same in each
            // case, so the new device can leave the waiting screen without handling a conflict.
            if (c->currentStatus() == "pending")
                setStatus(db, c->token, "cancelled");
            sendJson(res, 200, Json{{"status", "cancelled"}});
        });
    });

    router.post(R"(/v1/auth/login-challenges/([^/]+)/complete)", [&context](const Req& req, Res& res) {
        const auto body = readJsonObject(req, res);
        if (!body)
            return;
        context.store.run([&](Database& db) {
            ensureSignInTables(db);
            const auto c = newDeviceChallenge(db, req, res, *body);
            if (!c)
                return;
            // Checked before the approval, so a repeated call is told that the request was used
            // and not that it lacks approval.
            if (c->completed) {
                sendError(res, 409, "This sign-in request was already used.", "challenge_used");
                return;
            }
            // Two ways in: the trusted device approved, or a code was verified on this device. For
            // example, status "pending" with verified set passes, and "pending" without it gets
            // 409.
            if (c->currentStatus() != "approved" && !c->verified) {
                sendError(res, 409, "This sign-in request is not approved.", "challenge_not_approved");
                return;
            }
            // Marked before the session is opened, so that one challenge yields one session and a
            // second call stops at the check above.
            db.prepare("UPDATE signin_challenges SET completed = 1 WHERE token = ?;").with(c->token).run();
            // The new device becomes one of the user's known devices.
            const std::string deviceId = textOf(*body, "device_id");
            // Without a device id the sign-in still succeeds, but the device is not remembered and
            // meets the approval step again next time. OR IGNORE covers a device that is already
            // registered, because the user and device id form the primary key.
            if (!deviceId.empty())
                db.prepare("INSERT OR IGNORE INTO signin_devices (user_id, device_id, device_title) VALUES (?, ?, ?);")
                    .with(c->userId, deviceId, textOf(*body, "device_title"))
                    .run();
            sendSignIn(db, res, c->userId, "password", *body);
        });
    });

    // ---- second factor by text message ----
    router.post("/v1/auth/mfa/sms", [&context](const Req& req, Res& res) {
        const auto body = readJsonObject(req, res);
        if (!body)
            return;
        context.store.run([&](Database& db) {
            // Works on the challenges written by the password sign-in, not on the signin_ tables,
            // so ensureSignInTables is not needed here.
            auto q = db.prepare(R"sql(
                SELECT u.sms_2fa_phone FROM mfa_challenges m JOIN users u ON u.id = m.user_id
                WHERE m.token_digest = ? AND m.expires_at >= ?;)sql");
            // An unknown token, an expired one and an account without a phone number share one
            // answer. The NULL check has to follow a successful step, as there is no row to read
            // before that.
            if (!q.with(tokenDigest(textOf(*body, "mfa_token")), unixNow()).step() || q.isNull(0)) {
                FieldErrors errors;
                errors.add("mfa_token", "The two-factor challenge has expired. Please sign in again.");
                errors.send(res);
                return;
            }
            const std::string phone = q.text(0);
            // Shows only the last two characters: "555 01 02" becomes "*** ** 02". The length test
            // keeps substr from starting before the beginning of the text; a value of two
            // characters or fewer is returned as it is.
            const std::string masked = phone.size() > 2 ? "*** ** " + phone.substr(phone.size() - 2) : phone;
            sendJson(res, 200, Json{{"phone", masked}});
        });
    });

    // ---- passwords ----
    router.post("/v1/auth/forgot-password", [&context](const Req& req, Res& res) {
        const auto body = readJsonObject(req, res);
        if (!body)
            return;
        // Just a check on the form of the address, made before any lookup, so this error says
        // nothing about whether an account exists.
        if (textOf(*body, "email").find('@') == std::string::npos) {
            FieldErrors errors;
            errors.add("email", "The email must be a valid email address.");
            errors.send(res);
            return;
        }
        context.store.run([&](Database& db) {
            try {
                // The returned token is dropped and must not appear in the answer, since holding
                // it is what proves access to the mailbox.
                issueResetToken(db, textOf(*body, "email"));
            } catch (const std::invalid_argument&) {
                // Unknown addresses get the same answer, so accounts cannot be probed.
            }
        });
        sendJson(res, 200, Json{{"message", "If an account exists for this address, a reset link was sent."}});
    });

    router.post("/v1/auth/reset-password", [&context](const Req& req, Res& res) {
        const auto body = readJsonObject(req, res);
        if (!body)
            return;
        context.store.run([&](Database& db) {
            ensureSignInTables(db);
            FieldErrors errors;
            // The token must belong to the user with the given address, so a valid token sent with
            // another e-mail is refused in the same way as an unknown one.
            auto q = db.prepare(R"sql(
                SELECT r.user_id FROM signin_reset_tokens r JOIN users u ON u.id = r.user_id
                WHERE r.digest = ? AND r.expires_at >= ? AND u.email = ?;)sql");
            if (!q.with(tokenDigest(textOf(*body, "token")), unixNow(), textOf(*body, "email")).step()) {
                errors.add("email", "This password reset token is invalid.");
                errors.send(res);
                return;
            }
            const std::int64_t userId = q.integer(0);
            // The token is still there at this point, so a password refused by the rules can be
            // corrected and sent again with the same link.
            if (!checkNewPassword(*body, errors)) {
                errors.send(res);
                return;
            }
            setPassword(db, userId, textOf(*body, "password"));
            // Deletes all reset tokens of the user and not just this one, so older links stop
            // working once the password has changed.
            db.prepare("DELETE FROM signin_reset_tokens WHERE user_id = ?;").with(userId).run();
            sendJson(res, 200, Json{{"message", "Your password has been reset."}});
        });
    });

    router.post("/v1/auth/change-password", [&context](const Req& req, Res& res) {
        const auto body = readJsonObject(req, res);
        if (!body)
            return;
        // The work is split over several store.run calls so that the password check below, which
        // is slow on purpose, runs outside the store's lock. Session, hash and update are
        // therefore separate steps, and other requests can run between them.
        const auto session = context.store.run([&](Database& db) { return requireSession(db, req, res); });
        if (!session)
            return;
        const auto stored = context.store.run([&](Database& db) {
            auto q = db.prepare("SELECT password_salt, password_hash FROM users WHERE id = ?;");
            q.with(session->userId).step();
            // NULL columns become empty strings, as for an account created through single sign-on,
            // which is inserted without a password.
            return PasswordHash{q.textOrNull(0).value_or(""), q.textOrNull(1).value_or("")};
        });
        FieldErrors errors;
        // An account without a password fails here before verifyPassword is called with an empty
        // hash, and gets the same message as a wrong current password.
        if (stored.hash.empty() || !verifyPassword(textOf(*body, "current_password"), stored)) {
            errors.add("current_password", "The current password is incorrect.");
            errors.send(res);
            return;
        }
        // The new password is judged only after the current one is accepted, so errors from the
        // two steps are not mixed in one answer.
        if (!checkNewPassword(*body, errors)) {
            errors.send(res);
            return;
        }
        context.store.run([&](Database& db) { setPassword(db, session->userId, textOf(*body, "password")); });
        sendJson(res, 200, Json{{"message", "Your password has been changed."}});
    });

    // ---- single sign-on ----
    router.post("/v1/auth/sso/exchange", [&context](const Req& req, Res& res) {
        const auto body = readJsonObject(req, res);
        if (!body)
            return;
        context.store.run([&](Database& db) {
            ensureSignInTables(db);
            // One digest serves for both lookups: first the tokens of existing accounts, then
            // those of newcomers. The client sends the same request either way and learns from the
            // answer which case it is.
            const std::string digest = tokenDigest(textOf(*body, "token"));
            auto q = db.prepare("SELECT user_id FROM signin_sso_tokens WHERE digest = ? AND used = 0;");
            if (!q.with(digest).step()) {
                // Someone known to the web application but without an account here.
                auto n = db.prepare("SELECT id, prefill FROM signin_sso_newcomers WHERE digest = ? AND used = 0;");
                if (!n.with(digest).step()) {
                    ssoInvalid(res);
                    return;
                }
                const std::int64_t newcomer = n.integer(0);
                const Json prefill = storedJson(n.text(1));
                // The sign-on token is used up here and a ticket takes over. The newcomer's row
                // stays, because create-firm reads the address, name and prefill from it by id.
                db.prepare("UPDATE signin_sso_newcomers SET used = 1 WHERE id = ?;").with(newcomer).run();
                sendJson(res, 403,
                         Json{{"message", "No account exists for this address yet."},
                              {"code", "no_account"},
                              {"ticket", issueTicket(db, "create_firm", newcomer)},
                              {"prefill", prefill}});
                return;
            }
            const std::int64_t userId = q.integer(0);
            // Used up as soon as it is recognised, whatever comes next. With a second factor the
            // client continues with the ticket, and with an approval step it continues with the
            // challenge, so neither needs the token again.
            db.prepare("UPDATE signin_sso_tokens SET used = 1 WHERE digest = ?;").with(digest).run();
            auto totp = db.prepare("SELECT totp_enabled FROM users WHERE id = ?;");
            // No session exists yet on this path. The ticket carries the user id to the sso/totp
            // route, so the client does not have to name the user.
            if (totp.with(userId).step() && totp.flag(0)) {
                sendJson(res, 403,
                         Json{{"message", "Two-factor authentication is required."},
                              {"code", "totp_required"},
                              {"ticket", issueTicket(db, "totp", userId)}});
                return;
            }
            if (answerApprovalGate(db, res, userId, *body))
                return;
            sendSignIn(db, res, userId, "sso", *body);
        });
    });

    router.post("/v1/auth/sso/totp", [&context](const Req& req, Res& res) {
        const auto body = readJsonObject(req, res);
        if (!body)
            return;
        context.store.run([&](Database& db) {
            ensureSignInTables(db);
            const std::string ticket = textOf(*body, "ticket");
            // Looks without consuming, so a mistyped code leaves the ticket valid and the user can
            // try again until it expires.
            const auto userId = takeTicketUser(db, "totp", ticket, false);
            if (!userId) {
                ssoInvalid(res);
                return;
            }
            if (!sameSecret(textOf(*body, "totp_code"), context.secrets.totpCode)) {
                FieldErrors errors;
                errors.add("totp_code", "The two-factor code is invalid.");
                errors.send(res);
                return;
            }
            // Consumed only after the code is accepted and before the session is opened, so the
            // ticket gives one sign-in.
            takeTicketUser(db, "totp", ticket, true);
            sendSignIn(db, res, *userId, "sso", *body);
        });
    });

    router.post("/v1/auth/sso/create-firm", [&context](const Req& req, Res& res) {
        const auto body = readJsonObject(req, res);
        if (!body)
            return;
        context.store.run([&](Database& db) {
            ensureSignInTables(db);
            const std::string ticket = textOf(*body, "ticket");
            // The id is that of the newcomer's row, in spite of the ticket column being called
            // user_id. The ticket is kept for now and is used up together with the inserts below.
            const auto newcomer = takeTicketUser(db, "create_firm", ticket, false);
            if (!newcomer) {
                ssoInvalid(res);
                return;
            }
            auto n = db.prepare("SELECT email, name, prefill FROM signin_sso_newcomers WHERE id = ?;");
            if (!n.with(*newcomer).step()) {
                ssoInvalid(res);
                return;
            }
            const std::string email = n.text(0);
            const std::string name = n.text(1);
            const Json prefill = storedJson(n.text(2));
            // The address may have gained an account since the exchange. Nothing has been written
            // by this point, so the refusal leaves no half-made firm behind.
            if (db.prepare("SELECT 1 FROM users WHERE email = ?;").with(email).step()) {
                sendError(res, 409, "An account already exists for this address. Please sign in.", "account_exists");
                return;
            }
            // The prefill is read defensively: a missing, empty or malformed list gives an empty
            // object, and the firm is then created with just a name.
            const Json firms = prefill.value("firms", Json::array());
            const Json firm =
                firms.is_array() && !firms.empty() && firms.at(0).is_object() ? firms.at(0) : Json::object();
            // Gives nullopt for a missing or non-string field instead of an empty string, which
            // keeps "not known" apart from "known to be empty".
            const auto text = [&firm](const char* key) -> std::optional<std::string> {
                const auto it = firm.find(key);
                return it != firm.end() && it->is_string() ? std::optional(it->get<std::string>()) : std::nullopt;
            };
            // The firm, the user, the membership and the removal of the ticket are committed as
            // one unit, because a firm without its administrator could not be used by anyone.
            Transaction transaction(db);
            db.prepare(R"sql(
                INSERT INTO firms (public_token, name, vat_number, enterprise_number, itaa_number, address, postal_code,
                                   city, email, phone)
                VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?);)sql")
                .with(randomHex(12), text("name").value_or(name), text("vat_number"), text("company_number"),
                      text("itaa_number"), text("address"), text("postal_code"), text("city"), text("email"),
                      text("phone"))
                .run();
            // Must be read before the next insert, which replaces the last id. The same holds for
            // the user id further down.
            const std::int64_t firmId = db.lastInsertId();
            db.prepare("INSERT INTO users (name, email, locale, country_code, auth_source) VALUES (?, ?, 'fr', 'BE', "
                       "'sso');")
                .with(name, email)
                .run();
            const std::int64_t userId = db.lastInsertId();
            db.prepare("INSERT INTO firm_members (firm_id, user_id, role, all_companies) VALUES (?, ?, 'admin', 1);")
                .with(firmId, userId)
                .run();
            takeTicketUser(db, "create_firm", ticket, true);
            // The commit comes before the sign-in answer, so the client is not given a session for
            // an account that was not stored.
            transaction.commit();
            sendSignIn(db, res, userId, "sso", *body);
        });
    });

    // ---- sign-up of a firm without an account ----
    router.get("/v1/signup/fiduciaries", [](const Req& req, Res& res) {
        const std::string q = lowered(req.has_param("q") ? req.get_param_value("q") : std::string());
        Json data = Json::array();
        // Shorter queries give an empty list and not an error, so the page can search while the
        // user types. The length is in bytes, so a single accented letter in UTF-8 is enough.
        if (q.size() >= 2) {
            for (const Json& entry : directory()) {
                for (const char* key : {"name", "city", "itaa_number"}) {
                    const auto value = entry.find(key);
                    if (value != entry.end() && value->is_string()
                        && lowered(value->get<std::string>()).find(q) != std::string::npos) {
                        data.push_back(entry);
                        // Leaves the loop over the keys so an entry is listed once. The query "na"
                        // matches both the name and the city of the Namur entry, which would
                        // otherwise appear twice.
                        break;
                    }
                }
            }
        }
        sendJson(res, 200, Json{{"data", data}});
    });

    router.post("/v1/signup/requests", [&context](const Req& req, Res& res) {
        const auto body = readJsonObject(req, res);
        if (!body)
            return;
        // Both fields are checked before answering, so the user sees all the errors at once.
        FieldErrors errors;
        if (textOf(*body, "name").empty())
            errors.add("name", "The name field is required.");
        if (textOf(*body, "email").find('@') == std::string::npos)
            errors.add("email", "The email must be a valid email address.");
        if (!errors.empty()) {
            errors.send(res);
            return;
        }
        context.store.run([&](Database& db) {
            ensureSignInTables(db);
            // The whole body is kept as JSON, including fields that are not checked here, so the
            // form can grow without a schema change. Equal requests are stored as separate rows.
            db.prepare("INSERT INTO signin_signup_requests (body) VALUES (?);").with(dumpJson(*body)).run();
        });
        sendJson(res, 201, Json{{"message", "Your request was sent."}});
    });
}

} // namespace kvts
