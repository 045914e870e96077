/*
 * Pins down how the accounting reports are read from JSON: trial balance, financial statements,
 * period balance, consistency check and year-end result. Each test parses a literal answer and
 * checks the fields, then usually runs a table of inputs that must throw RecordReadError. Totals
 * and balance flags are taken from the answer as given and not recomputed from the lines. A
 * missing current amount reads as zero, whereas a missing previous-year amount stays empty, and
 * the tests hold that difference in place.
 */
#include <gtest/gtest.h>

#include "json_text.h"
#include "models/report.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

// Expected value for amounts that are absent or unreadable. The cast selects the integer form of
// JsonNumber.
const JsonNumber kZero(std::int64_t(0));

// The single line carries a debit of 100.5, yet the totals stay zero because they come from the
// "totals" object alone. The balanced flag defaults to false even though zero equals zero.
TEST(TrialBalance, WithoutTotalsIsZeroAndUnbalanced)
{
    const auto b = TrialBalance::fromJson(parse(R"({"lines": [{"account_id": "3", "number": 604000,
        "label": "Purchases", "debit": "100.5", "credit": 0, "balance": 100.5}]})"));
    EXPECT_EQ(b.debit, kZero);
    EXPECT_EQ(b.credit, kZero);
    EXPECT_EQ(b.result, kZero);
    EXPECT_FALSE(b.isBalanced);
    ASSERT_EQ(b.lines.size(), 1u);
    EXPECT_EQ(b.lines[0].accountId, 3);
    EXPECT_EQ(b.lines[0].number, u"604000");
    EXPECT_EQ(b.lines[0].debit, JsonNumber(100.5));

    // The flag is read, not worked out: 1 counts as true here beside a non-zero result of -2.5.
    const auto t = TrialBalance::fromJson(parse(R"({"totals": {"debit": 10, "credit": "10", "result": -2.5,
        "is_balanced": 1}})"));
    EXPECT_EQ(t.debit, JsonNumber(std::int64_t(10)));
    EXPECT_EQ(t.credit, JsonNumber(std::int64_t(10)));
    EXPECT_EQ(t.result, JsonNumber(-2.5));
    EXPECT_TRUE(t.isBalanced);
    // A null totals member counts as absent, unlike the wrongly typed ones in the next test.
    EXPECT_TRUE(TrialBalance::fromJson(parse(R"({"totals": null})")).lines.empty());
}

// A line's label must be text, so 604000 throws there, although the same value is accepted and
// turned into text as the line's number.
TEST(TrialBalance, FailingReads)
{
    const char* failing[] = {
        R"({"totals": [1, 2]})",
        R"({"totals": "none"})",
        R"({"lines": {}})",
        R"({"lines": [1]})",
        R"({"lines": [{"label": 604000}]})",
    };
    for (const char* c : failing)
        EXPECT_THROW(TrialBalance::fromJson(parse(c)), RecordReadError) << c;
}

// The previous year is given as plain text, not as an object, so neither its code nor its dates
// are read and nothing throws. Its amounts stay empty so that a caller can tell "no previous year"
// from a year whose amounts were zero.
TEST(FinancialStatements, PreviousYearIsNoneNotZero)
{
    const auto s = FinancialStatements::fromJson(parse(R"({"previous_fiscal_year": "2023"})"));
    EXPECT_EQ(s.totalAssets, kZero);
    EXPECT_EQ(s.totalLiabilities, kZero);
    EXPECT_FALSE(s.isBalanced);
    EXPECT_EQ(s.result, kZero);
    EXPECT_EQ(s.previousTotalAssets, std::nullopt);
    EXPECT_EQ(s.previousTotalLiabilities, std::nullopt);
    EXPECT_EQ(s.previousResult, std::nullopt);
    EXPECT_EQ(s.previousFiscalYearCode, std::nullopt);
    EXPECT_EQ(s.previousFiscalYearStartsOn, std::nullopt);
    EXPECT_EQ(s.previousFiscalYearEndsOn, std::nullopt);
}

// Each previous-year value is read on its own: the bad ends_on and the null liabilities come out
// empty while starts_on and the 900 of assets beside them survive.
TEST(FinancialStatements, ReadsTotalsAndThePreviousYear)
{
    const auto s = FinancialStatements::fromJson(parse(R"({
        "totals": {"assets": "1000.00", "liabilities": 1000, "is_balanced": true},
        "result": 12.5, "fiscal_year_starts_on": "2024-01-01", "fiscal_year_ends_on": "2024-12-31",
        "previous_fiscal_year": {"code": 2023, "starts_on": "2023-01-01", "ends_on": "bad"},
        "previous_totals": {"assets": 900, "liabilities": null}, "previous_result": "-3"})"));
    EXPECT_EQ(s.totalAssets, JsonNumber(1000.0));
    EXPECT_EQ(s.totalLiabilities, JsonNumber(std::int64_t(1000)));
    EXPECT_TRUE(s.isBalanced);
    EXPECT_EQ(s.result, JsonNumber(12.5));
    EXPECT_EQ(s.fiscalYearEndsOn, QDateTime(QDate(2024, 12, 31), QTime(0, 0)));
    // A numeric code is converted to text.
    EXPECT_EQ(s.previousFiscalYearCode, u"2023");
    EXPECT_EQ(s.previousFiscalYearStartsOn, QDateTime(QDate(2023, 1, 1), QTime(0, 0)));
    EXPECT_EQ(s.previousFiscalYearEndsOn, std::nullopt);
    EXPECT_EQ(s.previousTotalAssets, JsonNumber(std::int64_t(900)));
    EXPECT_EQ(s.previousTotalLiabilities, std::nullopt);
    EXPECT_EQ(s.previousResult, JsonNumber(std::int64_t(-3)));

    // A null code must give no value, not an empty or "null" text.
    EXPECT_EQ(
        FinancialStatements::fromJson(parse(R"({"previous_fiscal_year": {"code": null}})")).previousFiscalYearCode,
        std::nullopt);
    // Both statements must be arrays of objects. An object in place of the array throws, and so
    // does a text element inside it.
    EXPECT_THROW(FinancialStatements::fromJson(parse(R"({"balance_sheet": {}})")), RecordReadError);
    EXPECT_THROW(FinancialStatements::fromJson(parse(R"({"income_statement": ["x"]})")), RecordReadError);
}

// Asset and liability rows are interleaved so that the filters have to keep the sheet order within
// each side. Row X has neither side and appears in neither result, and the income statement row is
// left out although its side says asset.
TEST(FinancialStatements, AssetsAndLiabilitiesKeepTheSheetOrder)
{
    const auto s = FinancialStatements::fromJson(parse(R"({"balance_sheet": [
        {"code": "20", "side": "asset", "group": true},
        {"code": "10", "side": "liability", "group": true},
        {"code": "21", "side": "asset", "detail": "1", "amount": 0, "previous_amount": null},
        {"code": "X", "side": "other", "group": true},
        {"code": "11", "side": "liability", "amount": "5"},
        {"code": "22", "side": "asset", "amount": 3}],
        "income_statement": [{"code": "60", "side": "asset"}]})"));
    std::vector<QString> assets;
    for (const auto& l : s.assets())
        assets.push_back(l.code);
    std::vector<QString> liabilities;
    for (const auto& l : s.liabilities())
        liabilities.push_back(l.code);
    EXPECT_EQ(assets, (std::vector<QString>{u"20"_s, u"21"_s, u"22"_s}));
    EXPECT_EQ(liabilities, (std::vector<QString>{u"10"_s, u"11"_s}));
    // balanceSheet holds the rows unfiltered, so index 2 is the row with code 21. Its amount of 0
    // must stay a real zero, while its null previous amount and the missing amount of row 0 stay
    // empty.
    EXPECT_TRUE(s.balanceSheet[2].detail);
    EXPECT_EQ(s.balanceSheet[2].amount, kZero);
    EXPECT_EQ(s.balanceSheet[2].previousAmount, std::nullopt);
    EXPECT_EQ(s.balanceSheet[0].amount, std::nullopt);
}

// The dates of a period are not taken from the JSON: the first period gives 2024-01-01 and still
// reads as 1 January 2000. Code that needs real period dates cannot get them from this report.
TEST(PeriodBalance, PeriodsCarryTheFixedDateAndTheirOwnLabels)
{
    const auto b = PeriodBalance::fromJson(parse(R"({
        "periods": [{"id": 4, "number": "1", "label": "Jan", "is_locked": 1, "starts_on": "2024-01-01"},
                    {"id": 5, "number": 2, "label": 2}],
        "accounts": [{"number": 400000, "label": "Customers", "periods": [10, "2.5", "x"], "total": "12.5"}]})"));
    const QDateTime y2k(QDate(2000, 1, 1), QTime(0, 0));
    ASSERT_EQ(b.periods.size(), 2u);
    for (const auto& p : b.periods) {
        EXPECT_EQ(p.startsOn, y2k);
        EXPECT_EQ(p.endsOn, y2k);
    }
    EXPECT_EQ(b.periods[0].id, 4);
    EXPECT_EQ(b.periods[0].number, 1);
    EXPECT_EQ(b.periods[0].label, u"Jan");
    EXPECT_TRUE(b.periods[0].isLocked);
    // A period label given as a number is turned into text, which the trial balance line labels do
    // not allow.
    EXPECT_EQ(b.periods[1].label, u"2");
    EXPECT_FALSE(b.periods[1].isLocked);
    ASSERT_EQ(b.accounts.size(), 1u);
    EXPECT_EQ(b.accounts[0].number, u"400000");
    // The unreadable "x" becomes zero and is not dropped, so the amounts after it would keep their
    // position in the list.
    EXPECT_EQ(b.accounts[0].periods, (std::vector<JsonNumber>{JsonNumber(std::int64_t(10)), JsonNumber(2.5), kZero}));
    EXPECT_EQ(b.accounts[0].total, JsonNumber(12.5));

    // The lists, including the amounts inside an account, must be arrays, even though a single bad
    // amount is tolerated.
    const char* failing[] = {
        R"({"periods": [1]})",
        R"({"periods": {}})",
        R"({"accounts": [{"periods": 3}]})",
        R"({"accounts": "x"})",
    };
    for (const char* c : failing)
        EXPECT_THROW(PeriodBalance::fromJson(parse(c)), RecordReadError) << c;
}

// A report that does not state is_consistent reads as not consistent, so a missing flag is not
// mistaken for a good result.
TEST(ConsistencyReport, ReadsGapsAndMismatches)
{
    const auto empty = ConsistencyReport::fromJson(parse(R"({"fiscal_year": 2024, "is_consistent": true})"));
    EXPECT_EQ(empty.fiscalYear, u"2024");
    EXPECT_TRUE(empty.missingNumbers.empty());
    EXPECT_TRUE(empty.periodMismatches.empty());
    EXPECT_TRUE(empty.isConsistent);

    const auto r = ConsistencyReport::fromJson(parse(R"({
        "missing_numbers": [{"journal": "VEN", "count": "12", "last": 14, "missing": ["3", 7, "x"]}],
        "period_mismatches": [{"entry_id": 9, "reference": "VEN 000009", "entry_date": "2024-02-30", "period": 1},
                              {"entry_id": 10, "entry_date": "not a date"}],
        "entries_outside_fiscal_year": "2"})"));
    ASSERT_EQ(r.missingNumbers.size(), 1u);
    EXPECT_EQ(r.missingNumbers[0].journal, u"VEN");
    EXPECT_EQ(r.missingNumbers[0].count, 12);
    // "3" is converted and "x" becomes 0, so the list keeps its length.
    EXPECT_EQ(r.missingNumbers[0].missing, (std::vector<std::int64_t>{3, 7, 0}));
    ASSERT_EQ(r.periodMismatches.size(), 2u);
    // February 2024 has 29 days, so the 30th rolls over by one day to 1 March and is not rejected.
    EXPECT_EQ(r.periodMismatches[0].entryDate, QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
    EXPECT_EQ(r.periodMismatches[0].period, u"1");
    // Text that is no date at all leaves the entry date empty, and the row itself is kept.
    EXPECT_EQ(r.periodMismatches[1].entryDate, std::nullopt);
    EXPECT_EQ(r.periodMismatches[1].reference, u"");
    EXPECT_EQ(r.entriesOutsideFiscalYear, 2);
    EXPECT_FALSE(r.isConsistent);

    // A numeric entry_date throws, whereas unreadable text only empties it. The references and
    // journal names must be text too.
    const char* failing[] = {
        R"({"period_mismatches": [{"entry_date": 20240101}]})",
        R"({"period_mismatches": [{"reference": 7}]})",
        R"({"missing_numbers": [{"journal": 7}]})",
        R"({"missing_numbers": [{"missing": "3"}]})",
        R"({"missing_numbers": {}})",
    };
    for (const char* c : failing)
        EXPECT_THROW(ConsistencyReport::fromJson(parse(c)), RecordReadError) << c;
}

// Both years are required, but the two entries are optional.
TEST(YearEndResult, NeedsBothFiscalYears)
{
    // A fragment without its outer braces, so that it can be joined to other members below. It
    // needs a "{" or a leading member list in front and a "}" behind to be valid JSON.
    constexpr const char* kYears =
        R"("fiscal_year": {"id": 1, "code": "2024", "starts_on": "2024-01-01", "ends_on": "2024-12-31"},
           "next_fiscal_year": {"id": 2, "code": "2025", "starts_on": "2025-01-01", "ends_on": "2025-12-31"})";
    const auto r = YearEndResult::fromJson(Json::parse(std::string("{") + kYears + "}"));
    EXPECT_FALSE(r.closingEntry);
    EXPECT_FALSE(r.openingEntry);
    EXPECT_EQ(r.nextFiscalYear.id, 2);
    EXPECT_EQ(r.nextFiscalYear.code, u"2025");

    // An opening entry that is not an object counts as no entry and does not throw. The prefix
    // ends with a comma so that the years can follow it.
    const auto full = YearEndResult::fromJson(
        Json::parse(std::string(R"({"closing_entry": {"number": 17, "journal": {"code": "OD"}}, "opening_entry": "x",)")
                    + kYears + "}"));
    ASSERT_TRUE(full.closingEntry);
    EXPECT_EQ(full.closingEntry->number, 17);
    EXPECT_FALSE(full.openingEntry);

    // The inputs lack the next year, lack the current one, give the next one as text, or give a
    // current year holding nothing but an id. A year that is present but incomplete fails as a
    // missing one does.
    const char* failing[] = {
        R"({"fiscal_year": {"id": 1, "starts_on": "2024-01-01", "ends_on": "2024-12-31"}})",
        R"({"next_fiscal_year": {"id": 2, "starts_on": "2025-01-01", "ends_on": "2025-12-31"}})",
        R"({"fiscal_year": {"id": 1, "starts_on": "2024-01-01", "ends_on": "2024-12-31"},
            "next_fiscal_year": "2025"})",
        R"({"fiscal_year": {"id": 1}, "next_fiscal_year": {"id": 2, "starts_on": "2025-01-01", "ends_on": "2025-12-31"}})",
    };
    for (const char* c : failing)
        EXPECT_THROW(YearEndResult::fromJson(parse(c)), RecordReadError) << c;
}

} // namespace
