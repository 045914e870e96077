/*
 * Holds the dashboard's period arithmetic and its tolerant reading of JSON. A period becomes a
 * date range, which the subtitle then puts into words; the readers turn values of an unexpected
 * kind into zero, empty or plain text instead of failing. Month labels are built from "year-month"
 * texts.
 */
#include "features/dashboard/logic/dashboard_rules.h"

#include "l10n/strings.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace kv::dashboard {

QString periodName(DashPeriod period)
{
    switch (period) {
    case DashPeriod::week:
        return u"week"_s;
    case DashPeriod::month:
        return u"month"_s;
    case DashPeriod::halfYear:
        return u"halfYear"_s;
    case DashPeriod::year:
        return u"year"_s;
    case DashPeriod::fiscalYear:
        return u"fiscalYear"_s;
    case DashPeriod::all:
        return u"all"_s;
    case DashPeriod::custom:
        return u"custom"_s;
    }
    return {};
}

QDate carriedDate(int year, int month, int day)
{
    // Months first (a month 0 or 13 moves the year), then the days from the month's first.
    const int zeroBased = month - 1;
    // Division truncates towards zero, so months before January need their own branch. Month 0
    // gives -1, then a shift of -1 and index 11: December of the year before.
    const int yearShift = zeroBased >= 0 ? zeroBased / 12 : -((11 - zeroBased) / 12);
    const int monthIndex = zeroBased - yearShift * 12;
    // Days past the month's end run into the next month: 31 February 2023 becomes 3 March.
    return QDate(year + yearShift, monthIndex + 1, 1).addDays(day - 1);
}

std::optional<DateRange> periodRange(DashPeriod period, QDate today, const std::optional<DateRange>& custom)
{
    const int y = today.year(), m = today.month(), d = today.day();
    switch (period) {
    case DashPeriod::week:
        // Both ends count, so six days back makes a week of seven days.
        return DateRange{today.addDays(-6), today};
    case DashPeriod::month:
        // The day after the same day a month earlier: 15 March starts at 16 February. On 31 March
        // 2023, day 32 of February carries to 4 March.
        return DateRange{carriedDate(y, m - 1, d + 1), today};
    case DashPeriod::halfYear:
        return DateRange{carriedDate(y, m - 6, d + 1), today};
    case DashPeriod::year:
        return DateRange{carriedDate(y - 1, m, d + 1), today};
    case DashPeriod::custom:
        return custom;
    case DashPeriod::fiscalYear:
    case DashPeriod::all:
        return std::nullopt;
    }
    return std::nullopt;
}

QString subtitle(DashPeriod period, const QString& fiscalYearCode, const std::optional<DateRange>& range)
{
    if (period == DashPeriod::fiscalYear)
        return Strings::of(u"dash.subtitle"_s, {{u"fy"_s, fiscalYearCode}});
    // A custom period with no range chosen also lands here, which keeps the reads of the range
    // below valid.
    if (period == DashPeriod::all || !range)
        return Strings::of(u"dash.subtitle_all"_s);
    const auto day = [](QDate date) { return date.toString(u"dd/MM/yyyy"_s); };
    return Strings::of(u"dash.subtitle_range"_s, {{u"from"_s, day(range->start)}, {u"to"_s, day(range->end)}});
}

QString customChipLabel(const DateRange& range)
{
    return range.start.toString(u"dd/MM/yy"_s) + u" → "_s + range.end.toString(u"dd/MM/yy"_s);
}

namespace {

QString textOf(const Json& value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

} // namespace

Decimal readDecimal(const Json& value)
{
    if (value.is_null())
        return {};
    // Integers go through their decimal text and not through a double, which would lose digits
    // above 2^53. Unsigned ones are read apart because the largest do not fit a signed 64-bit
    // number.
    if (value.is_number_integer()) {
        if (value.is_number_unsigned())
            return Decimal::parse(QString::number(value.get<std::uint64_t>())).value_or(Decimal{});
        return Decimal::parse(QString::number(value.get<std::int64_t>())).value_or(Decimal{});
    }
    if (value.is_number_float())
        return Decimal::fromDouble(value.get<double>()).value_or(Decimal{});
    // Text that does not parse counts as zero, as do booleans, lists and objects.
    return Decimal::parse(textOf(value)).value_or(Decimal{});
}

std::int64_t readWhole(const Json& value)
{
    if (value.is_null())
        return 0;
    // Unsigned values take the text path below, where one too large for 64 signed bits fails to
    // convert and gives 0 instead of wrapping to a negative.
    if (value.is_number_integer() && !value.is_number_unsigned())
        return value.get<std::int64_t>();
    QString text = textOf(value);
    // The fraction is cut, not rounded: "12.9" gives 12 and "-3.7" gives -3.
    if (const auto point = text.indexOf(u'.'); point >= 0)
        text.truncate(point);
    bool ok = false;
    const qint64 whole = text.toLongLong(&ok);
    return ok ? whole : 0;
}

Json readObject(const Json& value) { return value.is_object() ? value : Json::object(); }

Json readObjects(const Json& value)
{
    Json list = Json::array();
    if (value.is_array())
        for (const auto& element : value)
            if (element.is_object())
                list.push_back(element);
    return list;
}

QString readText(const Json& value)
{
    // Without this a null would show as the word "null".
    if (value.is_null())
        return {};
    return textOf(value);
}

Json topRows(const Json& value)
{
    // Filtering comes before the cut, so that elements which are not objects take no place among
    // the rows shown.
    Json rows = readObjects(value);
    if (rows.size() > kTopRowsShown)
        rows.erase(rows.begin() + std::ptrdiff_t(kTopRowsShown), rows.end());
    return rows;
}

QString monthLabel(const QString& value, bool withYear, const QStringList& monthNames)
{
    const QStringList parts = value.split(u'-');
    if (parts.size() < 2)
        return value;
    const int month = parts[1].toInt();
    // A month that is not a number reads as 0 and is refused here, so the value is shown as it
    // came. With the year, "2024-03" gives the third name followed by "24".
    if (month < 1 || month > monthNames.size())
        return value;
    QString label = monthNames[month - 1].trimmed();
    if (withYear)
        label += u' ' + parts[0].mid(2);
    return label;
}

bool monthsSpanYears(const QStringList& months)
{
    QSet<QString> years;
    // Only the part before the first dash is compared: "2024-12" and "2025-01" span two years,
    // while an empty list spans none.
    for (const auto& month : months)
        years.insert(month.section(u'-', 0, 0));
    return years.size() > 1;
}

} // namespace kv::dashboard
