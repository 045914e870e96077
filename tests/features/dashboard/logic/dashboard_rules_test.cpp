// The dashboard's own arithmetic: the dates it asks for (checked day by day against GNU date,
// which carries overflowing days over the way the dashboard must), its readers of a tolerant
// answer, and its month labels.
#include <gtest/gtest.h>

#include "features/dashboard/logic/dashboard_rules.h"
#include "l10n/app_locale.h"

#include <QProcess>
#include <QTemporaryFile>

using namespace kv;
using namespace kv::dashboard;
using namespace Qt::StringLiterals;

namespace {

// Every day of 2023 and 2024 through `date -f`, one process per form of the range.
QStringList gnuDates(const QStringList& days, const QString& shift)
{
    // The file object has to live until the process has finished, because it removes the file when
    // it is destroyed. Each failure returns an empty list, which the size check in the calling
    // test turns into a failed test.
    QTemporaryFile input;
    if (!input.open())
        return {};
    // Each line is a day, a fixed time and the shift, such as "2024-03-31 12:00 UTC -1 month +1
    // day". Answers come back one per line in the same order, so they can be matched to the days
    // by index.
    for (const auto& day : days)
        input.write((day + u" 12:00 UTC "_s + shift + u'\n').toUtf8());
    // The process opens the file by name, so lines still held in this object's buffer would be
    // missing from its input.
    input.flush();
    QProcess date;
    // Starting from the system environment keeps PATH, which is needed to find the program, and
    // replaces only the time zone.
    date.setProcessEnvironment([] {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(u"TZ"_s, u"UTC"_s);
        return env;
    }());
    date.start(u"date"_s, {u"-u"_s, u"-f"_s, input.fileName(), u"+%F"_s});
    if (!date.waitForFinished(-1) || date.exitCode() != 0)
        return {};
    // The output ends with a newline; skipping empty parts drops the blank piece after it, so the
    // count equals the number of days.
    return QString::fromUtf8(date.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

TEST(DashboardRange, EveryDayOfTwoYearsStartsWhereGnuDateCarriesOver)
{
    QStringList days;
    // 2023 has 365 days and 2024 has 366, so 731 days are checked, including a 29 February.
    for (QDate day(2023, 1, 1); day <= QDate(2024, 12, 31); day = day.addDays(1))
        days << day.toString(Qt::ISODate);
    // Ranges include today, hence a week goes back six days and the longer forms add one day after
    // stepping back.
    const struct {
        DashPeriod period;
        QString shift;
    } forms[] = {
        {DashPeriod::week, u"-6 days"_s},
        {DashPeriod::month, u"-1 month +1 day"_s},
        {DashPeriod::halfYear, u"-6 months +1 day"_s},
        {DashPeriod::year, u"-1 year +1 day"_s},
    };
    for (const auto& form : forms) {
        const QStringList expected = gnuDates(days, form.shift);
        // This must stop the test before expected[i] is read, since a failed run of the process
        // leaves the list empty.
        ASSERT_EQ(expected.size(), days.size()) << "GNU date answered for " << form.shift.toStdString();
        for (qsizetype i = 0; i < days.size(); ++i) {
            const QDate today = QDate::fromString(days[i], Qt::ISODate);
            const auto range = periodRange(form.period, today, std::nullopt);
            ASSERT_TRUE(range.has_value());
            EXPECT_EQ(range->end, today);
            EXPECT_EQ(range->start.toString(Qt::ISODate), expected[i])
                << days[i].toStdString() << ' ' << form.shift.toStdString();
        }
    }
}

TEST(DashboardRange, OverflowCarriesOverAndTheOtherPeriodsSendNoDates)
{
    // Overflowing days spill into the next month before the extra day is added. 31 March 2024 less
    // one month is 31 February, which becomes 2 March and then 3 March. Six months back gives 31
    // September, so 1 October and then 2 October.
    struct Case {
        const char* why;
        DashPeriod period;
        QDate today;
        QDate start;
    } cases[] = {
        {"29 February plus three days", DashPeriod::month, {2024, 3, 31}, {2024, 3, 3}},
        {"mid-month", DashPeriod::month, {2024, 3, 15}, {2024, 2, 16}},
        {"month 0 is the December before", DashPeriod::month, {2024, 1, 15}, {2023, 12, 16}},
        {"no 29 February the year before", DashPeriod::year, {2024, 2, 29}, {2023, 3, 2}},
        {"six months back across the year", DashPeriod::halfYear, {2024, 3, 31}, {2023, 10, 2}},
        {"a week across the clocks' change", DashPeriod::week, {2024, 3, 31}, {2024, 3, 25}},
    };
    // The result is dereferenced without a check, so the table may hold only periods that produce
    // a range.
    for (const auto& c : cases)
        EXPECT_EQ(periodRange(c.period, c.today, std::nullopt)->start, c.start) << c.why;

    // A custom period returns the picked range unchanged, whatever today is. The fiscal year and
    // "all" give no range even when one is passed in.
    const DateRange picked{{2005, 1, 5}, {2005, 3, 2}};
    EXPECT_EQ(periodRange(DashPeriod::custom, {2024, 3, 31}, picked), picked);
    EXPECT_FALSE(periodRange(DashPeriod::fiscalYear, {2024, 3, 31}, picked));
    EXPECT_FALSE(periodRange(DashPeriod::all, {2024, 3, 31}, picked));
    EXPECT_EQ(customChipLabel(picked), u"05/01/05 → 02/03/05"_s);
}

TEST(DashboardRange, SubtitleNamesTheYearEverythingOrTheDates)
{
    AppLocale::instance().set(u"fr"_s);
    EXPECT_EQ(subtitle(DashPeriod::fiscalYear, u"2024"_s, std::nullopt),
              u"Exercice 2024 : chiffres clés, TVA de la période, trésorerie et à faire."_s);
    EXPECT_EQ(subtitle(DashPeriod::all, u"2024"_s, std::nullopt),
              u"Toutes les données du dossier : chiffres clés, TVA de la période, trésorerie et à faire."_s);
    AppLocale::instance().set(u"en"_s);
    // Only this period reads the dates; the year code passed along is ignored, just as it is for
    // "all".
    EXPECT_EQ(subtitle(DashPeriod::month, u"2024"_s, DateRange{{2024, 3, 3}, {2024, 3, 31}}),
              u"From 03/03/2024 to 31/03/2024: key figures, VAT for the period, cash and to-dos."_s);
    // The locale is one shared instance, so the language set here would otherwise carry into later
    // tests.
    AppLocale::instance().set(u"fr"_s);
}

TEST(DashboardReaders, OnlyFiniteNumbersCount)
{
    // Both readers see the same value. readWhole cuts the fraction towards zero, while readDecimal
    // keeps it, so 2.9 reads as 2 and 2.9. Whatever is not a finite number within range becomes 0
    // in both rather than an error, and a list is not unwrapped even if it holds a single number.
    struct Case {
        const char* why;
        Json value;
        std::int64_t whole;
        QString decimal;
    } cases[] = {
        {"text with a zero fraction", "7.0", 7, u"7"_s},
        {"a fraction is cut, not rounded", 2.9, 2, u"2.9"_s},
        {"cut toward zero", -2.5, -2, u"-2.5"_s},
        {"text fraction", "3.9", 3, u"3.9"_s},
        {"null", nullptr, 0, u"0"_s},
        {"text that is no number", "x", 0, u"0"_s},
        {"beyond the decimal range", 1e30, 0, u"0"_s},
        {"oversized text", "123456789012345678901234567890", 0, u"0"_s},
        {"NaN as text", "NaN", 0, u"0"_s},
        {"Infinity as text", "Infinity", 0, u"0"_s},
        {"an integer", 1250, 1250, u"1250"_s},
        {"the shortest text of a double", 0.1, 0, u"0.1"_s},
        {"a list", Json::array({1}), 0, u"0"_s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readWhole(c.value), c.whole) << c.why;
        EXPECT_EQ(readDecimal(c.value).toString(), c.decimal) << c.why;
    }
}

TEST(DashboardReaders, ObjectsAndListsOfObjects)
{
    EXPECT_EQ(readObject(Json::array()), Json::object());
    // The extra parentheses are needed because the preprocessor does not treat braces as grouping
    // and would split the macro's arguments at the comma.
    EXPECT_EQ(readObject(Json{{"a", 1}}), (Json{{"a", 1}}));
    // Entries that are not objects are dropped and the rest kept, so two of the four remain. A
    // bare object is not taken as a list of one.
    const Json mixed = Json::array({Json{{"month", "2024-01"}}, 3, "x", Json{{"month", "2024-02"}}});
    EXPECT_EQ(readObjects(mixed).size(), 2u);
    EXPECT_TRUE(readObjects(Json{{"month", "2024-01"}}).empty());
}

TEST(DashboardMonthLabel, ReadableMonthsOnlyAndTheYearWhenTheySpanTwo)
{
    const QStringList names = u"Jan,Feb,Mar,Apr,May,Jun,Jul,Aug,Sep,Oct,Nov,Dec"_s.split(u',');
    // The month number picks the name at position month - 1, so "03" gives the third. Text that is
    // not a year, a dash and a month from 01 to 12 comes back untouched, without a year suffix
    // even when one is asked for.
    struct Case {
        QString value;
        bool withYear;
        QString label;
    } cases[] = {
        {u"2024-03"_s, false, u"Mar"_s},     {u"2024-03"_s, true, u"Mar 24"_s},
        {u"2023-07"_s, true, u"Jul 23"_s},   {u"2024-13"_s, false, u"2024-13"_s},
        {u"2024-00"_s, false, u"2024-00"_s}, {u"2024-xx"_s, true, u"2024-xx"_s},
        {u"202403"_s, true, u"202403"_s},    {u""_s, false, u""_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(monthLabel(c.value, c.withYear, names), c.label) << c.value.toStdString();

    // What counts is a change of year, not the length: both this list and the next stretch over
    // twelve months, but only the next crosses into another year.
    EXPECT_FALSE(monthsSpanYears({u"2024-01"_s, u"2024-12"_s}));
    EXPECT_TRUE(monthsSpanYears({u"2023-07"_s, u"2024-06"_s}));
    EXPECT_FALSE(monthsSpanYears({}));
    // The French names carry accents and one is padded in some catalogues: the label is trimmed.
    EXPECT_EQ(monthLabel(u"2024-02"_s, false, {u"Jan"_s, u" Fév "_s}), u"Fév"_s);
}

} // namespace
