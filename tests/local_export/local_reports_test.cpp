// The rules of the local report generators that the dossier does not reach, each on the
// smallest dataset that shows it: text order, the numbering gap search, the VAT spread and
// accounts by country, the ledger's account range, the refusals by name, the final mark and
// the amounts no cell may hold.
#include <gtest/gtest.h>

#include <limits>

#include "local_export/generators/local_reports.h"
#include "local_export/generators/report_cells.h"
#include "support/pinned_zone.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// A fiscal year 2024 with its quarters, the entries flagged cached, and what each test adds.
Json baseDossier()
{
    // Tests rely on positions and ids here: the quarters sit at indexes 1 and 2 of the periods, T1
    // (id 11) is locked and T2 (id 12) is open. The one-day periods numbered 0 and 99 overlap the
    // first and last day of the year. Journal 1 has account 2 as its control account; journal 2
    // has none.
    return Json::parse(R"({
      "fiscal_year": {"id": 1, "code": "2024", "starts_on": "2024-01-01", "ends_on": "2024-12-31",
        "periods": [
          {"id": 10, "number": 0, "label": "Ouverture", "starts_on": "2024-01-01", "ends_on": "2024-01-01", "is_locked": true},
          {"id": 11, "number": 1, "label": "T1", "starts_on": "2024-01-01", "ends_on": "2024-03-31", "is_locked": true},
          {"id": 12, "number": 2, "label": "T2", "starts_on": "2024-04-01", "ends_on": "2024-06-30", "is_locked": false},
          {"id": 19, "number": 99, "label": "Clôture", "starts_on": "2024-12-31", "ends_on": "2024-12-31", "is_locked": false}]},
      "entries_cached": true,
      "entries": [],
      "journals": [{"id": 1, "code": "ACH", "label": "Achats", "type": "purchase", "control_account_id": 2},
                   {"id": 2, "code": "OD", "label": "Opérations diverses", "type": "miscellaneous"}],
      "accounts": [{"id": 2, "number": "440000", "label": "Fournisseurs"}]
    })");
}

// One export job over a dataset: the dataset outlives its generator.
struct Job {
    // The language defaults to French, which is why most expected texts are French. Without `from`
    // and `to` the job has no range of its own.
    explicit Job(Json data, std::optional<QString> from = std::nullopt, std::optional<QString> to = std::nullopt,
                 Json params = Json::object(), const QString& lang = u"fr"_s)
        : dataset(std::move(data)), reports(dataset, ExportText(lang), ExportFormats(lang), from, to, std::move(params))
    {}
    // Members are built in the order they are declared, and `reports` is built from `dataset`:
    // swapping the two would hand the generator a dataset not yet constructed. Destruction runs
    // the other way, so the generator goes first.
    LocalDataset dataset;
    LocalReports reports;
};

// The entry has no period, label or status; a test that needs one sets it on the returned object.
// The id and the number are separate, so two entries may share a number.
Json entry(std::int64_t id, std::int64_t journal, std::int64_t number, const char* date, Json lines = Json::array())
{
    return Json{
        {"id", id}, {"journal_id", journal}, {"number", number}, {"entry_date", date}, {"lines", std::move(lines)}};
}

// Amounts are given as texts, which sends them through the readers' text parsing. The line has no
// id, label or VAT fields unless the caller adds them.
Json line(std::int64_t account, const char* debit, const char* credit)
{
    return Json{{"account_id", account}, {"debit", debit}, {"credit", credit}};
}

// Gives the table at `index` among the tables alone, whatever other sections stand between them.
// The reference points into `report`, so the report has to outlive it.
const TableSection& table(const Report& report, std::size_t index = 0)
{
    std::size_t seen = 0;
    for (const auto& section : report.sections)
        if (const auto* t = dynamic_cast<const TableSection*>(section.get()); t && seen++ == index)
            return *t;
    // Throwing fails the calling test with a reason, where returning a reference would need a
    // table that does not exist.
    throw std::out_of_range("no such table");
}

// Gives the first checks section. As with table(), the reference is good for as long as the report
// is.
const ChecksSection& checks(const Report& report)
{
    for (const auto& section : report.sections)
        if (const auto* c = dynamic_cast<const ChecksSection*>(section.get()))
            return *c;
    throw std::out_of_range("no checks");
}

// Declared ahead because the CellView overload just below passes its value on to this one, whose
// body comes later.
QString cellText(const ReportValue& value);
QString cellText(const CellView& value) { return cellText(value.value()); }
QString cellText(const ReportValue& value)
{
    if (const auto* s = std::get_if<QString>(&value))
        return *s;
    if (const auto* d = std::get_if<double>(&value))
        return QString::number(*d, 'f', 2);
    if (const auto* i = std::get_if<std::int64_t>(&value))
        return QString::number(*i);
    return u"<null>"_s;
}

// Turns a refusal into the name of what is missing, and success into "<made>", so one column of a
// case table can expect either. Any other exception passes through and fails the test.
QString missingOf(const std::function<void()>& generate)
{
    try {
        generate();
    } catch (const LocalDataMissing& missing) {
        return missing.missing;
    }
    return u"<made>"_s;
}

// For the tests that need a fixed local time zone: the times without an offset below are expected
// at +01:00 in winter and +02:00 in summer, whatever the machine is set to.
class BrusselsTime : public kvtest::PinnedZoneTest {};

// ---- order -----------------------------------------------------------------------------

TEST(ReportTextOrder, ComparesUtf16CodeUnitsNeverTheLocale)
{
    // U+1F600 is stored as the surrogates D83D DE00, below U+FF5E as code units though above
    // it as a code point.
    EXPECT_LT(compareText(u"\U0001F600"_s, u"\uFF5E"_s), 0);
    // Upper case comes before lower case (0x5A against 0x61), and an accented capital after the
    // whole ASCII alphabet (0xC9 against 0x7A). Account numbers follow the same rule: "4000" comes
    // before "41" because 0 is less than 1 at the second character.
    EXPECT_LT(compareText(u"Z"_s, u"a"_s), 0);
    EXPECT_GT(compareText(u"\u00C9"_s, u"z"_s), 0);
    EXPECT_LT(compareText(u"4000"_s, u"41"_s), 0);
    // The first position that differs decides. The texts tie here, so 2 and 10 are compared as
    // numbers; as texts "10" would come first. In the next line "b" against "a" settles it before
    // 1 and 9 are looked at.
    EXPECT_EQ(compareKeys(SortKey{u"a"_s, std::int64_t(2)}, SortKey{u"a"_s, std::int64_t(10)}), -1);
    EXPECT_EQ(compareKeys(SortKey{u"b"_s, std::int64_t(1)}, SortKey{u"a"_s, std::int64_t(9)}), 1);
}

// The generators' sort ranks the texts of each position once and compares whole numbers:
// the order must stay the one comparison's, ties in the order the items came.
TEST(ReportTextOrder, KeyedSortKeepsTheOneComparisonsOrder)
{
    // Short makers for one key position, a whole number or a text, to keep the case table
    // readable.
    const auto n = [](std::int64_t v) { return SortValue(v); };
    const auto t = [](const char16_t* v) { return SortValue(QString::fromUtf16(v)); };
    struct Case {
        const char* what;
        std::vector<SortKey> keys;
    };
    // What differs between cases is the shape of the keys: ties, mixed kinds, seven positions, and
    // values whose distance overflows 64 bits. In the third case the order is items 4, 2, 1, 3, 0:
    // 4 has the smallest first number, 2 has "w" before "x", 1 and 3 are equal and keep their
    // order, and 0 ends with the larger last number.
    const Case cases[] = {
        {"texts by code units, ties in order",
         {{t(u"～"), n(1)},
          {t(u"😀"), n(1)},
          {t(u"z"), n(2)},
          {t(u"É"), n(0)},
          {t(u"Z"), n(5)},
          {t(u""), n(3)},
          {t(u"z"), n(2)},
          {t(u"z"), n(-7)},
          {t(u"a"), n(INT64_MIN)},
          {t(u"a"), n(INT64_MAX)}}},
        {"numbers and texts mixed at one position: numbers first",
         {{t(u"b"), n(1)}, {n(10), n(1)}, {t(u"a"), n(1)}, {n(-3), n(2)}, {n(10), n(0)}, {t(u"a"), n(0)}}},
        {"wider than the sort's fixed records",
         {{n(1), n(1), n(1), t(u"x"), n(1), n(1), n(2)},
          {n(1), n(1), n(1), t(u"x"), n(1), n(1), n(1)},
          {n(1), n(1), n(1), t(u"w"), n(9), n(9), n(9)},
          {n(1), n(1), n(1), t(u"x"), n(1), n(1), n(1)},
          {n(0), n(5), n(5), t(u"z"), n(5), n(5), n(5)}}},
        {"wide and too far apart to be packed in one number",
         {{n(1), n(1), n(1), t(u"x"), n(1), n(1), n(INT64_MAX)},
          {n(1), n(1), n(1), t(u"x"), n(1), n(1), n(INT64_MIN)},
          {n(1), n(0), n(1), t(u"y"), n(1), n(1), n(0)},
          {n(1), n(1), n(1), t(u"x"), n(1), n(1), n(INT64_MIN)}}},
        {"one value apart from the others", {{t(u"b"), n(7)}, {t(u"a"), n(7)}, {t(u"b"), n(7)}, {t(u"a"), n(6)}}},
        {"an empty text first", {{t(u""), n(2)}, {t(u"a"), n(1)}, {t(u""), n(1)}}},
    };
    for (const Case& c : cases) {
        // The width comes from the first key and holds for the whole case. A new case has to use
        // two or seven positions throughout, since the branch below indexes exactly that many.
        const std::size_t width = c.keys.front().size();
        cells::Keyed<int> keyed(width);
        std::vector<int> expected;
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            const SortKey& k = c.keys[i];
            // The sort takes keys as lists; the cases have two or seven values.
            if (width == 2)
                keyed.add(int(i), {k[0], k[1]});
            else
                keyed.add(int(i), {k[0], k[1], k[2], k[3], k[4], k[5], k[6]});
            expected.push_back(int(i));
        }
        // The reference order: indexes start in the order the items came, and stable_sort leaves
        // equal keys that way. For the case "one value apart" this gives 3, 1, 0, 2: (a,6), (a,7),
        // then the two (b,7) as they came.
        std::stable_sort(expected.begin(), expected.end(),
                         [&](int a, int b) { return compareKeys(c.keys[std::size_t(a)], c.keys[std::size_t(b)]) < 0; });
        EXPECT_EQ(keyed.sorted(), expected) << c.what;
    }
}

TEST(ReportTextOrder, NaturalCompareReadsDigitRunsAsNumbersWhenTheyFit64Bits)
{
    struct Case {
        QString a, b;
        int sign;
    };
    // A result of 0 does not mean identical texts: "007" and "7" both read as 7.
    // 9223372036854775807 is the largest signed 64-bit number; the pairs on either side of that
    // limit must still order by their last digit. A text that is the start of the other comes
    // first.
    const Case cases[] = {
        {u"2"_s, u"10"_s, -1},
        {u"007"_s, u"7"_s, 0},
        {u"54"_s, u"54+55+56+57 (TVA due)"_s, -1},
        {u"59 (TVA d\u00e9ductible)"_s, u"62"_s, -1},
        {u"71/72 (solde)"_s, u"72"_s, -1},
        {u"a2"_s, u"a10"_s, -1},
        {u""_s, u"0"_s, -1},
        // Too long for 64 bits: compared as text, so the leading 9 wins over 1.
        {u"99999999999999999999"_s, u"100"_s, 1},
        {u"9223372036854775807"_s, u"9223372036854775806"_s, 1},
        {u"9223372036854775808"_s, u"9223372036854775809"_s, -1},
        {u"x"_s, u"x1"_s, -1},
    };
    for (const Case& c : cases) {
        // Just the sign is promised, so any positive or negative result is folded to 1 or -1
        // before comparing.
        const int r = naturalCompare(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a.toStdString() << " vs " << c.b.toStdString();
        // Swapping the arguments must flip the sign; a sort using a comparison without that
        // property could give any order.
        const int back = naturalCompare(c.b, c.a);
        EXPECT_EQ((back > 0) - (back < 0), -c.sign) << c.b.toStdString() << " vs " << c.a.toStdString();
    }
}

TEST_F(BrusselsTime, DbDateTimeTakesZonelessValuesAsLocalTime)
{
    struct Case {
        Json value;
        std::optional<QString> expected;
    };
    // Results are in UTC. A bare date is local midnight, which in winter is 23:00 the day before.
    // Fractions of a second are cut, not rounded: 09.987 stays 09. A text that is no date comes
    // back unchanged, and a JSON null gives no value.
    const Case cases[] = {
        {"2024-03-05T14:07:09+01:00", u"2024-03-05 13:07:09"_s},
        {"2024-07-01T10:00:00", u"2024-07-01 08:00:00"_s}, // summer time, +02:00
        {"2024-01-15T09:00:00", u"2024-01-15 08:00:00"_s},
        {"2024-01-15", u"2024-01-14 23:00:00"_s},
        {"2024-03-05T14:07:09.987Z", u"2024-03-05 14:07:09"_s},
        {"not a date", u"not a date"_s},
        {Json(), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dbDateTime(&c.value), c.expected) << c.value.dump();
    // A null pointer, as for a field that is absent, counts the same as a JSON null.
    EXPECT_EQ(dbDateTime(nullptr), std::nullopt);
}

// ---- readers and the amounts no cell may hold ------------------------------------------

TEST(ReportReaders, NonFiniteTextsAreUnreadableAmounts)
{
    struct Case {
        Json value;
        std::int64_t cents;
        bool readable;
    };
    // amountCents() gives 0 for what it cannot read, so `readable` is needed to tell that from a
    // real zero. "12.345" rounds up to 1235 cents, but the number -1.005 is stored as a double
    // slightly closer to zero than written, and rounds to -100.
    const Case cases[] = {
        {"NaN", 0, false},        {"Infinity", 0, false}, {"-Infinity", 0, false}, {"1e400", 0, false},
        {"abc", 0, false},        {Json(), 0, false},     {"12.345", 1235, true},  {-1.005, -100, true},
        {"1234.5", 123450, true}, {"1e300", 0, true}, // finite, but beyond any cent count
    };
    for (const Case& c : cases) {
        EXPECT_EQ(amountCents(&c.value), c.cents) << c.value.dump();
        EXPECT_EQ(decimalOf(c.value).has_value(), c.readable) << c.value.dump();
    }
    // The engine's conversion still refuses them.
    EXPECT_THROW(cents(Json("NaN")), std::range_error);
}

TEST(ReportReaders, IdsTextsAndFlags)
{
    // The checks below address these values by position, so a new one belongs at the end.
    const Json values = Json::parse(R"([12, 12.9, "12", " 7 ", "12a", true, null, "", 1, "1", "true", "yes", 1.0])");
    EXPECT_EQ(idOf(&values[0]), 12);
    // An id may be a number or a text: 12.9 is cut to 12 and "12" is accepted, but "12a" is
    // refused whole, not read as 12. The boolean true is no id, though flagOf() accepts it.
    EXPECT_EQ(idOf(&values[1]), 12);
    EXPECT_EQ(idOf(&values[2]), 12);
    EXPECT_EQ(idOf(&values[4]), std::nullopt);
    EXPECT_EQ(idOf(&values[5]), std::nullopt);
    EXPECT_EQ(idOf(&values[6]), std::nullopt);
    // A null reads as empty text, and nonEmptyText() gives no value for an empty one. The text of
    // 12.9 keeps its decimals, unlike its id.
    EXPECT_EQ(textOfValue(&values[6]), u""_s);
    EXPECT_EQ(nonEmptyText(&values[7]), std::nullopt);
    EXPECT_EQ(textOfValue(&values[1]), u"12.9"_s);
    // A flag is set by true, by 1 or 1.0, and by the texts "1" and "true". Being non-zero or
    // non-empty is not enough: 12 and "yes" in the next loop are both unset.
    for (std::size_t i : {5, 8, 9, 10, 12})
        EXPECT_TRUE(flagOf(&values[i])) << values[i].dump();
    for (std::size_t i : {0, 6, 7, 11})
        EXPECT_FALSE(flagOf(&values[i])) << values[i].dump();
}

// ---- numbering gaps --------------------------------------------------------------------

TEST(ReportNumberingGaps, SortsTheNumbersOnceAndStopsAtTheFiftiethMissing)
{
    struct Case {
        const char* name;
        std::vector<std::int64_t> numbers;
        std::int64_t count, last;
        std::vector<std::int64_t> missing; // empty: no gap reported
    };
    // The first fifty numbers from 1 and, shifted by one, from 2: the lists expected where more
    // than fifty numbers are missing.
    std::vector<std::int64_t> first50(50);
    for (std::int64_t i = 0; i < 50; ++i)
        first50[static_cast<std::size_t>(i)] = i + 1;
    std::vector<std::int64_t> from2(first50);
    for (auto& n : from2)
        n += 1;
    // `count` is the number of entries, with duplicates, zeros and negatives included, and `last`
    // the highest number. With 1 and 122 the missing numbers run from 2 to 121, 120 in all, and
    // the list stops at 51. The last case would need two billion steps if the search did not stop
    // at the fiftieth.
    const Case cases[] = {
        {"holes", {1, 2, 4, 7}, 4, 7, {3, 5, 6}},
        {"dense, unordered", {3, 1, 2}, 3, 3, {}},
        {"duplicates count but are no gap", {1, 1, 2}, 3, 2, {}},
        {"starts at 2", {2, 3}, 2, 3, {1}},
        {"zero and negatives never count", {0, -4, 1, 3}, 4, 3, {2}},
        {"120 missing, 50 shown", {1, 122}, 2, 122, from2},
        {"numbered from two billion", {2000000000, 2000000001}, 2, 2000000001, first50},
    };
    for (const Case& c : cases) {
        Json data = baseDossier();
        // Ids come from the position, so two entries with the same number remain two entries. All
        // go to journal 2, which is why the finding is expected under "OD".
        for (std::size_t i = 0; i < c.numbers.size(); ++i)
            data["entries"].push_back(entry(static_cast<std::int64_t>(i + 1), 2, c.numbers[i], "2024-02-01"));
        Job job(std::move(data));
        const auto findings = job.reports.consistency();
        // A journal without missing numbers gets no finding, so there is no count or last number
        // to compare.
        if (c.missing.empty()) {
            EXPECT_TRUE(findings.gaps.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(findings.gaps.size(), 1u) << c.name;
        EXPECT_EQ(findings.gaps[0].journal, u"OD"_s) << c.name;
        EXPECT_EQ(findings.gaps[0].count, c.count) << c.name;
        EXPECT_EQ(findings.gaps[0].last, c.last) << c.name;
        EXPECT_EQ(findings.gaps[0].missing, c.missing) << c.name;
    }
}

TEST(ReportNumberingGaps, CheckTextPadsNumbersAndKeepsOnlyTheBooksJournals)
{
    Json data = baseDossier();
    for (std::int64_t n : {1, 2, 4, 7})
        data["entries"].push_back(entry(n, 2, n, "2024-02-01"));
    // ACH starts at 2 and misses 1. Its entry is added after those of OD, yet the expected text
    // has ACH first, so the journals are not listed in the order of their entries.
    data["entries"].push_back(entry(20, 1, 2, "2024-02-01"));
    Job job(std::move(data));
    // Without a list of journals the check covers them all; with just ACH, below, the gap in OD is
    // left out. The numbering check is the third item, and its numbers are padded to six digits.
    const auto all = job.reports.bookChecks(std::nullopt, true, {}, 0, 0);
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[2].ok, false);
    EXPECT_EQ(all[2].detail, u"Journal ACH : numéros manquants 000001 (dernier numéro 000002) ; "
                             u"Journal OD : numéros manquants 000003, 000005, 000006 (dernier numéro 000007)"_s);
    const auto purchases = job.reports.bookChecks(QStringList{u"ACH"_s}, true, {}, 0, 0);
    EXPECT_EQ(purchases[2].detail, u"Journal ACH : numéros manquants 000001 (dernier numéro 000002)"_s);
    // The fifth item has no verdict: it informs, and neither passes nor fails.
    EXPECT_EQ(purchases[4].ok, std::nullopt);
    // The integrity facts cover the whole dossier. missing_numbers has one element per journal
    // with a gap: two here, though four numbers are missing (1 in ACH; 3, 5 and 6 in OD).
    const Json facts = job.reports.dossierIntegrity();
    EXPECT_FALSE(facts["continuous_numbering"].get<bool>());
    EXPECT_EQ(facts["missing_numbers"].size(), 2u);
}

TEST(ReportPeriodChecks, DatesAgainstPeriodAndFiscalYear)
{
    Json data = baseDossier();
    // Entries are numbered by their id, so the labels expected below can be matched to the entry
    // that caused them.
    const auto dated = [](std::int64_t id, const char* date, Json period) {
        Json e = entry(id, 2, id, date);
        e["period_id"] = std::move(period);
        return e;
    };
    data["entries"].push_back(dated(1, "2024-04-01", 11));     // one day after its quarter
    data["entries"].push_back(dated(2, "2025-01-02", 12));     // after its quarter and the year
    data["entries"].push_back(dated(3, "2024-06-30", 10));     // the opening period is never compared
    data["entries"].push_back(dated(4, "2023-12-31", Json())); // no period, before the year
    data["fiscal_year"]["periods"].push_back(Json{{"id", 13}, {"number", 3}, {"label", "T3"}});
    data["entries"].push_back(dated(5, "2024-08-01", 13)); // a period without dates matches
    Job job(std::move(data));
    const auto findings = job.reports.consistency();
    // The label has the journal code, the fiscal year and the padded number. Entry 2 is dated in
    // 2025 and is still labelled 2024.
    EXPECT_EQ(findings.mismatches, (QStringList{u"OD 2024/000001"_s, u"OD 2024/000002"_s}));
    // The two counts overlap without being the same: entry 2 is in both, entry 1 is a period
    // mismatch inside the year, and entry 4 is outside the year but has no period to contradict.
    EXPECT_EQ(findings.outside, 2);
    const Json facts = job.reports.dossierIntegrity();
    EXPECT_EQ(facts["period_mismatches"], 2);
    EXPECT_EQ(facts["entries_outside_fiscal_year"], 2);
    // Periods 0 and 99 are not counted: the three are T1, T2 and the T3 added above. T1 is the one
    // counted as locked, although the opening period is locked too.
    EXPECT_EQ(facts["periods_total"], 3);
    EXPECT_EQ(facts["periods_locked"], 1);
}

// ---- VAT -------------------------------------------------------------------------------

TEST(ReportVatSpread, RoundsHalfAwayAndTheHeaviestRateTakesTheDifference)
{
    struct Case {
        std::int64_t total;
        std::vector<double> weights;
        std::vector<std::int64_t> shares;
    };
    // Apart from the last case the shares add up to the total exactly, which rounding each one
    // alone does not ensure: 1 over two equal weights gives 0.5 twice, rounded to 1 and 1, one
    // cent too many. Equal weights count as heaviest in the order met, so the first becomes 0.
    const Case cases[] = {
        {1000, {600, 2100}, {222, 778}},    // 222.2 and 777.8
        {1001, {600, 2100}, {222, 779}},    // 222.4 and 778.6
        {1, {600, 600}, {0, 1}},            // both round to 1: the first met gives one back
        {-1001, {600, 2100}, {-222, -779}}, // a credit note mirrors the invoice
        {1000, {2100, 600}, {778, 222}},    // the order met does not change the shares
        {500, {0, 0}, {0, 0}},              // no weight: nothing spread
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocalReports::spreadVat(c.total, c.weights), c.shares) << c.total;
}

TEST(ReportVatSpread, RateLabels)
{
    // The label is the same whether the rate is a number or a text, and has no trailing zeros, so
    // 21, 21.0 and "21.00" fall under one heading. Unreadable and null rates become "0". More than
    // two decimals are rounded, 6.125 to "6.13".
    const Json rates = Json::parse(R"([21, 21.0, "21.00", 5.5, "5.50", 0, "abc", 12, null, 6.125])");
    const QStringList expected{u"21"_s, u"21"_s, u"21"_s, u"5.5"_s, u"5.5"_s,
                               u"0"_s,  u"0"_s,  u"12"_s, u"0"_s,   u"6.13"_s};
    for (std::size_t i = 0; i < rates.size(); ++i)
        EXPECT_EQ(LocalReports::rateLabel(&rates[i]), expected[static_cast<qsizetype>(i)]) << rates[i].dump();
}

// One purchase of 100.00 at 21 % whose VAT lines sit on the accounts of the country's rules.
TEST(ReportVatRegister, VatAccountsFollowTheCountryPack)
{
    struct Case {
        const char* pack;
        const char* vatAccount;
        QString vat, deductible, other;
    };
    const Case cases[] = {
        {"BE", "411000", u"21.00"_s, u"21.00"_s, u"<none>"_s},
        {"BE", "640200", u"21.00"_s, u"0.00"_s, u"<none>"_s}, // not deductible, still VAT
        {"FR", "445660", u"21.00"_s, u"21.00"_s, u"<none>"_s},
        {"LU", "421000", u"21.00"_s, u"21.00"_s, u"<none>"_s},
        {"LU", "461000", u"21.00"_s, u"0.00"_s, u"<none>"_s},
        {"LU", "411000", u"0.00"_s, u"0.00"_s, u"21.00"_s}, // Belgian prefix means nothing there
        {"FR", "640200", u"0.00"_s, u"0.00"_s, u"21.00"_s},
    };
    for (const Case& c : cases) {
        Json data = baseDossier();
        data["company"] = Json{{"country_pack", c.pack}};
        data["accounts"].push_back(Json{{"id", 3}, {"number", c.vatAccount}, {"label", "TVA"}});
        data["accounts"].push_back(Json{{"id", 4}, {"number", "610000"}, {"label", "Services"}});
        data["vat_codes"] = Json::parse(R"([{"id": 1, "code": "A21", "rate": 21}])");
        // Just this line has a VAT code and a base; the VAT line is recognised by its account
        // number. The third line is on the purchase journal's control account and gives the total
        // of 121.00.
        Json base = line(4, "100.00", "0.00");
        base["vat_base"] = "100.00";
        base["vat_code_id"] = 1;
        data["entries"].push_back(
            entry(1, 1, 1, "2024-02-01", Json::array({base, line(3, "21.00", "0.00"), line(2, "0.00", "121.00")})));
        Job job(std::move(data));
        const Report report = job.reports.journalBook(u"purchases"_s);
        const TableSection& reg = table(report);
        // Columns: date, piece, reference, supplier, VAT number, base 21, [VAT 21], [other], total, deductible.
        QStringList labels;
        for (const ReportColumn& column : reg.columns)
            labels.append(column.label);
        // The VAT and "Divers" columns exist just when something falls in them, which moves the
        // columns after them. They are therefore found by label, with -1 for absent, and the total
        // and deductible amounts are counted from the end.
        const qsizetype vatColumn = labels.indexOf(u"TVA 21 %"_s);
        const qsizetype otherColumn = labels.indexOf(u"Divers"_s);
        const ReportRowView row = reg.rows.front();
        EXPECT_EQ(cellText(row.cells[5]), u"100.00"_s) << c.pack << c.vatAccount;
        EXPECT_EQ(vatColumn < 0 ? u"0.00"_s : cellText(row.cells[static_cast<std::size_t>(vatColumn)]), c.vat)
            << c.pack << c.vatAccount;
        EXPECT_EQ(otherColumn < 0 ? u"<none>"_s : cellText(row.cells[static_cast<std::size_t>(otherColumn)]), c.other)
            << c.pack << c.vatAccount;
        EXPECT_EQ(cellText(row.cells.back()), c.deductible) << c.pack << c.vatAccount;
        EXPECT_EQ(cellText(row.cells[row.cells.size() - 2]), u"121.00"_s) << c.pack << c.vatAccount;
    }
}

TEST(ReportVatRegister, CarryMapsHoldTheRunningColumnTotals)
{
    Json data = baseDossier();
    data["accounts"].push_back(Json{{"id", 4}, {"number", "610000"}, {"label", "Services"}});
    for (std::int64_t n : {1, 2})
        data["entries"].push_back(
            entry(n, 1, n, "2024-02-01", Json::array({line(4, "10.00", "0"), line(2, "0", "10.00")})));
    Job job(std::move(data));
    const Report report = job.reports.journalBook(u"purchases"_s);
    const TableSection& reg = table(report);
    // `carry` is a column number, and the keys of a row's carry map are column numbers too, so
    // both have to move when a column is added before them.
    ASSERT_EQ(reg.carry, 3);
    // No base column: other amounts, total, deductible from column 5.
    ASSERT_TRUE(reg.rows[1].carry);
    // The map includes its own row: after two purchases of 10.00 the second row holds 20.00. No
    // line is on a VAT account, so the deductible column stays at 0.00.
    EXPECT_EQ(*reg.rows[1].carry, (std::map<int, ReportValue>{{5, 20.0}, {6, 20.0}, {7, 0.0}}));
    EXPECT_FALSE(reg.rows.back().carry);
    const TableSection& journal = table(report, 1);
    EXPECT_EQ(journal.carry, 4);
    // In the journal's own table every kind of row has a map except the total row.
    for (const ReportRowView row : journal.rows)
        EXPECT_EQ(row.carry.has_value(), row.kind != u"total") << row.kind.toStdString();
}

// ---- general ledger --------------------------------------------------------------------

TEST(ReportGeneralLedger, UpperBoundTakesEveryNumberStartingWithIt)
{
    Json data = baseDossier();
    std::int64_t id = 10;
    // The accounts are added out of order, so the expected list also shows the sorting. Up to "60"
    // means text order plus everything that begins with it: "5999" is below it, "60999" begins
    // with it, and "61" is out.
    for (const char* number : {"5999", "6000", "6099", "60999", "61", "600"}) {
        data["accounts"].push_back(Json{{"id", id}, {"number", number}, {"label", number}});
        data["entries"].push_back(entry(id, 2, id, "2024-02-01", Json::array({line(id, "1.00", "0")})));
        ++id;
    }
    Job job(std::move(data), std::nullopt, std::nullopt, Json{{"account_to", "60"}});
    const Report report = job.reports.generalLedger();
    QStringList groups;
    for (const ReportRowView row : table(report).rows)
        if (row.kind == u"group")
            groups.append(std::get<QStringView>(row.cells[0]).toString().section(u' ', 0, 0));
    EXPECT_EQ(groups, (QStringList{u"5999"_s, u"600"_s, u"6000"_s, u"6099"_s, u"60999"_s}));
    EXPECT_EQ(report.subtitle, u"Comptes \u2026 à 60"_s);
    // With a range the balance check is left out: the numbering and periods checks remain.
    EXPECT_EQ(checks(report).items.size(), 2u);
}

// A line whose account is neither indexed nor embedded has the empty number: one group,
// before every numbered account, and not runs of it between the runs of the first account.
// Ids spread over more than 64 bits sort the same way as small ones.
TEST(ReportGeneralLedger, LinesWithoutAnAccountMakeOneGroupFirst)
{
    Json data = baseDossier();
    data["accounts"].push_back(Json{{"id", 3}, {"number", "100000"}, {"label", "Capital"}});
    // Dated in turns: unknown account, account 100000, unknown account, account 100000.
    data["entries"].push_back(entry(1, 2, 1, "2024-03-01", Json::array({line(99, "1.00", "0")})));
    data["entries"].push_back(entry(2, 2, 2, "2024-03-02", Json::array({line(3, "2.00", "0")})));
    data["entries"].push_back(entry(3, 2, 3, "2024-03-03", Json::array({line(98, "3.00", "0")})));
    data["entries"].push_back(entry(4, 2, 4, "2024-03-04", Json::array({line(3, "4.00", "0")})));
    enum Variant { plain, emptyNumber, wideIds };
    // Each variant works on its own copy of the data, so what one changes does not reach the next.
    // All three must show the same order.
    for (const Variant variant : {plain, emptyNumber, wideIds}) {
        SCOPED_TRACE(int(variant));
        Json withAccounts = data;
        if (variant == emptyNumber) { // an indexed account numbered "" joins the unknown ones
            withAccounts["accounts"].push_back(Json{{"id", 4}, {"number", ""}, {"label", "Sans numéro"}});
            withAccounts["entries"].push_back(entry(5, 2, 5, "2024-03-05", Json::array({line(4, "5.00", "0")})));
        }
        if (variant == wideIds) {
            std::int64_t lineId = std::numeric_limits<std::int64_t>::max();
            for (Json& e : withAccounts["entries"]) {
                // Four entries give ids from -1 to -4 times 10^18, which fit 64 bits; from a tenth
                // entry on, the product would overflow. The ids now fall while the dates rise, so
                // rows that still follow the dates show that the date goes before the id.
                e["id"] = -e["id"].get<std::int64_t>() * 1000000000000000000LL;
                e["lines"][0]["id"] = lineId;
                // Line ids alternate between the largest 64-bit number and its negative, so the
                // distance between two of them does not fit 64 bits.
                lineId = -lineId;
            }
        }
        Job job(withAccounts);
        const Report report = job.reports.generalLedger();
        QStringList shown;
        for (const ReportRowView row : table(report).rows)
            if (row.kind == u"group" || row.kind.isEmpty() || row.kind == u"sub")
                shown.append(row.kind + u':' + cellText(row.kind == u"group" ? row.cells[0] : row.cells[6]));
        // The first group's heading has neither number nor label, even in the variant where an
        // account labelled "Sans numéro" joins it. Its subtotal is 1.00 + 3.00 = 4.00, or 9.00
        // with the added 5.00; account 100000 has 2.00 + 4.00 = 6.00.
        QStringList expected{u"group: \u00b7 "_s, u":1.00"_s, u":3.00"_s};
        if (variant == emptyNumber)
            expected.append(u":5.00"_s);
        expected += {variant == emptyNumber ? u"sub:9.00"_s : u"sub:4.00"_s, u"group:100000 \u00b7 Capital"_s,
                     u":2.00"_s, u":4.00"_s, u"sub:6.00"_s};
        EXPECT_EQ(shown, expected);
    }
}

// The ledger sorts on places worked out once per job (account numbers and dates in text
// order) and shows the labels the views kept: the same rows as the texts themselves give.
TEST(ReportGeneralLedger, RowsFollowTheTextOrderAndShowEachLinesLabel)
{
    Json data = baseDossier();
    std::int64_t id = 10;
    for (const char* number : {"9", "10", "1A", "100", "\u00e9"})
        data["accounts"].push_back(Json{{"id", id++}, {"number", number}, {"label", number}});
    // A null label leaves the key out of the line altogether, while an empty text is stored as
    // such; both cases are needed to test the fallback to the entry's label.
    const auto labelled = [](std::int64_t account, Json label) {
        Json l = line(account, "1.00", "0");
        if (!label.is_null())
            l["label"] = std::move(label);
        return l;
    };
    // Accounts 10 to 14 are numbered "9", "10", "1A", "100" and "é". Entry 5 comes first in the
    // list but is dated later; entry 3 has no label of its own; a label of a lone byte order
    // mark is no label.
    Json later = entry(5, 2, 5, "2024-03-02", Json::array({labelled(10, "Dernier")}));
    later["label"] = "Pièce cinq";
    data["entries"].push_back(later);
    Json noLabel = entry(3, 2, 3, "2024-03-01", Json::array({labelled(11, nullptr), labelled(10, "")}));
    data["entries"].push_back(noLabel);
    Json mixed = entry(4, 2, 4, "2024-03-01",
                       Json::array({labelled(10, "D\u00e9tail \u20ac"), labelled(10, 42), labelled(14, "x"),
                                    labelled(12, "\ufeff"), labelled(13, "13")}));
    mixed["label"] = "Écriture";
    data["entries"].push_back(mixed);
    data["entries"].push_back(entry(6, 2, 6, "2024-02-15", Json::array({labelled(10, "Avant")})));
    data["entries"].push_back(entry(7, 2, 7, "2024-03-03", Json::array({labelled(10, "Après")})));

    struct Case {
        std::optional<QString> from, to;
        QStringList rows;
    };
    // Accounts in text order: 10, 100, 1A, 9, é. Within account 9 the dates come first, then the
    // entries, then the lines as listed. The label 42 is a number shown as text, and the byte
    // order mark on 1A gives way to the entry's "Écriture".
    const QStringList all{u"10:2024-03-01:"_s,     u"100:2024-03-01:13"_s,    u"1A:2024-03-01:Écriture"_s,
                          u"9:2024-02-15:Avant"_s, u"9:2024-03-01:"_s,        u"9:2024-03-01:Détail €"_s,
                          u"9:2024-03-01:42"_s,    u"9:2024-03-02:Dernier"_s, u"9:2024-03-03:Après"_s,
                          u"é:2024-03-01:x"_s};
    const std::vector<Case> cases{
        {std::nullopt, std::nullopt, all},
        // Bounds that no entry is dated on, and bounds that some are.
        {u"2024-02-16"_s, u"2024-03-02"_s, all.mid(0, 3) + all.mid(4, 4) + all.mid(9)},
        {u"2024-03-02"_s, u"2024-03-02"_s, {u"9:2024-03-02:Dernier"_s}},
        {u"2024-03-04"_s, u"2024-12-31"_s, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString(c.from.value_or(u"-"_s) + u' ' + c.to.value_or(u"-"_s)).toStdString());
        Job job(data, c.from, c.to);
        const Report report = job.reports.generalLedger();
        QStringList shown;
        QString account;
        for (const ReportRowView row : table(report).rows) {
            // A movement row does not repeat its account, so the number is remembered from the
            // group row above it.
            if (row.kind == u"group")
                account = std::get<QStringView>(row.cells[0]).toString().section(u' ', 0, 0);
            else if (row.kind.isEmpty())
                shown.append(account + u':' + cellText(row.cells[0]) + u':' + cellText(row.cells[3]));
        }
        EXPECT_EQ(shown, c.rows);
    }
    // The views' label is the line's `label`, its own or else its entry's.
    Job job(data);
    // Each line offers its label twice, as a kept view and as a text worked out from the data; the
    // two must agree for every line of the job.
    for (const LedgerLine& l : job.reports.allLines())
        EXPECT_EQ(l.labelText().toString(), l.label()) << l.lineId();
}

TEST(ReportGeneralLedger, MidYearStartBringsBalancesForward)
{
    Json data = baseDossier();
    data["accounts"].push_back(Json{{"id", 3}, {"number", "550000"}, {"label", "Banque"}});
    data["accounts"].push_back(Json{{"id", 4}, {"number", "610000"}, {"label", "Services"}});
    data["accounts"].push_back(Json{{"id", 5}, {"number", "700000"}, {"label", "Ventes"}});
    // Before the start: 550000 moves to 30.00, 700000 nets to zero; in range: 610000 only.
    data["entries"].push_back(
        entry(1, 2, 1, "2024-01-10", Json::array({line(3, "30.00", "0"), line(5, "0", "30.00")})));
    data["entries"].push_back(
        entry(2, 2, 2, "2024-01-20", Json::array({line(5, "30.00", "0"), line(2, "0", "30.00")})));
    data["entries"].push_back(entry(3, 2, 3, "2024-03-01", Json::array({line(4, "5.00", "0"), line(2, "0", "5.00")})));
    Job job(std::move(data), u"2024-02-01"_s, u"2024-12-31"_s);
    const Report report = job.reports.generalLedger();
    const TableSection& t = table(report);
    QStringList shape;
    for (const ReportRowView row : t.rows)
        shape.append(row.kind + u':' + cellText(row.cells.size() > 8 ? row.cells[8] : row.cells[0]));
    // 440000 brings forward -30.00 and moves by -5.00 to -35.00. 550000 is listed for its balance
    // alone, with no movement in range, and 610000 for its movement alone, starting from 0.00.
    // 700000 has neither and is left out. The total is -35.00 + 30.00 + 5.00 = 0.00.
    EXPECT_EQ(shape,
              (QStringList{u"group:440000 · Fournisseurs"_s, u"muted:-30.00"_s, u":-35.00"_s, u"sub:-35.00"_s,
                           u"group:550000 · Banque"_s, u"muted:30.00"_s, u"sub:30.00"_s, u"group:610000 · Services"_s,
                           u"muted:0.00"_s, u":5.00"_s, u"sub:5.00"_s, u"total:0.00"_s}));
}

// ---- VAT summary, declarations, listing ------------------------------------------------

Json vatQuarters()
{
    // The three quarters differ in what they hold: T1 has a declaration, T2 just a preview, T3 no
    // figures. Grids mix texts and numbers, and grid 71 of T1 holds 999, which does not follow
    // from its grids 54 and 59.
    Json data = baseDossier();
    data["vat_declarations"] = Json::parse(R"({"periods": [
      {"label": "T1", "starts_on": "2024-01-01", "ends_on": "2024-03-31",
       "declaration": {"id": 1, "ends_on": "2024-03-31", "status": "submitted",
                       "grids": {"01": "1000.00", "03": 2000, "54": "480.90", "59": 1200, "71": 999}}},
      {"label": "T2", "starts_on": "2024-04-01", "ends_on": "2024-06-30",
       "preview": {"grids": {"54": 1000}, "warnings": ["w2"]}},
      {"label": "T3", "starts_on": "2024-07-01", "ends_on": "2024-09-30"}]})");
    return data;
}

TEST(ReportVatSummary, RangeCoverageAndBalanceGrids)
{
    struct Case {
        const char* from;
        const char* to;
        QString outcome;
    };
    // A range has to start and end on the bounds of VAT periods, since a quarter's figures cannot
    // be divided into months. Only when it does are the figures of each quarter looked for; a
    // quarter without a declaration or preview then gives the other refusal.
    const Case cases[] = {
        {"2024-01-01", "2024-03-31", u"<made>"_s},
        {"2024-01-01", "2024-06-30", u"<made>"_s},
        {"2024-01-01", "2024-01-31", u"vat-declarations:range"_s}, // a month inside a quarter
        {"2024-01-01", "2024-05-31", u"vat-declarations:range"_s}, // ends inside the second
        {"2024-02-01", "2024-06-30", u"vat-declarations:range"_s},
        {"2024-01-01", "2024-09-30", u"vat-declarations:period"_s}, // T3 has no figures
    };
    for (const Case& c : cases) {
        Job job(vatQuarters(), QString::fromLatin1(c.from), QString::fromLatin1(c.to));
        EXPECT_EQ(missingOf([&] { job.reports.vatSummary(); }), c.outcome) << c.from << " " << c.to;
    }
    Job half(vatQuarters(), u"2024-01-01"_s, u"2024-06-30"_s);
    const Report report = half.reports.vatSummary();
    QHash<QString, QString> grids;
    for (const ReportRowView row : table(report).rows)
        if (row.cells.size() == 3)
            grids.insert(std::get<QStringView>(row.cells[0]).toString(), cellText(row.cells[2]));
    // The quarters are added up, declaration and preview alike: 480.90 + 1000.00. Grids 71 and 72
    // exclude each other: one has the amount to pay and the other stays at 0.00.
    EXPECT_EQ(grids[u"54"_s], u"1480.90"_s);
    // Due 1480.90 against deductible 1200.00: 71 is recomputed whatever the declaration said.
    EXPECT_EQ(grids[u"71"_s], u"280.90"_s);
    EXPECT_EQ(grids[u"72"_s], u"0.00"_s);
    const auto& items = checks(report).items;
    ASSERT_EQ(items.size(), 4u);
    // Theoretical VAT 480.00 against 1480.90: more than one euro apart.
    EXPECT_EQ(items[0].ok, false);
    // The fourth item repeats the warnings that came with a quarter's preview.
    EXPECT_EQ(items[3].detail, u"w2"_s);

    Job quarter(vatQuarters(), u"2024-01-01"_s, u"2024-03-31"_s);
    EXPECT_EQ(checks(quarter.reports.vatSummary()).items[0].ok, true); // 480.90 within a euro of 480.00
}

TEST_F(BrusselsTime, DeclarationChoiceAndFinalMark)
{
    Json data = vatQuarters();
    // A second list, with a declaration from before the fiscal year. The record that is a plain
    // text has to be passed over without an error.
    data["vat_periods_all"] = Json::parse(R"([
      {"label": "T4 2023", "declaration": {"id": 7, "ends_on": "2023-12-31", "status": "draft", "period_type": "yearly"}},
      {"label": "X", "declaration": "not a record"}])");
    // Captures `data` by reference while each job takes a copy, so the change made to it further
    // down is seen by the calls after it and by none before.
    const auto chosen = [&](Json params) {
        Job job(data, std::nullopt, std::nullopt, std::move(params));
        return job.reports.vatDeclaration();
    };
    // Without a declaration_id the declaration comes from the fiscal year's own periods, T1 here,
    // and not from the longer list.
    EXPECT_EQ(chosen(Json::object()).subtitle, u"Période T1 ( au 31/03/2024)"_s);
    // The id may be given as text or as number, and is also looked up in the longer list. The
    // draft is marked not final and the submitted one, id 1 below, final; an id found nowhere is
    // refused by name.
    const Report draft = chosen(Json{{"declaration_id", "7"}});
    EXPECT_EQ(draft.finalMark, false);
    const auto& pairs = static_cast<const KeyValueSection&>(*draft.sections.front()).pairs;
    EXPECT_EQ(pairs[1].value, u"exports.vat_regime.yearly"_s);
    EXPECT_EQ(pairs[3].value, std::nullopt);
    EXPECT_EQ(chosen(Json{{"declaration_id", 1}}).finalMark, true);
    EXPECT_EQ(missingOf([&] { chosen(Json{{"declaration_id", 12345}}); }), u"vat-declaration"_s);

    // A present validation time that does not parse fails the report; it is no missing data.
    data["vat_declarations"]["periods"][0]["declaration"]["validated_at"] = "yesterday";
    EXPECT_THROW(chosen(Json::object()), std::runtime_error);
}

TEST(ReportCustomerListing, YearAndFlags)
{
    Json data = baseDossier();
    // The three clients cover the forms of the flag, "true", false and 1, and an amount that
    // cannot be read on a client that is declared.
    data["client_listing"] = Json::parse(R"({"year": "2024", "clients": [
      {"vat_number": "BE1", "name": "A", "turnover": "250.01", "vat": "52.50", "declare": "true"},
      {"vat_number": "BE2", "name": "B", "turnover": 900, "vat": 189, "declare": false},
      {"vat_number": "BE3", "name": "C", "turnover": "Infinity", "vat": "x", "declare": 1}]})");
    Job job(data);
    const Report report = job.reports.customerListing();
    const TableSection& t = table(report);
    ASSERT_EQ(t.rows.size(), 4u);
    // Clients to declare are numbered on their own: the second is muted and has no number, so the
    // third gets 2 and not 3.
    EXPECT_EQ(t.rows[0].cells[0], ReportValue(std::int64_t(1)));
    EXPECT_EQ(t.rows[0].cells[3], ReportValue(250.01));
    EXPECT_EQ(t.rows[1].kind, u"muted"_s);
    EXPECT_TRUE(isNull(t.rows[1].cells[0]));
    EXPECT_EQ(t.rows[2].cells[0], ReportValue(std::int64_t(2)));
    EXPECT_EQ(t.rows[2].cells[3], ReportValue(std::int64_t(0))); // unreadable: the whole number 0
    // The total counts and adds the declared clients alone: two of them, 250.01 + 0, without the
    // 900 of the muted one.
    EXPECT_EQ(t.rows[3].cells[2], ReportValue(u"Total à reprendre (2 clients)"_s));
    EXPECT_EQ(t.rows[3].cells[3], ReportValue(250.01));
    EXPECT_EQ(t.rows[3].cells[4], ReportValue(52.5));
    // The listing holds one year. Asking for another one is refused as missing data instead of
    // being answered with the year at hand.
    Job other(data, std::nullopt, std::nullopt, Json{{"year", "2023"}});
    EXPECT_EQ(missingOf([&] { other.reports.customerListing(); }), u"client-listing"_s);
    // Without a requested year the end of the fiscal year gives it; once that date is gone there
    // is no year to match the listing with. The earlier jobs have copies of their own.
    data["fiscal_year"].erase("ends_on");
    Job noEnd(data);
    EXPECT_EQ(missingOf([&] { noEnd.reports.customerListing(); }), u"client-listing"_s);
}

// ---- trial balance ---------------------------------------------------------------------

TEST(ReportTrialBalance, TextOrderClassesAndResult)
{
    // An account's class is the first character of its number, so the account with an empty number
    // has a class with an empty name, which comes first. The ids 20 to 25 used in the entry follow
    // the order of this list.
    Json data = baseDossier();
    std::int64_t id = 20;
    for (const char* number : {"2", "100", "10", "6000", "7000", ""}) {
        data["accounts"].push_back(Json{{"id", id}, {"number", number}, {"label", number}});
        ++id;
    }
    data["entries"].push_back(entry(1, 2, 1, "2024-02-01",
                                    Json::array({line(20, "1", "0"), line(21, "1", "0"), line(22, "0", "2"),
                                                 line(23, "300", "0"), line(24, "0", "500"), line(25, "200", "0")})));
    // Nets to zero before the start: left out.
    data["entries"].push_back(entry(2, 2, 2, "2024-01-05", Json::array({line(2, "7", "0"), line(2, "0", "7")})));
    Job job(std::move(data), u"2024-02-01"_s, u"2024-12-31"_s);
    const Report report = job.reports.trialBalance();
    QStringList order;
    for (const ReportRowView row : table(report).rows)
        order.append(
            row.kind + u':'
            + std::get<QStringView>(row.cells[row.kind == u"group" ? 0 : (row.kind.isEmpty() ? 0 : 1)]).toString());
    // Within class 1, "10" comes before "100" although it was added later. There is no class 4:
    // the one account it would hold nets to zero before the start and has no movement after.
    EXPECT_EQ(order, (QStringList{u"group:Classe "_s, u":"_s, u"sub:Total classe "_s, u"group:Classe 1"_s, u":10"_s,
                                  u":100"_s, u"sub:Total classe 1"_s, u"group:Classe 2"_s, u":2"_s,
                                  u"sub:Total classe 2"_s, u"group:Classe 6"_s, u":6000"_s, u"sub:Total classe 6"_s,
                                  u"group:Classe 7"_s, u":7000"_s, u"sub:Total classe 7"_s, u"total:Total général"_s}));
    // The result is class 7 less class 6: 500 - 300 = 200, a profit. The 200 on the account
    // without a number balances the entry but belongs to neither class.
    EXPECT_EQ(checks(report).items[1].detail, u"200,00 EUR (bénéfice)"_s);
}

// A corrupt amount is never counted as nothing: the ledger and the balance would still say
// they balance. Each of their layouts stops, naming the entry and the value.
TEST(ReportCorruptAmounts, StopTheLedgerAndTheTrialBalanceNamingTheEntry)
{
    // The values fail in different ways: not finite, finite but too large for a count of cents,
    // and a decimal comma. 1e300 is given both as text and as number, since the two are read
    // differently; amountCents() alone would make it 0.
    const Json corrupt[] = {Json("NaN"),   Json("Infinity"), Json("-Infinity"), Json("1e400"),
                            Json("1e300"), Json(1e300),      Json("12,50")};
    for (const Json& value : corrupt) {
        SCOPED_TRACE(value.dump());
        Json data = baseDossier();
        Json bad = line(2, "0", "0");
        bad["credit"] = value;
        data["entries"].push_back(entry(1, 2, 7, "2024-02-01", Json::array({line(2, "10", "0"), bad})));
        for (const char* code : {"general-ledger", "trial-balance"}) {
            SCOPED_TRACE(code);
            // Each layout gets a new job, so neither can pass or fail on something the other left
            // behind.
            for (const bool csv : {false, true}) {
                Job job(data);
                try {
                    if (csv)
                        job.reports.legacyCsv(QString::fromLatin1(code));
                    else
                        job.reports.report(QString::fromLatin1(code));
                    // Reached only when no exception was thrown. It records the failure and lets
                    // the remaining values and layouts run.
                    ADD_FAILURE() << "made with a corrupt amount";
                } catch (const LocalDataCorrupt& e) {
                    EXPECT_EQ(e.key, u"lx.corrupt_amount"_s);
                    // The entry is named by journal and padded number, not by its id of 1. The
                    // value is just required to be present, as its form changes from case to case.
                    EXPECT_EQ(e.args.value(u"entry"_s), u"OD 000007"_s);
                    EXPECT_FALSE(e.args.value(u"value"_s).isEmpty());
                }
            }
        }
    }
}

// ---- refusals by name ------------------------------------------------------------------

TEST(ReportRefusals, EachNamesItsTable)
{
    // The moments the tables were stored. A balance is one of the day it was stored, so a report
    // up to an earlier day cannot be made from it, while one up to that same day can.
    const Json stamps = Json{{"tp_balance_customer", "2024-06-15T10:00:00Z"},
                             {"aged_supplier", "2024-06-15T23:30:00Z"},
                             {"accounts", "2024-06-15T10:00:00Z"},
                             {"third_parties", "2024-06-15T10:00:00Z"}};
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
        const char* code;
        std::optional<QString> to;
        QString missing;
    };
    // Each change breaks one thing in a dataset that is otherwise complete. Some forms matter:
    // entries_cached set to the number 1 does not count as true, is_closed as the text "1" does,
    // and documents set to null count as absent. The ":to" and ":closed" endings tell a table that
    // does not fit the request from one that is absent.
    const Case cases[] = {
        {"no fiscal year", [](Json& d) { d.erase("fiscal_year"); }, "general-ledger", {}, u"fiscal_year"_s},
        {"entries not cached", [](Json& d) { d["entries_cached"] = 1; }, "trial-balance", {}, u"entries"_s},
        {"balance cached later", [](Json&) {}, "customer-balance", u"2024-06-14"_s,
         u"third-party-balance/customer:to"_s},
        {"balance cached that day", [](Json&) {}, "customer-balance", u"2024-06-15"_s, u"<made>"_s},
        {"no supplier balance", [](Json&) {}, "supplier-balance", {}, u"third-party-balance/supplier"_s},
        {"aged cached later", [](Json&) {}, "aged-suppliers", u"2024-06-14"_s, u"aged-balance/supplier:to"_s},
        {"no aged customers", [](Json&) {}, "aged-customers", {}, u"aged-balance/customer"_s},
        {"accounts never stored", [](Json& d) { d["sources"].erase("accounts"); }, "accounts", {}, u"accounts"_s},
        {"third parties absent", [](Json& d) { d.erase("third_parties"); }, "third-parties", {}, u"third-parties"_s},
        {"statements absent",
         [](Json& d) { d.erase("financial_statements"); },
         "financial-statements",
         {},
         u"financial-statements"_s},
        {"statements at another date", [](Json&) {}, "financial-statements", u"2024-06-30"_s,
         u"financial-statements:to"_s},
        {"statements at the year end", [](Json&) {}, "financial-statements", u"2024-12-31"_s, u"<made>"_s},
        {"statements of a closed year",
         [](Json& d) { d["fiscal_year"]["is_closed"] = "1"; },
         "financial-statements",
         {},
         u"financial-statements:closed"_s},
        {"no documents", [](Json& d) { d["documents"] = nullptr; }, "documents", {}, u"documents"_s},
        {"no bank data", [](Json&) {}, "bank-statements", {}, u"bank-transactions"_s},
        {"no assets", [](Json&) {}, "fixed-assets", {}, u"fixed-assets"_s},
        {"no VAT periods", [](Json&) {}, "vat-summary", {}, u"vat-declarations"_s},
        {"no declaration", [](Json&) {}, "vat-declaration", {}, u"vat-declaration"_s},
        {"no listing", [](Json&) {}, "customer-listing", {}, u"client-listing"_s},
    };
    for (const Case& c : cases) {
        Json data = baseDossier();
        data["sources"] = stamps;
        data["tp_balance_customer"] = Json::array();
        data["aged_supplier"] = Json{{"to", "2024-06-15"}, {"rows", Json::array()}};
        data["third_parties"] = Json::array();
        data["financial_statements"] = Json::object();
        data["documents"] = Json::array();
        c.change(data);
        // A start date is passed just when the case has an end date; the explicit optional gives
        // both branches of the conditional one type.
        Job job(std::move(data), c.to ? std::optional<QString>(u"2024-01-01"_s) : std::nullopt, c.to);
        EXPECT_EQ(missingOf([&] { job.reports.report(QString::fromLatin1(c.code)); }), c.missing) << c.name;
    }
    Job job(baseDossier());
    // A code that has no local report gives an empty optional and does not throw: LocalDataMissing
    // is for reports that could be made if the data were there.
    for (const QString& code : {u"annual-accounts"_s, u"intracom-listing"_s, u"third-party-ledger"_s, u"audit-trail"_s})
        EXPECT_FALSE(job.reports.report(code)) << code.toStdString();
}

// ---- final mark ------------------------------------------------------------------------

TEST(ReportFinalMark, OwnMarkThenClosedYearThenLockedPeriods)
{
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
        std::optional<QString> from, to;
        std::optional<bool> mark;
        bool final;
    };
    // The mark is settled in steps: the report's own mark, then the closed year, then the locked
    // periods that the range touches. From February to the end of March only T1 counts, so the
    // open T2 does no harm; one day more brings T2 in and the report is provisional.
    const Case cases[] = {
        {"open year, one open quarter", [](Json&) {}, {}, {}, {}, false},
        {"range within the locked quarter", [](Json&) {}, u"2024-02-01"_s, u"2024-03-31"_s, {}, true},
        {"range ends on the open quarter's first day", [](Json&) {}, u"2024-02-01"_s, u"2024-04-01"_s, {}, false},
        {"closed year, nothing locked",
         [](Json& d) {
             d["fiscal_year"]["is_closed"] = true;
             for (Json& p : d["fiscal_year"]["periods"])
                 p["is_locked"] = false;
         },
         {},
         {},
         {},
         true},
        {"only the opening and closing periods",
         [](Json& d) {
             Json& periods = d["fiscal_year"]["periods"];
             // The later index goes first: erasing index 1 before it would move T2 down and make
             // index 2 the closing period.
             periods.erase(2);
             periods.erase(1);
         },
         {},
         {},
         {},
         false},
        {"the report's own mark wins", [](Json& d) { d["fiscal_year"]["is_closed"] = true; }, {}, {}, false, false},
        {"no fiscal year", [](Json& d) { d.erase("fiscal_year"); }, {}, {}, {}, false},
    };
    for (const Case& c : cases) {
        Json data = baseDossier();
        c.change(data);
        Job job(std::move(data), c.from, c.to);
        // The report has no sections, so the outcome rests on its mark and the dataset alone.
        Report report(u"demo"_s, u"Demo"_s);
        report.finalMark = c.mark;
        EXPECT_EQ(job.reports.isFinal(report), c.final) << c.name;
    }
}

// ---- journal book ----------------------------------------------------------------------

TEST(ReportBankStatements, EachFileCountsTheMovementsListedOfIt)
{
    // The bank announced ten movements for March; the copy on this device holds three of
    // them, one named by its file, two only by their account and day.
    Json data = baseDossier();
    // Files 7 and 9 are of one account, written with and without spaces, in successive months;
    // file 8 is another account in March. The announced counts, 10 and 4, must not appear as the
    // number of movements held.
    data["coda_files"] = Json::parse(R"([
      {"id": 7, "account_iban": "BE68 5390 0754 7034", "period_from": "2024-03-01", "period_to": "2024-03-31",
       "transactions_count": 10},
      {"id": 8, "account_iban": "BE71096123456769", "period_from": "2024-03-01", "period_to": "2024-03-31",
       "transactions_count": 4},
      {"id": 9, "account_iban": "BE68539007547034", "period_from": "2024-04-01", "period_to": "2024-04-30"}])");
    // File 7 gets movements 1 and 2 by account and day, the spaces being ignored, and movement 3
    // by its coda_file_id, although that one has another account and an April date. File 9 gets
    // movement 4. Movement 5 is dated after the fiscal year.
    data["bank_transactions"] = Json::parse(R"([
      {"id": 1, "value_date": "2024-03-04", "account_iban": "BE68539007547034", "amount": 10},
      {"id": 2, "value_date": "2024-03-20", "account_iban": "BE68 5390 0754 7034", "amount": 5},
      {"id": 3, "value_date": "2024-04-02", "account_iban": "BE71096123456769", "amount": 1,
       "payload": {"coda_file_id": 7}},
      {"id": 4, "value_date": "2024-04-09", "account_iban": "BE68539007547034", "amount": 2},
      {"id": 5, "value_date": "2025-01-02", "account_iban": "BE68539007547034", "amount": 3}])");
    Job job(std::move(data));
    const auto report = job.reports.report(u"bank-statements"_s);
    ASSERT_TRUE(report);
    const TableSection& files = table(*report, 0);
    ASSERT_EQ(files.rows.size(), 3u);
    QStringList counts;
    for (const auto& row : files.rows)
        counts << cellText(row.cells[0]) + u'=' + cellText(row.cells[5]);
    // The rows are not in the order of the ids: both files of the first account come before file
    // 8, and the account is shown as its file writes it.
    EXPECT_EQ(counts, (QStringList{u"BE68 5390 0754 7034=3"_s, u"BE68539007547034=1"_s, u"BE71096123456769=0"_s}))
        << "a movement that names its file counts there only; the next year's counts nowhere";
    const TableSection& movements = table(*report, 1);
    // The total row leaves out the movement of the next year: four are counted out of five.
    EXPECT_EQ(cellText(movements.rows.back().cells[3]), u"Total (4 mouvements)"_s);
}

TEST(ReportJournalBook, UnbalancedEntriesReversalsAndTheBankBalances)
{
    Json data = baseDossier();
    data["journals"].push_back(
        Json{{"id", 3}, {"code", "BQ"}, {"label", "Banque"}, {"type", "financial"}, {"control_account_id", 5}});
    data["accounts"].push_back(Json{{"id", 5}, {"number", "550000"}, {"label", "Banque"}});
    // Debit 10 against credit 9.99: one cent is enough for the entry to count as unbalanced.
    Json reversed = entry(1, 2, 42, "2024-02-01", Json::array({line(2, "10", "0"), line(2, "0", "9.99")}));
    reversed["status"] = "reversed";
    reversed["reversed_by_entry_id"] = 999; // not cached
    data["entries"].push_back(reversed);
    data["entries"].push_back(entry(2, 3, 1, "2024-05-02", Json::array({line(5, "0", "250"), line(2, "250", "0")})));
    Job job(std::move(data));
    const Report book = job.reports.journalBook(u"journals"_s);
    // The journals with entries come by code, BQ before OD. ACH has no entries and takes no place
    // ahead of them.
    const TableSection& bank = table(book, 0);
    ASSERT_EQ(bank.rows.front().kind, u"sub"_s);
    // An opening balance of exactly 0: zero under debit, nothing under credit, printed.
    EXPECT_EQ(bank.rows.front().cells[6], ReportValue(0.0));
    EXPECT_TRUE(isNull(bank.rows.front().cells[7]));
    EXPECT_TRUE(bank.rows.front().showZeros);
    const ReportRowView closing = bank.rows.back();
    // The closing balance goes on one side only. The single movement credits the bank with 250, so
    // the amount stands under credit and the debit cell is empty.
    EXPECT_EQ(closing.cells[4], ReportValue(u"Solde final"_s));
    EXPECT_TRUE(isNull(closing.cells[6]));
    EXPECT_EQ(closing.cells[7], ReportValue(250.0));
    const TableSection& od = table(book, 1);
    // The entry that reverses this one is not in the dataset, so its name is replaced by a
    // question mark and the report is still made.
    EXPECT_EQ(od.rows[1].cells[4], ReportValue(u"· extournée par ?"_s));
    EXPECT_EQ(od.rows[4].cells[4], ReportValue(u"Total pièce 000042 (DÉSÉQUILIBRE)"_s));
    // The same entry shows in two items: the first fails because debit and credit differ, the
    // second names the piece.
    const auto& items = checks(book).items;
    EXPECT_EQ(items[1].detail, u"OD 000042"_s);
    EXPECT_EQ(items[0].ok, false);
    EXPECT_EQ(items[4].detail->left(1), u"1"_s);
}

} // namespace
