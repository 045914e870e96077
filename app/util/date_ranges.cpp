/*
 * Calendar arithmetic for date pickers: ranges for months, quarters and years, the shortcuts built
 * on them, and the way back from a range to its period. Month numbers outside 1 to 12 are carried
 * into the neighbouring years by firstOf, which the month and quarter functions rely on, so
 * callers may simply subtract one. Ranges include both their first and last day. parseTypedDate
 * stands apart and reads a date typed by hand.
 */
#include "util/date_ranges.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

namespace kv::dates {

namespace {

// First of a month whose number may lie outside 1-12.
QDate firstOf(int year, int month)
{
    const int zeroBased = month - 1;
    // Integer division rounds towards zero, so negative months need their own branch to round
    // down. Month 0 gives -1, a shift of -1 and thus December of the year before; month 14 gives
    // 13, a shift of 1 and February of the next year.
    const int yearShift = zeroBased >= 0 ? zeroBased / 12 : -((-zeroBased + 11) / 12);
    return QDate(year + yearShift, zeroBased - yearShift * 12 + 1, 1);
}

} // namespace

int daysInMonth(int year, int month) { return firstOf(year, month).daysInMonth(); }

DateRange monthRange(int year, int month)
{
    const QDate start = firstOf(year, month);
    return {start, QDate(start.year(), start.month(), start.daysInMonth())};
}

DateRange quarterRange(int year, int quarter)
{
    // Quarter 0 gives month -2, which firstOf turns into October of the previous year.
    const QDate start = firstOf(year, 3 * quarter - 2);
    const QDate last = firstOf(start.year(), start.month() + 2);
    return {start, QDate(last.year(), last.month(), last.daysInMonth())};
}

DateRange yearRange(int year) { return {QDate(year, 1, 1), QDate(year, 12, 31)}; }

// May gives 4 / 3 + 1 = 2.
int quarterOf(QDate date) { return (date.month() - 1) / 3 + 1; }

QDate addMonths(QDate date, int months)
{
    const QDate target = firstOf(date.year(), date.month() + months);
    const int length = target.daysInMonth();
    // The day is cut to the length of the target month: 31 January plus one month is the last day
    // of February. The cut day is not remembered, so going back a month does not restore the 31st.
    return QDate(target.year(), target.month(), date.day() < length ? date.day() : length);
}

DateRange rangeFor(RangeShortcut shortcut, QDate today, const std::optional<QString>& vatRegime)
{
    // Only the exact text monthly selects months; an absent or different regime gets quarters.
    const bool monthly = vatRegime && *vatRegime == u"monthly";
    const int y = today.year();
    const int m = today.month();
    const int q = quarterOf(today);
    switch (shortcut) {
    case RangeShortcut::vatCurrent:
        return monthly ? monthRange(y, m) : quarterRange(y, q);
    case RangeShortcut::vatPrevious:
        return monthly ? monthRange(y, m - 1) : quarterRange(y, q - 1);
    case RangeShortcut::thisMonth:
        return monthRange(y, m);
    case RangeShortcut::previousMonth:
        return monthRange(y, m - 1);
    case RangeShortcut::thisQuarter:
        return quarterRange(y, q);
    case RangeShortcut::previousQuarter:
        return quarterRange(y, q - 1);
    case RangeShortcut::last3Months:
        // A rolling span up to today, not whole calendar months: on 15 May it starts on 15
        // February.
        return {addMonths(today, -3), today};
    case RangeShortcut::last6Months:
        return {addMonths(today, -6), today};
    case RangeShortcut::thisYear:
        return yearRange(y);
    case RangeShortcut::previousYear:
        return yearRange(y - 1);
    }
    return monthRange(y, m);
}

QString labelKey(RangeShortcut shortcut)
{
    switch (shortcut) {
    case RangeShortcut::vatCurrent:
        return QStringLiteral("dpk.vat_current");
    case RangeShortcut::vatPrevious:
        return QStringLiteral("dpk.vat_previous");
    case RangeShortcut::thisMonth:
        return QStringLiteral("dpk.this_month");
    case RangeShortcut::previousMonth:
        return QStringLiteral("dpk.previous_month");
    case RangeShortcut::thisQuarter:
        return QStringLiteral("dpk.this_quarter");
    case RangeShortcut::previousQuarter:
        return QStringLiteral("dpk.previous_quarter");
    case RangeShortcut::last3Months:
        return QStringLiteral("dpk.last_3_months");
    case RangeShortcut::last6Months:
        return QStringLiteral("dpk.last_6_months");
    case RangeShortcut::thisYear:
        return QStringLiteral("dpk.this_year");
    case RangeShortcut::previousYear:
        return QStringLiteral("dpk.previous_year");
    }
    return QString();
}

bool sameRange(const std::optional<DateRange>& a, const std::optional<DateRange>& b)
{
    // Two absent ranges count as the same, one absent and one present do not.
    if (!a || !b)
        return !a && !b;
    return a->start == b->start && a->end == b->end;
}

std::optional<PeriodMatch> periodOf(const DateRange& range)
{
    const QDate s = range.start;
    // Each period starts on the first of a month, so any other start is ruled out at once.
    if (!s.isValid() || s.day() != 1)
        return std::nullopt;
    if (range == yearRange(s.year()))
        return PeriodMatch{PeriodKind::year, s.year(), std::nullopt};
    // Only January, April, July and October pass the remainder test, with 0, 3, 6 and 9.
    if ((s.month() - 1) % 3 == 0 && range == quarterRange(s.year(), quarterOf(s)))
        return PeriodMatch{PeriodKind::quarter, s.year(), quarterOf(s)};
    // The third field stays unset for a month, so the caller takes the month from the range
    // itself.
    if (range == monthRange(s.year(), s.month()))
        return PeriodMatch{PeriodKind::month, s.year(), std::nullopt};
    return std::nullopt;
}

QString fmtRange(const DateRange& range, const QString& localeTag, const QString& pattern)
{
    const QLocale locale(localeTag);
    if (range.start == range.end)
        return locale.toString(range.start, pattern);
    return locale.toString(range.start, pattern) + QStringLiteral(" \u2192 ") + locale.toString(range.end, pattern);
}

std::optional<QDate> parseTypedDate(const QString& text)
{
    // Any run of other characters separates, so 5/3/24 and 05.03.2024 both mean 5 March 2024. The
    // order is day, month, year.
    static const QRegularExpression nonDigits(QStringLiteral("[^0-9]+"));
    const QStringList pieces = text.trimmed().split(nonDigits, Qt::SkipEmptyParts);
    QString d, m, y;
    bool shortYear = false;
    if (pieces.size() == 3) {
        d = pieces[0];
        m = pieces[1];
        y = pieces[2];
        shortYear = y.size() <= 2;
    } else if (pieces.size() == 1 && pieces[0].size() == 8) {
        // Without separators the digits are cut by position, so leading zeros are required:
        // 05032024, or 050324 with a short year.
        d = pieces[0].mid(0, 2);
        m = pieces[0].mid(2, 2);
        y = pieces[0].mid(4, 4);
    } else if (pieces.size() == 1 && pieces[0].size() == 6) {
        d = pieces[0].mid(0, 2);
        m = pieces[0].mid(2, 2);
        y = pieces[0].mid(4, 2);
        shortYear = true;
    } else {
        return std::nullopt;
    }
    bool okD = false, okM = false, okY = false;
    const int day = d.toInt(&okD);
    const int month = m.toInt(&okM);
    int year = y.toInt(&okY);
    // Pieces hold digits only, so this catches numbers too large for an int.
    if (!okD || !okM || !okY)
        return std::nullopt;
    if (shortYear)
        year += 2000;
    // A three-digit year is not treated as short, so 024 stays 24 and is refused here.
    if (year < 1900 || year > 2200 || month < 1 || month > 12)
        return std::nullopt;
    // A day the month does not have is refused rather than moved: 29 February 2023 gives nothing.
    if (day < 1 || day > QDate(year, month, 1).daysInMonth())
        return std::nullopt;
    return QDate(year, month, day);
}

} // namespace kv::dates
