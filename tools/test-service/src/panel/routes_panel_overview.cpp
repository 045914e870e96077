// The quick panel's overview: the signed-in user, the firms of their dossiers and the dossiers
// they may open, with counters made up from each dossier's token so that every seeded dossier
// has its own. `POST /v1/panel/overview/__answer {"mode": ...}` makes the following answers
// something else, until "normal": "array", "scalar" or "empty" (a 200 of that body), a status
// ("201", "204", "401", "404", "500") or "drop" (the connection closed mid-answer).
#include "core/database.h"
#include "core/http_util.h"
#include "core/records_json.h"
#include "core/router.h"
#include "core/routes.h"
#include "core/sessions.h"

#include <httplib.h>

#include <functional>
#include <memory>
#include <mutex>
#include <set>

namespace kvts {

namespace {

// Shared by the route that answers and the one that switches. Any string is accepted as a mode,
// and one that no branch knows gives the normal answer.
struct OverviewMode {
    std::mutex mutex;
    std::string mode = "normal";
};

// Works on the company's JSON and runs no query of its own. Fields the company lacks become null,
// so the keys are the same for every dossier.
Json overviewDossier(const Json& company)
{
    const std::string token = company.value("public_token", std::string());
    // The figures below are all remainders of this one number. A seed of 36, for example, gives a
    // VAT return due (36 % 3 = 0), linked, 1 collaborator, 2 to process (36 % 17) and 2 bank lines
    // pending (36 / 17 = 2).
    const std::size_t seed = std::hash<std::string>{}(token);
    // The key is checked first because reading a missing one from a const Json is not allowed. The
    // two branches mix a reference and a temporary, so the result is a copy, which the reference
    // keeps alive.
    const Json& address = company.contains("address") ? company["address"] : Json(nullptr);
    Json firm = company.contains("firm") ? company["firm"] : Json(nullptr);
    const bool vatDue = seed % 3 == 0;
    // A dossier without a firm has an empty string as its firm, unlike the other missing fields,
    // which are null.
    return Json{
        {"token", token},
        {"name", company.value("name", std::string())},
        {"code", company.contains("code") ? company["code"] : Json(nullptr)},
        {"firm", firm.is_object() ? firm.value("public_token", std::string()) : std::string()},
        {"vat_number", company.contains("vat_number") ? company["vat_number"] : Json(nullptr)},
        {"enterprise_number", company.contains("enterprise_number") ? company["enterprise_number"] : Json(nullptr)},
        {"legal_form", company.contains("legal_form") ? company["legal_form"] : Json(nullptr)},
        {"city", address.is_object() && address.contains("city") ? address["city"] : Json(nullptr)},
        {"vat_regime", company.contains("vat_regime") ? company["vat_regime"] : Json(nullptr)},
        {"icon_url", nullptr},
        {"logo_url", nullptr},
        {"linked", seed % 2 == 0},
        {"collaborators", int(seed % 4) + 1},
        {"to_process", int(seed % 17)},
        {"bank_pending", int((seed / 17) % 9)},
        {"vat_due", vatDue ? Json{{"period", "2024-T4"}, {"due", "2025-01-20"}} : Json(nullptr)}};
}

} // namespace

void registerPanelOverviewRoutes(Router& router, RouteContext& context)
{
    // Held by both handlers, so the mode outlives this function and lasts from one request to the
    // next.
    auto mode = std::make_shared<OverviewMode>();

    router.get("/v1/panel/overview", [&context, mode](const httplib::Request& req, httplib::Response& res) {
        std::string now;
        {
            std::lock_guard lock(mode->mutex);
            // Copied under the lock, so the whole answer follows one mode even if another request
            // switches it meanwhile.
            now = mode->mode;
        }
        if (now == "drop") {
            // Promises a body and closes the connection before any of it.
            res.set_content_provider(64, "application/json",
                                     [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
            return;
        }
        // These modes and "drop" come before the session check, so they also apply to a request
        // that is not signed in, while "array", "scalar" and "empty" need a session. Comparing
        // with the list first means std::stoi only ever sees digits. A 204 goes out without a
        // body, as HTTP requires.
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
            Json dossiers = Json::array();
            Json firms = Json::array();
            std::set<std::string> firmTokens;
            // Firms are gathered from the dossiers, so a firm with none that the user can open is
            // not listed. The set keeps each firm once, in order of first appearance: dossiers of
            // firms A, B, A give A, B.
            for (const auto id : visibleCompanyIds(db, session->userId)) {
                const Json company = companyJson(db, id);
                dossiers.push_back(overviewDossier(company));
                const Json firm = company.contains("firm") ? company["firm"] : Json(nullptr);
                if (firm.is_object() && firmTokens.insert(firm.value("public_token", std::string())).second)
                    firms.push_back({{"token", firm.value("public_token", std::string())},
                                     {"name", firm.value("name", std::string())},
                                     {"logo_url", nullptr}});
            }
            sendJson(res, 200, Json{{"user", {{"id", session->userId}}}, {"firms", firms}, {"dossiers", dossiers}});
        });
    });

    router.post("/v1/panel/overview/__answer", [mode](const httplib::Request& req, httplib::Response& res) {
        // Malformed JSON gives a discarded value instead of throwing, and is refused along with a
        // missing or non-text mode.
        const Json body = Json::parse(req.body, nullptr, false);
        if (!body.is_object() || !body.contains("mode") || !body["mode"].is_string()) {
            sendError(res, 422, "mode is required", "invalid");
            return;
        }
        // Taken only after the checks, so a refused body leaves the current mode in force.
        std::lock_guard lock(mode->mutex);
        mode->mode = body["mode"].get<std::string>();
        sendJson(res, 200, Json::object());
    });
}

} // namespace kvts
