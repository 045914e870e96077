#pragma once
// The fixed-asset register's choices before a request: which fiscal year a schedule line
// belongs to, which period to offer for booking, and the bodies of a new asset and of a
// disposal. An amount that cannot be read is refused, never sent as 0: a sale price written
// "1.500,00" must not book a scrapping.
#include "models/company.h"
#include "models/fixed_asset.h"
#include "util/tone.h"
#include "util/decimal.h"
#include "util/json_text.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace kv::dashboard {

// The first fiscal year whose code is the year, or which starts in or before it and ends in or
// after it; a year from July to June belongs to both its calendar years, the earlier one wins.
std::optional<FiscalYear> fiscalYearFor(const std::vector<FiscalYear>& years, int calendarYear);

// The period to offer for booking on `today`: 1 before the year, 12 after it, else the months
// counted from the year's start (a July year gives 9 in March).
int preselectedPeriod(QDate today, const FiscalYear& year);

// What an amount field holds: empty is 0, anything unreadable none. Reads the grouping our
// own formatting writes (no-break and narrow no-break spaces) as well as plain spaces.
std::optional<Decimal> typedAmount(const QString& text);
// Two decimals and a point, halves away from zero: 10.005 is "10.01".
QString sentAmount(Decimal value);

struct NewAssetForm {
    QString name;
    QString reference;
    QString category = QStringLiteral("it_equipment");
    QDate acquisitionDate;
    std::optional<QDate> startDate;
    QString cost;
    QString residual = QStringLiteral("0");
    QString life;
    QString method = QStringLiteral("linear");
    bool prorata = false;
    QString notes;
};

enum class AssetField { name, cost, residual, life };

struct NewAssetCheck {
    std::vector<AssetField> invalid; // in the form's order; the body is sent only when empty
    Json body;
};
NewAssetCheck checkNewAsset(const NewAssetForm& form);

// None when the sale price cannot be read.
std::optional<Json> disposalBody(QDate date, const QString& salePrice, const QString& label);

// The words of the register's codes in the user's language. A code the service adds later
// reads as a word too, never as a catalogue key: an unknown category as "other", an unknown
// method or status as such. A partial line's text carries its amounts and is the view's.
QString assetStatusText(const QString& status);
QString assetCategoryText(const QString& category);
QString assetMethodText(const QString& method);
QString lineStatusText(const QString& status);

// The colour family of an asset's status: written off in full is green, disposed of slate,
// anything else (active, or a status the service adds later) blue.
Tone assetStatusTone(const QString& status);
// The colour family of a schedule line's status; none for the muted planned line.
std::optional<Tone> lineStatusTone(const QString& status);

// Whether a schedule line offers to book its year: not booked yet, the asset still held, and a
// fiscal year of the dossier covering the line's year.
bool offersYearBooking(const FixedAsset& asset, const DepreciationLine& line, const std::vector<FiscalYear>& years);

// The fiscal years a period booking may go to: the open ones, in the dossier's order.
std::vector<FiscalYear> bookableYears(const std::vector<FiscalYear>& years);

// The twelve choices of the period select: each number shown by the label of the year's period
// of that number, or by the number itself when the year has no such period.
QStringList periodChoices(const FiscalYear& year);

// The unfolded asset after a tap on `tapped`: a second tap folds it again.
std::optional<std::int64_t> toggledAsset(std::optional<std::int64_t> unfolded, std::int64_t tapped);

} // namespace kv::dashboard
