// Programs' access to the firm's data: personal API tokens, webhooks, the assistant-protocol
// (MCP) connector with its tokens and firm policy, and the firm's WinAuditor account.
// Everything is kept in memory for the life of the service; secrets are made up once and
// only their presence is reported back afterwards.
//
// GET    /v1/auth/tokens                       {"data": [...]} the user's, with two older rows
// POST   /v1/auth/tokens                       {"name", "abilities", "expires_at"?, "companies"?}
// DELETE /v1/auth/tokens/{id}                  a number, or the text id of an older row
// GET    /v1/firms/{firm}/webhooks             {"data": [...], "available_events": [...]}; members
// GET    /v1/firms/{firm}/webhooks/{id}/deliveries  {"data": [...]}; members
// POST   /v1/firms/{firm}/webhooks             {"url", "events", "is_active"} -> with the signing secret
// PATCH  /v1/firms/{firm}/webhooks/{id}
// POST   /v1/firms/{firm}/webhooks/{id}/test
// DELETE /v1/firms/{firm}/webhooks/{id}
// GET    /v1/mcp/status
// GET    /v1/mcp/tokens                        {"data": [...]}
// POST   /v1/mcp/tokens                        {"name", "scopes", "companies", "expires_in_days"}
// DELETE /v1/mcp/tokens/{id}                   ids are texts (one seeded id holds "/" and a blank)
// GET    /v1/firms/{firm}/mcp-policy           {"data": policy} with "role_order", "members", "can_manage"
// PUT    /v1/firms/{firm}/mcp-policy           one of {"enabled"}, {"roles"}, {"overrides"}; admins only
// GET    /v1/firms/{firm}/integrations         {"items": [{"provider", "state"}]}; managers only
// PUT    /v1/firms/{firm}/integrations/winauditor        {"name", "login"?, "secret"?, "totp_secret"?};
//                                                       the first save needs the login and the secret
// POST   /v1/firms/{firm}/integrations/winauditor/test
// DELETE /v1/firms/{firm}/integrations/winauditor
#include "core/database.h"
#include "core/http_util.h"
#include "core/route_access.h"
#include "core/router.h"
#include "core/routes.h"
#include "core/secrets.h"
#include "core/sessions.h"

#include <httplib.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace kvts {

namespace {

// One connector token. The row is sent to the client as it stands; id and userId are kept beside
// it for lookups. The id alone does not identify a token, because seedMcp gives the same two ids
// to different users.
struct McpToken {
    std::string id;
    std::int64_t userId = 0;
    Json row;
};

// What is remembered of a firm's account. The login is kept in full, but of the secret only its
// presence and its tail, and of the second factor only its presence. An entry in State::winauditor
// is itself what "configured" means.
struct WinAuditorAccount {
    std::string name;
    std::optional<std::string> login;
    bool hasSecret = false;
    bool hasTotp = false;
    // Stays unset until a secret of at least four bytes has been saved; winauditorItem then shows
    // dots alone.
    std::optional<std::string> secretTail; // the last four characters, for the hint
    // Unset until the test route has run for this account, and winauditorItem leaves out the
    // last_test fields for as long. Saving the account again keeps the previous outcome.
    std::optional<bool> lastTestOk;
    std::string lastTestMessage;
};

// The memory shared by the handlers below. The mutex guards all the other members, and seedMcp and
// policyOf expect the caller to hold it. Handlers take it inside store.run, so the order is data
// lock first, then this mutex; taking them the other way round could deadlock.
struct State {
    std::mutex mutex;
    // One counter for API tokens, webhooks and connector tokens together, so the ids of one kind
    // may have gaps. If an API token takes 1 and a webhook 2, the next connector token is
    // "mcp_tok_103".
    std::int64_t nextId = 1;
    std::map<std::int64_t, std::pair<std::int64_t, Json>> apiTokens; // id -> (user, row)
    // Keyed by text because the older webhooks have text ids; numeric ids are converted. Lists
    // therefore come in text order: "10" stands before "2", and the "wh_erp_" ids follow the
    // digits.
    std::map<std::string, std::pair<std::int64_t, Json>> webhooks;   // id as text -> (firm, row)
    std::set<std::int64_t> webhooksSeeded;                           // firms whose older webhook exists
    // The older API token is not stored anywhere: the list route builds its row for each answer,
    // and this set is the sole record that a user has revoked it.
    std::set<std::int64_t> olderTokenRevoked;                        // users who revoked the older row
    std::vector<McpToken> mcpTokens;
    bool mcpSeeded = false;
    std::map<std::int64_t, Json> policies;                // per firm
    std::map<std::int64_t, WinAuditorAccount> winauditor; // per firm

    // Two tokens per user the first time: one of today's form and one of an older form.
    void seedMcp(std::int64_t userId)
    {
        // A user who holds any token is left as they are, so calling this again does not add
        // duplicates. The token routes call it before they read or change the list.
        for (const McpToken& t : mcpTokens)
            if (t.userId == userId)
                return;
        // The second id holds a slash and a blank, so that clients have to encode ids in the path
        // and the delete route has to accept a slash.
        for (const char* id : {"mcp_tok_1", "legacy/tok 2"})
            mcpTokens.push_back({id, userId,
                                 Json{{"id", id},
                                      {"name", std::string("Assistant ") + id},
                                      {"scopes", Json::array({"read"})},
                                      {"companies", nullptr},
                                      {"expires_at", "2026-01-01T00:00:00Z"}}});
    }

    // Gives the firm's stored policy, creating the default on first use. The result is a reference
    // into the map, so the PUT route changes the policy by writing through it. Use it under the
    // mutex; adding other firms to a std::map does not invalidate it.
    Json& policyOf(std::int64_t firmId)
    {
        auto it = policies.find(firmId);
        if (it == policies.end())
            it = policies
                     .emplace(
                         firmId,
                         Json{{"enabled", true},
                              {"roles",
                               {{"admin", "write"}, {"manager", "write"}, {"encoder", "read"}, {"reviewer", "off"}}},
                              {"overrides", Json::object()}})
                     .first;
        return it->second;
    }
};

const std::set<std::string> kAbilities = {"read", "write", "sync"};
const char* const kOlderTokenId = "tk_site_2019";

// The events a webhook may follow, as the service offers them.
Json availableEvents()
{
    // This list is what the webhook list route offers to clients. webhookFields checks the form of
    // a webhook's events, not their membership here.
    return Json::array({"journal_entry.created", "journal_entry.updated", "journal_entry.deleted", "document.created",
                        "document.booked", "bank_transaction.imported", "vat_declaration.filed", "fiscal_year.closed",
                        "peppol.document_received", "export.ready", "invoice.paid"});
}

// The deliveries of a webhook: a success, a refusal, one waiting and one of an older form.
Json deliveriesOf(const Json& webhook)
{
    // The answer is built from the webhook's row instead of from recorded deliveries; its first
    // event is the one part that varies. The older seeded webhook gives "document.booked", and so
    // does a webhook without events. get<std::string>() relies on textList having checked the
    // entries when they were saved.
    const Json events = webhook.value("events", Json::array());
    const std::string first = events.empty() ? "document.booked" : events.at(0).get<std::string>();
    // The rows differ in their keys: "event" or "event_type", "attempt" or "attempts",
    // "http_status" or "response_code", and three names for the time. The last row has no
    // "status", so a reader must work with the response code alone.
    return Json::array(
        {Json{{"event", first},
              {"status", "delivered"},
              {"http_status", 200},
              {"attempt", 1},
              {"delivered_at", "2024-07-10T14:30:00Z"}},
         Json{{"event", "journal_entry.created"},
              {"status", "failed"},
              {"http_status", 500},
              {"attempt", 3},
              {"delivered_at", "2024-07-10T09:02:11Z"}},
         Json{{"event_type", "export.ready"},
              {"status", "retrying"},
              {"attempts", 2},
              {"created_at", "2024-07-11T06:00:00Z"}},
         Json{{"event", "document.created"}, {"response_code", 204}, {"sent_at", "2024-07-09T16:45:00Z"}}});
}
const std::set<std::string> kScopes = {"read", "write"};
// The levels the policy route accepts. "none" may be stored as well as "off"; policyAnswer reports
// both as "off" in the level in force.
const std::set<std::string> kLevels = {"off", "none", "read", "write"};

// True for an array holding nothing but texts, each in `allowed` when that is given. An empty
// array passes: with kAbilities, [] and ["read"] are accepted, ["read", "admin"] and "read" are
// not.
bool textList(const Json& v, const std::set<std::string>* allowed = nullptr)
{
    if (!v.is_array())
        return false;
    for (const Json& e : v)
        if (!e.is_string() || (allowed && !allowed->count(e.get<std::string>())))
            return false;
    return true;
}

// The older form of the account, used in the "integrations" list and in the answers to saving and
// deleting. It gives the login in full and mere flags for the secrets; "account" is null when
// there is none.
Json winauditorJson(const std::optional<WinAuditorAccount>& account)
{
    Json out = {{"slug", "winauditor"}, {"name", "WinAuditor"}, {"configured", account.has_value()}};
    if (account)
        out["account"] = {{"name", account->name},
                          {"login", account->login ? Json(*account->login) : Json(nullptr)},
                          {"has_secret", account->hasSecret},
                          {"has_totp", account->hasTotp}};
    else
        out["account"] = nullptr;
    return out;
}

// The firm's assistant policy as the policy card reads it: the roles in their order, the
// members with their exception and the level in force, and whether the reader may change it.
Json policyAnswer(Database& db, std::int64_t firmId, const Json& policy, bool canManage)
{
    // Works on a copy, so the order, the members and the rights added for the answer do not end up
    // in the stored policy.
    Json out = policy;
    out["role_order"] = Json::array({"admin", "manager", "encoder", "reviewer"});
    out["can_manage"] = canManage;
    Json members = Json::array();
    auto q = db.prepare(R"sql(
        SELECT u.id, u.name, u.email, m.role FROM firm_members m JOIN users u ON u.id = m.user_id
        WHERE m.firm_id = ? AND m.is_active = 1 ORDER BY u.name;)sql");
    q.with(firmId);
    const bool enabled = policy.value("enabled", false);
    while (q.step()) {
        // The overrides are keyed by user id as text, because JSON object keys are texts: user 12
        // is looked up as "12".
        const std::string id = std::to_string(q.integer(0));
        const std::string role = q.text(3);
        const Json overrides = policy.value("overrides", Json::object());
        const Json override = overrides.contains(id) ? overrides.at(id) : Json(nullptr);
        // A personal override wins over the level of the role, and a role missing from the policy
        // counts as "off". With manager at "write", an override of "read" gives "read", and no
        // override gives "write".
        std::string effective =
            override.is_string() ? override.get<std::string>() : policy.at("roles").value(role, "off");
        // Applied last, so that a disabled policy turns everybody off whatever their role or
        // override. "override" in the row still shows the stored value, which lets a client
        // display an exception that has no effect for now.
        if (!enabled || effective == "none")
            effective = "off";
        members.push_back(Json{{"user_id", q.integer(0)},
                               {"name", q.text(1)},
                               {"email", q.text(2)},
                               {"role", role},
                               {"override", override},
                               {"effective", effective}});
    }
    out["members"] = members;
    return out;
}

// The firm's WinAuditor item as the catalogue reads it: hints and flags, never the secret.
Json winauditorItem(const std::optional<WinAuditorAccount>& account)
{
    Json state = {{"configured", account.has_value()}};
    if (account) {
        state["name"] = account->name;
        if (account->login) {
            const std::string& login = *account->login;
            const auto at = login.find('@');
            // Keeps the first byte and whatever follows from the "@" on: "abc@x" becomes "a•••@x",
            // and "abc" becomes "a•••".
            state["login_hint"] = login.substr(0, 1) + "•••" + (at == std::string::npos ? "" : login.substr(at));
        }
        // A secret that ended in 9876 shows as "••••9876". The tail is all that was stored, so
        // more cannot be shown here.
        state["secret_hint"] = account->secretTail ? "••••" + *account->secretTail : "••••";
        state["has_totp"] = account->hasTotp;
        state["dossiers_count"] = 3;
        // Without a test so far the three fields are absent, not null, which distinguishes "never
        // tested" from "failed".
        if (account->lastTestOk) {
            state["last_test_at"] = "2024-05-02T08:15:00Z";
            state["last_test_ok"] = *account->lastTestOk;
            state["last_test_message"] = account->lastTestMessage;
        }
    }
    return Json{{"provider", "winauditor"}, {"state", state}};
}

} // namespace

// Registers the handlers, which share a single State and keep a pointer to the context, so the
// context must outlive the router's use of them. They follow one pattern: inside store.run, check
// the session or the firm access, whose helper has already answered when it gives nothing;
// validate the body; take the mutex; then change the State and answer.
void registerDeveloperRoutes(Router& router, RouteContext& context)
{
    // Each handler captures a copy of this pointer, which keeps the State alive after this
    // function returns. Another call makes a separate, empty State.
    auto state = std::make_shared<State>();
    RouteContext* ctx = &context;

    // ---- personal API tokens ----
    router.get("/v1/auth/tokens", [ctx, state](const httplib::Request& req, httplib::Response& res) {
        ctx->store.run([&](Database& db) {
            const auto session = requireSession(db, req, res);
            if (!session)
                return;
            std::lock_guard lock(state->mutex);
            Json rows = Json::array();
            // The map holds the tokens of all users, so the rows are filtered by owner. They come
            // in id order, oldest first, with the older forms after them.
            for (const auto& [id, owned] : state->apiTokens)
                if (owned.first == session->userId)
                    rows.push_back(owned.second);
            // Rows of the service's older forms: a text id, abilities as one text, and one without id.
            if (!state->olderTokenRevoked.count(session->userId))
                rows.push_back(Json{
                    {"token_id", kOlderTokenId},
                    {"name", "Site du cabinet"},
                    {"abilities", "read, sync"},
                    {"expires_at", "2024-01-31T23:00:00Z"},
                    {"last_used_at", "2024-01-30T14:30:00Z"},
                    {"companies", Json::array({Json{{"name", "Boulangerie Dumont"}}, Json{{"name", "Garage Peeters"}},
                                               Json{{"name", "Cabinet Lambert"}}, Json{{"name", "Vinoteca Rossi"}}})}});
            // This row has neither an id nor an "abilities" list. It is added to every answer and
            // cannot be named in a delete request.
            rows.push_back(Json{{"name", "Import comptable"}, {"capabilities", "*"}});
            sendJson(res, 200, Json{{"data", rows}});
        });
    });

    router.post("/v1/auth/tokens", [ctx, state](const httplib::Request& req, httplib::Response& res) {
        ctx->store.run([&](Database& db) {
            const auto session = requireSession(db, req, res);
            if (!session)
                return;
            const auto body = readJsonObject(req, res);
            if (!body)
                return;
            // Problems are collected over all fields and sent together, so a client sees them in
            // one answer. Nothing is stored and no id is used up unless the list is empty.
            FieldErrors errors;
            const auto name = stringField(*body, "name", errors);
            const auto expiresAt = stringField(*body, "expires_at", errors);
            if (name.value_or("").empty())
                errors.add("name", "The name field is required.");
            // The field must be present, but an empty list is accepted. contains() has to come
            // first, since at() throws for a missing key.
            if (!body->contains("abilities") || !textList(body->at("abilities"), &kAbilities))
                errors.add("abilities", "The abilities must be a list of read, write and sync.");
            if (body->contains("companies") && !textList(body->at("companies")))
                errors.add("companies", "The companies must be a list of dossier tokens.");
            if (expiresAt && expiresAt->back() != 'Z')
                errors.add("expires_at", "The expiry must be given in UTC.");
            if (!errors.empty()) {
                errors.send(res);
                return;
            }
            std::lock_guard lock(state->mutex);
            const std::int64_t id = state->nextId++;
            // The row is stored and returned in the same form, and it does not hold the token
            // text. A missing expiry or company list is stored as null, so both keys are present
            // in later lists.
            Json row = {{"id", id},
                        {"name", *name},
                        {"abilities", body->at("abilities")},
                        {"expires_at", expiresAt ? Json(*expiresAt) : Json(nullptr)},
                        {"companies", body->value("companies", Json(nullptr))}};
            state->apiTokens[id] = {session->userId, row};
            // The token text is made for this answer and kept nowhere, so the client must save it
            // now; the list route cannot give it again.
            sendJson(res, 201, Json{{"data", row}, {"token", "kvp_" + randomHex(20)}, {"message", "Token created."}});
        });
    });

    router.del("/v1/auth/tokens/([^/]+)", [ctx, state](const httplib::Request& req, httplib::Response& res) {
        ctx->store.run([&](Database& db) {
            const auto session = requireSession(db, req, res);
            if (!session)
                return;
            std::lock_guard lock(state->mutex);
            const std::string id = req.matches[1];
            // Only the first revocation ends here. Repeated, the id fails the digits test below
            // and is answered 404 like any unknown token.
            if (id == kOlderTokenId && !state->olderTokenRevoked.count(session->userId)) {
                state->olderTokenRevoked.insert(session->userId);
                res.status = 204;
                return;
            }
            // Text ids must not reach std::stoll: it throws on "abc", and would read "12a" as 12
            // and so pick the wrong token.
            const bool numeric =
                !id.empty() && std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
            const auto it = numeric ? state->apiTokens.find(std::stoll(id)) : state->apiTokens.end();
            // A token of another user gets the same 404 as a missing one, so the answer does not
            // reveal that the id exists.
            if (it == state->apiTokens.end() || it->second.first != session->userId) {
                sendError(res, 404, "Token not found.");
                return;
            }
            state->apiTokens.erase(it);
            res.status = 204;
        });
    });

    // ---- webhooks ----
    auto webhookFields = [](const Json& body, bool partial, FieldErrors& errors) {
        // `partial` is true for PATCH, where an absent field means "leave as it is", and false for
        // POST, where url and events are required. The rest of the rule is the same for both.
        if (!partial || body.contains("url")) {
            const auto url = stringField(body, "url", errors);
            // rfind with position 0 tests the start of the text only. A missing url counts as
            // empty and fails here too, which is how POST requires it.
            if (url.value_or("").rfind("https://", 0) != 0)
                errors.add("url", "The url must be an https address.");
        }
        // The order of the tests matters: the missing key is caught before at() would throw. Any
        // list of texts passes, an empty one included.
        if ((!partial || body.contains("events")) && (!body.contains("events") || !textList(body.at("events"))))
            errors.add("events", "The events must be a list.");
        // Optional in both cases; POST fills in true when it is absent.
        if (body.contains("is_active") && !body.at("is_active").is_boolean())
            errors.add("is_active", "The is active field must be true or false.");
    };

    // A firm's first list holds one webhook of an older form: a text id and "is_active" as 1.
    auto seedWebhook = [state](std::int64_t firmId) {
        // insert().second is true just once per firm, so a deleted older webhook does not come
        // back with the next list. Call it with the mutex held. The firm's id is part of the key
        // because one map serves all firms: firm 7 gets "wh_erp_7".
        if (state->webhooksSeeded.insert(firmId).second)
            state->webhooks["wh_erp_" + std::to_string(firmId)] = {
                firmId, Json{{"public_token", "wh_erp_" + std::to_string(firmId)},
                             {"url", "https://erp.delvaux-associes.be/hooks/kestravon"},
                             {"events", Json::array({"document.booked", "vat_declaration.filed"})},
                             {"is_active", 1}}};
    };

    router.get("/v1/firms/([^/]+)/webhooks", [ctx, state, seedWebhook](const httplib::Request& req,
                                                                       httplib::Response& res) {
        ctx->store.run([&](Database& db) {
            const auto access = requireFirmMembership(db, req, res, req.matches[1]);
            if (!access)
                return;
            std::lock_guard lock(state->mutex);
            // Must come before the loop, or the firm's first list would lack the older webhook.
            // This is the one place that creates it.
            seedWebhook(access->firmId);
            Json rows = Json::array();
            for (const auto& [id, owned] : state->webhooks)
                if (owned.first == access->firmId)
                    rows.push_back(owned.second);
            // A row without any id, added to the answer and not stored. The routes that take an id
            // therefore cannot reach it.
            rows.push_back(
                Json{{"url", "https://old.delvaux-associes.be/hook"}, {"events", Json::array()}, {"is_active", false}});
            sendJson(res, 200, Json{{"data", rows}, {"available_events", availableEvents()}});
        });
    });

    router.get("/v1/firms/([^/]+)/webhooks/([^/]+)/deliveries",
               [ctx, state](const httplib::Request& req, httplib::Response& res) {
                   ctx->store.run([&](Database& db) {
                       const auto access = requireFirmMembership(db, req, res, req.matches[1]);
                       if (!access)
                           return;
                       std::lock_guard lock(state->mutex);
                       // This route does not seed, so the older webhook is found here only after
                       // the firm's webhooks have been listed once.
                       const auto it = state->webhooks.find(req.matches[2]);
                       // The id is looked up among all firms' webhooks, so the owner must be
                       // compared as well. Another firm's webhook is answered as missing.
                       if (it == state->webhooks.end() || it->second.first != access->firmId) {
                           sendError(res, 404, "Webhook not found.");
                           return;
                       }
                       sendJson(res, 200, Json{{"data", deliveriesOf(it->second.second)}});
                   });
               });

    router.post("/v1/firms/([^/]+)/webhooks",
                [ctx, state, webhookFields](const httplib::Request& req, httplib::Response& res) {
                    ctx->store.run([&](Database& db) {
                        // Changing webhooks needs management rights, whereas reading them and
                        // their deliveries needs membership alone.
                        const auto access = requireFirmManagement(db, req, res, req.matches[1]);
                        if (!access)
                            return;
                        const auto body = readJsonObject(req, res);
                        if (!body)
                            return;
                        FieldErrors errors;
                        webhookFields(*body, false, errors);
                        if (!errors.empty()) {
                            errors.send(res);
                            return;
                        }
                        std::lock_guard lock(state->mutex);
                        const std::int64_t id = state->nextId++;
                        Json row = {{"id", id},
                                    {"url", body->at("url")},
                                    {"events", body->at("events")},
                                    {"is_active", body->value("is_active", true)}};
                        // Stored under the id as text although the row carries it as a number; the
                        // path segment of later requests is text and is compared with this key.
                        state->webhooks[std::to_string(id)] = {access->firmId, row};
                        // The signing secret appears in this answer and is not stored. Later lists
                        // and the answer to a PATCH come from the row, which lacks it.
                        sendJson(res, 201, Json{{"data", row}, {"secret", "whsec_" + randomHex(16)}});
                    });
                });

    // The webhook of the path within the manager's firm, or none (answered 404).
    auto findWebhook = [state](const FirmMembership& access, const std::string& id, httplib::Response& res) -> Json* {
        // Sends the 404 itself, so a caller that gets null just returns. The pointer leads into
        // the map: hold the mutex from before the call until the row is no longer used.
        const auto it = state->webhooks.find(id);
        if (it == state->webhooks.end() || it->second.first != access.firmId) {
            sendError(res, 404, "Webhook not found.");
            return nullptr;
        }
        return &it->second.second;
    };

    router.patch("/v1/firms/([^/]+)/webhooks/([^/]+)",
                 [ctx, state, webhookFields, findWebhook](const httplib::Request& req, httplib::Response& res) {
                     ctx->store.run([&](Database& db) {
                         const auto access = requireFirmManagement(db, req, res, req.matches[1]);
                         if (!access)
                             return;
                         const auto body = readJsonObject(req, res);
                         if (!body)
                             return;
                         FieldErrors errors;
                         // The body is checked before the webhook is looked up, so an invalid body
                         // is reported as such even when the id is unknown.
                         webhookFields(*body, true, errors);
                         if (!errors.empty()) {
                             errors.send(res);
                             return;
                         }
                         std::lock_guard lock(state->mutex);
                         Json* row = findWebhook(*access, req.matches[2], res);
                         if (!row)
                             return;
                         // Copies these three keys and ignores anything else in the body, so a
                         // client cannot overwrite the id. For the older webhook this is also
                         // where "is_active" turns from 1 into a true boolean.
                         for (const char* key : {"url", "events", "is_active"})
                             if (body->contains(key))
                                 (*row)[key] = body->at(key);
                         sendJson(res, 200, Json{{"data", *row}});
                     });
                 });

    router.post("/v1/firms/([^/]+)/webhooks/([^/]+)/test", [ctx, state, findWebhook](const httplib::Request& req,
                                                                                     httplib::Response& res) {
        ctx->store.run([&](Database& db) {
            const auto access = requireFirmManagement(db, req, res, req.matches[1]);
            if (!access)
                return;
            std::lock_guard lock(state->mutex);
            if (!findWebhook(*access, req.matches[2], res))
                return;
            // Nothing is sent to the webhook's url: an existing webhook gets this fixed success,
            // and the delivery is not added to what the deliveries route shows.
            sendJson(
                res, 200,
                Json{{"ok", true},
                     {"status", 200},
                     {"duration_ms", 12},
                     {"event", "webhook.test"},
                     {"delivery",
                      {{"event", "webhook.test"}, {"status", "delivered"}, {"http_status", 200}, {"attempt", 1}}}});
        });
    });

    router.del("/v1/firms/([^/]+)/webhooks/([^/]+)",
               [ctx, state, findWebhook](const httplib::Request& req, httplib::Response& res) {
                   ctx->store.run([&](Database& db) {
                       const auto access = requireFirmManagement(db, req, res, req.matches[1]);
                       if (!access)
                           return;
                       std::lock_guard lock(state->mutex);
                       // Called for its check of existence and owner; without it the erase below
                       // would also remove another firm's webhook.
                       if (!findWebhook(*access, req.matches[2], res))
                           return;
                       state->webhooks.erase(req.matches[2].str());
                       res.status = 204;
                   });
               });

    // ---- the assistant-protocol connector ----
    router.get("/v1/mcp/status", [ctx, state](const httplib::Request& req, httplib::Response& res) {
        ctx->store.run([&](Database& db) {
            const auto session = requireSession(db, req, res);
            if (!session)
                return;
            auto q = db.prepare(R"sql(
                SELECT f.public_token, f.name, m.role FROM firm_members m JOIN firms f ON f.id = m.firm_id
                WHERE m.user_id = ? AND m.is_active = 1 ORDER BY f.name;)sql");
            q.with(session->userId);
            Json firms = Json::array();
            while (q.step())
                firms.push_back(Json{{"public_token", q.text(0)}, {"name", q.text(1)}, {"role", q.text(2)}});
            // The assistant's reading of each firm: its policy on, the user's level and rights.
            std::lock_guard lock(state->mutex);
            // The first query gives public tokens, but the policies are keyed by the firm's
            // numeric id, so each firm is looked up once more. The rows are changed in place,
            // hence the non-const reference.
            for (Json& firm : firms) {
                auto idq = db.prepare("SELECT id FROM firms WHERE public_token = ?;");
                idq.with(firm.at("public_token").get<std::string>());
                if (!idq.step())
                    continue;
                const Json& policy = state->policyOf(idq.integer(0));
                const std::string role = firm.at("role").get<std::string>();
                // The same value under a second key, beside "public_token".
                firm["token"] = firm.at("public_token");
                firm["enabled"] = policy.value("enabled", false);
                firm["my_role"] = role;
                // Read from the role's entry alone, with "off" for a role the policy does not
                // list. The firm's switch is reported separately as "enabled".
                firm["my_level"] = policy.at("roles").value(role, "off");
                // The same condition as the one the policy's PUT route enforces: managers may read
                // the policy but not change it.
                firm["can_manage"] = role == "admin";
            }
            // "has_access" follows from the memberships: one active membership makes it true,
            // whatever that firm's policy says.
            sendJson(res, 200,
                     Json{{"data",
                           {{"server_url", "https://mcp.kestravon.test/mcp"},
                            {"firms", firms},
                            {"has_access", !firms.empty()},
                            {"independent_dossiers", 0}}}});
        });
    });

    router.get("/v1/mcp/tokens", [ctx, state](const httplib::Request& req, httplib::Response& res) {
        ctx->store.run([&](Database& db) {
            const auto session = requireSession(db, req, res);
            if (!session)
                return;
            std::lock_guard lock(state->mutex);
            // Lets the first list already hold the two seeded tokens. They come first, because new
            // ones are appended.
            state->seedMcp(session->userId);
            Json rows = Json::array();
            for (const McpToken& t : state->mcpTokens)
                if (t.userId == session->userId)
                    rows.push_back(t.row);
            sendJson(res, 200, Json{{"data", rows}});
        });
    });

    router.post("/v1/mcp/tokens", [ctx, state](const httplib::Request& req, httplib::Response& res) {
        ctx->store.run([&](Database& db) {
            const auto session = requireSession(db, req, res);
            if (!session)
                return;
            const auto body = readJsonObject(req, res);
            if (!body)
                return;
            FieldErrors errors;
            const auto name = stringField(*body, "name", errors);
            if (name.value_or("").empty())
                errors.add("name", "The name field is required.");
            // All four keys must be sent, even where null is allowed: "companies": null is
            // accepted, while leaving the key out is an error.
            for (const char* key : {"name", "scopes", "companies", "expires_in_days"})
                if (!body->contains(key))
                    errors.add(key, std::string("The ") + key + " field must be present.");
            if (body->contains("scopes") && !textList(body->at("scopes"), &kScopes))
                errors.add("scopes", "The scopes must be read or read and write.");
            if (body->contains("companies") && !body->at("companies").is_null() && !textList(body->at("companies")))
                errors.add("companies", "The companies must be a list or null.");
            // A missing value becomes null and fails the next test, so leaving the key out reports
            // both the missing field and the range.
            const Json days = body->value("expires_in_days", Json(nullptr));
            // The type is tested first, because get would throw on a text. 1 and 365 are accepted;
            // 0, 366, 30.5 and "30" are refused.
            if (!days.is_number_integer() || days.get<std::int64_t>() < 1 || days.get<std::int64_t>() > 365)
                errors.add("expires_in_days", "The expiry must be between 1 and 365 days.");
            if (!errors.empty()) {
                errors.send(res);
                return;
            }
            std::lock_guard lock(state->mutex);
            // Has to precede the push_back below. Otherwise the new token would count as the
            // user's first, and seedMcp would not add the seeded ones any more.
            state->seedMcp(session->userId);
            // The offset keeps new ids apart from the seeded "mcp_tok_1": with the counter at 1
            // the id is "mcp_tok_101".
            const std::string id = "mcp_tok_" + std::to_string(100 + state->nextId++);
            Json row = {{"id", id},
                        {"name", *name},
                        {"scopes", body->at("scopes")},
                        {"companies", body->at("companies")},
                        {"expires_in_days", days}};
            state->mcpTokens.push_back({id, session->userId, row});
            // As with the API tokens, the token text is given once and is not part of the stored
            // row.
            sendJson(res, 201, Json{{"data", row}, {"token", "kvmcp_" + randomHex(20)}});
        });
    });

    // The pattern takes the whole rest of the path, slashes included, since "legacy/tok 2" is a
    // valid id. The ([^/]+) of the other routes would not match it.
    router.del("/v1/mcp/tokens/(.+)", [ctx, state](const httplib::Request& req, httplib::Response& res) {
        ctx->store.run([&](Database& db) {
            const auto session = requireSession(db, req, res);
            if (!session)
                return;
            std::lock_guard lock(state->mutex);
            // Seeds here too, so that a seeded token can be deleted by a client that has not
            // listed the tokens first.
            state->seedMcp(session->userId);
            auto& list = state->mcpTokens;
            // Both the id and the user must match: the seeded ids occur once for each seeded user,
            // and the id alone could delete someone else's token.
            const auto it = std::find_if(list.begin(), list.end(), [&](const McpToken& t) {
                return t.id == req.matches[1] && t.userId == session->userId;
            });
            if (it == list.end()) {
                sendError(res, 404, "Token not found.");
                return;
            }
            list.erase(it);
            res.status = 204;
        });
    });

    router.get("/v1/firms/([^/]+)/mcp-policy", [ctx, state](const httplib::Request& req, httplib::Response& res) {
        ctx->store.run([&](Database& db) {
            const auto access = requireFirmMembership(db, req, res, req.matches[1]);
            if (!access)
                return;
            std::lock_guard lock(state->mutex);
            // "can_manage" is given twice, inside the policy and beside "data". Both come from the
            // same test of the role, so they agree.
            sendJson(res, 200,
                     Json{{"data",
                           policyAnswer(db, access->firmId, state->policyOf(access->firmId), access->role == "admin")},
                          {"can_manage", access->role == "admin"}});
        });
    });

    router.put("/v1/firms/([^/]+)/mcp-policy", [ctx, state](const httplib::Request& req, httplib::Response& res) {
        ctx->store.run([&](Database& db) {
            const auto access = requireFirmMembership(db, req, res, req.matches[1]);
            if (!access)
                return;
            // Checked before the body is read, so a member who is not an administrator gets the
            // 403 whatever they send.
            if (access->role != "admin") {
                sendError(res, 403, "Only the firm's administrators may change this policy.");
                return;
            }
            const auto body = readJsonObject(req, res);
            if (!body)
                return;
            FieldErrors errors;
            // The checks below depend on this one: with exactly one key, body->begin() is the
            // change itself.
            if (body->size() != 1)
                errors.add("policy", "Send one change at a time.");
            else if (body->contains("enabled") && !body->at("enabled").is_boolean())
                errors.add("enabled", "The enabled field must be true or false.");
            else if (body->contains("roles") || body->contains("overrides")) {
                // Either the roles or the overrides, as text keys with levels. A null is allowed
                // for overrides only, where it removes the exception: {"overrides": {"12": null}}
                // passes and {"roles": {"admin": null}} does not.
                const Json& map = body->begin().value();
                if (!map.is_object())
                    errors.add(body->begin().key(), "The change must be an object.");
                else
                    for (auto it = map.begin(); it != map.end(); ++it)
                        if (!(it.value().is_null() && body->contains("overrides"))
                            && !(it.value().is_string() && kLevels.count(it.value().get<std::string>())))
                            errors.add(body->begin().key(), "The level of " + it.key() + " is invalid.");
            } else if (!body->contains("enabled"))
                errors.add("policy", "Unknown change.");
            if (!errors.empty()) {
                errors.send(res);
                return;
            }
            std::lock_guard lock(state->mutex);
            // A reference, so that the assignments below change the stored policy. By now the body
            // has passed all checks, which means a refused change leaves the policy untouched.
            Json& policy = state->policyOf(access->firmId);
            if (body->contains("enabled"))
                policy["enabled"] = body->at("enabled");
            // The change is merged key by key and does not replace the whole object: {"roles":
            // {"encoder": "write"}} raises the encoder and leaves the other roles as they were.
            for (const char* key : {"roles", "overrides"})
                if (body->contains(key))
                    for (auto it = body->at(key).begin(); it != body->at(key).end(); ++it) {
                        // Reached for overrides alone, as the check above refuses null levels for
                        // roles. Erasing a user who has no override does nothing.
                        if (it.value().is_null())
                            policy[key].erase(it.key());
                        else
                            policy[key][it.key()] = it.value();
                    }
            // The administrator check has been passed, so the right to manage is simply true. The
            // answer carries the levels in force after the change.
            sendJson(res, 200, Json{{"data", policyAnswer(db, access->firmId, policy, true)}});
        });
    });

    // ---- the firm's WinAuditor account ----
    router.get("/v1/firms/([^/]+)/integrations", [ctx, state](const httplib::Request& req, httplib::Response& res) {
        ctx->store.run([&](Database& db) {
            const auto access = requireFirmManagement(db, req, res, req.matches[1]);
            if (!access)
                return;
            std::lock_guard lock(state->mutex);
            const auto it = state->winauditor.find(access->firmId);
            // Copied into an optional because both forms of the answer take one, with an empty
            // optional meaning that nothing is configured.
            const auto account = it == state->winauditor.end() ? std::nullopt : std::optional(it->second);
            // "integrations" is the older form of the same list, still read by older clients.
            sendJson(res, 200,
                     Json{{"items", Json::array({winauditorItem(account),
                                                 Json{{"provider", "exact"}, {"state", {{"configured", false}}}}})},
                          {"integrations", Json::array({winauditorJson(account)})}});
        });
    });

    router.put(
        "/v1/firms/([^/]+)/integrations/winauditor", [ctx, state](const httplib::Request& req, httplib::Response& res) {
            ctx->store.run([&](Database& db) {
                const auto access = requireFirmManagement(db, req, res, req.matches[1]);
                if (!access)
                    return;
                const auto body = readJsonObject(req, res);
                if (!body)
                    return;
                FieldErrors errors;
                const auto name = stringField(*body, "name", errors);
                const auto login = stringField(*body, "login", errors);
                const auto secret = stringField(*body, "secret", errors);
                const auto totp = stringField(*body, "totp_secret", errors);
                if (name.value_or("").empty())
                    errors.add("name", "The name field is required.");
                // Taken before the last checks, since whether the login and the secret are
                // required depends on the account existing. It is held until the save, so no other
                // request can add or delete the account in between.
                std::lock_guard lock(state->mutex);
                const auto it = state->winauditor.find(access->firmId);
                // An update may leave the secret out, because its presence is already on record; a
                // first save may not. The login follows the same rule.
                if (it == state->winauditor.end() && !secret)
                    errors.add("secret", "The secret field is required.");
                if (it == state->winauditor.end() && !login)
                    errors.add("login", "The login field is required.");
                if (!errors.empty()) {
                    errors.send(res);
                    return;
                }
                // Starts from the stored account, so fields left out of the request, and the last
                // test's outcome, keep their values.
                WinAuditorAccount account = it == state->winauditor.end() ? WinAuditorAccount{} : it->second;
                account.name = *name;
                if (login)
                    account.login = login;
                // Once true the flag stays true through later saves; deleting the account is what
                // resets it. hasTotp works the same way.
                account.hasSecret = account.hasSecret || secret.has_value();
                // The length test keeps the subtraction from wrapping around. Of "abcd1234" only
                // "1234" is kept; the secret itself is gone when the handler returns.
                if (secret && secret->size() >= 4)
                    account.secretTail = secret->substr(secret->size() - 4);
                account.hasTotp = account.hasTotp || totp.has_value();
                state->winauditor[access->firmId] = account;
                sendJson(res, 200,
                         Json{{"message", "Compte WinAuditor enregistré."}, {"integration", winauditorJson(account)}});
            });
        });

    router.post("/v1/firms/([^/]+)/integrations/winauditor/test", [ctx, state](const httplib::Request& req,
                                                                               httplib::Response& res) {
        ctx->store.run([&](Database& db) {
            const auto access = requireFirmManagement(db, req, res, req.matches[1]);
            if (!access)
                return;
            std::lock_guard lock(state->mutex);
            // No outside service is contacted: the outcome depends on whether an account is stored
            // and on the text of its login.
            const auto it = state->winauditor.find(access->firmId);
            const bool configured = it != state->winauditor.end();
            // A login of the "refused" domain is turned down by WinAuditor.
            const bool refused =
                configured && it->second.login && it->second.login->find("@refuse.") != std::string::npos;
            // Records the outcome for the last_test fields of the integrations list. Without an
            // account there is nothing to attach it to, and `it` must not be dereferenced.
            if (configured) {
                it->second.lastTestOk = !refused;
                it->second.lastTestMessage =
                    refused ? "Identifiants refusés par WinAuditor." : "Connexion à WinAuditor réussie.";
            }
            // A refusal is a result of the test, not a failure of the request, so it is answered
            // 200 with "ok" false.
            if (refused) {
                sendJson(res, 200, Json{{"ok", false}, {"message", "Identifiants refusés par WinAuditor."}});
                return;
            }
            // A missing account is reported in the same way, with "ok" false and a message of its
            // own.
            sendJson(res, 200,
                     Json{{"ok", configured},
                          {"message", configured ? "Connexion à WinAuditor réussie." : "Aucun compte WinAuditor."}});
        });
    });

    router.del("/v1/firms/([^/]+)/integrations/winauditor", [ctx, state](const httplib::Request& req,
                                                                         httplib::Response& res) {
        ctx->store.run([&](Database& db) {
            const auto access = requireFirmManagement(db, req, res, req.matches[1]);
            if (!access)
                return;
            std::lock_guard lock(state->mutex);
            // Erasing by key does nothing when the firm has no account, so a repeated delete gets
            // the same answer. The tail, the flags and the test outcome go with the entry, and the
            // next save counts as a first one again.
            state->winauditor.erase(access->firmId);
            sendJson(res, 200,
                     Json{{"message", "Compte WinAuditor supprimé."}, {"integration", winauditorJson(std::nullopt)}});
        });
    });
}

} // namespace kvts
