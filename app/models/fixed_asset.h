#pragma once
// A dossier's fixed-asset register: each asset with its accounts, acquisition,
// depreciation schedule and disposal, and the answers of disposing of an asset and
// of booking one period's depreciation for every asset.
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "models/bookkeeping.h"
#include "models/json_read.h"
#include "util/decimal.h"

namespace kv {

// One year of an asset's depreciation schedule.
struct DepreciationLine {
    std::int64_t year = 0;
    QDateTime periodStart;
    QDateTime periodEnd;
    JsonNumber amount;
    JsonNumber cumulativeAmount;
    JsonNumber remainingValue;
    QString status = QStringLiteral("planned"); // "planned", "partial" or "booked"
    JsonNumber bookedAmount;

    static DepreciationLine fromJson(const Json& json);
    static DepreciationLine fromJson(const JsonView& json);
};

// One asset of the register.
struct FixedAsset {
    std::int64_t id = 0;
    QString source = QStringLiteral("manual"); // "manual" or "brevalund"
    std::optional<QString> reference;
    QString name;
    // "it_equipment", "vehicle", "furniture", "machinery", "building", "software", "other"
    QString category = QStringLiteral("other");
    std::optional<AccountRef> assetAccount;
    std::optional<AccountRef> depreciationAccount;
    std::optional<AccountRef> expenseAccount;
    QDateTime acquisitionDate;
    JsonNumber acquisitionCost;
    std::int64_t usefulLifeYears = 0;
    QString method = QStringLiteral("linear"); // "linear" or "declining"
    QString status = QStringLiteral("active"); // "active", "fully_depreciated" or "disposed"
    std::vector<DepreciationLine> lines;
    std::optional<QDateTime> disposedOn;
    std::optional<JsonNumber> disposalPrice;

    static FixedAsset fromJson(const Json& json);
    static FixedAsset fromJson(const JsonView& json);

    // The cost less what the schedule has depreciated so far: a booked line counts in
    // full, any other line by the part of it already booked. 0 once disposed of.
    Decimal netBookValue() const;
    bool isDisposed() const { return status == u"disposed"; }
};

// The answer of disposing of an asset (sale or scrapping).
struct DisposalResult {
    EntryRef entry;

    // The answer must also carry the disposed asset, readable as one.
    static DisposalResult fromJson(const Json& json);
    static DisposalResult fromJson(const JsonView& json);
};

// The answer of booking one period's depreciation of every asset.
struct PeriodBookingResult {
    std::optional<EntryRef> entry; // none when the period had nothing to book
    QString period;

    static PeriodBookingResult fromJson(const Json& json);
    static PeriodBookingResult fromJson(const JsonView& json);
};

} // namespace kv
