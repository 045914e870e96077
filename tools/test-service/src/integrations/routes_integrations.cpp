// A dossier's integrations and the sibling product (Brevalund) seen from the dossier.
//
// The catalogue is fixed (WinAuditor, the file import, one integration still to come); what
// changes while the service runs (activations, settings, interest, the document-sharing
// settings, the client's invitation, the connector's document states) is kept in memory for
// the life of the service, per dossier.
//
// GET    /v1/companies/{c}/integrations                       {"integrations": [...]}
// GET    /v1/companies/{c}/integrations/{slug}/runs?limit=N   {"runs": [...]} (most recent first)
// GET    /v1/companies/{c}/integrations/{slug}/overview
// POST   /v1/companies/{c}/integrations/{slug}/activate       {"config"?, "consent"?} -> {"integration"}
// PATCH  /v1/companies/{c}/integrations/{slug}/config         {"config"} -> {"data": integration}
// POST   /v1/companies/{c}/integrations/{slug}/test           {"ok", "message", "authorize_url"}
// POST   /v1/companies/{c}/integrations/{slug}/sync           {"full"?} or multipart "file" -> {"run", "result"}
// POST   /v1/companies/{c}/integrations/{slug}/action         {"action", "document_id"?}
// GET    /v1/companies/{c}/integrations/{slug}/progress
// POST   /v1/companies/{c}/integrations/{slug}/interest       {"registered": true}
// POST   /v1/companies/{c}/integrations/{slug}/deactivate     -> the integration, bare
// GET    /v1/companies/{c}/integrations/winauditor/documents
// POST   /v1/companies/{c}/integrations/winauditor/documents/send|ignore|retry
// GET    /v1/companies/{c}/carrowby, PUT the same             the document-sharing settings
// POST   /v1/companies/{c}/sync/brevalund                     the counts of what was pulled
// GET    /v1/companies/{c}/brevalund/inventory[.csv]?date&warehouse_id&method
// GET    /v1/companies/{c}/brevalund/payroll?year
// GET    /v1/companies/{c}/brevalund/payroll/{payslip|company}/{id}/file   a PDF
// GET    /v1/companies/{c}/documents/{id}/brevalund-history
// GET    /v1/companies/{c}/brevalund-activation, POST .../send {"email", "locale"}, POST .../revoke
#include "core/database.h"
#include "core/http_util.h"
#include "core/request_log.h"
#include "core/route_access.h"
#include "core/router.h"
#include "core/routes.h"
#include "core/sessions.h"
#include "documents/routes_documents.h"
#include "fiduciary/bank_file_import.h"

#include <httplib.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

namespace kvts {

namespace {

struct IntegrationState {
    bool active = false;
    Json config = Json::object();
    Json consent = nullptr;
    bool interested = false;
};

struct ActivationState {
    std::string status = "none"; // "none", "sent", "revoked"
    std::optional<std::string> email;
    std::optional<std::string> sentAt;
};

// What the routes of this file remember, per dossier id.
struct IntegrationStore {
    std::mutex mutex;
    std::map<std::pair<std::int64_t, std::string>, IntegrationState> integrations;
    std::map<std::int64_t, Json> carrowby;
    std::map<std::int64_t, ActivationState> activations;
    std::map<std::int64_t, std::set<std::string>> ignoredDocuments;
    std::map<std::int64_t, std::set<std::int64_t>> sentDocuments;
};

const std::set<std::string> kSlugs = {"winauditor", "file_import", "banqup"};

Json catalogueEntry(const std::string& slug, const IntegrationState& s)
{
    Json entry;
    if (slug == "winauditor") {
        entry = {{"slug", slug},
                 {"name", "WinAuditor"},
                 {"category", "accounting"},
                 {"description", "Envoie les pièces comptables vers WinAuditor."},
                 {"logo_url", nullptr},
                 {"status", s.active ? "connected" : "available"},
                 {"capabilities", Json::array({"export_documents"})},
                 {"config_schema",
                  Json::array({Json{
                      {"key", "folder"}, {"label", "Dossier WinAuditor"}, {"type", "text"}, {"required", true}}})},
                 {"open_tab", "winauditor"}};
    } else if (slug == "file_import") {
        entry = {{"slug", slug},
                 {"name", "Import de fichier"},
                 {"category", "import"},
                 {"description", "Importe un fichier d'écritures."},
                 {"logo_url", nullptr},
                 {"status", s.active ? "connected" : "available"},
                 {"capabilities", Json::array({"import_entries"})},
                 {"config_schema", Json::array()},
                 {"open_tab", nullptr}};
    } else {
        entry = {{"slug", slug},
                 {"name", "Banqup"},
                 {"category", "einvoicing"},
                 {"description", "Bientôt disponible."},
                 {"logo_url", nullptr},
                 {"status", "coming_soon"},
                 {"capabilities", Json::array()},
                 {"config_schema", Json::array()},
                 {"open_tab", nullptr}};
    }
    if (s.active) {
        Json masked = Json::object();
        for (auto it = s.config.begin(); it != s.config.end(); ++it)
            masked[it.key()] = it.value().is_string() ? it.value() : Json(dumpJson(it.value()));
        entry["connection"] = {
            {"is_active", true},
            {"status", "connected"},
            {"config_masked", masked},
            {"last_sync_at", nullptr},
            {"last_result", nullptr},
            {"consent", s.consent.is_object()
                            ? Json{{"given_at", s.consent.value("given_at", Json(nullptr))}, {"by", "app"}}
                            : Json(nullptr)}};
        entry["actions"] = Json::array({"configure", "sync", "deactivate"});
    } else {
        entry["connection"] = nullptr;
        entry["actions"] = slug == "banqup" ? Json::array({"notify_me"}) : Json::array({"activate"});
    }
    return entry;
}

Json runJson(const std::string& startedAt, const std::string& status, std::int64_t documents)
{
    return {{"started_at", startedAt},
            {"finished_at", status == "running" ? Json(nullptr) : Json(startedAt)},
            {"status", status},
            {"summary", {{"documents", documents}}},
            {"message", status == "error" ? Json("Connexion refusée.") : Json(nullptr)}};
}

std::vector<std::pair<std::int64_t, std::string>> companyDocuments(Database& db, std::int64_t companyId)
{
    auto q = db.prepare("SELECT id, number FROM documents WHERE company_id = ? ORDER BY id LIMIT 5;");
    q.with(companyId);
    std::vector<std::pair<std::int64_t, std::string>> out;
    while (q.step())
        out.push_back({q.integer(0), q.textOrNull(1).value_or("")});
    return out;
}

std::string csvEscape(const std::string& s) { return "\"" + s + "\""; }

class Routes {
public:
    Routes(Router& router, RouteContext& context) : m_router(router), m_context(context) {}

    void add();

private:
    // Routes of one dossier: the first capture is its token.
    void company(void (Router::*method)(const std::string&, Router::Handler), const std::string& tail, DossierRoute h)
    {
        (m_router.*method)("/v1/companies/([^/]+)" + tail, withDossier(m_context.store, std::move(h)));
    }

    // Routes of one integration of the catalogue: the second capture is its slug.
    void integration(void (Router::*method)(const std::string&, Router::Handler), const std::string& tail,
                     std::function<void(Database&, const DossierContext&, const std::string&, const httplib::Request&,
                                        httplib::Response&)>
                         h)
    {
        company(method, "/integrations/([a-z_]+)" + tail,
                [h](Database& db, const DossierContext& access, const httplib::Request& req, httplib::Response& res) {
                    const std::string slug = req.matches[2];
                    if (!kSlugs.count(slug)) {
                        sendError(res, 404, "Integration not found.");
                        return;
                    }
                    h(db, access, slug, req, res);
                });
    }

    Router& m_router;
    RouteContext& m_context;
    std::shared_ptr<IntegrationStore> m_state = std::make_shared<IntegrationStore>();
};

void Routes::add()
{
    auto state = m_state;
    auto stateOf = [state](std::int64_t companyId, const std::string& slug) -> IntegrationState& {
        return state->integrations[{companyId, slug}];
    };

    // ---- the catalogue and the runs ----
    company(&Router::get, "/integrations",
            [state, stateOf](Database&, const DossierContext& a, const httplib::Request&, httplib::Response& res) {
                std::lock_guard lock(state->mutex);
                Json list = Json::array();
                for (const char* slug : {"winauditor", "file_import", "banqup"})
                    list.push_back(catalogueEntry(slug, stateOf(a.companyId, slug)));
                sendJson(res, 200, Json{{"integrations", list}});
            });

    integration(&Router::get, "/runs",
                [](Database&, const DossierContext&, const std::string& slug, const httplib::Request& req,
                   httplib::Response& res) {
                    std::size_t limit = 20;
                    if (req.has_param("limit"))
                        limit = static_cast<std::size_t>(std::max(0, std::atoi(req.get_param_value("limit").c_str())));
                    Json runs = Json::array();
                    if (slug == "winauditor") {
                        runs.push_back(runJson("2025-03-04T09:15:00Z", "success", 12));
                        runs.push_back(runJson("2025-03-03T09:15:00Z", "error", 0));
                        runs.push_back(runJson("2025-03-02T09:15:00Z", "success", 4));
                    }
                    while (runs.size() > limit)
                        runs.erase(runs.size() - 1);
                    sendJson(res, 200, Json{{"runs", runs}});
                });

    integration(&Router::get, "/overview",
                [state, stateOf](Database&, const DossierContext& a, const std::string& slug, const httplib::Request&,
                                 httplib::Response& res) {
                    std::lock_guard lock(state->mutex);
                    const auto& s = stateOf(a.companyId, slug);
                    sendJson(res, 200,
                             Json{{"slug", slug},
                                  {"connected", s.active},
                                  {"last_run", slug == "winauditor" ? runJson("2025-03-04T09:15:00Z", "success", 12)
                                                                    : Json(nullptr)},
                                  {"stats", {{"documents_sent", slug == "winauditor" ? 16 : 0}, {"pending", 2}}}});
                });

    // ---- activation and settings ----
    integration(&Router::post, "/activate",
                [state, stateOf](Database&, const DossierContext& a, const std::string& slug,
                                 const httplib::Request& req, httplib::Response& res) {
                    const auto body = readJsonObject(req, res);
                    if (!body)
                        return;
                    if (slug == "banqup") {
                        sendError(res, 422, "This integration is not available yet.", "coming_soon");
                        return;
                    }
                    const Json config = body->value("config", Json::object());
                    if (!config.is_object()) {
                        FieldErrors errors;
                        errors.add("config", "The config must be an object.");
                        errors.send(res);
                        return;
                    }
                    std::lock_guard lock(state->mutex);
                    auto& s = stateOf(a.companyId, slug);
                    s.active = true;
                    s.config = config;
                    s.consent = body->value("consent", Json(nullptr));
                    sendJson(res, 200, Json{{"integration", catalogueEntry(slug, s)}});
                });

    integration(&Router::patch, "/config",
                [state, stateOf](Database&, const DossierContext& a, const std::string& slug,
                                 const httplib::Request& req, httplib::Response& res) {
                    const auto body = readJsonObject(req, res);
                    if (!body)
                        return;
                    if (!body->contains("config") || !body->at("config").is_object()) {
                        FieldErrors errors;
                        errors.add("config", "The config must be an object.");
                        errors.send(res);
                        return;
                    }
                    std::lock_guard lock(state->mutex);
                    auto& s = stateOf(a.companyId, slug);
                    if (!s.active) {
                        sendError(res, 409, "The integration is not active.", "not_active");
                        return;
                    }
                    s.config = body->at("config");
                    sendJson(res, 200, Json{{"data", catalogueEntry(slug, s)}});
                });

    integration(&Router::post, "/deactivate",
                [state, stateOf](Database&, const DossierContext& a, const std::string& slug, const httplib::Request&,
                                 httplib::Response& res) {
                    std::lock_guard lock(state->mutex);
                    auto& s = stateOf(a.companyId, slug);
                    s = IntegrationState{};
                    sendJson(res, 200, catalogueEntry(slug, s));
                });

    integration(&Router::post, "/test",
                [state, stateOf](Database&, const DossierContext& a, const std::string& slug, const httplib::Request&,
                                 httplib::Response& res) {
                    std::lock_guard lock(state->mutex);
                    const bool active = stateOf(a.companyId, slug).active;
                    sendJson(res, 200,
                             Json{{"ok", active},
                                  {"message", active ? "Connexion établie." : "L'intégration n'est pas activée."},
                                  {"authorize_url", nullptr}});
                });

    integration(&Router::post, "/interest",
                [state, stateOf](Database&, const DossierContext& a, const std::string& slug, const httplib::Request&,
                                 httplib::Response& res) {
                    std::lock_guard lock(state->mutex);
                    stateOf(a.companyId, slug).interested = true;
                    sendJson(res, 200, Json{{"registered", true}});
                });

    // ---- runs, actions and their progress ----
    integration(
        &Router::post, "/sync",
        [state, stateOf](Database& db, const DossierContext& a, const std::string& slug, const httplib::Request& req,
                         httplib::Response& res) {
            Json result = Json::object();
            if (req.is_multipart_form_data()) {
                if (!req.has_file("file")) {
                    FieldErrors errors;
                    errors.add("file", "The file field is required.");
                    errors.send(res);
                    return;
                }
                const auto file = req.get_file_value("file");
                if (slug == "file_import") {
                    std::lock_guard lock(state->mutex);
                    if (!stateOf(a.companyId, slug).active) {
                        sendError(res, 409, "Bank file import is not activated for this dossier.", "not_connected");
                        return;
                    }
                }
                result = {{"documents", 1}, {"message", clientFileName(file.filename) + " importé."}};
                // A statement file: its statements, and each movement a bank transaction of
                // the dossier unless one just like it is there already.
                if (const auto read = slug == "file_import" ? readStatementFile(file.content) : std::nullopt) {
                    std::int64_t created = 0;
                    std::int64_t duplicates = 0;
                    // A movement is known by its account, day, amount and communication.
                    const auto keyOf = [](const Json& line) {
                        const auto said = line.find("communication");
                        return line.value("account_iban", "") + "|" + line.value("value_date", "") + "|"
                               + dumpJson(line.value("amount", Json())) + "|"
                               + (said != line.end() && said->is_string() ? said->get<std::string>() : std::string());
                    };
                    std::set<std::string> known;
                    for (const auto& kept : keptOfCompany(db, "bank_transaction", a.companyId))
                        known.insert(keyOf(kept.body));
                    for (const Json& movement : read->movements) {
                        const Json amount = money(movement["cents"].get<std::int64_t>());
                        const Json communication = movement["communication"].get<std::string>().empty()
                                                       ? Json(nullptr)
                                                       : movement["communication"];
                        const std::string key = keyOf(Json{{"account_iban", movement["account_iban"]},
                                                           {"value_date", movement["value_date"]},
                                                           {"amount", amount},
                                                           {"communication", communication}});
                        if (!known.insert(key).second) {
                            ++duplicates;
                            continue;
                        }
                        Json line = {{"amount", amount},
                                     {"currency", "EUR"},
                                     {"value_date", movement["value_date"]},
                                     {"journal", nullptr},
                                     {"account_iban", movement["account_iban"]},
                                     {"counterpart_name", nullptr},
                                     {"counterpart_iban", nullptr},
                                     {"communication", communication},
                                     {"description", "Import " + clientFileName(file.filename)},
                                     {"status", "pending"},
                                     {"payload", {{"file_import", clientFileName(file.filename)}}},
                                     {"links", Json::array()},
                                     {"matched_entry", nullptr},
                                     {"match_confidence", nullptr},
                                     {"match_reason", nullptr},
                                     {"booked_account", nullptr},
                                     {"journal_entry_id", nullptr},
                                     {"journal_entry", nullptr}};
                        keepRecord(db, "bank_transaction", a.companyId, std::nullopt, std::move(line));
                        ++created;
                    }
                    Json warnings = Json::array();
                    Json errors = Json::array();
                    for (const Json& statement : read->statements)
                        if (statement.value("balance_ok", true) == false)
                            errors.push_back("Extrait " + dumpJson(statement["sequence"])
                                             + " : le solde final ne correspond pas aux mouvements.");
                    if (duplicates > 0)
                        warnings.push_back(std::to_string(duplicates) + " mouvement(s) déjà importé(s).");
                    result["kind"] = read->kind;
                    result["transactions_created"] = created;
                    result["transactions_duplicates"] = duplicates;
                    result["statements"] = read->statements;
                    result["errors"] = errors;
                    result["warnings"] = warnings;
                }
            } else {
                const auto body = readJsonObject(req, res);
                if (!body)
                    return;
                const bool full = body->contains("full") && body->at("full") == true;
                result = {{"documents", full ? 42 : 3},
                          {"message", full ? "Synchronisation complète." : "Synchronisation."}};
            }
            Json run = runJson("2025-03-05T10:00:00Z", "success", result.at("documents").get<std::int64_t>());
            sendJson(res, 200, Json{{"run", run}, {"result", result}, {"slug", slug}});
        });

    integration(&Router::post, "/action",
                [](Database&, const DossierContext&, const std::string& slug, const httplib::Request& req,
                   httplib::Response& res) {
                    const auto body = readJsonObject(req, res);
                    if (!body)
                        return;
                    FieldErrors errors;
                    const auto action = stringField(*body, "action", errors);
                    if (action.value_or("").empty())
                        errors.add("action", "The action field is required.");
                    if (!errors.empty()) {
                        errors.send(res);
                        return;
                    }
                    sendJson(res, 200,
                             Json{{"status", "started"},
                                  {"slug", slug},
                                  {"action", *action},
                                  {"document_id", body->value("document_id", Json(nullptr))},
                                  {"job_id", "job-" + slug + "-1"}});
                });

    integration(
        &Router::get, "/progress",
        [](Database&, const DossierContext&, const std::string& slug, const httplib::Request&, httplib::Response& res) {
            sendJson(res, 200, Json{{"slug", slug}, {"running", false}, {"done", 3}, {"total", 3}});
        });

    // ---- the accounting-software connector's documents ----
    company(&Router::get, "/integrations/winauditor/documents",
            [state](Database& db, const DossierContext& a, const httplib::Request&, httplib::Response& res) {
                std::lock_guard lock(state->mutex);
                Json documents = Json::array();
                for (const auto& [id, number] : companyDocuments(db, a.companyId)) {
                    const std::string key = "doc-" + std::to_string(id);
                    const char* status = state->ignoredDocuments[a.companyId].count(key) ? "ignored"
                                         : state->sentDocuments[a.companyId].count(id)   ? "sent"
                                                                                         : "pending";
                    documents.push_back(Json{{"key", key}, {"id", id}, {"number", number}, {"status", status}});
                }
                sendJson(res, 200, Json{{"documents", documents}});
            });

    company(&Router::post, "/integrations/winauditor/documents/send",
            [state](Database&, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
                const auto body = readJsonObject(req, res);
                if (!body)
                    return;
                const Json ids = body->value("rq_ids", Json(nullptr));
                if (!ids.is_array()) {
                    FieldErrors errors;
                    errors.add("rq_ids", "The rq ids must be a list.");
                    errors.send(res);
                    return;
                }
                std::lock_guard lock(state->mutex);
                std::int64_t sent = 0;
                for (const Json& id : ids)
                    if (id.is_number_integer()) {
                        state->sentDocuments[a.companyId].insert(id.get<std::int64_t>());
                        ++sent;
                    }
                sendJson(res, 200, Json{{"sent", sent}, {"failed", 0}});
            });

    company(&Router::post, "/integrations/winauditor/documents/ignore",
            [state](Database&, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
                const auto body = readJsonObject(req, res);
                if (!body)
                    return;
                const Json keys = body->value("keys", Json(nullptr));
                if (!keys.is_array() || !body->contains("ignored") || !body->at("ignored").is_boolean()) {
                    FieldErrors errors;
                    errors.add("keys", "A list of keys and an ignored flag are required.");
                    errors.send(res);
                    return;
                }
                const bool ignored = body->at("ignored").get<bool>();
                std::lock_guard lock(state->mutex);
                auto& set = state->ignoredDocuments[a.companyId];
                for (const Json& k : keys)
                    if (k.is_string()) {
                        if (ignored)
                            set.insert(k.get<std::string>());
                        else
                            set.erase(k.get<std::string>());
                    }
                sendJson(res, 200, Json{{"updated", keys.size()}, {"ignored", ignored}});
            });

    company(&Router::post, "/integrations/winauditor/documents/retry",
            [](Database&, const DossierContext&, const httplib::Request& req, httplib::Response& res) {
                const auto body = readJsonObject(req, res);
                if (!body)
                    return;
                if (!body->contains("id") || !body->at("id").is_number_integer()) {
                    FieldErrors errors;
                    errors.add("id", "The id field is required.");
                    errors.send(res);
                    return;
                }
                sendJson(res, 200, Json{{"retried", true}, {"id", body->at("id")}});
            });

    // ---- the document-sharing settings ----
    company(&Router::get, "/carrowby",
            [state](Database&, const DossierContext& a, const httplib::Request&, httplib::Response& res) {
                std::lock_guard lock(state->mutex);
                auto it = state->carrowby.find(a.companyId);
                sendJson(res, 200,
                         it != state->carrowby.end() ? it->second
                                                     : Json{{"enabled", false},
                                                            {"share_sales", true},
                                                            {"share_purchases", false},
                                                            {"recipients", Json::array()}});
            });

    company(&Router::put, "/carrowby",
            [state](Database&, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
                const auto body = readJsonObject(req, res);
                if (!body)
                    return;
                std::lock_guard lock(state->mutex);
                state->carrowby[a.companyId] = *body;
                sendJson(res, 200, *body);
            });

    // ---- the sibling product ----
    company(&Router::post, "/sync/brevalund",
            [](Database&, const DossierContext&, const httplib::Request& req, httplib::Response& res) {
                if (!req.body.empty()) {
                    sendError(res, 400, "This call takes no body.");
                    return;
                }
                sendJson(res, 200,
                         Json{{"documents", 2}, {"bank_transactions", 5}, {"fixed_assets", 1}, {"coalesced", nullptr}});
            });

    auto inventoryQuery = [](const httplib::Request& req, httplib::Response& res) -> std::optional<Json> {
        FieldErrors errors;
        const std::string date = req.get_param_value("date");
        const std::string method = req.get_param_value("method");
        if (date.size() != 10)
            errors.add("date", "The date must be a date of the form YYYY-MM-DD.");
        if (method != "wac" && method != "last")
            errors.add("method", "The selected method is invalid.");
        if (!errors.empty()) {
            errors.send(res);
            return std::nullopt;
        }
        return Json{{"date", date},
                    {"method", method},
                    {"warehouse_id",
                     req.has_param("warehouse_id") ? Json(req.get_param_value("warehouse_id")) : Json(nullptr)}};
    };

    company(&Router::get, "/brevalund/inventory",
            [inventoryQuery](Database&, const DossierContext&, const httplib::Request& req, httplib::Response& res) {
                auto answer = inventoryQuery(req, res);
                if (!answer)
                    return;
                (*answer)["warehouses"] = Json::array(
                    {Json{{"id", "1"}, {"name", "Entrepôt principal"}}, Json{{"id", "2"}, {"name", "Dépôt Namur"}}});
                (*answer)["items"] = Json::array({Json{{"sku", "FAR-25"},
                                                       {"name", "Farine T55 25 kg"},
                                                       {"quantity", 40},
                                                       {"unit_cost", 18.5},
                                                       {"value", 740}},
                                                  Json{{"sku", "BEU-10"},
                                                       {"name", "Beurre 10 kg"},
                                                       {"quantity", 6},
                                                       {"unit_cost", 64.2},
                                                       {"value", 385.2}}});
                (*answer)["total_value"] = 1125.2;
                sendJson(res, 200, *answer);
            });

    company(&Router::get, "/brevalund/inventory\\.csv",
            [inventoryQuery](Database&, const DossierContext&, const httplib::Request& req, httplib::Response& res) {
                auto answer = inventoryQuery(req, res);
                if (!answer)
                    return;
                std::string csv = "sku;name;quantity;unit_cost;value\n";
                csv += "FAR-25;" + csvEscape("Farine T55 25 kg") + ";40;18.50;740.00\n";
                csv += "BEU-10;" + csvEscape("Beurre 10 kg") + ";6;64.20;385.20\n";
                res.status = 200;
                res.set_content(csv, "text/csv; charset=utf-8");
            });

    company(&Router::get, "/brevalund/payroll",
            [](Database&, const DossierContext&, const httplib::Request& req, httplib::Response& res) {
                const int year = std::atoi(req.get_param_value("year").c_str());
                if (year < 2000 || year > 2100) {
                    FieldErrors errors;
                    errors.add("year", "The year field is required.");
                    errors.send(res);
                    return;
                }
                const std::string y = std::to_string(year);
                sendJson(
                    res, 200,
                    Json{{"year", year},
                         {"employees", Json::array({Json{{"id", 7}, {"name", "Lucie Marchal"}}})},
                         {"payslips", Json::array({Json{{"id", 11}, {"employee_id", 7}, {"period", y + "-01"}},
                                                   Json{{"id", 12}, {"employee_id", 7}, {"period", y + "-02"}}})},
                         {"company_documents", Json::array({Json{{"id", 21}, {"label", "Compte individuel " + y}}})}});
            });

    company(&Router::get, "/brevalund/payroll/([a-z]+)/(\\d+)/file",
            [](Database&, const DossierContext&, const httplib::Request& req, httplib::Response& res) {
                const std::string kind = req.matches[2];
                const std::string id = req.matches[3];
                if ((kind != "payslip" && kind != "company") || (kind == "payslip" && id != "11" && id != "12")
                    || (kind == "company" && id != "21")) {
                    sendError(res, 404, "Document not found.");
                    return;
                }
                res.status = 200;
                res.set_content("%PDF-1.4\n% " + kind + " " + id + "\n%%EOF\n", "application/pdf");
            });

    company(&Router::get, "/documents/(\\d+)/brevalund-history",
            [](Database& db, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
                const std::int64_t documentId = std::stoll(req.matches[2]);
                auto q = db.prepare("SELECT origin, created_at FROM documents WHERE id = ? AND company_id = ?;");
                if (!q.with(documentId, a.companyId).step()) {
                    sendError(res, 404, "Document not found.");
                    return;
                }
                sendJson(res, 200,
                         Json{{"document_id", documentId},
                              {"origin", q.text(0)},
                              {"brevalund_document_id", "BRV-DOC-" + std::to_string(documentId)},
                              {"events",
                               Json::array({Json{{"at", q.text(1)}, {"event", "created"}, {"side", "brevalund"}},
                                            Json{{"at", q.text(1)}, {"event", "received"}, {"side", "kestravon"}}})}});
            });

    // ---- the client's invitation to the sibling product ----
    auto activationJson = [](const ActivationState& s, std::optional<std::string> message) {
        Json out = {{"status", s.status},
                    {"email", s.email ? Json(*s.email) : Json(nullptr)},
                    {"sent_at", s.sentAt ? Json(*s.sentAt) : Json(nullptr)},
                    {"can_send", s.status != "sent"}};
        if (message)
            out["message"] = *message;
        return out;
    };

    company(
        &Router::get, "/brevalund-activation",
        [state, activationJson](Database&, const DossierContext& a, const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(state->mutex);
            sendJson(res, 200, activationJson(state->activations[a.companyId], std::nullopt));
        });

    company(&Router::post, "/brevalund-activation/send",
            [state, activationJson](Database&, const DossierContext& a, const httplib::Request& req,
                                    httplib::Response& res) {
                const auto body = readJsonObject(req, res);
                if (!body)
                    return;
                FieldErrors errors;
                const auto email = stringField(*body, "email", errors);
                const auto locale = stringField(*body, "locale", errors);
                if (email.value_or("").find('@') == std::string::npos)
                    errors.add("email", "The email must be a valid email address.");
                if (!locale || !std::set<std::string>{"fr", "nl", "en", "de"}.count(*locale))
                    errors.add("locale", "The selected locale is invalid.");
                if (!errors.empty()) {
                    errors.send(res);
                    return;
                }
                std::lock_guard lock(state->mutex);
                auto& s = state->activations[a.companyId];
                s = ActivationState{"sent", *email, nowIso()};
                sendJson(res, 200, activationJson(s, "Invitation envoyée à " + *email + "."));
            });

    company(
        &Router::post, "/brevalund-activation/revoke",
        [state, activationJson](Database&, const DossierContext& a, const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(state->mutex);
            auto& s = state->activations[a.companyId];
            if (s.status != "sent") {
                sendError(res, 409, "No invitation is pending.", "no_invitation");
                return;
            }
            s.status = "revoked";
            sendJson(res, 200, activationJson(s, "Invitation retirée."));
        });
}

} // namespace

void registerIntegrationRoutes(Router& router, RouteContext& context) { Routes(router, context).add(); }

} // namespace kvts
