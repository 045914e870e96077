// VAT return, corporate tax and Peppol calls of a dossier.
//
// VAT returns are quarterly; a return's id is year * 10 + quarter. Its grids are computed
// from the books of the quarter: 03 the sales base (class 7), 54 the VAT due (451), 59 the
// deductible VAT (411), 82 the purchase base (class 6), 71 / 72 the balance. Returns of
// closed years read as submitted, the others as drafts; the stand-in does not remember a
// validation or a submission beyond its answer.
//
// GET    vat-declarations?year=            {"year", "period_type", "periods": [...]}
// GET    vat-declarations/{id}             one return; POST .../submit {"reference"}; POST .../validate
// GET    vat-declarations/{id}/grids/{grid}/movements
// GET    vat-declarations/grids/{grid}/movements?year&period
// GET    vat-declarations/client-listing/{year}
// GET    fiscal-years/{id}/biztax          the preparation as JSON, or CSV with "format" = "csv"
// GET    peppol, peppol/logs, peppol/document-types, peppol/lookup, third-parties/{id}/peppol
// POST   peppol/brevalund/request {"type"}, peppol/register, peppol/refresh
// PATCH  peppol/transport; DELETE peppol {"reason_type", "custom_reason"}
#include "accounting_routes.h"

#include "http_util.h"
#include "records_json.h"
#include "router.h"
#include "routes.h"
#include "sessions.h"

#include <httplib.h>

#include <string>
#include <vector>

namespace kvts {

namespace {

// Reads a query parameter as a number and gives nullopt for a missing, empty or non-digit text, so
// a sign or a space is refused too. The limit of six characters caps the value at 999999, which
// fits an int, so std::stoi cannot throw here. Leading zeros pass: "0003" reads as 3.
std::optional<int> smallInt(const std::optional<std::string>& text)
{
    if (!text || text->empty() || text->size() > 6 || text->find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoi(*text);
}

// Pads with one zero on the left: 7 gives "07" and 10 stays "10". It expects a value from 0 to 99;
// callers pass a month number or a remainder of a division by 100.
std::string pad2(int n)
{
    std::string text = std::to_string(n);
    if (n < 10)
        text.insert(text.begin(), '0');
    return text;
}

// One calendar quarter. startsOn and endsOn are both inclusive and written as YYYY-MM-DD, because
// they are bound as they stand into the BETWEEN clauses, where text order is then date order.
struct Quarter {
    int year = 0;
    int quarter = 0;
    std::string startsOn;
    std::string endsOn;
    // Gives for example "T3 2025" for the third quarter of 2025.
    std::string label() const
    {
        std::string text = "T";
        text += std::to_string(quarter);
        text += ' ';
        text += std::to_string(year);
        return text;
    }
};

// The quarter must lie from 1 to 4, since it indexes ends without a check; the routes and
// declarationOf refuse other values first. Quarter 3 of 2025 gives month 3 * 3 - 2 = 7, so
// 2025-07-01, and ends[2], so 2025-09-30. No quarter ends in February, so a fixed table of last
// days holds in leap years too.
Quarter quarterOf(int year, int quarter)
{
    static const char* ends[] = {"03-31", "06-30", "09-30", "12-31"};
    return {year, quarter, std::to_string(year) + "-" + pad2(quarter * 3 - 2) + "-01",
            std::to_string(year) + "-" + ends[quarter - 1]};
}

// Net debit of the accounts whose number starts with `prefix`, over a date range.
std::int64_t netDebit(Database& db, std::int64_t companyId, const char* prefix, const Quarter& q)
{
    // The prefix is bound as a parameter and gets its wildcard in SQL, so "451" takes in 451 and
    // each account below it. SUM over no lines is NULL, which COALESCE turns into 0 for a quarter
    // without entries.
    auto s = db.prepare(R"sql(
        SELECT COALESCE(SUM(l.debit_cents - l.credit_cents), 0)
        FROM entry_lines l JOIN journal_entries e ON e.id = l.entry_id JOIN accounts a ON a.id = l.account_id
        WHERE e.company_id = ? AND a.number LIKE ? || '%' AND e.entry_date BETWEEN ? AND ?;)sql");
    // An aggregate without GROUP BY yields exactly one row, so the result of step() needs no test
    // for an empty quarter.
    s.with(companyId, prefix, q.startsOn, q.endsOn).step();
    return s.integer(0);
}

// Four amounts in cents, with signs already turned so that ordinary sales, VAT and purchases come
// out positive. A quarter with more credit notes than invoices can still make sales or vatDue
// negative.
struct Grids {
    std::int64_t sales = 0;
    std::int64_t vatDue = 0;
    std::int64_t vatDeductible = 0;
    std::int64_t purchases = 0;

    // Positive means VAT to pay, negative means VAT to get back. The JSON builders split this one
    // number into two fields that are not negative.
    std::int64_t balance() const { return vatDue - vatDeductible; }
    Json toJson() const
    {
        // At most one of 71 and 72 differs from zero. With 210000 cents due and 50000 deductible
        // the balance is 160000, so 71 carries 1600.00 and 72 carries 0; with the two swapped, 72
        // carries the 1600.00.
        return Json{{"03", units(sales)},
                    {"54", units(vatDue)},
                    {"59", units(vatDeductible)},
                    {"82", units(purchases)},
                    {"71", units(balance() > 0 ? balance() : 0)},
                    {"72", units(balance() < 0 ? -balance() : 0)}};
    }
};

// Accounts in 7 and 451 normally stand in credit, so their net debit is negated; 411 and 6 stand
// in debit and keep their sign. The values fill Grids by position, so their order must follow its
// fields. The prefixes and signs are repeated in gridDetail and must change together there, or a
// grid would no longer agree with its movements.
Grids gridsOf(Database& db, std::int64_t companyId, const Quarter& q)
{
    return {-netDebit(db, companyId, "7", q), -netDebit(db, companyId, "451", q), netDebit(db, companyId, "411", q),
            netDebit(db, companyId, "6", q)};
}

// Matches on the calendar year in which the fiscal year ends: one that ends on 2025-06-30 decides
// for all four quarters of 2025, and none of those of 2024. Without a matching row the answer is
// false, and the short circuit keeps flag() from reading a column that is not there.
bool yearClosed(Database& db, std::int64_t companyId, int year)
{
    auto q = db.prepare(R"sql(
        SELECT is_closed FROM fiscal_years WHERE company_id = ? AND substr(ends_on, 1, 4) = ?;)sql");
    return q.with(companyId, std::to_string(year)).step() && q.flag(0);
}

// Builds one return from the books as they are at the time of the call; the status comes from the
// caller and is not checked against the database. The reference defaults to none, so a return read
// through GET shows a null submission_reference even when its status is submitted.
Json declarationJson(Database& db, std::int64_t companyId, const Quarter& q, const std::string& status,
                     const std::optional<std::string>& reference = std::nullopt)
{
    // Computed once and used for the grids and both amounts, so that amount_due and amount_refund
    // agree with 71 and 72 in the same answer.
    const Grids grids = gridsOf(db, companyId, q);
    const bool submitted = status == "submitted";
    // The year times ten plus the quarter, so 2025 and 3 give 20253; declarationOf takes it apart
    // again, and the two must keep the same scheme.
    return Json{{"id", q.year * 10 + q.quarter},
                {"year", q.year},
                {"period", q.quarter},
                {"period_type", "quarterly"},
                {"status", status},
                {"starts_on", q.startsOn},
                {"ends_on", q.endsOn},
                {"grids", grids.toJson()},
                {"amount_due", units(grids.balance() > 0 ? grids.balance() : 0)},
                {"amount_refund", units(grids.balance() < 0 ? -grids.balance() : 0)},
                {"warnings", Json::array()},
                {"validated_at", status == "draft" ? Json(nullptr) : Json(q.endsOn + "T12:00:00Z")},
                {"submitted_at", submitted ? Json(q.endsOn + "T15:00:00Z") : Json(nullptr)},
                {"submission_reference", reference ? Json(*reference) : Json(nullptr)},
                {"journal_entry", nullptr}};
}

// The return named by capture 2, or none (answered 404).
std::optional<Quarter> declarationOf(const httplib::Request& req, httplib::Response& res)
{
    // Capture 2 is the first group a route writes in its own pattern.
    const std::int64_t id = captureId(req, 2);
    // Splits the id: 20253 % 10 gives quarter 3 and 20253 / 10 gives 2025. An id such as 20250 or
    // 20255 has no valid quarter and ends in the 404. The test must come before quarterOf, which
    // indexes an array with the quarter.
    const int quarter = static_cast<int>(id % 10);
    const int year = static_cast<int>(id / 10);
    if (quarter < 1 || quarter > 4 || year < 2000 || year > 2100) {
        // The answer is already written when nullopt comes back, so a caller has only to return
        // and must not send anything itself.
        sendError(res, 404);
        return std::nullopt;
    }
    return quarterOf(year, quarter);
}

// The status follows from the fiscal year alone, so the quarters of one calendar year share it.
// "validated" does not come from here; it appears only in the answer of the validate route.
std::string statusOf(Database& db, std::int64_t companyId, const Quarter& q)
{
    return yearClosed(db, companyId, q.year) ? "submitted" : "draft";
}

// Lists the entry lines behind one grid and adds them up with the sign that gridsOf uses.
// declarationId is merely echoed; the route that asks by year and period has none and gets null.
Json gridDetail(Database& db, std::int64_t companyId, const Quarter& q, const std::string& grid,
                std::optional<std::int64_t> declarationId)
{
    // The routes let any two digits through, so a grid outside these four reaches this point. The
    // null prefix then skips the query, and the answer is a 200 with no movements and a total of
    // 0. This also goes for 71 and 72, which are computed from other grids and have no lines of
    // their own.
    const char* prefix = grid == "03"   ? "7"
                         : grid == "54" ? "451"
                         : grid == "59" ? "411"
                         : grid == "82" ? "6"
                                        : nullptr;
    Json movements = Json::array();
    std::int64_t total = 0;
    if (prefix) {
        auto s = db.prepare(R"sql(
            SELECT l.id, e.id, e.entry_date, j.code, j.type, e.number, e.reference, e.label, l.label,
                   a.number, a.label, l.debit_cents - l.credit_cents, t.name
            FROM entry_lines l JOIN journal_entries e ON e.id = l.entry_id JOIN accounts a ON a.id = l.account_id
            JOIN journals j ON j.id = e.journal_id LEFT JOIN third_parties t ON t.id = e.third_party_id
            WHERE e.company_id = ? AND a.number LIKE ? || '%' AND e.entry_date BETWEEN ? AND ?
            ORDER BY e.entry_date, e.id, l.position;)sql");
        s.with(companyId, prefix, q.startsOn, q.endsOn);
        // Turns credits positive for sales and VAT due. A line of 100.00 in credit on a class 7
        // account reads as -10000 from the query and becomes 10000; a credit note in debit on the
        // same account becomes negative and lowers the total.
        const bool creditSide = grid == "03" || grid == "54";
        while (s.step()) {
            // Columns are read by position, so a change to the SELECT list above means renumbering
            // the reads in this loop. Column 11 is debit minus credit.
            const std::int64_t amount = creditSide ? -s.integer(11) : s.integer(11);
            total += amount;
            // A missing reference appears twice in different forms: "reference" gives an empty
            // string, "entry_reference" gives null. "label" prefers the text of the line and falls
            // back on that of the entry, while "entry_label" is the latter in both cases. The
            // third party comes through a LEFT JOIN, so entries without one stay in the list with
            // null.
            movements.push_back(Json{{"line_id", s.integer(0)},
                                     {"entry_id", s.integer(1)},
                                     {"entry_date", s.text(2)},
                                     {"journal", Json{{"code", s.text(3)}, {"type", s.text(4)}}},
                                     {"number", s.integer(5)},
                                     {"reference", s.textOrNull(6).value_or(std::string())},
                                     {"entry_reference", s.isNull(6) ? Json(nullptr) : Json(s.text(6))},
                                     {"third_party", s.isNull(12) ? Json(nullptr) : Json(s.text(12))},
                                     {"label", s.textOrNull(8).value_or(s.text(7))},
                                     {"entry_label", s.text(7)},
                                     {"account", Json{{"number", s.text(9)}, {"label", s.text(10)}}},
                                     {"vat_code", nullptr},
                                     {"base", nullptr},
                                     {"vat", nullptr},
                                     {"amount", units(amount)},
                                     {"document", nullptr}});
        }
    }
    // The three amounts are the same sum over the listed lines, which is why the difference is a
    // constant 0.
    return Json{{"declaration_id", declarationId ? Json(*declarationId) : Json(nullptr)},
                {"period_label", q.label()},
                {"from", q.startsOn},
                {"to", q.endsOn},
                {"grid", grid},
                {"grid_amount", units(total)},
                {"computed_amount", units(total)},
                {"total", units(total)},
                {"difference", 0},
                {"movements", movements}};
}

const Json& documentTypes()
{
    // Built on the first call and kept for the life of the process, so returning a reference is
    // valid; callers copy it into their answer.
    static const Json types = Json::array({
        Json{{"id", "invoice"}, {"name", "Invoice"}, {"family", "billing"}, {"description", "Peppol BIS Billing 3.0"}},
        Json{{"id", "credit_note"}, {"name", "Credit note"}, {"family", "billing"}, {"description", nullptr}},
    });
    return types;
}

// Builds the whole Peppol state from a status chosen by the caller; the database gives only the
// company's number. A transport that is not an object, such as the default null, means the
// standard switches for that status.
Json peppolStatusJson(Database& db, std::int64_t companyId, const std::string& status, const Json& transport = nullptr)
{
    auto q = db.prepare("SELECT enterprise_number, vat_number FROM companies WHERE id = ?;");
    q.with(companyId).step();
    // The VAT number steps in only when the enterprise number is NULL; an empty enterprise number
    // is kept and leads to no digits.
    std::string number = q.textOrNull(0).value_or(q.textOrNull(1).value_or(std::string()));
    // Keeps digits alone, so "BE 0123.456.789" becomes "0123456789" and the participant
    // "0208:0123456789".
    std::string digits;
    for (const char c : number)
        if (c >= '0' && c <= '9')
            digits += c;
    // Any status other than these two counts as registered, "pending" included. The flag decides
    // on identity, participant_id, the smp block, the source and the supported documents, so a new
    // status that means absent has to be added here.
    const bool registered = status != "none" && status != "deleted";
    const std::string participant = "0208:" + digits;
    // With the default switches, enabled and reception follow the registration while the others
    // are fixed. The PATCH route takes its list of known keys from this object, so a key added
    // here becomes one it accepts.
    Json t = transport.is_object() ? transport
                                   : Json{{"enabled", registered},
                                          {"reception", registered},
                                          {"invoice", true},
                                          {"credit_note", true},
                                          {"self_billing", false},
                                          {"order", false},
                                          {"application_response", false},
                                          {"standard_documents", Json::array({"invoice", "credit_note"})}};
    // can_register needs both a company that is not registered and a number to register. The
    // blockers depend on the number alone, so a registered company without digits would still show
    // them.
    return Json{{"identity", registered ? Json{{"full_id", participant},
                                               {"status", status},
                                               {"b2br_account_id", nullptr},
                                               {"activated_at", "2025-01-10T09:00:00Z"},
                                               {"deleted_at", nullptr},
                                               {"last_checked_at", nowIso()},
                                               {"last_error", nullptr}}
                                        : Json(nullptr)},
                {"account", nullptr},
                {"transport", t},
                {"access_point", Json{{"smp_host", "smp.test"},
                                      {"provider_name", "Test access point"},
                                      {"endpoint_url", nullptr},
                                      {"technical_contact", nullptr}}},
                {"participant_id", registered ? Json(participant) : Json(nullptr)},
                {"status", status},
                {"smp", Json{{"published", registered}, {"checked_at", nowIso()}}},
                {"source", registered ? "directory" : "none"},
                {"supported_documents", registered ? documentTypes() : Json::array()},
                {"can_register", !registered && !digits.empty()},
                {"blockers", digits.empty() ? Json::array({"Le numéro d'entreprise manque."}) : Json::array()},
                {"blocker_codes", digits.empty() ? Json::array({"vat_number_missing"}) : Json::array()},
                {"managed_by_brevalund", false},
                {"external_provider", nullptr},
                {"provider_configured", true}};
}

// The identifier and the outcome are decided by the caller; registered only chooses between a
// filled and a null access point and between two document types and none.
Json lookupJson(const std::string& identifier, bool registered)
{
    return Json{{"identifier", identifier},
                {"registered", registered},
                {"access_point", registered ? Json{{"smp_host", "smp.test"},
                                                   {"provider_name", "Test access point"},
                                                   {"endpoint_url", nullptr},
                                                   {"technical_contact", nullptr}}
                                            : Json(nullptr)},
                {"document_types", registered ? Json::array({"invoice", "credit_note"}) : Json::array()},
                {"source", "directory"},
                {"checked_at", nowIso()},
                {"stale", false}};
}

// Belgian enterprise numbers are known to the stand-in's network when they are even.
bool knownParticipant(const std::string& text)
{
    // Only the last digit counts, so a scheme prefix in front of the number changes nothing:
    // "0208:0123456782" ends in 2 and is known, "0208:0123456789" ends in 9 and is not. Text
    // without digits is unknown, and that test must come first because back() on an empty string
    // is undefined.
    std::string digits;
    for (const char c : text)
        if (c >= '0' && c <= '9')
            digits += c;
    return !digits.empty() && (digits.back() - '0') % 2 == 0;
}

} // namespace

// Registers the handlers, which capture nothing: what they need arrives with each request as the
// database, the dossier and the request itself. The SQL here only reads, so the POST, PATCH and
// DELETE routes shape their own answer and leave later reads as they were.
void registerVatRoutes(Router& router, RouteContext& context)
{
    onDossier(router, context, "GET", "/vat-declarations",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  // A missing, malformed or out-of-range year ends in the same field error. The
                  // bounds match those of declarationOf, so each period listed here has an id that
                  // the single-return route accepts.
                  const auto year = smallInt(queryParam(req, "year"));
                  if (!year || *year < 2000 || *year > 2100) {
                      FieldErrors errors;
                      errors.add("year", "The year is required.");
                      return errors.send(res);
                  }
                  Json periods = Json::array();
                  // All four quarters are listed, whatever the books hold. The preview is computed
                  // in each case; "declaration" is filled only when the year is closed and is null
                  // for a draft.
                  for (int quarter = 1; quarter <= 4; ++quarter) {
                      const Quarter q = quarterOf(*year, quarter);
                      const std::string status = statusOf(db, dossier.companyId, q);
                      const Grids grids = gridsOf(db, dossier.companyId, q);
                      periods.push_back(
                          Json{{"period", quarter},
                               {"label", q.label()},
                               {"starts_on", q.startsOn},
                               {"ends_on", q.endsOn},
                               {"declaration", status == "submitted" ? declarationJson(db, dossier.companyId, q, status)
                                                                     : Json(nullptr)},
                               {"preview", Json{{"grids", grids.toJson()},
                                                {"amount_due", units(grids.balance() > 0 ? grids.balance() : 0)},
                                                {"amount_refund", units(grids.balance() < 0 ? -grids.balance() : 0)},
                                                {"warnings", Json::array()}}}});
                  }
                  sendJson(res, 200, Json{{"year", *year}, {"period_type", "quarterly"}, {"periods", periods}});
              });
    onDossier(router, context, "GET", "/vat-declarations/grids/([0-9]{2})/movements",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  const auto year = smallInt(queryParam(req, "year"));
                  const auto period = smallInt(queryParam(req, "period"));
                  // The tests on the optionals come first, since the comparisons after them
                  // dereference. The period bounds also keep the index in quarterOf within its
                  // table.
                  if (!year || !period || *period < 1 || *period > 4 || *year < 2000 || *year > 2100) {
                      FieldErrors errors;
                      errors.add("period", "The year and the quarter are required.");
                      return errors.send(res);
                  }
                  sendJson(
                      res, 200,
                      gridDetail(db, dossier.companyId, quarterOf(*year, *period), req.matches[2].str(), std::nullopt));
              });
    onDossier(router, context, "GET", "/vat-declarations/client-listing/(\\d{4})",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  const std::string year = req.matches[2].str();
                  // The joins are inner, so a customer without entries in the year is left out,
                  // while one with entries but no line on 7 or 451 stays with zeros through ELSE
                  // 0. Credit minus debit lets credit notes reduce both sums. The year is compared
                  // as text with the first four characters of the date.
                  auto q = db.prepare(R"sql(
                      SELECT t.vat_number, t.name,
                             COALESCE(SUM(CASE WHEN a.number LIKE '7%'
                                          THEN l.credit_cents - l.debit_cents ELSE 0 END), 0),
                             COALESCE(SUM(CASE WHEN a.number LIKE '451%'
                                          THEN l.credit_cents - l.debit_cents ELSE 0 END), 0)
                      FROM third_parties t
                      JOIN journal_entries e ON e.third_party_id = t.id AND substr(e.entry_date, 1, 4) = ?2
                      JOIN entry_lines l ON l.entry_id = e.id JOIN accounts a ON a.id = l.account_id
                      WHERE t.company_id = ?1 AND t.type = 'customer' AND t.vat_number IS NOT NULL
                      GROUP BY t.id ORDER BY t.name;)sql");
                  // The parameters are numbered because the year stands before the company in the
                  // SQL text; binding by number keeps that order from mattering.
                  q.bind(1, dossier.companyId).bind(2, year);
                  Json clients = Json::array();
                  std::int64_t turnover = 0;
                  std::int64_t vat = 0;
                  while (q.step()) {
                      // The threshold is compared in cents and is inclusive: 25000, or 250.00,
                      // sets "declare" and 24999 does not. Customers below it stay in the JSON
                      // list, marked false.
                      clients.push_back(Json{{"vat_number", q.text(0)},
                                             {"name", q.text(1)},
                                             {"turnover", units(q.integer(2))},
                                             {"vat", units(q.integer(3))},
                                             {"declare", q.integer(2) >= 25000}});
                      // The sums are kept as integer cents and converted once at the end, so they
                      // carry no rounding from the per-client amounts.
                      turnover += q.integer(2);
                      vat += q.integer(3);
                  }
                  if (queryParam(req, "format") == "xml") {
                      // The file handed to the tax administration, in the shape of its listing.
                      const auto text = [](const Json& v) {
                          // Escapes a value for use inside a double-quoted attribute; a number
                          // goes through dump() first. Working character by character on the
                          // source means that an ampersand just written is not escaped a second
                          // time. Without this a name with a quote or an ampersand would break the
                          // document.
                          std::string out;
                          for (char ch : v.is_string() ? v.get<std::string>() : v.dump()) {
                              if (ch == '&')
                                  out += "&amp;";
                              else if (ch == '<')
                                  out += "&lt;";
                              else if (ch == '>')
                                  out += "&gt;";
                              else if (ch == '"')
                                  out += "&quot;";
                              else
                                  out += ch;
                          }
                          return out;
                      };
                      std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ClientListing year=\"" + year
                                        + "\" turnover=\"" + text(units(turnover)) + "\" vat=\"" + text(units(vat))
                                        + "\">\n";
                      // Only clients flagged above are written; the JSON answer further down lists
                      // them all.
                      for (const Json& c : clients)
                          if (c.value("declare", false))
                              xml += "  <Client vat=\"" + text(c.at("vat_number")) + "\" name=\"" + text(c.at("name"))
                                     + "\" turnover=\"" + text(c.at("turnover")) + "\" vatAmount=\"" + text(c.at("vat"))
                                     + "\"/>\n";
                      xml += "</ClientListing>\n";
                      res.set_content(xml, "application/xml");
                      // Leaves before sendJson, which would otherwise answer the request a second
                      // time.
                      return;
                  }
                  // The route pattern admits exactly four digits, so std::stoi cannot fail on the
                  // year.
                  sendJson(res, 200,
                           Json{{"year", std::stoi(year)},
                                {"clients", clients},
                                {"total_turnover", units(turnover)},
                                {"total_vat", units(vat)}});
              });
    onDossier(router, context, "GET", "/vat-declarations/(\\d+)",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  // No else branch is needed: declarationOf has already answered 404 when it gives
                  // nothing.
                  if (const auto q = declarationOf(req, res))
                      sendJson(res, 200,
                               declarationJson(db, dossier.companyId, *q, statusOf(db, dossier.companyId, *q)));
              });
    onDossier(router, context, "POST", "/vat-declarations/(\\d+)/submit",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  // The id is checked before the body is read, so an impossible quarter gives 404
                  // whatever was posted.
                  const auto q = declarationOf(req, res);
                  if (!q)
                      return;
                  const auto body = readJsonObject(req, res);
                  if (!body)
                      return;
                  FieldErrors errors;
                  const auto reference = stringField(*body, "reference", errors);
                  if (!errors.empty())
                      return errors.send(res);
                  // The status is passed as a literal, so the answer reads submitted for an open
                  // year too; a later GET goes back to statusOf and shows a draft again.
                  sendJson(res, 200, declarationJson(db, dossier.companyId, *q, "submitted", reference));
              });
    onDossier(router, context, "POST", "/vat-declarations/(\\d+)/validate",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  // Needs no body. "validated" fills validated_at and leaves submitted_at null.
                  if (const auto q = declarationOf(req, res))
                      sendJson(res, 200, declarationJson(db, dossier.companyId, *q, "validated"));
              });
    onDossier(router, context, "GET", "/vat-declarations/(\\d+)/grids/([0-9]{2})/movements",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  // Group 2 is the return and group 3 the grid. The id is echoed as
                  // declaration_id, which sets this answer apart from the one by year and period.
                  if (const auto q = declarationOf(req, res))
                      sendJson(res, 200,
                               gridDetail(db, dossier.companyId, *q, req.matches[3].str(), captureId(req, 2)));
              });
    onDossier(
        router, context, "GET", "/fiscal-years/(\\d+)/biztax",
        [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
            const std::int64_t yearId = captureId(req, 2);
            // This is the check that the fiscal year belongs to the dossier's company. The two
            // queries below filter on the year's id alone, so it must stay in front of them.
            if (!fiscalYearOf(db, yearId, dossier.companyId))
                return sendError(res, 404);
            auto y = db.prepare("SELECT code, starts_on, ends_on FROM fiscal_years WHERE id = ?;");
            y.with(yearId).step();
            // Lines are chosen by the entry's fiscal year, not by date, so a year that differs
            // from the calendar year is covered whole. The CASE has no ELSE: other accounts give
            // NULL, which SUM ignores, and COALESCE covers a year without any matching line.
            auto s = db.prepare(R"sql(
                      SELECT COALESCE(SUM(CASE WHEN a.number LIKE '7%' THEN l.credit_cents - l.debit_cents END), 0),
                             COALESCE(SUM(CASE WHEN a.number LIKE '6%' THEN l.debit_cents - l.credit_cents END), 0)
                      FROM entry_lines l JOIN journal_entries e ON e.id = l.entry_id
                      JOIN accounts a ON a.id = l.account_id
                      WHERE e.fiscal_year_id = ?;)sql");
            s.with(yearId).step();
            // Income minus costs, in cents: 1000000 on class 7 and 750000 on class 6 give 250000,
            // a profit of 2500.00. A loss is negative.
            const std::int64_t result = s.integer(0) - s.integer(1);
            // Echoed in the JSON answer only; the labels do not change with it.
            const std::string locale = queryParam(req, "locale").value_or("fr");
            // An absent parameter is an empty optional and compares unequal, so JSON is the
            // default.
            if (queryParam(req, "format") == std::optional<std::string>("csv")) {
                res.set_header("Content-Disposition", "attachment; filename=\"biztax-" + y.text(0) + ".csv\"");
                res.set_content("code;label;amount\n1080;Resultat;" + std::to_string(result / 100) + "."
                                    + pad2(static_cast<int>(std::llabs(result % 100))) + "\n",
                                "text/csv; charset=utf-8");
                return;
            }
            sendJson(res, 200,
                     Json{{"fiscal_year",
                           Json{{"id", yearId}, {"code", y.text(0)}, {"starts_on", y.text(1)}, {"ends_on", y.text(2)}}},
                          {"locale", locale},
                          {"result", units(result)},
                          {"sections",
                           Json::array({Json{{"code", "1080"}, {"label", "Résultat"}, {"amount", units(result)}}})}});
        });

    onDossier(router, context, "GET", "/peppol",
              [](Database& db, const DossierContext& dossier, const httplib::Request&, httplib::Response& res) {
                  sendJson(res, 200, peppolStatusJson(db, dossier.companyId, "active"));
              });
    onDossier(router, context, "GET", "/peppol/logs",
              [](Database&, const DossierContext&, const httplib::Request&, httplib::Response& res) {
                  sendJson(res, 200,
                           Json{{"logs", Json::array({Json{{"id", 1},
                                                           {"method", "get"},
                                                           {"uri", "/participants/0208"},
                                                           {"status", 200},
                                                           {"duration_ms", 84},
                                                           {"error", nullptr},
                                                           {"created_at", "2025-03-01T08:00:00Z"}}})}});
              });
    onDossier(router, context, "GET", "/peppol/document-types",
              [](Database&, const DossierContext&, const httplib::Request&, httplib::Response& res) {
                  sendJson(res, 200, Json{{"document_types", documentTypes()}});
              });
    onDossier(router, context, "GET", "/peppol/lookup",
              [](Database&, const DossierContext&, const httplib::Request& req, httplib::Response& res) {
                  const auto identifier = queryParam(req, "identifier");
                  const auto vat = queryParam(req, "vat");
                  // An empty parameter counts as absent. Once this test has passed and the
                  // identifier is missing or empty, vat is known to hold text, which makes the
                  // dereference below valid.
                  if ((!identifier || identifier->empty()) && (!vat || vat->empty())) {
                      FieldErrors errors;
                      errors.add("identifier", "Give an identifier or a VAT number.");
                      return errors.send(res);
                  }
                  // The identifier wins when both are given. Otherwise one is composed: vat
                  // 0123456782 without a country gives "9925:BE0123456782", which knownParticipant
                  // accepts for its last digit.
                  const std::string asked = identifier && !identifier->empty()
                                                ? *identifier
                                                : "9925:" + queryParam(req, "country").value_or("BE") + *vat;
                  sendJson(res, 200, lookupJson(asked, knownParticipant(asked)));
              });
    onDossier(router, context, "GET", "/third-parties/(\\d+)/peppol",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  const std::int64_t id = captureId(req, 2);
                  // Ties the third party to the dossier's company before the query below, which
                  // looks it up by id alone.
                  if (!thirdPartyOf(db, id, dossier.companyId))
                      return sendError(res, 404);
                  // Takes the first of the two numbers that is not NULL, and an empty string when
                  // both are, so text(0) has a value to read.
                  auto q =
                      db.prepare("SELECT COALESCE(enterprise_number, vat_number, '') FROM third_parties WHERE id = ?;");
                  q.with(id).step();
                  // The bare number is tested, not the prefixed identifier: "0208:" itself ends in
                  // an even digit, so a third party without a number would otherwise count as
                  // known.
                  Json answer = lookupJson("0208:" + q.text(0), knownParticipant(q.text(0)));
                  // Replaces the false set by lookupJson: the answer counts as stale unless the
                  // caller asked for refresh=1.
                  answer["stale"] = queryParam(req, "refresh") != std::optional<std::string>("1");
                  sendJson(res, 200, answer);
              });
    onDossier(router, context, "POST", "/peppol/brevalund/request",
              [](Database&, const DossierContext&, const httplib::Request& req, httplib::Response& res) {
                  const auto body = readJsonObject(req, res);
                  if (!body)
                      return;
                  FieldErrors errors;
                  const auto type = stringField(*body, "type", errors);
                  // A missing type adds an error as well, so the handler returns before the answer
                  // dereferences type.
                  if (!type || (*type != "delete" && *type != "disable"))
                      errors.add("type", "The request type must be delete or disable.");
                  if (!errors.empty())
                      return errors.send(res);
                  sendJson(res, 200, Json{{"ok", true}, {"message", "La demande a été transmise."}, {"type", *type}});
              });
    onDossier(router, context, "POST", "/peppol/register",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  const auto body = readJsonObject(req, res);
                  if (!body)
                      return;
                  FieldErrors errors;
                  // The values are not used; the calls are there so that a complaint about either
                  // field lands in errors.
                  stringField(*body, "email", errors);
                  stringField(*body, "phone", errors);
                  // The options may be left out. contains() comes first because at() throws on a
                  // missing key.
                  if (body->contains("options") && !body->at("options").is_object())
                      errors.add("options", "The options must be an object.");
                  if (!errors.empty())
                      return errors.send(res);
                  // "pending" counts as registered in peppolStatusJson, so the answer already
                  // carries an identity and a participant id.
                  sendJson(res, 200, peppolStatusJson(db, dossier.companyId, "pending"));
              });
    onDossier(router, context, "POST", "/peppol/refresh",
              [](Database& db, const DossierContext& dossier, const httplib::Request&, httplib::Response& res) {
                  sendJson(res, 200, peppolStatusJson(db, dossier.companyId, "active"));
              });
    onDossier(router, context, "PATCH", "/peppol/transport",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  const auto body = readJsonObject(req, res);
                  if (!body)
                      return;
                  // Starts from the standard switches of an active company, so settings absent
                  // from the request keep their default in the answer. Changes from an earlier
                  // PATCH are not carried over.
                  Json transport = peppolStatusJson(db, dossier.companyId, "active").at("transport");
                  for (auto it = body->begin(); it != body->end(); ++it) {
                      // The first unknown key, or value that is not a boolean, ends the request
                      // with an error under that key. Keys already applied are lost with the local
                      // copy, so a request is taken whole or not at all. An empty object passes
                      // and returns the defaults.
                      if (!transport.contains(it.key()) || !it.value().is_boolean()) {
                          FieldErrors errors;
                          errors.add(it.key(), "Unknown delivery setting.");
                          return errors.send(res);
                      }
                      transport[it.key()] = it.value();
                  }
                  sendJson(res, 200, peppolStatusJson(db, dossier.companyId, "active", transport));
              });
    onDossier(router, context, "DELETE", "/peppol",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  // This DELETE expects a JSON object as its body, since the reason travels there.
                  const auto body = readJsonObject(req, res);
                  if (!body)
                      return;
                  FieldErrors errors;
                  const auto reasonType = stringField(*body, "reason_type", errors);
                  stringField(*body, "custom_reason", errors);
                  // An empty reason is refused like a missing one; the custom reason is only
                  // passed through stringField and is not required here.
                  if (!reasonType || reasonType->empty())
                      errors.add("reason_type", "The reason is required.");
                  if (!errors.empty())
                      return errors.send(res);
                  // "deleted" counts as not registered: identity and participant_id become null,
                  // and can_register turns true if the company has a number.
                  sendJson(res, 200, peppolStatusJson(db, dossier.companyId, "deleted"));
              });
}

} // namespace kvts
