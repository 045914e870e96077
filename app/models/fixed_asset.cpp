/*
 * Reads fixed assets with their depreciation schedules, and the answers to disposing of an asset
 * and to booking a period, and works out an asset's net book value. The asset reader fills its
 * schedule through DepreciationLine, and the disposal reader runs the asset reader only as a check
 * on the answer. Amounts stay JsonNumber once read and become Decimal only when netBookValue
 * calculates with them.
 */
#include "models/fixed_asset.h"

namespace kv {

using namespace json;

namespace {

template <typename V>
DepreciationLine readDepreciationLine(const V& json)
{
    return json::readRecord("DepreciationLine", [&] {
        DepreciationLine l;
        l.year = int_(at(json, "year"));
        // Both ends of the period are plain dates in the struct, with no way to say "none", hence
        // the required form.
        l.periodStart = requiredDate(json, "period_start");
        l.periodEnd = requiredDate(json, "period_end");
        l.amount = num_(at(json, "amount"));
        l.cumulativeAmount = num_(at(json, "cumulative_amount"));
        l.remainingValue = num_(at(json, "remaining_value"));
        l.status = textOr(json, "status", QStringLiteral("planned"));
        // Matters to netBookValue for each line whose status is not "booked".
        l.bookedAmount = num_(at(json, "booked_amount"));
        return l;
    });
}

} // namespace

DepreciationLine DepreciationLine::fromJson(const Json& json) { return readDepreciationLine(json); }
DepreciationLine DepreciationLine::fromJson(const JsonView& json) { return readDepreciationLine(json); }

namespace {

template <typename V>
FixedAsset readFixedAsset(const V& json)
{
    return json::readRecord("FixedAsset", [&] {
        FixedAsset a;
        a.id = int_(at(json, "id"));
        a.source = textOr(json, "source", QStringLiteral("manual"));
        a.reference = textOrNone(json, "reference");
        a.name = textOr(json, "name");
        a.category = textOr(json, "category", QStringLiteral("other"));
        a.assetAccount = nestedOrNone<AccountRef>(json, "asset_account");
        a.depreciationAccount = nestedOrNone<AccountRef>(json, "depreciation_account");
        a.expenseAccount = nestedOrNone<AccountRef>(json, "expense_account");
        a.acquisitionDate = requiredDate(json, "acquisition_date");
        a.acquisitionCost = num_(at(json, "acquisition_cost"));
        a.usefulLifeYears = int_(at(json, "useful_life_years"));
        a.method = textOr(json, "method", QStringLiteral("linear"));
        a.status = textOr(json, "status", QStringLiteral("active"));
        a.lines = objectList<DepreciationLine>(json, "lines");
        // May be missing, unlike the acquisition date. It does not decide whether the asset counts
        // as disposed: isDisposed looks at the status alone.
        a.disposedOn = strictDate(json, "disposed_on");
        // Set only when a price was sent, so that a price of 0 stays distinct from no price.
        if (const auto price = at(json, "disposal_price"))
            a.disposalPrice = num_(price);
        return a;
    });
}

} // namespace

FixedAsset FixedAsset::fromJson(const Json& json) { return readFixedAsset(json); }
FixedAsset FixedAsset::fromJson(const JsonView& json) { return readFixedAsset(json); }

// Calculated from the cost and the schedule; the remaining_value sent with each line is not used.
Decimal FixedAsset::netBookValue() const
{
    // Sold or scrapped, the asset has left the balance sheet: what its schedule had not yet
    // depreciated went out with it, into the gain or loss of the disposal.
    if (isDisposed())
        return Decimal();
    Decimal depreciated;
    // With a cost of 1000 and three lines of 200, one booked, one partial with 50 booked and one
    // planned with 0 booked, this adds 200 + 50 + 0 = 250 and the result is 750. A booked line
    // counts by its amount, so its booked_amount has no effect.
    for (const auto& line : lines)
        depreciated += line.status == u"booked" ? line.amount.toDecimal() : line.bookedAmount.toDecimal();
    return acquisitionCost.toDecimal() - depreciated;
}

namespace {

template <typename V>
DisposalResult readDisposalResult(const V& json)
{
    return json::readRecord("DisposalResult", [&] {
        DisposalResult r;
        const auto entry = at(json, "entry");
        // An entry is mandatory here, whereas a period booking may come without one. The
        // dereference below relies on fail not returning.
        if (!entry || !entry->is_object())
            fail("entry", "an object");
        r.entry = EntryRef::fromJson(*entry);
        // The asset is not kept, but an answer without a readable one is not a disposal.
        const auto asset = at(json, "asset");
        if (!asset || !asset->is_object())
            fail("asset", "an object");
        (void)FixedAsset::fromJson(*asset);
        return r;
    });
}

} // namespace

DisposalResult DisposalResult::fromJson(const Json& json) { return readDisposalResult(json); }
DisposalResult DisposalResult::fromJson(const JsonView& json) { return readDisposalResult(json); }

namespace {

template <typename V>
PeriodBookingResult readPeriodBookingResult(const V& json)
{
    return json::readRecord("PeriodBookingResult", [&] {
        PeriodBookingResult r;
        // Left unset, without an error, when the answer has no entry; callers must test it before
        // use.
        r.entry = nestedOrNone<EntryRef>(json, "entry");
        r.period = textForm(json, "period");
        return r;
    });
}

} // namespace

PeriodBookingResult PeriodBookingResult::fromJson(const Json& json) { return readPeriodBookingResult(json); }
PeriodBookingResult PeriodBookingResult::fromJson(const JsonView& json) { return readPeriodBookingResult(json); }

} // namespace kv
