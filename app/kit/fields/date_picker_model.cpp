/*
 * Computes the shortcut days and labels of the date dialogs and decides how clicks, typed text and
 * keys change their state. Clicks arrive at select(), typed text at the commit methods and keys at
 * onKey(), which may call select() for Enter on a placed cursor. `month` has to be a first of the
 * month, so targets go through firstOfMonth() before showMonth(). Errors and hints are kept as
 * translation keys, not as text.
 */
#include "kit/fields/date_picker_model.h"

#include "l10n/strings.h"

#include <QRegularExpression>

namespace kv {
namespace dates {

namespace {
QString upperFirst(QString s)
{
    if (!s.isEmpty())
        s[0] = s[0].toUpper();
    return s;
}
} // namespace

std::optional<QDate> dateFor(DateShortcut s, const std::optional<QDate>& fiscalYearStart, QDate today)
{
    switch (s) {
    case DateShortcut::today:
        return today;
    case DateShortcut::yesterday:
        return today.addDays(-1);
    case DateShortcut::endPreviousMonth:
        // The day before the 1st: from 15 March 2025 this gives 28 February 2025, whatever the
        // length of the month.
        return QDate(today.year(), today.month(), 1).addDays(-1);
    case DateShortcut::startOfMonth:
        return QDate(today.year(), today.month(), 1);
    case DateShortcut::fiscalYearStart:
        // May be empty, which makes shortcuts() leave the entry out.
        return fiscalYearStart;
    }
    return std::nullopt;
}

QList<RangeShortcut> allRangeShortcuts()
{
    return {RangeShortcut::vatCurrent,    RangeShortcut::vatPrevious, RangeShortcut::thisMonth,
            RangeShortcut::previousMonth, RangeShortcut::thisQuarter, RangeShortcut::previousQuarter,
            RangeShortcut::last3Months,   RangeShortcut::last6Months, RangeShortcut::thisYear,
            RangeShortcut::previousYear};
}

QList<DateShortcut> allDateShortcuts()
{
    return {DateShortcut::today, DateShortcut::yesterday, DateShortcut::endPreviousMonth, DateShortcut::startOfMonth,
            DateShortcut::fiscalYearStart};
}

QString labelKey(DateShortcut s)
{
    switch (s) {
    case DateShortcut::today:
        return QStringLiteral("dpk.today");
    case DateShortcut::yesterday:
        return QStringLiteral("dpk.yesterday");
    case DateShortcut::endPreviousMonth:
        return QStringLiteral("dpk.end_previous_month");
    case DateShortcut::startOfMonth:
        return QStringLiteral("dpk.start_of_month");
    case DateShortcut::fiscalYearStart:
        return QStringLiteral("dpk.fiscal_year_start");
    }
    return {};
}

// The tag alone would let Qt pick the territory, for instance the United States for "en"; the four
// known languages are tied to one instead.
QLocale localeFor(const QString& language)
{
    // QLocale never fails: an unknown tag gives the C locale, which still formats dates.
    if (language == u"fr")
        return QLocale(QLocale::French, QLocale::Belgium);
    if (language == u"nl")
        return QLocale(QLocale::Dutch, QLocale::Belgium);
    if (language == u"de")
        return QLocale(QLocale::German, QLocale::Germany);
    if (language == u"en")
        return QLocale(QLocale::English, QLocale::UnitedKingdom);
    return QLocale(language);
}

// Day before month in each language: 5 March 2025 is 05.03.2025 in German and 05/03/2025 in the
// others, English included.
QString datePattern(const QString& language)
{
    if (language == u"de")
        return QStringLiteral("dd.MM.yyyy");
    return QStringLiteral("dd/MM/yyyy");
}

QString formatDate(QDate date, const QString& language)
{
    return localeFor(language).toString(date, datePattern(language));
}

QString fmtRange(const DateRange& r, const QString& language)
{
    if (r.start == r.end)
        return formatDate(r.start, language);
    return formatDate(r.start, language) + QStringLiteral(" \u2192 ") + formatDate(r.end, language);
}

QString monthTitle(QDate month, const QString& language)
{
    return upperFirst(localeFor(language).toString(month, QStringLiteral("MMMM yyyy")));
}

// A range that periodOf() recognises gets a short name, such as "Mars 2025" in French for that
// month; other ranges fall back to their dates.
QString periodLabel(const DateRange& r, const QString& language)
{
    const auto match = periodOf(r);
    if (!match)
        return fmtRange(r, language);
    switch (match->kind) {
    case PeriodKind::month:
        return monthTitle(r.start, language);
    case PeriodKind::quarter:
        return Strings::in(language, QStringLiteral("dpk.quarter"),
                           {{QStringLiteral("q"), QString::number(match->quarter.value_or(0))},
                            {QStringLiteral("year"), QString::number(match->year)}});
    case PeriodKind::year:
        return QString::number(match->year);
    }
    return fmtRange(r, language);
}

QString bucketLabel(const PeriodBucket& b, const QString& language)
{
    // A bucket without a quarter stands for the whole year.
    if (!b.quarter)
        return QString::number(b.year);
    return Strings::in(
        language, QStringLiteral("dpk.quarter"),
        {{QStringLiteral("q"), QString::number(*b.quarter)}, {QStringLiteral("year"), QString::number(b.year)}});
}

DateRange bucketRange(const PeriodBucket& b)
{
    return b.quarter ? quarterRange(static_cast<int>(b.year), static_cast<int>(*b.quarter))
                     : yearRange(static_cast<int>(b.year));
}

QStringList weekdayNames(const QString& language)
{
    QStringList out;
    const QLocale loc = localeFor(language);
    for (int d = 1; d <= 7; ++d) {
        QString n = loc.toString(QDate(2024, 1, d), QStringLiteral("ddd")); // 1 Jan 2024 is a Monday
        // Without this an abbreviation such as "Mo." would keep its dot, as it is no longer than
        // three characters.
        n.remove(u'.');
        if (n.size() > 3)
            n = n.left(3);
        out << upperFirst(n);
    }
    return out;
}

QDate gridStart(QDate month)
{
    const QDate first(month.year(), month.month(), 1);
    // dayOfWeek() runs from 1 for Monday to 7. 1 March 2025 is a Saturday, 6, so 1 - 6 = -5 gives
    // Monday 24 February; a month that starts on a Monday moves by 0.
    return first.addDays(1 - first.dayOfWeek());
}

} // namespace dates

namespace {
QDate firstOfMonth(QDate d) { return QDate(d.year(), d.month(), 1); }
QDate moved(QDate d, CalendarKey key)
{
    switch (key) {
    case CalendarKey::left:
        return d.addDays(-1);
    case CalendarKey::right:
        return d.addDays(1);
    case CalendarKey::up:
        return d.addDays(-7);
    case CalendarKey::down:
        return d.addDays(7);
    case CalendarKey::pageUp:
        return dates::addMonths(d, -1);
    case CalendarKey::pageDown:
        return dates::addMonths(d, 1);
    case CalendarKey::home:
        return firstOfMonth(d);
    case CalendarKey::end:
        return QDate(d.year(), d.month(), d.daysInMonth());
    case CalendarKey::activate:
        break;
    }
    return d;
}
} // namespace

// ---- range dialog ----

RangePickerModel::RangePickerModel(QDate today_, std::optional<DateRange> initial, QString language_)
    : today(today_), language(std::move(language_))
{
    if (initial) {
        from = initial->start;
        to = initial->end;
    }
    month = firstOfMonth(from ? *from : today);
    syncFields();
}

std::optional<DateRange> RangePickerModel::range() const
{
    if (!from)
        return std::nullopt;
    // A start without an end already counts as a one-day range, so the dialog can be applied after
    // a single click.
    return DateRange{*from, to ? *to : *from};
}

std::optional<DateRange> RangePickerModel::drawnRange() const
{
    if (!from)
        return std::nullopt;
    QDate other = to ? *to : (hover ? *hover : *from);
    // The hovered day may lie before the start: with 10 March chosen and 5 March hovered, 5 to 10
    // March is drawn, which is also what select() would make of a click there.
    return other < *from ? DateRange{other, *from} : DateRange{*from, other};
}

bool RangePickerModel::enabled(QDate day) const
{
    // Both bounds are themselves allowed, and an absent bound does not limit.
    if (firstDate && day < *firstDate)
        return false;
    if (lastDate && day > *lastDate)
        return false;
    return true;
}

// The end is exclusive: with March 2025 in a wide dialog, days from 1 March up to but not
// including 1 May are visible.
bool RangePickerModel::visible(QDate day) const { return day >= month && day < month.addMonths(monthsShown()); }

void RangePickerModel::showMonth(QDate target)
{
    if (target == month)
        return;
    direction = target > month ? 1 : -1;
    month = target;
}

void RangePickerModel::select(QDate day)
{
    if (!enabled(day))
        return;
    // Starts afresh when nothing or a whole range is chosen. Otherwise the day completes the
    // range, in either order: after 10 March, a click on 5 March gives 5 to 10 March, one on 10
    // March a single day.
    if (!from || to) {
        from = day;
        to.reset();
    } else if (day < *from) {
        to = from;
        from = day;
    } else {
        to = day;
    }
    cursor = day;
    syncFields();
}

void RangePickerModel::applyRange(const DateRange& r)
{
    from = r.start;
    to = r.end;
    cursor = r.start;
    showMonth(firstOfMonth(r.start));
    syncFields();
}

void RangePickerModel::shiftMonth(int delta) { showMonth(firstOfMonth(month.addMonths(delta))); }

void RangePickerModel::syncFields()
{
    fromText = from ? dates::formatDate(*from, language) : QString();
    toText = to ? dates::formatDate(*to, language) : QString();
    fromError.clear();
    toError.clear();
}

bool RangePickerModel::commitFrom()
{
    const QString t = fromText.trimmed();
    if (t.isEmpty()) {
        from.reset();
        to.reset();
        fromError.clear();
        return true;
    }
    const auto d = dates::parseTypedDate(t);
    if (!d) {
        // On unreadable text the former start and the typed text stay as they were.
        fromError = QStringLiteral("dpk.invalid_date");
        return false;
    }
    fromError.clear();
    from = *d;
    if (to && *to < *d)
        to.reset();
    fromText = dates::formatDate(*d, language);
    cursor = *d;
    showMonth(firstOfMonth(*d));
    return true;
}

bool RangePickerModel::commitTo()
{
    const QString t = toText.trimmed();
    if (t.isEmpty()) {
        to.reset();
        toError.clear();
        return true;
    }
    const auto d = dates::parseTypedDate(t);
    if (!d) {
        toError = QStringLiteral("dpk.invalid_date");
        return false;
    }
    // Unlike a click, a typed end before the start is refused, not swapped.
    if (from && *d < *from) {
        toError = QStringLiteral("dpk.end_before_start");
        return false;
    }
    toError.clear();
    if (!from) {
        // An end typed without a start makes a one-day range.
        from = *d;
        fromText = dates::formatDate(*d, language);
        fromError.clear();
    }
    to = *d;
    toText = dates::formatDate(*d, language);
    // In the wide dialog the end goes to the right-hand month: with March and April shown, 20 May
    // makes April the first month.
    if (!visible(*d))
        showMonth(firstOfMonth(wide ? d->addMonths(-1) : *d));
    return true;
}

QDate RangePickerModel::startingDay() const
{
    // Keys continue from the cursor; without one they begin at a day on screen, with the 1st of
    // the shown month as the last resort.
    if (cursor)
        return *cursor;
    if (from && visible(*from))
        return *from;
    if (visible(today))
        return today;
    return month;
}

bool RangePickerModel::onKey(CalendarKey key)
{
    const QDate start = startingDay();
    if (key == CalendarKey::activate) {
        // The first Enter only shows where the cursor is; the next one chooses that day.
        if (!cursor)
            cursor = start;
        else
            select(*cursor);
        return true;
    }
    const QDate day = moved(start, key);
    cursor = day;
    // drawnRange() would otherwise go on following the day under a resting mouse.
    hover.reset();
    if (!visible(day)) {
        // Shifts just far enough: with March and April shown, going right from 30 April reaches 1
        // May and makes April the first month.
        if (day < month)
            showMonth(firstOfMonth(day));
        else
            showMonth(firstOfMonth(wide ? day.addMonths(-1) : day));
    }
    return true;
}

QString RangePickerModel::hintKey() const
{
    if (!from)
        return QStringLiteral("dpk.pick_start");
    if (!to)
        return QStringLiteral("dpk.pick_end");
    return QStringLiteral("dpk.keyboard_hint");
}

// ---- date dialog ----

DatePickerModel::DatePickerModel(QDate today_, std::optional<QDate> initial, QString language_)
    : today(today_), language(std::move(language_)), selected(initial)
{
    month = firstOfMonth(selected ? *selected : today);
    sync();
}

bool DatePickerModel::enabled(QDate day) const
{
    if (firstDate && day < *firstDate)
        return false;
    if (lastDate && day > *lastDate)
        return false;
    return true;
}

bool DatePickerModel::visible(QDate day) const { return day.year() == month.year() && day.month() == month.month(); }

QList<std::pair<DateShortcut, QDate>> DatePickerModel::shortcuts() const
{
    QList<std::pair<DateShortcut, QDate>> out;
    for (DateShortcut s : dates::allDateShortcuts()) {
        const auto d = dates::dateFor(s, fiscalYearStart, today);
        // A pill for a day that cannot be chosen would do nothing, as select() refuses it.
        if (d && enabled(*d))
            out.append({s, *d});
    }
    return out;
}

void DatePickerModel::showMonth(QDate target)
{
    if (target == month)
        return;
    direction = target > month ? 1 : -1;
    month = target;
}

void DatePickerModel::select(QDate day)
{
    if (!enabled(day))
        return;
    selected = day;
    cursor = day;
    if (!visible(day))
        showMonth(firstOfMonth(day));
    sync();
}

void DatePickerModel::sync()
{
    text = selected ? dates::formatDate(*selected, language) : QString();
    error.clear();
}

bool DatePickerModel::commit()
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        selected.reset();
        error.clear();
        return true;
    }
    const auto d = dates::parseTypedDate(t);
    if (!d) {
        error = QStringLiteral("dpk.invalid_date");
        return false;
    }
    // As with unreadable text, the former selection stays; only the error changes.
    if (!enabled(*d)) {
        error = QStringLiteral("dpk.out_of_bounds");
        return false;
    }
    error.clear();
    selected = *d;
    cursor = *d;
    text = dates::formatDate(*d, language);
    showMonth(firstOfMonth(*d));
    return true;
}

bool DatePickerModel::onKey(CalendarKey key, bool* confirm)
{
    if (confirm)
        *confirm = false;
    QDate start;
    if (cursor)
        start = *cursor;
    else if (selected && visible(*selected))
        start = *selected;
    else if (visible(today))
        start = today;
    else
        start = month;
    if (key == CalendarKey::activate) {
        // Enter has three meanings: with no cursor it places one, on the selected day it asks the
        // caller to confirm, and on another day it selects. So with the cursor on a new, allowed
        // day, two presses choose it and confirm.
        if (!cursor)
            cursor = start;
        else if (selected && *cursor == *selected) {
            if (confirm)
                *confirm = true;
        } else {
            select(*cursor);
        }
        return true;
    }
    const QDate day = moved(start, key);
    cursor = day;
    hover.reset();
    if (!visible(day))
        showMonth(firstOfMonth(day));
    return true;
}

QString DatePickerModel::hintKey() const
{
    return selected ? QStringLiteral("dpk.keyboard_hint") : QStringLiteral("dpk.pick_date");
}

} // namespace kv
