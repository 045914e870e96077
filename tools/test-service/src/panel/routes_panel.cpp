// The quick panel's overview: the signed-in user, the firms he belongs to and every dossier he
// may open, with the counters the panel's tiles add up. The counters are made up from the
// dossier's token, so each dossier keeps its own from one answer to the next; the dossier with
// the smallest id has the service's odd types (a counter written as a fraction, a key the panel
// does not know), and one without a firm stands beside the firm's.
// `POST /v1/panel/overview/__answer {"mode": ...}` makes the following answers something else,
// until "normal": "array", "scalar" or "empty" (a 200 of that body), a status ("201", "204",
// "401", "404", "500") or "drop" (the connection closed mid-answer).
#include "core/database.h"
#include "core/http_util.h"
#include "core/records_json.h"
#include "core/router.h"
#include "core/routes.h"
#include "core/sessions.h"
#include "workspace/workspace_items.h"

#include <httplib.h>

#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace kvts {

namespace {

const std::array<const char*, 6> kPanelCollaborators{"Sophie Lambert",  "Thomas Dewilde", "Nadia El Amrani",
                                                     "Pieter Janssens", "Claire Moreau",  "Luc Vandenberghe"};

struct OverviewMode {
    std::mutex mutex;
    std::string mode = "normal";
};

std::uint64_t overviewSeed(const std::string& token) { return std::hash<std::string>{}(token + "/overview") | 1; }

Json textOrNull(const std::optional<std::string>& value)
{
    return value && !value->empty() ? Json(*value) : Json(nullptr);
}

Json overviewDossier(Database& db, std::int64_t companyId, bool odd)
{
    auto q = db.prepare("SELECT c.public_token, c.name, c.code, f.public_token, c.vat_number, c.enterprise_number, "
                        "c.legal_form, c.city, c.vat_regime, c.icon_url, c.logo_url "
                        "FROM companies c LEFT JOIN firms f ON f.id = c.firm_id WHERE c.id = ?;");
    q.with(companyId).step();
    const std::string token = q.text(0);
    const std::uint64_t seed = overviewSeed(token);
    const auto messenger = singleItem(db, token, "messenger");
    const bool linked = messenger && messenger->value("linked", false);
    Json collaborators = Json::array();
    for (std::uint64_t i = 0; i < seed % 3; ++i)
        collaborators.push_back(kPanelCollaborators[(seed / 3 + i) % kPanelCollaborators.size()]);
    Json dossier = {{"token", token},
                    {"name", q.text(1)},
                    {"code", textOrNull(q.textOrNull(2))},
                    {"firm", textOrNull(q.textOrNull(3))},
                    {"vat_number", textOrNull(q.textOrNull(4))},
                    {"enterprise_number", textOrNull(q.textOrNull(5))},
                    {"legal_form", textOrNull(q.textOrNull(6))},
                    {"city", textOrNull(q.textOrNull(7))},
                    {"vat_regime", textOrNull(q.textOrNull(8))},
                    {"icon_url", textOrNull(q.textOrNull(9))},
                    {"logo_url", textOrNull(q.textOrNull(10))},
                    {"linked", linked},
                    {"collaborators", collaborators},
                    {"to_process", int(seed % 5 == 0 ? 0 : seed % 17)},
                    {"bank_pending", int((seed / 17) % 9)}};
    if (seed % 4 != 0) {
        // The next quarterly or monthly return; some already late.
        const int month = int((seed / 5) % 12) + 1;
        char due[16];
        std::snprintf(due, sizeof due, "2026-%02d-20", month);
        char period[16];
        std::snprintf(period, sizeof period, "2026 T%d", (month - 1) / 3 + 1);
        dossier["vat_due"] = {{"period", period}, {"due", due}};
    } else {
        dossier["vat_due"] = nullptr;
    }
    if (odd) {
        dossier["to_process"] = 2.9;    // a fraction where a count is meant
        dossier["bank_pending"] = "4";  // a count written as text
        dossier["panel_badge"] = "new"; // a key the panel does not read
    }
    return dossier;
}

} // namespace

void registerPanelRoutes(Router& router, RouteContext& context)
{
    auto mode = std::make_shared<OverviewMode>();
    router.get("/v1/panel/overview", [&context, mode](const httplib::Request& req, httplib::Response& res) {
        std::string now;
        {
            std::lock_guard lock(mode->mutex);
            now = mode->mode;
        }
        if (now == "drop") {
            // Promises a body and closes the connection before any of it.
            res.set_content_provider(64, "application/json",
                                     [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
            return;
        }
        if (now == "201" || now == "204" || now == "401" || now == "404" || now == "500") {
            res.status = std::stoi(now);
            if (now != "204")
                res.set_content("{\"message\":\"switched\"}", "application/json");
            return;
        }
        context.store.run([&](Database& db) {
            const auto session = requireSession(db, req, res);
            if (!session)
                return;
            if (now == "array") {
                sendJson(res, 200, Json::array({1, 2}));
                return;
            }
            if (now == "scalar") {
                res.set_content("42", "application/json");
                return;
            }
            if (now == "empty") {
                res.status = 200;
                res.set_content("", "application/json");
                return;
            }
            Json firms = Json::array();
            auto f = db.prepare("SELECT f.public_token, f.name, f.logo_url FROM firms f "
                                "JOIN firm_members m ON m.firm_id = f.id "
                                "WHERE m.user_id = ? AND m.is_active = 1 ORDER BY f.name;");
            f.with(session->userId);
            while (f.step())
                firms.push_back({{"token", f.text(0)}, {"name", f.text(1)}, {"logo_url", textOrNull(f.textOrNull(2))}});
            Json dossiers = Json::array();
            bool first = true;
            for (const auto id : visibleCompanyIds(db, session->userId)) {
                dossiers.push_back(overviewDossier(db, id, first));
                first = false;
            }
            sendJson(res, 200, {{"user", {{"id", session->userId}}}, {"firms", firms}, {"dossiers", dossiers}});
        });
    });

    router.post("/v1/panel/overview/__answer", [mode](const httplib::Request& req, httplib::Response& res) {
        const Json body = Json::parse(req.body, nullptr, false);
        if (!body.is_object() || !body.contains("mode") || !body["mode"].is_string()) {
            sendError(res, 422, "mode is required", "invalid");
            return;
        }
        std::lock_guard lock(mode->mutex);
        mode->mode = body["mode"].get<std::string>();
        sendJson(res, 200, Json::object());
    });
}

} // namespace kvts
