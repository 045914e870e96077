/*
 * Turns a named date form into a QLocale pattern and writes a day and time with it. formatSkeleton
 * asks skeletonPattern for the pattern, which takes a row of a fixed table by enum value and a
 * column by the locale's language; the locale then supplies the month and weekday names.
 */
#include "util/date_skeleton.h"

#include <QTime>

namespace kv {

namespace {

struct Patterns {
    const char16_t* fr;
    const char16_t* nl;
    const char16_t* de;
    const char16_t* en;
};

// Indexed by DateSkeleton; Qt's letters: dddd and ddd the weekday, MMMM and MMM the month.
constexpr Patterns kPatterns[] = {
    {u"dddd d MMMM yyyy", u"dddd d MMMM yyyy", u"dddd, d. MMMM yyyy", u"dddd, MMMM d, yyyy"},
    {u"MMMM yyyy", u"MMMM yyyy", u"MMMM yyyy", u"MMMM yyyy"},
    {u"d MMM", u"d MMM", u"d. MMM", u"MMM d"},
    {u"d MMM yyyy", u"d MMM yyyy", u"d. MMM yyyy", u"MMM d, yyyy"},
    {u"ddd", u"ddd", u"ddd", u"ddd"},
    {u"HH 'h'", u"HH", u"HH 'Uhr'", u"h AP"},
    {u"HH:mm", u"HH:mm", u"HH:mm", u"HH:mm"},
    {u"ddd d MMM", u"ddd d MMM", u"ddd, d. MMM", u"ddd, MMM d"},
    {u"ddd d MMM yyyy", u"ddd d MMM yyyy", u"ddd, d. MMM yyyy", u"ddd, MMM d, yyyy"},
    {u"d/M/yyyy", u"d/M/yyyy", u"d.M.yyyy", u"M/d/yyyy"},
};

} // namespace

QString skeletonPattern(DateSkeleton skeleton, const QLocale& locale)
{
    // The enum value is the row number, with no bounds check: a form added to DateSkeleton needs
    // its row at the same place in kPatterns.
    const Patterns& p = kPatterns[static_cast<int>(skeleton)];
    switch (locale.language()) {
    case QLocale::French:
        return QString::fromUtf16(p.fr);
    case QLocale::Dutch:
        return QString::fromUtf16(p.nl);
    case QLocale::German:
        return QString::fromUtf16(p.de);
    default:
        return QString::fromUtf16(p.en);
    }
}

// minuteOfDay runs from 0 to 1439: 870 becomes 14:30, while 1440 would ask for hour 24, which
// QTime does not accept.
QString formatSkeleton(const QLocale& locale, DateSkeleton skeleton, QDate day, int minuteOfDay)
{
    // A wall time written field by field: no zone is involved.
    const QDateTime at(day, QTime(minuteOfDay / 60, minuteOfDay % 60), Qt::UTC);
    return locale.toString(at, skeletonPattern(skeleton, locale));
}

QString capitalizedFirst(const QString& text)
{
    if (text.isEmpty())
        return text;
    return text.left(1).toUpper() + text.mid(1);
}

} // namespace kv
