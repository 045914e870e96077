#pragma once
// Dates and times written the way each interface language writes them. Qt 6.4's QLocale
// knows the names of months and weekdays but not the flexible forms (a weekday with a day
// and a month, a month with its year...), so the forms the screens use are named here and
// turned into patterns for the four languages by hand, after the usual written conventions.
#include <QDate>
#include <QLocale>
#include <QString>

namespace kv {

// Named by the fields they show.
enum class DateSkeleton {
    yMMMMEEEEd, // full weekday, day, month name, year
    yMMMM,      // month name and year
    MMMd,       // day and short month
    yMMMd,      // day, short month, year
    E,          // short weekday
    j,          // the hour alone, in the language's own style
    Hm,         // hours and minutes on the 24-hour clock
    MMMEd,      // short weekday, day, short month
    yMMMEd,     // short weekday, day, short month, year
    yMd,        // numeric date
};

// The QLocale pattern of a form in the locale's language (English for any other).
QString skeletonPattern(DateSkeleton skeleton, const QLocale& locale);

// `day` at `minuteOfDay`, written in the form.
QString formatSkeleton(const QLocale& locale, DateSkeleton skeleton, QDate day, int minuteOfDay = 0);

// The text with its first letter in capitals ("mardi" at the start of a title).
QString capitalizedFirst(const QString& text);

} // namespace kv
