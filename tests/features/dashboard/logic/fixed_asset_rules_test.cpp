// The fixed-asset register's choices: the fiscal year of a schedule line, the period offered for
// booking, and what a new asset and a disposal send.
#include <gtest/gtest.h>

#include "features/dashboard/logic/fixed_asset_rules.h"
#include "features/dashboard/logic/year_end_rules.h"
#include "l10n/app_locale.h"

using namespace kv;
using namespace kv::dashboard;
using namespace Qt::StringLiterals;

namespace {

// Both dates are stored at midnight, so endsOn is the beginning of the last day. Rules that use it
// must compare dates, or the last day itself would fall outside the year.
FiscalYear assetYear(std::int64_t id, const QString& code, QDate start, QDate end)
{
    FiscalYear year;
    year.id = id;
    year.code = code;
    year.startsOn = QDateTime(start, QTime(0, 0));
    year.endsOn = QDateTime(end, QTime(0, 0));
    return year;
}

TEST(DashboardFixedAssets, ScheduleLineYearFindsItsFiscalYear)
{
    const std::vector<FiscalYear> julyYears{assetYear(1, u"2024-25"_s, {2024, 7, 1}, {2025, 6, 30}),
                                            assetYear(2, u"2025-26"_s, {2025, 7, 1}, {2026, 6, 30})};
    // The second year's code and dates disagree on purpose: 2025 can be found only through the
    // code, as its dates lie in 2023.
    const std::vector<FiscalYear> coded{assetYear(7, u"2024"_s, {2024, 1, 1}, {2024, 12, 31}),
                                        assetYear(8, u"2025"_s, {2023, 1, 1}, {2023, 12, 31})};
    struct Case {
        const char* why;
        // The table refers to the lists above instead of copying them, so they have to outlive it.
        const std::vector<FiscalYear>& years;
        int calendarYear;
        std::optional<std::int64_t> id;
    } cases[] = {
        {"a July year covers its first calendar year", julyYears, 2024, 1},
        {"both years cover 2025: the earlier wins", julyYears, 2025, 1},
        {"only the second covers 2026", julyYears, 2026, 2},
        {"no year", julyYears, 2023, std::nullopt},
        {"the code alone is enough", coded, 2025, 8},
        {"dates match the first", coded, 2024, 7},
    };
    for (const auto& c : cases) {
        const auto found = fiscalYearFor(c.years, c.calendarYear);
        // Comparing optional ids lets one expectation cover both a match and the case where no
        // year is found.
        EXPECT_EQ(found ? std::optional(found->id) : std::nullopt, c.id) << c.why;
    }
}

TEST(DashboardFixedAssets, PeriodCountsMonthsFromTheYearsStart)
{
    const FiscalYear calendar = assetYear(1, u"2025"_s, {2025, 1, 1}, {2025, 12, 31});
    const FiscalYear july = assetYear(2, u"2025-26"_s, {2025, 7, 1}, {2026, 6, 30});
    // Months are counted from the year's own start and held between 1 and 12. In the July year,
    // December is 6, January 7 and March 9. March 2026 would be month 15 of calendar 2025 and is
    // held at 12, while December 2024 would be 0 and is raised to 1.
    struct Case {
        const char* why;
        QDate today;
        const FiscalYear& year;
        int period;
    } cases[] = {
        {"March of a calendar year", {2025, 3, 15}, calendar, 3},
        {"after the year", {2026, 3, 15}, calendar, 12},
        {"before the year", {2024, 12, 31}, calendar, 1},
        {"last day", {2025, 12, 31}, calendar, 12},
        {"March of a July year is its ninth month", {2026, 3, 15}, july, 9},
        {"first month of a July year", {2025, 7, 1}, july, 1},
        {"December of a July year", {2025, 12, 31}, july, 6},
    };
    for (const auto& c : cases)
        EXPECT_EQ(preselectedPeriod(c.today, c.year), c.period) << c.why;
}

// A valid form that the tests below alter one part at a time. The name has stray spaces and the
// cost uses a grouping space and a decimal comma, so the cleaning is exercised too; fields not set
// here keep the form's defaults.
NewAssetForm assetForm()
{
    NewAssetForm form;
    form.name = u"  Laptop "_s;
    form.acquisitionDate = QDate(2025, 2, 10);
    form.cost = u"1 250,5"_s;
    form.life = u"5"_s;
    return form;
}

TEST(DashboardFixedAssets, NewAssetBodyWritesTwoDecimalsAndNulls)
{
    // Amounts travel as text with exactly two decimals, "1 250,5" becoming "1250.50", whereas the
    // useful life is a number. With no start date entered, the acquisition date is sent in its
    // place, and empty reference and notes go out as null rather than as empty text.
    const auto check = checkNewAsset(assetForm());
    ASSERT_TRUE(check.invalid.empty());
    EXPECT_EQ(check.body, (Json{{"name", "Laptop"},
                                {"reference", nullptr},
                                {"category", "it_equipment"},
                                {"acquisition_date", "2025-02-10"},
                                {"acquisition_cost", "1250.50"},
                                {"residual_value", "0.00"},
                                {"useful_life_years", 5},
                                {"method", "linear"},
                                {"prorata_temporis", false},
                                {"start_date", "2025-02-10"},
                                {"notes", nullptr}}));

    NewAssetForm later = assetForm();
    later.startDate = QDate(2025, 4, 1);
    // A third decimal of 5 rounds up, so 10.005 is sent as 10.01; a binary floating-point value
    // could fall just below the half and give 10.00.
    later.cost = u"10.005"_s;
    later.residual = u"1\u202F000,00"_s; // as our own amounts are written
    const auto rounded = checkNewAsset(later);
    ASSERT_TRUE(rounded.invalid.empty());
    EXPECT_EQ(rounded.body["start_date"], "2025-04-01");
    EXPECT_EQ(rounded.body["acquisition_cost"], "10.01");
    EXPECT_EQ(rounded.body["residual_value"], "1000.00");
}

TEST(DashboardFixedAssets, UnreadableFieldsAreMarkedAndNothingIsSent)
{
    // The invalid fields are compared as an ordered list: name, cost, residual, life. Checking
    // goes on after the first bad field so that all of them can be marked together, and one is
    // enough to leave the body null.
    struct Case {
        const char* why;
        QString name, cost, residual, life;
        std::vector<AssetField> invalid;
    } cases[] = {
        {"blank name", u"  "_s, u"100"_s, u"0"_s, u"5"_s, {AssetField::name}},
        {"cost of 0", u"A"_s, u"0"_s, u"0"_s, u"5"_s, {AssetField::cost}},
        {"cost in letters", u"A"_s, u"abc"_s, u"0"_s, u"5"_s, {AssetField::cost}},
        {"empty cost", u"A"_s, u""_s, u"0"_s, u"5"_s, {AssetField::cost}},
        {"residual grouped with points", u"A"_s, u"100"_s, u"1.500,00"_s, u"5"_s, {AssetField::residual}},
        {"life with a comma", u"A"_s, u"100"_s, u"0"_s, u"2,5"_s, {AssetField::life}},
        {"life with a point", u"A"_s, u"100"_s, u"0"_s, u"2.5"_s, {AssetField::life}},
        {"life of 0", u"A"_s, u"100"_s, u"0"_s, u"0"_s, {AssetField::life}},
        {"empty life", u"A"_s, u"100"_s, u"0"_s, u""_s, {AssetField::life}},
        {"everything at once",
         u""_s,
         u"-3"_s,
         u"x"_s,
         u"x"_s,
         {AssetField::name, AssetField::cost, AssetField::residual, AssetField::life}},
    };
    for (const auto& c : cases) {
        NewAssetForm form = assetForm();
        form.name = c.name;
        form.cost = c.cost;
        form.residual = c.residual;
        form.life = c.life;
        const auto check = checkNewAsset(form);
        EXPECT_EQ(check.invalid, c.invalid) << c.why;
        EXPECT_TRUE(check.body.is_null()) << c.why;
    }
    // Residual value and cost differ when left blank: an empty residual is a valid 0, but an empty
    // cost is refused because the cost must be above 0.
    NewAssetForm emptyResidual = assetForm();
    emptyResidual.residual = u""_s;
    EXPECT_EQ(checkNewAsset(emptyResidual).body["residual_value"], "0.00") << "empty still means 0";
}

TEST(DashboardFixedAssets, DisposalRefusesAnUnreadablePrice)
{
    // An empty price and an unreadable one must stay apart. The first is a disposal for 0.00, the
    // second returns no body, so a typing mistake is not sent as a sale for nothing.
    const QDate day(2026, 5, 4);
    EXPECT_FALSE(disposalBody(day, u"1.500,00"_s, u""_s)) << "a Belgian grouping is no scrapping";
    EXPECT_FALSE(disposalBody(day, u"abc"_s, u""_s));
    // A label of spaces counts as none and its key is left out altogether, not sent as null as in
    // the new asset's body. A real label is trimmed.
    EXPECT_EQ(*disposalBody(day, u""_s, u"   "_s), (Json{{"date", "2026-05-04"}, {"sale_price", "0.00"}}));
    EXPECT_EQ(*disposalBody(day, u"1\u00A0500,5"_s, u" Sold "_s),
              (Json{{"date", "2026-05-04"}, {"sale_price", "1500.50"}, {"label", "Sold"}}));
}

// Every code of the register reads as a word in the user's language, the ones the service
// may add later too: never a catalogue key on screen.
TEST(DashboardFixedAssets, CodesReadAsWordsEvenWhenUnknown)
{
    AppLocale::instance().code.set(u"fr"_s);
    // The four functions share one signature, so a single table can drive them all. Each has its
    // own fallback word for a code it does not know, and an empty status code takes that same
    // path.
    struct Case {
        QString (*text)(const QString&);
        QString code;
        QString shown;
    } cases[] = {
        {assetStatusText, u"disposed"_s, u"Sorti"_s},
        {assetStatusText, u"on_hold"_s, u"Statut inconnu"_s},
        {assetStatusText, u""_s, u"Statut inconnu"_s},
        {assetCategoryText, u"vehicle"_s, u"Véhicule"_s},
        {assetCategoryText, u"leasehold"_s, u"Autre"_s},
        {assetMethodText, u"declining"_s, u"Dégressif"_s},
        {assetMethodText, u"sum_of_years"_s, u"Autre méthode"_s},
        {lineStatusText, u"booked"_s, u"Comptabilisée"_s},
        {lineStatusText, u"reversed"_s, u"Statut inconnu"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text(c.code), c.shown) << c.code.toStdString();
    // Switching language shows that the fallback word is translated as well. French is set again
    // afterwards because the locale is shared between tests.
    AppLocale::instance().code.set(u"nl"_s);
    EXPECT_EQ(assetMethodText(u"sum_of_years"_s), u"Andere methode"_s);
    AppLocale::instance().code.set(u"fr"_s);
}

TEST(DashboardFixedAssets, StatusesTakeTheirColourFamily)
{
    EXPECT_EQ(assetStatusTone(u"fully_depreciated"_s), Tone::green);
    EXPECT_EQ(assetStatusTone(u"disposed"_s), Tone::slate);
    EXPECT_EQ(assetStatusTone(u"active"_s), Tone::blue);
    // Blue is both the tone of an active asset and the fallback, so an unfamiliar status still
    // gets a colour.
    EXPECT_EQ(assetStatusTone(u"on_hold"_s), Tone::blue) << "a status we do not know yet";
    EXPECT_EQ(lineStatusTone(u"booked"_s), Tone::green);
    EXPECT_EQ(lineStatusTone(u"partial"_s), Tone::blue);
    // A planned line has no tone at all, which callers have to handle as an empty optional.
    EXPECT_EQ(lineStatusTone(u"planned"_s), std::nullopt);
}

TEST(DashboardFixedAssets, OnlyUnbookedLinesOfAHeldAssetInACoveredYearOfferBooking)
{
    const std::vector<FiscalYear> years{assetYear(1, u"2024"_s, {2024, 1, 1}, {2024, 12, 31}),
                                        assetYear(2, u"2025-26"_s, {2025, 7, 1}, {2026, 6, 30})};
    // Three conditions must hold together: the line is not booked, the asset is not disposed of,
    // and some fiscal year covers the line's year. Years 2025 and 2026 both pass through the July
    // year, while 2027 has none. A fully depreciated asset still qualifies, since being written
    // off is not the same as being disposed of.
    struct Case {
        const char* why;
        QString assetStatus;
        QString lineStatus;
        int year;
        bool offered;
    } cases[] = {
        {"planned", u"active"_s, u"planned"_s, 2024, true},
        {"partial", u"active"_s, u"partial"_s, 2025, true},
        {"booked", u"active"_s, u"booked"_s, 2024, false},
        {"no fiscal year covers 2027", u"active"_s, u"planned"_s, 2027, false},
        {"disposed of", u"disposed"_s, u"planned"_s, 2024, false},
        {"written off but a year left open", u"fully_depreciated"_s, u"partial"_s, 2026, true},
    };
    for (const auto& c : cases) {
        FixedAsset asset;
        asset.status = c.assetStatus;
        DepreciationLine line;
        line.year = c.year;
        line.status = c.lineStatus;
        EXPECT_EQ(offersYearBooking(asset, line, years), c.offered) << c.why;
    }
}

TEST(DashboardFixedAssets, PeriodBookingOffersOpenYearsAndTwelveNumbers)
{
    FiscalYear closed = assetYear(1, u"2024"_s, {2024, 1, 1}, {2024, 12, 31});
    closed.isClosed = true;
    FiscalYear quarters = assetYear(2, u"2025"_s, {2025, 1, 1}, {2025, 12, 31});
    // Only four periods are given, fewer than the twelve choices expected below, to show how the
    // gaps are filled.
    for (int number = 1; number <= 4; ++number) {
        Period period;
        period.number = number;
        period.label = u"T%1 2025"_s.arg(number);
        quarters.periods.push_back(period);
    }
    const FiscalYear next = assetYear(3, u"2026"_s, {2026, 1, 1}, {2026, 12, 31});
    const auto open = bookableYears({closed, quarters, next});
    // The size is asserted first because the next lines index into the list. Closed years are left
    // out and the others keep their order.
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(open[0].id, 2);
    EXPECT_EQ(open[1].id, 3) << "the last open year is the one offered first";
    EXPECT_TRUE(bookableYears({closed}).empty());

    // There are twelve entries whatever the year defines: numbers 1 to 4 show their period's
    // label, and 5 to 12, which have no period here, show the bare number.
    const QStringList choices = periodChoices(quarters);
    EXPECT_EQ(choices, (QStringList{u"T1 2025"_s, u"T2 2025"_s, u"T3 2025"_s, u"T4 2025"_s, u"5"_s, u"6"_s, u"7"_s,
                                    u"8"_s, u"9"_s, u"10"_s, u"11"_s, u"12"_s}));
}

TEST(DashboardFixedAssets, ATapUnfoldsOneAssetAtATime)
{
    // At most one asset is unfolded. Tapping the open one closes it, and tapping another replaces
    // it, so 801 followed by 802 leaves just 802 open.
    EXPECT_EQ(toggledAsset(std::nullopt, 801), 801);
    EXPECT_EQ(toggledAsset(801, 801), std::nullopt);
    EXPECT_EQ(toggledAsset(801, 802), 802);
}

TEST(DashboardYearEnd, AFailedStatementsLoadQuotesNoResult)
{
    // A missing result shows a dash, while a true result of zero shows "0.00"; the optional keeps
    // a failed load from looking like a year that broke even.
    EXPECT_EQ(closingResultText(std::nullopt, NumberFormatStyle::anglo, u"en"_s), u"-"_s);
    EXPECT_EQ(closingResultText(Decimal(0), NumberFormatStyle::anglo, u"en"_s), u"0.00"_s);
    EXPECT_EQ(closingResultText(Decimal(-1234), NumberFormatStyle::anglo, u"en"_s), u"-1,234.00"_s);
}

} // namespace
