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
// GET    /v1/account/deletion                  {"status": "none" | "scheduled"}
// POST   /v1/account/deletion                  {"confirm" = "DELETE", "platform"} -> {"status": "scheduled", ...}
// GET|PUT /v1/firms/{firm}/device-security     {"require_device_approval"} (PUT: managers only)
// GET    /v1/firms/{firm}/security/sessions?days  {"data": sessions of the firm's members}
// DELETE /v1/firms/{firm}/security/sessions/{id}
// POST   /v1/firms/{firm}/security/members/{id}/sign-out -> {"signed_out"}
// PUT    /v1/me/profile                        {"name", "phone", "phone_country"} -> the CurrentUser
// GET|PUT /v1/me/timezone                      {"timezone"}
// GET|PUT /v1/me/ui-preferences                {"preferences": object}; PUT merges top-level keys
// GET    /v1/mobile/overview                   counts of the home screen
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
    std::map<std::int64_t, std::map<std::string, std::string>> devices; // user -> device id -> name
    std::map<std::int64_t, std::string> timezones;
    std::map<std::int64_t, Json> uiPreferences;
    std::map<std::int64_t, std::string> deletion;
    std::map<std::int64_t, bool> firmDeviceApproval;
    std::set<std::int64_t> deviceSecurity;
};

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

int closeSessionsOf(Database& db, std::int64_t userId, std::int64_t keepSession)
{
    auto q = db.prepare("DELETE FROM sessions WHERE user_id = ? AND id <> ?");
    q.with(userId, keepSession).run();
    return db.changes();
}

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

Router::Handler signedIn(RouteContext& context, SessionHandler handler)
{
    return [&context, handler](const Req& req, Res& res) {
        context.store.run([&](Database& db) {
            if (const auto session = requireSession(db, req, res))
                handler(db, *session, req, res);
        });
    };
}

void passwordCheck(Database& db, const Session& s, const Json& body, FieldErrors& errors)
{
    const auto password = stringField(body, "password", errors);
    if (!password || password->empty())
        errors.add("password", "The password field is required.");
    else if (!passwordMatches(db, s.userId, *password))
        errors.add("password", "The password is incorrect.");
}

void registerDeviceRoutes(Router& router, RouteContext& context, std::shared_ptr<AccountState> state)
{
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
                    const auto title = body->find("device_title");
                    state->devices[s.userId][*id] =
                        title != body->end() && title->is_string() ? title->get<std::string>() : name.value_or("");
                    sendJson(res, 200, Json{{"registered", true}, {"device_id", *id}});
                }));
    router.get("/v1/account/devices", signedIn(context, [state](Database& db, const Session& s, const Req&, Res& res) {
                   Json devices = Json::array();
                   for (const auto& [id, name] : state->devices[s.userId])
                       devices.push_back(Json{{"id", id}, {"name", name}});
                   sendJson(res, 200,
                            Json{{"data", devices},
                                 {"sessions", sessionsOf(db, s.userId, s.id)},
                                 {"device_security", state->deviceSecurity.count(s.userId) > 0}});
               }));
    router.post("/v1/account/devices/sign-out-others",
                signedIn(context, [](Database& db, const Session& s, const Req&, Res& res) {
                    sendJson(res, 200, Json{{"signed_out", closeSessionsOf(db, s.userId, s.id)}});
                }));
    router.post("/v1/account/devices/current/trust",
                signedIn(context, [](Database& db, const Session& s, const Req& req, Res& res) {
                    const auto body = readJsonObject(req, res);
                    if (!body)
                        return;
                    FieldErrors errors;
                    passwordCheck(db, s, *body, errors);
                    if (!errors.empty())
                        return errors.send(res);
                    sendJson(res, 200, Json{{"trusted", true}});
                }));
    router.patch("/v1/account/devices/([^/]+)",
                 signedIn(context, [state](Database&, const Session& s, const Req& req, Res& res) {
                     auto& mine = state->devices[s.userId];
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
                   passwordCheck(db, s, *body, errors);
                   if (!errors.empty())
                       return errors.send(res);
                   if (enabled->get<bool>())
                       state->deviceSecurity.insert(s.userId);
                   else
                       state->deviceSecurity.erase(s.userId);
                   sendJson(res, 200, Json{{"enabled", enabled->get<bool>()}});
               }));
}

void registerSessionRoutes(Router& router, RouteContext& context, std::shared_ptr<AccountState> state)
{
    const auto options = [](const Req&, Res& res) {
        sendJson(res, 200,
                 Json{{"challenge_id", "pk-challenge-1"},
                      {"publicKey", Json{{"challenge", "Y2hhbGxlbmdl"}, {"rpId", "127.0.0.1"}, {"timeout", 60000}}}});
    };
    router.post(
        "/v1/account/passkeys/register/options",
        signedIn(context, [options](Database&, const Session&, const Req& req, Res& res) { options(req, res); }));
    router.post("/v1/auth/passkeys/login/options", options);
    router.get("/v1/account/passkeys", signedIn(context, [](Database&, const Session&, const Req&, Res& res) {
                   sendJson(res, 200, Json{{"data", Json::array()}});
               }));
    router.del("/v1/account/passkeys/(\\d+)",
               signedIn(context, [](Database&, const Session&, const Req&, Res& res) { sendError(res, 404); }));
    router.get("/v1/account/login-history",
               signedIn(context, [](Database& db, const Session& s, const Req& req, Res& res) {
                   Json all = sessionsOf(db, s.userId, s.id);
                   std::size_t limit = 50;
                   if (req.has_param("limit"))
                       limit = static_cast<std::size_t>(std::max(1, std::atoi(req.get_param_value("limit").c_str())));
                   Json page = Json::array();
                   for (std::size_t i = 0; i < all.size() && i < limit; ++i)
                       page.push_back(all[i]);
                   sendJson(res, 200, Json{{"data", page}});
               }));
    router.del("/v1/account/sessions/(\\d+)",
               signedIn(context, [](Database& db, const Session& s, const Req& req, Res& res) {
                   auto q = db.prepare("DELETE FROM sessions WHERE id = ? AND user_id = ?");
                   q.with(std::stoll(req.matches[1].str()), s.userId).run();
                   if (db.changes() == 0)
                       return sendError(res, 404);
                   sendJson(res, 200, Json{{"message", "Session ended."}});
               }));
    router.post("/v1/account/sessions/sign-out-all",
                signedIn(context, [](Database& db, const Session& s, const Req&, Res& res) {
                    const int others = closeSessionsOf(db, s.userId, s.id);
                    closeSession(db, s.id);
                    sendJson(res, 200, Json{{"signed_out", others + 1}});
                }));
    router.get("/v1/account/deletion", signedIn(context, [state](Database&, const Session& s, const Req&, Res& res) {
                   const auto it = state->deletion.find(s.userId);
                   sendJson(res, 200, Json{{"status", it == state->deletion.end() ? "none" : it->second}});
               }));
    router.post("/v1/account/deletion",
                signedIn(context, [state](Database&, const Session& s, const Req& req, Res& res) {
                    const auto body = readJsonObject(req, res);
                    if (!body)
                        return;
                    FieldErrors errors;
                    const auto confirm = stringField(*body, "confirm", errors);
                    if (confirm != std::optional<std::string>("DELETE"))
                        errors.add("confirm", "Type DELETE to confirm.");
                    if (!errors.empty())
                        return errors.send(res);
                    state->deletion[s.userId] = "scheduled";
                    sendJson(res, 200, Json{{"status", "scheduled"}, {"scheduled_for", "2099-01-01"}});
                }));
}

void registerFirmSecurityRoutes(Router& router, RouteContext& context, std::shared_ptr<AccountState> state)
{
    router.get("/v1/firms/([^/]+)/device-security", [&context, state](const Req& req, Res& res) {
        context.store.run([&](Database& db) {
            if (const auto m = requireFirmMembership(db, req, res, req.matches[1].str()))
                sendJson(res, 200, Json{{"require_device_approval", state->firmDeviceApproval[m->firmId]}});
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
            state->firmDeviceApproval[m->firmId] = v->get<bool>();
            sendJson(res, 200, Json{{"require_device_approval", v->get<bool>()}});
        });
    });
    router.get("/v1/firms/([^/]+)/security/sessions", [&context](const Req& req, Res& res) {
        context.store.run([&](Database& db) {
            const auto m = requireFirmManagement(db, req, res, req.matches[1].str());
            if (!m)
                return;
            auto q = db.prepare(R"sql(
                SELECT s.id, u.id, u.name, s.device_name, s.last_used_at FROM sessions s
                JOIN firm_members f ON f.user_id = s.user_id AND f.firm_id = ? JOIN users u ON u.id = s.user_id
                ORDER BY s.id)sql");
            q.with(m->firmId);
            Json rows = Json::array();
            while (q.step())
                rows.push_back(Json{{"id", q.integer(0)},
                                    {"user_id", q.integer(1)},
                                    {"user_name", q.text(2)},
                                    {"device_name", q.textOrNull(3) ? Json(*q.textOrNull(3)) : Json()},
                                    {"last_used_at", q.text(4)}});
            const std::string days = req.has_param("days") ? req.get_param_value("days") : "30";
            sendJson(res, 200, Json{{"days", std::atoi(days.c_str())}, {"data", rows}});
        });
    });
    router.del("/v1/firms/([^/]+)/security/sessions/(\\d+)", [&context](const Req& req, Res& res) {
        context.store.run([&](Database& db) {
            const auto m = requireFirmManagement(db, req, res, req.matches[1].str());
            if (!m)
                return;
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
                   if (name && name->empty())
                       errors.add("name", "The name field is required.");
                   if (!errors.empty())
                       return errors.send(res);
                   if (name) {
                       auto q = db.prepare("UPDATE users SET name = ? WHERE id = ?");
                       q.with(*name, s.userId).run();
                   }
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
                   if (!zone || zone->find('/') == std::string::npos)
                       errors.add("timezone", "The timezone must be a valid zone.");
                   if (!errors.empty())
                       return errors.send(res);
                   state->timezones[s.userId] = *zone;
                   sendJson(res, 200, Json{{"timezone", *zone}});
               }));
    router.get(
        "/v1/me/ui-preferences", signedIn(context, [state](Database&, const Session& s, const Req&, Res& res) {
            const auto it = state->uiPreferences.find(s.userId);
            sendJson(res, 200, Json{{"preferences", it == state->uiPreferences.end() ? Json::object() : it->second}});
        }));
    router.put("/v1/me/ui-preferences",
               signedIn(context, [state](Database&, const Session& s, const Req& req, Res& res) {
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
                   if (!stored.is_object())
                       stored = Json::object();
                   for (auto it = prefs->begin(); it != prefs->end(); ++it)
                       stored[it.key()] = it.value();
                   sendJson(res, 200, Json{{"preferences", stored}});
               }));
    router.get("/v1/mobile/overview", signedIn(context, [](Database& db, const Session& s, const Req&, Res& res) {
                   auto q = db.prepare(R"sql(
            SELECT COUNT(*) FROM companies c JOIN firm_members f ON f.firm_id = c.firm_id WHERE f.user_id = ?)sql");
                   q.with(s.userId);
                   const std::int64_t dossiers = q.step() ? q.integer(0) : 0;
                   sendJson(res, 200, Json{{"dossiers", dossiers}, {"unread_messages", 0}, {"open_tasks", 0}});
               }));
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

std::string param(const Req& req, const char* key)
{
    return req.has_param(key) ? req.get_param_value(key) : std::string();
}

void registerAuditRoutes(Router& router, RouteContext& context)
{
    const auto auditQuery = [](const Req& req) {
        AuditTrailQuery q;
        const auto text = [&](const char* key) -> std::optional<std::string> {
            const std::string value = param(req, key);
            return value.empty() ? std::nullopt : std::optional<std::string>(value);
        };
        q.family = text("family");
        q.search = text("q");
        q.from = text("from");
        q.to = text("to");
        if (const auto user = text("user_id"))
            q.userId = std::atoll(user->c_str());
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
                   if (!host || !host->isRunning())
                       return sendError(res, 503);
                   sendJson(res, 200, Json{{"url", host->sign(url)}, {"expires_in", 300}});
               }));
}

} // namespace

void registerAccountRoutes(Router& router, RouteContext& context)
{
    auto state = std::make_shared<AccountState>();
    registerDeviceRoutes(router, context, state);
    registerSessionRoutes(router, context, state);
    registerFirmSecurityRoutes(router, context, state);
    registerPreferenceRoutes(router, context, state);
    registerAuditRoutes(router, context);
}

} // namespace kvts
