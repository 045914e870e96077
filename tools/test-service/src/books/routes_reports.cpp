// Report, year-end, fixed-asset and data-quality calls of a dossier, computed from its books
// where the books hold the answer.
//
// GET  fiscal-years/{id}/consistency          gaps in each journal's numbering of the year, entries
//                                              booked in a period that does not hold their date
//                                              (entry_periods) and entries dated outside the year
// GET  fiscal-years/{id}/balance-by-period    every account's balance per period
// GET  fiscal-years/{id}/financial-statements  classes summed into a short balance sheet and
//                                              income statement; "to" limits the entries
// GET  fiscal-years/{id}/trial-balance        debit, credit and balance of every account used
// POST fiscal-years/{id}/year-end             closes the year and makes the next one when it does not
//                                              exist yet
// GET  fixed-assets                           six canned assets per dossier (ids 801 to 806), then
//                                              those created (workspace items "fixed_asset")
// POST fixed-assets/{id}/dispose              {"date", "sale_price", "label"} -> {"entry", "asset"}
// GET  fiscal-years/{id}/dashboard            key figures, VAT, months and top parties of the year,
//                                              the dossier ("range" = "all") or "from"-"to"
// GET  periods?source=entries|documents|bank  {"years": [{"year", "count", "quarters"}]}: the year-end's entries are in no quarter
// GET  quality                                the data-quality checks
// GET  quality/duplicates                     {"pairs": [...]}: the seeded look-alikes still suspected
// GET  graph?focus,depth|from,to,open_only    the relationship graph (graph/graph_answer.h)
// POST graph/__seed {"nodes", "limit"?}       a made-up graph of that size instead (0: the records)
#include "books/accounting_routes.h"

#include "core/http_util.h"
#include "core/records_json.h"
#include "core/router.h"
#include "core/routes.h"
#include "core/sessions.h"
#include "core/wording.h"
#include "documents/routes_documents.h"
#include "graph/graph_answer.h"
#include "workspace/workspace_items.h"

#include <httplib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace kvts {

namespace {

// Computes a dossier's reports from its SQLite books, adding up in integer cents and passing
// amounts through units() on the way out. Fiscal-year routes first go through requireYear, after
// which helpers such as yearRange may assume the year exists. accountSums feeds the trial balance,
// the statements and the year-end; yearEnd writes its entries into periods 0 and 99, and the other
// reports then have to count or skip them on purpose. Depreciation plans are not stored but worked
// out again on each read from the asset, the fiscal years and the years booked. The quality checks
// and the asset register mix counts from the books with fixed samples.
struct YearRange {
    std::string code;
    std::string startsOn;
    std::string endsOn;
};

// The row is read without testing step, so the id must be that of an existing year: one that
// passed requireYear or came out of a query.
YearRange yearRange(Database& db, std::int64_t fiscalYearId)
{
    auto q = db.prepare("SELECT code, starts_on, ends_on FROM fiscal_years WHERE id = ?;");
    q.with(fiscalYearId).step();
    return {q.text(0), q.text(1), q.text(2)};
}

// Amounts are in cents, and the two sides stay apart because the trial balance shows both. Callers
// take debit minus credit as the balance, positive for a debit balance.
struct AccountSums {
    std::int64_t id = 0;
    std::string number;
    std::string label;
    std::int64_t debit = 0;
    std::int64_t credit = 0;
};

// Sums per account of the year's entries up to `to` (inclusive) when given; without the
// closing entry (period 99) when `withClosing` is false, as the statements read the year.
std::vector<AccountSums> accountSums(Database& db, std::int64_t fiscalYearId, const std::optional<std::string>& to,
                                     bool withClosing = true)
{
    // The joins are inner ones, so an account without a line in the year gives no row. A null ?2
    // lifts the date limit; otherwise dates compare as text, which works for year-month-day.
    auto q = db.prepare(R"sql(
        SELECT a.id, a.number, a.label, SUM(l.debit_cents), SUM(l.credit_cents)
        FROM entry_lines l JOIN journal_entries e ON e.id = l.entry_id JOIN accounts a ON a.id = l.account_id
        WHERE e.fiscal_year_id = ?1 AND (?2 IS NULL OR e.entry_date <= ?2)
          AND (?3 = 1 OR e.id NOT IN (SELECT entry_id FROM year_end_entries WHERE number = 99))
        GROUP BY a.id ORDER BY a.number;)sql");
    q.bind(1, fiscalYearId).bind(2, to).bind(3, withClosing);
    std::vector<AccountSums> out;
    while (q.step())
        out.push_back({q.integer(0), q.text(1), q.text(2), q.integer(3), q.integer(4)});
    return out;
}

// Sends the 404 itself when it gives false, so the caller must return at once without touching the
// response. A year of another dossier is treated like one that does not exist.
bool requireYear(Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res)
{
    if (fiscalYearOf(db, captureId(req, 2), dossier.companyId))
        return true;
    sendError(res, 404);
    return false;
}

// Runs three independent checks over the year, on numbering, booked periods and dates, and calls
// the year consistent when all three come out empty.
void consistency(Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res)
{
    if (!requireYear(db, dossier, req, res))
        return;
    const std::int64_t yearId = captureId(req, 2);
    auto journals = db.prepare("SELECT id, code FROM journals WHERE company_id = ? ORDER BY id;");
    journals.with(dossier.companyId);
    // The journals are read out first, so the numbers of each can be queried in a loop of their
    // own.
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
        // A journal not used in the year has no numbering to check and is left out.
        if (seen.empty())
            continue;
        Json missing = Json::array();
        // Walks neighbouring numbers in order and lists what lies between them: 3, 4, 7 gives 5
        // and 6. The walk starts at the first number found, and a repeated number adds nothing.
        for (std::size_t i = 1; i < seen.size(); ++i)
            for (std::int64_t n = seen[i - 1] + 1; n < seen[i]; ++n)
                missing.push_back(n);
        // Journals without a gap are not listed; "count" is the number of entries found, not of
        // those missing.
        if (!missing.empty())
            gaps.push_back(Json{{"journal", code},
                                {"count", static_cast<std::int64_t>(seen.size())},
                                {"last", seen.back()},
                                {"missing", missing}});
    }
    const YearRange range = yearRange(db, yearId);
    // The year's first and last day both count as inside.
    auto outside = db.prepare(R"sql(
        SELECT COUNT(*) FROM journal_entries WHERE fiscal_year_id = ? AND (entry_date < ? OR entry_date > ?);)sql");
    outside.with(yearId, range.startsOn, range.endsOn).step();
    // The period an entry was booked in, where the books name one that does not hold its date.
    db.execScript(
        "CREATE TABLE IF NOT EXISTS entry_periods (entry_id INTEGER PRIMARY KEY, period_id INTEGER NOT NULL);");
    // Checks just the entries that have a row in entry_periods. The year-end's own entries have
    // one too, but their periods 0 and 99 last a single day, the day the entry is dated, so they
    // do not show up here.
    auto booked = db.prepare(R"sql(
        SELECT e.id, j.code, e.number, e.entry_date, p.label
        FROM entry_periods ep JOIN journal_entries e ON e.id = ep.entry_id JOIN journals j ON j.id = e.journal_id
        JOIN periods p ON p.id = ep.period_id
        WHERE e.fiscal_year_id = ? AND (e.entry_date < p.starts_on OR e.entry_date > p.ends_on) ORDER BY e.entry_date;)sql");
    booked.with(yearId);
    Json mismatches = Json::array();
    while (booked.step()) {
        char number[16];
        // Builds the reference from the journal code and six digits: number 12 in VEN reads "VEN
        // 000012".
        std::snprintf(number, sizeof number, "%06lld", static_cast<long long>(booked.integer(2)));
        mismatches.push_back(Json{{"entry_id", booked.integer(0)},
                                  {"reference", booked.text(1) + " " + number},
                                  {"entry_date", booked.text(3)},
                                  {"period", booked.text(4)}});
    }
    sendJson(res, 200,
             Json{{"fiscal_year", range.code},
                  {"missing_numbers", gaps},
                  {"period_mismatches", mismatches},
                  {"entries_outside_fiscal_year", outside.integer(0)},
                  {"is_consistent", gaps.empty() && mismatches.empty() && outside.integer(0) == 0}});
}

// Builds the columns from the year's periods and then gives each account one value per column in
// the same order; the client matches them by position.
void balanceByPeriod(Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res)
{
    if (!requireYear(db, dossier, req, res))
        return;
    const std::int64_t yearId = captureId(req, 2);
    auto periods =
        db.prepare("SELECT id, number, label, is_locked FROM periods WHERE fiscal_year_id = ? ORDER BY number;");
    periods.with(yearId);
    Json columns = Json::array();
    // Runs parallel to columns, and its order is the order of the values below.
    std::vector<std::int64_t> numbers;
    while (periods.step()) {
        columns.push_back(Json{{"id", periods.integer(0)},
                               {"number", periods.integer(1)},
                               {"label", periods.text(2)},
                               {"is_locked", periods.flag(3)}});
        numbers.push_back(periods.integer(1));
    }
    // A period named in entry_periods wins. Other entries go by date to periods 1 to 98, because 0
    // and 99 share their day with an ordinary period: without that bound, a plain entry of the
    // year's last day would be counted in its month and again in the closing.
    auto sums = db.prepare(R"sql(
        SELECT a.number, a.label, p.number, SUM(l.debit_cents - l.credit_cents)
        FROM entry_lines l JOIN journal_entries e ON e.id = l.entry_id JOIN accounts a ON a.id = l.account_id
        LEFT JOIN entry_periods ep ON ep.entry_id = e.id
        JOIN periods p ON p.fiscal_year_id = e.fiscal_year_id
             AND (p.id = ep.period_id
                  OR (ep.period_id IS NULL AND p.number BETWEEN 1 AND 98
                      AND e.entry_date BETWEEN p.starts_on AND p.ends_on))
        WHERE e.fiscal_year_id = ? GROUP BY a.id, p.number ORDER BY a.number, p.number;)sql");
    sums.with(yearId);
    // Account number to its label and its cents by period number. The map keeps the accounts
    // sorted by number for the answer.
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
            const auto it = row.second.find(n);
            // A period without movement gives 0 instead of being skipped, so the values stay lined
            // up with the columns.
            const std::int64_t cents = it == row.second.end() ? 0 : it->second;
            values.push_back(units(cents));
            total += cents;
        }
        accounts.push_back(
            Json{{"number", number}, {"label", row.first}, {"periods", values}, {"total", units(total)}});
    }
    sendJson(res, 200, Json{{"periods", columns}, {"accounts", accounts}});
}

// Lists the accounts and totals them in one pass. The closing entry is counted, unlike in
// statementFigures, so after a year-end the accounts of classes 6 and 7 come out at zero here and
// the result with them.
void trialBalance(Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res)
{
    if (!requireYear(db, dossier, req, res))
        return;
    Json lines = Json::array();
    std::int64_t debit = 0;
    std::int64_t credit = 0;
    std::int64_t result = 0;
    for (const AccountSums& s : accountSums(db, captureId(req, 2), std::nullopt)) {
        lines.push_back(Json{{"account_id", s.id},
                             {"number", s.number},
                             {"label", s.label},
                             {"debit", units(s.debit)},
                             {"credit", units(s.credit)},
                             {"balance", units(s.debit - s.credit)}});
        debit += s.debit;
        credit += s.credit;
        // Credit less debit makes a profit positive: 1000 of income and 400 of expenses give 600.
        if (!s.number.empty() && (s.number[0] == '6' || s.number[0] == '7'))
            result += s.credit - s.debit;
    }
    // The sides are compared as integer cents, so is_balanced is exact and does not depend on
    // rounding.
    sendJson(res, 200,
             Json{{"lines", lines},
                  {"totals", Json{{"debit", units(debit)},
                                  {"credit", units(credit)},
                                  {"result", units(result)},
                                  {"is_balanced", debit == credit}}}});
}

// A year's figures as the statements give them: class 1-5 accounts make the balance sheet
// (debit balances are assets), 6 and 7 the income statement; the result closes the liabilities.
struct StatementFigures {
    // Debit minus credit in cents, keyed by the first character of the account number.
    std::map<char, std::int64_t> byClass;
    std::int64_t assets = 0;
    std::int64_t liabilities = 0;
    std::int64_t charges = 0;
    std::int64_t products = 0;
    std::int64_t result = 0;
};

StatementFigures statementFigures(Database& db, std::int64_t yearId, const std::optional<std::string>& to)
{
    StatementFigures f;
    // Passes false to leave the closing entry out: it brings classes 6 and 7 to zero, and the
    // income statement of a closed year would be empty with it.
    for (const AccountSums& s : accountSums(db, yearId, to, false))
        if (!s.number.empty())
            f.byClass[s.number[0]] += s.debit - s.credit;
    // The net of a whole class goes to one side. Customers at 500 debit and suppliers at 800
    // credit make class 4 a liability of 300, not 500 against 800. A class without entries reads
    // as 0 through operator[].
    for (char c = '1'; c <= '5'; ++c) {
        const std::int64_t balance = f.byClass[c];
        (balance > 0 ? f.assets : f.liabilities) += balance > 0 ? balance : -balance;
    }
    f.charges = f.byClass['6'];
    // Income has a credit balance, negative in byClass, and is turned round to read as a positive
    // amount.
    f.products = -f.byClass['7'];
    f.result = f.products - f.charges;
    // Closes the gap between the sides. A bank balance of 600 from 1000 of income and 400 of
    // expenses gives assets of 600, and the result of 600 makes the liabilities equal to them. A
    // loss lowers the liabilities.
    f.liabilities += f.result;
    return f;
}

// The year that ends the day before `yearId` starts, in the same dossier.
std::optional<std::int64_t> previousYearOf(Database& db, std::int64_t yearId)
{
    // The two years must touch: a gap of even one day between them means there is no previous year
    // to compare with.
    auto q = db.prepare("SELECT p.id FROM fiscal_years p JOIN fiscal_years y ON y.id = ?1 "
                        "WHERE p.company_id = y.company_id AND p.ends_on = date(y.starts_on, '-1 day');");
    q.with(yearId);
    if (!q.step())
        return std::nullopt;
    return q.integer(0);
}

// The rubrics of the abridged statements, worded as the service words its texts: the screen
// shows them as they come.
const Wording kStatementClass = {"Classe {n}", "Klasse {n}", "Class {n}", "Klasse {n}"};
// The texts stand in the same order as in the class wording above, French, Dutch, English, German,
// and a new rubric has to keep it.
const Wording kStatementResult = {"Résultat de l'exercice", "Resultaat van het boekjaar", "Result for the year",
                                  "Jahresergebnis"};
const Wording kStatementCharges = {"Charges", "Kosten", "Expenses", "Aufwendungen"};
const Wording kStatementProducts = {"Produits", "Opbrengsten", "Income", "Erträge"};

void financialStatements(Database& db, const DossierContext& dossier, const httplib::Request& req,
                         httplib::Response& res)
{
    if (!requireYear(db, dossier, req, res))
        return;
    const std::int64_t yearId = captureId(req, 2);
    // The "to" date cuts off this year's entries alone.
    StatementFigures now = statementFigures(db, yearId, queryParam(req, "to"));
    // The previous year is compared whole, whatever date this one is read at.
    const std::optional<std::int64_t> previousId = previousYearOf(db, yearId);
    std::optional<StatementFigures> before;
    if (previousId)
        before = statementFigures(db, *previousId, std::nullopt);
    // Takes a pointer to a member so that one helper serves each figure. Null tells the client
    // there is no previous year, which differs from a previous amount of 0.
    const auto previous = [&](std::int64_t StatementFigures::*field) -> Json {
        return before ? units((*before).*field) : Json(nullptr);
    };
    Json balanceSheet = Json::array();
    for (char c = '1'; c <= '5'; ++c) {
        const std::int64_t balance = now.byClass[c];
        const std::int64_t was = before ? before->byClass[c] : 0;
        // A class empty in both years has no line; one used in either year has, so a balance that
        // went away can still be compared.
        if (balance == 0 && was == 0)
            continue;
        // A class sits on the side of this year's balance, or of last year's when it is empty now.
        const bool asset = balance != 0 ? balance > 0 : was > 0;
        // Both amounts are signed as seen from the chosen side. With 300 debit now and 200 credit
        // last year the line is an asset of 300 with a previous amount of -200.
        balanceSheet.push_back(Json{{"code", std::string(1, c)},
                                    {"label", worded(dossier.language, kStatementClass, {{"n", std::string(1, c)}})},
                                    {"side", asset ? "asset" : "liability"},
                                    {"group", false},
                                    {"detail", false},
                                    {"amount", units(asset ? balance : -balance)},
                                    {"previous_amount", before ? units(asset ? was : -was) : Json(nullptr)}});
    }
    // Present even at zero, and on the liability side where statementFigures added the result; a
    // loss shows as a negative amount.
    balanceSheet.push_back(Json{{"code", "14"},
                                {"label", worded(dossier.language, kStatementResult)},
                                {"side", "liability"},
                                {"group", false},
                                {"detail", false},
                                {"amount", units(now.result)},
                                {"previous_amount", previous(&StatementFigures::result)}});
    const YearRange range = yearRange(db, yearId);
    Json previousYear = nullptr;
    // Stays null together with previousYear. Reading before below is allowed because it is filled
    // exactly when previousId is set.
    Json previousTotals = nullptr;
    if (previousId) {
        const YearRange was = yearRange(db, *previousId);
        previousYear =
            Json{{"id", *previousId}, {"code", was.code}, {"starts_on", was.startsOn}, {"ends_on", was.endsOn}};
        previousTotals = Json{{"assets", units(before->assets)}, {"liabilities", units(before->liabilities)}};
    }
    // The totals come from the figures, not from adding up the lines sent, so a class left out of
    // the list changes nothing.
    sendJson(res, 200,
             Json{{"balance_sheet", balanceSheet},
                  {"income_statement", Json::array({Json{{"code", "60/64"},
                                                         {"label", worded(dossier.language, kStatementCharges)},
                                                         {"side", "charge"},
                                                         {"group", false},
                                                         {"detail", false},
                                                         {"amount", units(now.charges)},
                                                         {"previous_amount", previous(&StatementFigures::charges)}},
                                                    Json{{"code", "70/74"},
                                                         {"label", worded(dossier.language, kStatementProducts)},
                                                         {"side", "product"},
                                                         {"group", false},
                                                         {"detail", false},
                                                         {"amount", units(now.products)},
                                                         {"previous_amount", previous(&StatementFigures::products)}}})},
                  {"totals", Json{{"assets", units(now.assets)},
                                  {"liabilities", units(now.liabilities)},
                                  {"is_balanced", now.assets == now.liabilities}}},
                  {"result", units(now.result)},
                  {"fiscal_year_starts_on", range.startsOn},
                  {"fiscal_year_ends_on", range.endsOn},
                  {"previous_fiscal_year", previousYear},
                  {"previous_totals", previousTotals},
                  {"previous_result", previous(&StatementFigures::result)}});
}

// The twelve months after `endsOn`, with their periods, as the service makes the next year
// when a closing finds none. A calendar code ("2025") is followed by the next number; any other
// by its years ("2025-2026").
std::int64_t insertNextYear(Database& db, std::int64_t companyId, const YearRange& range)
{
    // The modifiers apply from left to right: 2025-12-31 becomes 2026-01-01, then 2027-01-01, then
    // 2026-12-31. Going to the first day of the following year before stepping back keeps the end
    // right when the last month is February.
    auto dates = db.prepare("SELECT date(?1, '+1 day'), date(?1, '+1 day', '+12 months', '-1 day');");
    dates.with(range.endsOn).step();
    const std::string startsOn = dates.text(0);
    const std::string endsOn = dates.text(1);
    // Four digits and nothing else; this also makes sure std::stoi below gets a number.
    const bool calendar = range.code.size() == 4 && std::all_of(range.code.begin(), range.code.end(), [](char c) {
                              return c >= '0' && c <= '9';
                          });
    // "2025" gives "2026". A year that ended on 2025-06-30 under another kind of code runs to
    // 2026-06-30 and is named "2025-2026".
    const std::string code =
        calendar ? std::to_string(std::stoi(range.code) + 1) : startsOn.substr(0, 4) + "-" + endsOn.substr(0, 4);
    db.prepare("INSERT INTO fiscal_years (company_id, code, starts_on, ends_on, is_closed) VALUES (?, ?, ?, ?, 0);")
        .with(companyId, code, startsOn, endsOn)
        .run();
    // Read before the periods are inserted, since each insert changes the last id.
    const std::int64_t nextId = db.lastInsertId();
    for (int n = 0; n < 12; ++n) {
        // Both offsets count from the year's first day rather than from the period before. For a
        // year from 2026-01-01, n = 1 gives 1 February up to the day before 1 March.
        const std::string from = "+" + std::to_string(n) + " months";
        const std::string to = "+" + std::to_string(n + 1) + " months";
        db.prepare(R"sql(
            INSERT INTO periods (fiscal_year_id, number, label, starts_on, ends_on, is_locked)
            VALUES (?1, ?2, strftime('%m/%Y', ?3, ?4), date(?3, ?4), date(?3, ?5, '-1 day'), 0);)sql")
            .with(nextId, n + 1, startsOn, from, to)
            .run();
    }
    return nextId;
}

// The year-end's own period of a year: 0 the opening on its first day, 99 the closing on its
// last; made the first time the year-end needs it.
std::int64_t yearEndPeriod(Database& db, std::int64_t yearId, int number)
{
    // Looks first, so asking again for the same number gives the same period. yearEnd counts on
    // this when it asks for periods that bookYearEndEntry may have made already.
    auto found = db.prepare("SELECT id FROM periods WHERE fiscal_year_id = ? AND number = ?;");
    if (found.with(yearId, number).step())
        return found.integer(0);
    // Selecting from fiscal_years takes the dates from the year itself and makes a period of one
    // day. It starts unlocked; yearEnd locks the closed year's periods afterwards.
    db.prepare(R"sql(
        INSERT INTO periods (fiscal_year_id, number, label, starts_on, ends_on, is_locked)
        SELECT id, ?2, ?3, CASE ?2 WHEN 0 THEN starts_on ELSE ends_on END,
               CASE ?2 WHEN 0 THEN starts_on ELSE ends_on END, 0
        FROM fiscal_years WHERE id = ?1;)sql")
        .with(yearId, number, number == 0 ? "Ouverture" : "Clôture")
        .run();
    return db.lastInsertId();
}

// The account the result is carried to: 140000 in the Belgian and Luxembourg charts, 110000
// (report à nouveau) in the French one; added to the chart when the dossier lacks it.
std::int64_t carriedResultAccount(Database& db, std::int64_t companyId)
{
    auto pack = db.prepare("SELECT country_pack FROM companies WHERE id = ?;");
    pack.with(companyId).step();
    // Every pack other than "FR" takes the 140000 account.
    const bool french = pack.text(0) == "FR";
    const std::string number = french ? "110000" : "140000";
    // An account already in the chart is used with the label it has there.
    auto found = db.prepare("SELECT id FROM accounts WHERE company_id = ? AND number = ?;");
    if (found.with(companyId, number).step())
        return found.integer(0);
    db.prepare("INSERT INTO accounts (company_id, number, label) VALUES (?, ?, ?);")
        .with(companyId, number, french ? "Report à nouveau" : "Bénéfice (Perte) reporté(e)")
        .run();
    return db.lastInsertId();
}

// One signed amount in cents instead of two columns, so the year-end can book a balance as it is
// or negated; bookYearEndEntry splits it into debit and credit. The lines of one entry must add up
// to zero, which is left to the caller.
struct YearEndLine {
    std::int64_t accountId = 0;
    std::int64_t debit = 0; // a negative amount is a credit
};

// Books one entry of the year-end in the miscellaneous journal, in its period 0 or 99; none
// when it has no line to book.
std::optional<std::int64_t> bookYearEndEntry(Database& db, const DossierContext& dossier, std::int64_t journalId,
                                             std::int64_t yearId, int periodNumber, const std::string& date,
                                             const std::string& label, const std::vector<YearEndLine>& lines)
{
    // Without this a year with no balances would get an entry without lines. The caller gets none
    // and answers null for that entry.
    if (lines.empty())
        return std::nullopt;
    // Continues the numbering of this journal in this year, starting at 1 when it has no entry
    // yet, so the year-end leaves no gap for the consistency check to find.
    auto next = db.prepare(
        "SELECT COALESCE(MAX(number), 0) + 1 FROM journal_entries WHERE journal_id = ? AND fiscal_year_id = ?;");
    next.with(journalId, yearId).step();
    db.prepare(R"sql(
        INSERT INTO journal_entries (company_id, journal_id, fiscal_year_id, number, entry_date, label, status,
                                     posted_at, created_by)
        VALUES (?, ?, ?, ?, ?, ?, 'posted', ?, ?);)sql")
        .with(dossier.companyId, journalId, yearId, next.integer(0), date, label, nowIso(), dossier.userId)
        .run();
    // Kept before the lines are inserted, because those inserts move the last id.
    const std::int64_t entryId = db.lastInsertId();
    // Prepared once for all lines; the reset at the end of each round makes it ready for the next
    // values.
    auto line = db.prepare(R"sql(
        INSERT INTO entry_lines (entry_id, position, account_id, debit_cents, credit_cents, label)
        VALUES (?, ?, ?, ?, ?, ?);)sql");
    int position = 0;
    for (const YearEndLine& l : lines) {
        // The amount lands on one side and the other gets 0: -120000 becomes debit 0 and credit
        // 120000. Positions count from 1.
        line.with(entryId, ++position, l.accountId, std::max<std::int64_t>(l.debit, 0),
                  std::max<std::int64_t>(-l.debit, 0), label)
            .run();
        line.reset();
    }
    // Ties the entry to period 0 or 99 by name. By its date alone it would fall into the first or
    // last ordinary period of balanceByPeriod.
    db.prepare("INSERT INTO entry_periods (entry_id, period_id) VALUES (?, ?);")
        .with(entryId, yearEndPeriod(db, yearId, periodNumber))
        .run();
    return entryId;
}

// Closes a year as the service does, in one go: the income statement's accounts (classes 6
// and 7) are brought to zero against the carried-forward result in the closing period (99),
// the balance sheet's accounts (classes 1 to 5) open the next year in its opening period (0),
// made when it does not exist yet, and every period of the closed year is locked.
void yearEnd(Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res)
{
    if (!requireYear(db, dossier, req, res))
        return;
    const std::int64_t yearId = captureId(req, 2);
    // A year closes once: its closing period says the year-end ran. A year only locked (closed
    // from its periods) still books its closing here.
    auto done = db.prepare("SELECT 1 FROM periods WHERE fiscal_year_id = ? AND number = 99;");
    if (done.with(yearId).step()) {
        FieldErrors errors;
        errors.add("fiscal_year", "This fiscal year is already closed.");
        return errors.send(res);
    }
    // Checked before the first write, so a refusal leaves the books as they were.
    auto journal =
        db.prepare("SELECT id FROM journals WHERE company_id = ? AND type = 'miscellaneous' ORDER BY id LIMIT 1;");
    if (!journal.with(dossier.companyId).step()) {
        FieldErrors errors;
        errors.add("journal", "The dossier has no miscellaneous journal for the closing entries.");
        return errors.send(res);
    }
    const std::int64_t journalId = journal.integer(0);
    const YearRange range = yearRange(db, yearId);
    // Takes the nearest later year, which need not start the very next day; a new year is made
    // when the dossier has none after this one.
    auto next = db.prepare(R"sql(
        SELECT id FROM fiscal_years WHERE company_id = ? AND starts_on > ? ORDER BY starts_on LIMIT 1;)sql");
    const std::int64_t nextId = next.with(dossier.companyId, range.endsOn).step()
                                    ? next.integer(0)
                                    : insertNextYear(db, dossier.companyId, range);
    const YearRange nextRange = yearRange(db, nextId);

    // Found or made once and used twice, to balance the closing and to open the next year.
    const std::int64_t carried = carriedResultAccount(db, dossier.companyId);
    std::vector<YearEndLine> closing;
    std::map<std::int64_t, std::int64_t> balances; // balance sheet accounts after the closing
    std::int64_t result = 0;                       // products less charges
    // The sums are read before the closing is booked, so classes 6 and 7 still hold the year's
    // movements.
    for (const AccountSums& s : accountSums(db, yearId, std::nullopt)) {
        const std::int64_t balance = s.debit - s.credit;
        // An account that nets to zero needs no line in either entry.
        if (balance == 0 || s.number.empty())
            continue;
        if (s.number[0] == '6' || s.number[0] == '7') {
            // The opposite of the balance empties the account: expenses at 400 debit get 400
            // credit. Subtracting the balances leaves the result, here -(400) - (-1000) = 600 with
            // income of 1000 credit.
            closing.push_back({s.id, -balance});
            result -= balance;
        } else if (s.number[0] >= '1' && s.number[0] <= '5') {
            // Carried over to the next year. Accounts of classes other than 1 to 7 enter neither
            // entry.
            balances[s.id] += balance;
        }
    }
    // Balances the closing entry: -400 for the expenses, +1000 for the income and -600 here add up
    // to zero, and the negative amount is a credit for a profit.
    if (result != 0)
        closing.push_back({carried, -result});
    // The balances were read before the closing, so its effect on the carried account is added by
    // hand. With 600 in the bank the opening is then 600 debit against 600 credit.
    balances[carried] -= result;
    const auto closingId = bookYearEndEntry(db, dossier, journalId, yearId, 99, range.endsOn,
                                            "Clôture de l'exercice " + range.code, closing);
    std::vector<YearEndLine> opening;
    // An account can be back at zero here, such as the carried one when the year's result cancels
    // what it held.
    for (const auto& [accountId, balance] : balances)
        if (balance != 0)
            opening.push_back({accountId, balance});
    const auto openingId = bookYearEndEntry(db, dossier, journalId, nextId, 0, nextRange.startsOn,
                                            "Ouverture de l'exercice " + nextRange.code, opening);

    // Makes the two periods when an entry had no line and so did not make them. Period 99 then
    // marks the year as done, and it must exist before the update below locks the year's periods.
    yearEndPeriod(db, yearId, 99);
    yearEndPeriod(db, nextId, 0);
    // COALESCE keeps the earlier closing time of a year that was already marked closed.
    db.prepare("UPDATE fiscal_years SET is_closed = 1, closed_at = COALESCE(closed_at, ?) WHERE id = ?;")
        .with(nowIso(), yearId)
        .run();
    // Locks the closing period too, since it runs after the closing was booked; the next year's
    // periods are not touched.
    db.prepare("UPDATE periods SET is_locked = 1 WHERE fiscal_year_id = ?;").with(yearId).run();
    sendJson(res, 200,
             Json{{"result", units(result)},
                  {"closing_entry", closingId ? journalEntryJson(db, *closingId) : Json(nullptr)},
                  {"opening_entry", openingId ? journalEntryJson(db, *openingId) : Json(nullptr)},
                  {"next_fiscal_year", fiscalYearJson(db, nextId)},
                  {"fiscal_year", fiscalYearJson(db, yearId)}});
}

// Gives the lowest account number with that prefix, or JSON null, which firstAccountRef takes as a
// reason to try the next prefix.
Json accountRef(Database& db, std::int64_t companyId, const char* prefix)
{
    auto q = db.prepare(R"sql(
        SELECT id, number, label FROM accounts WHERE company_id = ? AND number LIKE ? || '%'
        ORDER BY number LIMIT 1;)sql");
    if (!q.with(companyId, prefix).step())
        return nullptr;
    return Json{{"id", q.integer(0)}, {"number", q.text(1)}, {"label", q.text(2)}};
}

// Groups the rows by year and quarter in SQL, latest year first, and folds them into one object
// per year. The quarter is (month + 2) / 3 in integers: March gives 5 / 3 = 1, April 6 / 3 = 2 and
// December 14 / 3 = 4.
Json periodBuckets(Database& db, std::int64_t companyId, const std::string& source)
{
    // Optional because the query depends on the source; it stays empty for a source with nothing
    // to count.
    std::optional<Statement> q;
    if (source == "entries")
        q.emplace(db.prepare(R"sql(
            SELECT CAST(substr(entry_date, 1, 4) AS INTEGER),
                   (CAST(substr(entry_date, 6, 2) AS INTEGER) + 2) / 3, COUNT(*)
            FROM journal_entries WHERE company_id = ? AND id NOT IN (SELECT entry_id FROM year_end_entries)
            GROUP BY 1, 2 ORDER BY 1 DESC, 2;)sql"));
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
        // Rows of one year follow each other thanks to the ordering, so looking at the last object
        // is enough to know whether a new year begins.
        if (years.empty() || years.back().at("year") != year)
            years.push_back(Json{{"year", year}, {"count", 0}, {"quarters", Json::array()}});
        Json& last = years.back();
        // The year's count is the sum of its quarters; a quarter without rows is left out rather
        // than listed with 0.
        last["count"] = last.at("count").get<std::int64_t>() + q->integer(2);
        last["quarters"].push_back(Json{{"quarter", q->integer(1)}, {"count", q->integer(2)}});
    }
    return years;
}

// Cuts a full document down to what a duplicate pair shows. The at calls throw if documentJson
// leaves one of these members out, so the two have to change together.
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

// The suspected pairs among the seeded look-alikes (the third dossier's), scored so that the
// client meets a score above 100, the 90 % edge on both sides and a negative one. A pair
// whose document was merged away, or that was declared distinct, is no longer suspected.
Json duplicatePairs(Database& db, std::int64_t companyId)
{
    // Documents are named by number and rank, since several carry the same number and their ids
    // depend on the dossier.
    struct Planned {
        const char* a;
        int aNth; // which of the documents carrying that number
        const char* b;
        int bNth;
        int score;
        std::vector<const char*> reasons;
    };
    static const Planned kPlanned[] = {
        {"DUP-2025-0001", 0, "DUP-2025-0001", 1, 130, {"same_number", "same_amount", "same_counterparty"}},
        {"DUP-2025-0001", 0, "dup 2025/0001", 0, 90, {"same_amount", "close_date"}},
        {"DUP-2025-0001", 0, "DUP-2025-0001-B", 0, 89, {"same_amount", "same_vat_total"}},
        {"DUP-PAIR-7", 0, "DUP-PAIR-7", 1, -5, {"same_number", "recurring_period"}},
    };
    const auto nth = [&](const char* number, int n) -> std::optional<std::int64_t> {
        // Counts from 0 in id order and counts merged documents too. A merged one gives none
        // instead of passing its rank to the next document, so its pair disappears rather than
        // turning into another.
        auto q = db.prepare("SELECT id, status FROM documents WHERE company_id = ? AND number = ? ORDER BY id;");
        q.with(companyId, std::string(number));
        for (int i = 0; q.step(); ++i)
            if (i == n)
                return q.text(1) == "merged" ? std::nullopt : std::optional<std::int64_t>(q.integer(0));
        return std::nullopt;
    };
    Json list = Json::array();
    for (const Planned& p : kPlanned) {
        const auto a = nth(p.a, p.aNth);
        const auto b = nth(p.b, p.bNth);
        // In a dossier without these numbers each pair ends here and the list is empty.
        if (!a || !b)
            continue;
        // The smaller id goes first, so documents 12 and 7 make "7:12" whichever side they stand
        // on. The key kept for a pair declared distinct has to be built the same way to be found.
        const std::string key = std::to_string(std::min(*a, *b)) + ":" + std::to_string(std::max(*a, *b));
        if (findKeptByKey(db, "dismissed_duplicate", key))
            continue;
        Json reasons = Json::array();
        for (const char* r : p.reasons)
            reasons.push_back(r);
        list.push_back(
            Json{{"a", documentBrief(db, *a)}, {"b", documentBrief(db, *b)}, {"score", p.score}, {"reasons", reasons}});
    }
    return list;
}

// Every check the service runs, in its order, with the details each sends; one check of a
// code the client does not know yet. Counts that the seed decides are read from it, the others
// are fixed. A dossier outside the Belgian pack is not checked at all: no checks, total 0.
Json qualityReport(Database& db, std::int64_t companyId)
{
    auto pack = db.prepare("SELECT country_pack FROM companies WHERE id = ?;");
    pack.with(companyId);
    // Stops before any count is made. A company without a row passes on to the checks like a
    // Belgian one.
    if (pack.step() && pack.text(0) != "BE")
        return Json{{"checked_at", nowIso()}, {"score", 0}, {"total", 0}, {"checks", Json::array()}};
    auto pendingQuery = db.prepare("SELECT COUNT(*) FROM documents WHERE company_id = ? AND status = 'pending';");
    pendingQuery.with(companyId);
    const std::int64_t pending = pendingQuery.step() ? pendingQuery.integer(0) : 0;
    // Private persons are left out, as a missing VAT number is counted for firms alone.
    auto noVatQuery = db.prepare(R"sql(SELECT COUNT(*) FROM third_parties WHERE company_id = ?
        AND type = 'supplier' AND vat_number IS NULL AND is_natural_person = 0;)sql");
    noVatQuery.with(companyId);
    const std::int64_t noVat = noVatQuery.step() ? noVatQuery.integer(0) : 0;
    // Counted with the function that answers quality/duplicates, so the check and the list agree
    // after a pair is merged or dismissed.
    const std::int64_t pairs = std::int64_t(duplicatePairs(db, companyId).size());
    // The severity follows the count: 0 is "ok", anything above takes the given level, "warning"
    // unless told otherwise. Three suppliers without a number thus read "info".
    const auto check = [](const char* code, std::int64_t n, Json detail = Json::object(),
                          const char* open = "warning") {
        return Json{{"code", code}, {"severity", n > 0 ? open : "ok"}, {"count", n}, {"detail", detail}};
    };
    // The samples mix forms on purpose of variety in the data sent: amounts come as numbers and as
    // text, a number can be null and one due date is no date, so a reader of these details has to
    // cope with each form.
    Json checks = Json::array({
        check(
            "invoice_lines_without_vat_code", 3,
            Json{{"purchase", 2},
                 {"sale", 1},
                 {"sample",
                  Json::array(
                      {Json{{"id", 7}, {"journal", "VEN"}, {"number", 12}, {"amount", 1250.5}, {"date", "2024-03-05"}},
                       Json{{"id", 9},
                            {"journal", "ACH"},
                            {"number", nullptr},
                            {"amount", "-80.25"},
                            {"date", "2024-03-18"}}})}}),
        check("recurring_entries_due", 0),
        check("purchase_sales_entries_without_document", 0),
        check("unbalanced_entries", 0),
        check("entries_without_third_party", 1,
              Json{{"sample", Json::array({Json{{"id", 31}, {"journal", "ACH"}, {"number", 4}, {"amount", 99}}})}}),
        check("documents_pending", pending, Json{{"fiscal_year", "2025"}}),
        check("documents_overdue_unpaid", 2,
              Json{{"sample", Json::array({Json{{"id", 41}, {"due_date", "2025-01-31"}, {"days", 75}},
                                           Json{{"id", 42}, {"due_date", "n/a"}, {"days", 40}}})}}),
        check("bank_pending", 4, Json{{"unmatched", 1}}),
        check("bank_movements_without_document", 0),
        check("bank_balance_mismatch", 1,
              Json{{"journals_checked", 2},
                   {"sample", Json::array({Json{{"journal", "BNP"},
                                                {"statement_balance", 15234.1},
                                                {"book_balance", "15134.10"},
                                                {"diff", 100}}})}}),
        check("missing_coda_periods", 1,
              Json{{"fiscal_year", "2025"},
                   {"sample", Json::array({Json{{"from", "2025-02-03"}, {"to", "2025-02-20"}, {"gap", 17}}})}}),
        check("depreciations_unbooked", 0, Json{{"fiscal_year", "2025"}, {"as_of", "2025-12-31"}}),
        check(
            "suspense_accounts_open", 1,
            Json{{"as_of", "2024-12-31"}, {"sample", Json::array({Json{{"account", "499000"}, {"balance", -312.4}}})}}),
        check("past_periods_unlocked", 0),
        check("fiscal_years_not_closed", 0),
        check("vat_returns_missing", 0, Json{{"error", "VAT periods not reachable"}}),
        check("vat_amount_inconsistent", 1,
              Json{{"sample",
                    Json::array({Json{{"id", 51}, {"number", "F-2025-018"}, {"vat", 210}, {"lines_vat", "209.99"}}})}}),
        check("suppliers_without_vat_number", noVat, Json::object(), "info"),
        check("customer_items_overdue_60d", 0),
        check("third_parties_inactive_with_documents", 0),
        check("zero_rated_sales_vat_invalid", 0),
        check("sales_invoices_not_sent_peppol", 0, Json{{"peppol", "none"}}),
        check("document_duplicates", pairs, Json{{"exact", 2}, {"probable", 2}}),
        check("ledger_gaps", 1, Json{{"threshold", 10}}, "notice"),
    });
    // The score is the number of checks at "ok", each comparison adding 0 or 1, and not a
    // percentage; it is read against "total".
    std::int64_t ok = 0;
    for (const Json& c : checks)
        ok += c.at("severity") == "ok";
    return Json{{"checked_at", nowIso()}, {"score", ok}, {"total", std::int64_t(checks.size())}, {"checks", checks}};
}

} // namespace

namespace {

// The canned register of a small Belgian firm: IT, vehicles and an office fit-out, written off
// straight-line or degressive (twice the straight-line rate, at most 40 %, back to
// straight-line once that gives more), one van sold and a furniture set written off in full.
struct AssetSample {
    std::int64_t id;
    const char* reference;
    const char* name;
    const char* category;
    const char* acquired;
    // In whole currency units with decimals, unlike the cents used for the entries.
    double cost;
    int years;
    const char* method;
    const char* assetAccounts; // prefixes tried in turn, most precise first
    // The defaults let the assets still held end their initializer early; a null date means not
    // disposed of.
    const char* disposedOn = nullptr;
    double disposalPrice = 0;
};

// The order here is the order of the list sent. The id 804 is also named in depreciationLines, so
// it cannot be changed here alone.
const AssetSample kAssetSamples[] = {
    {801, "IMMO-2024-001", "Ordinateurs portables (4 postes)", "it_equipment", "2024-02-15", 3600.0, 3, "linear",
     "2410"},
    {802, "IMMO-2024-002", "Camionnette Renault Trafic 1-ABC-234", "vehicle", "2024-06-01", 24000.0, 5, "linear",
     "2420"},
    {803, "IMMO-2023-004", "Aménagement des bureaux, rue de Fer", "building", "2023-09-01", 42000.0, 10, "linear",
     "2210"},
    {804, "IMMO-2025-001", "Serveur et baie réseau", "it_equipment", "2025-01-20", 8400.0, 3, "declining", "2410"},
    {805, "IMMO-2019-003", "Mobilier de bureau", "furniture", "2019-03-01", 5200.0, 5, "linear", "2400"},
    {806, "IMMO-2022-002", "Voiture de société VW Passat", "vehicle", "2022-04-11", 38500.0, 5, "linear", "2420",
     "2025-09-30", 14500.0},
};

// Points into the static table, so the pointer stays valid for the whole run; null means the id is
// not in the register.
const AssetSample* assetSample(std::int64_t assetId)
{
    for (const auto& sample : kAssetSamples)
        if (sample.id == assetId)
            return &sample;
    return nullptr;
}

// The order of the prefixes matters: precise ones first, then broader ones that a smaller chart
// may still answer. JSON null when none matches.
Json firstAccountRef(Database& db, std::int64_t companyId, std::initializer_list<const char*> prefixes)
{
    for (const char* prefix : prefixes)
        if (Json ref = accountRef(db, companyId, prefix); !ref.is_null())
            return ref;
    return nullptr;
}

// Rounds to two decimals and stays in currency units: 33.333 becomes 33.33, not 3333.
double cents(double amount) { return std::round(amount * 100) / 100; }

} // namespace

// Knows the canned register alone; assets created in the dossier are looked up as workspace items.
bool fixedAssetOf(std::int64_t assetId) { return assetSample(assetId) != nullptr; }

std::vector<std::int64_t> fixedAssetIds()
{
    std::vector<std::int64_t> ids;
    for (const auto& sample : kAssetSamples)
        ids.push_back(sample.id);
    return ids;
}

namespace {

// What a depreciation plan is made of: the amount to write off, over how many years, how,
// from which year, and until the asset leaves (its disposal year).
struct DepreciationPlan {
    double amount = 0;
    // Must be at least 1, since the plan's amount is divided by it.
    int years = 5;
    std::string method = "linear";
    int firstYear = 0;
    int firstYearMonths = 12; // pro rata temporis: the months held in the first year
    // The last calendar year that still gets a line, the disposal year included; 9999 stands for
    // an asset still held.
    int lastHeld = 9999;
};

struct PlannedLines {
    Json lines = Json::array();
    // Starts true and stays true for a plan without lines, so a caller that may have an empty plan
    // has to look at lines as well.
    bool allBooked = true;
};

// The plan's lines, one a year: booked when the year was closed, when the books of the years
// before the dossier's first fiscal year booked it, or when its year's depreciation was booked
// here (asset_depreciations).
PlannedLines depreciationLines(Database& db, std::int64_t companyId, std::int64_t assetId, const DepreciationPlan& plan)
{
    // The dossier's fiscal years give the lines their periods and what is booked; the asset's
    // years before the dossier's first fiscal year were booked in the books kept before it.
    std::map<int, std::tuple<std::int64_t, std::string, std::string, bool>> years;
    auto q = db.prepare("SELECT id, starts_on, ends_on, is_closed FROM fiscal_years WHERE company_id = ?;");
    q.with(companyId);
    // Keyed by the calendar year in which the fiscal year ends, so one from July 2024 to June 2025
    // gives the plan's 2025 line its period.
    while (q.step())
        years[std::stoi(q.text(2).substr(0, 4))] = {q.integer(0), q.text(1), q.text(2), q.flag(3)};
    // The map is sorted, so its first key is the earliest year. Without any fiscal year the 9999
    // makes the plan's lines count as booked before the dossier.
    const int firstOpen = years.empty() ? 9999 : years.begin()->first;
    std::set<std::int64_t> bookedHere;
    auto b = db.prepare("SELECT fiscal_year_id FROM asset_depreciations WHERE company_id = ? AND asset_id = ?;");
    b.with(companyId, assetId);
    while (b.step())
        bookedHere.insert(b.integer(0));

    PlannedLines out;
    double cumulative = 0;
    // 3600 over 3 years gives 1200 a year.
    const double linear = plan.amount / plan.years;
    // A first year held in part pushes the rest of the plan into one more year.
    const int span = plan.years + (plan.firstYearMonths < 12 ? 1 : 0);
    // Ends with the plan or with the disposal year, whichever comes first.
    for (int i = 0; i < span && plan.firstYear + i <= plan.lastHeld; ++i) {
        const int year = plan.firstYear + i;
        const double remaining = plan.amount - cumulative;
        // Less than half a cent is what floating-point sums leave behind, not an amount to write
        // off.
        if (remaining < 0.005)
            break;
        // Traced for 8400 over 3 years, declining: the rate is min(2/3, 0.4) = 0.4, so the first
        // year takes 3360 against 2800 straight-line. On the 5040 left, 2016 is less than 5040 / 2
        // = 2520, and the last year takes the remaining 2520. The divisor is kept at 1 or more for
        // the extra year of a pro rata plan.
        double amount = linear;
        // Degressive: twice the straight-line rate, at most 40 %, on what is left, back to
        // straight-line over the remaining years once that gives more.
        if (plan.method == "declining")
            amount = std::max(remaining * std::min(2.0 / plan.years, 0.4), remaining / std::max(1, plan.years - i));
        // An asset held for 3 months of its first year takes 3/12 of the amount, 300 out of 1200.
        if (i == 0)
            amount = amount * plan.firstYearMonths / 12;
        // Capped at what is left, so the plan cannot write off more than its amount.
        amount = cents(std::min(amount, remaining));
        // The extra year clears the rest: 3600 over 3 years with 3 months at first gives 300,
        // 1200, 1200 and then 900.
        if (span > plan.years && i == span - 1)
            amount = cents(remaining);
        // Rounded at each step so that small floating-point errors do not add up over the years.
        cumulative = cents(cumulative + amount);
        const auto fiscal = years.find(year);
        const bool inBooks = fiscal != years.end();
        // A year after the dossier's first one that has no fiscal year yet is not booked; its line
        // stays planned.
        const bool booked =
            year < firstOpen
            || (inBooks && (std::get<3>(fiscal->second) || bookedHere.contains(std::get<0>(fiscal->second))));
        // The server's first open year was started: two quarters of it booked already.
        const bool partial = !booked && assetId == 804 && inBooks && year == 2025;
        // Half of the line counts as booked for the started year: 3360 shows 1680.
        const double bookedAmount = booked ? amount : partial ? cents(amount / 2) : 0.0;
        // One line not fully booked is enough to keep the asset from being fully depreciated.
        out.allBooked = out.allBooked && booked;
        // A year without a fiscal year in the dossier gets the calendar year as its period.
        out.lines.push_back(
            Json{{"year", year},
                 {"period_start", inBooks ? std::get<1>(fiscal->second) : std::to_string(year) + "-01-01"},
                 {"period_end", inBooks ? std::get<2>(fiscal->second) : std::to_string(year) + "-12-31"},
                 {"amount", amount},
                 {"cumulative_amount", cumulative},
                 {"remaining_value", cents(plan.amount - cumulative)},
                 {"status", booked    ? "booked"
                            : partial ? "partial"
                                      : "planned"},
                 {"booked_amount", bookedAmount}});
    }
    return out;
}

} // namespace

// Records that an asset's depreciation was booked for a fiscal year. depreciationLines reads these
// rows back as a set of years and marks the matching line booked. INSERT OR IGNORE skips a row
// that breaks a uniqueness rule of the table instead of failing.
void bookDepreciationYear(Database& db, std::int64_t companyId, std::int64_t assetId, std::int64_t fiscalYearId)
{
    db.prepare(R"sql(
        INSERT OR IGNORE INTO asset_depreciations (company_id, asset_id, fiscal_year_id, booked_at)
        VALUES (?, ?, ?, ?);)sql")
        .with(companyId, assetId, fiscalYearId, nowIso())
        .run();
}

// Adds the plan and the status to a created asset. It takes the asset by value, so the lines go
// into the answer and are worked out again on the next read.
Json createdFixedAssetJson(Database& db, std::int64_t companyId, Json asset)
{
    // A member that is missing, null or given as text falls back instead of throwing.
    const auto number = [&](const char* key, double fallback) {
        const Json& v = asset.contains(key) ? asset.at(key) : Json(nullptr);
        return v.is_number() ? v.get<double>() : fallback;
    };
    // The plan starts from start_date when it is a text, otherwise from the acquisition date. The
    // first seven characters have to read as year and month, since the code below cuts them out by
    // position.
    const std::string start = asset.value("start_date", Json(nullptr)).is_string()
                                  ? asset.at("start_date").get<std::string>()
                                  : asset.value("acquisition_date", std::string("2025-01-01"));
    DepreciationPlan plan;
    // A residual value above the cost would make the amount negative; at 0 the plan has no line.
    plan.amount = std::max(0.0, number("acquisition_cost", 0) - number("residual_value", 0));
    // Keeps the division by the years in depreciationLines away from zero.
    plan.years = std::max(1, static_cast<int>(number("useful_life_years", 5)));
    plan.method = asset.value("method", Json("linear")).is_string() ? asset.at("method").get<std::string>() : "linear";
    plan.firstYear = std::stoi(start.substr(0, 4));
    if (asset.value("prorata_temporis", false) == true)
        plan.firstYearMonths = 13 - std::stoi(start.substr(5, 2));
    if (asset.value("disposed_on", Json(nullptr)).is_string())
        plan.lastHeld = std::stoi(asset.at("disposed_on").get<std::string>().substr(0, 4));
    const PlannedLines planned = depreciationLines(db, companyId, asset.value("id", std::int64_t{0}), plan);
    asset["lines"] = planned.lines;
    // A disposed asset keeps its status. For the others it follows the lines, and an empty plan
    // counts as active although allBooked is true for it.
    if (asset.value("status", std::string()) != "disposed")
        asset["status"] = planned.allBooked && !planned.lines.empty() ? "fully_depreciated" : "active";
    return asset;
}

// The id must be one of the register, as the pointer is used without a test; callers take it from
// fixedAssetIds or check with fixedAssetOf.
Json fixedAssetJson(Database& db, std::int64_t companyId, std::int64_t assetId)
{
    const AssetSample& asset = *assetSample(assetId);
    // A disposal recorded in the dossier stands over the register's own.
    std::optional<std::string> disposedOn = asset.disposedOn ? std::optional<std::string>(asset.disposedOn) : std::nullopt;
    double disposalPrice = asset.disposalPrice;
    auto disposal = db.prepare("SELECT disposed_on, price_cents FROM asset_disposals WHERE company_id = ? AND asset_id = ?;");
    // The row replaces both date and price, so the two come from the same disposal; the price is
    // kept in cents and turned back into units.
    if (disposal.with(companyId, assetId).step()) {
        disposedOn = disposal.text(0);
        disposalPrice = static_cast<double>(disposal.integer(1)) / 100.0;
    }
    // Canned assets take a full first year whatever the month they were bought in. Asset 806,
    // bought in 2022 and sold in 2025, has lines for 2022 to 2025 and none for the fifth year.
    const DepreciationPlan plan{.amount = asset.cost,
                                .years = asset.years,
                                .method = asset.method,
                                .firstYear = std::stoi(std::string(asset.acquired).substr(0, 4)),
                                .firstYearMonths = 12,
                                .lastHeld = disposedOn ? std::stoi(disposedOn->substr(0, 4)) : 9999};
    const PlannedLines planned = depreciationLines(db, companyId, assetId, plan);
    const Json& lines = planned.lines;
    const bool allBooked = planned.allBooked;
    // A disposal comes first, even when the asset was written off in full before it left.
    const char* status = disposedOn ? "disposed" : allBooked ? "fully_depreciated" : "active";
    // The account lookups end with a broad class prefix, so they give null only when the chart has
    // nothing in that class. The price is sent with a disposal date alone, since its default of 0
    // would read as a sale for nothing.
    return Json{{"id", assetId},
                {"source", "manual"},
                {"reference", asset.reference},
                {"name", asset.name},
                {"category", asset.category},
                {"asset_account", firstAccountRef(db, companyId, {asset.assetAccounts, "24", "2"})},
                {"depreciation_account", firstAccountRef(db, companyId, {"2419", "2409", "28", "2"})},
                {"expense_account", firstAccountRef(db, companyId, {"6302", "630", "63", "6"})},
                {"acquisition_date", asset.acquired},
                {"acquisition_cost", asset.cost},
                {"useful_life_years", asset.years},
                {"method", asset.method},
                {"status", status},
                {"lines", lines},
                {"disposed_on", disposedOn ? Json(*disposedOn) : Json(nullptr)},
                {"disposal_price", disposedOn ? Json(disposalPrice) : Json(nullptr)}};
}

// The accounts the dashboard reads in the dossier's chart: the bank, the customers, the
// suppliers, the VAT due and the VAT to recover (Belgian, French and Luxembourg numbering).
struct DashboardAccounts {
    // Prefixes compared with the start of an account number, not whole numbers, so sub-accounts
    // are counted with them.
    const char* bank;
    const char* customers;
    const char* suppliers;
    const char* vatDue;
    const char* vatBack;
};

DashboardAccounts dashboardAccounts(Database& db, std::int64_t companyId)
{
    auto pack = db.prepare("SELECT country_pack FROM companies WHERE id = ?;");
    // A company without a row, like any pack other than "FR" and "LU", gets the Belgian numbering.
    const std::string country = pack.with(companyId).step() ? pack.text(0) : std::string("BE");
    if (country == "FR")
        return {"512", "411", "401", "4457", "4456"};
    if (country == "LU")
        return {"513", "401", "441", "4614", "4216"};
    return {"55", "400", "440", "451", "411"};
}

// The dashboard's figures over the dossier's entries: the fiscal year, the whole dossier
// ("range" = "all") or the dates "from"-"to": 7 revenue, 6 expenses, and the accounts of the
// dossier's chart for the bank, the parties and the VAT (dashboardAccounts); the bank lines
// still to match are those of the range (of the year, of every year).
void dashboard(Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res)
{
    if (!requireYear(db, dossier, req, res))
        return;
    const bool everything = queryParam(req, "range").value_or(std::string()) == "all";
    const auto from = queryParam(req, "from");
    const auto to = queryParam(req, "to");
    // Both dates are needed: with one of them alone the fiscal year is read, and "all" wins over
    // dates.
    const bool dated = !everything && from && to;
    const std::int64_t yearId = captureId(req, 2);
    // At most one of the flags ?2 and ?3 is 1, and with both at 0 the fiscal year decides. The
    // year-end's entries are left out because the closing would cancel the revenue and expenses. A
    // line's own third party goes before that of its entry.
    auto q = db.prepare(R"sql(
        SELECT a.number, substr(e.entry_date, 1, 7), l.debit_cents, l.credit_cents,
               COALESCE(t.name, ''), e.id
        FROM entry_lines l JOIN journal_entries e ON e.id = l.entry_id JOIN accounts a ON a.id = l.account_id
        LEFT JOIN third_parties t ON t.id = COALESCE(l.third_party_id, e.third_party_id)
        WHERE e.company_id = ?1 AND (?2 = 1 OR (?3 = 1 AND e.entry_date BETWEEN ?4 AND ?5)
                                     OR (?2 = 0 AND ?3 = 0 AND e.fiscal_year_id = ?6))
          AND e.id NOT IN (SELECT entry_id FROM year_end_entries)
        ORDER BY e.entry_date, e.id, l.position;)sql");
    q.bind(1, dossier.companyId)
        .bind(2, static_cast<std::int64_t>(everything))
        .bind(3, static_cast<std::int64_t>(dated))
        .bind(4, from.value_or(std::string()))
        .bind(5, to.value_or(std::string()))
        .bind(6, yearId);
    // Revenue, expenses and VAT add up from the movements below; bank, customers and suppliers are
    // filled later from a query of their own.
    std::int64_t revenue = 0, expenses = 0, bank = 0, customers = 0, suppliers = 0, vatDue = 0, vatBack = 0;
    bool anyVat = false;
    // Year and month to revenue first and expenses second.
    std::map<std::string, std::pair<std::int64_t, std::int64_t>> months;
    std::map<std::string, std::int64_t> topCustomers, topSuppliers;
    std::vector<std::int64_t> entries;
    const auto startsWith = [](const std::string& number, const char* prefix) { return number.rfind(prefix, 0) == 0; };
    const DashboardAccounts chart = dashboardAccounts(db, dossier.companyId);
    while (q.step()) {
        const std::string number = q.text(0);
        const std::string month = q.text(1);
        // Positive for a debit. Revenue, suppliers and VAT due normally stand in credit, so they
        // subtract it below to come out positive.
        const std::int64_t debitBalance = q.integer(2) - q.integer(3);
        const std::string party = q.text(4);
        // Rows are sorted by date and entry id, so the lines of one entry are neighbours and
        // comparing with the last id counts each entry once.
        if (entries.empty() || entries.back() != q.integer(5))
            entries.push_back(q.integer(5));
        // The first matching prefix takes the line, so it counts in one figure at most. Accounts
        // that match none still count towards the number of entries.
        if (startsWith(number, "7")) {
            revenue -= debitBalance;
            months[month].first -= debitBalance;
        } else if (startsWith(number, "6")) {
            expenses += debitBalance;
            months[month].second += debitBalance;
        } else if (startsWith(number, chart.customers)) {
            // A line without a third party has no name to rank under; it still counts in the open
            // balance read below.
            if (!party.empty())
                topCustomers[party] += debitBalance;
        } else if (startsWith(number, chart.suppliers)) {
            if (!party.empty())
                topSuppliers[party] -= debitBalance;
        } else if (startsWith(number, chart.vatDue)) {
            vatDue -= debitBalance;
            anyVat = true;
        } else if (startsWith(number, chart.vatBack)) {
            vatBack += debitBalance;
            anyVat = true;
        }
    }
    // The bank and the open items are balances, not movements: what every entry up to the
    // range's last day left on them, whatever day the range starts. The opening entries only
    // repeat what the years before left, so they are not counted twice.
    auto stocks = db.prepare(R"sql(
        SELECT COALESCE(SUM(CASE WHEN a.number LIKE ?3 || '%' THEN l.debit_cents - l.credit_cents END), 0),
               COALESCE(SUM(CASE WHEN a.number LIKE ?4 || '%' THEN l.debit_cents - l.credit_cents END), 0),
               COALESCE(SUM(CASE WHEN a.number LIKE ?5 || '%' THEN l.credit_cents - l.debit_cents END), 0)
        FROM entry_lines l JOIN journal_entries e ON e.id = l.entry_id JOIN accounts a ON a.id = l.account_id
        WHERE e.company_id = ?1 AND (?2 IS NULL OR e.entry_date <= ?2)
          AND e.id NOT IN (SELECT entry_id FROM year_end_entries WHERE number = 0);)sql");
    // Null means no limit, for the whole dossier. Otherwise the last day is the given one or the
    // end of the fiscal year, and it is included.
    const std::optional<std::string> until = everything ? std::nullopt
                                             : dated    ? to
                                                        : std::optional<std::string>(yearRange(db, yearId).endsOn);
    stocks.bind(1, dossier.companyId)
        .bind(2, until)
        .bind(3, std::string(chart.bank))
        .bind(4, std::string(chart.customers))
        .bind(5, std::string(chart.suppliers))
        .step();
    bank = stocks.integer(0);
    customers = stocks.integer(1);
    suppliers = stocks.integer(2);
    // Gives the five largest amounts. The map hands the names over in order and the sort is
    // stable, so equal amounts stay sorted by name.
    const auto ranked = [](const std::map<std::string, std::int64_t>& amounts) {
        std::vector<std::pair<std::string, std::int64_t>> rows(amounts.begin(), amounts.end());
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
        Json list = Json::array();
        for (std::size_t i = 0; i < rows.size() && i < 5; ++i)
            list.push_back(Json{{"name", rows[i].first}, {"amount", units(rows[i].second)}});
        return list;
    };
    // Months without revenue or expenses are missing from the list; the others come in date order
    // because year-month keys sort that way.
    Json monthly = Json::array();
    for (const auto& [month, figures] : months)
        monthly.push_back(
            Json{{"month", month}, {"revenue", units(figures.first)}, {"expenses", units(figures.second)}});
    // One of due and refund is 0: with 210 due and 350 to recover the net is -140, shown as a
    // refund of 140.
    const std::int64_t netVat = vatDue - vatBack;
    const std::string vatLabel = dated        ? *from + " - " + *to
                                 : everything ? std::string("*")
                                              : yearRange(db, yearId).code;
    // An empty object tells the client that no VAT account was used in the range, which is not the
    // same as VAT that nets to 0.
    Json vat = anyVat ? Json{{"amount_due", units(std::max<std::int64_t>(netVat, 0))},
                             {"amount_refund", units(std::max<std::int64_t>(-netVat, 0))},
                             {"label", vatLabel}}
                      : Json::object();
    // The bank lines still to book whose value date falls in the range.
    const YearRange year = yearRange(db, yearId);
    std::int64_t toMatch = 0;
    for (const KeptRecord& line : keptOfCompany(db, "bank_transaction", dossier.companyId)) {
        const std::string day = memberText(line.body, "value_date");
        // Dates compare as text and both ends of the range count as inside.
        const bool inside = everything || (dated ? day >= *from && day <= *to
                                                 : day >= year.startsOn && day <= year.endsOn);
        toMatch += inside && memberText(line.body, "status") == "pending";
    }
    // Counts the pending documents of the whole dossier, whatever range was asked for.
    auto pending = db.prepare("SELECT COUNT(*) FROM documents WHERE company_id = ? AND status = 'pending';");
    pending.with(dossier.companyId).step();
    // The dates are echoed just when both were used, so the client can see which range the figures
    // really cover.
    sendJson(res, 200,
             Json{{"range", everything ? Json("all") : Json(nullptr)},
                  {"from", dated ? Json(*from) : Json(nullptr)},
                  {"to", dated ? Json(*to) : Json(nullptr)},
                  {"kpis", Json{{"result", units(revenue - expenses)},
                                {"revenue", units(revenue)},
                                {"expenses", units(expenses)},
                                {"bank_balance", units(bank)},
                                {"customers_open", units(customers)},
                                {"suppliers_open", units(suppliers)},
                                {"documents_to_validate", pending.integer(0)},
                                {"bank_to_match", toMatch},
                                {"entries_count", static_cast<std::int64_t>(entries.size())}}},
                  {"vat", vat},
                  {"source", "books"},
                  {"monthly", monthly},
                  {"top_customers", ranked(topCustomers)},
                  {"top_suppliers", ranked(topSuppliers)}});
}

void registerReportRoutes(Router& router, RouteContext& context)
{
    onDossier(router, context, "GET", "/fiscal-years/(\\d+)/consistency", consistency);
    onDossier(router, context, "GET", "/fiscal-years/(\\d+)/balance-by-period", balanceByPeriod);
    onDossier(router, context, "GET", "/fiscal-years/(\\d+)/financial-statements", financialStatements);
    onDossier(router, context, "GET", "/fiscal-years/(\\d+)/trial-balance", trialBalance);
    onDossier(router, context, "POST", "/fiscal-years/(\\d+)/year-end", yearEnd);

    onDossier(router, context, "GET", "/fixed-assets",
              [](Database& db, const DossierContext& dossier, const httplib::Request&, httplib::Response& res) {
                  Json list = Json::array();
                  // The register comes first and the created assets after it. Both kinds get their
                  // lines and status worked out for this answer.
                  for (const auto id : fixedAssetIds())
                      list.push_back(fixedAssetJson(db, dossier.companyId, id));
                  for (Json& asset : workspace::listItems(db, dossier.token, "fixed_asset"))
                      list.push_back(createdFixedAssetJson(db, dossier.companyId, std::move(asset)));
                  sendJson(res, 200, list);
              });
    onDossier(
        router, context, "POST", "/fixed-assets/(\\d+)/dispose",
        [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
            const std::int64_t id = captureId(req, 2);
            const auto created = workspace::findItem(db, dossier.token, "fixed_asset", id);
            // The asset may come from either source. When both know the id, the created one is
            // used, as the branch below tests it first.
            if (!fixedAssetOf(id) && !created)
                return sendError(res, 404);
            const auto body = readJsonObject(req, res);
            if (!body)
                return;
            FieldErrors errors;
            const auto date = stringField(*body, "date", errors);
            // A missing price is passed on as a null pointer and ends up as the error below. A
            // price of 0 is accepted, for an asset that leaves without a sale.
            const auto price = centsOf(body->contains("sale_price") ? &body->at("sale_price") : nullptr);
            if (!date || date->size() != 10)
                errors.add("date", "The disposal date is required.");
            if (!price || *price < 0)
                errors.add("sale_price", "The sale price must be an amount.");
            if (!errors.empty())
                return errors.send(res);
            Json asset;
            if (created) {
                asset = *created;
                // Status and date are set before the lines are worked out: createdFixedAssetJson
                // keeps "disposed" and ends the plan in the disposal year. The item is stored
                // before that call, so the lines are not saved with it.
                asset["status"] = "disposed";
                asset["disposed_on"] = *date;
                asset["disposal_price"] = units(*price);
                workspace::replaceItem(db, id, asset);
                asset = createdFixedAssetJson(db, dossier.companyId, std::move(asset));
            } else {
                // The register itself is constant, so its disposals go to a table, and
                // fixedAssetJson reads this row back right after.
                db.prepare(R"sql(INSERT OR REPLACE INTO asset_disposals (company_id, asset_id, disposed_on, price_cents)
                                 VALUES (?, ?, ?, ?);)sql")
                    .with(dossier.companyId, id, *date, *price)
                    .run();
                asset = fixedAssetJson(db, dossier.companyId, id);
            }
            // The entry is a fixed answer with a null id; a disposal books nothing in the
            // journals.
            sendJson(res, 200, Json{{"entry", Json{{"id", nullptr}, {"reference", "OD 000300"}}}, {"asset", asset}});
        });

    onDossier(router, context, "GET", "/fiscal-years/(\\d+)/dashboard", dashboard);
    onDossier(router, context, "GET", "/periods",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  const auto source = queryParam(req, "source").value_or(std::string());
                  // A missing source became an empty text above and is refused like an unknown
                  // one. "bank" passes although periodBuckets has no query for it, and answers an
                  // empty list of years.
                  if (source != "entries" && source != "documents" && source != "bank") {
                      FieldErrors errors;
                      errors.add("source", "The source must be entries, bank or documents.");
                      return errors.send(res);
                  }
                  sendJson(res, 200, Json{{"years", periodBuckets(db, dossier.companyId, source)}});
              });
    onDossier(router, context, "GET", "/quality",
              [](Database& db, const DossierContext& dossier, const httplib::Request&, httplib::Response& res) {
                  sendJson(res, 200, qualityReport(db, dossier.companyId));
              });
    onDossier(router, context, "GET", "/quality/duplicates",
              [](Database& db, const DossierContext& dossier, const httplib::Request&, httplib::Response& res) {
                  sendJson(res, 200, Json{{"pairs", duplicatePairs(db, dossier.companyId)}});
              });
    onDossier(router, context, "GET", "/graph",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  // The base address is built from the request's Host header, so it follows the
                  // host and port by which the client reached the service.
                  sendJson(res, 200, graphAnswer(db, dossier.companyId, req, "http://" + req.get_header_value("Host")));
              });
    onDossier(router, context, "POST", "/graph/__seed",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  // With exceptions turned off, unreadable JSON gives a discarded value that is no
                  // object, which leads to 0 nodes and a limit of 400.
                  const Json body = Json::parse(req.body, nullptr, false);
                  const int nodes = body.is_object() ? body.value("nodes", 0) : 0;
                  // Without a limit in the request it is the larger of the node count and 400:
                  // 1000 nodes give 1000, 50 nodes give 400.
                  const int limit = body.is_object() ? body.value("limit", std::max(nodes, 400)) : 400;
                  setGraphSize(db, dossier.companyId, nodes, limit);
                  sendJson(res, 200, Json{{"nodes", nodes}, {"limit", limit}});
              });
    // The thumbnails of the graph's documents, as an image host serves them: without a session.
    router.get("/signed-files/graph-thumbnails/(\\d+)\\.png", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(graphThumbnailPng(), "image/png");
    });
}

} // namespace kvts
