/*
 * Reads the fiscal-year reports from JSON into plain records, and picks the two sides out of a
 * balance sheet. Each record has one reader template for trees and views, which fills a fresh
 * record inside json::readRecord; the fromJson overloads forward to it. Larger reports build on
 * smaller ones: their lists are read element by element through the line records' own readers. The
 * local helpers at the top settle how plain lists, optional figures and required objects are
 * treated. Totals and verdicts such as isBalanced are taken as sent, not recomputed from the
 * lines.
 */
#include "models/report.h"

namespace kv {

using namespace json;

namespace {

// A list of plain values: empty when absent, any other kind than a list fails.
const Json* reportHandleOf(const Json& value) { return &value; }
// The two overloads give a list element the same form that at() gives a member, a pointer for a
// tree and the view itself for a view, so num_ and int_ can read either.
JsonView reportHandleOf(const JsonView& value) { return value; }

// Reads a list of bare values through `read`, one result for each element and in list order, so an
// index in the result is the index in the JSON. T has to be named by the caller because it appears
// only in the return type.
template <typename T, typename V, typename Reader>
std::vector<T> valueList(const V& obj, std::string_view key, Reader&& read)
{
    std::vector<T> out;
    if (const auto list = listOrNone(obj, key)) {
        out.reserve(list->size());
        for (const auto& e : *list)
            out.push_back(read(reportHandleOf(e)));
    }
    return out;
}

// Keeps a figure that was not sent apart from zero: without a value the result is none, while a
// sent 0 becomes a number holding 0.
template <typename P>
std::optional<JsonNumber> numOrNone(const P& v)
{
    if (!v)
        return std::nullopt;
    return num_(v);
}

// An object under `key` that the record needs whole; anything else fails the read.
template <typename V>
V requiredObject(const V& obj, std::string_view key)
    requires std::same_as<V, JsonView>
{
    const JsonView v = at(obj, key);
    if (!v.is_object())
        fail(key, "an object");
    return v;
}
// The result is a reference into `obj`, not a copy, so the tree must outlive its use. The
// dereference at the end relies on fail() not returning, since `v` may be null up to that check.
const Json& requiredObject(const Json& obj, std::string_view key)
{
    const Json* v = at(obj, key);
    if (!v || !v->is_object())
        fail(key, "an object");
    return *v;
}

// A fiscal year read in place when its reader reads a view, else from a tree made of that
// object alone.
template <typename V>
FiscalYear fiscalYearOf(const V& object)
{
    // The choice is made at compile time for each V, and the branch not taken is not instantiated.
    // That is why a Json tree, which takes the first branch, needs no toJson() here.
    if constexpr (requires { FiscalYear::fromJson(object); })
        return FiscalYear::fromJson(object);
    else
        return FiscalYear::fromJson(object.toJson());
}

// Copies the lines whose side matches exactly, case included, and keeps their order. From sides
// asset, liability, asset, a call for "asset" gives the first and third line; a line with some
// other side lands in neither of the two public lists.
std::vector<StatementLine> linesOfSide(const std::vector<StatementLine>& lines, QStringView side)
{
    std::vector<StatementLine> out;
    for (const auto& line : lines)
        if (line.side == side)
            out.push_back(line);
    return out;
}

// The period columns of a balance by period carry no dates of their own.
template <typename V>
Period periodColumn(const V& json)
{
    // Built once, on the first call, and shared by all columns after that. A fixed date keeps both
    // bounds valid QDateTime values, but they must not be used for sorting or for finding the
    // period of a date.
    static const QDateTime kNoDate(QDate(2000, 1, 1), QTime(0, 0));
    Period p;
    p.id = int_(at(json, "id"));
    p.number = int_(at(json, "number"));
    p.label = textForm(json, "label");
    p.isLocked = bool_(at(json, "is_locked"));
    p.startsOn = kNoDate;
    p.endsOn = kNoDate;
    return p;
}

} // namespace

// ---- trial balance -------------------------------------------------------------

namespace {

template <typename V>
TrialBalanceLine readTrialBalanceLine(const V& json)
{
    return json::readRecord("TrialBalanceLine", [&] {
        TrialBalanceLine l;
        l.accountId = int_(at(json, "account_id"));
        l.number = textForm(json, "number");
        l.label = textOr(json, "label");
        l.debit = num_(at(json, "debit"));
        l.credit = num_(at(json, "credit"));
        l.balance = num_(at(json, "balance"));
        return l;
    });
}

} // namespace

TrialBalanceLine TrialBalanceLine::fromJson(const Json& json) { return readTrialBalanceLine(json); }
TrialBalanceLine TrialBalanceLine::fromJson(const JsonView& json) { return readTrialBalanceLine(json); }

namespace {

template <typename V>
TrialBalance readTrialBalance(const V& json)
{
    return json::readRecord("TrialBalance", [&] {
        TrialBalance b;
        const auto totals = at(json, "totals");
        // A "totals" of the wrong kind fails the whole trial balance, whereas a missing one is
        // accepted and leaves the figures at their defaults and isBalanced false.
        if (totals && !totals->is_object())
            fail("totals", "an object");
        b.lines = objectList<TrialBalanceLine>(json, "lines");
        if (totals) {
            b.debit = num_(at(*totals, "debit"));
            b.credit = num_(at(*totals, "credit"));
            b.result = num_(at(*totals, "result"));
            b.isBalanced = bool_(at(*totals, "is_balanced"));
        }
        return b;
    });
}

} // namespace

TrialBalance TrialBalance::fromJson(const Json& json) { return readTrialBalance(json); }
TrialBalance TrialBalance::fromJson(const JsonView& json) { return readTrialBalance(json); }

// ---- statements ----------------------------------------------------------------

namespace {

template <typename V>
StatementLine readStatementLine(const V& json)
{
    return json::readRecord("StatementLine", [&] {
        StatementLine l;
        l.code = textForm(json, "code");
        l.label = textForm(json, "label");
        l.side = textForm(json, "side");
        l.group = bool_(at(json, "group"));
        l.detail = bool_(at(json, "detail"));
        // Both amounts stay optional so that a line without a figure, such as a heading, can be
        // told from one that amounts to zero.
        l.amount = numOrNone(at(json, "amount"));
        l.previousAmount = numOrNone(at(json, "previous_amount"));
        return l;
    });
}

} // namespace

StatementLine StatementLine::fromJson(const Json& json) { return readStatementLine(json); }
StatementLine StatementLine::fromJson(const JsonView& json) { return readStatementLine(json); }

namespace {

template <typename V>
FinancialStatements readFinancialStatements(const V& json)
{
    return json::readRecord("FinancialStatements", [&] {
        FinancialStatements s;
        s.balanceSheet = objectList<StatementLine>(json, "balance_sheet");
        s.incomeStatement = objectList<StatementLine>(json, "income_statement");
        const auto totals = at(json, "totals");
        // The totals go through objectOrNothing on each lookup instead of being checked with
        // fail() as in the trial balance, so this reader makes no demand of its own on their kind.
        s.totalAssets = num_(at(objectOrNothing(totals), "assets"));
        s.totalLiabilities = num_(at(objectOrNothing(totals), "liabilities"));
        s.isBalanced = bool_(at(objectOrNothing(totals), "is_balanced"));
        s.result = num_(at(json, "result"));
        s.fiscalYearStartsOn = lenientDate(json, "fiscal_year_starts_on");
        s.fiscalYearEndsOn = lenientDate(json, "fiscal_year_ends_on");
        // Anything but an object here leaves the code and both dates of the previous year none.
        // Inside the object each field is still optional by itself.
        if (const auto previous = at(json, "previous_fiscal_year"); previous && previous->is_object()) {
            if (const auto code = at(*previous, "code"))
                s.previousFiscalYearCode = textOf(code);
            s.previousFiscalYearStartsOn = lenientDate(*previous, "starts_on");
            s.previousFiscalYearEndsOn = lenientDate(*previous, "ends_on");
        }
        // The two totals are independent: if the object holds "assets" but no "liabilities",
        // previousTotalAssets is set and previousTotalLiabilities stays none.
        if (const auto previous = at(json, "previous_totals"); previous && previous->is_object()) {
            s.previousTotalAssets = numOrNone(at(*previous, "assets"));
            s.previousTotalLiabilities = numOrNone(at(*previous, "liabilities"));
        }
        // This key sits at the top level, not in "previous_totals", so it is read even when that
        // object is missing.
        s.previousResult = numOrNone(at(json, "previous_result"));
        return s;
    });
}

} // namespace

FinancialStatements FinancialStatements::fromJson(const Json& json) { return readFinancialStatements(json); }
FinancialStatements FinancialStatements::fromJson(const JsonView& json) { return readFinancialStatements(json); }

// Each call filters the sheet again and returns a new vector, so hold on to the result when
// looping over it, and do not expect changes to it to reach balanceSheet.
std::vector<StatementLine> FinancialStatements::assets() const { return linesOfSide(balanceSheet, u"asset"); }

std::vector<StatementLine> FinancialStatements::liabilities() const { return linesOfSide(balanceSheet, u"liability"); }

// ---- balance by period ---------------------------------------------------------

namespace {

template <typename V>
PeriodBalanceRow readPeriodBalanceRow(const V& json)
{
    return json::readRecord("PeriodBalanceRow", [&] {
        PeriodBalanceRow r;
        r.number = textForm(json, "number");
        r.label = textForm(json, "label");
        // Cells carry no key of their own, so position is the only link to a column: the cell at
        // index 2 belongs to the third entry of PeriodBalance::periods. Dropping or sorting cells
        // here would shift figures to other periods.
        r.periods = valueList<JsonNumber>(json, "periods", [](const auto v) { return num_(v); });
        r.total = num_(at(json, "total"));
        return r;
    });
}

} // namespace

PeriodBalanceRow PeriodBalanceRow::fromJson(const Json& json) { return readPeriodBalanceRow(json); }
PeriodBalanceRow PeriodBalanceRow::fromJson(const JsonView& json) { return readPeriodBalanceRow(json); }

namespace {

template <typename V>
PeriodBalance readPeriodBalance(const V& json)
{
    return json::readRecord("PeriodBalance", [&] {
        PeriodBalance b;
        // The third argument puts periodColumn in place of Period's usual reader, because these
        // columns come without the dates a full period has.
        b.periods = objectList<Period>(json, "periods", [](const auto& e) { return periodColumn(e); });
        b.accounts = objectList<PeriodBalanceRow>(json, "accounts");
        return b;
    });
}

} // namespace

PeriodBalance PeriodBalance::fromJson(const Json& json) { return readPeriodBalance(json); }
PeriodBalance PeriodBalance::fromJson(const JsonView& json) { return readPeriodBalance(json); }

// ---- consistency ---------------------------------------------------------------

namespace {

template <typename V>
NumberingGap readNumberingGap(const V& json)
{
    return json::readRecord("NumberingGap", [&] {
        NumberingGap g;
        g.journal = textOr(json, "journal");
        g.count = int_(at(json, "count"));
        g.last = int_(at(json, "last"));
        // Holds the missing numbers themselves, for example 3 and 7, while count and last are
        // separate figures taken from the answer and not derived from this list.
        g.missing = valueList<std::int64_t>(json, "missing", [](const auto v) { return int_(v); });
        return g;
    });
}

} // namespace

NumberingGap NumberingGap::fromJson(const Json& json) { return readNumberingGap(json); }
NumberingGap NumberingGap::fromJson(const JsonView& json) { return readNumberingGap(json); }

namespace {

template <typename V>
PeriodMismatch readPeriodMismatch(const V& json)
{
    return json::readRecord("PeriodMismatch", [&] {
        PeriodMismatch m;
        m.entryId = int_(at(json, "entry_id"));
        m.reference = textOr(json, "reference");
        // The one date in these reports read with strictDate instead of lenientDate. The field is
        // optional all the same, so callers must test it before use.
        m.entryDate = strictDate(json, "entry_date");
        m.period = textForm(json, "period");
        return m;
    });
}

} // namespace

PeriodMismatch PeriodMismatch::fromJson(const Json& json) { return readPeriodMismatch(json); }
PeriodMismatch PeriodMismatch::fromJson(const JsonView& json) { return readPeriodMismatch(json); }

namespace {

template <typename V>
ConsistencyReport readConsistencyReport(const V& json)
{
    return json::readRecord("ConsistencyReport", [&] {
        ConsistencyReport r;
        r.fiscalYear = textForm(json, "fiscal_year");
        r.missingNumbers = objectList<NumberingGap>(json, "missing_numbers");
        r.periodMismatches = objectList<PeriodMismatch>(json, "period_mismatches");
        r.entriesOutsideFiscalYear = int_(at(json, "entries_outside_fiscal_year"));
        // The verdict comes from the answer and is not worked out from the gaps, the mismatches or
        // the outside count read above.
        r.isConsistent = bool_(at(json, "is_consistent"));
        return r;
    });
}

} // namespace

ConsistencyReport ConsistencyReport::fromJson(const Json& json) { return readConsistencyReport(json); }
ConsistencyReport ConsistencyReport::fromJson(const JsonView& json) { return readConsistencyReport(json); }

// ---- year end ------------------------------------------------------------------

namespace {

template <typename V>
YearEndResult readYearEndResult(const V& json)
{
    return json::readRecord("YearEndResult", [&] {
        YearEndResult r;
        r.closingEntry = nestedOrNone<MatchedEntryRef>(json, "closing_entry");
        r.openingEntry = nestedOrNone<MatchedEntryRef>(json, "opening_entry");
        // The next year is mandatory, while the two entries above may be none. It is also checked
        // before the closed year, so when both objects are missing the failure names
        // "next_fiscal_year".
        r.nextFiscalYear = fiscalYearOf(requiredObject(json, "next_fiscal_year"));
        // The closed year is not kept, but an answer without a readable one is no closing.
        (void)fiscalYearOf(requiredObject(json, "fiscal_year"));
        return r;
    });
}

} // namespace

YearEndResult YearEndResult::fromJson(const Json& json) { return readYearEndResult(json); }
YearEndResult YearEndResult::fromJson(const JsonView& json) { return readYearEndResult(json); }

} // namespace kv
