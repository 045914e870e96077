// Compliance calls: the state of one dossier, the dashboard of every dossier the user sees
// (or those of one firm), checking one or several dossiers again, the user's notifications
// and the alerts export. States come from compliance_states.cpp; notifications are workspace
// items of the user, the one store the list and the read, unread and delete routes share.
//
// GET  companies/{c}/compliance            {"data": state}
// POST companies/{c}/compliance/refresh    {"data": state checked now}
// GET  compliance?firm                     {"data": [row...], "summary": {total, with_alerts, by_alert}}
// POST compliance/refresh {"companies"}    {"data": [row...], "refreshed", "queued"}; more than 200: 422
// GET  compliance/notifications            {"data": [...], "unread"}, newest first
// GET  compliance/export?format&alert&sort&q&firm   the alerts as CSV or as a one-page PDF
#include "books/accounting_routes.h"

#include "compliance/compliance_states.h"
#include "core/http_util.h"
#include "core/records_json.h"
#include "core/router.h"
#include "core/routes.h"
#include "core/sessions.h"
#include "workspace/workspace_items.h"

#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace kvts {

namespace {

// Compared with the raw length of the posted list, before unknown tokens are dropped: 200 entries
// pass, 201 are refused whole.
constexpr std::size_t kBatchLimit = 200;
// Of one batch the service checks this many at once; the rest wait in its queue.
constexpr std::int64_t kCheckedAtOnce = 150;

// Without a firm this returns each dossier visible to the user. With one, a dossier stays only
// when the firm it is joined to carries that public token, so a dossier without a firm drops out
// and an unknown token gives an empty list rather than an error.
std::vector<std::int64_t> dossiersOf(Database& db, std::int64_t userId, const std::optional<std::string>& firm)
{
    std::vector<std::int64_t> out;
    for (const auto id : visibleCompanyIds(db, userId)) {
        if (firm) {
            auto q = db.prepare(R"sql(
                SELECT 1 FROM companies c JOIN firms f ON f.id = c.firm_id WHERE c.id = ? AND f.public_token = ?;)sql");
            if (!q.with(id, *firm).step())
                continue;
        }
        out.push_back(id);
    }
    return out;
}

// Exact match on the code. The row must hold an "alerts" array, since reading a missing key of a
// const Json is undefined; an alert without a code compares as the empty string.
bool hasCode(const Json& row, const std::string& code)
{
    return std::any_of(row["alerts"].begin(), row["alerts"].end(),
                       [&](const Json& a) { return a.value("code", "") == code; });
}

// "all" lets a row through even when it has no alerts, "any" wants at least one alert that
// compliance::counts accepts, and other values are taken as a code. A row whose only alert is
// routine therefore passes "all" and its own code but not "any"; an unknown code keeps nothing.
bool keeps(const Json& row, const std::string& alert)
{
    if (alert == "all")
        return true;
    if (alert == "any")
        return std::any_of(row["alerts"].begin(), row["alerts"].end(),
                           [](const Json& a) { return compliance::counts(a.value("code", "")); });
    return hasCode(row, alert);
}

// A one-page PDF listing the lines, with its cross-reference table: enough for any reader.
std::string pdfOf(const std::vector<std::string>& lines)
{
    // The baseline starts at 800 on a page 842 high, and 12 TL sets the step that each T* moves
    // down, so the lines sit at 800, 788, 776 and so on.
    std::string text = "BT /F1 10 Tf 40 800 Td 12 TL ";
    for (const std::string& line : lines) {
        std::string escaped;
        for (const char c : line) {
            // Parentheses delimit a PDF string and the backslash escapes, so all three need a
            // backslash in front: "Ets (Sud)" is written as "Ets \(Sud\)".
            if (c == '(' || c == ')' || c == '\\')
                escaped += '\\';
            escaped += (static_cast<unsigned char>(c) < 128) ? c : '?';
        }
        text += "(" + escaped + ") Tj T* ";
    }
    text += "ET";
    // Position gives the object number: entry 0 is object 1. References such as "4 0 R" and the
    // /Root of the trailer depend on this order, so an object inserted in the middle means
    // renumbering them. /Length counts the text alone, without the line breaks around it.
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> "
        ">>",
        "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, because the table must point at the first byte of
        // its "n 0 obj" line.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    // The count is one more than the objects, 6 for these five, because entry 0 is the head of the
    // free list and has no object behind it.
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        char entry[24];
        // Each entry must take exactly 20 bytes, as readers find entry n by multiplication: 10
        // digits, a space, 5 digits, a space, the letter, a space and the newline. The trailing
        // space is part of that length.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

} // namespace

// The first two routes work on the dossier that onDossier hands them. The other four receive only
// a user id and must limit themselves to what that user sees, through visibleCompanyIds or the
// user's own item scope.
void registerComplianceRoutes(Router& router, RouteContext& context)
{
    onDossier(router, context, "GET", "/compliance",
              [](Database& db, const DossierContext& dossier, const httplib::Request&, httplib::Response& res) {
                  sendJson(res, 200, Json{{"data", compliance::dossierState(db, dossier.companyId)}});
              });
    onDossier(router, context, "POST", "/compliance/refresh",
              [](Database& db, const DossierContext& dossier, const httplib::Request&, httplib::Response& res) {
                  // Same call as the GET route, but the time passed makes it record a refresh; the
                  // default empty text there leaves the last check as it was.
                  sendJson(res, 200, Json{{"data", compliance::dossierState(db, dossier.companyId, nowIso())}});
              });

    onSession(router, context, "GET", "/v1/compliance",
              [](Database& db, std::int64_t userId, const httplib::Request& req, httplib::Response& res) {
                  Json data = Json::array();
                  std::int64_t withAlerts = 0;
                  std::map<std::string, std::int64_t> byAlert;
                  for (const auto id : dossiersOf(db, userId, queryParam(req, "firm"))) {
                      Json row = compliance::dashboardRow(db, id);
                      // Counts dossiers, not alerts, and ignores routine codes, whereas by_alert
                      // below includes them. The by_alert figures therefore need not add up to
                      // with_alerts.
                      withAlerts += keeps(row, "any") ? 1 : 0;
                      // Starts empty for each row, so that by_alert gives the number of dossiers
                      // showing a code: a row with codes A, A, B adds one to A and one to B.
                      std::vector<std::string> seen;
                      for (const Json& a : row["alerts"]) {
                          const std::string code = a.value("code", "");
                          if (std::find(seen.begin(), seen.end(), code) == seen.end()) {
                              seen.push_back(code);
                              ++byAlert[code];
                          }
                      }
                      // The move empties the row, so it has to come after the last read of its
                      // alerts.
                      data.push_back(std::move(row));
                  }
                  // Created as an object so that a list without alerts answers {} and not null.
                  // The map hands over its codes in sorted order, and the ordered Json keeps it.
                  Json counts = Json::object();
                  for (const auto& [code, n] : byAlert)
                      counts[code] = n;
                  sendJson(
                      res, 200,
                      Json{{"data", data},
                           {"summary", {{"total", data.size()}, {"with_alerts", withAlerts}, {"by_alert", counts}}}});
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
                  if (companies->size() > kBatchLimit) {
                      FieldErrors errors;
                      errors.add("companies", "At most 200 dossiers can be checked in one request.");
                      return errors.send(res);
                  }
                  const auto visible = visibleCompanyIds(db, userId);
                  Json data = Json::array();
                  std::int64_t found = 0;
                  for (const Json& token : *companies) {
                      auto q = db.prepare("SELECT id FROM companies WHERE public_token = ?;");
                      // The type test comes first because get<std::string>() throws on another
                      // type. Entries that are no text, unknown or not visible to the user are
                      // skipped silently and enter neither count.
                      if (!token.is_string() || !q.with(token.get<std::string>()).step())
                          continue;
                      const std::int64_t id = q.integer(0);
                      if (std::find(visible.begin(), visible.end(), id) == visible.end())
                          continue;
                      // Past the limit a dossier is only counted, with no check recorded and no
                      // row returned. The check is stored before the row is read, so the row is
                      // built from the state after it.
                      if (++found <= kCheckedAtOnce) {
                          compliance::recordCheck(db, id, nowIso());
                          data.push_back(compliance::dashboardRow(db, id));
                      }
                  }
                  // With 180 dossiers found this gives 150 refreshed and 30 queued; with 40 it
                  // gives 40 and 0.
                  const std::int64_t refreshed = std::min(found, kCheckedAtOnce);
                  sendJson(res, 200, Json{{"data", data}, {"refreshed", refreshed}, {"queued", found - refreshed}});
              });
    onSession(router, context, "GET", "/v1/compliance/notifications",
              [](Database& db, std::int64_t userId, const httplib::Request&, httplib::Response& res) {
                  auto items = workspace::listItems(db, "user:" + std::to_string(userId), "compliance_notification");
                  // Dates are compared as text, which follows time as long as they share one ISO
                  // format. Items of equal date keep their listed order, and those without a date
                  // go last. The comparison must stay strict, as the sort requires.
                  std::stable_sort(items.begin(), items.end(), [](const Json& a, const Json& b) {
                      return a.value("created_at", "") > b.value("created_at", "");
                  });
                  std::int64_t unread = 0;
                  Json data = Json::array();
                  for (Json& item : items) {
                      // An item without the flag counts as unread. The flag is read before the
                      // item is moved away.
                      unread += item.value("read", false) ? 0 : 1;
                      data.push_back(std::move(item));
                  }
                  sendJson(res, 200, Json{{"data", data}, {"unread", unread}});
              });
    onSession(router, context, "GET", "/v1/compliance/export",
              [](Database& db, std::int64_t userId, const httplib::Request& req, httplib::Response& res) {
                  // Checked before the dossiers are walked, so a bad format costs no database
                  // work.
                  const std::string format = queryParam(req, "format").value_or("csv");
                  if (format != "csv" && format != "pdf") {
                      FieldErrors errors;
                      errors.add("format", "The export is csv or pdf.");
                      return errors.send(res);
                  }
                  // Lowered here once, and each name is lowered before the search, so case does
                  // not matter. An empty search keeps every name.
                  const std::string q = workspace::lowered(queryParam(req, "q").value_or(""));
                  const std::string alert = queryParam(req, "alert").value_or("all");
                  std::string csv = "dossier;name;alert;level\n";
                  std::vector<std::string> lines = {"Compliance alerts"};
                  for (const auto id : dossiersOf(db, userId, queryParam(req, "firm"))) {
                      const Json row = compliance::dashboardRow(db, id);
                      const std::string name = row["company"].value("name", "");
                      if (!q.empty() && workspace::lowered(name).find(q) == std::string::npos)
                          continue;
                      if (!keeps(row, alert))
                          continue;
                      // The filters above choose whole dossiers, so a kept one exports each of its
                      // alerts. One without alerts passes "all" but adds no line.
                      for (const Json& a : row["alerts"]) {
                          csv += row["company"].value("token", "") + ";" + csvQuoted(name) + ";" + a.value("code", "")
                                 + ";" + a.value("level", "") + "\n";
                          lines.push_back(name + " - " + a.value("code", "") + " (" + a.value("level", "") + ")");
                      }
                  }
                  // Both texts are built in the same loop and the choice falls here. The return is
                  // needed, or the CSV would replace the PDF as the content.
                  if (format == "pdf") {
                      res.set_header("Content-Disposition", "attachment; filename=\"alertes-conformite.pdf\"");
                      res.set_content(pdfOf(lines), "application/pdf");
                      return;
                  }
                  res.set_content(csv, "text/csv; charset=utf-8");
              });
}

} // namespace kvts
