// The account's own settings and security, and the dossier's audit trail (the cloud archive
// and its mirror settings are in routes_cloud.cpp):
//
// POST   /v1/account/devices/register          device fields (+ push keys) -> {"registered", "device_id"}
// GET    /v1/account/devices                   {"data": devices, "sessions": the user's sessions}
// PATCH  /v1/account/devices/{id}              {"name"}; 404 for a device never registered
// DELETE /v1/account/devices/{id}
// POST   /v1/account/devices/sign-out-others   closes every other session of the user -> {"signed_out"}
// POST   /v1/account/devices/current/trust     {"password", "totp_code"?}; a wrong password is a 422
// PUT    /v1/account/device-security           {"enabled", "password", "totp_code"?} -> {"enabled"}
// GET    /v1/account/passkeys                  {"data": []}
// POST   /v1/account/passkeys/register/options, /v1/auth/passkeys/login/options -> {"challenge_id", "publicKey"}
// DELETE /v1/account/passkeys/{id}             404: this stand-in keeps no passkeys
// GET    /v1/account/login-history?limit       {"data": the user's sessions, newest first}
// DELETE /v1/account/sessions/{id}             one of the user's sessions
// POST   /v1/account/sessions/sign-out-all     closes every session of the user -> {"signed_out"}
// POST   /v1/auth/totp/setup                   -> {"secret" (32 base-32 characters, the user's own), "otpauth_url"}
// POST   /v1/auth/totp/confirm                 {"totp_code"}: the seeded code -> {"recovery_codes": 8 codes}
// DELETE /v1/auth/totp                         {"totp_code"}: the seeded code; else 422 under "totp_code"
// POST   /v1/account/2fa/sms/setup             {"phone"} in international form -> {"phone"}; else 422
// POST   /v1/account/2fa/sms/confirm           {"code"}: the seeded code -> {"phone"}
// DELETE /v1/account/2fa/sms                   {"password"}: the user's password; else 422
// GET    /v1/account/deletion                  {"pending_request": {"id", "requested_at"} | null, "blockers":
//        [{"type": "sole_firm_admin", "name"} | {"type": "platform_admin"}], "is_demo"}
// POST   /v1/account/deletion                  {"confirm" (the word in fr, nl, en, de, or DELETE), "platform"}:
//        with blockers -> {"status": "pending", "request_id"}; without -> {"status": "completed"}, its
//        sessions ended and its password gone
// GET|PUT /v1/firms/{firm}/device-security     {"require_device_approval"} (PUT: managers only)
// GET    /v1/firms/{firm}/security/sessions?days  {"data": sessions of the firm's members}
// DELETE /v1/firms/{firm}/security/sessions/{id}
// POST   /v1/firms/{firm}/security/members/{id}/sign-out -> {"signed_out"}
// PUT    /v1/me/profile                        {"name", "phone", "phone_country"} -> the CurrentUser
// GET|PUT /v1/me/timezone                      {"timezone"}
// GET|PUT /v1/me/ui-preferences                {"preferences": object}; PUT merges top-level keys.
//        Before a first PUT three seeded users carry a tour's progress from another device:
//        Jan Peeters a newer one ("later" at step 4, 20/12/2026), Thomas Leroy an older one
//        ("done", 2019) and the demo account one without a date.
// GET    /v1/mobile/overview                   the phone's summary of each dossier
// POST   /v1/app/usage/screens                 {"views": list} -> {"stored"}
// GET    /v1/companies/{c}/audit?family,q,user_id,from,to,page,per_page   a page of the trail
//        (audit_trail.h); /audit/export?format=csv|pdf and the same filters: the trail as a file
// GET    /v1/companies/{c}/files/preview-url?url          {"url": a signed link to the address's file
//                                                         on the second host (signed_file_host.h)}
#include "account_security/audit_trail.h"
#include "core/database.h"
#include "core/http_util.h"
#include "core/records_json.h"
#include "core/route_access.h"
#include "core/router.h"
#include "core/routes.h"
#include "core/secrets.h"
#include "core/seed.h"
#include "core/sessions.h"
#include "core/signed_file_host.h"
#include "mobile/mobile_overview.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace kvts {

namespace {

using Req = httplib::Request;
using Res = httplib::Response;

// What this group keeps beside the database; only touched under the data lock.
struct AccountState {
    // Also holds an empty entry under the negated user id, the mark seedDevices leaves once it has
    // run for that user.
    std::map<std::int64_t, std::map<std::string, std::string>> devices; // user -> device id -> name
    std::map<std::int64_t, std::string> timezones;
    std::map<std::int64_t, Json> uiPreferences;
    // Filled only for accounts with a blocker; an account that goes at once leaves no request
    // here.
    std::map<std::int64_t, std::pair<std::string, std::string>> deletionRequests; // user -> id, requested at
    // By firm id; a firm without an entry counts as not asking for approval.
    std::map<std::int64_t, bool> firmDeviceApproval;
    // The users who turned device security on themselves; a firm that imposes approval is looked
    // up apart, by enforcingFirm.
    std::set<std::int64_t> deviceSecurity;
    std::map<std::int64_t, std::string> pendingSmsPhone; // the number a code was sent to
    // User -> ids of the devices trusted by password. Phones count as trusted without being listed
    // here, see deviceEntry.
    std::map<std::int64_t, std::set<std::string>> trustedDevices;
    std::set<std::int64_t> passkeyDeleted; // users whose seeded passkey is gone
    std::size_t extraTeamSessions = 0;     // sessions the team answer adds (the long list's switch)
};

// What another device of the user pushed before this run, by the user's address.
Json seededUiPreferences(Database& db, std::int64_t userId)
{
    auto q = db.prepare("SELECT email FROM users WHERE id = ?");
    q.with(userId);
    // A user that is not found gets an empty object, as does one with no seeded progress, so
    // callers can always merge keys into the answer.
    if (!q.step())
        return Json::object();
    const std::string email = q.text(0);
    // updatedAt is a Json and not a string so that the demo account can pass nullptr, which is
    // sent as a JSON null and not left out.
    const auto tour = [](const char* status, int step, Json updatedAt) {
        return Json{{"tour_state", Json{{"status", status}, {"step", step}, {"updated_at", std::move(updatedAt)}}}};
    };
    if (email == "jan.peeters@fidu-delvaux.test")
        return tour("later", 4, "2026-12-20T09:30:00Z");
    if (email == "thomas.leroy@bureau-leroy.test")
        return tour("done", 0, "2019-03-01T08:00:00Z");
    if (email == "demo@kestravon.test")
        return tour("pending", 2, nullptr);
    return Json::object();
}

// Lists the user's open sessions, highest id and so newest first, with missing device fields as
// JSON null. The current session's id only sets the "current" flag; it filters nothing. The device
// list and the login history add their own keys to these rows.
Json sessionsOf(Database& db, std::int64_t userId, std::int64_t currentSession)
{
    auto q = db.prepare(R"sql(
        SELECT id, device_name, device_id, platform, created_at, last_used_at FROM sessions
        WHERE user_id = ? ORDER BY id DESC)sql");
    q.with(userId);
    Json out = Json::array();
    while (q.step())
        out.push_back(Json{{"id", q.integer(0)},
                           {"device_name", q.textOrNull(1) ? Json(*q.textOrNull(1)) : Json()},
                           {"device_id", q.textOrNull(2) ? Json(*q.textOrNull(2)) : Json()},
                           {"platform", q.textOrNull(3) ? Json(*q.textOrNull(3)) : Json()},
                           {"created_at", q.text(4)},
                           {"last_used_at", q.text(5)},
                           {"current", q.integer(0) == currentSession}});
    return out;
}

// Closes the user's sessions except the one to keep and returns how many went. The count is that
// of the last statement, so it must be read before another one runs on this database.
int closeSessionsOf(Database& db, std::int64_t userId, std::int64_t keepSession)
{
    auto q = db.prepare("DELETE FROM sessions WHERE user_id = ? AND id <> ?");
    q.with(userId, keepSession).run();
    return db.changes();
}

// An account without a salt or a hash matches no password. That is the state a completed deletion
// leaves, so the null test has to come before the two columns are read as text.
bool passwordMatches(Database& db, std::int64_t userId, const std::string& password)
{
    auto q = db.prepare("SELECT password_salt, password_hash FROM users WHERE id = ?");
    q.with(userId);
    if (!q.step() || q.isNull(0) || q.isNull(1))
        return false;
    return verifyPassword(password, PasswordHash{q.text(0), q.text(1)});
}

// Handlers run under the data lock with the signed-in session.
using SessionHandler = std::function<void(Database&, const Session&, const Req&, Res&)>;

// Wraps a handler so that it runs inside the store's lock and only with a session. Without one
// nothing more is written here: the answer is whatever requireSession left in the response. The
// context is held by reference and has to outlive the router, while the handler is copied into the
// closure.
Router::Handler signedIn(RouteContext& context, SessionHandler handler)
{
    return [&context, handler](const Req& req, Res& res) {
        context.store.run([&](Database& db) {
            if (const auto session = requireSession(db, req, res))
                handler(db, *session, req, res);
        });
    };
}

// Adds its finding to the caller's errors and sends nothing, so a route can report a bad password
// together with its other fields. The caller must test the errors before it changes anything.
void passwordCheck(Database& db, const Session& s, const Json& body, FieldErrors& errors)
{
    const auto password = stringField(body, "password", errors);
    if (!password || password->empty())
        errors.add("password", "The password field is required.");
    else if (!passwordMatches(db, s.userId, *password))
        errors.add("password", "The password is incorrect.");
}

// The user's own authenticator key: the same at every setup, so a journey can look for it.
std::string totpSecretOf(std::int64_t userId)
{
    // Exactly 32 characters, so a remainder by 32 is always a valid index, and the 256 values of a
    // byte spread evenly over them.
    static const char* const kBase32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    const std::string digest = sha256Hex("totp-secret:" + std::to_string(userId));
    std::string secret;
    // A SHA-256 digest is 64 hexadecimal digits, so 32 pairs use it up exactly. The pair "2a" is
    // 42, and 42 % 32 = 10 gives "K".
    for (std::size_t at = 0; at < 32; ++at)
        secret += kBase32[std::stoi(digest.substr(at * 2, 2), nullptr, 16) % 32];
    return secret;
}

// Accepts a plus sign and 7 to 15 digits, the first of them not zero, with no blanks or dots:
// "+32470123456" passes, "0470123456" and "+32 470123456" do not. The length is tested first
// because phone[0] and phone[1] are read after it.
bool internationalPhone(const std::string& phone)
{
    if (phone.size() < 8 || phone.size() > 16 || phone[0] != '+' || phone[1] == '0')
        return false;
    return std::all_of(phone.begin() + 1, phone.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The confirmation word in any of the four languages, or DELETE; case and blanks aside.
bool deletionWord(std::string word)
{
    // Only spaces are trimmed, and only at the two ends: " delete " is accepted, "de lete" is not.
    // A blank text ends up empty and matches no word.
    while (!word.empty() && word.front() == ' ')
        word.erase(word.begin());
    while (!word.empty() && word.back() == ' ')
        word.pop_back();
    std::string upper;
    for (char c : word)
        upper += char(std::toupper(static_cast<unsigned char>(c)));
    // "LÖSCHEN": the ö is two bytes that toupper leaves alone, in either case.
    for (const char* accepted : {"DELETE", "SUPPRIMER", "VERWIJDEREN", "LÖSCHEN", "LöSCHEN"})
        if (upper == accepted)
            return true;
    return false;
}

// What keeps an account from going at once: the firms it alone administers, the platform.
Json deletionBlockers(Database& db, std::int64_t userId)
{
    Json blockers = Json::array();
    // The inner query counts the administrators of each firm the user administers. A count of 1
    // can only be the user, so a firm with a second administrator does not block.
    auto firms = db.prepare(R"sql(
        SELECT f.name FROM firm_members m JOIN firms f ON f.id = m.firm_id
        WHERE m.user_id = ? AND m.role = 'admin'
          AND (SELECT COUNT(*) FROM firm_members o WHERE o.firm_id = m.firm_id AND o.role = 'admin') = 1)sql");
    firms.with(userId);
    while (firms.step())
        blockers.push_back(Json{{"type", "sole_firm_admin"}, {"name", firms.text(0)}});
    // The row is stepped first and the flag read only if there is one; a missing user adds no
    // blocker.
    auto admin = db.prepare("SELECT is_platform_admin FROM users WHERE id = ?");
    if (admin.with(userId).step() && admin.flag(0))
        blockers.push_back(Json{{"type", "platform_admin"}});
    return blockers;
}

// False for a user that is not found, since the flag is read only after a row has been stepped to.
bool isDemoUser(Database& db, std::int64_t userId)
{
    auto q = db.prepare("SELECT is_demo FROM users WHERE id = ?");
    return q.with(userId).step() && q.flag(0);
}

// The sign-in event of a session, as the service describes one.
Json sessionEvent(std::int64_t sessionId, const Json& session)
{
    // value() gives null for a missing key, so one test covers both an absent and a null platform.
    // It has to come before the [] on a const object, which must not be used with a missing key.
    const std::string platform =
        session.value("platform", Json()).is_string() ? session["platform"].get<std::string>() : "linux";
    const std::string label =
        session.value("device_name", Json()).is_string() ? session["device_name"].get<std::string>() : "Kestravon";
    // Mostly fixed data, so that screens look the same at each run. Only the label, the platform
    // and the address follow the session: the last part of the address stays between 10 and 209,
    // and session 205 gets 10 + 205 % 200 = 15.
    return Json{{"device_label", label},
                {"platform", platform},
                {"client", "app"},
                {"app_label", "Linux"},
                {"os", "Linux"},
                {"method", "password"},
                {"open", true},
                {"network_type", "residential"},
                {"isp", "Proximus"},
                {"ip", "81.246.0." + std::to_string(10 + sessionId % 200)},
                {"city", "Bruxelles"},
                {"region", "Bruxelles"},
                {"country_code", "BE"},
                {"lat", 50.8503},
                {"lng", 4.3517},
                {"at_local", "02/03/2026 08:30"},
                {"time_local", "02/03/2026 08:30"}};
}

// The rows of every kind of event, after the sessions' own sign-ins.
Json seededHistory()
{
    // The rows do not share one shape. Coordinates are texts in the first row, numbers in the
    // second and absent from the others; "success" is given in two rows only; the last row has
    // neither address nor place. A client that reads them has to cope with each of these.
    return Json::array({
        Json{{"event", "approved"},
             {"success", true},
             {"time_local", "01/03/2026 19:02"},
             {"device_label", "iPhone de Marie"},
             {"platform", "ios"},
             {"method", "device"},
             {"ip", "94.109.12.4"},
             {"city", "Gent"},
             {"region", "Oost-Vlaanderen"},
             {"country_code", "BE"},
             {"lat", "51.0543"},
             {"lng", "3.7174"},
             {"network_type", "mobile"},
             {"isp", "Orange"}},
        Json{{"event", "denied"},
             {"time_local", "28/02/2026 03:11"},
             {"device_label", "Windows PC"},
             {"platform", "windows"},
             {"browser", "Chrome"},
             {"os", "Windows 11"},
             {"ip", "185.220.101.7"},
             {"city", "Frankfurt"},
             {"country_code", "DE"},
             {"lat", 50.1109},
             {"lng", 8.6821},
             {"network_type", "vpn"},
             {"risk_flags", Json::array({"new_country", "anonymous_network"})}},
        Json{{"event", "login_failed"},
             {"success", false},
             {"failure_reason", "wrong_password"},
             {"time_local", "27/02/2026 22:40"},
             {"device_label", "Firefox"},
             {"browser", "Firefox"},
             {"os", "macOS"},
             {"ip", "2.57.168.9"},
             {"country_code", "NL"},
             {"network_type", "hosting"},
             {"risk_flags", Json::array({"impossible_travel"})},
             {"duration_seconds", 120}},
        Json{{"event", "expired"},
             {"time_local", "25/02/2026 11:05"},
             {"device_label", "iPad"},
             {"platform", "ipados"},
             {"ip", "81.246.3.3"},
             {"city", "Liège"},
             {"country_code", "BE"}},
        Json{{"event", "pending"},
             {"time_local", "24/02/2026 09:59"},
             {"device_label", "Android"},
             {"platform", "android"}},
    });
}

// The devices a user has besides this computer: a browser and a phone.
void seedDevices(AccountState& state, std::int64_t userId)
{
    // This reference stays valid when the mark is added below, because inserting into a std::map
    // does not move its other entries.
    auto& devices = state.devices[userId];
    // Nothing is seeded if the browser is already there or the mark is set. The mark is the key
    // -userId, which relies on user ids being positive: it cannot then be another user's list.
    // Without it, a seeded device the user removed would come back at the next listing.
    if (devices.count("web-firefox") || state.devices.count(-userId))
        return;
    state.devices[-userId]; // seeded once, even after they are removed
    devices["web-firefox"] = "Firefox sur Windows";
    devices["ios-iphone"] = "iPhone de Marie";
}

// Derives the whole entry from the id's prefix: "web-" is a browser on Windows, "ios-" a phone,
// and everything else an app on Linux. A phone is trusted from the start, another device only once
// its id is in trustedDevices. The state is not const because looking a user up there creates an
// empty set.
Json deviceEntry(AccountState& state, std::int64_t userId, const std::string& id, const std::string& name,
                 const std::string& currentId)
{
    const bool browser = id.rfind("web-", 0) == 0;
    const bool phone = id.rfind("ios-", 0) == 0;
    return Json{{"id", id},
                {"name", name},
                {"platform", browser ? "windows"
                             : phone ? "ios"
                                     : "linux"},
                {"kind", browser ? "browser" : "app"},
                {"current", id == currentId},
                {"trusted", state.trustedDevices[userId].count(id) > 0 || phone},
                {"country_code", "BE"},
                {"city", phone ? "Gent" : "Bruxelles"},
                {"region", phone ? "Oost-Vlaanderen" : "Bruxelles"},
                {"last_ip", browser ? "81.246.7.1" : "81.246.0.12"},
                {"last_seen_local", "02/03/2026 08:30"}};
}

// A session opened without device fields (by a test) stands for this computer all the same.
const char* const kThisComputer = "this-computer";

std::string currentDeviceOf(Database& db, std::int64_t sessionId)
{
    auto q = db.prepare("SELECT device_id FROM sessions WHERE id = ?");
    if (q.with(sessionId).step() && q.textOrNull(0) && !q.textOrNull(0)->empty())
        return *q.textOrNull(0);
    return kThisComputer;
}

// The firm (of the user's) that imposes the approval of new devices, if any.
std::optional<std::string> enforcingFirm(Database& db, const AccountState& state, std::int64_t userId)
{
    // The state is const here, so the firm is looked up with find, which adds no entry. A firm
    // that turned the rule on and off again has an entry set to false and does not count. With
    // several such firms, the first row the query gives is the one named.
    auto q = db.prepare("SELECT f.id, f.name FROM firm_members m JOIN firms f ON f.id = m.firm_id WHERE m.user_id = ?");
    q.with(userId);
    while (q.step()) {
        const auto it = state.firmDeviceApproval.find(q.integer(0));
        if (it != state.firmDeviceApproval.end() && it->second)
            return q.text(1);
    }
    return std::nullopt;
}

// Adds the routes for the two second factors. The authenticator key is computed and the flag kept
// in the database; a phone number waits in the shared state between setup and confirm and reaches
// the database only then.
void registerSecondFactorRoutes(Router& router, RouteContext& context, std::shared_ptr<AccountState> state)
{
    // Changes nothing: the second factor stays off until the confirm route gets a code, so a setup
    // that is given up needs no undoing.
    router.post("/v1/auth/totp/setup", signedIn(context, [](Database&, const Session& s, const Req&, Res& res) {
                    const std::string secret = totpSecretOf(s.userId);
                    sendJson(res, 200,
                             Json{{"secret", secret},
                                  {"otpauth_url", "otpauth://totp/Kestravon?secret=" + secret + "&issuer=Kestravon"}});
                }));
    // Accepts the seeded code, not one computed from the key that setup returned, so a test needs
    // no clock. A wrong code and a missing one give the same error.
    router.post("/v1/auth/totp/confirm",
                signedIn(context, [&context](Database& db, const Session& s, const Req& req, Res& res) {
                    // An empty result means the body was not a usable object; the handler then
                    // leaves without writing an answer of its own, here and in the routes below.
                    const auto body = readJsonObject(req, res);
                    if (!body)
                        return;
                    FieldErrors errors;
                    const auto code = stringField(*body, "totp_code", errors);
                    if (!code || !sameSecret(*code, context.secrets.totpCode))
                        errors.add("totp_code", "The two-factor code is invalid.");
                    if (!errors.empty())
                        return errors.send(res);
                    db.prepare("UPDATE users SET totp_enabled = 1 WHERE id = ?").with(s.userId).run();
                    Json codes = Json::array();
                    // The codes come from the user's id, so confirming again returns the same
                    // eight and none is stored. Code n takes digits 8n to 8n + 7, in two groups of
                    // four; n = 7 ends at digit 63, the digest's last.
                    const std::string digest = sha256Hex("recovery:" + std::to_string(s.userId));
                    for (int n = 0; n < 8; ++n)
                        codes.push_back(digest.substr(n * 8, 4) + "-" + digest.substr(n * 8 + 4, 4));
                    sendJson(res, 200, Json{{"recovery_codes", codes}});
                }));
    // Turning the factor off asks for the code again, so an open session alone is not enough. The
    // key needs no clearing, being computed from the user's id.
    router.del("/v1/auth/totp", signedIn(context, [&context](Database& db, const Session& s, const Req& req, Res& res) {
                   const auto body = readJsonObject(req, res);
                   if (!body)
                       return;
                   FieldErrors errors;
                   const auto code = stringField(*body, "totp_code", errors);
                   if (!code || !sameSecret(*code, context.secrets.totpCode))
                       errors.add("totp_code", "The two-factor code is invalid.");
                   if (!errors.empty())
                       return errors.send(res);
                   db.prepare("UPDATE users SET totp_enabled = 0 WHERE id = ?").with(s.userId).run();
                   sendJson(res, 200, Json{{"disabled", true}});
               }));
    // Only notes the number; the user's row is left alone until the code is confirmed. A second
    // setup replaces the number, so the confirmation always concerns the latest one.
    router.post("/v1/account/2fa/sms/setup",
                signedIn(context, [state](Database&, const Session& s, const Req& req, Res& res) {
                    const auto body = readJsonObject(req, res);
                    if (!body)
                        return;
                    FieldErrors errors;
                    const auto phone = stringField(*body, "phone", errors);
                    if (!phone || !internationalPhone(*phone))
                        errors.add("phone", "The phone must be a number in international form.");
                    if (!errors.empty())
                        return errors.send(res);
                    state->pendingSmsPhone[s.userId] = *phone;
                    sendJson(res, 200, Json{{"phone", *phone}});
                }));
    router.post("/v1/account/2fa/sms/confirm",
                signedIn(context, [&context, state](Database& db, const Session& s, const Req& req, Res& res) {
                    const auto body = readJsonObject(req, res);
                    if (!body)
                        return;
                    FieldErrors errors;
                    const auto code = stringField(*body, "code", errors);
                    // Looked up before the code is judged: without a number waiting, even the
                    // right code is refused, since there would be nothing to confirm.
                    const auto pending = state->pendingSmsPhone.find(s.userId);
                    if (pending == state->pendingSmsPhone.end())
                        errors.add("code", "Ask for a code first.");
                    else if (!code || !sameSecret(*code, context.secrets.totpCode))
                        errors.add("code", "The code is invalid.");
                    if (!errors.empty())
                        return errors.send(res);
                    // Copied before the erase, which invalidates the iterator; the number is still
                    // needed for the update and the answer. Erasing it also means one setup serves
                    // for one confirmation.
                    const std::string phone = pending->second;
                    state->pendingSmsPhone.erase(pending);
                    db.prepare("UPDATE users SET sms_2fa_enabled = 1, sms_2fa_phone = ? WHERE id = ?")
                        .with(phone, s.userId)
                        .run();
                    sendJson(res, 200, Json{{"phone", phone}});
                }));
    // Asks for the password and not for a code. The number is cleared together with the flag, so
    // turning the factor on again goes through setup with a number.
    router.del(
        "/v1/account/2fa/sms", signedIn(context, [](Database& db, const Session& s, const Req& req, Res& res) {
            const auto body = readJsonObject(req, res);
            if (!body)
                return;
            FieldErrors errors;
            passwordCheck(db, s, *body, errors);
            if (!errors.empty())
                return errors.send(res);
            db.prepare("UPDATE users SET sms_2fa_enabled = 0, sms_2fa_phone = NULL WHERE id = ?").with(s.userId).run();
            sendJson(res, 200, Json{{"disabled", true}});
        }));
}

// Adds the routes for the user's devices. Names and trust are kept in the shared state by user and
// device id, while which device is the current one comes from the session's row in the database.
// The two meet in the listing, where deviceEntry compares the ids.
void registerDeviceRoutes(Router& router, RouteContext& context, std::shared_ptr<AccountState> state)
{
    // Registering a known id again only replaces its name, so a client may call this at each
    // start. The session's own row is not touched: the current device stays the one given when the
    // session was opened.
    router.post("/v1/account/devices/register",
                signedIn(context, [state](Database&, const Session& s, const Req& req, Res& res) {
                    const auto body = readJsonObject(req, res);
                    if (!body)
                        return;
                    FieldErrors errors;
                    const auto id = stringField(*body, "device_id", errors);
                    const auto name = stringField(*body, "device_name", errors);
                    if (!id || id->empty())
                        errors.add("device_id", "The device id field is required.");
                    if (!errors.empty())
                        return errors.send(res);
                    // A title wins over the device name when it is a text; any other type is
                    // ignored, not refused. With neither, the device is kept under an empty name.
                    const auto title = body->find("device_title");
                    state->devices[s.userId][*id] =
                        title != body->end() && title->is_string() ? title->get<std::string>() : name.value_or("");
                    sendJson(res, 200, Json{{"registered", true}, {"device_id", *id}});
                }));
    // Gathers in one answer what the security screen shows: the devices, the sessions with their
    // sign-in, and the state of device security. It also writes to the shared state, as it seeds
    // the two extra devices and this computer when they are absent.
    router.get("/v1/account/devices", signedIn(context, [state](Database& db, const Session& s, const Req&, Res& res) {
                   seedDevices(*state, s.userId);
                   const std::string current = currentDeviceOf(db, s.id);
                   // A session without a device id has no registered device, so one is added for
                   // it here. Otherwise no entry in the list would be marked as current.
                   if (current == kThisComputer && !state->devices[s.userId].count(current))
                       state->devices[s.userId][current] = "Poste Linux";
                   Json devices = Json::array();
                   // The map is sorted by id, which fixes the order of the list: "ios-iphone",
                   // then "this-computer", then "web-firefox".
                   for (const auto& [id, name] : state->devices[s.userId])
                       devices.push_back(deviceEntry(*state, s.userId, id, name, current));
                   Json sessions = sessionsOf(db, s.userId, s.id);
                   // The rows are changed in place, hence the non-const reference. "name" always
                   // holds a text, with a default for a session without a device name, while
                   // "device_name" may stay null.
                   for (Json& session : sessions) {
                       session["name"] = session.value("device_name", Json()).is_string() ? session["device_name"]
                                                                                          : Json("Kestravon");
                       session["last_used_local"] = "02/03/2026 09:00";
                       session["signed_in"] = sessionEvent(session.value("id", std::int64_t(0)), session);
                   }
                   const auto enforcedBy = enforcingFirm(db, *state, s.userId);
                   const bool enabled = state->deviceSecurity.count(s.userId) > 0;
                   // Counts the entries as they are sent, so a phone counts too. A new user with
                   // the two seeded devices and this computer starts at 1.
                   std::int64_t trusted = 0;
                   for (const Json& device : devices)
                       trusted += device.value("trusted", false) ? 1 : 0;
                   auto totp = db.prepare("SELECT totp_enabled FROM users WHERE id = ?");
                   const bool hasTotp = totp.with(s.userId).step() && totp.flag(0);
                   // "effective" is true when either the user or a firm turned the rule on;
                   // "enabled" tells only the user's own choice. The device list goes out under
                   // both "devices" and "data", and that choice again as "device_security".
                   sendJson(res, 200,
                            Json{{"security", Json{{"enforced", enforcedBy.has_value()},
                                                   {"enforced_by", enforcedBy ? Json(*enforcedBy) : Json()},
                                                   {"enabled", enabled},
                                                   {"effective", enabled || enforcedBy.has_value()},
                                                   {"trusted_devices", trusted},
                                                   {"totp_enabled", hasTotp}}},
                                 {"current_device_id", current},
                                 {"devices", devices},
                                 {"data", devices},
                                 {"sessions", sessions},
                                 {"device_security", enabled}});
               }));
    // The session that asks is kept and not counted: a user with three open sessions gets 2 and
    // stays signed in here.
    router.post("/v1/account/devices/sign-out-others",
                signedIn(context, [](Database& db, const Session& s, const Req&, Res& res) {
                    sendJson(res, 200, Json{{"signed_out", closeSessionsOf(db, s.userId, s.id)}});
                }));
    router.post("/v1/account/devices/current/trust",
                signedIn(context, [state](Database& db, const Session& s, const Req& req, Res& res) {
                    const auto body = readJsonObject(req, res);
                    if (!body)
                        return;
                    FieldErrors errors;
                    passwordCheck(db, s, *body, errors);
                    if (!errors.empty())
                        return errors.send(res);
                    // Trust is tied to the device id and not to the session, so it still holds
                    // when the same device signs in again. The ids form a set, so trusting twice
                    // changes nothing.
                    state->trustedDevices[s.userId].insert(currentDeviceOf(db, s.id));
                    sendJson(res, 200, Json{{"trusted", true}});
                }));
    // Renames a device of the signed-in user; another user's id is not in this map and gives a
    // 404. The seeded devices exist only once the list has been fetched, so renaming "ios-iphone"
    // before that is a 404 too.
    router.patch("/v1/account/devices/([^/]+)",
                 signedIn(context, [state](Database&, const Session& s, const Req& req, Res& res) {
                     auto& mine = state->devices[s.userId];
                     // The device is looked up before the body is read, so an unknown id gives a
                     // 404 even with an invalid body.
                     const auto it = mine.find(req.matches[1].str());
                     if (it == mine.end())
                         return sendError(res, 404);
                     const auto body = readJsonObject(req, res);
                     if (!body)
                         return;
                     FieldErrors errors;
                     const auto name = stringField(*body, "name", errors);
                     if (!name || name->empty())
                         errors.add("name", "The name field is required.");
                     if (!errors.empty())
                         return errors.send(res);
                     it->second = *name;
                     sendJson(res, 200, Json{{"id", it->first}, {"name", it->second}});
                 }));
    router.del("/v1/account/devices/([^/]+)",
               signedIn(context, [state](Database&, const Session& s, const Req& req, Res& res) {
                   // erase returns how many entries went, so a second removal of the same device
                   // is a 404. Only the entry goes: sessions opened from that device stay open.
                   if (state->devices[s.userId].erase(req.matches[1].str()) == 0)
                       return sendError(res, 404);
                   sendJson(res, 200, Json{{"message", "Device removed."}});
               }));
    router.put("/v1/account/device-security",
               signedIn(context, [state](Database& db, const Session& s, const Req& req, Res& res) {
                   const auto body = readJsonObject(req, res);
                   if (!body)
                       return;
                   FieldErrors errors;
                   const auto enabled = body->find("enabled");
                   if (enabled == body->end() || !enabled->is_boolean())
                       errors.add("enabled", "The enabled field must be true or false.");
                   // Checked even when "enabled" is already wrong, so that both fields are
                   // reported in one answer.
                   passwordCheck(db, s, *body, errors);
                   if (!errors.empty())
                       return errors.send(res);
                   // Reading the iterator is sound only after the errors test above: a missing or
                   // non-boolean field has left by then. Turning the rule on or off twice changes
                   // nothing.
                   if (enabled->get<bool>())
                       state->deviceSecurity.insert(s.userId);
                   else
                       state->deviceSecurity.erase(s.userId);
                   sendJson(res, 200, Json{{"enabled", enabled->get<bool>()}});
               }));
}

// Adds the routes for passkeys, sessions, the login history and the deletion of the account.
// Sessions live in the database and are closed by deleting their rows; the passkey and deletion
// marks are in the shared state and last as long as the process.
void registerSessionRoutes(Router& router, RouteContext& context, std::shared_ptr<AccountState> state)
{
    // The two passkey routes share this answer but not their guard: adding a passkey needs a
    // session, so that one is wrapped in signedIn, while signing in cannot have one yet and takes
    // the lambda as it is. The challenge is the same at each call.
    const auto options = [](const Req&, Res& res) {
        sendJson(res, 200,
                 Json{{"challenge_id", "pk-challenge-1"},
                      {"publicKey", Json{{"challenge", "Y2hhbGxlbmdl"}, {"rpId", "127.0.0.1"}, {"timeout", 60000}}}});
    };
    router.post(
        "/v1/account/passkeys/register/options",
        signedIn(context, [options](Database&, const Session&, const Req& req, Res& res) { options(req, res); }));
    router.post("/v1/auth/passkeys/login/options", options);
    // Each user starts with the one passkey shown here. Only its removal is recorded, so no entry
    // has to be seeded per user.
    router.get("/v1/account/passkeys", signedIn(context, [state](Database&, const Session& s, const Req&, Res& res) {
                   Json data = Json::array();
                   if (!state->passkeyDeleted.count(s.userId))
                       data.push_back(Json{{"id", 7}, {"name", "YubiKey 5C"}, {"provider", "Yubico"}});
                   sendJson(res, 200, Json{{"data", data}});
               }));
    router.del("/v1/account/passkeys/(\\d+)",
               signedIn(context, [state](Database&, const Session& s, const Req& req, Res& res) {
                   // The id is compared as text, so "07" is not the passkey. Once deleted it is a
                   // 404, as for a passkey that never existed.
                   if (req.matches[1].str() != "7" || state->passkeyDeleted.count(s.userId))
                       return sendError(res, 404);
                   state->passkeyDeleted.insert(s.userId);
                   sendJson(res, 200, Json{{"message", "Passkey deleted."}});
               }));
    // Puts the user's open sessions first, as successful sign-ins, then the five seeded rows, and
    // cuts the whole at the limit. With two sessions and limit=3 the answer holds the two sign-ins
    // and the "approved" row.
    router.get("/v1/account/login-history",
               signedIn(context, [](Database& db, const Session& s, const Req& req, Res& res) {
                   Json all = sessionsOf(db, s.userId, s.id);
                   for (Json& row : all) {
                       // Made as a separate object before the merge, since it is computed from the
                       // row it then extends. Its keys win: a null platform in the row becomes
                       // "linux".
                       const Json event = sessionEvent(row.value("id", std::int64_t(0)), row);
                       for (const auto& [key, value] : event.items())
                           row[key] = value;
                       row["event"] = "login";
                       row["success"] = true;
                   }
                   for (const Json& row : seededHistory())
                       all.push_back(row);
                   std::size_t limit = 50;
                   // atoi gives 0 for a text that is not a number, and max raises it to 1. So
                   // limit=0, a negative limit and limit=abc each return one row, and the cast
                   // never sees a negative number.
                   if (req.has_param("limit"))
                       limit = static_cast<std::size_t>(std::max(1, std::atoi(req.get_param_value("limit").c_str())));
                   Json page = Json::array();
                   for (std::size_t i = 0; i < all.size() && i < limit; ++i)
                       page.push_back(all[i]);
                   sendJson(res, 200, Json{{"data", page}});
               }));
    router.del("/v1/account/sessions/(\\d+)",
               signedIn(context, [](Database& db, const Session& s, const Req& req, Res& res) {
                   // The user is part of the condition, so another user's session is a 404 like an
                   // unknown one and stays open. The user's own current session can be ended this
                   // way too.
                   auto q = db.prepare("DELETE FROM sessions WHERE id = ? AND user_id = ?");
                   q.with(std::stoll(req.matches[1].str()), s.userId).run();
                   if (db.changes() == 0)
                       return sendError(res, 404);
                   sendJson(res, 200, Json{{"message", "Session ended."}});
               }));
    router.post("/v1/account/sessions/sign-out-all",
                signedIn(context, [](Database& db, const Session& s, const Req&, Res& res) {
                    // The other sessions go first, as that call returns their number; the current
                    // one is then closed apart and added as 1. With three open sessions the answer
                    // is 2 + 1 = 3, and the token used for this request no longer has a session.
                    const int others = closeSessionsOf(db, s.userId, s.id);
                    closeSession(db, s.id);
                    sendJson(res, 200, Json{{"signed_out", others + 1}});
                }));
    // Looked up with find so that asking does not create a request. The blockers are worked out
    // afresh each time, so they can be gone while an earlier request is still shown as pending.
    router.get("/v1/account/deletion", signedIn(context, [state](Database& db, const Session& s, const Req&, Res& res) {
                   const auto it = state->deletionRequests.find(s.userId);
                   sendJson(res, 200,
                            Json{{"pending_request",
                                  it == state->deletionRequests.end()
                                      ? Json()
                                      : Json{{"id", it->second.first}, {"requested_at", it->second.second}}},
                                 {"blockers", deletionBlockers(db, s.userId)},
                                 {"is_demo", isDemoUser(db, s.userId)}});
               }));
    router.post(
        "/v1/account/deletion", signedIn(context, [state](Database& db, const Session& s, const Req& req, Res& res) {
            const auto body = readJsonObject(req, res);
            if (!body)
                return;
            FieldErrors errors;
            const auto confirm = stringField(*body, "confirm", errors);
            if (!confirm || !deletionWord(*confirm))
                errors.add("confirm", "Type the confirmation word to confirm.");
            if (!errors.empty())
                return errors.send(res);
            // Blocked accounts are only asked for; the others go at once.
            if (!deletionBlockers(db, s.userId).empty()) {
                // The id follows from the user's: user 12 gets DEL-1012. Asking again therefore
                // stores the same request over the old one and does not make a second.
                const std::string id = "DEL-" + std::to_string(1000 + s.userId);
                state->deletionRequests[s.userId] = {id, "2026-03-02T08:30:00Z"};
                sendJson(res, 200, Json{{"status", "pending"}, {"request_id", id}});
                // Must leave here: what follows ends the sessions and clears the password at once,
                // which is only for an account without blockers.
                return;
            }
            db.prepare("DELETE FROM sessions WHERE user_id = ?").with(s.userId).run();
            // The user's row stays, so records that point to it still find it; without a hash and
            // a salt, passwordMatches refuses every password from now on.
            db.prepare("UPDATE users SET password_hash = NULL, password_salt = NULL WHERE id = ?").with(s.userId).run();
            sendJson(res, 200, Json{{"status", "completed"}});
        }));
}

// Adds the routes for a firm's managers. They use the store's lock directly and not signedIn,
// because the guard here is the caller's role in the firm named in the path. Reading the approval
// rule takes membership; changing it, and each route on sessions, takes management.
void registerFirmSecurityRoutes(Router& router, RouteContext& context, std::shared_ptr<AccountState> state)
{
    router.get("/v1/firms/([^/]+)/device-security", [&context, state](const Req& req, Res& res) {
        context.store.run([&](Database& db) {
            // Any member may read the rule, and "can_change" tells the client whether to offer the
            // switch. A firm that never set it is entered as false by this lookup.
            if (const auto m = requireFirmMembership(db, req, res, req.matches[1].str()))
                sendJson(res, 200,
                         Json{{"require_device_approval", state->firmDeviceApproval[m->firmId]},
                              {"can_change", m->canManage()}});
        });
    });
    router.put("/v1/firms/([^/]+)/device-security", [&context, state](const Req& req, Res& res) {
        context.store.run([&](Database& db) {
            const auto m = requireFirmManagement(db, req, res, req.matches[1].str());
            if (!m)
                return;
            const auto body = readJsonObject(req, res);
            if (!body)
                return;
            const auto v = body->find("require_device_approval");
            if (v == body->end() || !v->is_boolean()) {
                FieldErrors errors;
                errors.add("require_device_approval", "The field must be true or false.");
                return errors.send(res);
            }
            // Read back by enforcingFirm: from now on the device list of each member of this firm
            // shows the rule as enforced, or no longer so.
            state->firmDeviceApproval[m->firmId] = v->get<bool>();
            sendJson(res, 200, Json{{"require_device_approval", v->get<bool>()}});
        });
    });
    // Answers with the same sessions in two forms: "data" is a flat list of rows, "members" groups
    // them by person with their sign-in details. The sessions are read and sorted by member first,
    // then the members are walked, so someone without a session still appears.
    router.get("/v1/firms/([^/]+)/security/sessions", [&context, state](const Req& req, Res& res) {
        context.store.run([&](Database& db) {
            const auto m = requireFirmManagement(db, req, res, req.matches[1].str());
            if (!m)
                return;
            // The firm is part of the join, so only sessions of its members come back and each one
            // once per membership row. A member who also belongs to another firm is listed with
            // all their sessions, since a session is not tied to a firm.
            auto q = db.prepare(R"sql(
                SELECT s.id, u.id, u.name, s.device_name, s.last_used_at, s.platform FROM sessions s
                JOIN firm_members f ON f.user_id = s.user_id AND f.firm_id = ? JOIN users u ON u.id = s.user_id
                ORDER BY s.id)sql");
            q.with(m->firmId);
            // Passed the management check, the token names a session.
            const auto own = requireSession(db, req, res);
            // 0 stands for no session and is meant to equal no row's id, so nothing is marked as
            // current in that case.
            const std::int64_t ownSession = own ? own->id : 0;
            Json rows = Json::array();
            std::map<std::int64_t, Json> sessionsByMember;
            while (q.step()) {
                rows.push_back(Json{{"id", q.integer(0)},
                                    {"user_id", q.integer(1)},
                                    {"user_name", q.text(2)},
                                    {"device_name", q.textOrNull(3) ? Json(*q.textOrNull(3)) : Json()},
                                    {"last_used_at", q.text(4)}});
                // sessionEvent expects an object with these two keys. The device name may be null
                // here, and it then falls back to its own label.
                const Json session{{"device_name", rows.back()["device_name"]},
                                   {"platform", q.textOrNull(5) ? Json(*q.textOrNull(5)) : Json("linux")}};
                // The first access for a member creates a null value, which push_back turns into a
                // list. That is why no list has to be prepared per member.
                sessionsByMember[q.integer(1)].push_back(
                    Json{{"id", q.integer(0)},
                         {"name", q.textOrNull(3) ? Json(*q.textOrNull(3)) : Json("Kestravon")},
                         {"current", q.integer(0) == ownSession},
                         {"last_used_local", "02/03/2026 09:00"},
                         {"signed_in", sessionEvent(q.integer(0), session)}});
            }
            auto members = db.prepare(R"sql(
                SELECT u.id, u.name, u.email, f.is_active FROM firm_members f JOIN users u ON u.id = f.user_id
                WHERE f.firm_id = ? ORDER BY u.id)sql");
            members.with(m->firmId);
            Json memberList = Json::array();
            Json history = Json::array();
            while (members.step()) {
                const std::int64_t id = members.integer(0);
                // The count is tested first so that a member without sessions gets an empty list
                // and not null. The extra sessions then go by parity: with 5 of them, members with
                // an even id get numbers 0, 2 and 4, those with an odd id 1 and 3.
                Json sessions = sessionsByMember.count(id) ? sessionsByMember[id] : Json::array();
                // The long list's switch: as many more sessions, spread over the members.
                for (std::size_t n = 0; n < state->extraTeamSessions; ++n)
                    if (n % 2 == std::size_t(id % 2))
                        sessions.push_back(
                            Json{{"id", 100000 + std::int64_t(n)},
                                 {"name", "Session " + std::to_string(n + 1)},
                                 {"last_used_local", "01/03/2026 10:00"},
                                 {"signed_in",
                                  sessionEvent(std::int64_t(n), Json{{"platform", n % 3 ? "windows" : "ios"}})}});
                // The caller's own entry differs: no failures, no sign-out button and, further
                // down, no failed sign-in in the history.
                const bool self = id == m->userId;
                // "last_login" is null for a member without a session. The extra sessions count
                // here, as they were added to the list before.
                memberList.push_back(Json{
                    {"id", id},
                    {"name", members.text(1)},
                    {"email", members.text(2)},
                    {"is_active", members.flag(3)},
                    {"failures", self ? 0 : 2},
                    {"last_login",
                     sessions.empty() ? Json() : Json{{"at_local", "02/03/2026 08:30"}, {"location", "Bruxelles, BE"}}},
                    {"can_sign_out", !self},
                    {"sessions", sessions}});
                history.push_back(Json{{"user_name", members.text(1)},
                                       {"event", "login"},
                                       {"success", true},
                                       {"country_code", "BE"},
                                       {"time_local", "02/03/2026 08:30"},
                                       {"device_label", "Kestravon Linux"},
                                       {"location", "Bruxelles, BE"},
                                       {"ip", "81.246.0.12"},
                                       {"method", "password"}});
                // Each member adds a successful sign-in and, except for the caller, a failed one:
                // three members with the caller among them make five rows.
                if (!self)
                    history.push_back(Json{{"user_name", members.text(1)},
                                           {"event", "login_failed"},
                                           {"success", false},
                                           {"failure_reason", "wrong_password"},
                                           {"country_code", "NL"},
                                           {"time_local", "01/03/2026 23:12"},
                                           {"device_label", "Chrome"},
                                           {"location", "Amsterdam, NL"},
                                           {"ip", "2.57.168.9"},
                                           {"network_type", "vpn"},
                                           {"risk_flags", Json::array({"new_country"})}});
            }
            // The number of days is sent back as given, 30 when absent; the lists above do not
            // depend on it.
            const std::string days = req.has_param("days") ? req.get_param_value("days") : "30";
            sendJson(
                res, 200,
                Json{{"days", std::atoi(days.c_str())}, {"members", memberList}, {"history", history}, {"data", rows}});
        });
    });
    router.del("/v1/firms/([^/]+)/security/sessions/(\\d+)", [&context](const Req& req, Res& res) {
        context.store.run([&](Database& db) {
            const auto m = requireFirmManagement(db, req, res, req.matches[1].str());
            if (!m)
                return;
            // The firm's members limit what can be ended: a manager who names a session of someone
            // outside the firm gets a 404 and the session stays open.
            auto q = db.prepare(R"sql(
                DELETE FROM sessions WHERE id = ? AND user_id IN (SELECT user_id FROM firm_members WHERE firm_id = ?))sql");
            q.with(std::stoll(req.matches[2].str()), m->firmId).run();
            if (db.changes() == 0)
                return sendError(res, 404);
            sendJson(res, 200, Json{{"message", "Session ended."}});
        });
    });
    router.post("/v1/firms/([^/]+)/security/members/(\\d+)/sign-out", [&context](const Req& req, Res& res) {
        context.store.run([&](Database& db) {
            const auto m = requireFirmManagement(db, req, res, req.matches[1].str());
            if (!m)
                return;
            const std::int64_t member = std::stoll(req.matches[2].str());
            // Membership is checked on its own, so someone outside the firm is a 404, while a
            // member with no open session is a success with "signed_out" at 0. The delete below
            // has no firm condition and relies on this check.
            auto found = db.prepare("SELECT 1 FROM firm_members WHERE firm_id = ? AND user_id = ?");
            found.with(m->firmId, member);
            if (!found.step())
                return sendError(res, 404);
            auto q = db.prepare("DELETE FROM sessions WHERE user_id = ?");
            q.with(member).run();
            sendJson(res, 200, Json{{"signed_out", db.changes()}});
        });
    });
}

// Adds the routes for the profile, the time zone, the interface preferences and the phone's
// summary. The profile is written to the database; the time zone and preferences stay in the
// shared state, where a missing entry means the default and is not stored by a read.
void registerPreferenceRoutes(Router& router, RouteContext& context, std::shared_ptr<AccountState> state)
{
    router.put("/v1/me/profile", signedIn(context, [](Database& db, const Session& s, const Req& req, Res& res) {
                   const auto body = readJsonObject(req, res);
                   if (!body)
                       return;
                   FieldErrors errors;
                   const auto name = stringField(*body, "name", errors);
                   const auto phone = stringField(*body, "phone", errors);
                   const auto country = stringField(*body, "phone_country", errors);
                   // A missing name is accepted and leaves the old one; only an empty one is
                   // refused.
                   if (name && name->empty())
                       errors.add("name", "The name field is required.");
                   if (!errors.empty())
                       return errors.send(res);
                   if (name) {
                       auto q = db.prepare("UPDATE users SET name = ? WHERE id = ?");
                       q.with(*name, s.userId).run();
                   }
                   // Unlike the name, the phone and its country are written at each call, so a
                   // client that changes only the name has to send them along.
                   auto q = db.prepare("UPDATE users SET phone = ?, phone_country = ? WHERE id = ?");
                   q.with(phone, country, s.userId).run();
                   sendJson(res, 200, currentUserJson(db, s.userId));
               }));
    router.get(
        "/v1/me/timezone", signedIn(context, [state](Database&, const Session& s, const Req&, Res& res) {
            const auto it = state->timezones.find(s.userId);
            sendJson(res, 200, Json{{"timezone", it == state->timezones.end() ? "Europe/Brussels" : it->second}});
        }));
    router.put("/v1/me/timezone", signedIn(context, [state](Database&, const Session& s, const Req& req, Res& res) {
                   const auto body = readJsonObject(req, res);
                   if (!body)
                       return;
                   FieldErrors errors;
                   const auto zone = stringField(*body, "timezone", errors);
                   // The only test is for a slash: "Europe/Paris" passes and "UTC" is refused. The
                   // name is not looked up in a list of zones.
                   if (!zone || zone->find('/') == std::string::npos)
                       errors.add("timezone", "The timezone must be a valid zone.");
                   if (!errors.empty())
                       return errors.send(res);
                   state->timezones[s.userId] = *zone;
                   sendJson(res, 200, Json{{"timezone", *zone}});
               }));
    router.get("/v1/me/ui-preferences",
               signedIn(context, [state](Database& db, const Session& s, const Req&, Res& res) {
                   // find and not [], so that a read stores nothing and the seeded progress stays
                   // what a user sees until their first PUT.
                   const auto it = state->uiPreferences.find(s.userId);
                   sendJson(res, 200,
                            Json{{"preferences",
                                  it == state->uiPreferences.end() ? seededUiPreferences(db, s.userId) : it->second}});
               }));
    router.put("/v1/me/ui-preferences",
               signedIn(context, [state](Database& db, const Session& s, const Req& req, Res& res) {
                   const auto body = readJsonObject(req, res);
                   if (!body)
                       return;
                   const auto prefs = body->find("preferences");
                   if (prefs == body->end() || !prefs->is_object()) {
                       FieldErrors errors;
                       errors.add("preferences", "The preferences field must be an object.");
                       return errors.send(res);
                   }
                   // Top-level keys merge: the messenger's handled marks and the appearance
                   // settings are written by different screens, each with its own keys only.
                   Json& stored = state->uiPreferences[s.userId];
                   // At a user's first PUT the [] above has just created a null. The seeded values
                   // are put in before the merge, else storing an unrelated key would wipe the
                   // tour's progress.
                   if (!stored.is_object())
                       stored = seededUiPreferences(db, s.userId);
                   // A key that is sent replaces the whole stored value, nested objects included;
                   // a key that is not sent stays. With {"a": 1, "b": 2} stored, sending {"a":
                   // null} gives {"a": null, "b": 2}: null is kept as a value and removes nothing.
                   for (auto it = prefs->begin(); it != prefs->end(); ++it)
                       stored[it.key()] = it.value();
                   sendJson(res, 200, Json{{"preferences", stored}});
               }));
    router.get("/v1/mobile/overview", signedIn(context, [](Database& db, const Session& s, const Req&, Res& res) {
                   sendJson(res, 200, mobileOverviewJson(db, s.userId));
               }));
    // Only counts the entries of the list and returns that number; they are neither looked at nor
    // kept.
    router.post("/v1/app/usage/screens", signedIn(context, [](Database&, const Session&, const Req& req, Res& res) {
                    const auto body = readJsonObject(req, res);
                    if (!body)
                        return;
                    const auto views = body->find("views");
                    if (views == body->end() || !views->is_array()) {
                        FieldErrors errors;
                        errors.add("views", "The views field must be a list.");
                        return errors.send(res);
                    }
                    sendJson(res, 200, Json{{"stored", views->size()}});
                }));
}

// A missing parameter and an empty one both give an empty text, so callers need a single test for
// the two.
std::string param(const Req& req, const char* key)
{
    return req.has_param(key) ? req.get_param_value(key) : std::string();
}

// Adds the trail's page, its export and the signed preview links. withDossier guards all three by
// the company in the path, but the trail itself does not depend on it. No shared state is needed.
void registerAuditRoutes(Router& router, RouteContext& context)
{
    // Shared by the page and the export so that both read the filters alike. The export ignores
    // the page and its size.
    const auto auditQuery = [](const Req& req) {
        AuditTrailQuery q;
        // An empty parameter has to become no filter: an empty family passed on as it is would
        // equal no event's family, and the answer would hold nothing.
        const auto text = [&](const char* key) -> std::optional<std::string> {
            const std::string value = param(req, key);
            return value.empty() ? std::nullopt : std::optional<std::string>(value);
        };
        q.family = text("family");
        q.search = text("q");
        q.from = text("from");
        q.to = text("to");
        // A text that is not a number becomes 0, which is no person's id in the trail, so the
        // answer is empty and not unfiltered.
        if (const auto user = text("user_id"))
            q.userId = std::atoll(user->c_str());
        // Raised to 1 here because auditTrailPage sends the page number back as it got it. The
        // page size is left as typed, since auditTrailPage limits it itself: 500 becomes 200, and
        // 0 becomes 1.
        q.page = std::max(1, std::atoi(text("page").value_or("1").c_str()));
        q.perPage = std::atoi(text("per_page").value_or("50").c_str());
        return q;
    };
    router.get("/v1/companies/([^/]+)/audit",
               withDossier(context.store, [auditQuery](Database&, const DossierContext&, const Req& req, Res& res) {
                   sendJson(res, 200, auditTrailPage(auditQuery(req)));
               }));
    router.get("/v1/companies/([^/]+)/audit/export",
               withDossier(context.store, [auditQuery](Database&, const DossierContext&, const Req& req, Res& res) {
                   const std::string format = param(req, "format");
                   // Has to be refused here, as auditTrailFile writes CSV for any word but "pdf".
                   // It also means that only these two words reach the file name in the header
                   // below.
                   if (format != "csv" && format != "pdf") {
                       FieldErrors errors;
                       errors.add("format", "The format must be csv or pdf.");
                       return errors.send(res);
                   }
                   res.set_header("Content-Disposition", "attachment; filename=\"audit." + format + "\"");
                   res.set_content(auditTrailFile(auditQuery(req), format),
                                   format == "pdf" ? "application/pdf" : "text/csv");
               }));
    router.get("/v1/companies/([^/]+)/files/preview-url",
               withDossier(context.store, [&context](Database&, const DossierContext&, const Req& req, Res& res) {
                   const std::string url = param(req, "url");
                   if (url.empty()) {
                       FieldErrors errors;
                       errors.add("url", "The url field is required.");
                       return errors.send(res);
                   }
                   SignedFileHost* host = context.signedFiles;
                   // The second host is optional, so the pointer is tested before the call.
                   // Without a running host a signed link would lead nowhere, hence a 503 and not
                   // an address.
                   if (!host || !host->isRunning())
                       return sendError(res, 503);
                   sendJson(res, 200, Json{{"url", host->sign(url)}, {"expires_in", 300}});
               }));
}

} // namespace

// A 256-pixel tile of plain sea: the login map's tiles on loopback.
std::string tilePng()
{
    static const unsigned char kPng[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
        0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x77, 0x53, 0xde, 0x00, 0x00, 0x00,
        0x0c, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0x58, 0x75, 0xf9, 0x3e, 0x00, 0x04, 0x87, 0x02, 0x5d, 0x2f,
        0x7f, 0x7d, 0x31, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    // The length is given because the data contains zero bytes; built from the pointer alone, the
    // string would end at the first one.
    return std::string(reinterpret_cast<const char*>(kPng), sizeof(kPng));
}

// Creates the one state object that the groups below share. Each handler that needs it holds a
// shared pointer, so it lives as long as the routes do, while the context is only referenced and
// has to outlive them. Sharing matters: the approval a firm sets in one group shows in the device
// list of another.
void registerAccountRoutes(Router& router, RouteContext& context)
{
    auto state = std::make_shared<AccountState>();
    // POST /__control/team-sessions {"extra": n}: the team answer holds n more sessions.
    router.post("/__control/team-sessions", [&context, state](const Req& req, Res& res) {
        const auto body = readJsonObject(req, res);
        if (!body)
            return;
        // The number replaces the former one and is not added to it. A missing "extra" counts as
        // 0, so an empty object takes the added sessions away again.
        context.store.run([&](Database&) { state->extraTeamSessions = std::size_t(body->value("extra", 0)); });
        sendJson(res, 200, Json{{"extra", state->extraTeamSessions}});
    });
    // GET /tiles/{z}/{x}/{y}.png: what the login map draws, without any token.
    router.get("/tiles/(\\d+)/(\\d+)/(\\d+)\\.png", [](const Req&, Res& res) {
        // The same picture for whatever zoom and position the path gives; the three numbers only
        // have to be digits for the route to match.
        res.status = 200;
        res.set_content(tilePng(), "image/png");
    });
    registerSecondFactorRoutes(router, context, state);
    registerDeviceRoutes(router, context, state);
    registerSessionRoutes(router, context, state);
    registerFirmSecurityRoutes(router, context, state);
    registerPreferenceRoutes(router, context, state);
    registerAuditRoutes(router, context);
}

} // namespace kvts
