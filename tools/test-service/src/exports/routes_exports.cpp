// Exports of a dossier's data and the signed-in user's export jobs.
//
// GET    /v1/companies/{c}/exports ?lang                -> {"catalog": [...]}, labels in that language
// GET    /v1/companies/{c}/exports/full-dossier/{fy}    -> the ZIP of the fiscal year: statements by
//        folder, their CSV copies, CODA files, documents' index, cover and "manifest.json"
// GET    /v1/companies/{c}/exports/{code} ?format&fiscal_year_id&from&to&<params>
//        -> the file; 404 for an unknown code, 422 for a format the export does not offer.
//        "bank-statements" answers without a file name, as the service does for it. A workbook
//        and a CSV file hold the table of its kind (export_tables.h), the audit trail's CSV its
//        events.
// GET    /v1/companies/{c}/integrations/wings/export ?from&to -> the ZIP pack for Wings, named
//        "wings-<code>.zip" (a UBL invoice and a PDF per document of the span, the customer and
//        supplier cards, the CODA statements); the third dossier's (GARL) comes under a hostile name
// POST   /v1/companies/{c}/export-jobs {"kind", "type", "format", "label", "params"} -> 201 {"data": job}
// GET    /v1/me/export-jobs                  -> {"data": the user's jobs, newest first}
// GET    /v1/me/export-jobs/{id}             -> {"data": job}; each read moves a job one step
//        (queued, running, done with "download_url")
// DELETE /v1/me/export-jobs/{id}
// POST   /v1/me/export-jobs/{id}/downloaded  -> {"data": job} with "downloaded" true
// GET    /v1/export-files/{id} ?expires&signature -> the job's file (no session: the signature is the
//        access); 400 when the request carries a bearer token
//
// Every export code the client asks for is in the catalogue. A job of "annual-accounts" for a
// fiscal year still open runs, then fails with the service's reason in "error". The older
// catalogue (a plain "types" list), a refusal (403) and the demonstration's refusal ("code"
// "demo_mode") are forced answers of the fault switches (/__control/status with a body).
#include "account_security/audit_trail.h"
#include "documents/routes_documents.h"
#include "exports/export_tables.h"
#include "vat/vat_returns.h"

#include "core/database.h"
#include "core/http_util.h"
#include "core/records_json.h"
#include "core/router.h"
#include "core/routes.h"
#include "core/secrets.h"
#include "core/seed.h"
#include "core/sessions.h"
#include "core/wording.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kvts {

namespace {

// Counted from the read that hands out the address, not from the job's creation: advance adds
// these 900 seconds to the current time each time a finished job is read, so a client that lets a
// link lapse gets a working one by reading the job again.
constexpr std::chrono::minutes kFileLinkLifetime{15};
// The dossier whose Wings pack is served under a name no client may use as it stands.
constexpr std::string_view kHostileWingsDossier = "GARL";

// One row of the catalogue. The code is at once the last segment of the export's address, the key
// exportTable works from and part of file names, so changing one changes all three. The French
// label does double duty as the title of the PDF page and the name of the workbook's sheet,
// whatever language the user reads.
struct ExportType {
    const char* code;
    const char* group;
    // Told to the client and nothing more: exportFile does not look at it, and reads "from" and
    // "to" out of the filter for undated exports too.
    bool dated;
    // The formats a caller may ask for, compared letter by letter with the request. The routes do
    // that check, not exportFile, which is why the full dossier can make copies in formats an
    // export does not list here.
    std::vector<const char*> formats;
    const char* fr;
    const char* nl;
    const char* en;
    const char* de;
};

// The list is built on the first call and then stays as it is for the life of the process.
// exportType hands out pointers into it and the routes keep them while they work, so it must
// remain a static that nothing adds to or sorts.
const std::vector<ExportType>& exportTypes()
{
    // Every export the exports screen, the VAT and year-end views and the bank view ask for.
    static const std::vector<ExportType> types = {
        {"journals",
         "books",
         true,
         {"pdf", "xlsx", "csv"},
         "Journaux (toutes écritures)",
         "Dagboeken (alle boekingen)",
         "Journals (all entries)",
         "Journale (alle Buchungen)"},
        {"purchases",
         "books",
         true,
         {"pdf", "xlsx", "csv"},
         "Journal des achats",
         "Aankoopdagboek",
         "Purchase journal",
         "Einkaufsjournal"},
        {"sales",
         "books",
         true,
         {"pdf", "xlsx", "csv"},
         "Journal des ventes",
         "Verkoopdagboek",
         "Sales journal",
         "Verkaufsjournal"},
        {"financial",
         "books",
         true,
         {"pdf", "xlsx", "csv"},
         "Journaux financiers",
         "Financiële dagboeken",
         "Financial journals",
         "Finanzjournale"},
        {"miscellaneous",
         "books",
         true,
         {"pdf", "xlsx", "csv"},
         "Opérations diverses",
         "Diverse verrichtingen",
         "Miscellaneous operations",
         "Sonstige Buchungen"},
        {"general-ledger",
         "books",
         true,
         {"pdf", "xlsx", "csv"},
         "Grand livre",
         "Grootboek",
         "General ledger",
         "Hauptbuch"},
        {"trial-balance",
         "statements",
         false,
         {"pdf", "csv"},
         "Balance des comptes",
         "Proefbalans",
         "Trial balance",
         "Summen- und Saldenliste"},
        {"balance-by-period",
         "statements",
         true,
         {"pdf", "xlsx"},
         "Balance par périodes",
         "Balans per periode",
         "Balance by period",
         "Saldenliste nach Perioden"},
        {"financial-statements",
         "statements",
         true,
         {"pdf", "xlsx"},
         "Bilan et compte de résultats",
         "Balans en resultatenrekening",
         "Balance sheet and income statement",
         "Bilanz und GuV"},
        {"annual-accounts",
         "statements",
         false,
         {"pdf"},
         "Comptes annuels",
         "Jaarrekening",
         "Annual accounts",
         "Jahresabschluss"},
        {"customer-balance",
         "third_parties",
         false,
         {"pdf", "xlsx"},
         "Balance clients",
         "Klantensaldi",
         "Customer balance",
         "Kundensalden"},
        {"supplier-balance",
         "third_parties",
         false,
         {"pdf", "xlsx"},
         "Balance fournisseurs",
         "Leverancierssaldi",
         "Supplier balance",
         "Lieferantensalden"},
        {"aged-customers",
         "third_parties",
         false,
         {"pdf", "xlsx"},
         "Balance âgée clients",
         "Ouderdomsbalans klanten",
         "Aged receivables",
         "Altersstruktur Forderungen"},
        {"aged-suppliers",
         "third_parties",
         false,
         {"pdf", "xlsx"},
         "Balance âgée fournisseurs",
         "Ouderdomsbalans leveranciers",
         "Aged payables",
         "Altersstruktur Verbindlichkeiten"},
        {"third-party-ledger",
         "third_parties",
         true,
         {"pdf", "xlsx"},
         "Grand livre des tiers",
         "Derdengrootboek",
         "Third-party ledger",
         "Kontokorrent"},
        {"third-parties", "third_parties", false, {"csv"}, "Tiers", "Derden", "Third parties", "Geschäftspartner"},
        {"vat-summary",
         "vat",
         true,
         {"pdf", "xlsx", "csv"},
         "Résumé TVA",
         "Btw-overzicht",
         "VAT summary",
         "MwSt-Übersicht"},
        {"customer-listing",
         "vat",
         false,
         {"pdf", "xlsx", "csv"},
         "Listing clients",
         "Klantenlisting",
         "Customer listing",
         "Kundenliste"},
        {"intracom-listing",
         "vat",
         true,
         {"pdf", "xlsx"},
         "Relevé intracommunautaire",
         "Intracommunautaire opgave",
         "EC sales list",
         "Zusammenfassende Meldung"},
        {"vat-declaration", "vat", false, {"pdf"}, "Déclaration TVA", "Btw-aangifte", "VAT return", "MwSt-Erklärung"},
        {"fixed-assets",
         "assets",
         false,
         {"pdf", "xlsx"},
         "Tableau des immobilisations",
         "Vaste activa",
         "Fixed asset register",
         "Anlagenverzeichnis"},
        {"accounts",
         "data",
         false,
         {"csv", "xlsx"},
         "Plan comptable",
         "Rekeningstelsel",
         "Chart of accounts",
         "Kontenplan"},
        {"documents", "data", true, {"csv"}, "Documents", "Documenten", "Documents", "Belege"},
        {"audit-trail", "data", true, {"csv"}, "Journal d'audit", "Audittrail", "Audit trail", "Prüfpfad"},
        {"bank-statements",
         "data",
         true,
         {"zip", "pdf"},
         "Extraits bancaires",
         "Rekeninguittreksels",
         "Bank statements",
         "Kontoauszüge"},
    };
    return types;
}

// The parameters the service asks for some exports, as its catalogue lists them.
Json paramsOf(const std::string& code, const std::string& lang)
{
    // French or English only: the one label given here reads "Niveau" for "fr" and "Level" for any
    // other language, unlike the export's own label, which labelIn gives in four.
    const bool fr = lang == "fr";
    // Started as an array so that an export without parameters is listed with [] and not with
    // null, which a client walking the list would have to treat apart.
    Json params = Json::array();
    if (code == "trial-balance")
        params.push_back(Json{{"name", "level"},
                              {"type", "select"},
                              {"label", fr ? "Niveau" : "Level"},
                              {"options", Json::array({"1", "2", "3"})},
                              {"default", "3"}});
    // Both bounds are plain texts without a default or a "required" mark, so a client may leave
    // either of them out.
    if (code == "general-ledger") {
        params.push_back(Json{{"name", "account_from"}, {"type", "text"}});
        params.push_back(Json{{"name", "account_to"}, {"type", "text"}});
    }
    // The tests in this function do not exclude one another. "annual-accounts" passes this one and
    // the next, and so lists "scheme" first and "general_meeting_date" after it, while
    // "financial-statements" stops at the scheme.
    if (code == "annual-accounts" || code == "financial-statements")
        params.push_back(Json{{"name", "scheme"},
                              {"type", "select"},
                              {"options", Json::array({"micro", "abbreviated", "full"})},
                              {"default", "abbreviated"},
                              {"required", true}});
    if (code == "annual-accounts")
        params.push_back(Json{{"name", "general_meeting_date"}, {"type", "date"}});
    if (code == "aged-customers" || code == "aged-suppliers")
        params.push_back(Json{{"name", "as_of"}, {"type", "date"}});
    if (code == "third-party-ledger")
        params.push_back(Json{{"name", "party_type"},
                              {"type", "select"},
                              {"options", Json::array({"customer", "supplier"})},
                              {"required", true}});
    // The choices of this parameter come under "values", where the other selects put theirs under
    // "options"; a client that reads the catalogue has to cope with both names.
    if (code == "journals")
        params.push_back(
            Json{{"name", "journal_id"}, {"type", "select"}, {"values", Json::array({"1", "2", "3", "4", "5", "6"})}});
    return params;
}

// Finds a catalogue row by its exact code, or gives nullptr, which callers must test before use:
// the file route turns it into a 404, the job route into an error on "type", and dossierArchive
// skips the entry. The pointer belongs to the static list and is not to be freed.
const ExportType* exportType(const std::string& code)
{
    for (const auto& t : exportTypes())
        if (code == t.code)
            return &t;
    return nullptr;
}

// English is the last resort here, so an unexpected language code still yields a label. The
// catalogue route narrows its "lang" the same way beforehand, because paramsOf receives it as
// well.
const char* labelIn(const ExportType& t, const std::string& lang)
{
    return lang == "fr" ? t.fr : lang == "nl" ? t.nl : lang == "de" ? t.de : t.en;
}

// The dossier's code, or its public token when it has none, so a file name can be made for a
// dossier without a code. Empty only when no such company exists; each caller then puts in its own
// text, "dossier" or nothing.
std::optional<std::string> companyCode(Database& db, std::int64_t companyId)
{
    auto q = db.prepare("SELECT COALESCE(code, public_token) FROM companies WHERE id = ?;");
    if (!q.with(companyId).step())
        return std::nullopt;
    return q.text(0);
}

// Tells whether the year exists and belongs to this dossier. Both ids are in the condition, so
// another dossier's year counts as absent. dossierArchive depends on this having been asked first,
// since it looks the year up by its id alone.
bool fiscalYearOf(Database& db, std::int64_t companyId, std::int64_t fiscalYearId)
{
    return db.prepare("SELECT 1 FROM fiscal_years WHERE id = ? AND company_id = ?;")
        .with(fiscalYearId, companyId)
        .step();
}

// The entries of a dossier, one CSV row per line, filtered the way the entries view filters.
std::string entriesCsv(Database& db, std::int64_t companyId, const Json& filter)
{
    // The joins on lines and accounts are inner ones, so an entry without lines gives no row at
    // all. Sorting by date, then entry, then position keeps the lines of one entry together and in
    // their own order even when several entries share a date.
    auto q = db.prepare(R"sql(
        SELECT e.id, j.id, j.code, e.number, e.entry_date, e.label, e.fiscal_year_id, e.third_party_id,
               a.number, l.debit_cents, l.credit_cents
        FROM journal_entries e
        JOIN journals j ON j.id = e.journal_id
        JOIN entry_lines l ON l.entry_id = e.id
        JOIN accounts a ON a.id = l.account_id
        WHERE e.company_id = ?
        ORDER BY e.entry_date, e.id, l.position;)sql");
    q.with(companyId);
    // Items that are not integers are passed over, and an empty list means no selection by id: the
    // loop below then lets entries through on the other filters alone.
    std::vector<std::int64_t> ids;
    for (const auto& id : jsonMember(filter, "ids"))
        if (id.is_number_integer())
            ids.push_back(id.get<std::int64_t>());
    const std::string from = memberText(filter, "from");
    const std::string to = memberText(filter, "to");
    const std::string account = memberText(filter, "account");
    std::string out = "entry;journal;number;date;label;account;debit;credit\n";
    while (q.step()) {
        const std::int64_t entryId = q.integer(0);
        if (!ids.empty() && std::find(ids.begin(), ids.end(), entryId) == ids.end())
            continue;
        // These filters act only when they are JSON integers. A journal given as the text "3" is
        // not taken as a filter, which is why the file route turns the fiscal year of its query
        // into a number before it goes into the filter.
        if (jsonMember(filter, "journal_id").is_number_integer() && jsonMember(filter, "journal_id") != q.integer(1))
            continue;
        if (jsonMember(filter, "fiscal_year_id").is_number_integer()
            && jsonMember(filter, "fiscal_year_id") != q.integer(6))
            continue;
        // An entry without a third party never matches a filter on one. The null test comes first
        // so that the column is not read as a number when it holds none.
        if (jsonMember(filter, "third_party_id").is_number_integer()
            && (q.isNull(7) || jsonMember(filter, "third_party_id") != q.integer(7)))
            continue;
        const std::string date = q.text(4);
        // Both ends belong to the span, and an empty bound leaves its side open. The comparison is
        // on text, which follows the calendar only for dates written year first and zero-padded:
        // "2025-02-28" sorts before "2025-03-01".
        if ((!from.empty() && date < from) || (!to.empty() && date > to))
            continue;
        // The account filter is a prefix, not an exact number. With "70", account "700000" stays,
        // because the text is found at position 0, while "670000" goes: rfind started at 0 does
        // not look further along.
        if (!account.empty() && q.text(8).rfind(account, 0) != 0)
            continue;
        out += std::to_string(entryId) + ";" + q.text(2) + ";" + std::to_string(q.integer(3)) + ";" + date + ";"
               + q.text(5) + ";" + q.text(8) + ";" + dumpJson(money(q.integer(9))) + ";"
               + dumpJson(money(q.integer(10))) + "\n";
    }
    return out;
}

// The page of one VAT return in the language asked: its period, its status, what is due or
// refundable and the amount of each of its grids.
std::optional<std::pair<std::string, std::vector<std::string>>> vatReturnPage(Database& db, std::int64_t companyId,
                                                                              const std::string& declarationId,
                                                                              const std::string& language)
{
    // Three things can leave the page unmade here: an id that is no whole number, an id that gives
    // no span for this dossier, or a missing company. None of them is an error for the caller,
    // which goes on to the general PDF page instead.
    const auto id = wholeNumber(declarationId);
    const auto span = id ? vatSpanOfId(db, companyId, *id) : std::nullopt;
    auto token = db.prepare("SELECT public_token, name FROM companies WHERE id = ?;");
    if (!span || !token.with(companyId).step())
        return std::nullopt;
    // A context put together by hand, since exportFile passes on a company and a language but no
    // session. The user id of 0 stands for nobody, so whatever is added to this page must not
    // depend on who is asking.
    const DossierContext dossier{.userId = 0, .companyId = companyId, .token = token.text(0), .language = language};
    const Json ret = vatReturnJson(db, dossier, *span, true);
    if (!ret.is_object())
        return std::nullopt;
    // Amounts and dates as the return's form writes them in Belgium: "1.251,00" and 31/03/2025
    // (the English page groups with commas and keeps the point).
    const bool english = language == "en";
    // Turns a JSON amount in euros into the form's text; anything that is not a number counts as
    // zero and reads "0,00". For -1234.5 outside English: -123450 cents, units "1234" grouped to
    // "1.234", fraction "50", giving "-1.234,50".
    const auto amount = [english](const Json& value) {
        // Rounded and not cut, because many decimal amounts have no exact binary form: 0.29 * 100
        // comes to slightly less than 29 and would lose a cent. From here on the figures are whole
        // cents.
        const std::int64_t cents = std::llround((value.is_number() ? value.get<double>() : 0.0) * 100);
        std::string units = std::to_string(std::llabs(cents) / 100);
        // Separators go in from the right, so an insertion does not shift the places still to
        // come. "1234567" first becomes "1234.567" at 4, then "1.234.567" at 1; with three digits
        // or fewer the loop does not run.
        for (int at = static_cast<int>(units.size()) - 3; at > 0; at -= 3)
            units.insert(static_cast<std::size_t>(at), english ? "," : ".");
        // Adding 100 and dropping the first digit keeps the leading zero: 5 cents gives "105",
        // then "05".
        const std::string fraction = std::to_string(100 + std::llabs(cents) % 100).substr(1);
        return (cents < 0 ? "-" : "") + units + (english ? "." : ",") + fraction;
    };
    // Reorders an ISO date by position, so "2025-03-31" reads "31/03/2025" and a time after the
    // tenth character is dropped. A shorter text comes back unchanged, which keeps substr from
    // being called past its end.
    const auto day = [](const std::string& iso) {
        return iso.size() < 10 ? iso : iso.substr(8, 2) + "/" + iso.substr(5, 2) + "/" + iso.substr(0, 4);
    };
    // The client's own words for the three states; any other reads as a draft, as it does there.
    const std::string status = memberText(ret, "status");
    const Wording statusWords = status == "validated"   ? Wording{"Validée", "Gevalideerd", "Validated", "Validiert"}
                                : status == "submitted" ? Wording{"Déposée", "Ingediend", "Filed", "Eingereicht"}
                                                        : Wording{"Brouillon", "Ontwerp", "Draft", "Entwurf"};
    // The fixed head of the page, in reading order: company, period, status, the two totals. The
    // empty last line sets them apart from the grids added below. A total the return does not
    // carry is taken as 0 and still printed.
    std::vector<std::string> lines = {
        token.text(1),
        worded(language,
               {"Période du {from} au {to}", "Periode van {from} tot {to}", "Period from {from} to {to}",
                "Zeitraum vom {from} bis {to}"},
               {{"from", day(span->startsOn)}, {"to", day(span->endsOn)}}),
        worded(language, {"Statut : {status}", "Status: {status}", "Status: {status}", "Status: {status}"},
               {{"status", worded(language, statusWords)}}),
        worded(language,
               {"TVA due : {amount} EUR", "Verschuldigde btw: {amount} EUR", "VAT due: {amount} EUR",
                "Geschuldete MwSt.: {amount} EUR"},
               {{"amount", amount(ret.value("amount_due", Json(0)))}}),
        worded(language,
               {"TVA à récupérer : {amount} EUR", "Terug te vorderen btw: {amount} EUR",
                "VAT refundable: {amount} EUR", "Erstattungsfähige MwSt.: {amount} EUR"},
               {{"amount", amount(ret.value("amount_refund", Json(0)))}}),
        ""};
    // The return is const, and reading a missing key of a const JSON object is undefined, so
    // contains has to come before the lookup. The grids are printed in the order the return holds
    // them, since this JSON type keeps insertion order.
    if (ret.contains("grids") && ret["grids"].is_object())
        for (auto it = ret["grids"].begin(); it != ret["grids"].end(); ++it)
            lines.push_back(worded(language,
                                   {"Grille {grid} : {amount} EUR", "Rooster {grid}: {amount} EUR",
                                    "Grid {grid}: {amount} EUR", "Feld {grid}: {amount} EUR"},
                                   {{"grid", it.key()}, {"amount", amount(it.value())}}));
    const std::string title = worded(language,
                                     {"Déclaration TVA {label}", "Btw-aangifte {label}", "VAT return {label}",
                                      "MwSt-Erklärung {label}"},
                                     {{"label", span->label()}});
    return std::make_pair(title, lines);
}

// The file of one catalogue export, with its content type.
std::pair<std::string, std::string> exportFile(Database& db, std::int64_t companyId, const ExportType& type,
                                               const std::string& format, const Json& filter,
                                               const std::string& language)
{
    // The branches below run from the most particular to the most general, and their order
    // matters: a VAT return goes before the general PDF, the audit trail before the tables. The
    // format is taken on trust from the caller; one that no branch knows ends up as CSV.
    const std::string code = type.code;
    // When the return cannot be found the request does not fail. Control falls through to the
    // general PDF below, which is titled with the export's label and dates.
    if (format == "pdf" && code == "vat-declaration" && !memberText(filter, "declaration_id").empty())
        if (auto page = vatReturnPage(db, companyId, memberText(filter, "declaration_id"), language))
            return {multiPagePdf(page->first, page->second, 1), "application/pdf"};
    if (format == "pdf") {
        // A page of what the export holds, under its title and dates.
        std::vector<std::string> lines = {"Du " + memberText(filter, "from") + " au " + memberText(filter, "to")};
        // At most 40 rows go on the page, after the table's header line, so the PDF is a sample of
        // a long export and not a full copy. A kind without a table keeps just its title and the
        // line of dates.
        if (const auto table = exportTable(db, companyId, code, filter))
            for (std::string& line : exportLines(*table, 40))
                lines.push_back(std::move(line));
        return {multiPagePdf(type.fr, lines, 1), "application/pdf"};
    }
    if (format == "zip") {
        std::vector<std::pair<std::string, std::string>> files;
        for (const auto& r : keptOfCompany(db, "coda_file", companyId))
            files.emplace_back(memberText(r.body, "filename"), r.content);
        return {zipArchive(files), "application/zip"};
    }
    if (format == "csv" && code == "audit-trail") {
        // Bounds are set only when the filter has them; otherwise the query keeps the values it
        // was created with, and an empty text is not passed on as if it were a date.
        AuditTrailQuery query;
        if (!memberText(filter, "from").empty())
            query.from = memberText(filter, "from");
        if (!memberText(filter, "to").empty())
            query.to = memberText(filter, "to");
        return {auditTrailFile(query, "csv"), "text/csv; charset=utf-8"};
    }
    const std::optional<ExportTable> table = exportTable(db, companyId, code, filter);
    if (format == "xlsx" && table)
        return {exportWorkbook(code, type.fr, *table),
                "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"};
    if (table)
        return {exportCsv(*table), "text/csv; charset=utf-8"};
    // A kind without a table of its own (none the catalogue offers as a file of rows).
    return {entriesCsv(db, companyId, filter), "text/csv; charset=utf-8"};
}

// The full dossier of a fiscal year as the service files it: each statement's PDF in the
// numbered folder of its theme, a CSV copy of each in "06-Donnees-CSV", the dossier's bank
// statement files, the documents' index, a cover that sums it up and a manifest naming every
// file with its size and SHA-256. Filed in French, as its folders are named.
std::string dossierArchive(Database& db, std::int64_t companyId, std::int64_t yearId)
{
    // The caller must already know that the company exists and that the year is one of its own:
    // neither step result is tested, and the columns are read straight after. Both statements stay
    // on their row until the manifest is written at the end, so they must not be stepped or bound
    // again in between.
    auto c = db.prepare("SELECT COALESCE(code, public_token), name, legal_form, enterprise_number, vat_number, "
                        "country_pack FROM companies WHERE id = ?;");
    c.with(companyId).step();
    auto y = db.prepare("SELECT code, starts_on, ends_on, is_closed, closed_at FROM fiscal_years WHERE id = ?;");
    y.with(yearId).step();
    const std::string code = c.text(0);
    const std::string year = y.text(0);
    const bool closed = y.integer(3) != 0;
    // The year is the single condition shared by all the tables of the archive, so the PDF and the
    // CSV of one statement are drawn from the same selection.
    const Json filter = {{"fiscal_year_id", yearId}};
    struct Folder {
        const char* name;
        std::vector<const char*> types;
    };
    // These codes have to match catalogue codes exactly. One that does not is skipped when the
    // files are made, yet is still counted in its folder's summary line, so a renamed export must
    // be renamed here too. As listed they come to 7 + 3 + 3 + 6 + 1 = 20 statements.
    static const std::vector<Folder> folders = {
        {"01-Livres", {"journals", "purchases", "sales", "financial", "miscellaneous", "general-ledger", "accounts"}},
        {"02-Etats-financiers", {"trial-balance", "balance-by-period", "financial-statements"}},
        {"03-TVA", {"vat-summary", "customer-listing", "intracom-listing"}},
        {"04-Tiers",
         {"third-parties", "customer-balance", "supplier-balance", "aged-customers", "aged-suppliers",
          "third-party-ledger"}},
        {"05-Immobilisations", {"fixed-assets"}},
    };
    std::vector<std::pair<std::string, std::string>> files;
    Json records = Json::array();
    std::vector<std::string> summary;
    // Files reach the archive through this helper so that the manifest and the contents stay in
    // step. The record comes first, because size, hash and path must be taken before the last line
    // moves the path and the bytes away.
    const auto add = [&](std::string path, const std::string& label, std::string bytes) {
        records.push_back(Json{{"path", path},
                               {"label", label},
                               {"bytes", bytes.size()},
                               {"sha256", sha256Hex(bytes)},
                               {"source", "server"}});
        files.emplace_back(std::move(path), std::move(bytes));
    };
    // Remembers what the first pass produced, so that the CSV copies come after all the PDFs and
    // carry the very same base names.
    std::vector<std::pair<std::string, const ExportType*>> copies;
    for (const Folder& folder : folders) {
        for (const char* typeCode : folder.types) {
            const ExportType* type = exportType(typeCode);
            if (!type)
                continue;
            // Dossier code, export code and year code, joined once for both files: with code "ABC"
            // and year "2025" the journals become "ABC_journals_2025", with ".pdf" in the theme's
            // folder and ".csv" among the copies.
            const std::string name = code + "_" + typeCode + "_" + year;
            add(std::string(folder.name) + "/" + name + ".pdf", type->fr,
                exportFile(db, companyId, *type, "pdf", filter, "fr").first);
            copies.emplace_back(name, type);
        }
        summary.push_back(std::string(folder.name) + " : " + std::to_string(folder.types.size()) + " PDF");
    }
    // A CSV is made for each statement, also for those whose catalogue row offers none, such as
    // "fixed-assets". That works because exportFile does not check the format; a check added there
    // would break the archive.
    for (const auto& [name, type] : copies)
        add("06-Donnees-CSV/" + name + ".csv", type->fr, exportFile(db, companyId, *type, "csv", filter, "fr").first);
    const std::vector<KeptRecord> coda = keptOfCompany(db, "coda_file", companyId);
    for (const KeptRecord& r : coda)
        add("07-Banque-CODA/" + memberText(r.body, "filename"), "", r.content);
    // The index is left out altogether when there is no table for documents, and then appears
    // neither in the archive nor in the manifest.
    if (const auto documents = exportTable(db, companyId, "documents", filter))
        add("08-Pieces/index.csv", "Documents", exportCsv(*documents));
    summary.push_back("06-Donnees-CSV : " + std::to_string(copies.size()) + " CSV");
    summary.push_back("07-Banque-CODA : " + std::to_string(coda.size()) + " fichier(s)");
    std::vector<std::string> lines = {c.text(1), "Exercice " + year + " · du " + y.text(1) + " au " + y.text(2),
                                      closed ? "Statut : définitif" : "Statut : provisoire", ""};
    lines.insert(lines.end(), summary.begin(), summary.end());
    lines.push_back("");
    // Counted before the cover and the manifest join the list, so the figure covers the filed
    // documents alone. With 20 PDFs, 20 CSV copies, 2 CODA files and the index the cover says 43,
    // the manifest lists 44 with the cover, and the archive holds 45.
    lines.push_back(std::to_string(files.size()) + " fichiers, empreintes SHA-256 dans manifest.json");
    std::string cover = multiPagePdf("Dossier comptable complet", lines, 1);
    // The cover prints the number of files, so it can only be made once the others are in; its
    // record is then put at the front instead of going through the helper, which appends. Its size
    // and hash are read here, before the bytes are moved below.
    records.insert(records.begin(), Json{{"path", "00-Dossier-comptable.pdf"},
                                         {"label", "Dossier comptable complet"},
                                         {"bytes", cover.size()},
                                         {"sha256", sha256Hex(cover)},
                                         {"source", "server"}});
    files.insert(files.begin(), {"00-Dossier-comptable.pdf", std::move(cover)});
    // Keeps a missing value apart from an empty one: a null column becomes JSON null in the
    // manifest, where reading it as text would lose the difference.
    const auto orNull = [&c](int column) { return c.isNull(column) ? Json(nullptr) : Json(c.text(column)); };
    const Json manifest = {{"manifest_version", 2},
                           {"generated_on_device", false},
                           {"company",
                            {{"code", orNull(0)},
                             {"name", c.text(1)},
                             {"legal_form", orNull(2)},
                             {"enterprise_number", orNull(3)},
                             {"vat_number", orNull(4)},
                             {"country_pack", orNull(5)}}},
                           {"fiscal_year",
                            {{"code", year},
                             {"starts_on", y.text(1)},
                             {"ends_on", y.text(2)},
                             {"is_closed", closed},
                             {"closed_at", y.isNull(4) ? Json(nullptr) : Json(y.text(4))}}},
                           {"status", closed ? "final" : "provisional"},
                           {"generated_at", nowIso()},
                           {"files", records}};
    // Second place, right behind the cover, which the insertion above guarantees to be there. The
    // manifest has no record of itself, as a file cannot contain its own hash, so its records must
    // be complete before this point.
    files.insert(files.begin() + 1, {"manifest.json", manifest.dump(4)});
    return zipArchive(files);
}

// A text kept to the characters a file name takes everywhere.
std::string wingsName(const std::string& text)
{
    // Works byte by byte: "2025/014" becomes "2025_014", so a number cannot open a subfolder in
    // the archive. The cast is needed because isalnum is undefined for negative values, which
    // bytes above 127 can be. Different numbers may end up alike ("A/1" and "A 1" both give
    // "A_1"), so the result is not unique by itself.
    std::string out;
    for (const char c : text)
        out += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ? c : '_';
    return out.empty() ? "piece" : out;
}

// Cents as a plain decimal with a point, two digits and no grouping: -1205 gives whole 1205,
// digits "5", padded to "05", and so "-12.05". The sign is taken from the original value because
// for -5 the whole part is 0 and would drop it, where the text must be "-0.05".
std::string ublAmount(std::int64_t cents)
{
    const std::int64_t whole = std::llabs(cents);
    const std::string digits = std::to_string(whole % 100);
    return std::string(cents < 0 ? "-" : "") + std::to_string(whole / 100) + "." + (digits.size() < 2 ? "0" : "")
           + digits;
}

// The import pack for Wings over a span: per document of the span its UBL invoice and a PDF,
// the customer and supplier cards in the columns of Wings's import templates, and the
// dossier's CODA statements.
std::string wingsPack(Database& db, std::int64_t companyId, const std::string& from, const std::string& to)
{
    auto self = db.prepare("SELECT name, COALESCE(vat_number, '') FROM companies WHERE id = ?;");
    self.with(companyId).step();
    const std::string ownName = self.text(0), ownVat = self.text(1);
    std::vector<std::pair<std::string, std::string>> files;
    // The outer join keeps documents that have no third party, with an empty name and VAT number,
    // and COALESCE gives the code below empty texts to test instead of nulls. A document without a
    // date counts as "", so it falls inside the span only when the start is left open.
    auto docs = db.prepare(R"sql(
        SELECT d.id, COALESCE(d.number, ''), COALESCE(d.document_date, ''), COALESCE(d.due_date, ''), d.direction,
               d.is_credit_note, d.currency, d.amount_net_cents, d.amount_vat_cents, d.amount_gross_cents,
               COALESCE(t.name, ''), COALESCE(t.vat_number, ''), COALESCE(d.communication, '')
        FROM documents d LEFT JOIN third_parties t ON t.id = d.third_party_id
        WHERE d.company_id = ?1 AND COALESCE(d.document_date, '') BETWEEN ?2 AND ?3 ORDER BY d.document_date, d.id;)sql");
    // Open ends need no second query. An empty start sorts before any date, and an empty end is
    // replaced by a date later than real ones, because BETWEEN with an empty upper bound would let
    // no dated document through.
    docs.bind(1, companyId).bind(2, from).bind(3, to.empty() ? std::string("9999-12-31") : to);
    while (docs.step()) {
        const bool sale = docs.text(4) == "sale";
        // A document without a number goes by its id, in the file name as well as in the invoice's
        // ID element, so that element is not left empty.
        const std::string number = docs.text(1).empty() ? std::to_string(docs.integer(0)) : docs.text(1);
        // The id at the end keeps two documents apart when their cleaned numbers are the same.
        // Sale "2025/014" with id 7 gives "Pieces/VEN_2025_014_7", and the invoice and its PDF
        // share that base so they can be paired.
        const std::string base = "Pieces/" + (sale ? std::string("VEN_") : std::string("ACH_")) + wingsName(number)
                                 + "_" + std::to_string(docs.integer(0));
        const std::string currency = docs.text(6);
        // Writes one side of the invoice. The role is the element's name and is used for both the
        // opening and the closing tag, so it must be a fixed text of the code; name and VAT number
        // come from data and are escaped.
        const auto party = [](const std::string& role, const std::string& name, const std::string& vat) {
            return "<cac:" + role + "><cac:Party><cac:PartyName><cbc:Name>" + xmlEscaped(name)
                   + "</cbc:Name></cac:PartyName><cac:PartyTaxScheme><cbc:CompanyID>" + xmlEscaped(vat)
                   + "</cbc:CompanyID><cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme></cac:PartyTaxScheme>"
                     "</cac:Party></cac:"
                   + role + ">";
        };
        // The second half of an opening tag. The pieces below stop after the element's name, as in
        // "<cbc:TaxAmount", and this adds the currency attribute and the closing bracket, so it
        // has to follow directly.
        const std::string amount = " currencyID=\"" + xmlEscaped(currency) + "\">";
        std::string ubl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\" "
                          "xmlns:cac=\"urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2\" "
                          "xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\">"
                          "<cbc:CustomizationID>urn:cen.eu:en16931:2017#compliant#urn:fdc:peppol.eu:2017:poacc:"
                          "billing:3.0</cbc:CustomizationID><cbc:ID>"
                          + xmlEscaped(number) + "</cbc:ID><cbc:IssueDate>" + docs.text(2) + "</cbc:IssueDate>";
        // Left out when there is no due date, because an empty element would not be a valid XML
        // date.
        if (!docs.text(3).empty())
            ubl += "<cbc:DueDate>" + docs.text(3) + "</cbc:DueDate>";
        // Type code 381 marks a credit note and 380 an invoice. The code alone makes the
        // difference: both kinds use the same Invoice root, and the amounts keep the sign they are
        // stored with.
        ubl += std::string("<cbc:InvoiceTypeCode>") + (docs.integer(5) ? "381" : "380") + "</cbc:InvoiceTypeCode>"
               + "<cbc:DocumentCurrencyCode>" + xmlEscaped(currency) + "</cbc:DocumentCurrencyCode>";
        if (!docs.text(12).empty())
            ubl += "<cbc:PaymentID>" + xmlEscaped(docs.text(12)) + "</cbc:PaymentID>";
        // On a sale the dossier is the supplier and the third party the customer; on a purchase
        // the two change places. Each name must swap together with its VAT number.
        ubl += party("AccountingSupplierParty", sale ? ownName : docs.text(10), sale ? ownVat : docs.text(11))
               + party("AccountingCustomerParty", sale ? docs.text(10) : ownName, sale ? docs.text(11) : ownVat)
               + "<cac:TaxTotal><cbc:TaxAmount" + amount + ublAmount(docs.integer(8))
               + "</cbc:TaxAmount></cac:TaxTotal><cac:LegalMonetaryTotal><cbc:TaxExclusiveAmount" + amount
               + ublAmount(docs.integer(7)) + "</cbc:TaxExclusiveAmount><cbc:TaxInclusiveAmount" + amount
               + ublAmount(docs.integer(9)) + "</cbc:TaxInclusiveAmount><cbc:PayableAmount" + amount
               + ublAmount(docs.integer(9)) + "</cbc:PayableAmount></cac:LegalMonetaryTotal></Invoice>\n";
        files.emplace_back(base + ".xml", std::move(ubl));
        files.emplace_back(base + ".pdf",
                           multiPagePdf((sale ? "Facture de vente " : "Facture d'achat ") + number,
                                        {docs.text(10), "Date : " + docs.text(2), "HT : " + ublAmount(docs.integer(7)),
                                         "TVA : " + ublAmount(docs.integer(8)), "TTC : " + ublAmount(docs.integer(9))},
                                        1));
    }
    // The cards in the columns of Wings's customer and supplier import templates.
    for (const auto& [type, name] :
         {std::pair{"customer", "Fiches/Clients.csv"}, {"supplier", "Fiches/Fournisseurs.csv"}}) {
        // Columns are copied by position, so this SELECT, the header below and the loop's bound of
        // 12 have to change together; moving one column here alone would put its values under
        // another heading.
        auto q = db.prepare(R"sql(
            SELECT code, name, COALESCE(address, ''), COALESCE(postal_code, ''), COALESCE(city, ''), country,
                   COALESCE(vat_number, ''), COALESCE(language, ''), COALESCE(iban, ''), COALESCE(bic, ''),
                   COALESCE(email, ''), COALESCE(phone, '')
            FROM third_parties WHERE company_id = ? AND type = ? ORDER BY code;)sql");
        q.with(companyId, std::string(type));
        // Put into the table type of the exports so that exportCsv writes it, with the same
        // byte-order mark and separator as the other files. No cell has cents, so nothing is
        // formatted as an amount.
        ExportTable cards;
        cards.header = {"Code",   "Nom",    "Adresse", "CodePostal", "Localite", "Pays",
                        "NumTVA", "Langue", "IBAN",    "BIC",        "Email",    "Telephone"};
        while (q.step()) {
            std::vector<ExportCell> row;
            for (int column = 0; column < 12; ++column)
                row.push_back(ExportCell{q.text(column), std::nullopt});
            cards.rows.push_back(std::move(row));
        }
        files.emplace_back(name, exportCsv(cards));
    }
    for (const KeptRecord& r : keptOfCompany(db, "coda_file", companyId))
        files.emplace_back("CODA/" + memberText(r.body, "filename"), r.content);
    return zipArchive(files);
}

// Finds the job named in the address for this user. When it returns nothing the 404 has already
// been written, so callers just return. Another user's job gets the same answer as a missing one,
// which avoids confirming that the id exists.
std::optional<KeptRecord> userJob(Database& db, const httplib::Request& req, httplib::Response& res,
                                  std::int64_t userId)
{
    const auto id = wholeNumber(req.matches[1].str());
    auto r = id ? findKept(db, "export_job", *id) : std::nullopt;
    if (!r || r->userId != userId) {
        sendError(res, 404, "Export job not found.");
        return std::nullopt;
    }
    return r;
}

// Ties an address to one job and one expiry: altering either in the link gives another hash, and
// the job's own secret keeps it from being worked out from the visible parts. The file route
// recomputes it from the same three values, so their order and separators must stay the same for
// links already given out. 32 of the 64 hex digits are kept.
std::string fileSignature(std::int64_t jobId, const std::string& secret, std::int64_t expires)
{
    return sha256Hex(std::to_string(jobId) + ":" + secret + ":" + std::to_string(expires)).substr(0, 32);
}

// Each read moves a job one step, so a client that polls sees it queued, running, then done.
void advance(Database& db, KeptRecord& job, const httplib::Request& req)
{
    // Read once, before any change, so the chain below takes a single step per call. Testing the
    // body again instead would let a queued job run through to the end in one read.
    const std::string status = memberText(job.body, "status");
    if (status == "queued") {
        job.body["status"] = "running";
        job.body["progress"] = 50;
        job.body["started_at"] = nowIso();
    } else if (status == "running" && !memberText(job.body, "fails_with").empty()) {
        // This case has to stand before the plain "running" one, which would otherwise finish the
        // job. A failed job matches no branch on later reads and so stays failed, without an
        // address.
        job.body["status"] = "failed";
        job.body["error"] = memberText(job.body, "fails_with");
    } else if (status == "running") {
        job.body["status"] = "done";
        job.body["progress"] = 100;
        job.body["finished_at"] = nowIso();
    }
    // Looks at the body and not at the status read above, so the read that finishes a job already
    // returns its address. Later reads come here too and replace the address with one that expires
    // later.
    if (memberText(job.body, "status") == "done") {
        const std::int64_t expires = unixNow() + std::chrono::seconds(kFileLinkLifetime).count();
        job.body["download_url"] =
            originOf(req) + "/v1/export-files/" + std::to_string(job.id) + "?expires=" + std::to_string(expires)
            + "&signature=" + fileSignature(job.id, memberText(job.body, "secret_seed"), expires);
    }
    // The job is written back on each read, since the next step starts from the stored status and
    // a finished job has a new address to keep.
    updateKept(db, job.id, job.body);
}

Json publicJob(const KeptRecord& job)
{
    // Works on a copy, because the stored record still needs both fields: the seed to check
    // signatures, the reason to fail at the right step. Sending the first would let the client
    // sign addresses itself, and the second would announce a failure while the job still shows as
    // queued.
    Json out = job.body;
    out.erase("secret_seed");
    out.erase("fails_with");
    return out;
}

} // namespace

void registerExportRoutes(Router& router, RouteContext& context)
{
    // The handlers capture this reference and run long after this function has returned, so the
    // store behind the context must outlive the router. The same goes for the list of year exports
    // below.
    DataStore& store = context.store;

    const std::vector<std::string>& yearExports = context.secrets.yearExports;
    router.get("/v1/companies/([^/]+)/exports", [&store, &yearExports](const httplib::Request& req,
                                                                       httplib::Response& res) {
        store.run([&](Database& db) {
            if (!openDossier(db, req, res, req.matches[1]))
                return;
            // An absent or unknown language becomes English before use, so labels and parameters
            // of one answer follow the same choice.
            std::string lang = req.get_param_value("lang");
            if (lang != "fr" && lang != "nl" && lang != "de")
                lang = "en";
            Json catalog = Json::array();
            for (const auto& t : exportTypes()) {
                const Json params = paramsOf(t.code, lang);
                catalog.push_back(Json{{"code", t.code},
                                       {"label", labelIn(t, lang)},
                                       {"description", labelIn(t, lang)},
                                       {"group", t.group},
                                       {"formats", t.formats},
                                       {"dated", t.dated},
                                       {"params", params}});
                // With an empty list no entry gets the key. Otherwise it is added, as false, to
                // the exports missing from the list: if the list holds just "trial-balance", then
                // "journals" says false and "trial-balance" has no such key. back() is the entry
                // pushed just above.
                if (!yearExports.empty()
                    && std::find(yearExports.begin(), yearExports.end(), t.code) == yearExports.end())
                    catalog.back()["fiscal_year"] = false;
            }
            sendJson(res, 200, Json{{"catalog", catalog}});
        });
    });

    router.get("/v1/companies/([^/]+)/exports/full-dossier/(\\d+)",
               withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request& req,
                                     httplib::Response& res) {
                   const auto year = wholeNumber(req.matches[2].str());
                   // The dossier has been opened, but the year's number comes from the address and
                   // could belong to another one. This test is also what dossierArchive needs, as
                   // it does not look at whether its rows were found.
                   if (!year || !fiscalYearOf(db, access.companyId, *year)) {
                       sendError(res, 404, "Fiscal year not found.");
                       return;
                   }
                   const std::string code = companyCode(db, access.companyId).value_or("dossier");
                   sendFile(res, dossierArchive(db, access.companyId, *year), "application/zip",
                            "dossier-" + code + "-" + std::to_string(*year) + ".zip");
               }));

    router.get("/v1/companies/([^/]+)/exports/([^/]+)",
               withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request& req,
                                     httplib::Response& res) {
                   const ExportType* type = exportType(req.matches[2].str());
                   if (!type) {
                       sendError(res, 404, "Unknown export.");
                       return;
                   }
                   const std::string format = req.get_param_value("format");
                   // A request without a format reaches this point with an empty text, which no
                   // export lists, so it is refused like an unknown format instead of being given
                   // a default.
                   if (std::find(type->formats.begin(), type->formats.end(), format) == type->formats.end()) {
                       FieldErrors errors;
                       errors.add("format", "This export is not offered in that format.");
                       errors.send(res);
                       return;
                   }
                   // The year goes in as a number because the entries filter ignores texts there,
                   // and a value that is no whole number is dropped without an error. The other
                   // keys stay texts, and an absent one is not added at all.
                   Json filter = Json::object();
                   if (const auto year = queryText(req, "fiscal_year_id"); year && wholeNumber(*year))
                       filter["fiscal_year_id"] = *wholeNumber(*year);
                   for (const char* key : {"from", "to", "declaration_id"})
                       if (const auto v = queryText(req, key))
                           filter[key] = *v;
                   auto [bytes, contentType] = exportFile(db, access.companyId, *type, format, filter, access.language);
                   // Compared as a string_view so that the characters count; comparing the two
                   // char pointers directly would test addresses.
                   const bool named = std::string_view(type->code) != "bank-statements";
                   sendFile(res, std::move(bytes), contentType,
                            named ? std::string(type->code) + "-" + companyCode(db, access.companyId).value_or("") + "."
                                        + format
                                  : std::string());
               }));

    router.get("/v1/companies/([^/]+)/integrations/wings/export",
               withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request& req,
                                     httplib::Response& res) {
                   Json filter = Json::object();
                   for (const char* key : {"from", "to", "declaration_id"})
                       if (const auto v = queryText(req, key))
                           filter[key] = *v;
                   const std::string code = companyCode(db, access.companyId).value_or("dossier");
                   std::string pack =
                       wingsPack(db, access.companyId, memberText(filter, "from"), memberText(filter, "to"));
                   if (code == kHostileWingsDossier) {
                       // Climbs out of the folder, hides behind leading dots, carries control
                       // characters (a bell, a line feed, a terminal escape) and a pipe.
                       res.status = 200;
                       // The header is set here by hand so that the name reaches the client
                       // unaltered. It has a plain form and an extended one, where
                       // percent-encoding carries what a header cannot hold raw, such as a line
                       // feed (%0A) or an escape (%1B). Decoded, the second starts with
                       // "../../.config/autostart/" and ends with "|GARL.zip".
                       res.set_header("Content-Disposition",
                                      "attachment; filename=\"../../wings.zip\"; filename*=UTF-8''..%2F..%2F"
                                      ".config%2Fautostart%2F.%20.%07wings%0A%1B%5B2J%7C"
                                          + code + ".zip");
                       res.set_content(std::move(pack), "application/zip");
                       return;
                   }
                   sendFile(res, std::move(pack), "application/zip", "wings-" + code + ".zip");
               }));

    router.post("/v1/companies/([^/]+)/export-jobs",
                withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request& req,
                                      httplib::Response& res) {
                    const auto body = readJsonObject(req, res);
                    if (!body)
                        return;
                    // A body without a kind asks for a single export, so the field is needed only
                    // for the full dossier.
                    const std::string kind = memberText(*body, "kind").empty() ? "export" : memberText(*body, "kind");
                    const Json& params = jsonMember(*body, "params");
                    const Json& year = jsonMember(params, "fiscal_year_id");
                    const ExportType* type = exportType(memberText(*body, "type"));
                    // The checks below add to one list and do not return one by one, so a form
                    // gets all its errors in a single answer.
                    FieldErrors errors;
                    if (kind != "export" && kind != "full-dossier")
                        errors.add("kind", "The kind is \"export\" or \"full-dossier\".");
                    if (kind == "export" && !type)
                        errors.add("type", "Unknown export.");
                    // The type is tested again because an unknown one has already been noted but
                    // not returned on; without the test this line would follow a null pointer.
                    if (kind == "export" && type
                        && std::find(type->formats.begin(), type->formats.end(), memberText(*body, "format"))
                               == type->formats.end())
                        errors.add("format", "This export is not offered in that format.");
                    // Asked of both kinds, and of exports that do not depend on a year. The
                    // integer test must come before the value is taken, since get would throw on a
                    // text or a null.
                    if (!year.is_number_integer() || !fiscalYearOf(db, access.companyId, year.get<std::int64_t>()))
                        errors.add("params.fiscal_year_id", "Choose a fiscal year of this dossier.");
                    // From here on the code relies on what was checked: for kind "export" the type
                    // is not null and offers the format, and for both kinds the year belongs to
                    // this dossier. For a full dossier the type may still be null.
                    if (!errors.empty()) {
                        errors.send(res);
                        return;
                    }
                    const std::string code = companyCode(db, access.companyId).value_or("dossier");
                    std::string content;
                    std::string format = memberText(*body, "format");
                    std::string fileName;
                    // The content is made now, while the request is being answered, and the later
                    // steps from queued to done merely show progress. The file therefore holds the
                    // data as it was when the job was created, not when it is downloaded.
                    if (kind == "full-dossier") {
                        format = "zip";
                        content = dossierArchive(db, access.companyId, year.get<std::int64_t>());
                        fileName = "dossier-" + code + ".zip";
                    } else {
                        content = exportFile(db, access.companyId, *type, format, params, access.language).first;
                        fileName = std::string(type->code) + "-" + code + "." + format;
                    }
                    // Taken before the record is built: the content is moved in the same call that
                    // uses the size, and the order in which arguments are evaluated is not fixed.
                    const std::size_t size = content.size();
                    auto name = db.prepare("SELECT name FROM companies WHERE id = ?;");
                    name.with(access.companyId).step();
                    // The annual accounts of a year still open cannot be made: the job fails
                    // once it has run, with the service's reason.
                    auto closed = db.prepare("SELECT is_closed FROM fiscal_years WHERE id = ?;");
                    closed.with(year.get<std::int64_t>()).step();
                    // The kind is tested first because a full dossier may come without a type, and
                    // reading its code would then follow a null pointer.
                    const bool fails =
                        kind == "export" && std::string_view(type->code) == "annual-accounts" && closed.integer(0) == 0;
                    // The body holds two fields that are not for the client, "secret_seed" and
                    // "fails_with", which is why the answer goes through publicJob. An empty
                    // "fails_with" means the job will succeed. A full dossier is stored with an
                    // empty type even when the request named one.
                    const KeptRecord job =
                        keepRecord(db, "export_job", access.companyId, access.userId,
                                   Json{{"kind", kind},
                                        {"type", kind == "export" ? memberText(*body, "type") : ""},
                                        {"format", format},
                                        {"label", jsonMember(*body, "label")},
                                        {"params", params},
                                        {"status", "queued"},
                                        {"progress", 0},
                                        {"size", size},
                                        {"error", nullptr},
                                        {"downloaded", false},
                                        {"download_url", nullptr},
                                        {"filename", fileName},
                                        {"company", {{"public_token", req.matches[1].str()}, {"name", name.text(0)}}},
                                        {"created_at", nowIso()},
                                        {"started_at", nullptr},
                                        {"secret_seed", randomHex(16)},
                                        {"fails_with", fails ? "L'exercice n'est pas clôturé : les comptes annuels "
                                                               "ne peuvent pas encore être établis."
                                                             : ""}},
                                   {}, std::move(content));
                    sendJson(res, 201, Json{{"data", publicJob(job)}});
                }));

    router.get("/v1/me/export-jobs", [&store](const httplib::Request& req, httplib::Response& res) {
        store.run([&](Database& db) {
            const auto session = requireSession(db, req, res);
            if (!session)
                return;
            Json jobs = Json::array();
            // Walked from the back, so the job that was kept last comes first in the answer.
            auto all = keptOfUser(db, "export_job", session->userId);
            for (auto it = all.rbegin(); it != all.rend(); ++it) {
                // Listing counts as a read for each job in it. A job just created shows "running"
                // in a first list, and reading it by its id afterwards already gives "done" or
                // "failed".
                advance(db, *it, req);
                jobs.push_back(publicJob(*it));
            }
            sendJson(res, 200, Json{{"data", jobs}});
        });
    });

    router.get("/v1/me/export-jobs/(\\d+)", [&store](const httplib::Request& req, httplib::Response& res) {
        store.run([&](Database& db) {
            const auto session = requireSession(db, req, res);
            if (!session)
                return;
            auto job = userJob(db, req, res, session->userId);
            if (!job)
                return;
            // The step comes before the answer, so a client never reads "queued" here: it sees
            // that status only in the answer that created the job.
            advance(db, *job, req);
            sendJson(res, 200, Json{{"data", publicJob(*job)}});
        });
    });

    router.del("/v1/me/export-jobs/(\\d+)", [&store](const httplib::Request& req, httplib::Response& res) {
        store.run([&](Database& db) {
            const auto session = requireSession(db, req, res);
            if (!session)
                return;
            // 204 is set only when a job was removed; otherwise userJob has already written its
            // 404. Once the record is gone its signed address stops working as well, since the
            // file route no longer finds the job.
            if (const auto job = userJob(db, req, res, session->userId)) {
                removeKept(db, job->id);
                res.status = 204;
            }
        });
    });

    router.post("/v1/me/export-jobs/(\\d+)/downloaded", [&store](const httplib::Request& req, httplib::Response& res) {
        store.run([&](Database& db) {
            const auto session = requireSession(db, req, res);
            if (!session)
                return;
            auto job = userJob(db, req, res, session->userId);
            if (!job)
                return;
            // Sets the mark and nothing else: unlike the reads, this does not move the job on, and
            // the status is not looked at.
            job->body["downloaded"] = true;
            updateKept(db, job->id, job->body);
            sendJson(res, 200, Json{{"data", publicJob(*job)}});
        });
    });

    router.get("/v1/export-files/(\\d+)", [&store](const httplib::Request& req, httplib::Response& res) {
        store.run([&](Database& db) {
            const auto id = wholeNumber(req.matches[1].str());
            // A missing job is not answered at once. It is refused below together with a wrong
            // signature, so the answer does not tell which ids exist.
            const auto job = id ? findKept(db, "export_job", *id) : std::nullopt;
            // The signature is the access: an address that arrives with the session's token
            // was sent where a token must not go.
            if (req.has_header("Authorization")) {
                sendError(res, 400, "Signed addresses take no session.");
                return;
            }
            const auto expires = wholeNumber(req.get_param_value("expires"));
            // The order carries the checks: the job and the expiry must be known to exist before
            // the signature is computed from them. An address is still good in the second it
            // expires, as only an earlier time is refused. Moving the expiry in the link does not
            // help, because it is part of what was signed.
            if (!job || memberText(job->body, "status") != "done" || !expires || *expires < unixNow()
                || !sameSecret(req.get_param_value("signature"),
                               fileSignature(job->id, memberText(job->body, "secret_seed"), *expires))) {
                sendError(res, 403, "This address is not valid (any more).");
                return;
            }
            // The type is the same for all formats, so the extension in the stored file name is
            // what tells a client whether it received a PDF, a workbook, a CSV or a ZIP.
            sendFile(res, job->content, "application/octet-stream", memberText(job->body, "filename"));
        });
    });
}

} // namespace kvts
