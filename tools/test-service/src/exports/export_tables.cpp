/*
 * Builds accounting exports for one company as tables of text and cent amounts, then writes them
 * out. exportTable turns the filter into a date span, picks a builder by export code and gets back
 * an ExportTable whose header and rows must line up by position. Three writers take that table:
 * exportLines for short text lines, exportCsv for a semicolon file and exportWorkbook for a
 * spreadsheet. Amounts stay whole cents until a writer formats them, and the only link between
 * builder and writer beyond the table itself is the heading text of the statements, which
 * exportWorkbook uses to split them. Nothing is kept between calls.
 */
#include "exports/export_tables.h"

#include "books/fixed_assets.h"
#include "core/database.h"
#include "core/http_util.h"
#include "documents/routes_documents.h"
#include "vat/vat_returns.h"
#include "workspace/workspace_items.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace kvts {

namespace {

// A cell is money exactly when its cents are set; the writers test that first and read the text
// only otherwise. A zero amount must therefore still go through cellAmount, or it would come out
// as an empty text.
ExportCell cellText(std::string value) { return ExportCell{std::move(value), std::nullopt}; }
ExportCell cellAmount(std::int64_t cents) { return ExportCell{{}, cents}; }
// A count is stored as text so that the writers don't format it as money: 12 items print as "12",
// while 12 in cellAmount would print as "0,12". In the workbook a count is therefore a text cell,
// not a number.
ExportCell cellCount(std::int64_t n) { return ExportCell{std::to_string(n), std::nullopt}; }

// The dates an export covers: the fiscal year asked for, narrowed by "from" and "to".
struct ExportSpan {
    // Without a value no year is asked for. The queries bind it as null, and their "?2 IS NULL OR"
    // test then lets entries of every year through.
    std::optional<std::int64_t> yearId;
    // Dates are compared as text, which follows the calendar for the year-month-day form. The
    // empty string sorts before any date and the default end after any ordinary one, so an
    // untouched span is open on both sides.
    std::string from;
    std::string to = "9999-12-31";
};

// A year id that is not a JSON integer is ignored, and a missing or empty date leaves the default
// in place, so an empty filter gives the open span. The year's own dates are not looked up here; a
// builder that needs them calls datedSpanOf.
ExportSpan exportSpanOf(const Json& filter)
{
    ExportSpan range;
    if (jsonMember(filter, "fiscal_year_id").is_number_integer())
        range.yearId = jsonMember(filter, "fiscal_year_id").get<std::int64_t>();
    if (!memberText(filter, "from").empty())
        range.from = memberText(filter, "from");
    if (!memberText(filter, "to").empty())
        range.to = memberText(filter, "to");
    return range;
}

// Pads to six digits without ever cutting: 42 becomes "000042" and 1234567 stays as it is.
std::string exportPieceNumber(std::int64_t number)
{
    std::string digits = std::to_string(number);
    // The size is unsigned, so the comparison has to come before the subtraction: with seven
    // digits, 6 - 7 would wrap to a huge count of zeros.
    return std::string(digits.size() < 6 ? 6 - digits.size() : 0, '0') + digits;
}

// The lines of the journals of `types` (all when empty), in journal order, or by account.
ExportTable tableOfJournalLines(Database& db, std::int64_t companyId, const ExportSpan& range,
                                const std::vector<std::string>& types, bool byAccount, bool partiesOnly = false)
{
    ExportTable table;
    table.header = {"Journal", "Exercice",       "N° pièce",   "Date",   "Échéance",
                    "Compte",  "Libellé compte", "Code tiers", "Tiers",  "N° TVA tiers",
                    "Libellé", "Référence",      "Débit",      "Crédit", "Lettrage"};
    // One query serves both orders through ?5. By account, lines sort on account number, date and
    // entry id; by journal, on journal code and entry number, with the date term null for each row
    // so that it decides nothing. The party comes from the line first and from the entry when the
    // line has none. The last column, the journal type, is read only for the filter below and is
    // not exported.
    auto q = db.prepare(R"sql(
        SELECT j.code, y.code, e.number, e.entry_date, COALESCE(e.due_date, ''), a.number, a.label,
               COALESCE(t.code, ''), COALESCE(t.name, ''), COALESCE(t.vat_number, ''), COALESCE(l.label, e.label),
               COALESCE(e.reference, ''), l.debit_cents, l.credit_cents, COALESCE(l.reconciliation_code, ''), j.type
        FROM entry_lines l JOIN journal_entries e ON e.id = l.entry_id JOIN journals j ON j.id = e.journal_id
        JOIN accounts a ON a.id = l.account_id JOIN fiscal_years y ON y.id = e.fiscal_year_id
        LEFT JOIN third_parties t ON t.id = COALESCE(l.third_party_id, e.third_party_id)
        WHERE e.company_id = ?1 AND (?2 IS NULL OR e.fiscal_year_id = ?2) AND e.entry_date BETWEEN ?3 AND ?4
        ORDER BY CASE WHEN ?5 = 1 THEN a.number ELSE j.code END, CASE WHEN ?5 = 1 THEN e.entry_date END,
                 CASE WHEN ?5 = 1 THEN e.id ELSE e.number END, l.position;)sql");
    q.bind(1, companyId).bind(2, range.yearId).bind(3, range.from).bind(4, range.to).bind(5, byAccount);
    while (q.step()) {
        // The list has a variable length, so it is applied here rather than in the SQL. An empty
        // list means no filter, not an empty result.
        if (!types.empty() && std::find(types.begin(), types.end(), q.text(15)) == types.end())
            continue;
        // Column 7 is the party code, which the query turns into an empty text when neither the
        // line nor its entry has a party. The third-party ledger relies on this to leave out the
        // other lines.
        if (partiesOnly && q.text(7).empty())
            continue;
        table.rows.push_back({cellText(q.text(0)), cellText(q.text(1)), cellText(exportPieceNumber(q.integer(2))),
                              cellText(q.text(3)), cellText(q.text(4)), cellText(q.text(5)), cellText(q.text(6)),
                              cellText(q.text(7)), cellText(q.text(8)), cellText(q.text(9)), cellText(q.text(10)),
                              cellText(q.text(11)), cellAmount(q.integer(12)), cellAmount(q.integer(13)),
                              cellText(q.text(14))});
    }
    return table;
}

// Gives one row per account that has lines in the span, then two closing rows that are written
// even when there are no accounts. An account with 500,00 debit and 120,00 credit shows 380,00 as
// debit balance and 0,00 as credit balance.
ExportTable tableOfTrialBalance(Database& db, std::int64_t companyId, const ExportSpan& range)
{
    ExportTable table;
    table.header = {"Compte", "Libellé", "Débit", "Crédit", "Solde débiteur", "Solde créditeur"};
    auto q = db.prepare(R"sql(
        SELECT a.number, a.label, SUM(l.debit_cents), SUM(l.credit_cents)
        FROM entry_lines l JOIN journal_entries e ON e.id = l.entry_id JOIN accounts a ON a.id = l.account_id
        WHERE e.company_id = ?1 AND (?2 IS NULL OR e.fiscal_year_id = ?2) AND e.entry_date BETWEEN ?3 AND ?4
        GROUP BY a.id ORDER BY a.number;)sql");
    q.bind(1, companyId).bind(2, range.yearId).bind(3, range.from).bind(4, range.to);
    std::int64_t debit = 0, credit = 0, result = 0;
    while (q.step()) {
        const std::int64_t d = q.integer(2), c = q.integer(3);
        table.rows.push_back({cellText(q.text(0)), cellText(q.text(1)), cellAmount(d), cellAmount(c),
                              cellAmount(std::max<std::int64_t>(d - c, 0)),
                              cellAmount(std::max<std::int64_t>(c - d, 0))});
        debit += d;
        credit += c;
        // Charges (6) and income (7) both add credit minus debit, so one sum gives the profit:
        // charges of 600,00 add -60000 and sales of 1 000,00 add 100000, which leaves 400,00. A
        // loss comes out negative.
        if (q.text(0).starts_with("6") || q.text(0).starts_with("7"))
            result += c - d;
    }
    table.rows.push_back(
        {cellText(""), cellText("TOTAUX"), cellAmount(debit), cellAmount(credit), cellText(""), cellText("")});
    table.rows.push_back({cellText(""), cellText("RÉSULTAT (produits - charges)"), cellText(""), cellText(""),
                          cellAmount(result), cellText("")});
    return table;
}

// Works on a whole fiscal year, with one column per period, and doesn't use "from" and "to".
// Without a year in the filter it queries year id 0 instead of spanning several years, whose
// periods could not share one set of columns.
ExportTable tableOfBalanceByPeriod(Database& db, std::int64_t companyId, const ExportSpan& range)
{
    ExportTable table;
    table.header = {"Compte", "Libellé"};
    auto periods = db.prepare("SELECT number, label FROM periods WHERE fiscal_year_id = ? ORDER BY number;");
    periods.with(range.yearId.value_or(0));
    // The period numbers are collected in the same loop as their labels. The rows below walk this
    // list, which is what keeps each amount under its own heading.
    std::vector<std::int64_t> numbers;
    while (periods.step()) {
        numbers.push_back(periods.integer(0));
        table.header.push_back(periods.text(1));
    }
    table.header.push_back("Total");
    // An entry with a row in entry_periods counts in that period whatever its date. The others are
    // placed by date, among periods 1 to 98 only, so a period numbered outside that range receives
    // an entry only by explicit assignment. Amounts are debit minus credit, so credit balances are
    // negative.
    auto q = db.prepare(R"sql(
        SELECT a.number, a.label, p.number, SUM(l.debit_cents - l.credit_cents)
        FROM entry_lines l JOIN journal_entries e ON e.id = l.entry_id JOIN accounts a ON a.id = l.account_id
        LEFT JOIN entry_periods ep ON ep.entry_id = e.id
        JOIN periods p ON p.fiscal_year_id = e.fiscal_year_id
             AND (p.id = ep.period_id OR (ep.period_id IS NULL AND p.number BETWEEN 1 AND 98
                                          AND e.entry_date BETWEEN p.starts_on AND p.ends_on))
        WHERE e.company_id = ? AND e.fiscal_year_id = ? GROUP BY a.id, p.number ORDER BY a.number;)sql");
    q.with(companyId, range.yearId.value_or(0));
    // The query returns one row per account and period; this map gathers them into one entry per
    // account, holding the label and the amounts by period number. Being keyed by the number as
    // text, it also sets the order of the rows: "400" comes before "4000", and that before "41".
    std::map<std::string, std::pair<std::string, std::map<std::int64_t, std::int64_t>>> accounts;
    while (q.step()) {
        auto& row = accounts[q.text(0)];
        row.first = q.text(1);
        row.second[q.integer(2)] = q.integer(3);
    }
    for (const auto& [number, row] : accounts) {
        std::vector<ExportCell> cells = {cellText(number), cellText(row.first)};
        std::int64_t total = 0;
        for (const auto n : numbers) {
            // The query returns nothing for a period in which the account didn't move. A zero cell
            // is written all the same, since skipping it would shift the later periods one column
            // to the left.
            const auto it = row.second.find(n);
            cells.push_back(cellAmount(it == row.second.end() ? 0 : it->second));
            total += it == row.second.end() ? 0 : it->second;
        }
        cells.push_back(cellAmount(total));
        table.rows.push_back(std::move(cells));
    }
    return table;
}

// Classes 1 to 5 on the side of their balance, 6 and 7 in the income statement.
ExportTable tableOfStatements(Database& db, std::int64_t companyId, const ExportSpan& range)
{
    ExportTable table;
    table.header = {"Rubrique", "Libellé", "Côté", "Montant"};
    // Sums debit minus credit by the first digit of the account number, so a class with a debit
    // balance is positive and one with a credit balance negative. The entries listed under number
    // 99 in year_end_entries are kept out of the sums.
    auto q = db.prepare(R"sql(
        SELECT substr(a.number, 1, 1), SUM(l.debit_cents - l.credit_cents)
        FROM entry_lines l JOIN journal_entries e ON e.id = l.entry_id JOIN accounts a ON a.id = l.account_id
        WHERE e.company_id = ?1 AND (?2 IS NULL OR e.fiscal_year_id = ?2) AND e.entry_date BETWEEN ?3 AND ?4
          AND e.id NOT IN (SELECT entry_id FROM year_end_entries WHERE number = 99)
        GROUP BY 1 ORDER BY 1;)sql");
    q.bind(1, companyId).bind(2, range.yearId).bind(3, range.from).bind(4, range.to);
    std::map<std::string, std::int64_t> byClass;
    while (q.step())
        byClass[q.text(0)] = q.integer(1);
    // A class without entries is created as 0 by the lookup. With charges of 60000 and income of
    // -100000, the result is -(60000 - 100000) = 40000, a profit.
    const std::int64_t result = -(byClass["6"] + byClass["7"]);
    // The result starts on the liabilities side because the income and charges behind it are not
    // in classes 1 to 5. When the entries balance, this makes both totals agree: 40000 in the
    // bank, charges of 60000 and income of -100000 sum to zero, and give assets of 40000 against a
    // result of 40000.
    std::int64_t assets = 0, liabilities = result;
    // This text and "COMPTE DE RÉSULTATS" below are markers as well as headings: exportWorkbook
    // compares the first cell with them to divide the rows over two sheets. Change them in both
    // places together.
    table.rows.push_back({cellText("BILAN"), cellText(""), cellText(""), cellText("")});
    for (const char* c : {"1", "2", "3", "4", "5"}) {
        // A class goes as a whole to the side of its net balance. Customers of 500,00 debit and
        // suppliers of 300,00 credit, both in class 4, appear as one asset line of 200,00.
        const std::int64_t balance = byClass[c];
        if (balance == 0)
            continue;
        (balance > 0 ? assets : liabilities) += std::llabs(balance);
        table.rows.push_back({cellText(c), cellText(std::string("Classe ") + c),
                              cellText(balance > 0 ? "Actif" : "Passif"), cellAmount(std::llabs(balance))});
    }
    // The side is fixed, so a loss shows here as a negative amount and lowers the liabilities
    // total instead of moving to the assets.
    table.rows.push_back({cellText("14"), cellText("Résultat de l'exercice"), cellText("Passif"), cellAmount(result)});
    table.rows.push_back({cellText(""), cellText("TOTAL ACTIF"), cellText(""), cellAmount(assets)});
    table.rows.push_back({cellText(""), cellText("TOTAL PASSIF"), cellText(""), cellAmount(liabilities)});
    table.rows.push_back({cellText("COMPTE DE RÉSULTATS"), cellText(""), cellText(""), cellText("")});
    table.rows.push_back({cellText("60/64"), cellText("Charges"), cellText("charge"), cellAmount(byClass["6"])});
    // Income is held as a negative debit balance; the sign is turned so that ordinary sales read
    // as a positive amount.
    table.rows.push_back({cellText("70/74"), cellText("Produits"), cellText("product"), cellAmount(-byClass["7"])});
    return table;
}

// Each party of the type with its balance and open items, and with `aged`, its open items by
// how long they are overdue on `asOf`.
ExportTable tableOfPartyBalances(Database& db, std::int64_t companyId, const std::string& type, bool aged,
                                 const std::string& asOf)
{
    ExportTable table;
    table.header = aged ? std::vector<std::string>{"Code",        "Nom",         "Non échu",         "1-30 jours",
                                                   "31-60 jours", "61-90 jours", "Plus de 90 jours", "Total"}
                        : std::vector<std::string>{"Code", "Nom", "N° TVA", "Encours", "Postes ouverts"};
    // Decides the sign of the amounts further down, so that what is normally owed is positive for
    // customers and suppliers alike.
    const bool customer = type == "customer";
    // Takes the unreconciled lines on accounts starting with 40 or 44, dated up to the day asked
    // for, or today when ?3 is empty. The last column is the number of days overdue on that day,
    // counted from the due date or, failing that, from the entry date; it is negative while the
    // item is not yet due.
    auto q = db.prepare(R"sql(
        SELECT t.id, t.code, t.name, COALESCE(t.vat_number, ''), l.debit_cents - l.credit_cents,
               CAST(julianday(COALESCE(NULLIF(?3, ''), date('now'))) - julianday(COALESCE(e.due_date, e.entry_date))
                    AS INTEGER)
        FROM third_parties t
        JOIN entry_lines l ON l.third_party_id = t.id JOIN journal_entries e ON e.id = l.entry_id
        JOIN accounts a ON a.id = l.account_id
        WHERE t.company_id = ?1 AND t.type = ?2 AND l.reconciliation_code IS NULL
          AND e.entry_date <= COALESCE(NULLIF(?3, ''), date('now'))
          AND (a.number LIKE '40%' OR a.number LIKE '44%')
        ORDER BY t.name, t.id;)sql");
    q.bind(1, companyId).bind(2, type).bind(3, asOf);
    struct Row {
        std::string code, name, vat;
        std::int64_t total = 0, items = 0;
        // The buckets follow the column order of the aged header: not yet due, 1-30, 31-60, 61-90
        // and more than 90 days. Each open amount goes into exactly one of them, so together they
        // make up the total.
        std::int64_t buckets[5] = {0, 0, 0, 0, 0};
    };
    // The map sorts by party id, whereas the query sorts by name. This list keeps the order in
    // which the parties first appear, and so the order by name.
    std::vector<std::int64_t> order;
    std::map<std::int64_t, Row> rows;
    while (q.step()) {
        const std::int64_t id = q.integer(0);
        // This test must come before the lookup below, which creates the row; after it, the party
        // would always be found and the list would stay empty.
        if (!rows.contains(id))
            order.push_back(id);
        Row& row = rows[id];
        row.code = q.text(1);
        row.name = q.text(2);
        row.vat = q.text(3);
        // What the party owes the dossier (a customer) or the dossier owes it (a supplier).
        const std::int64_t open = customer ? q.integer(4) : -q.integer(4);
        const std::int64_t late = q.integer(5);
        row.total += open;
        ++row.items;
        // The upper limits belong to the lower bucket: an item due on the day itself (0) is not
        // overdue, 30 days goes to 1-30, 31 to 31-60, and 95 to the last one.
        row.buckets[late <= 0 ? 0 : late <= 30 ? 1 : late <= 60 ? 2 : late <= 90 ? 3 : 4] += open;
    }
    for (const std::int64_t id : order) {
        const Row& row = rows[id];
        // A party whose open items cancel out, such as an invoice of 100,00 and a credit note of
        // 100,00 not yet reconciled, is left out even though it has open items.
        if (row.total == 0)
            continue;
        if (aged)
            table.rows.push_back({cellText(row.code), cellText(row.name), cellAmount(row.buckets[0]),
                                  cellAmount(row.buckets[1]), cellAmount(row.buckets[2]), cellAmount(row.buckets[3]),
                                  cellAmount(row.buckets[4]), cellAmount(row.total)});
        else
            table.rows.push_back({cellText(row.code), cellText(row.name), cellText(row.vat), cellAmount(row.total),
                                  cellCount(row.items)});
    }
    return table;
}

ExportTable tableOfCustomerListing(Database& db, std::int64_t companyId, const ExportSpan& range)
{
    ExportTable table;
    table.header = {"N° TVA client", "Nom", "Chiffre d'affaires HT", "TVA", "À reprendre (> 250 €)"};
    // Customers are matched by the party of the entry, not of the line, because both the sales and
    // the VAT lines of that entry are wanted. Credit minus debit lets a credit note reduce the
    // turnover. A customer without lines on the accounts summed gets 0 instead of null.
    auto q = db.prepare(R"sql(
        SELECT t.vat_number, t.name,
               COALESCE(SUM(CASE WHEN a.number LIKE '7%' THEN l.credit_cents - l.debit_cents END), 0),
               COALESCE(SUM(CASE WHEN a.number LIKE '451%' THEN l.credit_cents - l.debit_cents END), 0)
        FROM third_parties t JOIN journal_entries e ON e.third_party_id = t.id
        JOIN entry_lines l ON l.entry_id = e.id JOIN accounts a ON a.id = l.account_id
        WHERE t.company_id = ?1 AND t.type = 'customer' AND t.country = 'BE' AND t.vat_number LIKE 'BE%'
          AND (?2 IS NULL OR e.fiscal_year_id = ?2) AND e.entry_date BETWEEN ?3 AND ?4
        GROUP BY t.id ORDER BY t.vat_number;)sql");
    q.bind(1, companyId).bind(2, range.yearId).bind(3, range.from).bind(4, range.to);
    // The limit is in cents and strict: 250,00 (25000) gives "non" and 250,01 gives "oui".
    // Customers below it stay in the list and are only marked.
    while (q.step())
        table.rows.push_back({cellText(q.text(0)), cellText(q.text(1)), cellAmount(q.integer(2)),
                              cellAmount(q.integer(3)), cellText(q.integer(2) > 25000 ? "oui" : "non")});
    return table;
}

// The grids of the periodic return over the range, from the books as the returns compute them.
ExportSpan datedSpanOf(Database& db, const ExportSpan& range);

// The grids a return of the span would declare, those that hold an amount and the balance.
ExportTable tableOfVatGrids(Database& db, std::int64_t companyId, const ExportSpan& range)
{
    ExportTable table;
    table.header = {"Grille", "Montant"};
    // The grid totals take two dates and no year, so the year has to be turned into its first and
    // last day first. Passing the span as received would add up every year when the filter names
    // only one.
    const ExportSpan dated = datedSpanOf(db, range);
    for (const auto& [grid, cents] : vatGridTotals(db, companyId, dated.from, dated.to))
        if (cents || grid == "71" || grid == "72")
            table.rows.push_back({cellText("Grille " + grid), cellAmount(cents)});
    return table;
}

// Brings together two sources, the fixed ids and the assets stored as workspace items under the
// company's token. Both are turned into the same JSON shape first, so one loop can write the rows.
ExportTable tableOfFixedAssets(Database& db, std::int64_t companyId, const std::string& token)
{
    ExportTable table;
    table.header = {
        "Référence",    "Nom",   "Date d'acquisition", "Valeur d'acquisition", "Durée (ans)", "Méthode", "Amorti",
        "Valeur nette", "Statut"};
    std::vector<Json> assets;
    for (const auto id : fixedAssetIds())
        assets.push_back(fixedAssetJson(db, companyId, id));
    for (Json& item : workspace::listItems(db, token, "fixed_asset"))
        assets.push_back(createdFixedAssetJson(db, companyId, std::move(item)));
    // Amounts arrive in JSON as decimal units and are rounded, not cut: 19.99 * 100 is slightly
    // under 1999 in floating point and would lose a cent. A value that is not a number counts as
    // 0.
    const auto centsOf = [](const Json& v) { return v.is_number() ? std::llround(v.get<double>() * 100) : 0; };
    for (const Json& a : assets) {
        // Only the lines already booked count as depreciated; the rest of the schedule is ignored.
        // A cost of 1 000,00 with two booked lines of 200,00 gives 400,00 written off and a net
        // value of 600,00.
        std::int64_t written = 0;
        for (const Json& line : jsonMember(a, "lines"))
            if (memberText(line, "status") == "booked")
                written += centsOf(jsonMember(line, "amount"));
        const std::int64_t cost = centsOf(jsonMember(a, "acquisition_cost"));
        table.rows.push_back({cellText(memberText(a, "reference")), cellText(memberText(a, "name")),
                              cellText(memberText(a, "acquisition_date")), cellAmount(cost),
                              cellCount(jsonMember(a, "useful_life_years").is_number_integer()
                                            ? jsonMember(a, "useful_life_years").get<std::int64_t>()
                                            : 0),
                              cellText(memberText(a, "method")), cellAmount(written), cellAmount(cost - written),
                              cellText(memberText(a, "status"))});
    }
    return table;
}

ExportTable tableOfAccounts(Database& db, std::int64_t companyId)
{
    ExportTable table;
    table.header = {"Compte", "Libellé", "Code TVA par défaut"};
    // The left join keeps the accounts that have no default VAT code, with an empty cell in that
    // column.
    auto q = db.prepare(R"sql(
        SELECT a.number, a.label, COALESCE(v.code, '') FROM accounts a
        LEFT JOIN vat_codes v ON v.id = a.default_vat_code_id WHERE a.company_id = ? ORDER BY a.number;)sql");
    q.with(companyId);
    while (q.step())
        table.rows.push_back({cellText(q.text(0)), cellText(q.text(1)), cellText(q.text(2))});
    return table;
}

// The dates a dated export covers when it names only its fiscal year: that year's first and last
// day, narrowed by "from" and "to".
ExportSpan datedSpanOf(Database& db, const ExportSpan& range)
{
    // Starts from a copy, so a span without a year, or with a year id that isn't found, comes back
    // unchanged.
    ExportSpan dated = range;
    if (!range.yearId)
        return dated;
    auto y = db.prepare("SELECT starts_on, ends_on FROM fiscal_years WHERE id = ?;");
    if (!y.with(*range.yearId).step())
        return dated;
    // Takes the later start and the earlier end, compared as text. For the year 2025 with "from"
    // 2025-04-01, the span runs from 2025-04-01 to 2025-12-31. When the dates asked for lie
    // outside the year, the start ends up after the end and a BETWEEN on them matches nothing.
    dated.from = std::max(dated.from, y.text(0));
    dated.to = std::min(dated.to, y.text(1));
    return dated;
}

// Every customer and supplier with what is still open on their accounts (40, 44).
ExportTable tableOfParties(Database& db, std::int64_t companyId)
{
    ExportTable table;
    table.header = {"Type", "Code", "Nom", "N° TVA", "Pays", "Adresse", "IBAN", "E-mail", "Encours", "Postes ouverts"};
    // The open balance and the number of open items come from subqueries over the same lines, so a
    // party without any still gets its row, with zeros. No date applies here: the figures cover
    // all unreconciled lines.
    auto q = db.prepare(R"sql(
        SELECT t.type, t.code, t.name, COALESCE(t.vat_number, ''), t.country,
               TRIM(COALESCE(t.address, '') || ' ' || COALESCE(t.postal_code, '') || ' ' || COALESCE(t.city, '')),
               COALESCE(t.iban, ''), COALESCE(t.email, ''),
               COALESCE((SELECT SUM(l.debit_cents - l.credit_cents) FROM entry_lines l
                         JOIN accounts a ON a.id = l.account_id
                         WHERE l.third_party_id = t.id AND l.reconciliation_code IS NULL
                           AND (a.number LIKE '40%' OR a.number LIKE '44%')), 0),
               (SELECT COUNT(*) FROM entry_lines l JOIN accounts a ON a.id = l.account_id
                WHERE l.third_party_id = t.id AND l.reconciliation_code IS NULL
                  AND (a.number LIKE '40%' OR a.number LIKE '44%'))
        FROM third_parties t WHERE t.company_id = ? ORDER BY t.type, t.code;)sql");
    q.with(companyId);
    while (q.step()) {
        const bool customer = q.text(0) == "customer";
        // The balance is debit minus credit, so it is negated for a supplier: an unpaid purchase
        // of 300,00, held as -30000, shows as 300,00.
        table.rows.push_back({cellText(customer ? "Client" : "Fournisseur"), cellText(q.text(1)), cellText(q.text(2)),
                              cellText(q.text(3)), cellText(q.text(4)), cellText(q.text(5)), cellText(q.text(6)),
                              cellText(q.text(7)), cellAmount(customer ? q.integer(8) : -q.integer(8)),
                              cellCount(q.integer(9))});
    }
    return table;
}

// The documents of the span, by date, with the entry each was booked as.
ExportTable tableOfDocuments(Database& db, std::int64_t companyId, const ExportSpan& range)
{
    ExportTable table;
    table.header = {"Type",
                    "Sens",
                    "Note de crédit",
                    "N°",
                    "Date",
                    "Échéance",
                    "Tiers",
                    "N° TVA tiers",
                    "HT",
                    "TVA",
                    "TTC",
                    "Payé",
                    "Statut",
                    "Pièce comptable",
                    "Réf. Brevalund"};
    // This query knows no fiscal year, so its caller must pass a span already narrowed to the
    // year. A document without a date counts as the empty string: it is included while the start
    // of the span is open and left out as soon as there is one. The entry number is padded to six
    // digits as in exportPieceNumber, and the whole reference is empty when the document has no
    // entry.
    auto q = db.prepare(R"sql(
        SELECT d.type, d.direction, d.is_credit_note, COALESCE(d.number, ''), COALESCE(d.document_date, ''),
               COALESCE(d.due_date, ''), COALESCE(t.name, ''), COALESCE(t.vat_number, ''), d.amount_net_cents,
               d.amount_vat_cents, d.amount_gross_cents, d.is_paid, d.status,
               COALESCE(j.code || ' ' || printf('%06d', e.number), ''), d.external_id
        FROM documents d LEFT JOIN third_parties t ON t.id = d.third_party_id
        LEFT JOIN journal_entries e ON e.id = d.journal_entry_id LEFT JOIN journals j ON j.id = e.journal_id
        WHERE d.company_id = ?1 AND COALESCE(d.document_date, '') BETWEEN ?2 AND ?3
        ORDER BY d.document_date, d.id;)sql");
    q.bind(1, companyId).bind(2, range.from).bind(3, range.to);
    while (q.step())
        table.rows.push_back({cellText(q.text(0)), cellText(q.text(1) == "sale" ? "Vente" : "Achat"),
                              cellText(q.integer(2) ? "oui" : "non"), cellText(q.text(3)), cellText(q.text(4)),
                              cellText(q.text(5)), cellText(q.text(6)), cellText(q.text(7)), cellAmount(q.integer(8)),
                              cellAmount(q.integer(9)), cellAmount(q.integer(10)),
                              cellText(q.integer(11) ? "oui" : "non"), cellText(q.text(12)), cellText(q.text(13)),
                              cellText(q.text(14))});
    return table;
}

// The sales of the span to customers registered for VAT in another member state: one line per
// customer, as the statement filed with the administration lists them (code L: goods).
ExportTable tableOfIntracomListing(Database& db, std::int64_t companyId, const ExportSpan& range)
{
    ExportTable table;
    table.header = {"N° TVA client", "Nom", "Pays", "Code", "Montant"};
    // Needs both a country other than BE and a VAT number that is filled in and doesn't start with
    // BE, so a foreign address with a Belgian number is not listed. The amount is credit minus
    // debit on the class 7 accounts, net of credit notes.
    auto q = db.prepare(R"sql(
        SELECT t.vat_number, t.name, t.country,
               COALESCE(SUM(CASE WHEN a.number LIKE '7%' THEN l.credit_cents - l.debit_cents END), 0)
        FROM third_parties t JOIN journal_entries e ON e.third_party_id = t.id
        JOIN entry_lines l ON l.entry_id = e.id JOIN accounts a ON a.id = l.account_id
        WHERE t.company_id = ?1 AND t.type = 'customer' AND t.country <> 'BE'
          AND COALESCE(t.vat_number, '') <> '' AND t.vat_number NOT LIKE 'BE%'
          AND (?2 IS NULL OR e.fiscal_year_id = ?2) AND e.entry_date BETWEEN ?3 AND ?4
        GROUP BY t.id ORDER BY t.country, t.vat_number;)sql");
    q.bind(1, companyId).bind(2, range.yearId).bind(3, range.from).bind(4, range.to);
    // Customers whose sales net to zero over the span, for instance one invoice fully credited,
    // get no line. A negative net amount does get one.
    while (q.step())
        if (q.integer(3) != 0)
            table.rows.push_back({cellText(q.text(0)), cellText(q.text(1)), cellText(q.text(2)), cellText("L"),
                                  cellAmount(q.integer(3))});
    return table;
}

} // namespace

// An unknown code gives no value, which the caller can tell apart from a known export whose table
// has no rows.
std::optional<ExportTable> exportTable(Database& db, std::int64_t companyId, const std::string& code,
                                       const Json& filter)
{
    const ExportSpan range = exportSpanOf(filter);
    // Each code maps to the journal types it keeps. The empty list of "journals" means all of
    // them, as tableOfJournalLines reads it.
    const std::map<std::string, std::vector<std::string>> journalKinds = {
        {"journals", {}},
        {"purchases", {"purchase", "purchase_credit_note"}},
        {"sales", {"sale", "sale_credit_note"}},
        {"financial", {"financial"}},
        {"miscellaneous", {"miscellaneous"}},
    };
    if (const auto it = journalKinds.find(code); it != journalKinds.end())
        return tableOfJournalLines(db, companyId, range, it->second, false);
    if (code == "general-ledger" || code == "third-party-ledger")
        return tableOfJournalLines(db, companyId, range, {}, true, code == "third-party-ledger");
    if (code == "trial-balance")
        return tableOfTrialBalance(db, companyId, range);
    if (code == "balance-by-period")
        return tableOfBalanceByPeriod(db, companyId, range);
    if (code == "financial-statements" || code == "annual-accounts")
        return tableOfStatements(db, companyId, range);
    // The balance date is "as_of" if given, else the end of the span if one was given, else empty,
    // which the query reads as today. With only "to" set to 2025-06-30, items are aged on that
    // day. A fiscal year on its own doesn't count here, because the span still has its default
    // end.
    const std::string asOf = !memberText(filter, "as_of").empty() ? memberText(filter, "as_of")
                             : range.to != "9999-12-31"           ? range.to
                                                                  : std::string();
    if (code == "customer-balance" || code == "supplier-balance")
        return tableOfPartyBalances(db, companyId, code == "customer-balance" ? "customer" : "supplier", false, asOf);
    if (code == "aged-customers" || code == "aged-suppliers")
        return tableOfPartyBalances(db, companyId, code == "aged-customers" ? "customer" : "supplier", true, asOf);
    if (code == "customer-listing")
        return tableOfCustomerListing(db, companyId, range);
    if (code == "vat-summary")
        return tableOfVatGrids(db, companyId, range);
    if (code == "fixed-assets") {
        // The workspace items are looked up by the company's public token, while the rest of the
        // exports use its id, so the token is fetched for this one only.
        auto t = db.prepare("SELECT public_token FROM companies WHERE id = ?;");
        t.with(companyId).step();
        return tableOfFixedAssets(db, companyId, t.text(0));
    }
    if (code == "accounts")
        return tableOfAccounts(db, companyId);
    if (code == "third-parties")
        return tableOfParties(db, companyId);
    // Documents are selected by date alone, so the year in the filter has to become dates before
    // the call.
    if (code == "documents")
        return tableOfDocuments(db, companyId, datedSpanOf(db, range));
    if (code == "intracom-listing")
        return tableOfIntracomListing(db, companyId, range);
    return std::nullopt;
}

// Returns the header plus at most `rows` lines of the table, so the result holds one string more
// than the number of rows shown, and just the header when `rows` is 0.
std::vector<std::string> exportLines(const ExportTable& table, std::size_t rows)
{
    const auto join = [](const std::vector<std::string>& cells) {
        std::string line;
        for (const std::string& cell : cells)
            line += (line.empty() ? "" : " | ") + cell;
        return line;
    };
    // Formats for reading, with a space between thousands and a decimal comma: 123456789 gives "1
    // 234 567,89". The sign is taken from the cents, because -5 has 0 whole units and would
    // otherwise lose it; it gives "-0,05".
    const auto amountText = [](std::int64_t cents) {
        const std::int64_t whole = std::llabs(cents);
        std::string units = std::to_string(whole / 100);
        // Works from right to left so that a space already inserted doesn't move the positions
        // still to come: 1234567 becomes "1234 567", then "1 234 567". The index is signed because
        // it can step below zero.
        for (int at = static_cast<int>(units.size()) - 3; at > 0; at -= 3)
            units.insert(static_cast<std::size_t>(at), " ");
        const std::string digits = std::to_string(whole % 100);
        return std::string(cents < 0 ? "-" : "") + units + "," + (digits.size() < 2 ? "0" : "") + digits;
    };
    std::vector<std::string> lines = {join(table.header)};
    for (std::size_t r = 0; r < table.rows.size() && r < rows; ++r) {
        std::vector<std::string> cells;
        for (const ExportCell& cell : table.rows[r])
            cells.push_back(cell.cents ? amountText(*cell.cents) : cell.text);
        lines.push_back(join(cells));
    }
    return lines;
}

std::string exportCsv(const ExportTable& table)
{
    // A field with a separator, a quote, a line break or a space is quoted, its quotes doubled.
    const auto field = [](const std::string& value) {
        // The semicolon separates the fields, which leaves the comma free for the decimals of the
        // amounts.
        if (value.find_first_of(";\"\n\r\t ") == std::string::npos)
            return value;
        std::string out = "\"";
        // Line breaks inside a value become spaces, so each table row stays on one line of the
        // file even for readers that split on line ends. A value such as say "hi" is written as
        // "say ""hi""".
        for (const char c : value)
            out += c == '"' ? std::string("\"\"") : std::string(1, c == '\n' || c == '\r' ? ' ' : c);
        return out + "\"";
    };
    // Unlike in exportLines there is no space between thousands, so a spreadsheet can read the
    // value as a number. -1205 gives "-12,05". Only digits, a minus and a comma can occur, so the
    // result needs no quoting.
    const auto amount = [](std::int64_t cents) {
        const std::int64_t whole = std::llabs(cents);
        const std::string digits = std::to_string(whole % 100);
        return std::string(cents < 0 ? "-" : "") + std::to_string(whole / 100) + "," + (digits.size() < 2 ? "0" : "")
               + digits;
    };
    // The UTF-8 byte order mark must be the very first bytes. Spreadsheet programs use it to
    // recognise the encoding, and without it accented headings such as "Libellé" may show wrongly.
    std::string out = "\xEF\xBB\xBF";
    const auto line = [&out](const std::vector<std::string>& cells) {
        for (std::size_t i = 0; i < cells.size(); ++i)
            out += (i ? ";" : "") + cells[i];
        out += '\n';
    };
    std::vector<std::string> cells;
    for (const std::string& name : table.header)
        cells.push_back(field(name));
    line(cells);
    for (const auto& row : table.rows) {
        cells.clear();
        // Header names and texts pass through the quoting, amounts don't. The separator is added
        // afterwards, so a text that skipped the quoting and held a semicolon would split into two
        // columns.
        for (const ExportCell& cell : row)
            cells.push_back(cell.cents ? amount(*cell.cents) : field(cell.text));
        line(cells);
    }
    return out;
}

namespace {

// The worksheet of a table: its header, then its rows, amounts as numbers.
std::string worksheetOf(const ExportTable& table)
{
    std::string sheet = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";
    // Inline strings keep the text in the sheet itself, so no table of shared strings is needed.
    // The value has to be escaped, since a name with "&" or "<" would make the XML invalid.
    const auto inlineText = [](const std::string& value) {
        return "<c t=\"inlineStr\"><is><t>" + xmlEscaped(value) + "</t></is></c>";
    };
    sheet += "<row r=\"1\">";
    for (const std::string& name : table.header)
        sheet += inlineText(name);
    sheet += "</row>";
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        // Sheet rows count from 1 and the header takes the first, so table row 0 is sheet row 2.
        sheet += "<row r=\"" + std::to_string(r + 2) + "\">";
        for (const ExportCell& cell : table.rows[r]) {
            if (!cell.cents) {
                sheet += inlineText(cell.text);
                continue;
            }
            // The number is put together from whole cents, so no floating-point rounding comes in.
            // The file format wants a point as decimal mark whatever the reader's language, unlike
            // the comma in the CSV: -5 gives -0.05.
            const std::int64_t cents = *cell.cents;
            const std::int64_t whole = std::llabs(cents);
            const std::string digits = std::to_string(whole % 100);
            sheet += "<c><v>" + std::string(cents < 0 ? "-" : "") + std::to_string(whole / 100) + "."
                     + (digits.size() < 2 ? "0" : "") + digits + "</v></c>";
        }
        sheet += "</row>";
    }
    sheet += "</sheetData></worksheet>";
    return sheet;
}

} // namespace

// Most codes give one sheet named `sheetName`. The two statement codes give two sheets with fixed
// names instead, and `sheetName` is then not used.
std::string exportWorkbook(const std::string& code, const std::string& sheetName, const ExportTable& table)
{
    if (code != "financial-statements" && code != "annual-accounts")
        return xlsxWorkbook(sheetName, worksheetOf(table));
    // The statements as an accountant files them: the balance sheet and the income statement
    // each on a sheet of its own, under the same columns, without the heading rows.
    ExportTable balance{.header = table.header, .rows = {}};
    ExportTable income{.header = table.header, .rows = {}};
    // Points to the table that receives the next rows. It starts on the balance sheet and moves
    // once, at the income statement heading, so the split depends on the order in which
    // tableOfStatements writes its rows.
    ExportTable* into = &balance;
    for (const auto& row : table.rows) {
        // Both branches give a temporary string here, whose life the const reference extends, so
        // the name stays valid for the whole pass of the loop.
        const std::string& first = row.empty() ? std::string() : row.front().text;
        if (first == "COMPTE DE RÉSULTATS") {
            into = &income;
            continue;
        }
        if (first != "BILAN")
            into->rows.push_back(row);
    }
    return xlsxWorkbookOfSheets({{"Bilan", worksheetOf(balance)}, {"Compte de résultats", worksheetOf(income)}});
}

} // namespace kvts
