/*
 * Pins down how third-party ledger data is read from JSON: entry lines with their balance,
 * lettering results, aged balances, totals per period and the year and quarter list. The tests
 * parse literal answers in several accepted shapes and check which key wins, what is computed from
 * the lines and what the answer may override. Lettered lines are settled, so they count neither in
 * the open balance nor as overdue. The readers differ in strictness: some shapes are skipped or
 * defaulted, others throw RecordReadError, and the tests fix which is which.
 */
#include <gtest/gtest.h>

#include "json_text.h"
#include "models/third_party_ledger.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

// The parsed value is dereferenced without a check, so the text must be a valid decimal. Building
// expected amounts from text avoids binary rounding of values such as 70.10.
Decimal dec(const char* text) { return *Decimal::parse(QString::fromLatin1(text)); }

// Two open lines (100.10 and -30) and one lettered line (55).
constexpr const char* kLines = R"([
    {"id": 1, "amount": 100.10, "reconciliation_code": ""},
    {"id": 2, "amount": "-30"},
    {"id": 3, "amount": 55, "reconciliation_code": "A1"}
])";

TEST(ThirdPartyEntries, BareListComputesBalanceAndCounts)
{
    const auto e = ThirdPartyEntries::fromJson(parse(kLines));
    ASSERT_EQ(e.lines.size(), 3u);
    EXPECT_EQ(e.lines[0].id, 1);
    EXPECT_EQ(e.lines[2].id, 3);
    EXPECT_EQ(e.balance, dec("70.10"));
    EXPECT_EQ(e.openCount, 2);
    EXPECT_EQ(e.letteredCount, 1);
}

// The keys are tried in the order rows, items, data. A null rows is passed over, so items supplies
// the line with id 4 and data is not looked at. The lists are not merged. Text, numbers and null
// give an empty result without throwing.
TEST(ThirdPartyEntries, PicksTheFirstListKeyThatHoldsAValue)
{
    struct Case {
        const char* json;
        std::vector<std::int64_t> ids;
    } cases[] = {
        {R"({"items": [{"id": 4}]})", {4}},
        {R"({"rows": null, "items": [{"id": 4}], "data": [{"id": 5}]})", {4}},
        {R"({"rows": [{"id": 3}], "items": [{"id": 4}]})", {3}},
        {R"({"data": [{"id": 5}, {"id": 6}]})", {5, 6}},
        {R"({"summary": {}})", {}},
        {R"("text")", {}},
        {R"(12)", {}},
        {R"(null)", {}},
    };
    for (const auto& c : cases) {
        const auto e = ThirdPartyEntries::fromJson(parse(c.json));
        std::vector<std::int64_t> ids;
        for (const auto& l : e.lines)
            ids.push_back(l.id);
        EXPECT_EQ(ids, c.ids) << c.json;
    }
}

// Each summary member replaces its computed value separately, and null leaves the computed one in
// place. Here the balance becomes 12.5 while both counts still come from the lines.
TEST(ThirdPartyEntries, SummaryOverridesOnlyWhatItGives)
{
    Json answer = Json::object();
    answer["rows"] = parse(kLines);
    answer["summary"] = parse(R"({"balance": "12.5", "lettered_count": null})");
    const auto e = ThirdPartyEntries::fromJson(answer);
    EXPECT_EQ(e.balance, dec("12.5"));
    EXPECT_EQ(e.openCount, 2);
    EXPECT_EQ(e.letteredCount, 1);

    // The rows stay in the same object, so the balance returns to the computed 70.10 once the
    // summary no longer gives one.
    answer["summary"] = parse(R"({"open_count": 9, "lettered_count": "4"})");
    const auto f = ThirdPartyEntries::fromJson(answer);
    EXPECT_EQ(f.balance, dec("70.10"));
    EXPECT_EQ(f.openCount, 9);
    EXPECT_EQ(f.letteredCount, 4);

    // A summary that is not an object is ignored as a whole.
    answer["summary"] = "not an object";
    EXPECT_EQ(ThirdPartyEntries::fromJson(answer).openCount, 2);
}

// Null lets the search go on to the next key, but a key holding another non-list value stops the
// read. One bad line fails the whole list and is not skipped.
TEST(ThirdPartyEntries, FailsOnAListKeyThatIsNoListOrANonObjectLine)
{
    EXPECT_THROW(ThirdPartyEntries::fromJson(parse(R"({"rows": {"id": 1}})")), RecordReadError);
    EXPECT_THROW(ThirdPartyEntries::fromJson(parse(R"({"items": "x"})")), RecordReadError);
    EXPECT_THROW(ThirdPartyEntries::fromJson(parse(R"([{"id": 1}, 2])")), RecordReadError);
    EXPECT_THROW(ThirdPartyEntries::fromJson(parse(R"({"data": [null]})")), RecordReadError);
}

// For each pair of keys the first one that is not null wins: the null line_id gives way to id,
// which is 11.
TEST(ThirdPartyEntryLine, ReadsAlternativeKeys)
{
    const auto a = ThirdPartyEntryLine::fromJson(parse(R"({
        "line_id": null, "id": "11", "journal_entry_id": 22, "journal": {"code": "ACH"},
        "number": "7", "document_number": 2024001, "period_number": "3"})"));
    EXPECT_EQ(a.id, 11);
    EXPECT_EQ(a.entryId, 22);
    EXPECT_EQ(a.journalCode, u"ACH");
    EXPECT_EQ(a.entryNumber, 7);
    EXPECT_EQ(a.documentNumber, u"2024001");
    EXPECT_EQ(a.periodNumber, 3);

    // Both keys of each pair are present here, with different values, to show which has priority.
    const auto b = ThirdPartyEntryLine::fromJson(parse(R"({
        "line_id": 1, "id": 2, "entry_id": 3, "journal_entry_id": 4, "journal_code": 700,
        "journal": {"code": "ACH"}, "entry_number": 5, "number": 6})"));
    EXPECT_EQ(b.id, 1);
    EXPECT_EQ(b.entryId, 3);
    EXPECT_EQ(b.journalCode, u"700");
    EXPECT_EQ(b.entryNumber, 5);
    EXPECT_EQ(b.periodNumber, std::nullopt);

    // A null code or a journal that is not an object gives an empty code. A numeric code inside
    // the journal throws, although the flat journal_code above accepts 700 and turns it into text.
    EXPECT_EQ(ThirdPartyEntryLine::fromJson(parse(R"({"journal": {"code": null}})")).journalCode, u"");
    EXPECT_EQ(ThirdPartyEntryLine::fromJson(parse(R"({"journal": "VEN"})")).journalCode, u"");
    EXPECT_THROW(ThirdPartyEntryLine::fromJson(parse(R"({"journal": {"code": 7}})")), RecordReadError);
    EXPECT_THROW(ThirdPartyEntryLine::fromJson(parse(R"({"label": 7})")), RecordReadError);
    EXPECT_THROW(ThirdPartyEntryLine::fromJson(parse(R"({"reconciliation_code": 7})")), RecordReadError);
}

// An explicit flag wins over the code, so code A1 with a false flag is not lettered but keeps its
// code. A null flag counts as absent and the code decides. An empty code is stored as no value,
// and the text "yes" does not count as true.
TEST(ThirdPartyEntryLine, LetteringFollowsTheFlagElseTheCode)
{
    struct Case {
        const char* json;
        bool lettered;
        std::optional<QString> code;
    } cases[] = {
        {R"({"reconciliation_code": ""})", false, std::nullopt},
        {R"({"reconciliation_code": "A1"})", true, QStringLiteral("A1")},
        {R"({"reconciliation_code": "A1", "is_lettered": false})", false, QStringLiteral("A1")},
        {R"({"reconciliation_code": "A1", "is_lettered": null})", true, QStringLiteral("A1")},
        {R"({"is_lettered": "1"})", true, std::nullopt},
        {R"({"is_lettered": "yes"})", false, std::nullopt},
        {R"({})", false, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto l = ThirdPartyEntryLine::fromJson(parse(c.json));
        EXPECT_EQ(l.isLettered, c.lettered) << c.json;
        EXPECT_EQ(l.reconciliationCode, c.code) << c.json;
    }
}

// The clock is read on both sides of the call, since the fallback time is taken inside it and
// cannot be known exactly.
TEST(ThirdPartyEntryLine, MissingEntryDateIsTheTimeOfReading)
{
    const QDateTime before = QDateTime::currentDateTime();
    const auto l = ThirdPartyEntryLine::fromJson(parse(R"({"entry_date": "not a date"})"));
    const QDateTime after = QDateTime::currentDateTime();
    EXPECT_GE(l.entryDate, before);
    EXPECT_LE(l.entryDate, after);

    const auto dated = ThirdPartyEntryLine::fromJson(parse(R"({"entry_date": "2024-03-31"})"));
    EXPECT_EQ(dated.entryDate, QDateTime(QDate(2024, 3, 31), QTime(0, 0)));
}

// The number is padded to at least six digits and longer ones are not cut: 42 gives "VEN 000042"
// and 1234567 stays whole. An empty document number counts as missing.
TEST(ThirdPartyEntryLine, DocumentFallsBackToJournalAndPaddedNumber)
{
    struct Case {
        const char* json;
        const char16_t* document;
    } cases[] = {
        {R"({"journal_code": "VEN", "entry_number": 42})", u"VEN 000042"},
        {R"({"journal_code": "VEN", "entry_number": 1234567})", u"VEN 1234567"},
        {R"({"journal_code": "VEN", "entry_number": 42, "document_number": ""})", u"VEN 000042"},
        {R"({"journal_code": "VEN", "entry_number": 42, "document_number": "F-17"})", u"F-17"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ThirdPartyEntryLine::fromJson(parse(c.json)).document(), QString::fromUtf16(c.document)) << c.json;
}

// A date-only due date means midnight, so a line due on 15 June is already overdue at 09:30 that
// day. A lettered line or one without a due date is not overdue.
TEST(ThirdPartyEntryLine, OverdueOnlyWhenOpenAndPastDue)
{
    const QDateTime now(QDate(2024, 6, 15), QTime(9, 30));
    struct Case {
        const char* json;
        bool overdue;
    } cases[] = {
        {R"({"due_date": "2024-06-01"})", true},  {R"({"due_date": "2024-06-01", "reconciliation_code": "L1"})", false},
        {R"({"due_date": "2024-06-15"})", true}, // due today: overdue from the day's start
        {R"({"due_date": "2024-06-16"})", false}, {R"({})", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ThirdPartyEntryLine::fromJson(parse(c.json)).isOverdueAt(now), c.overdue) << c.json;

    // This overload uses the real clock, so the due date lies far enough in the past to hold on
    // any run.
    EXPECT_TRUE(ThirdPartyEntryLine::fromJson(parse(R"({"due_date": "2000-01-01"})")).isOverdue());
}

// The single code is placed in front of the list. Codes that are not a list are ignored, but
// line_ids that are not a list throw, and a caller must expect both outcomes.
TEST(LetterResult, CodeComesBeforeCodes)
{
    const auto r =
        LetterResult::fromJson(parse(R"({"code": "A1", "codes": ["A2", "A3"], "line_ids": [1, "2"], "groups": "3"})"));
    EXPECT_EQ(r.codes, (QStringList{QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("A3")}));
    EXPECT_EQ(r.lineIds, (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(r.groups, 3);

    const auto empty = LetterResult::fromJson(parse(R"({"code": null, "codes": "A2"})"));
    EXPECT_TRUE(empty.codes.isEmpty());
    EXPECT_TRUE(empty.lineIds.empty());
    EXPECT_THROW(LetterResult::fromJson(parse(R"({"line_ids": 5})")), RecordReadError);
}

// The buckets follow a fixed order, not that of the JSON, where d90plus comes first. Code may
// therefore address them by index.
TEST(AgedBalance, RowsHaveAllFiveBucketsInOrder)
{
    const auto b = AgedBalance::fromJson(parse(R"({
        "rows": [{"third_party_id": "9", "code": 400100, "name": "Acme", "d90plus": 5,
                  "current": "12.5", "d30": 1, "total": 18.5}],
        "totals": {"total": 18.5, "current": "12.5"}})"));
    ASSERT_EQ(b.rows.size(), 1u);
    const auto& row = b.rows[0];
    EXPECT_EQ(row.thirdPartyId, 9);
    EXPECT_EQ(row.code, u"400100");
    ASSERT_EQ(row.buckets.size(), 5u);
    const QStringList keys{u"current"_s, u"d30"_s, u"d60"_s, u"d90"_s, u"d90plus"_s};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(row.buckets[static_cast<size_t>(i)].first, keys[i]);
    EXPECT_EQ(row.buckets[0].second, JsonNumber(12.5));
    // d60 is absent from the row but still gets its bucket, filled with zero.
    EXPECT_EQ(row.buckets[2].second, JsonNumber(std::int64_t(0)));
    EXPECT_EQ(row.buckets[4].second, JsonNumber(std::int64_t(5)));
    EXPECT_EQ(row.total, JsonNumber(18.5));

    // Unlike the row buckets, the totals hold just the members given and keep the order of the
    // JSON: "total" stays ahead of "current", and no missing bucket is added.
    ASSERT_EQ(b.totals.size(), 2u);
    EXPECT_EQ(b.totals[0].first, u"total");
    EXPECT_EQ(b.totals[1].second, JsonNumber(12.5));

    // Totals of the wrong type are dropped without an error, while ill-typed rows and names throw.
    EXPECT_TRUE(AgedBalance::fromJson(parse(R"({"totals": [1]})")).totals.empty());
    EXPECT_THROW(AgedBalance::fromJson(parse(R"({"rows": [{"name": 5}]})")), RecordReadError);
    EXPECT_THROW(AgedBalance::fromJson(parse(R"({"rows": [1]})")), RecordReadError);
}

// Period 3 adds 10.10 and 0.2 to 10.3. Period 1 adds 5 and 1 to 6, its last row having no amount.
// The periods appear as first met, so 3 comes before 1, and "1" and 1 name the same period.
TEST(ThirdPartyTotals, SumsRowsOfOnePeriodInOrderOfFirstAppearance)
{
    const auto t = ThirdPartyTotals::fromJson(parse(R"({"rows": [
        {"period_number": 3, "amount": 10.10, "period_label": "March"},
        {"period_number": "1", "amount": "5"},
        {"period_number": 3, "amount": 0.2, "period_label": ""},
        {"period_number": 1, "amount": 1, "period_label": "Jan"},
        {"period_number": 1, "period_label": "January"}]})"));
    ASSERT_EQ(t.amountsByPeriod.size(), 2u);
    EXPECT_EQ(t.amountsByPeriod[0].first, 3);
    EXPECT_EQ(t.amountsByPeriod[0].second, dec("10.3"));
    EXPECT_EQ(t.amountsByPeriod[1].first, 1);
    EXPECT_EQ(t.amountsByPeriod[1].second, dec("6"));
    ASSERT_EQ(t.labelsByPeriod.size(), 2u);
    // The last non-empty label wins: the later "" does not erase "March", but "January" replaces
    // "Jan".
    EXPECT_EQ(t.labelsByPeriod[0], std::make_pair(std::int64_t(3), u"March"_s));
    EXPECT_EQ(t.labelsByPeriod[1], std::make_pair(std::int64_t(1), u"January"_s));
    EXPECT_EQ(t.total, dec("16.3"));

    // A total given in the answer takes priority over the sum of the rows, here 99.5 over 4.
    EXPECT_EQ(ThirdPartyTotals::fromJson(parse(R"({"rows": [{"amount": 4}], "total": "99.5"})")).total, dec("99.5"));
    EXPECT_EQ(ThirdPartyTotals::fromJson(parse(R"({})")).total, Decimal());
}

// A label must be text or absent, so the number 3 throws even where the period and amount are
// missing.
TEST(ThirdPartyTotals, FailsOnIllTypedRows)
{
    EXPECT_THROW(ThirdPartyTotals::fromJson(parse(R"({"rows": {}})")), RecordReadError);
    EXPECT_THROW(ThirdPartyTotals::fromJson(parse(R"({"rows": [3]})")), RecordReadError);
    EXPECT_THROW(ThirdPartyTotals::fromJson(parse(R"({"rows": [{"period_label": 3}]})")), RecordReadError);
}

// Quarter 5 is out of range, quarter 2 has a zero count and "x" is no object, so 2024 keeps
// quarters 1 and 3. The year 2023 has a zero count and takes its quarter down with it, even though
// that quarter counts 2. Year 0 and the bare 7 are skipped, as are the quarters given as text,
// though their year 2021 stays.
TEST(PeriodBucket, ListKeepsNonEmptyYearsEachFollowedByItsQuarters)
{
    const auto list = PeriodBucket::listFromJson(parse(R"({"years": [
        {"year": 2024, "count": 10, "quarters": [
            {"quarter": 1, "count": 4}, {"quarter": 5, "count": 1}, {"quarter": 2, "count": 0},
            "x", {"quarter": "3", "count": "6"}]},
        {"year": 2023, "count": 0, "quarters": [{"quarter": 1, "count": 2}]},
        {"year": 0, "count": 3},
        7,
        {"year": 2022, "quarter": 4, "count": 1},
        {"year": 2022, "quarter": 3, "count": 0},
        {"year": 2021, "count": 2, "quarters": "none"}]})"));
    // An empty quarter marks a bucket for the whole year. An item that carries its own quarter, as
    // in 2022, stands alone without a year bucket before it.
    struct Expected {
        std::int64_t year;
        std::optional<std::int64_t> quarter;
        std::int64_t count;
    } expected[] = {
        {2024, std::nullopt, 10}, {2024, 1, 4}, {2024, 3, 6}, {2022, 4, 1}, {2021, std::nullopt, 2},
    };
    // The sizes must match before the loop, which indexes the expected table by the length of the
    // list.
    ASSERT_EQ(list.size(), std::size(expected));
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].year, expected[i].year) << i;
        EXPECT_EQ(list[i].quarter, expected[i].quarter) << i;
        EXPECT_EQ(list[i].count, expected[i].count) << i;
    }
}

// Accepted are a "years" array or a bare array. The "data" key that the entries reader accepts is
// not looked at here, and other shapes give an empty list instead of throwing.
TEST(PeriodBucket, ListOfOtherShapes)
{
    EXPECT_TRUE(PeriodBucket::listFromJson(parse(R"({"data": [{"year": 2024, "count": 1}]})")).empty());
    EXPECT_TRUE(PeriodBucket::listFromJson(parse(R"({"years": {"year": 2024}})")).empty());
    EXPECT_TRUE(PeriodBucket::listFromJson(parse(R"("2024")")).empty());
    EXPECT_EQ(PeriodBucket::listFromJson(parse(R"([{"year": 2024, "count": 1}])")).size(), 1u);
}

} // namespace
