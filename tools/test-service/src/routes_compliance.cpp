// Compliance calls: the state of one dossier, the overview of every dossier the user sees
// (or those of one firm), recomputation, the user's notifications and the alerts export.
// The state is derived from the dossier's own data: a missing VAT number or a party whose
// register status is inactive raises an alert.
//
// GET  companies/{c}/compliance            {"data": state}
// POST companies/{c}/compliance/refresh    {"data": state}
// GET  compliance?firm                     {"data": [state...], "counts"}
// POST compliance/refresh {"companies"}    {"refreshed", "unknown"}
// GET  compliance/notifications            {"data": [...], "unread_count"}
// GET  compliance/export?format&alert&sort&q&firm   the alerts as CSV (no file name is given)
#include "accounting_routes.h"

#include "http_util.h"
#include "records_json.h"
#include "router.h"
#include "routes.h"
#include "sessions.h"

#include <httplib.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kvts {

namespace {

// Computes the state afresh from the tables on each call and stores nothing, so the read and
// refresh routes give the same state. companyId must name an existing dossier: the columns are
// read without testing whether a row came back.
Json stateJson(Database& db, std::int64_t companyId)
{
    // The LEFT JOIN keeps a dossier that has no firm; its firm token is then NULL and becomes a
    // JSON null below. The count is a subquery so that the result stays one row per dossier.
    auto q = db.prepare(R"sql(
        SELECT c.public_token, c.name, c.vat_number, f.public_token,
               (SELECT COUNT(*) FROM third_parties t WHERE t.company_id = c.id AND t.activity_status = 'inactive')
        FROM companies c LEFT JOIN firms f ON f.id = c.firm_id WHERE c.id = ?;)sql");
    q.with(companyId).step();
    Json alerts = Json::array();
    if (q.isNull(2))
        alerts.push_back(Json{{"code", "vat_number_missing"},
                              {"severity", "warning"},
                              {"message", "Le numéro de TVA du dossier manque."}});
    // One alert stands for all inactive parties: three of them give a single entry with count 3,
    // so alert_count counts kinds of alert and is at most 2.
    if (q.integer(4) > 0)
        alerts.push_back(Json{{"code", "inactive_third_parties"},
                              {"severity", "info"},
                              {"count", q.integer(4)},
                              {"message", "Des tiers ont cessé leur activité."}});
    // vat_valid and peppol_registered both follow from the presence of a VAT number, which is not
    // checked any further; registry_status and retention_required are constants.
    return Json{{"company", q.text(0)},
                {"name", q.text(1)},
                {"firm", q.isNull(3) ? Json(nullptr) : Json(q.text(3))},
                {"registry_status", "active"},
                {"vat_valid", !q.isNull(2)},
                {"retention_required", false},
                {"peppol_registered", !q.isNull(2)},
                {"alerts", alerts},
                {"alert_count", alerts.size()},
                {"computed_at", nowIso()}};
}

// Starts from the dossiers visible to the user and lets the firm token narrow that list, so the
// token of a foreign or unknown firm gives an empty result, not an error or extra dossiers.
// Without a token the whole list comes back in its own order.
std::vector<std::int64_t> dossiersOf(Database& db, std::int64_t userId, const std::optional<std::string>& firm)
{
    std::vector<std::int64_t> out;
    for (const auto id : visibleCompanyIds(db, userId)) {
        if (firm) {
            // The inner join drops a dossier without a firm, whichever token was asked for.
            auto q = db.prepare(R"sql(
                SELECT 1 FROM companies c JOIN firms f ON f.id = c.firm_id WHERE c.id = ? AND f.public_token = ?;)sql");
            if (!q.with(id, *firm).step())
                continue;
        }
        out.push_back(id);
    }
    return out;
}

} // namespace

void registerComplianceRoutes(Router& router, RouteContext& context)
{
    onDossier(router, context, "GET", "/compliance",
              [](Database& db, const DossierContext& dossier, const httplib::Request&, httplib::Response& res) {
                  sendJson(res, 200, Json{{"data", stateJson(db, dossier.companyId)}});
              });
    onDossier(router, context, "POST", "/compliance/refresh",
              [](Database& db, const DossierContext& dossier, const httplib::Request&, httplib::Response& res) {
                  sendJson(res, 200, Json{{"data", stateJson(db, dossier.companyId)}, {"refreshed", true}});
              });

    onSession(router, context, "GET", "/v1/compliance",
              [](Database& db, std::int64_t userId, const httplib::Request& req, httplib::Response& res) {
                  Json data = Json::array();
                  std::int64_t withAlerts = 0;
                  for (const auto id : dossiersOf(db, userId, queryParam(req, "firm"))) {
                      Json state = stateJson(db, id);
                      // Adds 1 for a dossier with at least one alert, whatever their number: two
                      // dossiers with 2 and 0 alerts give dossiers 2 and with_alerts 1. It must
                      // stand before the push_back, which moves state away.
                      withAlerts += !state.at("alerts").empty();
                      data.push_back(std::move(state));
                  }
                  sendJson(
                      res, 200,
                      Json{{"data", data}, {"counts", Json{{"dossiers", data.size()}, {"with_alerts", withAlerts}}}});
              });
    onSession(router, context, "POST", "/v1/compliance/refresh",
              [](Database& db, std::int64_t userId, const httplib::Request& req, httplib::Response& res) {
                  const auto body = readJsonObject(req, res);
                  if (!body)
                      return;
                  const auto companies = body->find("companies");
                  if (companies == body->end() || !companies->is_array()) {
                      FieldErrors errors;
                      errors.add("companies", "The companies field must be a list of dossier tokens.");
                      return errors.send(res);
                  }
                  const auto visible = visibleCompanyIds(db, userId);
                  std::int64_t refreshed = 0;
                  Json unknown = Json::array();
                  for (const Json& token : *companies) {
                      auto q = db.prepare("SELECT id FROM companies WHERE public_token = ?;");
                      // The order of the tests matters: get needs a string, and column 0 can be
                      // read once step has found a row. A token that does not exist, one of a
                      // dossier the user cannot see and a value that is no string all end in
                      // unknown. A token sent twice counts twice in refreshed.
                      const bool found = token.is_string() && q.with(token.get<std::string>()).step()
                                         && std::find(visible.begin(), visible.end(), q.integer(0)) != visible.end();
                      if (found)
                          ++refreshed;
                      else
                          unknown.push_back(token);
                  }
                  sendJson(res, 200, Json{{"refreshed", refreshed}, {"unknown", unknown}});
              });
    onSession(router, context, "GET", "/v1/compliance/notifications",
              [](Database& db, std::int64_t userId, const httplib::Request&, httplib::Response& res) {
                  Json data = Json::array();
                  // Ids are numbered from 1 within each answer and not stored, so an alert that
                  // disappears shifts the ids after it. Since read_at is null on every entry,
                  // unread_count equals the length of the list.
                  std::int64_t id = 0;
                  for (const auto companyId : visibleCompanyIds(db, userId)) {
                      const Json state = stateJson(db, companyId);
                      for (const Json& alert : state.at("alerts"))
                          data.push_back(Json{{"id", ++id},
                                              {"company", state.at("company")},
                                              {"code", alert.at("code")},
                                              {"message", alert.at("message")},
                                              {"read_at", nullptr},
                                              {"created_at", "2025-03-01T08:00:00Z"}});
                  }
                  sendJson(res, 200, Json{{"data", data}, {"unread_count", data.size()}});
              });
    onSession(router, context, "GET", "/v1/compliance/export",
              [](Database& db, std::int64_t userId, const httplib::Request& req, httplib::Response& res) {
                  const std::string format = queryParam(req, "format").value_or("csv");
                  if (format != "csv") {
                      FieldErrors errors;
                      errors.add("format", "The stand-in exports CSV only.");
                      return errors.send(res);
                  }
                  const auto q = queryParam(req, "q");
                  const std::string alert = queryParam(req, "alert").value_or("all");
                  std::string csv = "dossier;name;alert;severity\n";
                  for (const auto id : dossiersOf(db, userId, queryParam(req, "firm"))) {
                      const Json state = stateJson(db, id);
                      const std::string name = state.at("name").get<std::string>();
                      // Case-sensitive search in the name; a missing or empty q keeps every
                      // dossier.
                      if (q && !q->empty() && name.find(*q) == std::string::npos)
                          continue;
                      // One line per alert, so a dossier without alerts does not appear. An alert
                      // value that matches no code leaves just the header line.
                      for (const Json& a : state.at("alerts")) {
                          if (alert != "all" && a.at("code") != alert)
                              continue;
                          // The name is free text and may hold a semicolon or a quote, hence
                          // csvQuoted; the codes and severities are the fixed words set in
                          // stateJson.
                          csv += state.at("company").get<std::string>() + ";" + csvQuoted(name) + ";"
                                 + a.at("code").get<std::string>() + ";" + a.at("severity").get<std::string>() + "\n";
                      }
                  }
                  res.set_content(csv, "text/csv; charset=utf-8");
              });
}

} // namespace kvts
