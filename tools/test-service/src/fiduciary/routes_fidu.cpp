// The fiduciary workspace of a dossier and of the firm: access log, backups, tax summaries,
// the anti-money-laundering file, mandates, engagement letters, migrations, the integrity
// chain, legal deadlines, annual accounts, Belcotax, corporate tax, advance payments, the
// appropriation of the result, VAT return options and listings, and the official files.
//
// VAT return ids follow the VAT routes: year * 10 + quarter. Files answer the content and
// name stored for their path (workspace_items.h), else a small sample file.
#include "core/database.h"
#include "core/http_util.h"
#include "core/records_json.h"
#include "core/request_log.h"
#include "core/router.h"
#include "core/routes.h"
#include "core/sessions.h"
#include "core/wording.h"
#include "fiduciary/firm_compliance.h"
#include "fiduciary/large_firm.h"
#include "vat/official_files.h"
#include "vat/vat_returns.h"
#include "workspace/routes_workspace.h"
#include "workspace/workspace_items.h"

#include <httplib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace kvts {

using namespace workspace;

namespace {

using Register = void (Router::*)(const std::string&, Router::Handler);

// The dossier's token is capture 1, so the first group in a tail is capture 2; that is why the
// handlers below read captureId(req, 2). The method is a pointer to a Router member such as
// &Router::get, called on the router given. Adding a group before the tail would shift the
// captures of all these handlers.
void onDossierPath(Router& router, RouteContext& context, Register method, const std::string& tail,
                   DossierRoute handler)
{
    (router.*method)("/v1/companies/([^/]+)" + tail,
                     withDossier(context.store, std::move(handler), Refusal::messageAndCode));
}

// The firm counterpart of onDossierPath: the handler receives a FirmMembership, with the user's
// role and the firm's id and token, in place of a DossierContext.
void onFirmPath(Router& router, RouteContext& context, Register method, const std::string& tail, FirmRoute handler)
{
    (router.*method)("/v1/firms/([^/]+)" + tail, withFirm(context.store, std::move(handler), Refusal::messageAndCode));
}

// The company is part of the condition, so the year of another dossier counts as not found, just
// like an id that does not exist.
bool fiscalYearOfDossier(Database& db, std::int64_t yearId, std::int64_t companyId)
{
    auto q = db.prepare("SELECT 1 FROM fiscal_years WHERE id = ? AND company_id = ?;");
    return q.with(yearId, companyId).step();
}

// The fiscal year of capture 2, or none after answering 404.
std::optional<std::int64_t> fiscalYear(Database& db, const DossierContext& access, const httplib::Request& req,
                                       httplib::Response& res)
{
    const std::int64_t id = captureId(req, 2);
    // When this returns none the 404 is already in the response, so a caller has to return at once
    // and write nothing more.
    if (!fiscalYearOfDossier(db, id, access.companyId)) {
        sendError(res, 404, "Fiscal year not found.", "not_found");
        return std::nullopt;
    }
    return id;
}

// A VAT return id (year * 10 + quarter) of capture 2, or none after answering 404.
std::optional<std::int64_t> declaration(const httplib::Request& req, httplib::Response& res)
{
    // A quarterly return (year * 10 + quarter) or a monthly one (year * 100 + month).
    const std::int64_t id = captureId(req, 2);
    // The two shapes cannot be confused. 20253 passes as quarterly (2025 and 3), and 20253 / 100 =
    // 202 is no year; 202503 passes as monthly (2025 and 3), and 202503 / 10 = 20250 lies beyond
    // 2100.
    const bool quarterly = id / 10 >= 2000 && id / 10 <= 2100 && id % 10 >= 1 && id % 10 <= 4;
    const bool monthly = id / 100 >= 2000 && id / 100 <= 2100 && id % 100 >= 1 && id % 100 <= 12;
    // Only the shape of the id is judged here, without the database. A handler that needs the
    // dossier's real period goes on to ask vatSpanOfId.
    if (!quarterly && !monthly) {
        sendError(res, 404, "VAT return not found.", "not_found");
        return std::nullopt;
    }
    return id;
}

// Answers a validation error about a single field, in the form FieldErrors gives to all of them.
// It does not end the handler: the caller returns right after it.
void unprocessable(httplib::Response& res, const std::string& field, const std::string& message)
{
    FieldErrors errors;
    errors.add(field, message);
    errors.send(res);
}

// A form field of a multipart body (fields arrive as parts without a file name).
std::optional<std::string> formField(const httplib::Request& req, const char* name)
{
    // None means that the body is not multipart or lacks the part; a part sent empty gives an
    // empty string instead. Callers compare the result with an optional "1", so an absent flag and
    // any other text both read as off.
    if (!req.is_multipart_form_data() || !req.has_file(name))
        return std::nullopt;
    return req.get_file_value(name).content;
}

// A shallow merge in which the second object wins: {"status": "active", "ends_on": null} with
// {"status": "ended"} gives "ended" and keeps the null. Nested objects are replaced whole and a
// null overwrites. The base is taken by value, so the caller's object stays as it was, and its
// keys keep their place ahead of new ones.
Json merged(Json base, const Json& over)
{
    for (auto it = over.begin(); it != over.end(); ++it)
        base[it.key()] = it.value();
    return base;
}

// The intra-Community list of a period: three EU customers whose supplies (L), services (S)
// and a triangular sale (T) change with the period; the last period of the year has none.
Json intracomListing(std::int64_t year, std::int64_t period, bool monthly, const std::string& language)
{
    // The dossier's filing rhythm decides what a period number means: 4 is the last quarter, whose
    // list is empty, but for a monthly filer it is April, which has customers.
    const std::int64_t last = monthly ? 12 : 4;
    Json clients = Json::array();
    std::int64_t totalCents = 0;
    Json warnings = Json::array();
    // A period outside the year, such as 0 or 15, is not refused here: it takes the same way as
    // the last period and gives an empty list with "nothing_to_file" true.
    if (period >= 1 && period < last) {
        // The amounts in the table are for one month, so a quarter counts them three times.
        const std::int64_t scale = monthly ? 1 : 3;
        const struct {
            const char* vat;
            const char* name;
            const char* code;
            std::int64_t cents;
        } rows[] = {{"FR40303265045", "Boulangerie Parisienne SARL", "L", 418'250},
                    {"NL859048310B01", "Van Dijk Logistiek BV", "S", 127'500},
                    {"LU20165772", "Moselle Logistique SA", "T", 96'040}};
        for (const auto& r : rows) {
            // For the second quarter the first row gives 418250 * 3 + 2 * 1315 = 1257380 cents,
            // shown as 12573.80. The period's share makes each period differ from the others.
            const std::int64_t cents = r.cents * scale + period * 1'315;
            clients.push_back(
                Json{{"vat_number", r.vat}, {"name", r.name}, {"code", r.code}, {"amount", double(cents) / 100.0}});
            // The total is summed in whole cents and divided once at the end, so the rounding of
            // the separate amounts as doubles does not add up in it.
            totalCents += cents;
        }
        // Even periods carry the warning. The last period is even too but does not get here, so
        // among the quarters the second is the one that warns.
        if (period % 2 == 0)
            warnings.push_back(
                worded(language,
                       {"Van Dijk Logistiek BV : numéro de TVA non revérifié au VIES depuis plus de 90 jours.",
                        "Van Dijk Logistiek BV: btw-nummer sinds meer dan 90 dagen niet opnieuw gecontroleerd in VIES.",
                        "Van Dijk Logistiek BV: VAT number not checked again in VIES for more than 90 days.",
                        "Van Dijk Logistiek BV: USt-IdNr. seit mehr als 90 Tagen nicht erneut in VIES geprüft."}));
    }
    return Json{{"year", year},
                {"period", period},
                {"clients", clients},
                {"nothing_to_file", clients.empty()},
                {"total", double(totalCents) / 100.0},
                {"warnings", warnings}};
}

} // namespace

// The documents' own ZIP writer (documents/routes_documents.h, whose readers would clash with
// the ones these routes use).
std::string zipArchive(const std::vector<std::pair<std::string, std::string>>& files);

namespace {

// The annual accounts as the filing's XBRL instance: the dossier by its enterprise number, the
// fiscal year's dates, and the year's income, charges and result from its books (the closing
// entries left out, as the reports do).
std::string annualAccountsXbrl(Database& db, const DossierContext& dossier, std::int64_t yearId)
{
    // The VAT number stands in when the enterprise number is NULL, and an empty text when both
    // are.
    auto c = db.prepare("SELECT COALESCE(enterprise_number, vat_number, ''), name FROM companies WHERE id = ?;");
    c.with(dossier.companyId).step();
    std::string number;
    // Only the digits go into the identifier: "BE 0477.123.456" becomes "0477123456".
    for (const char ch : c.text(0))
        if (ch >= '0' && ch <= '9')
            number += ch;
    // The result of step is not looked at because the route has already confirmed with fiscalYear
    // that this year belongs to the dossier. Another caller would have to make the same check
    // first.
    auto y = db.prepare("SELECT starts_on, ends_on FROM fiscal_years WHERE id = ?;");
    y.with(yearId).step();
    // Income accounts (7) count credit minus debit and charges (6) debit minus credit, so both
    // normally come out positive. SUM over no matching line is NULL, hence the COALESCE to 0 for a
    // year without entries.
    auto t = db.prepare(R"sql(
        SELECT COALESCE(SUM(CASE WHEN a.number LIKE '7%' THEN l.credit_cents - l.debit_cents END), 0),
               COALESCE(SUM(CASE WHEN a.number LIKE '6%' THEN l.debit_cents - l.credit_cents END), 0)
        FROM entry_lines l JOIN journal_entries e ON e.id = l.entry_id JOIN accounts a ON a.id = l.account_id
        WHERE e.company_id = ?1 AND e.fiscal_year_id = ?2
          AND e.id NOT IN (SELECT entry_id FROM year_end_entries);)sql");
    t.with(dossier.companyId, yearId).step();
    // Writes cents as a decimal text without going through a double. The sign is written apart
    // because whole division loses it for small amounts: -50 / 100 is 0, yet the text has to be
    // "-0.50". In the same way -12345 gives "-123.45".
    const auto amount = [](std::int64_t cents) {
        char text[32];
        std::snprintf(text, sizeof text, "%s%lld.%02lld", cents < 0 ? "-" : "", std::llabs(static_cast<long long>(cents)) / 100,
                      std::llabs(static_cast<long long>(cents)) % 100);
        return std::string(text);
    };
    const std::int64_t income = t.integer(0);
    const std::int64_t charges = t.integer(1);
    // Each fact points by id at the context "CurrentDuration" and the unit "EUR" written below;
    // renaming one of them in one place only would leave the facts without their period or
    // currency.
    const auto fact = [&](const char* name, std::int64_t cents) {
        return "  <pfs:" + std::string(name) + " contextRef=\"CurrentDuration\" unitRef=\"EUR\" decimals=\"2\">"
               + amount(cents) + "</pfs:" + name + ">\n";
    };
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<xbrli:xbrl xmlns:xbrli=\"http://www.xbrl.org/2003/instance\" "
                      "xmlns:iso4217=\"http://www.xbrl.org/2003/iso4217\" "
                      "xmlns:pfs=\"http://www.nbb.be/be/fr/pfs/ci\">\n";
    // The number and the dates go in as they are, without XML escaping: the number holds digits
    // alone by now, and the dates come straight from the fiscal year's row.
    xml += "  <xbrli:context id=\"CurrentDuration\">\n    <xbrli:entity>\n      <xbrli:identifier "
           "scheme=\"http://www.fgov.be\">"
           + number + "</xbrli:identifier>\n    </xbrli:entity>\n    <xbrli:period>\n      <xbrli:startDate>"
           + y.text(0) + "</xbrli:startDate>\n      <xbrli:endDate>" + y.text(1)
           + "</xbrli:endDate>\n    </xbrli:period>\n  </xbrli:context>\n";
    xml += "  <xbrli:unit id=\"EUR\">\n    <xbrli:measure>iso4217:EUR</xbrli:measure>\n  </xbrli:unit>\n";
    xml += fact("OperatingIncome", income);
    xml += fact("OperatingCharges", charges);
    // The result is derived from the two facts above it, so the three agree; a loss comes out
    // negative.
    xml += fact("GainLossPeriod", income - charges);
    xml += "</xbrli:xbrl>\n";
    return xml;
}

// The access log, the GDPR export and the backups are for the firm's managers: 403 for the
// others (true when refused).
bool refusedToNonManager(Database& db, const DossierContext& a, httplib::Response& res)
{
    // The role is read through the firm that holds the dossier. An inactive membership, or a
    // dossier without a firm, gives no row and is refused like a lower role.
    auto q = db.prepare(R"sql(
        SELECT m.role FROM companies c JOIN firm_members m ON m.firm_id = c.firm_id
        WHERE c.id = ? AND m.user_id = ? AND m.is_active = 1;)sql");
    // The row has to be fetched before its role is read, so the order of the two conditions
    // matters.
    const bool manager = q.with(a.companyId, a.userId).step() && (q.text(0) == "admin" || q.text(0) == "manager");
    if (!manager)
        sendError(res, 403,
                  worded(a.language,
                         {"Réservé aux gestionnaires du cabinet.", "Voorbehouden aan de beheerders van het kantoor.",
                          "Reserved to the firm's managers.", "Den Verwaltern der Kanzlei vorbehalten."}),
                  "forbidden");
    // True means that the 403 is already written and the handler must return. Note the sense:
    // mayReadAmlRecords below answers true for the opposite case.
    return !manager;
}

// A migration's report: what the file holds, and for a file named with "errors" 45 rejected
// lines (the import is then refused with the report as its error body).
Json migrationReport(const std::string& kind, const std::string& content, bool commit, bool withErrors)
{
    // Counts line ends, so a last line without one is not included: a heading and three lines that
    // all end in a newline make 4.
    const auto rows = std::count(content.begin(), content.end(), '\n');
    // A report with rejected lines says "committed" false even when a commit was asked for.
    Json report{{"committed", commit && !withErrors}, {"rows", rows}};
    if (kind == "entries") {
        // Two lines are taken to make one entry, rounded up: 5 lines give 3 entries. The two
        // totals are the same fixed text, so the source is reported as balanced.
        report["entries"] = (rows + 1) / 2;
        report["lines"] = rows;
        report["total_debit"] = "12450.00";
        report["total_credit"] = "12450.00";
        report["controls"] = {{"source", {{"balanced", true}}}};
    } else {
        // One line is set apart as an update once there are at least two: 4 give 3 created and 1
        // updated, while a single line gives 1 created and no update. The two figures add up to
        // the number of rows in each case.
        report["create"] = rows > 1 ? rows - 1 : rows;
        report["update"] = rows > 1 ? 1 : 0;
        report["unchanged"] = 0;
    }
    report["skipped"] = 0;
    // A kind other than "accounts" and "entries" gets the last set of headings.
    report["headers"] = kind == "accounts"  ? Json::array({"Compte", "Libellé", "Type"})
                        : kind == "entries" ? Json::array({"Journal", "Date", "Compte", "Débit", "Crédit", "Libellé"})
                                            : Json::array({"Code", "Nom", "TVA", "Adresse"});
    Json errors = Json::array();
    if (withErrors)
        for (int i = 0; i < 45; ++i)
            errors.push_back(Json{{"line", i + 2}, {"code", "unknown_account"}, {"value", std::to_string(600000 + i)}});
    report["errors"] = errors;
    report["notice"] = nullptr;
    return report;
}

// The text of a new engagement letter, composed from the fields sent.
std::string letterContent(const Json& fields)
{
    // A string is used as sent, even an empty one, and a number is written out, so
    // "notice_months": 2 reads "2". A missing field, a null or any other type takes the fallback.
    const auto field = [&](const char* key, const char* fallback) {
        const Json v = fields.value(key, Json(nullptr));
        return v.is_string() ? v.get<std::string>() : v.is_number() ? v.dump() : std::string(fallback);
    };
    // The text is French whatever the dossier's language, since only the fields are passed in.
    return "LETTRE DE MISSION\n\nEntre le cabinet et le client, représenté par "
           + field("client_representative", "son représentant légal") + ".\n\n1. Objet de la mission\n"
           + field("mission_scope", "Tenue de la comptabilité et déclarations fiscales.") + "\n\n2. Début\n"
           + field("starts_on", "À la signature.") + "\n\n3. Honoraires\n"
           + field("fees", "Selon le barème du cabinet.") + "\n\n4. Résiliation\nPréavis de "
           + field("notice_months", "3") + " mois.\n\n5. Responsabilité\n"
           + field("liability", "Limitée au montant couvert par l'assurance du cabinet.") + "\n\n6. Litiges\n"
           + field("disputes", "Tribunaux de l'arrondissement du cabinet.") + "\n\nFait à "
           + field("place", "Bruxelles") + ".\n";
}

// The dossier's anti-money-laundering file as the cabinet reads it: the file, the service's
// assessment of what it lacks, the owners, the risk questions with their answers and the
// engagement letters (the letters pane lists them from here).
Json amlAnswer(Database& db, const std::string& token)
{
    // A dossier with nothing stored reads as an empty object, so the answer still has all its
    // parts and lists what is missing instead of failing.
    const Json stored = singleItem(db, token, "aml").value_or(Json::object());
    const Json file = stored.value("file", Json::object());
    const Json owners = stored.value("beneficial_owners", Json::array());
    // Without a stated kind the client counts as a legal entity, which asks for more: owners and
    // proof of them as well as the entity's own identity keys.
    const bool person = file.value("client_kind", "legal_entity") == "natural_person";
    const Json identity = file.value("identity", Json::object());
    Json missing = Json::array();
    static const std::vector<std::string> personKeys = {"last_name", "first_name", "birth_date", "birth_place",
                                                        "address"};
    static const std::vector<std::string> entityKeys = {"name", "legal_form", "enterprise_number", "registered_office"};
    // A key that is absent, not a string or empty is reported by its path, for example
    // "identity.birth_date".
    for (const std::string& key : person ? personKeys : entityKeys) {
        const Json value = identity.value(key, Json(nullptr));
        if (!value.is_string() || value.get<std::string>().empty())
            missing.push_back("identity." + key);
    }
    if (!file.value("relationship_purpose", Json(nullptr)).is_string())
        missing.push_back("relationship_purpose");
    // Owners and their proof are asked of legal entities alone. An untouched file therefore lacks
    // nine things: four identity keys, the purpose, the owners, their proof, the risk assessment
    // and the verification.
    if (!person && owners.empty())
        missing.push_back("beneficial_owners");
    if (!file.value("ubo_proof_date", Json(nullptr)).is_string() && !person)
        missing.push_back("ubo_proof");
    if (!file.value("risk_score", Json(nullptr)).is_number())
        missing.push_back("risk_assessment");
    if (!file.value("verified_at", Json(nullptr)).is_string())
        missing.push_back("verification");
    // An empty text stands for no proof date; the staleness test below needs it, so that a missing
    // proof is reported as missing and not as stale too.
    const std::string proof = file.value("ubo_proof_date", Json(nullptr)).is_string()
                                  ? file["ubo_proof_date"].get<std::string>()
                                  : std::string();
    // The text is removed from a copy to keep the list short; the route for a single letter gives
    // it in full.
    Json letters = Json::array();
    for (const Json& letter : listItems(db, token, "letter")) {
        Json shown = letter;
        shown.erase("content");
        letters.push_back(shown);
    }
    // Dates in year-month-day form sort as text, so plain string comparison is enough. A file
    // without a review date is compared as "9999", which lies after any present date, so no review
    // is due. A proof of 2024-05-31 is stale and one of 2024-06-01 is not. An empty file is shown
    // as null, although "status" still lists what it lacks.
    return Json{
        {"file", file.empty() ? Json(nullptr) : file},
        {"status",
         {{"complete", missing.empty()},
          {"missing", missing},
          {"review_due", file.value("next_review_on", Json("9999")).get<std::string>() < nowIso().substr(0, 10)},
          {"ubo_proof_stale", !proof.empty() && proof < "2024-06-01"},
          {"next_review_on", file.value("next_review_on", Json(nullptr))},
          {"purge_due_on",
           file.value("relationship_ended_on", Json(nullptr)).is_string() ? Json("2035-12-31") : Json(nullptr)}}},
        {"beneficial_owners", owners},
        {"risk_factors",
         Json::array({"pep", "high_risk_country", "cash_intensive", "complex_structure", "non_face_to_face"})},
        {"risk_answers", stored.value("risk_answers", Json::object())},
        {"engagement_letters", letters}};
}

// A Belgian dossier's legal calendar of `year`, as the pack dates it: every status, an
// unknown one, and a date the pack only estimates.
Json dossierDeadlines(long long year)
{
    // Obligations about a closed period name the year before: for 2025, the return due on
    // 2025-01-20 is for "2024-T4".
    const std::string y = std::to_string(year);
    const std::string previous = std::to_string(year - 1);
    // Builds a row with all seven keys; the rows that have to differ from this shape are changed
    // after the call.
    const auto row = [](std::string due, std::string type, std::string label, std::string period, std::string status,
                        bool certain, std::string source) {
        return Json{{"due_on", std::move(due)},    {"type", std::move(type)},     {"label", std::move(label)},
                    {"period", std::move(period)}, {"status", std::move(status)}, {"certain", certain},
                    {"source", std::move(source)}};
    };
    Json rows = Json::array();
    rows.push_back(row(y + "-01-20", "vat_return", "Déclaration TVA trimestrielle", previous + "-T4", "done", true,
                       "Code TVA, art. 53, § 1er"));
    rows.push_back(row(y + "-03-31", "client_listing", "Listing annuel des clients assujettis", previous, "done", true,
                       "AR n° 23, art. 2"));
    rows.push_back(
        row(y + "-04-10", "advance_payment", "Versement anticipé VA1", y, "overdue", true, "CIR 92, art. 218"));
    rows.push_back(row(y + "-04-20", "vat_return", "Déclaration TVA trimestrielle", y + "-T1", "ready", true,
                       "Code TVA, art. 53, § 1er"));
    rows.push_back(
        row(y + "-04-20", "intracom", "Relevé intracommunautaire", y + "-T1", "ready", true, "AR n° 50, art. 5"));
    // The label is taken out altogether, so a reader meets a row without the key and has to fall
    // back on the type.
    Json bnb = row(y + "-07-31", "annual_accounts", "", previous, "todo", false,
                   "Date de l'assemblée non renseignée : estimée à sept mois après la clôture");
    bnb.erase("label");
    rows.push_back(bnb);
    rows.push_back(row(y + "-09-30", "corporate_tax", "Déclaration à l'impôt des sociétés", previous, "todo", false,
                       "Délai administratif de l'année précédente, à confirmer"));
    rows.push_back(
        row(y + "-10-10", "advance_payment", "Versement anticipé VA3", y, "waived", true, "CIR 92, art. 218"));
    // This row's "due_on" holds words and not a date. It comes last, after the rows in date order,
    // and a reader must not parse or sort it as a date.
    Json undated = row("à fixer", "belcotax", "Fiches 281.50", previous, "todo", false, "Date de l'arrêté à paraître");
    rows.push_back(undated);
    return rows;
}

// The points the Central Balance Sheet Office raises on the abridged model, or on the micro
// model its one complementary remark.
Json xbrlIssues(bool abridged)
{
    // The check and the filing route both take their issues from here, so a refusal shows the same
    // points that the check announced. The abridged model gets an error and a warning, the micro
    // model the warning alone.
    Json issues = Json::array();
    if (abridged)
        issues.push_back({{"level", "error"},
                          {"message", "Rubrique 8913 (dettes à plus de cinq ans) requise par le modèle abrégé."}});
    issues.push_back({{"level", "warning"},
                      {"message", "Le nombre moyen de travailleurs (9087) n'est pas renseigné dans les paramètres."}});
    return issues;
}

// The firm's anti-money-laundering records are the administrator's and the designated
// officers' (the firm's "aml"."amlco_user_ids"); anyone else is refused.
bool mayReadAmlRecords(Database& db, const FirmMembership& f, httplib::Response& res)
{
    // The administrator passes before the settings are read.
    if (f.role == "admin")
        return true;
    // firmComplianceSettings gives an "aml" object even when nothing is stored, so the key can be
    // read directly; the part is copied out because the whole is a temporary.
    const Json aml = firmComplianceSettings(db, f.token)["aml"];
    // Entries that are not numbers are passed over, so a user id written as text gives no access.
    if (aml.contains("amlco_user_ids") && aml["amlco_user_ids"].is_array())
        for (const Json& id : aml["amlco_user_ids"])
            if (id.is_number() && id.get<std::int64_t>() == f.userId)
                return true;
    // False means that the 403 has been written and the handler must return.
    sendError(res, 403, "Réservé à l'administrateur du cabinet et à l'AMLCO.", "forbidden");
    return false;
}

// Registers the routes below a dossier's path. The handlers capture nothing and hold no state
// between requests: what they keep goes through the database handle, mostly as workspace items
// under the dossier's token or a path that begins with it. Most go through the same steps: check
// the captured id or the role, read the body, refuse with a 4xx answer and return, then store and
// answer.
void dossierTools(Router& router, RouteContext& context)
{
    onDossierPath(router, context, &Router::get, "/access-log",
                  [](Database& db, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
                      if (refusedToNonManager(db, a, res))
                          return;
                      auto rows = listItems(db, a.token, "access_log");
                      std::reverse(rows.begin(), rows.end()); // newest first
                      // Without a limit 50 rows are shown; 9999 is cut to 500 and a negative
                      // number is raised to 0 before the cast, which would otherwise turn it into
                      // a huge size. The rows are reversed first, so the cut drops the oldest. The
                      // answer repeats the limit that was applied.
                      const auto limit =
                          static_cast<std::size_t>(std::clamp(queryInt(req, "limit").value_or(50), 0LL, 500LL));
                      if (rows.size() > limit)
                          rows.resize(limit);
                      sendJson(res, 200, {{"data", rows}, {"limit", limit}});
                  });
    // The dossier's archives, the latest first, their size, the last restore test and the time
    // of the nightly backup.
    onDossierPath(router, context, &Router::get, "/backups",
                  [](Database& db, const DossierContext& a, const httplib::Request&, httplib::Response& res) {
                      if (refusedToNonManager(db, a, res))
                          return;
                      auto rows = listItems(db, a.token, "backup");
                      std::reverse(rows.begin(), rows.end());
                      std::int64_t total = 0;
                      // An archive without a size counts as 0. The 64-bit default also sets the
                      // type that is read, so large archives are not squeezed into an int.
                      for (const Json& row : rows)
                          total += row.value("size_bytes", std::int64_t(0));
                      // With no archives the restore test is an empty object and not a missing
                      // key.
                      sendJson(res, 200,
                               {{"demo", false},
                                {"count", rows.size()},
                                {"total_size", total},
                                {"archives", rows},
                                {"last_restore_test",
                                 rows.empty() ? Json::object()
                                              : Json{{"tested_at", "2025-01-05T03:00:00Z"}, {"identical", true}}},
                                {"schedule", {{"backup", "01:10"}}}});
                  });
    onDossierPath(router, context, &Router::get, "/fiscal-years/(\\d+)/self-employed-summary",
                  [](Database& db, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
                      // The figures are fixed and only the year's id varies, but they agree with
                      // each other: 86420.50 + 1250.00 of income less 42111.95 of charges leaves
                      // the 45558.55 shown. Changing one of them means changing the net result
                      // too.
                      if (const auto year = fiscalYear(db, a, req, res))
                          sendJson(res, 200,
                                   {{"fiscal_year_id", *year},
                                    {"gross_revenue", 86420.5},
                                    {"other_income", 1250.0},
                                    {"charges",
                                     {{"goods", 21480.35},
                                      {"services_and_sundry", 9860.12},
                                      {"staff_and_social_contributions", 7621.48},
                                      {"depreciation", 3150.0}}},
                                    {"net_result", 45558.55},
                                    {"notes", Json::array({"Cotisations sociales du 4e trimestre non encore "
                                                           "comptabilisées : à ajouter dans Tax-on-web."})}});
                  });
    onDossierPath(
        router, context, &Router::get, "/fixed-assets/tax-schedule/(\\d+)",
        [](Database& db, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
            const auto year = fiscalYear(db, a, req, res);
            if (!year)
                return;
            // The excess is worked out here and not passed in, so it cannot disagree with the two
            // amounts: the car's 9700 booked less 5723 admitted (59 %) leaves 3977.
            const auto asset = [](std::string name, Json acquired, double cost, std::string method, Json life,
                                  double booked, double admitted, Json notes) {
                return Json{
                    {"name", std::move(name)},     {"acquired_on", std::move(acquired)}, {"acquisition_cost", cost},
                    {"method", std::move(method)}, {"useful_life_years", life},          {"booked", booked},
                    {"admitted", admitted},        {"excess", booked - admitted},        {"notes", std::move(notes)}};
            };
            // The rows differ in shape on purpose of the fields' types: the useful life is the
            // number 5 in two of them and the text "10" in the third, which also has a null
            // acquisition date.
            const Json rows = Json::array(
                {asset("Camionnette Renault Trafic", "2024-03-18", 32400.0, "linear", 5, 6480.0, 6480.0, Json::array()),
                 asset("Voiture de direction", "2023-09-01", 48500.0, "linear", 5, 9700.0, 5723.0,
                       Json::array({"Déductibilité limitée à 59 % (émissions CO2)."})),
                 asset("Four à sole", nullptr, 18900.0, "degressive", "10", 3780.0, 3780.0, Json::array())});
            // Summed from the rows, so a changed row changes the totals: 19960 booked, 15983
            // admitted and 3977 in excess.
            double booked = 0, admitted = 0;
            for (const Json& row : rows) {
                booked += row["booked"].get<double>();
                admitted += row["admitted"].get<double>();
            }
            sendJson(res, 200,
                     {{"fiscal_year_id", *year},
                      {"rows", rows},
                      {"totals", {{"booked", booked}, {"admitted", admitted}, {"excess", booked - admitted}}}});
        });

    // Reads a VAT filing file back; with "format" = "xml" it answers the regenerated file.
    onDossierPath(
        router, context, &Router::post, "/intervat/regenerate",
        [](Database& db, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
            // Multipart fields and files arrive in the same map, so a plain field called "file"
            // would pass the first two tests; the empty file name is what tells it apart.
            if (!req.is_multipart_form_data() || !req.has_file("file") || req.get_file_value("file").filename.empty()) {
                unprocessable(res, "file", "The file field is required.");
                return;
            }
            const auto file = req.get_file_value("file");
            // Only the text "1" keeps the block; an absent field or any other value does not.
            const bool keep = formField(req, "keep_self_representative") == std::optional<std::string>("1");
            // The regenerated file is answered before any analysis, so this form reports no errors
            // or warnings, even for a file in which the part below would find some.
            if (queryText(req, "format") == "xml") {
                sendFileAnswer(db, req, res, "intervat_regenere.xml", regeneratedIntervatXml(file.content, keep),
                               "application/xml");
                return;
            }
            // What the file is, by its root element; its declarations; what the official
            // schema finds wrong (a file without the schema's namespace matches no root).
            const std::string& xml = file.content;
            // The VAT return is the default: a file that names neither of the two other roots is
            // examined as one, and its errors then speak of VATConsignment.
            std::string type = "vat";
            std::string root = "VATConsignment";
            // The markers used for counting include the ns2 prefix. The two listing markers below
            // end in a space, without which "<ns2:ClientListing" would also match the root element
            // "<ns2:ClientListingConsignment" and count one item too many.
            std::string item = "<ns2:VATDeclaration";
            if (xml.find("ClientListingConsignment") != std::string::npos) {
                type = "listing";
                root = "ClientListingConsignment";
                item = "<ns2:ClientListing ";
            } else if (xml.find("IntraConsignment") != std::string::npos) {
                type = "intracom";
                root = "IntraConsignment";
                item = "<ns2:IntraListing ";
            }
            Json items = Json::array();
            // Each search starts one character after the last match, or it would find the same one
            // for ever. The sequence is taken from the list's size, so it runs 1, 2, 3.
            for (std::size_t at = xml.find(item); at != std::string::npos; at = xml.find(item, at + 1))
                items.push_back(Json{{"sequence", items.size() + 1}});
            Json errors = Json::array();
            // These are text searches and not a schema validation: "xmlns" anywhere in the file
            // satisfies the first. Both errors can appear together, and the answer is a 200 all
            // the same, since they describe the uploaded file.
            if (xml.find("xmlns") == std::string::npos)
                errors.push_back("Element '" + root
                                 + "': No matching global declaration available for the validation root.");
            if (items.empty())
                errors.push_back("Element '" + root + "': Missing child element(s): no declaration in the file.");
            Json warnings = Json::array();
            if (!keep && xml.find("Representative") != std::string::npos)
                warnings.push_back(worded(
                    a.language, {"Bloc mandataire identique au déclarant retiré du fichier régénéré.",
                                 "Blok gevolmachtigde gelijk aan de aangever verwijderd uit het hermaakte bestand.",
                                 "Representative block identical to the declarant removed from the regenerated file.",
                                 "Mit dem Anmelder identischer Vertreterblock aus der neu erzeugten Datei entfernt."}));
            sendJson(res, 200,
                     {{"file_name", clientFileName(file.filename)},
                      {"size", file.content.size()},
                      {"keep_self_representative", keep},
                      {"type", type},
                      {"items", items},
                      {"xsd_errors_before", errors},
                      {"warnings", warnings},
                      {"declaration", {{"period", nullptr}, {"grids", Json::object()}}}});
        });

    // A dossier without a stored file gets a 200 as well, with "file" null and the list of what is
    // missing.
    onDossierPath(router, context, &Router::get, "/aml",
                  [](Database& db, const DossierContext& a, const httplib::Request&, httplib::Response& res) {
                      sendJson(res, 200, amlAnswer(db, a.token));
                  });
    // The identity, relationship and verification go into the file; the answer is the whole
    // file again.
    onDossierPath(router, context, &Router::patch, "/aml",
                  [](Database& db, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
                      const auto body = objectBody(req, res);
                      if (!body)
                          return;
                      Json stored = singleItem(db, a.token, "aml").value_or(Json::object());
                      Json file = stored.value("file", Json::object());
                      // Keys are replaced whole, so a patch that sends "identity" has to send all
                      // of it, while keys it does not name stay. "mark_verified" is an instruction
                      // and is kept out of the stored file.
                      for (auto it = body->begin(); it != body->end(); ++it)
                          if (it.key() != "mark_verified")
                              file[it.key()] = it.value();
                      // Set after the loop, so that today's date wins over a "verified_at" in the
                      // same body. Only the day is kept, the first ten characters of the
                      // timestamp.
                      if (body->value("mark_verified", false) == true)
                          file["verified_at"] = nowIso().substr(0, 10);
                      // Only "file" is exchanged in the stored item; the owners and the risk
                      // answers beside it stay as they were.
                      stored["file"] = file;
                      saveSingleItem(db, a.token, "aml", stored);
                      sendJson(res, 200, amlAnswer(db, a.token));
                  });
    onDossierPath(
        router, context, &Router::post, "/aml/risk",
        [](Database& db, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
            const auto body = objectBody(req, res);
            if (!body)
                return;
            const auto answers = body->find("answers");
            // The missing key is tested first, because the end iterator must not be dereferenced.
            if (answers == body->end() || !answers->is_object()) {
                unprocessable(res, "answers", "The answers are required.");
                return;
            }
            // Each true answer adds 20. The answers are checked in the same pass, before anything
            // is stored, so one wrong value leaves the earlier assessment in place; the error
            // names its key, for example "answers.pep".
            int score = 0;
            for (auto it = answers->begin(); it != answers->end(); ++it) {
                if (!it->is_boolean()) {
                    unprocessable(res, "answers." + it.key(), "Each answer must be true or false.");
                    return;
                }
                score += it->get<bool>() ? 20 : 0;
            }
            // One or two true answers (20 or 40) make a medium risk, three or more (from 60) a
            // high one, and none a low one.
            const std::string level = score >= 60 ? "high" : score >= 20 ? "medium" : "low";
            Json stored = singleItem(db, a.token, "aml").value_or(Json::object());
            Json file = stored.value("file", Json::object());
            file["risk_score"] = score;
            file["risk_level"] = level;
            // The higher the risk, the earlier the next review; amlAnswer compares this date with
            // today to tell whether it is due.
            file["next_review_on"] = level == "high" ? "2026-01-31" : level == "medium" ? "2027-01-31" : "2028-01-31";
            stored["file"] = file;
            // The answers replace the earlier ones and are saved in the same item as the score, so
            // the two cannot drift apart. Writing "risk_score" is also what takes
            // "risk_assessment" off the missing list.
            stored["risk_answers"] = *answers;
            saveSingleItem(db, a.token, "aml", stored);
            sendJson(res, 200, {{"risk_score", score}, {"risk_level", level}});
        });
    onDossierPath(
        router, context, &Router::put, "/aml/beneficial-owners",
        [](Database& db, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
            const auto body = objectBody(req, res);
            if (!body)
                return;
            const auto owners = body->find("owners");
            // The elements must be known to be objects before the loop below reads a name, since
            // value() throws on any other type.
            if (owners == body->end() || !owners->is_array()
                || !std::all_of(owners->begin(), owners->end(), [](const Json& o) { return o.is_object(); })) {
                unprocessable(res, "owners", "The owners must be a list of objects.");
                return;
            }
            for (const Json& owner : *owners)
                if (!owner.value("name", Json(nullptr)).is_string() || owner["name"].get<std::string>().empty()) {
                    unprocessable(res, "owners.name", "Each owner needs a name.");
                    return;
                }
            // The whole list is replaced, so a client has to send the owners it wants to keep. An
            // empty list is accepted, and a legal entity then has "beneficial_owners" among its
            // missing points again.
            Json current = singleItem(db, a.token, "aml").value_or(Json::object());
            current["beneficial_owners"] = *owners;
            saveSingleItem(db, a.token, "aml", current);
            sendJson(res, 200, {{"owners", *owners}, {"count", owners->size()}});
        });

    onDossierPath(router, context, &Router::post, "/vat-declarations/(\\d+)/replace",
                  [](Database& db, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
                      // The id is resolved for this dossier rather than by its shape alone, and
                      // the span found is what the replacement works on.
                      const auto span = vatSpanOfId(db, a.companyId, captureId(req, 2));
                      if (!span)
                          return sendError(res, 404, "VAT return not found.", "not_found");
                      const auto body = objectBody(req, res);
                      if (!body)
                          return;
                      const auto reference = body->find("intervat_reference");
                      // The reference is optional: when it is absent, null or not a string, none
                      // is passed on and the request is not refused. The response is handed over,
                      // so the answer is written inside the call.
                      replaceVatReturn(db, a, *span,
                                       reference != body->end() && reference->is_string()
                                           ? std::optional<std::string>(reference->get<std::string>())
                                           : std::nullopt,
                                       res);
                  });
    onDossierPath(router, context, &Router::patch, "/vat-declarations/(\\d+)/options",
                  [](Database& db, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
                      const auto id = declaration(req, res);
                      if (!id)
                          return;
                      const auto body = objectBody(req, res);
                      if (!body)
                          return;
                      // Each return has its own scope, such as the token followed by "/vat/20252",
                      // so one period's options do not touch another's.
                      const std::string scope = a.token + "/vat/" + std::to_string(*id);
                      const Json current = singleItem(db, scope, "vat_options").value_or(Json::object());
                      // Options that the body does not name survive the patch, and a null is
                      // stored as a value.
                      Json options = merged(current, *body);
                      // Takes out the id that the stored item or the body may carry, so that it is
                      // not saved or shown as if it were an option; the answer gives the return's
                      // id beside them.
                      options.erase("id");
                      saveSingleItem(db, scope, "vat_options", options);
                      sendJson(res, 200, {{"id", *id}, {"options", options}});
                  });
    onDossierPath(router, context, &Router::post, "/vat-declarations/(\\d+)/reopen",
                  [](Database& db, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
                      // Reopening reads no body. Once the span is known, reopenVatReturn writes
                      // the answer itself.
                      if (const auto span = vatSpanOfId(db, a.companyId, captureId(req, 2)))
                          reopenVatReturn(db, a, *span, res);
                      else
                          sendError(res, 404, "VAT return not found.", "not_found");
                  });
    onDossierPath(router, context, &Router::get, "/vat-declarations/(\\d+)/xml",
                  [](Database& db, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
                      // Two checks with the same 404: first the shape of the id, then whether it
                      // stands for a period of this dossier.
                      const auto id = declaration(req, res);
                      if (!id)
                          return;
                      const auto span = vatSpanOfId(db, a.companyId, *id);
                      if (!span)
                          return sendError(res, 404, "VAT return not found.", "not_found");
                      // The "representative" parameter settles whether the declaration is written
                      // as filed by the firm. The XML is an argument here, so it is built on each
                      // request, also when a file stored for the path is what gets answered. The
                      // name carries the id, as in intervat_20252.xml.
                      sendFileAnswer(db, req, res, "intervat_" + std::to_string(*id) + ".xml",
                                     vatDeclarationXml(db, a, *span,
                                                       intervatFiledByFirm(db, a,
                                                                           intervatFilingMode(
                                                                               queryParam(req, "representative")))),
                                     "application/xml");
                  });
    onDossierPath(router, context, &Router::get, "/vat-declarations/intracom-listing",
                  [](Database& db, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
                      const auto year = queryInt(req, "year");
                      const auto period = queryInt(req, "period");
                      // One error on "period" covers both parameters, whichever is missing.
                      if (!year || !period) {
                          unprocessable(res, "period", "The year and the period are required.");
                          return;
                      }
                      const std::string name =
                          "releve_intracom_" + std::to_string(*year) + "_" + std::to_string(*period) + ".xml";
                      // The rhythm comes from the dossier and not from the request, and it has to
                      // be the same for the listing and its XML, which is why it is read once.
                      const bool monthly = monthlyVat(db, a.companyId);
                      const Json listing = intracomListing(*year, *period, monthly, a.language);
                      // The XML is made from the listing built above, so the file and the JSON
                      // answer show the same customers and amounts.
                      if (queryText(req, "format") == "xml") {
                          const bool byFirm =
                              intervatFiledByFirm(db, a, intervatFilingMode(queryParam(req, "representative")));
                          sendFileAnswer(db, req, res, name, intracomListingXml(db, a, listing, monthly, byFirm),
                                         "application/xml");
                          return;
                      }
                      sendJson(res, 200, listing);
                  });

    onDossierPath(router, context, &Router::get, "/mandates",
                  [](Database& db, const DossierContext& a, const httplib::Request&, httplib::Response& res) {
                      sendJson(res, 200, {{"data", listItems(db, a.token, "mandate")}});
                  });
    onDossierPath(router, context, &Router::post, "/mandates",
                  [](Database& db, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
                      const auto body = objectBody(req, res);
                      if (!body)
                          return;
                      // The key is tested before it is read, as operator[] on a JSON object that
                      // can be changed would insert a null for a missing key.
                      if (!body->contains("type") || !(*body)["type"].is_string()) {
                          unprocessable(res, "type", "The kind of mandate is required.");
                          return;
                      }
                      // The defaults lie beneath the body, so a mandate may arrive with its own
                      // status or end date.
                      Json mandate = merged({{"status", "active"}, {"ends_on", nullptr}}, *body);
                      const auto id = addItem(db, a.token, "mandate", mandate);
                      // Read back from the store so that the answer has the id it was given there.
                      // The result can be dereferenced directly because the item was added just
                      // above.
                      sendJson(res, 201, {{"mandate", *findItem(db, a.token, "mandate", id)}});
                  });
    onDossierPath(router, context, &Router::patch, "/mandates/(\\d+)",
                  [](Database& db, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
                      // replaceItem below is given the id alone, so this lookup under the
                      // dossier's token is what keeps a caller from changing the mandate of
                      // another dossier.
                      const auto current = findItem(db, a.token, "mandate", captureId(req, 2));
                      if (!current) {
                          sendError(res, 404, "Mandate not found.", "not_found");
                          return;
                      }
                      const auto body = objectBody(req, res);
                      if (!body)
                          return;
                      Json mandate = merged(*current, *body);
                      // The body may hold an "id" of its own; the stored one is put back after the
                      // merge so that the record stays the same one.
                      mandate["id"] = (*current)["id"];
                      replaceItem(db, captureId(req, 2), mandate);
                      sendJson(res, 200, {{"mandate", mandate}});
                  });
    // Ending keeps the mandate on record.
    onDossierPath(router, context, &Router::del, "/mandates/(\\d+)",
                  [](Database& db, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
                      // The record remains in the list with its new status, and the dates and
                      // details it had before are kept. As with the patch, the lookup ties the id
                      // to this dossier.
                      auto mandate = findItem(db, a.token, "mandate", captureId(req, 2));
                      if (!mandate) {
                          sendError(res, 404, "Mandate not found.", "not_found");
                          return;
                      }
                      (*mandate)["status"] = "ended";
                      (*mandate)["ends_on"] = nowIso().substr(0, 10);
                      replaceItem(db, captureId(req, 2), *mandate);
                      sendJson(res, 200, {{"mandate", *mandate}, {"ended", true}});
                  });

    onDossierPath(router, context, &Router::get, "/engagement-letters/(\\d+)",
                  [](Database& db, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
                      // This answer includes the letter's text, which the list in amlAnswer leaves
                      // out.
                      if (const auto letter = findItem(db, a.token, "letter", captureId(req, 2)))
                          sendJson(res, 200, *letter);
                      else
                          sendError(res, 404, "Engagement letter not found.", "not_found");
                  });
    onDossierPath(
        router, context, &Router::post, "/engagement-letters",
        [](Database& db, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
            const auto body = objectBody(req, res);
            if (!body)
                return;
            // A status or a date in the body wins over the defaults of a new draft.
            Json letter = merged({{"status", "draft"}, {"created_at", nowIso()}, {"signed_at", nullptr}}, *body);
            // Set after the merge, so a "content" sent by the client is replaced by the composed
            // text. The fields it was composed from are stored beside it.
            letter["content"] = letterContent(*body);
            const auto id = addItem(db, a.token, "letter", letter);
            sendJson(res, 201, *findItem(db, a.token, "letter", id));
        });
    onDossierPath(router, context, &Router::post, "/engagement-letters/(\\d+)/status",
                  [](Database& db, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
                      auto letter = findItem(db, a.token, "letter", captureId(req, 2));
                      if (!letter) {
                          sendError(res, 404, "Engagement letter not found.", "not_found");
                          return;
                      }
                      // The status comes as a form field and not as JSON, because the signed copy
                      // may travel in the same request.
                      const auto status = formField(req, "status");
                      static const std::vector<std::string> known = {"draft", "sent", "signed", "ended"};
                      // The first test also protects the second, which reads the optional.
                      if (!status || std::find(known.begin(), known.end(), *status) == known.end()) {
                          unprocessable(res, "status", "The status is not one of draft, sent, signed, ended.");
                          return;
                      }
                      // Refused before the letter is changed, so a failed signing leaves its
                      // status as it was. The other statuses may come with a copy but need none.
                      if (*status == "signed" && !req.has_file("signed_file")) {
                          unprocessable(res, "signed_file", "The signed copy is required.");
                          return;
                      }
                      (*letter)["status"] = *status;
                      // The time is set on signing alone and stays when the status later moves to
                      // "ended" or back to "draft".
                      if (*status == "signed")
                          (*letter)["signed_at"] = nowIso();
                      // Only the file's name is recorded; the content of the copy is not stored
                      // here.
                      if (req.has_file("signed_file"))
                          (*letter)["signed_file"] = clientFileName(req.get_file_value("signed_file").filename);
                      replaceItem(db, captureId(req, 2), *letter);
                      sendJson(res, 200, {{"letter", *letter}});
                  });

    onDossierPath(router, context, &Router::post, "/dossier-migration/([^/]+)/([^/]+)",
                  [](Database&, const DossierContext&, const httplib::Request& req, httplib::Response& res) {
                      // An empty file name is refused as well, which catches a plain form field
                      // called "file".
                      if (!req.is_multipart_form_data() || !req.has_file("file")
                          || req.get_file_value("file").filename.empty()) {
                          unprocessable(res, "file", "The file field is required.");
                          return;
                      }
                      const auto file = req.get_file_value("file");
                      const bool commit = formField(req, "commit") == std::optional<std::string>("1");
                      // The upload's name chooses the outcome: "accounts_errors.csv" gets the
                      // rejected lines and "accounts.csv" does not, whatever the two contain.
                      const bool withErrors = file.filename.find("errors") != std::string::npos;
                      // Capture 3 is the kind of data and capture 2 the source it comes from; both
                      // are repeated in the report, and neither is checked against a list.
                      Json report = migrationReport(req.matches[3].str(), file.content, commit, withErrors);
                      report["source"] = req.matches[2].str();
                      report["kind"] = req.matches[3].str();
                      report["update_existing"] = formField(req, "update_existing") == std::optional<std::string>("1");
                      // The refusal is the full report with a message and a code added, so a
                      // client can show the rejected lines from the error body. The update choice
                      // is reported in both outcomes.
                      if (withErrors) {
                          report["message"] = "Le fichier contient des lignes refusées.";
                          report["code"] = "invalid_file";
                          sendJson(res, 422, report);
                          return;
                      }
                      sendJson(res, 200, report);
                  });
    onDossierPath(router, context, &Router::get, "/integrity/chain",
                  [](Database& db, const DossierContext& a, const httplib::Request&, httplib::Response& res) {
                      // Every entry but the two last booked is sealed; one chain per journal kind.
                      auto q = db.prepare("SELECT COUNT(*) FROM journal_entries WHERE company_id = ?;");
                      q.with(a.companyId).step();
                      const std::int64_t entries = q.integer(0);
                      // The minimum keeps the sealed count from going below zero: 10 entries give
                      // 8 sealed and 2 not, 1 entry gives 0 and 1, and an empty dossier gives 0
                      // for both.
                      const std::int64_t unsealed = std::min<std::int64_t>(entries, 2);
                      sendJson(res, 200,
                               {{"ok", true},
                                {"entries", entries},
                                {"sealed", entries - unsealed},
                                {"unsealed_count", unsealed},
                                {"broken", Json::array()},
                                {"chains",
                                 {{"VEN", "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"},
                                  {"ACH", "60303ae22b998861bce3b28f33eec1be758a213c86c93c076dbe9f558c11c752"}}}});
                  });
    onDossierPath(router, context, &Router::get, "/third-parties/(\\d+)/gdpr-export",
                  [](Database& db, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
                      // The role is checked before the third party is looked up, so someone who is
                      // not a manager gets the 403 whether or not the id exists.
                      if (refusedToNonManager(db, a, res))
                          return;
                      // thirdPartyJson below receives the id alone, so this query is what confines
                      // the export to the dossier's own third parties.
                      auto q = db.prepare("SELECT 1 FROM third_parties WHERE id = ? AND company_id = ?;");
                      if (!q.with(captureId(req, 2), a.companyId).step()) {
                          sendError(res, 404, "Third party not found.", "not_found");
                          return;
                      }
                      sendJson(res, 200,
                               {{"third_party", thirdPartyJson(db, captureId(req, 2))},
                                {"documents", Json::array()},
                                {"exported_at", nowIso()}});
                  });
    onDossierPath(router, context, &Router::get, "/deadlines",
                  [](Database&, const DossierContext&, const httplib::Request& req, httplib::Response& res) {
                      // Without a year the calendar is that of 2025, not of the current year. The
                      // rows follow from the year alone and are the same for each dossier.
                      const long long year = queryInt(req, "year").value_or(2025);
                      sendJson(res, 200, {{"year", year}, {"deadlines", dossierDeadlines(year)}});
                  });
    // The abridged model of the stand-in dossier misses its debts over five years: the check
    // blocks it and the file is refused with the same issues; the micro model is ready.
    onDossierPath(router, context, &Router::post, "/fiscal-years/(\\d+)/annual-accounts/xbrl/check",
                  [](Database& db, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
                      // Used as a guard only: the id is not needed here, but a year of another
                      // dossier must still get the 404.
                      if (!fiscalYear(db, a, req, res))
                          return;
                      const auto body = objectBody(req, res);
                      if (!body)
                          return;
                      if (!body->contains("scheme") || !(*body)["scheme"].is_string()) {
                          unprocessable(res, "scheme", "The scheme is required.");
                          return;
                      }
                      // Only "abbreviated" means the abridged model; any other text is treated as
                      // the micro one.
                      const bool abridged = (*body)["scheme"] == "abbreviated";
                      // The check itself succeeds with a 200 even when the accounts are not ready;
                      // the client reads "ready" and the issues. "ready", the error among the
                      // issues and the one failed legal control all follow from the same flag, so
                      // they agree.
                      sendJson(res, 200,
                               {{"ready", !abridged},
                                {"model", abridged ? "m02-f" : "m01-f"},
                                {"issues", xbrlIssues(abridged)},
                                {"controls",
                                 {{"evaluated", 148},
                                  {"failed_legal", abridged ? 1 : 0},
                                  {"failed_complementary", 1},
                                  {"not_executed", {{"nbb", 12}}}}},
                                {"language", "fr"},
                                {"file_name", "0477123456_" + std::string(abridged ? "m02-f" : "m01-f") + ".xbrl"}});
                  });
    onDossierPath(router, context, &Router::post, "/fiscal-years/(\\d+)/annual-accounts/xbrl",
                  [](Database& db, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
                      if (!fiscalYear(db, a, req, res))
                          return;
                      const auto body = objectBody(req, res);
                      if (!body)
                          return;
                      // Unlike the check, this route does not require the scheme: without one the
                      // body reads as an empty text and the file is made.
                      if (body->value("scheme", std::string()) == "abbreviated") {
                          sendJson(res, 422,
                                   {{"message",
                                     worded(a.language,
                                            {"Le fichier ne passe pas les contrôles légaux de la Centrale des bilans.",
                                             "Het bestand doorstaat de wettelijke controles van de Balanscentrale niet.",
                                             "The file does not pass the Central Balance Sheet Office's legal checks.",
                                             "Die Datei besteht die gesetzlichen Prüfungen der Bilanzzentrale nicht."})},
                                    {"issues", xbrlIssues(true)}});
                          return;
                      }
                      // The archive holds a single XBRL instance. The year's id is read again from
                      // the path, which is sound because fiscalYear confirmed it above, as
                      // annualAccountsXbrl expects.
                      sendFileAnswer(db, req, res, "comptes_annuels.zip",
                                     zipArchive({{"comptes_annuels.xbrl", annualAccountsXbrl(db, a, captureId(req, 2))}}),
                                     "application/zip");
                  });
    // The rows differ in their types: "paid" is a number, the text "1280.40" and an empty text,
    // one zone is null and the second row has no zones at all. In the first row the zones add up
    // to what was paid, 4200 + 350 = 4550.
    onDossierPath(
        router, context, &Router::get, "/belcotax/(\\d{4})/preview",
        [](Database&, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
            // The third parties marked 281.50: a fee, a commission without zones, a
            // benefit not yet paid, and the warnings the forms raise.
            sendJson(res, 200,
                     {{"year", captureId(req, 2)},
                      {"beneficiaries",
                       Json::array({{{"name", "Cabinet d'avocats Lemaire"},
                                     {"type", "fees"},
                                     {"zones", {{"2060", 4200.0}, {"2061", nullptr}, {"2062", 350.0}}},
                                     {"paid", 4550.0},
                                     {"warnings", Json::array()}},
                                    {{"name", "Agence Horizon"},
                                     {"type", "commissions"},
                                     {"paid", "1280.40"},
                                     {"warnings",
                                      Json::array({worded(a.language, {"Numéro national manquant.",
                                                                       "Rijksregisternummer ontbreekt.",
                                                                       "National number missing.",
                                                                       "Nationalnummer fehlt."}),
                                                   worded(a.language, {"Adresse incomplète.", "Adres onvolledig.",
                                                                       "Address incomplete.",
                                                                       "Anschrift unvollständig."})})}},
                                    {{"name", "Jean Dubois"},
                                     {"type", "benefits"},
                                     {"zones", {{"2062", 900.0}}},
                                     {"paid", ""},
                                     {"warnings", Json::array()}}})}});
        });
    // One JSON object on one line, with the year from the path written as a number; the pattern
    // lets only four digits through, so it needs no quoting or escaping.
    onDossierPath(router, context, &Router::get, "/belcotax/(\\d{4})/file",
                  [](Database& db, const DossierContext&, const httplib::Request& req, httplib::Response& res) {
                      sendFileAnswer(db, req, res, "belcotax_" + req.matches[2].str() + ".jsonl",
                                     "{\"form\":\"281.50\",\"year\":" + req.matches[2].str() + "}\n",
                                     "application/jsonl");
                  });
    // The fixed figures follow from each other: 2145.60 + 620.00 gives the disallowed 2765.60,
    // added to 48210.35 before tax it gives the base of 50975.95, and 20 % of that is 10195.19.
    // The expense still to be completed has a null amount and is left out of the total.
    onDossierPath(
        router, context, &Router::get, "/fiscal-years/(\\d+)/corporate-tax",
        [](Database& db, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
            const auto year = fiscalYear(db, a, req, res);
            if (!year)
                return;
            // The year is checked before the format, so the CSV of an unknown year is a 404 too.
            if (queryText(req, "format") == "csv") {
                sendFileAnswer(db, req, res, "isoc.csv", "code;label;amount\n1080;Resultat;0.00\n",
                               "text/csv; charset=utf-8");
                return;
            }
            // A small company at the reduced rate, with a category still to complete.
            sendJson(
                res, 200,
                {{"fiscal_year_id", *year},
                 {"accounting_result", 38420.15},
                 {"accounting_result_before_tax", 48210.35},
                 {"disallowed_expenses",
                  Json::array(
                      {{{"code", "1201"},
                        {"label", "Frais de voiture non déductibles"},
                        {"to_complete", false},
                        {"amount", 2145.6}},
                       {{"code", "1206"}, {"label", "Frais de réception"}, {"to_complete", false}, {"amount", 620.0}},
                       {{"code", "1210"},
                        {"label", "Avantages sociaux"},
                        {"to_complete", true},
                        {"amount", nullptr},
                        {"base", 1800.0}}})},
                 {"disallowed_total", 2765.6},
                 {"estimated_taxable_base", 50975.95},
                 {"reduced_rate_applied", true},
                 {"estimated_tax", 10195.19},
                 {"warnings",
                  Json::array({worded(a.language,
                                      {"Rémunération du dirigeant à vérifier pour le taux réduit.",
                                       "Bezoldiging van de bedrijfsleider na te kijken voor het verlaagd tarief.",
                                       "Director's pay to be checked for the reduced rate.",
                                       "Vergütung der Geschäftsleitung für den ermäßigten Satz zu prüfen."})})}});
        });
    onDossierPath(
        router, context, &Router::get, "/advance-payments",
        [](Database&, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
            // Only the presence of the parameter is checked; strtod reads a text that is no number
            // as 0, and the plans then come out at zero.
            if (!req.has_param("estimated_tax")) {
                unprocessable(res, "estimated_tax", "The estimated tax is required.");
                return;
            }
            const double tax = std::strtod(queryText(req, "estimated_tax").c_str(), nullptr);
            const bool exempt = queryText(req, "small_company_first_years") == "1";
            // Amounts are rounded to the cent by rounding the hundredfold and dividing again.
            const double rounded = std::round(tax * 100) / 100;
            // A quarter of the tax, rounded in the same way: tax * 25 is a quarter expressed in
            // cents, so 1000 gives 25000 cents, or 250.00.
            const double quarter = std::round(tax * 25) / 100;
            Json plans = Json::object();
            // The percentages use the same short form: multiplying by 6.75 gives 6.75 % in cents.
            // For a tax of 10000 this plan's advantage is 675.00.
            plans["four_equal"] = {
                {"payments", {{"VA1", quarter}, {"VA2", quarter}, {"VA3", quarter}, {"VA4", quarter}}},
                {"advantage", std::round(tax * 6.75) / 100}};
            // Paid in one go at the first date, a tax of 10000 gives an advantage of 900.00, equal
            // to the full increase shown in "majoration".
            plans["all_in_VA1"] = {{"payments", {{"VA1", rounded}}}, {"advantage", std::round(tax * 9) / 100}};
            // This plan names its gain "bonus" where the others say "advantage", so a reader has
            // to accept both keys; 10000 gives 450.00.
            plans["all_in_VA4"] = {{"payments", {{"VA4", rounded}}}, {"bonus", std::round(tax * 4.5) / 100}};
            // The exemption sets the increase to zero and adds the note; the plans and their
            // advantages are the same with or without it.
            sendJson(res, 200,
                     {{"taxpayer", queryText(req, "taxpayer")},
                      {"majoration", exempt ? 0.0 : std::round(tax * 9) / 100},
                      {"plans", plans},
                      {"note", exempt ? Json(worded(a.language,
                                                    {"Petite société, trois premiers exercices : pas de majoration.",
                                                     "Kleine vennootschap, eerste drie boekjaren: geen vermeerdering.",
                                                     "Small company, first three financial years: no increase.",
                                                     "Kleine Gesellschaft, erste drei Geschäftsjahre: kein Zuschlag."}))
                                      : Json(nullptr)}});
        });
    onDossierPath(router, context, &Router::get, "/fiscal-years/(\\d+)/appropriation",
                  [](Database& db, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
                      const auto year = fiscalYear(db, a, req, res);
                      if (!year)
                          return;
                      // The scope joins the dossier's token and the fiscal year, so each year has
                      // one appropriation. The POST below must build the same text, or what it
                      // saves would not be found here.
                      const std::string scope = a.token + "/fy/" + std::to_string(*year);
                      const auto booked = singleItem(db, scope, "appropriation");
                      double already = 0;
                      // Adds up the amounts as stored. The item's id and the fiscal year's are
                      // numbers too and are left out by name: 1240 and 10000 beside an id of 3
                      // give 11240. Another numeric field that is not an amount would need the
                      // same exception.
                      if (booked)
                          for (const auto& [key, value] : booked->items())
                              if (value.is_number() && key != "id" && key != "fiscal_year_id")
                                  already += value.get<double>();
                      // The available sum is the result and the earlier profit together, 48210.35
                      // + 12500.00 = 60710.35. The suggested reserve is what is lacking to 10 % of
                      // the capital, 1860 - 620 = 1240, and becomes 0 once an appropriation is
                      // stored.
                      sendJson(
                          res, 200,
                          {{"result", 48210.35},
                           {"previous_retained", 12500.0},
                           {"capital", 18600.0},
                           {"legal_reserve", 620.0},
                           {"legal_reserve_suggested", booked ? 0.0 : 1240.0},
                           {"available", 60710.35},
                           {"already_appropriated", already},
                           {"warnings",
                            Json::array({worded(a.language,
                                                {"La réserve légale n'atteint pas encore 10 % du capital.",
                                                 "De wettelijke reserve bereikt nog geen 10 % van het kapitaal.",
                                                 "The legal reserve does not yet reach 10 % of the capital.",
                                                 "Die gesetzliche Rücklage erreicht noch nicht 10 % des Kapitals."})})}});
                  });
    onDossierPath(router, context, &Router::post, "/fiscal-years/(\\d+)/appropriation",
                  [](Database& db, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
                      const auto year = fiscalYear(db, a, req, res);
                      if (!year)
                          return;
                      const auto body = objectBody(req, res);
                      if (!body)
                          return;
                      // Each value has to be a number, since the GET above adds them up; the error
                      // carries the name of the field at fault. Nothing is stored until all have
                      // passed.
                      for (const auto& [key, value] : body->items())
                          if (!value.is_number()) {
                              unprocessable(res, key, "The amount must be a number.");
                              return;
                          }
                      Json stored = *body;
                      // Added after the check and over any value of that name in the body, so the
                      // stored year is the one in the path.
                      stored["fiscal_year_id"] = *year;
                      // There is a single item per year, so posting again replaces the earlier
                      // amounts and does not add to them.
                      const Json saved =
                          saveSingleItem(db, a.token + "/fy/" + std::to_string(*year), "appropriation", stored);
                      // The answered id is the stored one moved up by 7000: an item with id 12 is
                      // answered as 7012.
                      sendJson(res, 201, {{"id", 7000 + saved["id"].get<std::int64_t>()}});
                  });
}

// Registers the routes below a firm's path. The anti-money-laundering ones begin with
// mayReadAmlRecords, before the body is read, and keep their records under the firm's token, apart
// from those of its dossiers.
void firmTools(Router& router, RouteContext& context)
{
    // The coming deadlines of the firm's dossiers, one row per dossier and obligation; a row
    // of a dossier closed since names it without a token.
    onFirmPath(router, context, &Router::get, "/deadlines",
               [](Database& db, const FirmMembership& f, const httplib::Request& req, httplib::Response& res) {
                   // Without a number of days 60 are taken; 0 is raised to 1 and 1000 is cut to
                   // 366. The answer repeats the number that was used.
                   const long long days = std::clamp(queryInt(req, "days").value_or(60), 1LL, 366LL);
                   auto q = db.prepare("SELECT public_token, name FROM companies WHERE firm_id = ? "
                                       "AND country_pack = 'BE' ORDER BY name;");
                   q.with(f.firmId);
                   Json rows = Json::array();
                   int n = 0;
                   while (q.step()) {
                       const Json company = {{"name", q.text(1)}, {"public_token", q.text(0)}};
                       rows.push_back({{"due_on", "2025-04-20"},
                                       {"company", company},
                                       {"type", "vat_return"},
                                       {"label", "Déclaration TVA trimestrielle"},
                                       {"period", "2025-T1"},
                                       {"status", n % 2 ? "ready" : "todo"},
                                       {"certain", true},
                                       {"source", "Code TVA, art. 53, § 1er"}});
                       // The second obligation shows from 61 days on, so the default of 60 gives
                       // one row for each dossier and a longer span two.
                       if (days > 60)
                           rows.push_back({{"due_on", "2025-06-30"},
                                           {"company", company},
                                           {"type", "client_listing"},
                                           {"label", "Listing annuel des clients assujettis"},
                                           {"period", "2024"},
                                           {"status", "todo"},
                                           {"certain", true},
                                           {"source", "AR n° 23, art. 2"}});
                       ++n;
                   }
                   // Added after the loop, so it is there for a firm without any Belgian dossier
                   // too. Its company has a name but no "public_token", and a reader must not
                   // build a link from it without checking.
                   rows.push_back(
                       {{"due_on", "2025-03-31"},
                        {"company", {{"name", "Imprimerie Delvaux (clôturé)"}}},
                        {"type", "annual_accounts"},
                        {"label", "Dépôt des comptes annuels à la BNB"},
                        {"period", "2023"},
                        {"status", "overdue"},
                        {"certain", false},
                        {"source", "Date de l'assemblée non renseignée : estimée à six mois après la clôture"}});
                   sendJson(res, 200, {{"days", days}, {"deadlines", rows}});
               });
    // The firm-wide assessment in versions, newest first, with the officer's annual report:
    // for the firm's administrator and its designated officers only (others: 403).
    onFirmPath(router, context, &Router::get, "/aml/global-assessment",
               [](Database& db, const FirmMembership& f, const httplib::Request&, httplib::Response& res) {
                   if (!mayReadAmlRecords(db, f, res))
                       return;
                   // Stored in the order of their making and turned round here, so the version in
                   // force comes first.
                   auto versions = listItems(db, f.token, "assessment_version");
                   std::reverse(versions.begin(), versions.end());
                   // The report is fixed except for the count of atypical operations, which is
                   // taken from the stored records. Its figures fit the 42 clients: the levels
                   // give 27 + 11 + 3 + 1 and the reviews 38 + 4.
                   sendJson(res, 200,
                            {{"data", versions},
                             {"annual_report",
                              {{"year", 2025},
                               {"clients", 42},
                               {"by_level", {{"low", 27}, {"medium", 11}, {"high", 3}, {"not_assessed", 1}}},
                               {"identification_incomplete", 2},
                               {"reviews_done", 38},
                               {"reviews_overdue", 4},
                               {"atypical_reports", listItems(db, f.token, "atypical").size()},
                               {"ctif_reports", 0}}}});
               });
    onFirmPath(router, context, &Router::post, "/aml/global-assessment",
               [](Database& db, const FirmMembership& f, const httplib::Request& req, httplib::Response& res) {
                   if (!mayReadAmlRecords(db, f, res))
                       return;
                   const auto body = objectBody(req, res);
                   if (!body)
                       return;
                   if (!body->contains("content") || !(*body)["content"].is_string()) {
                       unprocessable(res, "content", "The assessment text is required.");
                       return;
                   }
                   // The number is the count of stored versions plus one, so the first is 1. This
                   // holds as long as versions are only added; removing one would make the next
                   // repeat a number.
                   const auto version = listItems(db, f.token, "assessment_version").size() + 1;
                   addItem(db, f.token, "assessment_version",
                           {{"version", version}, {"content", (*body)["content"]}, {"created_at", nowIso()}});
                   sendJson(res, 201, {{"version", version}});
               });
    onFirmPath(router, context, &Router::get, "/aml/atypical",
               [](Database& db, const FirmMembership& f, const httplib::Request&, httplib::Response& res) {
                   if (!mayReadAmlRecords(db, f, res))
                       return;
                   sendJson(res, 200, {{"data", listItems(db, f.token, "atypical")}});
               });
    onFirmPath(router, context, &Router::post, "/aml/atypical",
               [](Database& db, const FirmMembership& f, const httplib::Request& req, httplib::Response& res) {
                   // The reporting route is under the same restriction as the list of reports:
                   // other members of the firm are refused here too.
                   if (!mayReadAmlRecords(db, f, res))
                       return;
                   const auto body = objectBody(req, res);
                   if (!body)
                       return;
                   if (!body->contains("description") || !(*body)["description"].is_string()) {
                       unprocessable(res, "description", "The description is required.");
                       return;
                   }
                   // A new record counts as not reported unless the body says otherwise.
                   Json record = merged({{"reported", false}}, *body);
                   // Written after the merge, so the time of recording is the server's even if the
                   // body brings one.
                   record["created_at"] = nowIso();
                   const auto id = addItem(db, f.token, "atypical", record);
                   sendJson(res, 201, {{"operation", *findItem(db, f.token, "atypical", id)}});
               });
    // A batch of VAT returns of the firm's dossiers as one Intervat consignment.
    onFirmPath(router, context, &Router::post, "/intervat/vat-consignment",
               [](Database& db, const FirmMembership& f, const httplib::Request& req, httplib::Response& res) {
                   const auto body = objectBody(req, res);
                   if (!body)
                       return;
                   const auto ids = body->find("declaration_ids");
                   // An empty list is refused at once; ids that match nothing lead to the second
                   // refusal below, on the same field.
                   if (ids == body->end() || !ids->is_array() || ids->empty()) {
                       unprocessable(res, "declaration_ids", "At least one VAT return is required.");
                       return;
                   }
                   // The ids are the returns' own (a period's): each dossier of the firm whose return of
                   // that period is validated or filed goes in, the firm representing them all.
                   std::vector<std::pair<DossierContext, VatSpan>> returns;
                   // An id stands for a period and not for one dossier, so each dossier is tried
                   // against each id: [20251] gathers the first-quarter return of those that have
                   // one ready. The outer loop makes the file follow the dossiers' ids, with one
                   // dossier's returns side by side.
                   auto dossiers = db.prepare("SELECT id, public_token FROM companies WHERE firm_id = ? ORDER BY id;");
                   dossiers.with(f.firmId);
                   while (dossiers.step()) {
                       // There is no dossier in the path, so the context that the VAT functions
                       // need is made up here from the member's user id, the row and French as the
                       // language.
                       const DossierContext dossier{f.userId, dossiers.integer(0), dossiers.text(1), "fr"};
                       for (const Json& id : *ids) {
                           // Entries that are not whole numbers, and periods that do not exist for
                           // the dossier, are passed over without an error, so one unsuitable id
                           // does not stop the batch.
                           if (!id.is_number_integer())
                               continue;
                           const auto span = vatSpanOfId(db, dossier.companyId, id.get<std::int64_t>());
                           if (!span)
                               continue;
                           const Json ret = vatReturnJson(db, dossier, *span);
                           // The status is read only from an object; any other answer gives an
                           // empty status, which the test below leaves out.
                           const std::string status = ret.is_object() ? ret.value("status", std::string()) : "";
                           if (status == "validated" || status == "submitted")
                               returns.emplace_back(dossier, *span);
                       }
                   }
                   // At least one return has to qualify, or the consignment would have nothing in
                   // it.
                   if (returns.empty()) {
                       unprocessable(res, "declaration_ids", "None of these VAT returns is validated.");
                       return;
                   }
                   sendFileAnswer(db, req, res, "intervat_lot.xml", vatConsignmentXml(db, returns, true),
                                  "application/xml");
               });
}

} // namespace

// Adds the three groups to the same router. The large-firm switch keeps a reference to the
// context, so the context must live as long as the router does.
void registerFiduRoutes(Router& router, RouteContext& context)
{
    dossierTools(router, context);
    firmTools(router, context);
    registerLargeFirmSwitch(router, context);
}

} // namespace kvts
