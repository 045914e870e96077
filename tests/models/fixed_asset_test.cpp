/*
 * Checks reading a fixed asset with its depreciation lines, the net book value computed from them,
 * and the answers to a disposal and to a period booking. An asset cannot be read without its
 * acquisition date, nor a line without both period dates; most other absent keys take defaults.
 * Amounts may arrive as numbers or text and are compared as Decimal or JsonNumber, not as floating
 * point. A nested failure travels up, so one bad line fails the asset and the disposal result
 * holding it.
 */
#include <gtest/gtest.h>

#include "json_text.h"
#include "models/fixed_asset.h"

using namespace kv;

namespace {

// The text must be a readable decimal, because the parse result is dereferenced without a check.
Decimal dec(const char* text) { return *Decimal::parse(QString::fromLatin1(text)); }

TEST(FixedAsset, OnlyAnAcquisitionDateGivesTheDefaults)
{
    const auto a = FixedAsset::fromJson(parse(R"({"acquisition_date": "2023-05-10"})"));
    EXPECT_EQ(a.id, 0);
    EXPECT_EQ(a.source, u"manual");
    EXPECT_EQ(a.reference, std::nullopt);
    EXPECT_EQ(a.name, u"");
    EXPECT_EQ(a.category, u"other");
    EXPECT_EQ(a.method, u"linear");
    EXPECT_EQ(a.status, u"active");
    // A date without a time becomes local midnight. With a trailing Z, as in the full asset below,
    // it becomes midnight UTC, a different instant in most zones.
    EXPECT_EQ(a.acquisitionDate, QDateTime(QDate(2023, 5, 10), QTime(0, 0)));
    EXPECT_EQ(a.acquisitionCost, JsonNumber(std::int64_t(0)));
    EXPECT_FALSE(a.assetAccount || a.depreciationAccount || a.expenseAccount);
    EXPECT_TRUE(a.lines.empty());
    EXPECT_EQ(a.disposedOn, std::nullopt);
    EXPECT_EQ(a.disposalPrice, std::nullopt);
    EXPECT_EQ(a.netBookValue(), Decimal());
    EXPECT_FALSE(a.isDisposed());
}

TEST(FixedAsset, ReadsAFullAsset)
{
    // The id, cost, useful life and disposal price arrive as text and are still read as numbers.
    // An account that is not an object is left empty instead of failing the asset.
    const auto a = FixedAsset::fromJson(parse(R"({
        "id": "12", "source": "brevalund", "reference": "INV-7", "name": "Laptop",
        "category": "it_equipment", "asset_account": {"id": 1, "number": "230000", "label": "IT"},
        "depreciation_account": "not an object", "acquisition_date": "2023-05-10T00:00:00Z",
        "acquisition_cost": "1200.00", "useful_life_years": "3", "method": "declining",
        "status": "disposed", "disposed_on": "2024-12-31", "disposal_price": "1500.50"})"));
    EXPECT_EQ(a.id, 12);
    EXPECT_EQ(a.source, u"brevalund");
    EXPECT_EQ(a.reference, u"INV-7");
    ASSERT_TRUE(a.assetAccount);
    EXPECT_EQ(a.assetAccount->number, u"230000");
    EXPECT_FALSE(a.depreciationAccount);
    EXPECT_EQ(a.acquisitionDate, QDateTime(QDate(2023, 5, 10), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(a.acquisitionCost.toDecimal(), dec("1200"));
    EXPECT_EQ(a.usefulLifeYears, 3);
    EXPECT_EQ(a.disposedOn, QDateTime(QDate(2024, 12, 31), QTime(0, 0)));
    // The text "1500.50" equals the number 1500.5, so trailing zeros do not matter.
    EXPECT_EQ(a.disposalPrice, JsonNumber(1500.5));
    EXPECT_TRUE(a.isDisposed());
    // Fully depreciated is not disposed: the asset has no value left to write off but is still
    // held.
    EXPECT_FALSE(FixedAsset::fromJson(parse(R"({"acquisition_date": "2023-05-10", "status": "fully_depreciated"})"))
                     .isDisposed());
    // Unreadable text leaves the disposal date empty, whereas a number in the same key throws, as
    // the failing reads show.
    EXPECT_EQ(FixedAsset::fromJson(parse(R"({"acquisition_date": "2023-05-10", "disposed_on": "soon"})")).disposedOn,
              std::nullopt);
}

TEST(FixedAsset, NetBookValueCountsBookedLinesWholeAndOthersByTheirBookedPart)
{
    // The value is 1000 - 200 - 50 = 750. The booked line counts its whole amount even though its
    // booked_amount is 0, the partial one counts only the 50 booked, and the line without a status
    // is planned and takes off nothing.
    const auto a = FixedAsset::fromJson(parse(R"({"acquisition_date": "2023-01-01", "acquisition_cost": 1000,
        "lines": [
          {"year": 2023, "period_start": "2023-01-01", "period_end": "2023-12-31", "amount": 200,
           "status": "booked", "booked_amount": 0},
          {"year": 2024, "period_start": "2024-01-01", "period_end": "2024-12-31", "amount": 200,
           "status": "partial", "booked_amount": 50},
          {"year": 2025, "period_start": "2025-01-01", "period_end": "2025-12-31", "amount": 200}]})"));
    ASSERT_EQ(a.lines.size(), 3u);
    EXPECT_EQ(a.lines[2].status, u"planned");
    EXPECT_EQ(a.lines[2].bookedAmount, JsonNumber(std::int64_t(0)));
    EXPECT_EQ(a.lines[1].periodEnd, QDateTime(QDate(2024, 12, 31), QTime(0, 0)));
    EXPECT_EQ(a.netBookValue(), dec("750"));

    // 0.3 - 0.1 - 0.1 must be exactly 0.1. In binary floating point it comes out slightly below,
    // so this fails if the sum leaves decimal arithmetic.
    const auto cents = FixedAsset::fromJson(parse(R"({"acquisition_date": "2023-01-01", "acquisition_cost": 0.3,
        "lines": [{"period_start": "2023-01-01", "period_end": "2023-12-31", "amount": 0.1, "status": "booked"},
                  {"period_start": "2024-01-01", "period_end": "2024-12-31", "amount": 0.1, "status": "booked"}]})"));
    EXPECT_EQ(cents.netBookValue(), dec("0.1"));
}

TEST(FixedAsset, FailingReads)
{
    // The acquisition date must be text in year-first form: absent, null, numeric and day-first
    // values all throw. Unlike an unreadable disposal date, an unreadable period date throws as
    // well, since a line needs its period.
    const char* cases[] = {
        R"({})",
        R"({"acquisition_date": null})",
        R"({"acquisition_date": 20230101})",
        R"({"acquisition_date": "10/05/2023"})",
        R"({"acquisition_date": "2023-05-10", "lines": [{"period_start": "2023-01-01"}]})",
        R"({"acquisition_date": "2023-05-10", "lines": [{"period_start": "x", "period_end": "2023-12-31"}]})",
        R"({"acquisition_date": "2023-05-10", "lines": {}})",
        R"({"acquisition_date": "2023-05-10", "lines": [3]})",
        R"({"acquisition_date": "2023-05-10", "name": 5})",
        R"({"acquisition_date": "2023-05-10", "reference": 5})",
        R"({"acquisition_date": "2023-05-10", "disposed_on": 20241231})",
        R"({"acquisition_date": "2023-05-10", "lines": [{"period_start": "2023-01-01", "period_end": "2023-12-31", "status": 1}]})",
    };
    for (const char* c : cases)
        EXPECT_THROW(FixedAsset::fromJson(parse(c)), RecordReadError) << c;
}

TEST(DisposalResult, NeedsAnEntryAndAReadableAsset)
{
    const auto r = DisposalResult::fromJson(parse(R"({"entry": {"reference": "OD 000003"},
        "asset": {"acquisition_date": "2023-05-10"}})"));
    EXPECT_EQ(r.entry.reference, u"OD 000003");

    // Both parts are required. An empty asset object fails for want of its acquisition date, and
    // the last case fails on a line without period_end, two levels below the result.
    const char* failing[] = {
        R"({"asset": {"acquisition_date": "2023-05-10"}})",
        R"({"entry": "OD 000003", "asset": {"acquisition_date": "2023-05-10"}})",
        R"({"entry": {"reference": "OD 000003"}})",
        R"({"entry": {"reference": "OD 000003"}, "asset": []})",
        R"({"entry": {"reference": "OD 000003"}, "asset": {}})",
        R"({"entry": {"reference": "OD 000003"}, "asset": {"acquisition_date": "2023-05-10",
            "lines": [{"period_start": "2023-01-01"}]}})",
    };
    for (const char* c : failing)
        EXPECT_THROW(DisposalResult::fromJson(parse(c)), RecordReadError) << c;
}

TEST(PeriodBookingResult, EntryIsOptionalAndPeriodIsText)
{
    // Here a missing entry is a normal answer and leaves the optional empty. An entry that is not
    // an object is treated the same way, where a disposal would throw.
    const auto none = PeriodBookingResult::fromJson(parse(R"({})"));
    EXPECT_FALSE(none.entry);
    EXPECT_EQ(none.period, u"");

    // A numeric period is turned into its digits, so 202403 becomes "202403".
    const auto r = PeriodBookingResult::fromJson(parse(R"({"entry": {"reference": "OD 000004"}, "period": 202403})"));
    ASSERT_TRUE(r.entry);
    EXPECT_EQ(r.entry->reference, u"OD 000004");
    EXPECT_EQ(r.period, u"202403");
    EXPECT_FALSE(PeriodBookingResult::fromJson(parse(R"({"entry": "OD 000004"})")).entry);
}

} // namespace
