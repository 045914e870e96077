// VAT return, corporate tax and Peppol calls of a dossier.
//
// VAT returns follow the dossier's regime, quarterly or monthly, and remember every action
// (vat_returns.h). Their grids are computed from the books of the period: the sales bases of
// the sales journals by rate (00, 01, 02, 03; 46 to another member state; 49 credit notes),
// the purchase bases of the purchase journals by account (81 goods, 82 services, 83
// investments; 85 credit notes), the VAT due (54, 63 on credit notes received) and deductible
// (59, 64 on credit notes issued), 71 / 72 the balance.
//
// GET    vat-declarations?year=            {"year", "period_type", "periods": [...]}
// GET    vat-declarations/{id}             one return with its filing options; POST .../submit {"reference"}; POST .../validate
// GET    vat-declarations/{id}/grids/{grid}/movements
// GET    vat-declarations/grids/{grid}/movements?year&period
// GET    vat-declarations/client-listing/{year}  the year's Belgian VAT-registered customers; a
//                                                 customer abroad goes in the intra-Community listing;
//                                                 with "format" = "xml" the official listing file
// GET    fiscal-years/{id}/biztax          the preparation as JSON, or CSV with "format" = "csv"
// GET    peppol, peppol/logs, peppol/document-types, peppol/lookup, third-parties/{id}/peppol
// POST   peppol/brevalund/request {"type"}, peppol/register, peppol/refresh
// PATCH  peppol/transport; DELETE peppol {"reason_type", "custom_reason"}
#include "books/accounting_routes.h"
#include "fiduciary/large_firm.h"
#include "vat/biztax_demo.h"
#include "vat/official_files.h"
#include "vat/vat_returns.h"
#include "workspace/workspace_items.h"

#include "core/http_util.h"
#include "core/records_json.h"
#include "core/router.h"
#include "core/routes.h"
#include "core/sessions.h"
#include "core/wording.h"

#include <httplib.h>

#include <string>
#include <utility>
#include <vector>

namespace kvts {

namespace {

// Accepts only one to six decimal digits, so a sign, a space, a decimal point or an empty
// parameter gives none instead of an exception. "2025" gives 2025; "-1" and "1234567" give none.
std::optional<int> smallInt(const std::optional<std::string>& text)
{
    // The tests run left to right: the text is looked into only once it is known to be there. The
    // cap at six characters keeps the value at 999999 or below, so std::stoi can neither throw nor
    // overflow an int.
    if (!text || text->empty() || text->size() > 6 || text->find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    // Leading zeros are accepted, so "03" and "3" both give 3.
    return std::stoi(*text);
}

// The return named by capture 2, or none (answered 404).
std::optional<VatSpan> declarationOf(Database& db, const DossierContext& dossier, const httplib::Request& req,
                                     httplib::Response& res)
{
    // Capture 2 is the first group a route below writes itself, as capture 1 comes from the prefix
    // that onDossier puts before the pattern. The lookup takes the company as well as the id, so a
    // return is read in the dossier of the request.
    const auto span = vatSpanOfId(db, dossier.companyId, captureId(req, 2));
    // The 404 is written here, so a caller that gets none must leave at once without touching the
    // response again.
    if (!span)
        sendError(res, 404);
    // An empty result reaches the caller as it is and serves as its signal to stop.
    return span;
}

// A Belgian VAT number whose last two digits check the first eight (97 - n mod 97).
bool belgianVatNumber(const std::string& number)
{
    // The length is tested first: exactly "BE" and ten digits. This is what lets the two substr
    // calls below work at fixed positions and std::stoi meet digits only. A number written with
    // spaces or dots is refused, as is one with a lower-case prefix.
    if (number.size() != 12 || number.rfind("BE", 0) != 0
        || number.find_first_not_of("0123456789", 2) != std::string::npos)
        return false;
    // For BE0417497106 the body is 04174971, read as 4174971. Its remainder by 97 is 91, and 97 -
    // 91 = 6 matches the last two digits, 06.
    const long long body = std::stoll(number.substr(2, 8));
    const int check = std::stoi(number.substr(10, 2));
    // A body divisible by 97 leaves 0 and so needs the check 97; the check digits 00 never pass,
    // since the difference runs from 1 to 97.
    return 97 - body % 97 == check;
}

// The network's catalogue as the provider lists it: billing, ordering and responses, some
// types without a family.
const Json& documentTypes()
{
    // Built once, on the first call, then shared by reference. The order matters: peppolStatusJson
    // and the third-party route take positions 0 and 1 as the invoice and the credit note, so a
    // new type belongs after these two.
    static const Json types = Json::array({
        Json{{"id", "urn:oasis:names:specification:ubl:schema:xsd:Invoice-2::Invoice##urn:cen.eu:en16931:2017#"
                    "compliant#urn:fdc:peppol.eu:2017:poacc:billing:3.0::2.1"},
             {"name", "Invoice"},
             {"family", "Peppol BIS Billing 3.0"},
             {"description", "Facture conforme EN 16931."}},
        Json{{"id", "urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2::CreditNote##urn:cen.eu:en16931:2017#"
                    "compliant#urn:fdc:peppol.eu:2017:poacc:billing:3.0::2.1"},
             {"name", "Credit note"},
             {"family", "Peppol BIS Billing 3.0"},
             {"description", "Note de crédit conforme EN 16931."}},
        Json{{"id", "urn:oasis:names:specification:ubl:schema:xsd:Order-2::Order##urn:fdc:peppol.eu:poacc:trns:"
                    "order:3::2.1"},
             {"name", "Order"},
             {"family", "Peppol BIS Order 3"},
             {"description", nullptr}},
        Json{{"id", "urn:oasis:names:specification:ubl:schema:xsd:ApplicationResponse-2::ApplicationResponse##"
                    "urn:fdc:peppol.eu:poacc:trns:invoice_response:3::2.1"},
             {"name", "Invoice Response"},
             {"family", nullptr},
             {"description", "Statut de traitement d'une facture reçue."}},
        Json{{"id", "urn:oasis:names:specification:ubl:schema:xsd:Invoice-2::Invoice##urn:cen.eu:en16931:2017#"
                    "compliant#urn:fdc:peppol.eu:2017:poacc:selfbilling:3.0::2.1"},
             {"name", "Self-billing invoice"},
             {"family", "Peppol BIS Billing 3.0"},
             {"description", "Facture émise par l'acheteur pour le compte du vendeur."}},
    });
    return types;
}

// What the dossiers show before anyone changes them: the bakery (the first seeded dossier) is
// active, the garage waits for the provider, the others are not registered yet.
std::string seededPeppolStatus(Database& db, std::int64_t companyId)
{
    // Nothing is written here: the status is worked out again at each reading until storePeppol
    // saves a row for the dossier, which then takes precedence.
    auto q = db.prepare("SELECT name FROM companies WHERE id = ?;");
    q.with(companyId).step();
    const std::string name = q.textOrNull(0).value_or(std::string());
    // MIN always answers one row, holding NULL when the table is empty; that is why the value is
    // compared as an optional.
    auto first = db.prepare("SELECT MIN(id) FROM companies;");
    first.step();
    // Name or lowest id is enough. This test comes before the one on the garage, so the dossier
    // with the lowest id is active whatever its name.
    if (name == "Boulangerie Martin SRL" || first.integerOrNull(0) == std::optional<std::int64_t>(companyId))
        return "active";
    if (name == "Garage Lambert SA")
        return "pending";
    return "none";
}

// The Peppol status of a dossier with its delivery settings: the saved row when there is one, else
// the seeded status with null settings. Null tells peppolStatusJson to work out the default
// settings from the status.
std::pair<std::string, Json> storedPeppol(Database& db, std::int64_t companyId)
{
    auto q = db.prepare("SELECT status, transport FROM peppol_states WHERE company_id = ?;");
    if (q.with(companyId).step()) {
        // storePeppol writes an empty text when there are no settings. An empty text is not valid
        // JSON and would make Json::parse throw, so it is turned into null just like a NULL
        // column.
        const auto transport = q.textOrNull(1);
        return {q.text(0), transport && !transport->empty() ? Json::parse(*transport) : Json(nullptr)};
    }
    return {seededPeppolStatus(db, companyId), nullptr};
}

// Saves status and settings together, one row per dossier. Both columns are replaced at each call:
// a null transport wipes the settings saved before, as registering and deleting do, while a caller
// that wants to keep them must read them first and pass them back.
void storePeppol(Database& db, std::int64_t companyId, const std::string& status, const Json& transport)
{
    // The conflict clause relies on company_id being unique in peppol_states: the first save
    // inserts, the later ones overwrite that row.
    db.prepare("INSERT INTO peppol_states (company_id, status, transport) VALUES (?, ?, ?) "
               "ON CONFLICT (company_id) DO UPDATE SET status = excluded.status, transport = excluded.transport;")
        .with(companyId, status, transport.is_object() ? transport.dump() : std::string())
        .run();
}

// Describes a dossier for the status it is given, without reading the saved one, so a caller that
// changes the status must pass the same value here as to storePeppol. With "none" there is no
// identity; "deleted" keeps the identity but loses account, settings and participant; "pending"
// has these without an access point; "active" has everything.
Json peppolStatusJson(Database& db, std::int64_t companyId, const std::string& status, const Json& transport = nullptr)
{
    // One row is expected, for a company the route has already resolved; its two numbers are the
    // only company data the answer depends on.
    auto q = db.prepare("SELECT enterprise_number, vat_number FROM companies WHERE id = ?;");
    q.with(companyId).step();
    // The VAT number is a fallback for a missing enterprise number. Either can serve, because only
    // the digits are kept below.
    std::string number = q.textOrNull(0).value_or(q.textOrNull(1).value_or(std::string()));
    std::string digits;
    // Prefix and punctuation fall away: "BE 0417.497.106" becomes "0417497106". If no digit
    // remains, the answer carries the blocker and can_register is false.
    for (const char c : number)
        if (c >= '0' && c <= '9')
            digits += c;
    // A waiting registration counts as registered: it has an account and a participant number,
    // though it is not published yet. What depends on publication follows `active` instead.
    const bool registered = status != "none" && status != "deleted";
    const bool active = status == "active";
    const std::string participant = "0208:" + digits;
    // The invoice and the credit note, by their position in documentTypes(). They serve twice: as
    // the supported documents of an active dossier and, by id, as its default standard documents.
    const Json billing = Json::array({documentTypes().at(0), documentTypes().at(1)});
    // Saved settings are taken whole and not merged with the defaults, so what is stored must hold
    // the full set of keys. The PATCH route sees to this by starting from the object built here.
    // Without saved settings, reception, invoices and credit notes are on for an active dossier
    // and off for a waiting one.
    Json t = transport.is_object()
                 ? transport
                 : Json{{"enabled", active},
                        {"reception", active},
                        {"invoice", active},
                        {"credit_note", active},
                        {"self_billing", false},
                        {"order", false},
                        {"application_response", false},
                        {"standard_documents", Json::array({billing.at(0).at("id"), billing.at(1).at("id")})}};
    // Derived from the company id, so the number stays the same from call to call without being
    // stored: company 1 gives 48001.
    const std::int64_t account = 48000 + companyId;
    // Json(nullptr) is spelled out because both sides of a conditional need a common type. Parts
    // that do not apply are answered as null or as an empty array, so the keys at this level are
    // the same for every status. A deleted dossier can register again, since can_register asks
    // only for digits and a status that is not registered.
    return Json{{"identity",
                 status != "none"
                     ? Json{{"full_id", participant},
                            {"status", status},
                            {"b2br_account_id", account},
                            {"activated_at", active ? Json("2025-01-10T09:00:00Z") : Json(nullptr)},
                            {"deleted_at", status == "deleted" ? Json(nowIso()) : Json(nullptr)},
                            {"last_checked_at", nowIso()},
                            {"last_error", status == "pending" ? Json("SMP: participant not yet published (HTTP 404).")
                                                               : Json(nullptr)}}
                     : Json(nullptr)},
                {"account", registered ? Json{{"id", account},
                                              {"name", "Kestravon dossier " + std::to_string(companyId)},
                                              {"archived", false}}
                                       : Json(nullptr)},
                {"transport", registered ? t : Json(nullptr)},
                {"access_point", active ? Json{{"smp_host", "smp.b2brouter.net"},
                                               {"provider_name", "B2Brouter (Ingent Grup Systems SL)"},
                                               {"endpoint_url", "https://ap.b2brouter.net/as4"},
                                               {"technical_contact", "peppol-support@b2brouter.net"}}
                                        : Json(nullptr)},
                {"participant_id", registered ? Json(participant) : Json(nullptr)},
                {"status", status},
                {"smp", Json{{"published", active}, {"checked_at", registered ? Json(nowIso()) : Json(nullptr)}}},
                {"source", active ? "directory" : "none"},
                {"supported_documents", active ? billing : Json::array()},
                {"can_register", !registered && !digits.empty()},
                {"blockers", digits.empty() ? Json::array({"Le numéro d'entreprise manque."}) : Json::array()},
                {"blocker_codes", digits.empty() ? Json::array({"vat_number_missing"}) : Json::array()},
                {"managed_by_brevalund", false},
                {"external_provider", nullptr},
                {"provider_configured", true}};
}

// The provider calls of a dossier: the registration's steps, successes and failures.
Json peppolLogsJson(const std::string& status)
{
    // A dossier that never registered has made no provider calls. Every other status, "deleted"
    // included, gets the same list.
    if (status == "none")
        return Json::array();
    // Code, duration and error are taken as Json so that each can be null: the call that timed out
    // has neither a code nor a duration, and the calls that succeeded have no error.
    const auto log = [](int id, const char* method, const std::string& uri, Json code, Json ms, Json error,
                        const char* at) {
        // The keys are answered in the order written here, as Json is nlohmann's ordered variant.
        return Json{{"id", id},          {"method", method}, {"uri", uri},      {"status", code},
                    {"duration_ms", ms}, {"error", error},   {"created_at", at}};
    };
    // Newest first: ids and times both go down the list, and nothing sorts them afterwards, so a
    // new entry has to be put in its place by hand.
    return Json::array({
        log(6, "get", "/api/v1/accounts/48001/peppol/participants", 200, 142, nullptr, "2025-03-03T08:15:12Z"),
        log(5, "patch", "/api/v1/accounts/48001/transport_types/peppol", 200, 231, nullptr, "2025-03-02T16:40:03Z"),
        log(4, "get", "https://smp.b2brouter.net/iso6523-actorid-upis%3A%3A0208%3A0417497106", nullptr, nullptr,
            "Timeout after 30 s waiting for the SMP.", "2025-03-02T09:02:44Z"),
        log(3, "post", "/api/v1/accounts/48001/peppol/participants", 422, 388,
            "Validation failed: tin_value has already been taken", "2025-03-01T10:21:09Z"),
        log(2, "post", "/api/v1/accounts", 201, 612, nullptr, "2025-03-01T10:20:57Z"),
        log(1, "get", "/api/v1/peppol/directory?participant=0208%3A0417497106", 503, 1804, "Service Unavailable",
            "2025-03-01T10:20:31Z"),
    });
}

// The common shape of a network lookup. The caller decides whether the participant is registered;
// otherwise the access point is null and the document types are empty. The answer counts as fresh,
// checked now in the directory, and the third-party route then overwrites those fields where its
// own answer differs.
Json lookupJson(const std::string& identifier, bool registered)
{
    return Json{{"identifier", identifier},
                {"registered", registered},
                {"access_point", registered ? Json{{"smp_host", "smp.peppol.be"},
                                                   {"provider_name", "Billit NV"},
                                                   {"endpoint_url", "https://ap.billit.be/as4"},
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
    // Only the last digit of the text decides, so a scheme prefix in front of a number changes
    // nothing: "0208:0417497106" ends in 6 and is known, "0208:0417497107" is not. The prefix's
    // digits do count when nothing follows it, which is why the third-party route passes the bare
    // number.
    std::string digits;
    for (const char c : text)
        if (c >= '0' && c <= '9')
            digits += c;
    // The emptiness test must stay first: back() on an empty string is undefined. A text without
    // digits is therefore unknown.
    return !digits.empty() && (digits.back() - '0') % 2 == 0;
}

} // namespace

// Adds the routes to the router. Each handler receives its dossier already resolved, and the
// groups of its own pattern start at capture 2. The id pattern takes digits only, so "grids" and
// "client-listing" cannot be mistaken for a return. Handlers check first and change data last, and
// each refusal sends its answer and returns.
void registerVatRoutes(Router& router, RouteContext& context)
{
    onDossier(router, context, "GET", "/vat-declarations",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  const auto year = smallInt(queryParam(req, "year"));
                  // smallInt lets through anything up to 999999, so the range is needed as well.
                  // 2000 and 2100 are both accepted; an absent, unreadable or out-of-range year
                  // gets the same field error.
                  if (!year || *year < 2000 || *year > 2100) {
                      FieldErrors errors;
                      errors.add("year", "The year is required.");
                      return errors.send(res);
                  }
                  // Asked of the dossier alone, whatever the year, and before vatYearJson, so that
                  // the failure is answered instead of a computed year.
                  if (vatYearUnreadable(db, dossier.companyId))
                      return sendError(res, 500, "The VAT year could not be computed.");
                  sendJson(res, 200, vatYearJson(db, dossier, *year));
              });
    onDossier(router, context, "GET", "/vat-declarations/grids/([0-9]{2})/movements",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  const auto year = smallInt(queryParam(req, "year"));
                  const auto period = smallInt(queryParam(req, "period"));
                  // The regime goes with the period because the same number can name a month or a
                  // quarter. vatSpan is called only when both parameters were read; a missing
                  // value and a period it does not know end in the same error below.
                  const auto span =
                      year && period ? vatSpan(*year, *period, monthlyVat(db, dossier.companyId)) : std::nullopt;
                  if (!span) {
                      FieldErrors errors;
                      errors.add("period", "The year and the period are required.");
                      return errors.send(res);
                  }
                  // No return id is passed here, as the period was named by year and number; the
                  // route by id further down passes its own.
                  sendJson(res, 200, vatGridDetailJson(db, dossier, *span, req.matches[2].str(), std::nullopt));
              });
    onDossier(router, context, "GET", "/vat-declarations/client-listing/(\\d{4})",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  // Kept as text because the query compares it with the first four characters of
                  // the entry date, which are text too. The pattern guarantees exactly four
                  // digits.
                  const std::string year = req.matches[2].str();
                  // The joins leave out a customer without entries in the calendar year. Turnover
                  // is credit less debit on accounts starting with 7, VAT the same on 451, both in
                  // cents: an invoice of 1,000.00 plus 210.00 gives 100000 and 21000, and a credit
                  // note of 200.00 lowers the first to 80000. Lines are grouped by customer
                  // record, so two records with one VAT number stay separate.
                  auto q = db.prepare(R"sql(
                      SELECT t.vat_number, t.name,
                             COALESCE(SUM(CASE WHEN a.number LIKE '7%'
                                          THEN l.credit_cents - l.debit_cents ELSE 0 END), 0),
                             COALESCE(SUM(CASE WHEN a.number LIKE '451%'
                                          THEN l.credit_cents - l.debit_cents ELSE 0 END), 0)
                      FROM third_parties t
                      JOIN journal_entries e ON e.third_party_id = t.id AND substr(e.entry_date, 1, 4) = ?2
                      JOIN entry_lines l ON l.entry_id = e.id JOIN accounts a ON a.id = l.account_id
                      WHERE t.company_id = ?1 AND t.type = 'customer' AND t.country = 'BE'
                        AND t.vat_number LIKE 'BE%' AND t.vat_status NOT IN ('intra_eu', 'export')
                      GROUP BY t.id ORDER BY t.name;)sql");
                  q.bind(1, dossier.companyId).bind(2, year);
                  Json clients = Json::array();
                  // Both totals are added up in cents and converted once at the end, so no
                  // rounding of amounts in units can build up.
                  std::int64_t turnover = 0;
                  std::int64_t vat = 0;
                  while (q.step()) {
                      // The threshold is tested on the cents: 25000 is 250.00, included, so 249.99
                      // is not declared. Customers below it stay in the list with "declare" false.
                      clients.push_back(Json{{"vat_number", q.text(0)},
                                             {"name", q.text(1)},
                                             {"turnover", units(q.integer(2))},
                                             {"vat", units(q.integer(3))},
                                             {"declare", q.integer(2) >= 25000}});
                      // The totals cover every customer listed, also those below the threshold, so
                      // they can exceed the sum of the declared ones.
                      turnover += q.integer(2);
                      vat += q.integer(3);
                  }
                  // An absent parameter compares unequal to "xml", so JSON is the default. This
                  // branch returns before the checks below: the file comes without warnings.
                  if (queryParam(req, "format") == "xml") {
                      // The file handed to the tax administration holds the customers to declare.
                      Json declared = Json::array();
                      for (const Json& c : clients)
                          if (c.value("declare", false))
                              declared.push_back(c);
                      const bool byFirm = intervatFilingMode(queryParam(req, "representative")).value_or(false);
                      // The year consists of four digits from the pattern, so it needs no escaping
                      // within the quoted file name.
                      res.set_header("Content-Disposition",
                                     "attachment; filename=\"listing_clients_" + year + ".xml\"");
                      res.set_content(clientListingXml(db, dossier, std::stoi(year), declared, byFirm),
                                      "application/xml");
                      return;
                  }
                  // The firm's checks: how many are declared, and the numbers that fail the
                  // Belgian check digits, reported rather than left out.
                  int declared = 0;
                  // Stays an empty array, not null, when no number is doubtful.
                  Json warnings = Json::array();
                  for (const Json& c : clients) {
                      // Customers below the threshold are passed over before the check, so a bad
                      // number of theirs raises no warning.
                      if (!c.value("declare", false))
                          continue;
                      // Counted before the number is checked: a customer with a doubtful number
                      // still counts as declared.
                      ++declared;
                      const std::string number = c.value("vat_number", "");
                      // A changed digit is caught, BE0417497107 for instance, but so is a valid
                      // number stored with dots, as its length is not 12.
                      if (!belgianVatNumber(number))
                          warnings.push_back(worded(
                              dossier.language,
                              {"Client {name} : numéro de TVA {number} douteux (chiffres de contrôle), à vérifier "
                               "avant dépôt.",
                               "Klant {name}: btw-nummer {number} twijfelachtig (controlecijfers), na te kijken vóór "
                               "indiening.",
                               "Customer {name}: VAT number {number} doubtful (check digits), to be checked before "
                               "filing.",
                               "Kunde {name}: USt-IdNr. {number} zweifelhaft (Prüfziffern), vor der Einreichung zu "
                               "prüfen."},
                              {{"name", c.value("name", "")}, {"number", number}}));
                  }
                  // "nihil" follows the declared customers and not the list: with customers who
                  // all stay under 250.00, "clients" is filled and "nihil" is true.
                  sendJson(res, 200,
                           Json{{"year", std::stoi(year)},
                                {"clients", clients},
                                {"total_turnover", units(turnover)},
                                {"total_vat", units(vat)},
                                {"declared_count", declared},
                                {"nihil", declared == 0},
                                {"warnings", warnings}});
              });
    onDossier(router, context, "GET", "/vat-declarations/(\\d+)",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  const auto span = declarationOf(db, dossier, req, res);
                  if (!span)
                      return;
                  // The filing options saved for it (PATCH .../options), else none of them set.
                  Json answer = vatReturnJson(db, dossier, *span, true);
                  // Every option starts with a value, so the answer has all the keys even when
                  // nothing was saved.
                  Json options = Json{
                      {"restitution", false},          {"payment_forms", false}, {"client_listing_nihil", false},
                      {"replaced_reference", nullptr}, {"comment", nullptr},     {"justifications", Json::array()}};
                  // The second quarter's return has a refund and a stock movement the service
                  // asked to justify, answered when it was prepared.
                  if (captureId(req, 2) % 10 == 2)
                      options["justifications"] = Json::array(
                          {{{"grid", "72"}, {"code", "high_refund"},
                            {"comment", "Remboursement dû à l'achat d'une camionnette (facture 2025-118)."}},
                           {{"grid", "81"}, {"code", "unusual_amount"},
                            {"comment", "Réassort de stock avant la saison."}}});
                  // The key under which the options of this one return are looked up, such as
                  // "<token>/vat/12" for return 12. Whatever saves them must build the same text,
                  // or they are not found.
                  const std::string scope = dossier.token + "/vat/" + std::to_string(captureId(req, 2));
                  // Saved values replace the defaults key by key; a saved "justifications"
                  // replaces the whole array and is not added to it. The item's own "id" is
                  // skipped because the next loop would otherwise copy it over an id of the
                  // return.
                  if (const auto saved = workspace::singleItem(db, scope, "vat_options"))
                      for (auto it = saved->begin(); it != saved->end(); ++it)
                          if (it.key() != "id")
                              options[it.key()] = it.value();
                  // The options are written last, so they win over a key of the same name that
                  // vatReturnJson answered.
                  for (auto it = options.begin(); it != options.end(); ++it)
                      answer[it.key()] = it.value();
                  sendJson(res, 200, answer);
              });
    onDossier(router, context, "POST", "/vat-declarations/(\\d+)/submit",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  // The return is looked up before the body is read, so an unknown id answers 404
                  // even when the body is bad too.
                  const auto span = declarationOf(db, dossier, req, res);
                  if (!span)
                      return;
                  const auto body = readJsonObject(req, res);
                  if (!body)
                      return;
                  // stringField reports into `errors` instead of answering itself, so the list has
                  // to be tested after it and before the submission.
                  FieldErrors errors;
                  const auto reference = stringField(*body, "reference", errors);
                  if (!errors.empty())
                      return errors.send(res);
                  submitVatReturn(db, dossier, *span, reference, res);
              });
    onDossier(router, context, "POST", "/vat-declarations/(\\d+)/validate",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  // Without a return the 404 has already been sent, so there is no other branch.
                  if (const auto span = declarationOf(db, dossier, req, res))
                      validateVatReturn(db, dossier, *span, res);
              });
    onDossier(router, context, "GET", "/vat-declarations/(\\d+)/grids/([0-9]{2})/movements",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  // This pattern has two groups of its own: capture 2 is the return and capture 3
                  // the grid, where the route by year and period has its grid in capture 2.
                  if (const auto span = declarationOf(db, dossier, req, res))
                      sendJson(res, 200,
                               vatGridDetailJson(db, dossier, *span, req.matches[3].str(), captureId(req, 2)));
              });
    onDossier(router, context, "GET", "/fiscal-years/(\\d+)/biztax",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  const std::int64_t yearId = captureId(req, 2);
                  // This check ties the fiscal year to the dossier. The queries on the year below
                  // go by its id alone, so without it the figures of another dossier's year would
                  // be answered.
                  if (!fiscalYearOf(db, yearId, dossier.companyId))
                      return sendError(res, 404);
                  // The row is known to exist, as fiscalYearOf has just found it. The statement
                  // stays on that row, because its columns are read again for the CSV file name.
                  auto y = db.prepare("SELECT code, starts_on, ends_on FROM fiscal_years WHERE id = ?;");
                  y.with(yearId).step();
                  auto c = db.prepare("SELECT name, COALESCE(enterprise_number, '') FROM companies WHERE id = ?;");
                  c.with(dossier.companyId).step();
                  // Income on accounts starting with 7 is credit less debit, charges on 6 debit
                  // less credit, so both are normally positive. Lines of other accounts give NULL,
                  // which SUM ignores, and COALESCE turns a year without lines into 0. Entries
                  // listed in year_end_entries under number 99 stay out of both sums.
                  auto s = db.prepare(R"sql(
                      SELECT COALESCE(SUM(CASE WHEN a.number LIKE '7%' THEN l.credit_cents - l.debit_cents END), 0),
                             COALESCE(SUM(CASE WHEN a.number LIKE '6%' THEN l.debit_cents - l.credit_cents END), 0)
                      FROM entry_lines l JOIN journal_entries e ON e.id = l.entry_id
                      JOIN accounts a ON a.id = l.account_id
                      WHERE e.fiscal_year_id = ?
                        AND e.id NOT IN (SELECT entry_id FROM year_end_entries WHERE number = 99);)sql");
                  s.with(yearId).step();
                  // Designated initialisers have to follow the order in which the struct declares
                  // its fields. The result is income less charges in cents: 50,000.00 against
                  // 42,000.00 gives 800000, and a loss is negative. The language asked for in the
                  // query goes before the dossier's own.
                  const BiztaxDemoScope scope{.yearId = yearId,
                                              .code = y.text(0),
                                              .startsOn = y.text(1),
                                              .endsOn = y.text(2),
                                              .companyName = c.text(0),
                                              .enterpriseNumber = c.text(1),
                                              .resultCents = s.integer(0) - s.integer(1),
                                              .locale = queryParam(req, "locale").value_or(dossier.language)};
                  // Both formats are made from this one preparation, so the CSV cannot show other
                  // figures than the JSON.
                  const Json preparation = biztaxDemoPreparation(scope);
                  if (queryParam(req, "format") == std::optional<std::string>("csv")) {
                      res.set_header("Content-Disposition", "attachment; filename=\"biztax-" + y.text(0) + ".csv\"");
                      res.set_content(biztaxDemoCsv(preparation), "text/csv; charset=utf-8");
                      return;
                  }
                  sendJson(res, 200, preparation);
              });

    onDossier(router, context, "GET", "/peppol",
              [](Database& db, const DossierContext& dossier, const httplib::Request&, httplib::Response& res) {
                  // Reading saves nothing: a dossier without a row shows its seeded status and the
                  // default settings for it.
                  const auto [status, transport] = storedPeppol(db, dossier.companyId);
                  sendJson(res, 200, peppolStatusJson(db, dossier.companyId, status, transport));
              });
    onDossier(router, context, "GET", "/peppol/logs",
              [](Database& db, const DossierContext& dossier, const httplib::Request&, httplib::Response& res) {
                  // Only the status counts for the log; the delivery settings are dropped.
                  sendJson(res, 200, Json{{"logs", peppolLogsJson(storedPeppol(db, dossier.companyId).first)}});
              });
    onDossier(router, context, "GET", "/peppol/document-types",
              [](Database&, const DossierContext&, const httplib::Request&, httplib::Response& res) {
                  sendJson(res, 200, Json{{"document_types", documentTypes()}});
              });
    onDossier(router, context, "GET", "/peppol/lookup",
              [](Database&, const DossierContext&, const httplib::Request& req, httplib::Response& res) {
                  const auto identifier = queryParam(req, "identifier");
                  const auto vat = queryParam(req, "vat");
                  // One of the two is enough, and an empty parameter counts as absent.
                  if ((!identifier || identifier->empty()) && (!vat || vat->empty())) {
                      FieldErrors errors;
                      errors.add("identifier", "Give an identifier or a VAT number.");
                      return errors.send(res);
                  }
                  // A VAT number already carries its country's prefix; a bare one takes the country's.
                  const std::string country = queryParam(req, "country").value_or("BE");
                  // With the default country, "BE0417497106" is kept and "0417497106" becomes the
                  // same text. The prefix test runs only when a VAT number was given; value_or
                  // covers the case where there is just an identifier.
                  const std::string number = vat && vat->rfind(country, 0) == 0 ? *vat : country + vat.value_or("");
                  // A given identifier goes before the VAT number and is used as it stands.
                  // Otherwise the VAT number above becomes "9925:BE0417497106", which is known
                  // because its last digit is even.
                  const std::string asked = identifier && !identifier->empty() ? *identifier : "9925:" + number;
                  sendJson(res, 200, lookupJson(asked, knownParticipant(asked)));
              });
    onDossier(router, context, "GET", "/third-parties/(\\d+)/peppol",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  const std::int64_t id = captureId(req, 2);
                  // Ties the third party to the dossier, since the query after it goes by id
                  // alone.
                  if (!thirdPartyOf(db, id, dossier.companyId))
                      return sendError(res, 404);
                  // The enterprise number goes first, then the VAT number. The final empty text
                  // stands for a party with neither, which knownParticipant reports as not
                  // registered.
                  auto q =
                      db.prepare("SELECT COALESCE(enterprise_number, vat_number, '') FROM third_parties WHERE id = ?;");
                  q.with(id).step();
                  const bool registered = knownParticipant(q.text(0));
                  // Starts from the common lookup answer, then replaces the fields in which a
                  // party's answer differs.
                  Json answer = lookupJson("0208:" + q.text(0), registered);
                  // A party answers with the network's own identifiers of what it accepts.
                  if (registered)
                      answer["document_types"] = Json::array({documentTypes()[0]["id"], documentTypes()[1]["id"]});
                  // Without a refresh the service answers its last check, older and stale; a refresh
                  // asks the SMP again.
                  const bool refresh = queryParam(req, "refresh") == std::optional<std::string>("1");
                  // Only "1" counts as a refresh. Without it the answer is marked stale and gets a
                  // fixed earlier check time; with it the current time set by lookupJson stays.
                  // Whether the party is registered is the same either way.
                  answer["stale"] = !refresh;
                  answer["source"] = refresh ? "sml+smp" : "directory";
                  if (!refresh)
                      answer["checked_at"] = "2025-01-06T09:30:00Z";
                  sendJson(res, 200, answer);
              });
    onDossier(router, context, "POST", "/peppol/brevalund/request",
              [](Database&, const DossierContext&, const httplib::Request& req, httplib::Response& res) {
                  const auto body = readJsonObject(req, res);
                  if (!body)
                      return;
                  FieldErrors errors;
                  const auto type = stringField(*body, "type", errors);
                  // An absent type and an unknown one get the same message. Since both end in the
                  // error answer, `type` is sure to hold a value when it is read for the reply.
                  if (!type || (*type != "delete" && *type != "disable"))
                      errors.add("type", "The request type must be delete or disable.");
                  if (!errors.empty())
                      return errors.send(res);
                  // The request is only acknowledged: nothing is stored, so the dossier's Peppol
                  // status stays as it was.
                  sendJson(res, 200, Json{{"ok", true}, {"message", "La demande a été transmise."}, {"type", *type}});
              });
    onDossier(router, context, "POST", "/peppol/register",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  const auto body = readJsonObject(req, res);
                  if (!body)
                      return;
                  FieldErrors errors;
                  // The returned values are dropped on purpose of the check alone: the calls let
                  // stringField report a bad email or phone into `errors`, and neither value is
                  // saved.
                  stringField(*body, "email", errors);
                  stringField(*body, "phone", errors);
                  // The options may be left out, but when present they must be an object; the
                  // presence test also keeps at() from throwing.
                  if (body->contains("options") && !body->at("options").is_object())
                      errors.add("options", "The options must be an object.");
                  if (!errors.empty())
                      return errors.send(res);
                  // Whatever the status was, the dossier now waits, and null clears the delivery
                  // settings saved earlier. A later refresh makes it active.
                  storePeppol(db, dossier.companyId, "pending", nullptr);
                  sendJson(res, 200, peppolStatusJson(db, dossier.companyId, "pending"));
              });
    // A recheck finds a waiting registration published.
    onDossier(router, context, "POST", "/peppol/refresh",
              [](Database& db, const DossierContext& dossier, const httplib::Request&, httplib::Response& res) {
                  // The pair is copied into variables that can be changed, as the status may move
                  // on below.
                  auto [status, transport] = storedPeppol(db, dossier.companyId);
                  if (status == "pending")
                      status = "active";
                  // Saved even when the status did not change, so a dossier that had only its
                  // seeded status has a row of its own from here on. The settings are passed back
                  // because storePeppol would otherwise erase them.
                  storePeppol(db, dossier.companyId, status, transport);
                  sendJson(res, 200, peppolStatusJson(db, dossier.companyId, status, transport));
              });
    onDossier(router, context, "PATCH", "/peppol/transport",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  const auto body = readJsonObject(req, res);
                  if (!body)
                      return;
                  // The real status is kept aside, as changing the settings must not change it.
                  const auto stored = storedPeppol(db, dossier.companyId);
                  const std::string status = stored.first;
                  // "active" is passed only to obtain a full set of settings: for "none" or
                  // "deleted" the transport would be null and every key refused below. Saved
                  // settings come back as they are. Without any, a waiting dossier that sends
                  // {"order": true} starts from the active defaults, with invoices and credit
                  // notes on.
                  Json transport = peppolStatusJson(db, dossier.companyId, "active", stored.second).at("transport");
                  // Changes gather in a local copy. The first key that is unknown or not a boolean
                  // ends the request before storePeppol, so a mixed body saves none of its
                  // changes.
                  for (auto it = body->begin(); it != body->end(); ++it) {
                      if (!transport.contains(it.key()) || !it.value().is_boolean()) {
                          FieldErrors errors;
                          errors.add(it.key(), "Unknown delivery setting.");
                          return errors.send(res);
                      }
                      transport[it.key()] = it.value();
                  }
                  // An empty body gets this far too and saves the settings it started from.
                  storePeppol(db, dossier.companyId, status, transport);
                  sendJson(res, 200, peppolStatusJson(db, dossier.companyId, status, transport));
              });
    onDossier(router, context, "DELETE", "/peppol",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  // The reason travels in the body, so this DELETE needs a JSON object.
                  const auto body = readJsonObject(req, res);
                  if (!body)
                      return;
                  FieldErrors errors;
                  const auto reasonType = stringField(*body, "reason_type", errors);
                  // Checked for its type only; neither this text nor the reason type is stored.
                  stringField(*body, "custom_reason", errors);
                  if (!reasonType || reasonType->empty())
                      errors.add("reason_type", "The reason is required.");
                  if (!errors.empty())
                      return errors.send(res);
                  // The row is kept and marked "deleted". Removing it would make storedPeppol fall
                  // back on the seeded status, and the first dossier would show as active again.
                  storePeppol(db, dossier.companyId, "deleted", nullptr);
                  // The answer still has the identity, with the current time as its deletion time,
                  // while account, settings and participant are null.
                  sendJson(res, 200, peppolStatusJson(db, dossier.companyId, "deleted"));
              });
}

} // namespace kvts
