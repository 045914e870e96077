#pragma once
// The fixed-asset register's choices before a request: which fiscal year a schedule line
// belongs to, which period to offer for booking, and the bodies of a new asset and of a
// disposal. An amount that cannot be read is refused, never sent as 0: a sale price written
// "1.500,00" must not book a scrapping.
#include "models/company.h"
#include "util/decimal.h"
#include "util/json_text.h"

#include <QDate>
#include <QString>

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

} // namespace kv::dashboard
