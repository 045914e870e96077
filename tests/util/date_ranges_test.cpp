/*
 * Checks range shortcuts, month arithmetic, the naming of periods, the text of a range and the
 * reading of typed dates. The current day is handed to rangeFor as an argument, so no expected
 * range depends on the clock. Ranges include both their ends: a whole December runs from the 1st
 * to the 31st. Month steps clamp a day that does not exist, while typed dates refuse it.
 */
#include <gtest/gtest.h>

#include "util/date_ranges.h"

using namespace kv;
using namespace kv::dates;

namespace {

QDate d(int y, int m, int day) { return QDate(y, m, day); }

TEST(DateRanges, PresetsAcrossYearEdges)
{
    const std::optional<QString> none;
    const auto monthly = std::optional<QString>(QStringLiteral("monthly"));
    struct C {
        RangeShortcut s;
        QDate today;
        // Only the exact text monthly makes the VAT period a month here. With none, quarterly or a
        // capitalised Monthly, 10 May 2025 gives the quarter, 1 April to 30 June.
        std::optional<QString> regime;
        // The last-months shortcuts end on today itself: 31 May 2025 less three months would be 31
        // February, so that range starts on the 28th.
        DateRange want;
    } cases[] = {
        {RangeShortcut::previousMonth, d(2025, 1, 15), none, {d(2024, 12, 1), d(2024, 12, 31)}},
        {RangeShortcut::previousQuarter, d(2025, 2, 10), none, {d(2024, 10, 1), d(2024, 12, 31)}},
        {RangeShortcut::vatCurrent, d(2025, 5, 10), monthly, {d(2025, 5, 1), d(2025, 5, 31)}},
        {RangeShortcut::vatCurrent, d(2025, 5, 10), QStringLiteral("quarterly"), {d(2025, 4, 1), d(2025, 6, 30)}},
        {RangeShortcut::vatCurrent, d(2025, 5, 10), none, {d(2025, 4, 1), d(2025, 6, 30)}},
        {RangeShortcut::vatCurrent, d(2025, 5, 10), QStringLiteral("Monthly"), {d(2025, 4, 1), d(2025, 6, 30)}},
        {RangeShortcut::vatPrevious, d(2025, 1, 3), monthly, {d(2024, 12, 1), d(2024, 12, 31)}},
        {RangeShortcut::vatPrevious, d(2025, 1, 3), none, {d(2024, 10, 1), d(2024, 12, 31)}},
        {RangeShortcut::last3Months, d(2025, 5, 31), none, {d(2025, 2, 28), d(2025, 5, 31)}},
        {RangeShortcut::last6Months, d(2025, 8, 31), none, {d(2025, 2, 28), d(2025, 8, 31)}},
        {RangeShortcut::thisQuarter, d(2024, 12, 31), none, {d(2024, 10, 1), d(2024, 12, 31)}},
        {RangeShortcut::thisMonth, d(2024, 2, 10), none, {d(2024, 2, 1), d(2024, 2, 29)}},
        {RangeShortcut::previousYear, d(2025, 3, 1), none, {d(2024, 1, 1), d(2024, 12, 31)}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rangeFor(c.s, c.today, c.regime), c.want)
            << int(c.s) << " " << c.today.toString(Qt::ISODate).toStdString();
}

TEST(DateRanges, MonthArithmeticClampsAndRollsOver)
{
    EXPECT_EQ(addMonths(d(2025, 5, 31), -3), d(2025, 2, 28));
    EXPECT_EQ(addMonths(d(2024, 2, 29), 12), d(2025, 2, 28));
    EXPECT_EQ(addMonths(d(2024, 1, 31), 1), d(2024, 2, 29));
    EXPECT_EQ(addMonths(d(2024, 11, 15), 14), d(2026, 1, 15));
    EXPECT_EQ(addMonths(d(2024, 1, 15), -13), d(2022, 12, 15));
    EXPECT_EQ(monthRange(2025, 0), (DateRange{d(2024, 12, 1), d(2024, 12, 31)}));
    EXPECT_EQ(monthRange(2025, 13), (DateRange{d(2026, 1, 1), d(2026, 1, 31)}));
    EXPECT_EQ(quarterRange(2025, 0), (DateRange{d(2024, 10, 1), d(2024, 12, 31)}));
    // Month 14 of 2024 is February 2025, so the year must roll over before the leap day is
    // decided: 28, not 29.
    EXPECT_EQ(daysInMonth(2024, 14), 28);
    EXPECT_EQ(daysInMonth(2024, -10), 28); // month -10 of 2024 is February 2023
}

TEST(DateRanges, RecognisesNamedPeriods)
{
    // The last field carries the quarter's number and stays empty for a month or a year.
    EXPECT_EQ(periodOf({d(2025, 1, 1), d(2025, 3, 31)}), (PeriodMatch{PeriodKind::quarter, 2025, 1}));
    EXPECT_EQ(periodOf({d(2025, 2, 1), d(2025, 2, 28)}), (PeriodMatch{PeriodKind::month, 2025, std::nullopt}));
    EXPECT_EQ(periodOf({d(2025, 1, 1), d(2025, 1, 31)}), (PeriodMatch{PeriodKind::month, 2025, std::nullopt}));
    EXPECT_EQ(periodOf({d(2025, 1, 1), d(2025, 12, 31)}), (PeriodMatch{PeriodKind::year, 2025, std::nullopt}));
    EXPECT_FALSE(periodOf({d(2025, 1, 2), d(2025, 1, 31)}));
    EXPECT_FALSE(periodOf({d(2025, 1, 1), d(2025, 1, 30)}));
    EXPECT_FALSE(periodOf({d(2025, 2, 1), d(2025, 4, 30)})); // three months, not a quarter
}

TEST(DateRanges, SameRangeAndFormatting)
{
    const DateRange a{d(2025, 1, 1), d(2025, 1, 31)};
    EXPECT_TRUE(sameRange(std::nullopt, std::nullopt));
    EXPECT_FALSE(sameRange(a, std::nullopt));
    EXPECT_TRUE(sameRange(a, a));
    EXPECT_FALSE(sameRange(a, DateRange{d(2025, 1, 1), d(2025, 1, 30)}));
    // A range of one day prints a single date, without the arrow.
    EXPECT_EQ(fmtRange({d(2025, 3, 5), d(2025, 3, 5)}, QStringLiteral("fr_BE"), QStringLiteral("dd/MM/yyyy")),
              QStringLiteral("05/03/2025"));
    EXPECT_EQ(fmtRange(a, QStringLiteral("fr_BE"), QStringLiteral("dd/MM/yyyy")),
              QStringLiteral("01/01/2025 \u2192 31/01/2025"));
}

TEST(DateRanges, TypedDates)
{
    const QDate march5(2024, 3, 5);
    // Separators may be mixed with blanks, and a two-digit 24 means 2024. Without separators, six
    // or eight digits are read and seven are refused.
    for (const char* ok : {"5/3/2024", "05/03/2024", "5.3.24", "05-03-24", " 5 - 3 - 2024 ", "050324", "05032024"})
        EXPECT_EQ(parseTypedDate(QString::fromLatin1(ok)), march5) << ok;
    for (const char* bad : {"5/3", "29/02/2023", "5/3/1899", "1/1/2201", "0503202", "1/2/3/4", "", "31/04/2024",
                            "5/13/2024", "0/3/2024", "abc"})
        EXPECT_FALSE(parseTypedDate(QString::fromLatin1(bad))) << bad;
    EXPECT_EQ(parseTypedDate(QStringLiteral("29/02/2024")), QDate(2024, 2, 29));
}

} // namespace
