/*
 * Turns what the user types and picks in the fixed-asset register into request bodies, and the
 * service's codes into words and colours. Both body builders read amounts through typedAmount,
 * which keeps an empty field (0) apart from an unreadable one (no value), and write them through
 * sentAmount. The body of a new asset is built once name, cost, residual value and life have
 * passed; a disposal is refused on its sale price alone. fiscalYearFor ties a schedule line's
 * calendar year to a fiscal year and so also decides whether that line offers booking. The
 * functions keep no state between calls.
 */
#include "features/dashboard/logic/fixed_asset_rules.h"

#include <QRegularExpression>

#include "l10n/word_text.h"

#include <algorithm>
#include <iterator>

using namespace Qt::StringLiterals;

namespace kv::dashboard {

// Both tests run on a year before the next is looked at, so an earlier year that overlaps wins
// over a later one whose code matches exactly: with July 2023 to June 2024 listed before "2024",
// asking for 2024 returns the former. The list's order therefore matters.
std::optional<FiscalYear> fiscalYearFor(const std::vector<FiscalYear>& years, int calendarYear)
{
    const QString written = QString::number(calendarYear);
    for (const auto& year : years) {
        if (year.code == written)
            return year;
        if (year.startsOn.date().year() <= calendarYear && year.endsOn.date().year() >= calendarYear)
            return year;
    }
    return std::nullopt;
}

int preselectedPeriod(QDate today, const FiscalYear& year)
{
    const QDate start = year.startsOn.date();
    const QDate end = year.endsOn.date();
    if (today > end)
        return 12;
    if (today < start)
        return 1;
    // Counts calendar months and ignores the day: from 1 July 2024, 10 March 2025 gives 1 * 12 + 3
    // - 7 + 1 = 9. A fiscal year of 18 months can pass 12, hence the clamp.
    const int months = (today.year() - start.year()) * 12 + today.month() - start.month() + 1;
    return std::clamp(months, 1, 12);
}

std::optional<Decimal> typedAmount(const QString& text)
{
    if (text.trimmed().isEmpty())
        return Decimal{};
    return readAmount(text, AmountBlanks::any);
}

QString sentAmount(Decimal value) { return value.toString(2); }

namespace {

QString isoDay(QDate date) { return date.toString(u"yyyy-MM-dd"_s); }

Json textOrNull(const QString& text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? Json(nullptr) : Json(trimmed.toStdString());
}

} // namespace

NewAssetCheck checkNewAsset(const NewAssetForm& form)
{
    NewAssetCheck check;
    const auto cost = typedAmount(form.cost);
    const auto residual = typedAmount(form.residual);
    static const QRegularExpression wholeNumber(u"^\\d+$"_s);
    const QString life = form.life.trimmed();
    // toInt() gives 0 for digits beyond an int, so the test above 0 refuses an overlong number as
    // well as "0".
    const bool lifeReads = wholeNumber.match(life).hasMatch() && life.toInt() > 0;

    if (form.name.trimmed().isEmpty())
        check.invalid.push_back(AssetField::name);
    // An empty cost is refused, while an empty residual value reads as 0 and passes.
    if (form.cost.trimmed().isEmpty() || !cost || *cost <= Decimal{})
        check.invalid.push_back(AssetField::cost);
    if (!residual)
        check.invalid.push_back(AssetField::residual);
    if (!lifeReads)
        check.invalid.push_back(AssetField::life);
    if (!check.invalid.empty())
        return check;

    check.body = Json{{"name", form.name.trimmed().toStdString()},
                      {"reference", textOrNull(form.reference)},
                      {"category", form.category.toStdString()},
                      {"acquisition_date", isoDay(form.acquisitionDate).toStdString()},
                      {"acquisition_cost", sentAmount(*cost).toStdString()},
                      {"residual_value", sentAmount(*residual).toStdString()},
                      {"useful_life_years", life.toInt()},
                      {"method", form.method.toStdString()},
                      {"prorata_temporis", form.prorata},
                      {"start_date", isoDay(form.startDate.value_or(form.acquisitionDate)).toStdString()},
                      {"notes", textOrNull(form.notes)}};
    return check;
}

std::optional<Json> disposalBody(QDate date, const QString& salePrice, const QString& label)
{
    const auto price = typedAmount(salePrice);
    if (!price)
        return std::nullopt;
    Json body{{"date", isoDay(date).toStdString()}, {"sale_price", sentAmount(*price).toStdString()}};
    // A blank label leaves the key out, where checkNewAsset sends null for a blank reference or
    // notes.
    if (const QString trimmed = label.trimmed(); !trimmed.isEmpty())
        body["label"] = trimmed.toStdString();
    return body;
}

QString assetStatusText(const QString& status)
{
    return codeText(u"assets.status."_s, status, u"assets.status_unknown"_s);
}

QString assetCategoryText(const QString& category)
{
    return codeText(u"assets.category."_s, category, u"assets.category.other"_s);
}

QString assetMethodText(const QString& method)
{
    return codeText(u"assets.method."_s, method, u"assets.method_unknown"_s);
}

QString lineStatusText(const QString& status)
{
    return codeText(u"assets.sched."_s, status, u"assets.sched_unknown"_s);
}

Tone assetStatusTone(const QString& status)
{
    if (status == u"fully_depreciated")
        return Tone::green;
    if (status == u"disposed")
        return Tone::slate;
    return Tone::blue;
}

std::optional<Tone> lineStatusTone(const QString& status)
{
    if (status == u"booked")
        return Tone::green;
    if (status == u"partial")
        return Tone::blue;
    return std::nullopt;
}

bool offersYearBooking(const FixedAsset& asset, const DepreciationLine& line, const std::vector<FiscalYear>& years)
{
    return line.status != u"booked" && !asset.isDisposed() && fiscalYearFor(years, int(line.year)).has_value();
}

std::vector<FiscalYear> bookableYears(const std::vector<FiscalYear>& years)
{
    std::vector<FiscalYear> open;
    std::copy_if(years.begin(), years.end(), std::back_inserter(open), [](const FiscalYear& y) { return !y.isClosed; });
    return open;
}

QStringList periodChoices(const FiscalYear& year)
{
    QStringList choices;
    for (int number = 1; number <= 12; ++number) {
        const auto period = std::find_if(year.periods.begin(), year.periods.end(),
                                         [number](const Period& p) { return p.number == number; });
        // A period without a label falls back to its number too, so there are twelve choices and
        // index + 1 is the period.
        choices << (period != year.periods.end() && !period->label.isEmpty() ? period->label : QString::number(number));
    }
    return choices;
}

std::optional<std::int64_t> toggledAsset(std::optional<std::int64_t> unfolded, std::int64_t tapped)
{
    // An empty `unfolded` equals no id, so the first tap unfolds; tapping 7 while 5 is open moves
    // to 7.
    if (unfolded == tapped)
        return std::nullopt;
    return tapped;
}

} // namespace kv::dashboard
