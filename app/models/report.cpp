#include "models/report.h"

namespace kv {

using namespace json;

namespace {

// A list of plain values: empty when absent, any other kind than a list fails.
template <typename T, typename Reader>
std::vector<T> valueList(const Json& obj, std::string_view key, Reader&& read)
{
    std::vector<T> out;
    if (const Json* list = listOrNone(obj, key)) {
        out.reserve(list->size());
        for (const Json& e : *list)
            out.push_back(read(&e));
    }
    return out;
}

std::optional<JsonNumber> numOrNone(const Json* v)
{
    if (!v)
        return std::nullopt;
    return num_(v);
}

// An object under `key` that the record needs whole; anything else fails the read.
const Json& requiredObject(const Json& obj, std::string_view key)
{
    const Json* v = at(obj, key);
    if (!v || !v->is_object())
        fail(key, "an object");
    return *v;
}

std::vector<StatementLine> linesOfSide(const std::vector<StatementLine>& lines, QStringView side)
{
    std::vector<StatementLine> out;
    for (const auto& line : lines)
        if (line.side == side)
            out.push_back(line);
    return out;
}

// The period columns of a balance by period carry no dates of their own.
Period periodColumn(const Json& json)
{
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

TrialBalanceLine TrialBalanceLine::fromJson(const Json& json)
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

TrialBalance TrialBalance::fromJson(const Json& json)
{
    return json::readRecord("TrialBalance", [&] {
        TrialBalance b;
        const Json* totals = at(json, "totals");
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

// ---- statements ----------------------------------------------------------------

StatementLine StatementLine::fromJson(const Json& json)
{
    return json::readRecord("StatementLine", [&] {
        StatementLine l;
        l.code = textForm(json, "code");
        l.label = textForm(json, "label");
        l.side = textForm(json, "side");
        l.group = bool_(at(json, "group"));
        l.detail = bool_(at(json, "detail"));
        l.amount = numOrNone(at(json, "amount"));
        l.previousAmount = numOrNone(at(json, "previous_amount"));
        return l;
    });
}

FinancialStatements FinancialStatements::fromJson(const Json& json)
{
    return json::readRecord("FinancialStatements", [&] {
        FinancialStatements s;
        s.balanceSheet = objectList<StatementLine>(json, "balance_sheet");
        s.incomeStatement = objectList<StatementLine>(json, "income_statement");
        const Json* totals = at(json, "totals");
        s.totalAssets = num_(totals ? at(*totals, "assets") : nullptr);
        s.totalLiabilities = num_(totals ? at(*totals, "liabilities") : nullptr);
        s.isBalanced = bool_(totals ? at(*totals, "is_balanced") : nullptr);
        s.result = num_(at(json, "result"));
        s.fiscalYearStartsOn = lenientDate(json, "fiscal_year_starts_on");
        s.fiscalYearEndsOn = lenientDate(json, "fiscal_year_ends_on");
        if (const Json* previous = at(json, "previous_fiscal_year"); previous && previous->is_object()) {
            if (const Json* code = at(*previous, "code"))
                s.previousFiscalYearCode = textOf(code);
            s.previousFiscalYearStartsOn = lenientDate(*previous, "starts_on");
            s.previousFiscalYearEndsOn = lenientDate(*previous, "ends_on");
        }
        if (const Json* previous = at(json, "previous_totals"); previous && previous->is_object()) {
            s.previousTotalAssets = numOrNone(at(*previous, "assets"));
            s.previousTotalLiabilities = numOrNone(at(*previous, "liabilities"));
        }
        s.previousResult = numOrNone(at(json, "previous_result"));
        return s;
    });
}

std::vector<StatementLine> FinancialStatements::assets() const { return linesOfSide(balanceSheet, u"asset"); }

std::vector<StatementLine> FinancialStatements::liabilities() const { return linesOfSide(balanceSheet, u"liability"); }

// ---- balance by period ---------------------------------------------------------

PeriodBalanceRow PeriodBalanceRow::fromJson(const Json& json)
{
    return json::readRecord("PeriodBalanceRow", [&] {
        PeriodBalanceRow r;
        r.number = textForm(json, "number");
        r.label = textForm(json, "label");
        r.periods = valueList<JsonNumber>(json, "periods", [](const Json* v) { return num_(v); });
        r.total = num_(at(json, "total"));
        return r;
    });
}

PeriodBalance PeriodBalance::fromJson(const Json& json)
{
    return json::readRecord("PeriodBalance", [&] {
        PeriodBalance b;
        b.periods = objectList<Period>(json, "periods", periodColumn);
        b.accounts = objectList<PeriodBalanceRow>(json, "accounts");
        return b;
    });
}

// ---- consistency ---------------------------------------------------------------

NumberingGap NumberingGap::fromJson(const Json& json)
{
    return json::readRecord("NumberingGap", [&] {
        NumberingGap g;
        g.journal = textOr(json, "journal");
        g.count = int_(at(json, "count"));
        g.last = int_(at(json, "last"));
        g.missing = valueList<std::int64_t>(json, "missing", [](const Json* v) { return int_(v); });
        return g;
    });
}

PeriodMismatch PeriodMismatch::fromJson(const Json& json)
{
    return json::readRecord("PeriodMismatch", [&] {
        PeriodMismatch m;
        m.entryId = int_(at(json, "entry_id"));
        m.reference = textOr(json, "reference");
        m.entryDate = strictDate(json, "entry_date");
        m.period = textForm(json, "period");
        return m;
    });
}

ConsistencyReport ConsistencyReport::fromJson(const Json& json)
{
    return json::readRecord("ConsistencyReport", [&] {
        ConsistencyReport r;
        r.fiscalYear = textForm(json, "fiscal_year");
        r.missingNumbers = objectList<NumberingGap>(json, "missing_numbers");
        r.periodMismatches = objectList<PeriodMismatch>(json, "period_mismatches");
        r.entriesOutsideFiscalYear = int_(at(json, "entries_outside_fiscal_year"));
        r.isConsistent = bool_(at(json, "is_consistent"));
        return r;
    });
}

// ---- year end ------------------------------------------------------------------

YearEndResult YearEndResult::fromJson(const Json& json)
{
    return json::readRecord("YearEndResult", [&] {
        YearEndResult r;
        r.closingEntry = nestedOrNone<MatchedEntryRef>(json, "closing_entry");
        r.openingEntry = nestedOrNone<MatchedEntryRef>(json, "opening_entry");
        r.nextFiscalYear = FiscalYear::fromJson(requiredObject(json, "next_fiscal_year"));
        // The closed year is not kept, but an answer without a readable one is no closing.
        (void)FiscalYear::fromJson(requiredObject(json, "fiscal_year"));
        return r;
    });
}

} // namespace kv
