// The firm's administration: its profile and synchronisation, its team and the members of
// its dossiers, and the prospects ("leads") the sibling product hands over. Only the firm's
// admins and managers may change anything; every answer comes from the database.
//
// PATCH  /v1/firms/{firm}                                  profile fields -> the firm; "engagement_letter"
//                                                          and "aml" merge into its compliance settings
// POST   /v1/firms/{firm}/sync                             -> the firm, "synced_at" now
// POST   /v1/firms/{firm}/members                          {"email", "name", "role", "password",
//                                                          "company_tokens"} -> 201 new account,
//                                                          200 existing account attached
// PATCH  /v1/firms/{firm}/members/{id}                     {"name", "role", "is_active", "password"}
// DELETE /v1/firms/{firm}/members/{id}                     (the last active admin stays: 422)
// POST   /v1/firms/{firm}/members/{id}/password            {"delivery": "email" | "show"}; refused (422)
//                                                          for the member's "password_reset" reason;
//                                                          the member then shows it, 7 days on
// PUT    /v1/firms/{firm}/members/{id}/companies           {"company_tokens", "role"}
// PUT    /v1/firms/{firm}/companies/{company}/members      {"members": [{"user_id", "role"}]}
// POST   /__control/firm-team {...} / DELETE /__control/firm-team   how the next answers go:
//                                                          "email_fails": true  a temporary password sent
//                                                          by e-mail is not: "email_sent" false, the
//                                                          password returned to be shown;
//                                                          "sync_coalesced": true  the sync answers
//                                                          {"coalesced": "in_progress"}
// GET    /v1/firms/{firm}/brevalund-leads/{code}           {"found", ...}
// POST   /v1/firms/{firm}/brevalund-leads/{code}/claim     {"email"} -> {"status": "invited"}, or
//                                                          the refusal {"status": "email_required"}
//                                                          (422) / {"status": "email_in_use"} (409);
//                                                          an unknown code is a 404 {"message"}
#include "core/database.h"
#include "core/http_util.h"
#include "core/records_json.h"
#include "core/route_access.h"
#include "core/router.h"
#include "core/routes.h"
#include "core/secrets.h"
#include "core/sessions.h"
#include "documents/routes_documents.h"
#include "fiduciary/firm_compliance.h"

#include <httplib.h>

#include <array>
#include <chrono>
#include <ctime>
#include <set>

namespace kvts {

namespace {

// Serves the routes by which a firm edits its profile, team, dossier access and handed-over leads.
// A handler first settles who is calling through requireFirmManagement, requireMember or, for the
// lead lookup, requireFirmMembership, then reads the body, gathers problems in a FieldErrors and
// writes only once that is empty. Handlers that touch several rows do so inside a Transaction, and
// the answer is read back after the commit. Leads come from a fixed table, while the switches set
// through the control routes live in a kept record that the password and sync handlers consult.
// registerFirmTeamRoutes binds it all to paths, whose capture groups the handlers read by
// position.
const std::set<std::string> kFirmRoles = {"admin", "manager", "encoder", "reviewer"};
// Roles a person can hold on a single dossier. "admin" is absent because it exists only at firm
// level, so both routes that replace dossier access reject it.
const std::set<std::string> kDossierRoles = {"manager", "encoder", "reviewer"};

// The leads the sibling product knows: code, business, its e-mail address (empty: none known),
// its VAT number and city, and whether the business has activated its account there. An
// active business is linked at once by a claim, as the dossier of `shopToken`.
struct Lead {
    const char* code;
    const char* name;
    const char* email;
    const char* vat = "";
    const char* city = "";
    bool activated = false;
    // Becomes the public_token of the company row when an activated lead is claimed, so an entry
    // with `activated` set needs a token here.
    const char* shopToken = "";
};
// Trailing fields left out take the defaults of Lead: an entry with five values is not activated
// and has no shop token.
constexpr std::array<Lead, 4> kLeads = {{
    {"BRV7Q2", "Boucherie Lemaire", "contact@boucherie-lemaire.test", "BE0456789123", "Namur"},
    {"BRV9K4", "Garage Dumont", "info@garage-dumont.test", "BE0567891234", "Liège"},
    {"BRV3L8", "Boulangerie Rousseau", "bonjour@boulangerie-rousseau.test", "BE0678912345", "Wavre", true,
     "brv3l8rousseau"},
    {"BRV5M1", "Fleuriste Gilles", "", "", "Dinant"},
}};

// The lead as the lookup answers it: its own keys at the top, plus the older "lead" object.
Json leadJson(const Lead& lead, const std::string& code)
{
    // `email_available` spares the caller from testing the address itself: BRV5M1 has an empty
    // address and gives false, BRV7Q2 gives true.
    return Json{{"found", true},
                {"code", code},
                {"name", lead.name},
                {"vat", lead.vat},
                {"city", lead.city},
                {"activated", lead.activated},
                {"email_available", std::string(lead.email).size() > 0},
                {"lead", Json{{"name", lead.name}, {"email", lead.email}}}};
}

// Matches the code exactly, case included, so "brv7q2" finds nothing. The pointer leads into the
// constant table, so it stays valid and must not be freed; an unknown code gives nullptr.
const Lead* findLead(const std::string& code)
{
    for (const Lead& lead : kLeads)
        if (code == lead.code)
            return &lead;
    return nullptr;
}

// Formats the moment `from` hours from now as UTC text, which is what the closing Z promises. The
// fixed-width layout, largest unit first, makes such strings sort in time order.
std::string isoIn(std::chrono::hours from)
{
    const std::time_t at = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() + from);
    std::tm utc{};
    // gmtime_r fills the caller's own struct, whereas gmtime would share one static buffer between
    // threads.
    gmtime_r(&at, &utc);
    // The text takes 20 characters plus the terminator for a four-digit year, so 32 leaves room.
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return buffer;
}

// Why a member's password may not be replaced, as the service words it.
std::string reasonText(const std::string& reason)
{
    // The reason strings are the ones found under "password_reset" in the member's JSON. One that
    // is not listed here, or an empty one, falls through to the general sentence at the end.
    if (reason == "admin_only")
        return "Only an administrator of the firm can issue a temporary password.";
    if (reason == "self")
        return "You cannot issue a temporary password for your own account.";
    if (reason == "inactive")
        return "This member is inactive.";
    if (reason == "brevalund")
        return "This member signs in through Brevalund.";
    return "The password of this member cannot be replaced.";
}

// A temporary password as members are given them: three groups of letters and digits.
std::string passwordLike()
{
    // The cuts below need 12 digits: "a1b2c3d4e5f6" becomes "Kva1b2-c3d4-e5f6". Asking for fewer
    // random bytes would shorten the last group or make substr throw.
    const std::string hex = randomHex(6);
    return "Kv" + hex.substr(0, 4) + "-" + hex.substr(4, 4) + "-" + hex.substr(8, 4);
}

// Looks at membership only, not at is_active, so a member who is switched off still counts and can
// be edited or switched on again.
bool isMember(Database& db, std::int64_t firmId, std::int64_t userId)
{
    auto q = db.prepare("SELECT 1 FROM firm_members WHERE firm_id = ? AND user_id = ?;");
    return q.with(firmId, userId).step();
}

// Whether `userId` is the firm's only active administrator: they cannot be switched off,
// given another role or removed.
bool lastActiveAdmin(Database& db, std::int64_t firmId, std::int64_t userId)
{
    // COUNT gives the number of active administrators and SUM how many of them are `userId`. With
    // 7 as the sole administrator, asking for 7 gives 1 and 1, so true; asking for 9 gives 1 and
    // 0, so false; with two administrators the count is 2 and nobody is protected.
    auto q = db.prepare(R"sql(
        SELECT COUNT(*), SUM(user_id = ?) FROM firm_members
        WHERE firm_id = ? AND role = 'admin' AND is_active = 1;)sql");
    // An aggregate without GROUP BY yields exactly one row, so the result of step() needs no test.
    q.with(userId, firmId).step();
    // With no active administrator SUM is NULL, but the count is then 0 and the second column is
    // not read.
    return q.integer(0) == 1 && q.integer(1) == 1;
}

// Resolves a dossier token within one firm. A token belonging to another firm gives nullopt just
// like an unknown one, which keeps callers from granting access across firms.
std::optional<std::int64_t> firmCompany(Database& db, std::int64_t firmId, const std::string& token)
{
    auto q = db.prepare("SELECT id FROM companies WHERE public_token = ? AND firm_id = ?;");
    if (!q.with(token, firmId).step())
        return std::nullopt;
    return q.integer(0);
}

// Inserts the grant or, where the pair already exists, overwrites its role and makes it active
// again. Repeated tokens or users in one request are therefore harmless: the last role written
// stays. Callers check the role and the firm beforehand, as nothing is checked here.
void grantCompany(Database& db, std::int64_t companyId, std::int64_t userId, const std::string& role)
{
    db.prepare(R"sql(
        INSERT INTO company_users (company_id, user_id, role, is_active) VALUES (?, ?, ?, 1)
        ON CONFLICT (company_id, user_id) DO UPDATE SET role = excluded.role, is_active = 1;)sql")
        .with(companyId, userId, role)
        .run();
}

// The firm's profile fields, each with its own statement (SQL text is fixed at compile time).
struct ProfileField {
    // Serves both as the key in the request body and as the field name in the error message.
    const char* key;
    Sql sql;
    // False means that a key sent as null or as an empty string is refused; true lets null clear
    // the column.
    bool nullable;
};
// Adding a field means raising the array size too, since more entries than the stated 12 do not
// compile.
const std::array<ProfileField, 12> kProfileFields = {{
    {"name", "UPDATE firms SET name = ? WHERE id = ?;", false},
    {"enterprise_number", "UPDATE firms SET enterprise_number = ? WHERE id = ?;", true},
    {"vat_number", "UPDATE firms SET vat_number = ? WHERE id = ?;", true},
    {"itaa_number", "UPDATE firms SET itaa_number = ? WHERE id = ?;", true},
    {"email", "UPDATE firms SET email = ? WHERE id = ?;", true},
    {"phone", "UPDATE firms SET phone = ? WHERE id = ?;", true},
    {"website", "UPDATE firms SET website = ? WHERE id = ?;", true},
    {"address", "UPDATE firms SET address = ? WHERE id = ?;", true},
    {"postal_code", "UPDATE firms SET postal_code = ? WHERE id = ?;", true},
    {"city", "UPDATE firms SET city = ? WHERE id = ?;", true},
    {"country_code", "UPDATE firms SET country_code = ? WHERE id = ?;", false},
    {"locale", "UPDATE firms SET locale = ? WHERE id = ?;", false},
}};

void updateFirm(Database& db, const httplib::Request& req, httplib::Response& res)
{
    const auto access = requireFirmManagement(db, req, res, req.matches[1]);
    if (!access)
        return;
    const auto body = readJsonObject(req, res);
    if (!body)
        return;
    FieldErrors errors;
    // This pass only collects problems, so one answer can report several fields and nothing is
    // written while any of them is wrong.
    for (const ProfileField& f : kProfileFields) {
        const auto value = stringField(*body, f.key, errors);
        // A required field is tested only when its key is present: {"city": "Namur"} passes
        // without a name, while {"name": ""} is refused.
        if (body->contains(f.key) && !f.nullable && value.value_or("").empty())
            errors.add(f.key, std::string("The ") + f.key + " field is required.");
    }
    if (!errors.empty()) {
        errors.send(res);
        return;
    }
    // The profile columns and the compliance settings are committed together, so a request that
    // carries both does not end up half applied.
    Transaction transaction(db);
    for (const ProfileField& f : kProfileFields) {
        // An absent key leaves its column alone, which is different from a key sent as null.
        if (!body->contains(f.key))
            continue;
        const Json& v = body->at(f.key);
        // Null is bound as an SQL NULL. get<std::string>() throws on a number or a boolean, so the
        // values have to be checked before this loop.
        db.prepare(f.sql).with(v.is_null() ? std::optional<std::string>() : v.get<std::string>(), access->firmId).run();
    }
    // Takes the firm as it stands in the path, unlike the statements above, which use the numeric
    // id from `access`.
    mergeFirmComplianceSettings(db, req.matches[1], *body);
    transaction.commit();
    Json firm = firmJson(db, access->firmId, access->userId);
    addFirmComplianceSettings(db, firm);
    sendJson(res, 200, firm);
}

void addMember(Database& db, const httplib::Request& req, httplib::Response& res)
{
    const auto access = requireFirmManagement(db, req, res, req.matches[1]);
    if (!access)
        return;
    const auto body = readJsonObject(req, res);
    if (!body)
        return;
    FieldErrors errors;
    const auto email = stringField(*body, "email", errors);
    const auto name = stringField(*body, "name", errors);
    const auto role = stringField(*body, "role", errors);
    const auto password = stringField(*body, "password", errors);
    // A missing email becomes "" and fails this test as well, so `email` holds a value wherever it
    // is dereferenced below.
    if (email.value_or("").find('@') == std::string::npos)
        errors.add("email", "The email must be a valid email address.");
    if (role && !kFirmRoles.count(*role))
        errors.add("role", "The selected role is invalid.");
    // Absent and null both mean that no dossiers are given; any other value that is not a list is
    // an error.
    const Json* tokens = body->contains("company_tokens") ? &body->at("company_tokens") : nullptr;
    if (tokens && !tokens->is_null() && !tokens->is_array())
        errors.add("company_tokens", "The company tokens must be a list.");
    if (!errors.empty()) {
        errors.send(res);
        return;
    }

    Transaction transaction(db);
    std::optional<std::int64_t> userId;
    {
        auto q = db.prepare("SELECT id FROM users WHERE email = ?;");
        if (q.with(*email).step())
            userId = q.integer(0);
    }
    // Decides whether a name is required, whether an account is inserted and whether the answer is
    // 201 or 200. For an existing account, the name and password in the body are ignored, so
    // attaching someone does not alter their login.
    const bool created = !userId;
    // This refusal and the one for a missing name both return before the first write, so neither
    // leaves anything to undo.
    if (userId && isMember(db, access->firmId, *userId)) {
        errors.add("email", "This person is already a member of the firm.");
        errors.send(res);
        return;
    }
    if (created) {
        if (name.value_or("").empty()) {
            errors.add("name", "The name field is required.");
            errors.send(res);
            return;
        }
        // With no password, or an empty one, both salt and hash are stored as NULL instead of the
        // hash of an empty string.
        const auto hash = password && !password->empty() ? std::optional(hashPassword(*password)) : std::nullopt;
        db.prepare("INSERT INTO users (name, email, password_salt, password_hash, locale) VALUES (?, ?, ?, ?, 'fr');")
            .with(*name, *email, hash ? std::optional(hash->salt) : std::nullopt,
                  hash ? std::optional(hash->hash) : std::nullopt)
            .run();
        // Must be read before the firm_members insert, which would replace the last inserted id.
        userId = db.lastInsertId();
    }
    const std::string firmRole = role.value_or("encoder");
    // A member added without a role becomes an encoder. The all_companies flag is set only when
    // the role is "admin"; other roles depend on the grants made below.
    db.prepare("INSERT INTO firm_members (firm_id, user_id, role, all_companies) VALUES (?, ?, ?, ?);")
        .with(access->firmId, *userId, firmRole, firmRole == "admin")
        .run();
    // Entries that are not strings, and tokens that are not dossiers of this firm, are passed over
    // without an error; the others are granted as encoder, whatever the firm role is.
    if (tokens && tokens->is_array())
        for (const Json& t : *tokens)
            if (t.is_string())
                if (const auto companyId = firmCompany(db, access->firmId, t.get<std::string>()))
                    grantCompany(db, *companyId, *userId, "encoder");
    transaction.commit();
    sendJson(res, created ? 201 : 200, firmMemberJson(db, access->firmId, *userId, access->userId));
}

// The member of the path, within the manager's firm; 404 otherwise.
std::optional<std::pair<FirmMembership, std::int64_t>> requireMember(Database& db, const httplib::Request& req,
                                                                     httplib::Response& res)
{
    // On failure the helper has already written the response, so a caller that gets nullopt only
    // has to return.
    auto access = requireFirmManagement(db, req, res, req.matches[1]);
    if (!access)
        return std::nullopt;
    // The member routes capture (\d+), so the text holds nothing but digits here.
    const std::int64_t memberId = std::stoll(req.matches[2]);
    if (!isMember(db, access->firmId, memberId)) {
        sendError(res, 404, "Member not found.");
        return std::nullopt;
    }
    return std::pair{*access, memberId};
}

void updateMember(Database& db, const httplib::Request& req, httplib::Response& res)
{
    const auto target = requireMember(db, req, res);
    if (!target)
        return;
    // The bindings refer into `target`, which has to stay alive as long as they are used.
    const auto& [access, memberId] = *target;
    const auto body = readJsonObject(req, res);
    if (!body)
        return;
    FieldErrors errors;
    const auto name = stringField(*body, "name", errors);
    const auto role = stringField(*body, "role", errors);
    const auto password = stringField(*body, "password", errors);
    if (role && !kFirmRoles.count(*role))
        errors.add("role", "The selected role is invalid.");
    // The name may be left out, but if it is sent it cannot be emptied.
    if (body->contains("name") && name.value_or("").empty())
        errors.add("name", "The name field is required.");
    const bool hasActive = body->contains("is_active");
    if (hasActive && !body->at("is_active").is_boolean())
        errors.add("is_active", "The is active field must be true or false.");
    // Must come before is_active is read as a boolean, because get<bool>() throws on any other
    // type.
    if (!errors.empty()) {
        errors.send(res);
        return;
    }
    const bool switchedOff = hasActive && !body->at("is_active").get<bool>();
    // Only a change that would take the administrator away is checked. For the firm's sole active
    // administrator, {"role": "manager"} or {"is_active": false} gives 422, while {"role":
    // "admin"} or {"name": "..."} goes through.
    if ((switchedOff || (role && *role != "admin")) && lastActiveAdmin(db, access.firmId, memberId)) {
        sendError(res, 422, "The firm needs at least one active administrator.");
        return;
    }
    Transaction transaction(db);
    // Name and password belong to the account in `users`, so a change is seen in every firm the
    // person belongs to. Role and is_active sit in firm_members and concern this firm alone.
    if (name)
        db.prepare("UPDATE users SET name = ? WHERE id = ?;").with(*name, memberId).run();
    if (role)
        db.prepare("UPDATE firm_members SET role = ? WHERE firm_id = ? AND user_id = ?;")
            .with(*role, access.firmId, memberId)
            .run();
    if (hasActive)
        db.prepare("UPDATE firm_members SET is_active = ? WHERE firm_id = ? AND user_id = ?;")
            .with(body->at("is_active").get<bool>(), access.firmId, memberId)
            .run();
    // An empty password counts as "not changed", so the stored one is kept.
    if (password && !password->empty()) {
        const auto hash = hashPassword(*password);
        db.prepare("UPDATE users SET password_salt = ?, password_hash = ? WHERE id = ?;")
            .with(hash.salt, hash.hash, memberId)
            .run();
    }
    transaction.commit();
    sendJson(res, 200, firmMemberJson(db, access.firmId, memberId, access.userId));
}

void removeMember(Database& db, const httplib::Request& req, httplib::Response& res)
{
    const auto target = requireMember(db, req, res);
    if (!target)
        return;
    const auto& [access, memberId] = *target;
    if (memberId == access.userId) {
        sendError(res, 422, "You cannot remove yourself from the firm.");
        return;
    }
    // Still needed after the test for oneself: a manager is a different person and could otherwise
    // remove the sole administrator.
    if (lastActiveAdmin(db, access.firmId, memberId)) {
        sendError(res, 422, "The firm needs at least one active administrator.");
        return;
    }
    Transaction transaction(db);
    // Clears the grants on this firm's dossiers only; access to the dossiers of other firms
    // remains. Without this step the person would keep rows in company_users after leaving the
    // firm.
    db.prepare(R"sql(
        DELETE FROM company_users WHERE user_id = ?
        AND company_id IN (SELECT id FROM companies WHERE firm_id = ?);)sql")
        .with(memberId, access.firmId)
        .run();
    // Ends the membership but keeps the row in `users`, so adding the same address later attaches
    // the existing account and answers 200.
    db.prepare("DELETE FROM firm_members WHERE firm_id = ? AND user_id = ?;").with(access.firmId, memberId).run();
    transaction.commit();
    res.status = 204;
}

constexpr const char* kFirmTeamSwitchKind = "firm_team_switch";

// All switches share one record under the key "next". Before any has been set there is no record,
// and an empty object stands in for it.
Json firmTeamSwitches(Database& db)
{
    const auto kept = findKeptByKey(db, kFirmTeamSwitchKind, "next");
    return kept ? kept->body : Json::object();
}

// Updates the record if there is one and creates it otherwise, so that the lookup by key keeps
// finding a single record.
void setFirmTeamSwitches(Database& db, const Json& switches)
{
    if (const auto kept = findKeptByKey(db, kFirmTeamSwitchKind, "next"))
        updateKept(db, kept->id, switches);
    else
        keepRecord(db, kFirmTeamSwitchKind, std::nullopt, std::nullopt, switches, "next");
}

// A switch that is not in the record reads as false. Reading does not reset it: it goes on acting
// on later requests until a control route writes the record again.
bool firmTeamSwitch(Database& db, const char* name) { return firmTeamSwitches(db).value(name, false) == true; }

void memberPassword(Database& db, const httplib::Request& req, httplib::Response& res)
{
    const auto target = requireMember(db, req, res);
    if (!target)
        return;
    const auto& [access, memberId] = *target;
    const auto body = readJsonObject(req, res);
    if (!body)
        return;
    FieldErrors errors;
    const auto delivery = stringField(*body, "delivery", errors);
    // An empty optional differs from both words, so a missing delivery is refused too, and
    // `*delivery` below always has a value.
    if (delivery != "email" && delivery != "show")
        errors.add("delivery", "The selected delivery is invalid.");
    if (!errors.empty()) {
        errors.send(res);
        return;
    }
    // The service decides whose password may be replaced, for the reason the member shows.
    const Json before = firmMemberJson(db, access.firmId, memberId, access.userId);
    // A reference into `before`, which must therefore outlive it.
    const Json& reset = before.at("password_reset");
    // A missing "allowed" counts as false, so the password is replaced only on an explicit yes.
    if (!reset.value("allowed", false)) {
        sendError(res, 422, reasonText(reset.value("reason", std::string())));
        return;
    }
    const bool show = delivery == "show";
    // An e-mail that could not go out: the password comes back to be shown instead.
    const bool mailed = !show && !firmTeamSwitch(db, "email_fails");
    // 24 * 7 = 168 hours. Computed once, so the stored expiry and the one in the answer are the
    // same string.
    const std::string expires = isoIn(std::chrono::hours(24 * 7));
    // Holds one row per firm and member: issuing again moves the expiry on instead of adding a
    // second row.
    db.prepare(R"sql(
        INSERT INTO member_temp_passwords (firm_id, user_id, expires_at) VALUES (?, ?, ?)
        ON CONFLICT (firm_id, user_id) DO UPDATE SET expires_at = excluded.expires_at;)sql")
        .with(access.firmId, memberId, expires)
        .run();
    // The member is read again here, because `before` was taken ahead of the write and does not
    // show the new expiry.
    sendJson(res, 200,
             Json{{"email_sent", mailed},
                  {"password", mailed ? Json(nullptr) : Json(passwordLike())},
                  {"expires_at", expires},
                  {"delivery", *delivery},
                  {"member", firmMemberJson(db, access.firmId, memberId, access.userId)}});
}

void memberCompanies(Database& db, const httplib::Request& req, httplib::Response& res)
{
    const auto target = requireMember(db, req, res);
    if (!target)
        return;
    const auto& [access, memberId] = *target;
    const auto body = readJsonObject(req, res);
    if (!body)
        return;
    FieldErrors errors;
    const auto role = stringField(*body, "role", errors);
    // The role is required even with an empty list, and it applies to all the dossiers named in
    // the request.
    if (!role || !kDossierRoles.count(*role))
        errors.add("role", "The selected role is invalid.");
    const Json* tokens = body->contains("company_tokens") ? &body->at("company_tokens") : nullptr;
    if (!tokens || !tokens->is_array())
        errors.add("company_tokens", "The company tokens must be a list.");
    if (!errors.empty()) {
        errors.send(res);
        return;
    }
    Transaction transaction(db);
    // The list replaces the member's access instead of adding to it: grants on this firm's
    // dossiers go first, then the named ones are made. An empty list thus withdraws them all. The
    // transaction keeps the deletion from standing without the new grants.
    db.prepare(R"sql(
        DELETE FROM company_users WHERE user_id = ?
        AND company_id IN (SELECT id FROM companies WHERE firm_id = ?);)sql")
        .with(memberId, access.firmId)
        .run();
    // As when adding a member, tokens that do not resolve within the firm are skipped, so the
    // member in the answer shows what was really granted.
    for (const Json& t : *tokens)
        if (t.is_string())
            if (const auto companyId = firmCompany(db, access.firmId, t.get<std::string>()))
                grantCompany(db, *companyId, memberId, *role);
    transaction.commit();
    sendJson(res, 200, firmMemberJson(db, access.firmId, memberId, access.userId));
}

void companyMembers(Database& db, const httplib::Request& req, httplib::Response& res)
{
    const auto access = requireFirmManagement(db, req, res, req.matches[1]);
    if (!access)
        return;
    // Looked up within the caller's firm, so a dossier of another firm gives the same 404 as one
    // that does not exist.
    const auto companyId = firmCompany(db, access->firmId, req.matches[2]);
    if (!companyId) {
        sendError(res, 404, "Dossier not found.");
        return;
    }
    const auto body = readJsonObject(req, res);
    if (!body)
        return;
    const Json* members = body->contains("members") ? &body->at("members") : nullptr;
    FieldErrors errors;
    // The list is taken whole or not at all: one bad entry refuses the request before any row
    // changes. In the chained condition the type tests stand before each get(), which would throw
    // on the wrong type, so their order matters.
    if (!members || !members->is_array())
        errors.add("members", "The members must be a list.");
    else
        for (const Json& m : *members)
            if (!m.is_object() || !m.contains("user_id") || !m.at("user_id").is_number_integer()
                || !isMember(db, access->firmId, m.at("user_id").get<std::int64_t>()) || !m.contains("role")
                || !m.at("role").is_string() || !kDossierRoles.count(m.at("role").get<std::string>()))
                errors.add("members", "Each member needs a member of the firm and a dossier role.");
    if (!errors.empty()) {
        errors.send(res);
        return;
    }
    Transaction transaction(db);
    // Removes only the grants of people who belong to this firm. Others with access to the
    // dossier, such as users from outside the firm, keep theirs.
    db.prepare(R"sql(
        DELETE FROM company_users WHERE company_id = ?
        AND user_id IN (SELECT user_id FROM firm_members WHERE firm_id = ?);)sql")
        .with(*companyId, access->firmId)
        .run();
    // If a user is listed twice, the later entry wins: 5 as encoder and then 5 as manager ends as
    // manager.
    for (const Json& m : *members)
        grantCompany(db, *companyId, m.at("user_id").get<std::int64_t>(), m.at("role").get<std::string>());
    transaction.commit();
    sendJson(res, 200, firmJson(db, access->firmId, access->userId));
}

void claimLead(Database& db, const httplib::Request& req, httplib::Response& res)
{
    const auto access = requireFirmManagement(db, req, res, req.matches[1]);
    if (!access)
        return;
    const Lead* lead = findLead(req.matches[2]);
    if (!lead) {
        sendError(res, 404, "This code is unknown or has expired.");
        return;
    }
    const auto body = readJsonObject(req, res);
    if (!body)
        return;
    // An activated lead needs no e-mail address, so this branch comes before that check and
    // returns on its own. The request must still carry a JSON object.
    if (lead->activated) {
        // Linked as a dossier of the firm (once: a second claim answers the same dossier).
        db.prepare(R"sql(
            INSERT OR IGNORE INTO companies (public_token, firm_id, name, vat_number, city, source, external_id)
            VALUES (?, ?, ?, ?, ?, 'brevalund', ?);)sql")
            .with(std::string(lead->shopToken), access->firmId, std::string(lead->name), std::string(lead->vat),
                  std::string(lead->city), std::string(lead->code))
            .run();
        // The name and token come from the lead table, so the answer is the same whether the row
        // was inserted just now or was already there.
        sendJson(res, 200, Json{{"status", "linked"}, {"shop_name", lead->name}, {"shop_token", lead->shopToken}});
        return;
    }
    FieldErrors errors;
    // `errors` is not sent in this handler: an address that yields no value ends in the
    // email_required answer below. The lead's own address is not used as a fallback, so the caller
    // has to send one even when the lookup showed it.
    const std::string email = stringField(*body, "email", errors).value_or("");
    if (email.empty()) {
        sendJson(res, 422, Json{{"status", "email_required"}, {"message", "An e-mail address is needed."}});
        return;
    }
    // Looks through all accounts, not just this firm's, so an address used in another firm is
    // refused as well.
    auto q = db.prepare("SELECT 1 FROM users WHERE email = ?;");
    if (q.with(email).step()) {
        sendJson(res, 409,
                 Json{{"status", "email_in_use"}, {"message", "This e-mail address already has an account."}});
        return;
    }
    // Nothing is stored on this path, so claiming again with the same address gives the same
    // answer.
    sendJson(res, 200, Json{{"status", "invited"}, {"email", email}, {"name", lead->name}});
}

} // namespace

void registerFirmTeamRoutes(Router& router, RouteContext& context)
{
    // Turns a plain handler into a route callback that runs inside the store with an open
    // Database. It takes a function pointer, so the lambdas passed below must not capture
    // anything. `context` is held by reference and has to outlive the router.
    auto run = [&context](void (*handler)(Database&, const httplib::Request&, httplib::Response&)) {
        return [&context, handler](const httplib::Request& req, httplib::Response& res) {
            context.store.run([&](Database& db) { handler(db, req, res); });
        };
    };
    // The firm is capture group 1 in each path built from this, and a second group holds the
    // member, dossier or code. Another group placed here would shift the numbers the handlers
    // read.
    const std::string firm = "/v1/firms/([^/]+)";
    router.patch(firm, run(updateFirm));
    router.post(firm + "/sync", run([](Database& db, const httplib::Request& req, httplib::Response& res) {
                    const auto access = requireFirmManagement(db, req, res, req.matches[1]);
                    if (!access)
                        return;
                    // With the switch on, synced_at is left unchanged and the answer carries no
                    // firm. Access is checked first, so the switch does not hide a refusal.
                    if (firmTeamSwitch(db, "sync_coalesced")) {
                        sendJson(res, 200, Json{{"coalesced", "in_progress"}});
                        return;
                    }
                    db.prepare("UPDATE firms SET synced_at = ? WHERE id = ?;").with(nowIso(), access->firmId).run();
                    sendJson(res, 200, firmJson(db, access->firmId, access->userId));
                }));
    router.post("/__control/firm-team", run([](Database& db, const httplib::Request& req, httplib::Response& res) {
                    const auto body = readJsonObject(req, res);
                    if (!body)
                        return;
                    setFirmTeamSwitches(db, *body);
                    res.status = 204;
                }));
    // Clears by storing an empty object instead of deleting the record; each switch then reads as
    // false.
    router.del("/__control/firm-team", run([](Database& db, const httplib::Request&, httplib::Response& res) {
                   setFirmTeamSwitches(db, Json::object());
                   res.status = 204;
               }));
    router.post(firm + "/members", run(addMember));
    // The pattern accepts digits only, so a path with another kind of id does not match and never
    // reaches std::stoll in requireMember.
    router.patch(firm + "/members/(\\d+)", run(updateMember));
    router.del(firm + "/members/(\\d+)", run(removeMember));
    router.post(firm + "/members/(\\d+)/password", run(memberPassword));
    router.put(firm + "/members/(\\d+)/companies", run(memberCompanies));
    router.put(firm + "/companies/([^/]+)/members", run(companyMembers));
    router.get(firm + "/brevalund-leads/([^/]+)",
               run([](Database& db, const httplib::Request& req, httplib::Response& res) {
                   // Looking up a lead asks only for membership, while claiming it asks for
                   // management rights.
                   if (!requireFirmMembership(db, req, res, req.matches[1]))
                       return;
                   const std::string code = req.matches[2];
                   const Lead* lead = findLead(code);
                   // An unknown code is an ordinary result here, answered with 200 and "found"
                   // false; the claim route answers 404 for the same code.
                   if (!lead) {
                       sendJson(res, 200, Json{{"found", false}, {"code", code}});
                       return;
                   }
                   sendJson(res, 200, leadJson(*lead, code));
               }));
    router.post(firm + "/brevalund-leads/([^/]+)/claim", run(claimLead));
}

} // namespace kvts
