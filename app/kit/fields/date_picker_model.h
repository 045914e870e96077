#pragma once
// Calendar arithmetic and the state machines of the date pickers, free of widgets so the
// rules can be checked with plain tables. Everything is on QDate: calendar days and months,
// never elapsed hours, so daylight-saving changes cannot shift a day.
#include <QDate>
#include <QList>
#include <QLocale>
#include <QString>

#include <optional>

#include "models/third_party_ledger.h" // PeriodBucket: the service's years and quarters
#include "util/date_ranges.h"

namespace kv {

enum class DateShortcut { today, yesterday, endPreviousMonth, startOfMonth, fiscalYearStart };

namespace dates {

std::optional<QDate> dateFor(DateShortcut shortcut, const std::optional<QDate>& fiscalYearStart, QDate today);

QList<RangeShortcut> allRangeShortcuts();
QList<DateShortcut> allDateShortcuts();
QString labelKey(DateShortcut s);

// Formatting in the interface language.
QLocale localeFor(const QString& language);
QString datePattern(const QString& language);
QString formatDate(QDate date, const QString& language);
QString fmtRange(const DateRange& range, const QString& language);
QString monthTitle(QDate month, const QString& language); // "Mars 2025"
QString periodLabel(const DateRange& range, const QString& language);
QString bucketLabel(const PeriodBucket& bucket, const QString& language);
DateRange bucketRange(const PeriodBucket& bucket);
QStringList weekdayNames(const QString& language); // Monday first, three letters at most
QDate gridStart(QDate month);                      // the Monday on or before the 1st

} // namespace dates

// What a key does to the keyboard cursor of a calendar.
enum class CalendarKey { left, right, up, down, pageUp, pageDown, home, end, activate };

// The range dialog's state. Field texts and their errors live here so the typed-date rules are
// tested without widgets; the view copies them into its line edits.
class RangePickerModel {
public:
    RangePickerModel(QDate today, std::optional<DateRange> initial, QString language = QStringLiteral("fr"));

    QDate today;
    QString language;
    QDate month; // first day of the first month shown
    std::optional<QDate> from, to, hover, cursor;
    int direction = 0;
    bool wide = false;
    std::optional<QDate> firstDate, lastDate;
    std::optional<QString> vatRegime;
    QString fromText, toText;
    QString fromError, toError; // translation keys, empty when none

    std::optional<DateRange> range() const;
    // The range the calendars draw: it follows the hover while the end is being picked.
    std::optional<DateRange> drawnRange() const;
    bool pickingEnd() const { return from && !to; }
    bool enabled(QDate day) const;
    bool visible(QDate day) const;
    int monthsShown() const { return wide ? 2 : 1; }

    void select(QDate day);
    void applyRange(const DateRange& r);
    void shiftMonth(int delta);
    bool commitFrom(); // true when it left no error
    bool commitTo();
    void syncFields();
    // Returns true when the key was handled.
    bool onKey(CalendarKey key);
    QString hintKey() const; // dpk.pick_start / dpk.pick_end / dpk.keyboard_hint

private:
    void showMonth(QDate firstOfMonth);
    QDate startingDay() const;
};

class DatePickerModel {
public:
    DatePickerModel(QDate today, std::optional<QDate> initial, QString language = QStringLiteral("fr"));

    QDate today;
    QString language;
    QDate month;
    std::optional<QDate> selected, hover, cursor, firstDate, lastDate, fiscalYearStart;
    int direction = 0;
    QString text, error;

    bool enabled(QDate day) const;
    bool visible(QDate day) const;
    QList<std::pair<DateShortcut, QDate>> shortcuts() const;
    void select(QDate day);
    bool commit();
    void sync();
    // Returns true when handled; sets `confirm` when Enter should apply the choice.
    bool onKey(CalendarKey key, bool* confirm = nullptr);
    QString hintKey() const;

private:
    void showMonth(QDate firstOfMonth);
};

} // namespace kv
