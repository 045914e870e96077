#pragma once
// Calendar periods behind the period filters and the period picker: month, quarter and year
// ranges, month arithmetic that never overflows a short month, the range presets, recognising a
// named period, and reading a date typed by hand. Everything works on calendar dates; both ends
// of a range are included.
#include <QDate>
#include <QString>

#include <optional>

namespace kv {

struct DateRange {
    QDate start;
    QDate end;
    bool operator==(const DateRange&) const = default;
};

enum class PeriodKind { month, quarter, year };

struct PeriodMatch {
    PeriodKind kind;
    int year;
    std::optional<int> quarter; // quarters only
    bool operator==(const PeriodMatch&) const = default;
};

// In the order the picker lists them.
enum class RangeShortcut {
    vatCurrent,
    vatPrevious,
    thisMonth,
    previousMonth,
    thisQuarter,
    previousQuarter,
    last3Months,
    last6Months,
    thisYear,
    previousYear,
};

namespace dates {

// Month numbers outside 1-12 roll over into the neighbouring years.
int daysInMonth(int year, int month);
DateRange monthRange(int year, int month);
DateRange quarterRange(int year, int quarter); // quarter 0 is the last quarter of the year before
DateRange yearRange(int year);
int quarterOf(QDate date);
// The same day `months` later (or earlier), clamped to the end of a shorter month.
QDate addMonths(QDate date, int months);

// Only the exact regime "monthly" gives months; anything else (or none) gives quarters.
DateRange rangeFor(RangeShortcut shortcut, QDate today, const std::optional<QString>& vatRegime);
QString labelKey(RangeShortcut shortcut); // "dpk.this_month" ...

bool sameRange(const std::optional<DateRange>& a, const std::optional<DateRange>& b);
std::optional<PeriodMatch> periodOf(const DateRange& range);

// One date when both ends fall on the same day, else "start → end".
QString fmtRange(const DateRange& range, const QString& localeTag, const QString& pattern);

// Day, month, year in that order, separated by anything but digits, or six/eight digits
// written together; a one- or two-digit year is in the 2000s. Impossible dates give none.
std::optional<QDate> parseTypedDate(const QString& text);

} // namespace dates
} // namespace kv
