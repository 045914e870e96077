// Report, year-end, fixed-asset and data-quality calls of a dossier, computed from its books
// where the books hold the answer.
//
// GET  fiscal-years/{id}/consistency          gaps in each journal's numbering of the year
// GET  fiscal-years/{id}/balance-by-period    every account's balance per period
// GET  fiscal-years/{id}/financial-statements  classes summed into a short balance sheet and
//                                              income statement; "to" limits the entries
// GET  fiscal-years/{id}/trial-balance        debit, credit and balance of every account used
// POST fiscal-years/{id}/year-end             closes the year; the next year must exist (else 422)
// GET  fixed-assets                           two canned assets per dossier (ids 801 and 802), then
//                                              those created (workspace items "fixed_asset")
// POST fixed-assets/{id}/dispose              {"date", "sale_price", "label"} -> {"entry", "asset"}
// GET  fiscal-years/{id}/dashboard            figures of the year ("range" = "all", or "from"/"to")
// GET  periods?source=entries|documents|bank  {"years": [{"year", "count", "quarters"}]}
// GET  quality                                the data-quality checks
// GET  quality/duplicates                     {"pairs": [...]} of documents with the same amount
// GET  graph                                  {"nodes", "edges"} of the dossier and its parties
#include "accounting_routes.h"

#include "http_util.h"
#include "records_json.h"
#include "router.h"
#include "routes.h"
#include "sessions.h"
#include "workspace_items.h"

#include <httplib.h>

#include <map>
#include <string>
#include <vector>

namespace kvts {

namespace {

// Bounds of a fiscal year as ISO text, year first, so comparing them as strings in SQL gives
// calendar order.
struct YearRange {
    std::string code;
    std::string startsOn;
    std::string endsOn;
};

YearRange yearRange(Database& db, std::int64_t fiscalYearId)
{
    auto q = db.prepare("SELECT code, starts_on, ends_on FROM fiscal_years WHERE id = ?;");
    // The step result is not looked at, so the id must belong to an existing year. Handlers call
    // requireYear first to make sure of that.
    q.with(fiscalYearId).step();
    return {q.text(0), q.text(1), q.text(2)};
}

// Debit and credit totals of one account in whole cents. Integers keep the sums exact, which the
// equality tests for balanced books depend on; conversion with units happens when the answer is
// built.
struct AccountSums {
    std::int64_t id = 0;
    std::string number;
    std::string label;
    std::int64_t debit = 0;
    std::int64_t credit = 0;
};

// Sums per account of the year's entries up to `to` (inclusive) when given.
std::vector<AccountSums> accountSums(Database& db, std::int64_t fiscalYearId, const std::optional<std::string>& to)
{
    // The inner joins leave out accounts without any line in the year. The order is by number as
    // text, so a longer number follows its own prefix.
    auto q = db.prepare(R"sql(
        SELECT a.id, a.number, a.label, SUM(l.debit_cents), SUM(l.credit_cents)
        FROM entry_lines l JOIN journal_entries e ON e.id = l.entry_id JOIN accounts a ON a.id = l.account_id
        WHERE e.fiscal_year_id = ? AND (?2 IS NULL OR e.entry_date <= ?2)
        GROUP BY a.id ORDER BY a.number;)sql");
    // The plain placeholder takes index 1 and the numbered one, used twice in the query, is index
    // 2. An absent limit has to arrive as SQL NULL, which makes the date test true for all entries
    // of the year.
    q.bind(1, fiscalYearId).bind(2, to);
    std::vector<AccountSums> out;
    while (q.step())
        out.push_back({q.integer(0), q.text(1), q.text(2), q.integer(3), q.integer(4)});
    return out;
}

// Guards the handlers that take a fiscal year in the path. On failure it has already sent the 404,
// so the caller must return without writing to the response. The helpers yearRange and accountSums
// filter by year id alone, so this is where the year is tied to the company of the dossier.
bool requireYear(Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res)
{
    if (fiscalYearOf(db, captureId(req, 2), dossier.companyId))
        return true;
    sendError(res, 404);
    return false;
}

void consistency(Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res)
{
    if (!requireYear(db, dossier, req, res))
        return;
    const std::int64_t yearId = captureId(req, 2);
    auto journals = db.prepare("SELECT id, code FROM journals WHERE company_id = ? ORDER BY id;");
    journals.with(dossier.companyId);
    // The journals are read to the end first, then each gets its own query for the numbers.
    std::vector<std::pair<std::int64_t, std::string>> list;
    while (journals.step())
        list.emplace_back(journals.integer(0), journals.text(1));
    Json gaps = Json::array();
    for (const auto& [journalId, code] : list) {
        auto numbers = db.prepare(R"sql(
            SELECT number FROM journal_entries WHERE journal_id = ? AND fiscal_year_id = ? ORDER BY number;)sql");
        numbers.with(journalId, yearId);
        std::vector<std::int64_t> seen;
        while (numbers.step())
            seen.push_back(numbers.integer(0));
        // A journal unused in this year has no numbering to check, and skipping it also keeps
        // seen.back() below valid.
        if (seen.empty())
            continue;
        Json missing = Json::array();
        // Walks neighbouring numbers in ascending order and lists what lies between them. Numbers
        // 1, 2, 5 give missing 3 and 4, with count 3 and last 5. Equal neighbours add nothing,
        // since the inner loop then starts above its end. The comparison begins at the lowest
        // number present, not at 1.
        for (std::size_t i = 1; i < seen.size(); ++i)
            for (std::int64_t n = seen[i - 1] + 1; n < seen[i]; ++n)
                missing.push_back(n);
        if (!missing.empty())
            gaps.push_back(Json{{"journal", code},
                                {"count", static_cast<std::int64_t>(seen.size())},
                                {"last", seen.back()},
                                {"missing", missing}});
    }
    const YearRange range = yearRange(db, yearId);
    // Both bounds belong to the year: an entry dated on the first or the last day is not counted
    // as outside.
    auto outside = db.prepare(R"sql(
        SELECT COUNT(*) FROM journal_entries WHERE fiscal_year_id = ? AND (entry_date < ? OR entry_date > ?);)sql");
    outside.with(yearId, range.startsOn, range.endsOn).step();
    sendJson(res, 200,
             Json{{"fiscal_year", range.code},
                  {"missing_numbers", gaps},
                  {"period_mismatches", Json::array()},
                  {"entries_outside_fiscal_year", outside.integer(0)},
                  {"is_consistent", gaps.empty() && outside.integer(0) == 0}});
}

void balanceByPeriod(Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res)
{
    if (!requireYear(db, dossier, req, res))
        return;
    const std::int64_t yearId = captureId(req, 2);
    auto periods =
        db.prepare("SELECT id, number, label, is_locked FROM periods WHERE fiscal_year_id = ? ORDER BY number;");
    periods.with(yearId);
    Json columns = Json::array();
    // Keeps the period numbers in column order, so that the values of each account can be laid out
    // in the same order as the columns.
    std::vector<std::int64_t> numbers;
    while (periods.step()) {
        columns.push_back(Json{{"id", periods.integer(0)},
                               {"number", periods.integer(1)},
                               {"label", periods.text(2)},
                               {"is_locked", periods.flag(3)}});
        numbers.push_back(periods.integer(1));
    }
    // An entry is assigned to a period by its date, with both ends included. An entry whose date
    // falls in no period of the year drops out of the join and so out of the account's total too.
    // Debit minus credit makes debit balances positive.
    auto sums = db.prepare(R"sql(
        SELECT a.number, a.label, p.number, SUM(l.debit_cents - l.credit_cents)
        FROM entry_lines l JOIN journal_entries e ON e.id = l.entry_id JOIN accounts a ON a.id = l.account_id
        JOIN periods p ON p.fiscal_year_id = e.fiscal_year_id AND e.entry_date BETWEEN p.starts_on AND p.ends_on
        WHERE e.fiscal_year_id = ? GROUP BY a.id, p.number ORDER BY a.number, p.number;)sql");
    sums.with(yearId);
    // Maps account number to its label and to its cents per period number. The query returns one
    // row per account and period, and the rows of an account are folded together here; the map's
    // text order keeps the accounts sorted by number.
    std::map<std::string, std::pair<std::string, std::map<std::int64_t, std::int64_t>>> rows;
    while (sums.step()) {
        auto& row = rows[sums.text(0)];
        row.first = sums.text(1);
        row.second[sums.integer(2)] = sums.integer(3);
    }
    Json accounts = Json::array();
    for (const auto& [number, row] : rows) {
        Json values = Json::array();
        std::int64_t total = 0;
        for (const auto n : numbers) {
            // The query has no row for a period without movement, so zero is filled in. With
            // periods 1, 2, 3 and amounts only in 1 and 3, the account still gets three values,
            // the middle one 0.
            const auto it = row.second.find(n);
            const std::int64_t cents = it == row.second.end() ? 0 : it->second;
            values.push_back(units(cents));
            total += cents;
        }
        accounts.push_back(
            Json{{"number", number}, {"label", row.first}, {"periods", values}, {"total", units(total)}});
    }
    sendJson(res, 200, Json{{"periods", columns}, {"accounts", accounts}});
}

void trialBalance(Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res)
{
    if (!requireYear(db, dossier, req, res))
        return;
    Json lines = Json::array();
    std::int64_t debit = 0;
    std::int64_t credit = 0;
    std::int64_t result = 0;
    // No end date is passed, so the trial balance covers the whole year.
    for (const AccountSums& s : accountSums(db, captureId(req, 2), std::nullopt)) {
        lines.push_back(Json{{"account_id", s.id},
                             {"number", s.number},
                             {"label", s.label},
                             {"debit", units(s.debit)},
                             {"credit", units(s.credit)},
                             {"balance", units(s.debit - s.credit)}});
        debit += s.debit;
        credit += s.credit;
        // Only accounts of classes 6 and 7 feed the result. Credit minus debit makes income
        // positive and expenses negative: 1500 credited in class 7 and 500 debited in class 6 give
        // a result of 1000.
        if (!s.number.empty() && (s.number[0] == '6' || s.number[0] == '7'))
            result += s.credit - s.debit;
    }
    sendJson(res, 200,
             Json{{"lines", lines},
                  {"totals", Json{{"debit", units(debit)},
                                  {"credit", units(credit)},
                                  {"result", units(result)},
                                  {"is_balanced", debit == credit}}}});
}

void financialStatements(Database& db, const DossierContext& dossier, const httplib::Request& req,
                         httplib::Response& res)
{
    if (!requireYear(db, dossier, req, res))
        return;
    const std::int64_t yearId = captureId(req, 2);
    // Class 1-5 accounts make the balance sheet (debit balances are assets), 6 and 7 the
    // income statement; the year's result closes the liabilities side.
    std::map<char, std::int64_t> byClass;
    // Groups by the first digit of the account number. An account without a number has no class
    // and is left out; other leading characters are collected but never read below.
    for (const AccountSums& s : accountSums(db, yearId, queryParam(req, "to")))
        if (!s.number.empty())
            byClass[s.number[0]] += s.debit - s.credit;
    std::int64_t assets = 0;
    std::int64_t liabilities = 0;
    Json balanceSheet = Json::array();
    for (char c = '1'; c <= '5'; ++c) {
        // Indexing the map creates a zero for a class without accounts, and the zero test then
        // skips it.
        const std::int64_t balance = byClass[c];
        if (balance == 0)
            continue;
        // The side is chosen per class from its net balance, not per account. If class 4 holds 800
        // in debit and 300 in credit, it appears once, as an asset of 500. Amounts are shown
        // positive on either side.
        const bool asset = balance > 0;
        (asset ? assets : liabilities) += asset ? balance : -balance;
        balanceSheet.push_back(Json{{"code", std::string(1, c)},
                                    {"label", std::string("Classe ") + c},
                                    {"side", asset ? "asset" : "liability"},
                                    {"group", false},
                                    {"detail", false},
                                    {"amount", units(asset ? balance : -balance)},
                                    {"previous_amount", nullptr}});
    }
    const std::int64_t charges = byClass['6'];
    // Income accounts normally carry credit balances, which are negative in debit minus credit, so
    // the sign is turned to show income as a positive amount.
    const std::int64_t products = -byClass['7'];
    const std::int64_t result = products - charges;
    // Without this step balanced books would look unbalanced. With 1000 in class 5, 500 of charges
    // and 1500 of income, the assets are 1000 and classes 1 to 5 give no liabilities; adding the
    // result of 1000 makes both sides equal. A loss is negative and lowers the liabilities.
    liabilities += result;
    balanceSheet.push_back(Json{{"code", "14"},
                                {"label", "Résultat de l'exercice"},
                                {"side", "liability"},
                                {"group", false},
                                {"detail", false},
                                {"amount", units(result)},
                                {"previous_amount", nullptr}});
    const YearRange range = yearRange(db, yearId);
    sendJson(res, 200,
             Json{{"balance_sheet", balanceSheet},
                  {"income_statement", Json::array({Json{{"code", "60/64"},
                                                         {"label", "Charges"},
                                                         {"side", "charge"},
                                                         {"group", false},
                                                         {"detail", false},
                                                         {"amount", units(charges)},
                                                         {"previous_amount", nullptr}},
                                                    Json{{"code", "70/74"},
                                                         {"label", "Produits"},
                                                         {"side", "product"},
                                                         {"group", false},
                                                         {"detail", false},
                                                         {"amount", units(products)},
                                                         {"previous_amount", nullptr}}})},
                  {"totals", Json{{"assets", units(assets)},
                                  {"liabilities", units(liabilities)},
                                  {"is_balanced", assets == liabilities}}},
                  {"result", units(result)},
                  {"fiscal_year_starts_on", range.startsOn},
                  {"fiscal_year_ends_on", range.endsOn},
                  {"previous_fiscal_year", nullptr},
                  {"previous_totals", nullptr},
                  {"previous_result", nullptr}});
}

// Closes the year by setting flags: the year is marked closed and its periods locked. The closing
// and opening entries exist in the answer only, with null ids and fixed numbers, and no journal
// entry is inserted.
void yearEnd(Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res)
{
    if (!requireYear(db, dossier, req, res))
        return;
    const std::int64_t yearId = captureId(req, 2);
    const YearRange range = yearRange(db, yearId);
    // Takes the earliest year that starts after this one ends. The two years need not be adjacent,
    // so a gap between them is accepted.
    auto next = db.prepare(R"sql(
        SELECT id FROM fiscal_years WHERE company_id = ? AND starts_on > ? ORDER BY starts_on LIMIT 1;)sql");
    // This check comes before the updates, so a refused request leaves the year open and its
    // periods as they were.
    if (!next.with(dossier.companyId, range.endsOn).step()) {
        sendError(res, 422, "Create the next fiscal year before closing this one.", "next_fiscal_year_missing");
        return;
    }
    const std::int64_t nextId = next.integer(0);
    // Both updates run before the answer is assembled, so the two fiscalYearJson calls read the
    // database as it stands after closing.
    db.prepare("UPDATE fiscal_years SET is_closed = 1, closed_at = ? WHERE id = ?;").with(nowIso(), yearId).run();
    db.prepare("UPDATE periods SET is_locked = 1 WHERE fiscal_year_id = ?;").with(yearId).run();
    sendJson(res, 200,
             Json{{"closing_entry", Json{{"id", nullptr},
                                         {"number", 999},
                                         {"label", "Clôture " + range.code},
                                         {"journal", Json{{"code", "OD"}}}}},
                  {"opening_entry",
                   Json{{"id", nullptr}, {"number", 1}, {"label", "Ouverture"}, {"journal", Json{{"code", "OD"}}}}},
                  {"next_fiscal_year", fiscalYearJson(db, nextId)},
                  {"fiscal_year", fiscalYearJson(db, yearId)}});
}

// Finds the first account by number under the prefix, as a small JSON object. Without a match it
// returns JSON null, so the field in the answer stays present but empty.
Json accountRef(Database& db, std::int64_t companyId, const char* prefix)
{
    auto q = db.prepare(R"sql(
        SELECT id, number, label FROM accounts WHERE company_id = ? AND number LIKE ? || '%'
        ORDER BY number LIMIT 1;)sql");
    if (!q.with(companyId, prefix).step())
        return nullptr;
    return Json{{"id", q.integer(0)}, {"number", q.text(1)}, {"label", q.text(2)}};
}

// Counts entries or documents per quarter and nests the quarters under their year, newest year
// first. The caller checks the source name beforehand; a name without a query here yields an empty
// array.
Json periodBuckets(Database& db, std::int64_t companyId, const std::string& source)
{
    std::optional<Statement> q;
    // Month and quarter come from the date text: characters 6 and 7 are the month, and integer
    // division of month plus 2 by 3 gives the quarter. Month 3 gives 5 / 3 = 1, month 4 gives 6 /
    // 3 = 2 and month 12 gives 14 / 3 = 4.
    if (source == "entries")
        q.emplace(db.prepare(R"sql(
            SELECT CAST(substr(entry_date, 1, 4) AS INTEGER),
                   (CAST(substr(entry_date, 6, 2) AS INTEGER) + 2) / 3, COUNT(*)
            FROM journal_entries WHERE company_id = ? GROUP BY 1, 2 ORDER BY 1 DESC, 2;)sql"));
    else if (source == "documents")
        q.emplace(db.prepare(R"sql(
            SELECT CAST(substr(document_date, 1, 4) AS INTEGER),
                   (CAST(substr(document_date, 6, 2) AS INTEGER) + 2) / 3, COUNT(*)
            FROM documents WHERE company_id = ? AND document_date IS NOT NULL GROUP BY 1, 2 ORDER BY 1 DESC, 2;)sql"));
    Json years = Json::array();
    if (!q)
        return years; // the stand-in keeps no bank lines
    q->with(companyId);
    while (q->step()) {
        const std::int64_t year = q->integer(0);
        // A new year object is opened when the year changes. This relies on the query's ordering
        // by year: unsorted rows would produce the same year several times.
        if (years.empty() || years.back().at("year") != year)
            years.push_back(Json{{"year", year}, {"count", 0}, {"quarters", Json::array()}});
        Json& last = years.back();
        // The yearly count is the running sum of its quarters. Rows of 5 for quarter 1 and 3 for
        // quarter 2 leave the year at 8; a quarter without rows is absent, not zero.
        last["count"] = last.at("count").get<std::int64_t>() + q->integer(2);
        last["quarters"].push_back(Json{{"quarter", q->integer(1)}, {"count", q->integer(2)}});
    }
    return years;
}

// Cuts the full document JSON down to seven fields. Reading with at() means that each of them must
// exist in what documentJson returns, since a missing key throws.
Json documentBrief(Database& db, std::int64_t documentId)
{
    Json document = documentJson(db, documentId);
    return Json{{"id", document.at("id")},
                {"type", document.at("type")},
                {"number", document.at("number")},
                {"document_date", document.at("document_date")},
                {"amount_gross", document.at("amount_gross")},
                {"third_party_name", document.at("third_party_name")},
                {"status", document.at("status")}};
}

} // namespace

// Tells whether an id is one of the two canned assets. A new canned asset needs its id here, its
// data in fixedAssetJson and its place in the list route.
bool fixedAssetOf(std::int64_t assetId) { return assetId == 801 || assetId == 802; }

// Builds a canned asset with one depreciation line per fiscal year of the company. Any id other
// than 801 gets the data of the second asset, so callers must check the id first, as the dispose
// route does with fixedAssetOf.
Json fixedAssetJson(Database& db, std::int64_t companyId, std::int64_t assetId,
                    std::optional<std::int64_t> bookedYearId)
{
    struct Spec {
        const char* name;
        const char* category;
        const char* acquired;
        double cost;
        int years;
    };
    const Spec asset = assetId == 801 ? Spec{"Ordinateurs portables", "it_equipment", "2024-02-15", 3600.0, 3}
                                      : Spec{"Camionnette", "vehicle", "2024-06-01", 24000.0, 5};
    auto years = db.prepare(R"sql(
        SELECT id, code, starts_on, ends_on, is_closed FROM fiscal_years WHERE company_id = ? ORDER BY starts_on;)sql");
    years.with(companyId);
    Json lines = Json::array();
    double cumulative = 0;
    while (years.step()) {
        // Linear method: the yearly amount is cost divided by useful life. The laptops give 3600 /
        // 3 = 1200, so the first line shows 1200 accumulated and 2400 remaining, the second 2400
        // and 1200.
        const double amount = asset.cost / asset.years;
        cumulative += amount;
        // A line counts as booked when its year is closed or is the year passed in by the caller.
        // An empty bookedYearId equals no id, so then the closed flag alone decides.
        const bool booked = years.flag(4) || years.integer(0) == bookedYearId;
        // The line is named after the year in which the fiscal year ends, taken from the first
        // four characters of the end date. For a fiscal year spanning two calendar years that is
        // the later one.
        lines.push_back(Json{{"year", std::stoll(years.text(3).substr(0, 4))},
                             {"period_start", years.text(2)},
                             {"period_end", years.text(3)},
                             {"amount", amount},
                             {"cumulative_amount", cumulative},
                             {"remaining_value", asset.cost - cumulative},
                             {"status", booked ? "booked" : "planned"},
                             {"booked_amount", booked ? amount : 0.0}});
    }
    return Json{{"id", assetId},
                {"source", "manual"},
                {"reference", "IMMO-" + std::to_string(assetId)},
                {"name", asset.name},
                {"category", asset.category},
                {"asset_account", accountRef(db, companyId, "2")},
                {"depreciation_account", accountRef(db, companyId, "2")},
                {"expense_account", accountRef(db, companyId, "6")},
                {"acquisition_date", asset.acquired},
                {"acquisition_cost", asset.cost},
                {"useful_life_years", asset.years},
                {"method", "linear"},
                {"status", "active"},
                {"lines", lines},
                {"disposed_on", nullptr},
                {"disposal_price", nullptr}};
}

// Binds the report handlers to their paths. The named functions above serve the year reports and
// expect the fiscal year id as capture 2; shorter answers are written in place as lambdas.
void registerReportRoutes(Router& router, RouteContext& context)
{
    onDossier(router, context, "GET", "/fiscal-years/(\\d+)/consistency", consistency);
    onDossier(router, context, "GET", "/fiscal-years/(\\d+)/balance-by-period", balanceByPeriod);
    onDossier(router, context, "GET", "/fiscal-years/(\\d+)/financial-statements", financialStatements);
    onDossier(router, context, "GET", "/fiscal-years/(\\d+)/trial-balance", trialBalance);
    onDossier(router, context, "POST", "/fiscal-years/(\\d+)/year-end", yearEnd);

    onDossier(router, context, "GET", "/fixed-assets",
              [](Database& db, const DossierContext& dossier, const httplib::Request&, httplib::Response& res) {
                  // The canned assets are built anew for each request, so their booked lines
                  // follow the current closed flags of the fiscal years.
                  Json list = Json::array(
                      {fixedAssetJson(db, dossier.companyId, 801), fixedAssetJson(db, dossier.companyId, 802)});
                  for (Json& asset : workspace::listItems(db, dossier.token, "fixed_asset"))
                      list.push_back(std::move(asset));
                  sendJson(res, 200, list);
              });
    onDossier(
        router, context, "POST", "/fixed-assets/(\\d+)/dispose",
        [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
            const std::int64_t id = captureId(req, 2);
            const auto created = workspace::findItem(db, dossier.token, "fixed_asset", id);
            // The asset is looked up before the body is read, so an unknown id answers 404 even
            // when the body is invalid.
            if (!fixedAssetOf(id) && !created)
                return sendError(res, 404);
            const auto body = readJsonObject(req, res);
            if (!body)
                return;
            // Field errors are gathered and sent together, so a request with both a bad date and a
            // bad price gets both messages at once.
            FieldErrors errors;
            const auto date = stringField(*body, "date", errors);
            // An absent sale price is passed on as a null pointer, which keeps at() from throwing
            // on the missing key.
            const auto price = centsOf(body->contains("sale_price") ? &body->at("sale_price") : nullptr);
            if (!date || date->size() != 10)
                errors.add("date", "The disposal date is required.");
            // Zero is a valid price, for an asset that is scrapped or given away; only a missing,
            // unreadable or negative amount is refused.
            if (!price || *price < 0)
                errors.add("sale_price", "The sale price must be an amount.");
            if (!errors.empty())
                return errors.send(res);
            // From here on date and price are known to hold values, because the error check above
            // has returned otherwise. That makes the dereferences below valid.
            Json asset = created ? *created : fixedAssetJson(db, dossier.companyId, id);
            asset["status"] = "disposed";
            asset["disposed_on"] = *date;
            asset["disposal_price"] = units(*price);
            // Only a created asset has a workspace item to replace. For 801 and 802 the disposal
            // shows in this answer alone, and the next listing has them active again.
            if (created)
                workspace::replaceItem(db, id, asset);
            sendJson(res, 200, Json{{"entry", Json{{"id", nullptr}, {"reference", "OD 000300"}}}, {"asset", asset}});
        });

    onDossier(router, context, "GET", "/fiscal-years/(\\d+)/dashboard",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  if (!requireYear(db, dossier, req, res))
                      return;
                  std::int64_t sales = 0;
                  std::int64_t purchases = 0;
                  std::int64_t bank = 0;
                  // Adds up cents by account number prefix. Each account goes into one figure at
                  // most, and accounts outside 7, 6 and 55 are ignored.
                  for (const AccountSums& s : accountSums(db, captureId(req, 2), queryParam(req, "to"))) {
                      // Calling rfind with position 0 tests whether the number starts with the
                      // prefix. Sales are taken as credit minus debit and the other two as debit
                      // minus credit, so that ordinary balances come out positive and the result
                      // is sales minus purchases.
                      if (s.number.rfind('7', 0) == 0)
                          sales += s.credit - s.debit;
                      else if (s.number.rfind('6', 0) == 0)
                          purchases += s.debit - s.credit;
                      else if (s.number.rfind("55", 0) == 0)
                          bank += s.debit - s.credit;
                  }
                  Json range = queryParam(req, "range") ? Json(*queryParam(req, "range")) : Json(nullptr);
                  sendJson(res, 200,
                           Json{{"range", range},
                                {"from", queryParam(req, "from") ? Json(*queryParam(req, "from")) : Json(nullptr)},
                                {"to", queryParam(req, "to") ? Json(*queryParam(req, "to")) : Json(nullptr)},
                                {"sales", units(sales)},
                                {"purchases", units(purchases)},
                                {"result", units(sales - purchases)},
                                {"bank_balance", units(bank)}});
              });
    onDossier(router, context, "GET", "/periods",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  const auto source = queryParam(req, "source").value_or(std::string());
                  // A request without a source matches none of the three names and gets the same
                  // field error as an unknown one. Bank is accepted although periodBuckets has no
                  // query for it, and its answer is an empty list of years.
                  if (source != "entries" && source != "documents" && source != "bank") {
                      FieldErrors errors;
                      errors.add("source", "The source must be entries, bank or documents.");
                      return errors.send(res);
                  }
                  sendJson(res, 200, Json{{"years", periodBuckets(db, dossier.companyId, source)}});
              });
    onDossier(router, context, "GET", "/quality",
              [](Database& db, const DossierContext& dossier, const httplib::Request&, httplib::Response& res) {
                  auto pending =
                      db.prepare("SELECT COUNT(*) FROM documents WHERE company_id = ? AND status = 'pending';");
                  pending.with(dossier.companyId).step();
                  // Natural persons are left out of this count, so a private individual without a
                  // VAT number does not lower the score.
                  auto noVat = db.prepare(R"sql(
                      SELECT COUNT(*) FROM third_parties WHERE company_id = ? AND vat_number IS NULL
                      AND is_natural_person = 0;)sql");
                  noVat.with(dossier.companyId).step();
                  // Each comparison counts as 0 or 1, so a check costs 20 points once, however
                  // many rows it finds. Seven pending documents and no missing VAT number give 80;
                  // problems in both checks give 60.
                  const std::int64_t issues = (pending.integer(0) > 0) + (noVat.integer(0) > 0);
                  sendJson(res, 200,
                           Json{{"checked_at", nowIso()},
                                {"score", 100 - 20 * issues},
                                {"total", 3},
                                {"checks", Json::array({Json{{"code", "pending_documents"},
                                                             {"severity", pending.integer(0) > 0 ? "warning" : "ok"},
                                                             {"count", pending.integer(0)},
                                                             {"detail", Json::object()}},
                                                        Json{{"code", "third_parties_without_vat"},
                                                             {"severity", noVat.integer(0) > 0 ? "info" : "ok"},
                                                             {"count", noVat.integer(0)},
                                                             {"detail", Json::object()}},
                                                        Json{{"code", "unbalanced_entries"},
                                                             {"severity", "ok"},
                                                             {"count", 0},
                                                             {"detail", Json::object()}}})}});
              });
    onDossier(router, context, "GET", "/quality/duplicates",
              [](Database& db, const DossierContext& dossier, const httplib::Request&, httplib::Response& res) {
                  // Pairs documents of the same company, direction and gross amount. Requiring the
                  // second id to be larger keeps a document from matching itself and lists each
                  // pair once: ids 4, 7 and 9 with one amount give 4-7, 4-9 and 7-9. Documents
                  // without an amount never match, because NULL does not equal NULL in SQL. At
                  // most 20 pairs are returned.
                  auto q = db.prepare(R"sql(
                      SELECT a.id, b.id FROM documents a JOIN documents b
                        ON b.company_id = a.company_id AND b.id > a.id AND b.amount_gross_cents = a.amount_gross_cents
                       AND b.direction = a.direction
                      WHERE a.company_id = ? ORDER BY a.id, b.id LIMIT 20;)sql");
                  q.with(dossier.companyId);
                  std::vector<std::pair<std::int64_t, std::int64_t>> pairs;
                  while (q.step())
                      pairs.emplace_back(q.integer(0), q.integer(1));
                  Json list = Json::array();
                  // The score is a constant, since an equal amount is the sole reason this check
                  // knows.
                  for (const auto& [a, b] : pairs)
                      list.push_back(Json{{"a", documentBrief(db, a)},
                                          {"b", documentBrief(db, b)},
                                          {"score", 70},
                                          {"reasons", Json::array({"same_amount"})}});
                  sendJson(res, 200, Json{{"pairs", list}});
              });
    onDossier(
        router, context, "GET", "/graph",
        [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
            auto q = db.prepare("SELECT id, name, type FROM third_parties WHERE company_id = ? ORDER BY id;");
            q.with(dossier.companyId);
            // The graph is a star: the company node comes first, and each third party gets one
            // node and one edge from the company. A dossier without third parties still returns
            // the company node, with no edges.
            Json nodes = Json::array({Json{{"id", "company:" + dossier.token}, {"kind", "company"}}});
            Json edges = Json::array();
            while (q.step()) {
                // The prefix keeps party ids distinct from the company's id, and the edge must use
                // exactly the same text as the node for the two to link up.
                const std::string id = "third_party:" + std::to_string(q.integer(0));
                nodes.push_back(Json{{"id", id}, {"kind", "third_party"}, {"label", q.text(1)}, {"type", q.text(2)}});
                edges.push_back(Json{{"from", "company:" + dossier.token}, {"to", id}});
            }
            sendJson(res, 200,
                     Json{{"focus", queryParam(req, "focus") ? Json(*queryParam(req, "focus")) : Json(nullptr)},
                          {"nodes", nodes},
                          {"edges", edges}});
        });
}

} // namespace kvts
