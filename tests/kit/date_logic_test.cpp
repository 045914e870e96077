// Calendar rules of the pickers: presets, typed dates, period names and the dialog states.
#include <gtest/gtest.h>

#include "kit/fields/date_picker_model.h"

using namespace kv;

namespace {
// QDate does not roll an impossible day over into the next month; it becomes an invalid date, so
// expected values must be real calendar days.
QDate d(int y, int m, int day) { return QDate(y, m, day); }
// Both ends are inclusive: a whole March is the 1st to the 31st, and a single day has equal ends.
DateRange r(QDate a, QDate b) { return {a, b}; }
} // namespace

// Each row passes its own today, so the results do not depend on the day the suite runs.
TEST(DateMaths, PresetsAroundYearAndMonthEnds)
{
    struct Case {
        RangeShortcut s;
        QDate today;
        // An absent regime gives the quarterly period: for 10 May 2025 both yield 1 April to 30
        // June, while monthly yields May alone.
        std::optional<QString> regime;
        DateRange want;
    };
    const std::optional<QString> none;
    const std::optional<QString> monthly = QStringLiteral("monthly");
    const std::optional<QString> quarterly = QStringLiteral("quarterly");
    // Current periods run to their full end, even past today. The last3Months and last6Months
    // ranges instead end today and start on the same day number months earlier, clamped: 31 May
    // 2025 less three months would be 31 February, so the range starts on 28 February.
    const Case cases[] = {
        {RangeShortcut::previousMonth, d(2025, 1, 15), none, r(d(2024, 12, 1), d(2024, 12, 31))},
        {RangeShortcut::previousQuarter, d(2025, 2, 10), none, r(d(2024, 10, 1), d(2024, 12, 31))},
        {RangeShortcut::previousQuarter, d(2025, 1, 1), none, r(d(2024, 10, 1), d(2024, 12, 31))},
        {RangeShortcut::vatCurrent, d(2025, 5, 10), monthly, r(d(2025, 5, 1), d(2025, 5, 31))},
        {RangeShortcut::vatCurrent, d(2025, 5, 10), quarterly, r(d(2025, 4, 1), d(2025, 6, 30))},
        {RangeShortcut::vatCurrent, d(2025, 5, 10), none, r(d(2025, 4, 1), d(2025, 6, 30))},
        {RangeShortcut::vatCurrent, d(2025, 2, 15), quarterly, r(d(2025, 1, 1), d(2025, 3, 31))},
        {RangeShortcut::vatPrevious, d(2025, 2, 15), quarterly, r(d(2024, 10, 1), d(2024, 12, 31))},
        {RangeShortcut::vatCurrent, d(2024, 2, 15), monthly, r(d(2024, 2, 1), d(2024, 2, 29))},
        {RangeShortcut::vatCurrent, d(2025, 2, 15), monthly, r(d(2025, 2, 1), d(2025, 2, 28))},
        {RangeShortcut::vatPrevious, d(2025, 2, 15), monthly, r(d(2025, 1, 1), d(2025, 1, 31))},
        {RangeShortcut::last3Months, d(2025, 5, 31), none, r(d(2025, 2, 28), d(2025, 5, 31))},
        {RangeShortcut::last3Months, d(2024, 5, 31), none, r(d(2024, 2, 29), d(2024, 5, 31))},
        {RangeShortcut::last6Months, d(2025, 5, 31), none, r(d(2024, 11, 30), d(2025, 5, 31))},
        {RangeShortcut::thisQuarter, d(2025, 12, 31), none, r(d(2025, 10, 1), d(2025, 12, 31))},
        {RangeShortcut::thisYear, d(2025, 7, 4), none, r(d(2025, 1, 1), d(2025, 12, 31))},
        {RangeShortcut::previousYear, d(2025, 7, 4), none, r(d(2024, 1, 1), d(2024, 12, 31))},
    };
    // All rows share one assertion line, so the message carries the preset key and date needed to
    // tell which row failed.
    for (const Case& c : cases)
        EXPECT_EQ(dates::rangeFor(c.s, c.today, c.regime), c.want)
            << dates::labelKey(c.s).toStdString() << " on " << c.today.toString(Qt::ISODate).toStdString();
}

TEST(DateMaths, AddMonthsClampsToShortMonths)
{
    EXPECT_EQ(dates::addMonths(d(2025, 5, 31), -3), d(2025, 2, 28));
    // Clamping loses the original day: 29 February 2024 plus twelve months is 28 February 2025,
    // and nothing in the result recalls the 29th.
    EXPECT_EQ(dates::addMonths(d(2024, 2, 29), 12), d(2025, 2, 28));
    EXPECT_EQ(dates::addMonths(d(2025, 1, 31), 1), d(2025, 2, 28));
    EXPECT_EQ(dates::addMonths(d(2025, 1, 15), -1), d(2024, 12, 15));
    EXPECT_EQ(dates::daysInMonth(2024, 13), 31); // January of the next year
    // Month 0 and quarter 0 are valid input and mean the last one of the year before, so stepping
    // back from January needs no special case.
    EXPECT_EQ(dates::monthRange(2025, 0), r(d(2024, 12, 1), d(2024, 12, 31)));
    EXPECT_EQ(dates::quarterRange(2025, 0), r(d(2024, 10, 1), d(2024, 12, 31)));
}

TEST(DateMaths, TypedDates)
{
    struct Case {
        const char* text;
        std::optional<QDate> want;
    };
    // Day comes before month, and two-digit years land in the 2000s. Without separators the length
    // decides the split: 050324 reads as 05, 03, 24 and 05032024 as 05, 03, 2024, while seven
    // digits are refused. Impossible days are refused too, not clamped as addMonths does, and so
    // are real dates in 1899 or 2201.
    const Case cases[] = {
        {"5/3/2024", d(2024, 3, 5)},
        {"05.03.2024", d(2024, 3, 5)},
        {"5-3-24", d(2024, 3, 5)},
        {" 05/03/24 ", d(2024, 3, 5)},
        {"050324", d(2024, 3, 5)},
        {"05032024", d(2024, 3, 5)},
        {"3/4/25", d(2025, 4, 3)},
        {"01042025", d(2025, 4, 1)},
        {"010425", d(2025, 4, 1)},
        {"29/02/2024", d(2024, 2, 29)},
        {"31/01/2025", d(2025, 1, 31)},
        {"29/02/2023", std::nullopt},
        {"31/02/2024", std::nullopt},
        {"1/1/1899", std::nullopt},
        {"1/1/2201", std::nullopt},
        {"5/3", std::nullopt},
        {"1/2/3/4", std::nullopt},
        {"1234567", std::nullopt},
        {"", std::nullopt},
        {"0/1/2024", std::nullopt},
        {"1/13/2024", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dates::parseTypedDate(QString::fromUtf8(c.text)), c.want) << c.text;
}

TEST(DateMaths, PeriodNamesInBothLanguages)
{
    struct Case {
        DateRange range;
        const char* fr;
        const char* en;
    };
    // A name is used just when the range covers a whole month, quarter or year. 2 to 31 January
    // misses one day, so it is written as two dates, and equal ends are written once.
    const Case cases[] = {
        {r(d(2025, 3, 1), d(2025, 3, 31)), "Mars 2025", "March 2025"},
        {r(d(2025, 1, 1), d(2025, 3, 31)), "T1 2025", "Q1 2025"},
        {r(d(2025, 1, 1), d(2025, 12, 31)), "2025", "2025"},
        {r(d(2025, 1, 1), d(2025, 1, 31)), "Janvier 2025", "January 2025"},
        {r(d(2025, 3, 3), d(2025, 3, 17)), "03/03/2025 \u2192 17/03/2025", "03/03/2025 \u2192 17/03/2025"},
        {r(d(2025, 3, 3), d(2025, 3, 3)), "03/03/2025", "03/03/2025"},
        {r(d(2025, 1, 2), d(2025, 1, 31)), "02/01/2025 \u2192 31/01/2025", "02/01/2025 \u2192 31/01/2025"},
    };
    for (const Case& c : cases) {
        // The expected arrow is decoded as UTF-8, so the narrow literals in the table must be
        // compiled to UTF-8 bytes.
        EXPECT_EQ(dates::periodLabel(c.range, QStringLiteral("fr")), QString::fromUtf8(c.fr));
        EXPECT_EQ(dates::periodLabel(c.range, QStringLiteral("en")), QString::fromUtf8(c.en));
    }
    // One day short of January is no period at all, which is the case where the label falls back
    // to plain dates.
    EXPECT_FALSE(dates::periodOf(r(d(2025, 1, 1), d(2025, 1, 30))).has_value());
    EXPECT_EQ(dates::periodOf(r(d(2025, 2, 1), d(2025, 2, 28)))->kind, PeriodKind::month);
}

TEST(DateMaths, MonthGridStartsOnMonday)
{
    // September 2025 starts on a Monday; June 2025 on a Sunday.
    EXPECT_EQ(dates::gridStart(d(2025, 9, 1)), d(2025, 9, 1));
    // A month starting on Sunday needs the longest lead-in: six days back from 1 June is Monday 26
    // May.
    EXPECT_EQ(dates::gridStart(d(2025, 6, 1)), d(2025, 5, 26));
    // October 2023 (summer time ends on the 29th): 42 distinct consecutive days.
    QDate day = dates::gridStart(d(2023, 10, 1));
    // The grid has 42 cells, six weeks of seven, because a 31-day month starting on Sunday fills 6
    // + 31 = 37 and would overflow five weeks. October 2023 is such a month.
    for (int i = 1; i < 42; ++i) {
        const QDate next = day.addDays(1);
        EXPECT_EQ(day.daysTo(next), 1);
        day = next;
    }
    const QStringList fr = dates::weekdayNames(QStringLiteral("fr"));
    // This must stop the test on failure, since first() below may not be called on an empty list.
    ASSERT_EQ(fr.size(), 7);
    EXPECT_EQ(fr.first(), QStringLiteral("Lun"));
    EXPECT_EQ(dates::weekdayNames(QStringLiteral("en")).first(), QStringLiteral("Mon"));
}

TEST(DateMaths, DatePresets)
{
    const std::optional<QDate> noFiscal;
    EXPECT_EQ(dates::dateFor(DateShortcut::yesterday, noFiscal, d(2024, 3, 1)), d(2024, 2, 29));
    EXPECT_EQ(dates::dateFor(DateShortcut::endPreviousMonth, noFiscal, d(2025, 3, 1)), d(2025, 2, 28));
    EXPECT_EQ(dates::dateFor(DateShortcut::endPreviousMonth, noFiscal, d(2025, 1, 1)), d(2024, 12, 31));
    EXPECT_EQ(dates::dateFor(DateShortcut::startOfMonth, noFiscal, d(2025, 1, 1)), d(2025, 1, 1));
    // With no fiscal date supplied there is nothing to derive the preset from, so the result is
    // empty rather than a guessed 1 January.
    EXPECT_FALSE(dates::dateFor(DateShortcut::fiscalYearStart, noFiscal, d(2025, 1, 1)).has_value());
    // The day after summer time begins: still the calendar day before.
    EXPECT_EQ(dates::dateFor(DateShortcut::yesterday, noFiscal, d(2025, 3, 31)), d(2025, 3, 30));

    DatePickerModel m(d(2025, 3, 1), std::nullopt);
    // With the lower bound on today, yesterday and endPreviousMonth both fall on 28 February and
    // are dropped. The bound itself is allowed.
    m.firstDate = d(2025, 3, 1);
    QList<DateShortcut> offered;
    for (const auto& [s, day] : m.shortcuts())
        offered << s;
    // Today and startOfMonth are both 1 March here, yet both stay: presets are not merged by date.
    // The extra parentheses keep the comma in the braces from splitting the macro's arguments.
    EXPECT_EQ(offered, (QList<DateShortcut>{DateShortcut::today, DateShortcut::startOfMonth}));
}

TEST(RangePicker, ClicksOrderTheEndsAndRestart)
{
    RangePickerModel m(d(2025, 3, 10), std::nullopt);
    // The later day is clicked first, so the second click has to swap the ends.
    m.select(d(2025, 3, 20));
    m.select(d(2025, 3, 5));
    EXPECT_EQ(m.range(), r(d(2025, 3, 5), d(2025, 3, 20)));
    m.select(d(2025, 3, 5)); // both set: starts over
    EXPECT_EQ(m.range(), r(d(2025, 3, 5), d(2025, 3, 5)));
    // With one end chosen, range() already reports a one-day range, so only pickingEnd() tells it
    // from a finished one.
    EXPECT_TRUE(m.pickingEnd());
    // Clicking the same day again completes a one-day range instead of restarting.
    m.select(d(2025, 3, 5));
    EXPECT_EQ(m.range(), r(d(2025, 3, 5), d(2025, 3, 5)));
    EXPECT_FALSE(m.pickingEnd());
    m.select(d(2025, 3, 8));
    EXPECT_TRUE(m.pickingEnd());

    // While the end is picked the drawn range follows the hover, in either direction.
    m.hover = d(2025, 3, 2);
    EXPECT_EQ(m.drawnRange(), r(d(2025, 3, 2), d(2025, 3, 8)));
    m.hover = d(2025, 3, 12);
    EXPECT_EQ(m.drawnRange(), r(d(2025, 3, 8), d(2025, 3, 12)));
}

TEST(RangePicker, TypedEndsKeepTheRangeOnErrors)
{
    RangePickerModel m(d(2025, 3, 10), r(d(2025, 3, 10), d(2025, 3, 20)));
    EXPECT_EQ(m.fromText, QStringLiteral("10/03/2025"));
    m.toText = QStringLiteral("1/3/2025");
    // An end before the start is refused and the old range stays, unlike a start typed after the
    // end, which wins and clears the end.
    EXPECT_FALSE(m.commitTo());
    EXPECT_EQ(m.toError, QStringLiteral("dpk.end_before_start"));
    EXPECT_EQ(m.range(), r(d(2025, 3, 10), d(2025, 3, 20)));

    m.fromText = QStringLiteral("25/3/2025"); // after the end: the end goes
    EXPECT_TRUE(m.commitFrom());
    EXPECT_EQ(m.range(), r(d(2025, 3, 25), d(2025, 3, 25)));
    // Checked separately because range() returns equal ends whether the end is missing or set to
    // the same day.
    EXPECT_FALSE(m.to.has_value());

    m.fromText = QStringLiteral("31/02/2024");
    EXPECT_FALSE(m.commitFrom());
    EXPECT_EQ(m.fromError, QStringLiteral("dpk.invalid_date"));
    EXPECT_EQ(m.from, d(2025, 3, 25));

    RangePickerModel empty(d(2025, 3, 10), std::nullopt);
    empty.toText = QStringLiteral("12/04/2025");
    EXPECT_TRUE(empty.commitTo());
    EXPECT_EQ(empty.range(), r(d(2025, 4, 12), d(2025, 4, 12)));
    // An end typed with no start is stored as the end, and range() uses it for both sides.
    EXPECT_TRUE(empty.to.has_value());
}

TEST(RangePicker, KeyboardMovesAcrossMonths)
{
    RangePickerModel m(d(2025, 3, 10), std::nullopt);
    // In wide mode two months are visible and month holds the first of them.
    m.wide = true; // March and April
    m.cursor = d(2025, 4, 30);
    m.onKey(CalendarKey::right);
    EXPECT_EQ(m.cursor, d(2025, 5, 1));
    // The view moves just far enough to show the cursor: May becomes the second month, not the
    // first.
    EXPECT_EQ(m.month, d(2025, 4, 1)); // April and May
    m.month = d(2025, 3, 1);
    m.cursor = d(2025, 3, 1);
    m.onKey(CalendarKey::left);
    EXPECT_EQ(m.month, d(2025, 2, 1));
    m.cursor = d(2025, 2, 10);
    // End goes to the last day of the month, not of the week, which would be Sunday the 16th.
    m.onKey(CalendarKey::end);
    EXPECT_EQ(m.cursor, d(2025, 2, 28));
    // Paging keeps the day number where it fits, so 31 January clamps to 28 February instead of
    // spilling into March.
    m.cursor = d(2025, 1, 31);
    m.onKey(CalendarKey::pageDown);
    EXPECT_EQ(m.cursor, d(2025, 2, 28));
    // Enter first places the cursor, then chooses.
    RangePickerModel k(d(2025, 3, 10), std::nullopt);
    k.onKey(CalendarKey::activate);
    EXPECT_EQ(k.cursor, d(2025, 3, 10));
    EXPECT_FALSE(k.from.has_value());
    k.onKey(CalendarKey::activate);
    EXPECT_EQ(k.from, d(2025, 3, 10));
}

TEST(DatePicker, EnterChoosesThenApplies)
{
    DatePickerModel m(d(2025, 3, 10), std::nullopt);
    m.lastDate = d(2025, 3, 31);
    m.text = QStringLiteral("02/04/2025");
    // The text is a readable date, so it fails on the bound with its own error, and nothing is
    // selected.
    EXPECT_FALSE(m.commit());
    EXPECT_EQ(m.error, QStringLiteral("dpk.out_of_bounds"));
    EXPECT_FALSE(m.selected.has_value());

    bool confirm = false;
    m.select(d(2025, 3, 12)); // a click places the cursor too
    // The cursor already sits on the selected day, so Enter asks to confirm at once.
    m.onKey(CalendarKey::activate, &confirm);
    EXPECT_TRUE(confirm);

    m.onKey(CalendarKey::right, &confirm);
    m.onKey(CalendarKey::activate, &confirm);
    // The flag was true from the earlier Enter, so this also shows that onKey clears it and
    // callers can reuse one variable.
    EXPECT_FALSE(confirm);
    EXPECT_EQ(m.selected, d(2025, 3, 13));
    m.onKey(CalendarKey::activate, &confirm);
    EXPECT_TRUE(confirm);

    // Onto a day past the bound: Enter there chooses nothing.
    m.cursor = d(2025, 3, 31);
    // The cursor may step past lastDate to 1 April; the bound is applied when choosing, so the
    // 13th stays selected.
    m.onKey(CalendarKey::right, &confirm);
    m.onKey(CalendarKey::activate, &confirm);
    EXPECT_FALSE(confirm);
    EXPECT_EQ(m.selected, d(2025, 3, 13));

    m.text = QString();
    // Empty text is a valid way to clear the selection, so commit() must tell it apart from a date
    // that failed to parse, as parseTypedDate returns no date for both.
    EXPECT_TRUE(m.commit());
    EXPECT_FALSE(m.selected.has_value());
}
