// The year-end closing's quotes and message, the three consistency checks and what the
// annual accounts screen decides about its notes, lines, periods and export formats.
#include <gtest/gtest.h>

#include <QTimeZone>

#include "features/dashboard/logic/annual_accounts_rules.h"
#include "features/dashboard/logic/year_end_rules.h"
#include "l10n/app_locale.h"

using namespace kv;
using namespace kv::dashboard;
using namespace Qt::StringLiterals;

namespace {

// Day first, as the expected texts below write their dates.
const DateFormat kDates{u"dd/MM/yyyy"_s, QLocale(u"fr_BE"_s)};

// The expected texts are French, and the locale is one shared instance, so each test of this
// fixture sets it before it runs instead of relying on what ran earlier.
class YearEnd : public ::testing::Test {
protected:
    void SetUp() override { AppLocale::instance().set(u"fr"_s); }
};

// An open calendar year. Each call makes a new one, so a test can close it or move its dates
// without touching another test's year.
FiscalYear year2025()
{
    FiscalYear year;
    year.id = 7;
    year.code = u"2025"_s;
    year.startsOn = QDateTime(QDate(2025, 1, 1), QTime(0, 0));
    year.endsOn = QDateTime(QDate(2025, 12, 31), QTime(0, 0));
    return year;
}

MatchedEntryRef ref(const QString& journal, std::int64_t number)
{
    MatchedEntryRef entry;
    entry.journalCode = journal;
    entry.number = number;
    return entry;
}

// The first row is the one that offers the closing; each of the others changes a single input of
// it, which shows that each condition is enough to withhold the offer.
TEST_F(YearEnd, ClosingIsOfferedOnceOnAnOpenYearWhoseFiguresAnswered)
{
    FiscalYear closed = year2025();
    closed.isClosed = true;
    struct Case {
        const char* why;
        FiscalYear year;
        bool running;
        bool answered;
        bool offered;
    } cases[] = {
        {"open, figures in", year2025(), false, true, true},
        {"the statements still load", year2025(), false, false, false},
        {"a closing already runs", year2025(), true, true, false},
        {"a closed year never offers it", closed, false, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(closingAvailable(c.year, c.running, c.answered), c.offered) << c.why;
}

TEST_F(YearEnd, ClosedLineAndQuotedResult)
{
    FiscalYear year = year2025();
    year.isClosed = true;
    // The year is closed but has no closedAt, so the sentence stops after its last space instead
    // of showing an invented day.
    EXPECT_EQ(closedLine(year, kDates, u"Europe/Brussels"_s), u"Exercice clôturé le "_s)
        << "no closing date: an empty date";
    // The closing is an instant: its day is the one it fell on where the user is.
    struct Case {
        QDateTime closedAt;
        QString zone;
        QString line;
    };
    // 22:30 UTC on 31 March is 00:30 on 1 April in Brussels, where summer time adds two hours, and
    // 18:30 on 31 March in New York. One instant therefore gives two different days, which a date
    // cut from the UTC value would miss.
    const QDateTime lateEvening(QDate(2025, 3, 31), QTime(22, 30), Qt::UTC);
    const std::vector<Case> cases{
        {lateEvening, u"Europe/Brussels"_s, u"Exercice clôturé le 01/04/2025"_s},
        {lateEvening, u"UTC"_s, u"Exercice clôturé le 31/03/2025"_s},
        {lateEvening, u"America/New_York"_s, u"Exercice clôturé le 31/03/2025"_s},
        {QDateTime(QDate(2026, 3, 14), QTime(9, 30), Qt::UTC), u"Europe/Brussels"_s,
         u"Exercice clôturé le 14/03/2026"_s},
    };
    for (const Case& c : cases) {
        year.closedAt = c.closedAt;
        EXPECT_EQ(closedLine(year, kDates, c.zone), c.line) << c.zone.toStdString();
    }
    EXPECT_EQ(closingResultText(std::nullopt, NumberFormatStyle::continental, u"fr"_s), u"-"_s)
        << "a result nobody read is never quoted as zero";
    // A result of zero that was read must differ from one that is missing. The exact text is left
    // open here.
    EXPECT_NE(closingResultText(Decimal(0), NumberFormatStyle::continental, u"fr"_s), u"-"_s);
}

TEST_F(YearEnd, DoneMessageNamesBothEntriesOrADash)
{
    YearEndResult answer;
    answer.nextFiscalYear.code = u"2026"_s;
    // Neither entry has been set, so each shows a dash, while the next year is still named from
    // its code.
    EXPECT_EQ(closingDoneText(u"2025"_s, answer), u"Exercice 2025 clôturé. Clôture : - · Ouverture 2026 : -"_s);
    // Entry numbers are filled with zeros to six digits: 999 becomes 000999 and 1 becomes 000001.
    answer.closingEntry = ref(u"OD"_s, 999);
    answer.openingEntry = ref(u"OD"_s, 1);
    EXPECT_EQ(closingDoneText(u"2025"_s, answer),
              u"Exercice 2025 clôturé. Clôture : OD 000999 · Ouverture 2026 : OD 000001"_s);
}

TEST_F(YearEnd, ChecksFollowTheirOwnFindings)
{
    // The fields are the journal, how many entries it holds, its last number and the numbers
    // missing.
    NumberingGap sales{u"VEN"_s, 41, 44, {12, 13}};
    NumberingGap purchases{u"ACH"_s, 30, 30, {7}};
    PeriodMismatch mismatch{55, u"OD 000012"_s, std::nullopt, u"03/2025"_s};
    struct Case {
        const char* why;
        // In order: the year's code, the numbering gaps, the period mismatches, the count of
        // entries outside the year and the service's own verdict. The rows set the verdict against
        // the findings in both directions, to show that the checks do not follow it.
        ConsistencyReport report;
        // One value per check, in the order numbering, periods, dates.
        std::vector<bool> passes;
        QString numberingText;
        bool datesOpen;
    } cases[] = {
        {"the verdict alone does not fail a check",
         {u"2025"_s, {}, {}, 0, false},
         {true, true, true},
         u"Aucun trou de numérotation."_s,
         false},
        {"two journals with gaps",
         {u"2025"_s, {sales, purchases}, {}, 0, false},
         {false, true, true},
         u"2 journaux avec des numéros manquants."_s,
         false},
        {"entries outside the year lead to their list",
         {u"2025"_s, {}, {mismatch}, 3, false},
         {true, false, false},
         u"Aucun trou de numérotation."_s,
         true},
        {"a negative count is no finding",
         {u"2025"_s, {}, {}, -2, true},
         {true, true, true},
         u"Aucun trou de numérotation."_s,
         false},
    };
    for (const Case& c : cases) {
        const std::vector<ConsistencyCheck> checks = consistencyChecks(c.report);
        // Stops the test here if the size is wrong, because the lines below index all three
        // checks.
        ASSERT_EQ(checks.size(), 3u) << c.why;
        EXPECT_EQ(checks[0].kind, CheckKind::numbering);
        EXPECT_EQ(checks[2].kind, CheckKind::dates);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(checks[i].passes, c.passes[i]) << c.why << " check " << i;
        EXPECT_EQ(checks[0].text, c.numberingText) << c.why;
        EXPECT_EQ(checks[2].opensList, c.datesOpen) << c.why;
        // The dates check is the one that can lead to a list; the first two do not, even when they
        // fail.
        EXPECT_FALSE(checks[0].opensList || checks[1].opensList) << c.why;
    }
    // Three entries outside the year and no period mismatch: the dates text comes from the count
    // alone.
    const auto outside = consistencyChecks({u"2025"_s, {}, {}, 3, false});
    EXPECT_EQ(outside[2].text, u"3 écritures datées hors de l'exercice."_s);
}

TEST_F(YearEnd, FindingDetails)
{
    EXPECT_EQ(gapDetail({u"VEN"_s, 41, 44, {12, 13}}), u"41 écritures, dernier n° 44 · manquants : 12, 13"_s);
    // A numbering that jumped writes out its first missing numbers and counts the rest.
    std::vector<std::int64_t> jumped;
    // 101 to 5100 makes 5000 numbers. The first fifty, 101 to 150, are written out, and the
    // remaining 4950 become the "(+4950)" at the end.
    for (std::int64_t n = 101; n <= 5100; ++n)
        jumped.push_back(n);
    const QString written = gapDetail({u"ACH"_s, 120, 5220, jumped});
    EXPECT_TRUE(written.endsWith(u"149, 150, … (+4950)"_s)) << written.toStdString();
    // The whole text is searched, so the sample's other numbers, 120, 5220 and 4950, must not
    // contain "151" either.
    EXPECT_FALSE(written.contains(u"151"_s));
    // Cut to exactly the limit, the list has nothing left to count, so the ellipsis and the "(+n)"
    // must both be gone.
    jumped.resize(kMissingNumbersShown);
    EXPECT_TRUE(gapDetail({u"ACH"_s, 120, 5220, jumped}).endsWith(u"149, 150"_s)) << "fifty are all written";
    // The line appears from one mismatch past the limit. One left over takes the singular and 250
    // the plural; at the limit itself the text is empty, not "0 autres".
    const struct {
        std::size_t total;
        QString line;
    } notListed[] = {{0, u""_s},
                     {kMismatchesShown, u""_s},
                     {kMismatchesShown + 1, u"… et 1 autre écriture hors de leur période"_s},
                     {kMismatchesShown + 250, u"… et 250 autres écritures hors de leur période"_s}};
    for (const auto& c : notListed)
        EXPECT_EQ(mismatchesNotListed(c.total), c.line) << c.total;
    PeriodMismatch mismatch{55, u"OD 000012"_s, std::nullopt, u"03/2025"_s};
    // The two spaces after "Date" are expected: the empty date stands between the space before it
    // and the one after it.
    EXPECT_EQ(mismatchDetail(mismatch, kDates), u"Date  · période 03/2025"_s) << "no date: an empty one";
    mismatch.entryDate = QDateTime(QDate(2025, 4, 2), QTime(0, 0));
    EXPECT_EQ(mismatchDetail(mismatch, kDates), u"Date 02/04/2025 · période 03/2025"_s);
}

// The windows end the day before the year starts and begin the day after it ends. This year runs
// from 1 March 2024 to 28 February 2025, so its borders are 29 February in a leap year and 1 March
// in an ordinary one, where a fixed month length would go wrong.
TEST_F(YearEnd, OutsideWindowsBorderTheYear)
{
    FiscalYear leap = year2025();
    leap.startsOn = QDateTime(QDate(2024, 3, 1), QTime(0, 0));
    leap.endsOn = QDateTime(QDate(2025, 2, 28), QTime(0, 0));
    const OutsideWindows windows = outsideWindows(leap);
    EXPECT_EQ(windows.beforeTo, QDate(2024, 2, 29));
    EXPECT_EQ(windows.afterFrom, QDate(2025, 3, 1));
}

// ---- The annual accounts screen ----

StatementLine incomeLine(const QString& side, bool detail, std::optional<JsonNumber> amount,
                         std::optional<JsonNumber> previous)
{
    // The side tells a subtotal from a charge or a product, and detail marks a line below a plain
    // one. Both amounts are optional, so that an absent figure can be told from a zero.
    StatementLine line;
    line.side = side;
    line.detail = detail;
    line.amount = amount;
    line.previousAmount = previous;
    return line;
}

TEST_F(YearEnd, IncomeLinesShowByTheirKind)
{
    struct Case {
        const char* why;
        StatementLine line;
        // An empty optional here means a blank cell, while Decimal(0) means a zero that is shown.
        std::optional<Decimal> amount;
        std::optional<Decimal> previous;
        bool negative;
    } cases[] = {
        {"a subtotal without amount counts as zero", incomeLine(u"subtotal"_s, false, std::nullopt, std::nullopt),
         Decimal(0), std::nullopt, false},
        {"a negative subtotal", incomeLine(u"subtotal"_s, true, JsonNumber(-1200), JsonNumber(300)), Decimal(-1200),
         Decimal(300), true},
        {"a detail leaves zeros blank", incomeLine(u"charge"_s, true, JsonNumber(0), JsonNumber(0)), std::nullopt,
         std::nullopt, false},
        {"a plain line shows its zero", incomeLine(u"charge"_s, false, JsonNumber(0), std::nullopt), Decimal(0),
         std::nullopt, false},
        {"a plain line without amount shows zero", incomeLine(u"product"_s, false, std::nullopt, JsonNumber(0)),
         Decimal(0), Decimal(0), false},
    };
    for (const Case& c : cases) {
        // A missing current amount becomes zero on subtotals and plain lines, but a missing
        // previous amount stays blank. A detail line blanks its zeros in both columns. The
        // negative flag is set for the subtotal of -1200.
        const annual::IncomeLineLook look = annual::incomeLineLook(c.line);
        EXPECT_EQ(look.amount, c.amount) << c.why;
        EXPECT_EQ(look.previous, c.previous) << c.why;
        EXPECT_EQ(look.negative, c.negative) << c.why;
    }
    // The line is marked as a detail, yet its side says subtotal, and the side wins. Otherwise a
    // subtotal of zero would be blanked like a detail.
    EXPECT_FALSE(annual::incomeLineLook(incomeLine(u"subtotal"_s, true, 1, 1)).detail)
        << "a subtotal is never a detail";
}

TEST_F(YearEnd, NotesHeadersAndCaptionWithAndWithoutAPreviousYear)
{
    // Statements without dates or a previous year: the note takes its dates from the fiscal year
    // and says that there is nothing to compare with.
    FinancialStatements first;
    EXPECT_EQ(annual::yearsNote(first, year2025(), kDates),
              u"Exercice 2025 : du 01/01/2025 au 31/12/2025 · Premier exercice dans Kestravon : pas de comparatif"_s);
    EXPECT_EQ(annual::amountHeaders(u"2025"_s, std::nullopt),
              (QStringList{u"Exercice 2025"_s, u"Exercice précédent"_s}));
    // A result of exactly zero reads as a profit, and with no previous figure the caption ends
    // there, without a separator.
    EXPECT_EQ(annual::resultCaption(Decimal(0), std::nullopt, QString()), u"Bénéfice"_s);

    FinancialStatements second;
    // The statements start on 1 February and the year on 1 January, so the note shows which one it
    // prefers. They carry no end date, so 31/12/2025 still comes from the year.
    second.fiscalYearStartsOn = QDateTime(QDate(2025, 2, 1), QTime(0, 0));
    second.previousFiscalYearCode = u"2024"_s;
    second.previousFiscalYearStartsOn = QDateTime(QDate(2024, 1, 1), QTime(0, 0));
    EXPECT_EQ(annual::yearsNote(second, year2025(), kDates),
              u"Exercice 2025 : du 01/02/2025 au 31/12/2025 · Exercice précédent 2024 : du 01/01/2024 au "_s)
        << "the statements' dates first; a missing previous date is empty";
    EXPECT_EQ(annual::amountHeaders(u"2025"_s, u"2024"_s), (QStringList{u"Exercice 2025"_s, u"Exercice 2024"_s}));
    // The sign of the current result chooses the word. The previous result is passed as text that
    // is already formatted and is quoted unchanged.
    EXPECT_EQ(annual::resultCaption(Decimal(-5), u"1 200,00"_s, u"2024"_s), u"Perte · 2024 : 1 200,00"_s);
}

TEST_F(YearEnd, PeriodHeadings)
{
    const auto period = [](std::int64_t number, const QString& label) {
        Period p;
        p.number = number;
        p.label = label;
        return p;
    };
    // Numbers 0 and 99 are headed by their label, the opening and the closing; 1 and 12 are headed
    // by the number although they have labels too.
    EXPECT_EQ(annual::periodHeading(period(0, u"Ouverture"_s)), u"Ouverture"_s);
    EXPECT_EQ(annual::periodHeading(period(99, u"Clôture"_s)), u"Clôture"_s);
    EXPECT_EQ(annual::periodHeading(period(1, u"Janvier"_s)), u"1"_s);
    EXPECT_EQ(annual::periodHeading(period(12, u"Décembre"_s)), u"12"_s);
}

TEST_F(YearEnd, ExportFormatsAndDates)
{
    const auto definition = [](const QString& code, QStringList formats) {
        ExportDefinition d;
        d.code = code;
        d.formats = std::move(formats);
        return d;
    };
    // Four kinds of definition: one without PDF, one with PDF listed last, one with nothing but
    // PDF, and one with no formats at all.
    ExportCatalog catalog;
    catalog.definitions = {definition(u"financial-statements"_s, {u"xlsx"_s, u"csv"_s}),
                           definition(u"balance-by-period"_s, {u"csv"_s, u"xlsx"_s, u"pdf"_s}),
                           definition(u"annual-accounts"_s, {u"pdf"_s}), definition(u"journals"_s, {})};
    struct Case {
        const char* why;
        std::optional<ExportCatalog> catalog;
        QString code;
        QStringList formats;
        QString chosen;
    } cases[] = {
        {"no catalogue: CSV", std::nullopt, u"financial-statements"_s, {u"csv"_s}, u"csv"_s},
        {"no PDF: the first listed", catalog, u"financial-statements"_s, {u"xlsx"_s, u"csv"_s}, u"xlsx"_s},
        {"PDF anywhere wins", catalog, u"balance-by-period"_s, {u"csv"_s, u"xlsx"_s, u"pdf"_s}, u"pdf"_s},
        {"a definition without formats: CSV", catalog, u"journals"_s, {u"csv"_s}, u"csv"_s},
        {"a code the catalogue lacks: CSV", catalog, u"ledger"_s, {u"csv"_s}, u"csv"_s},
    };
    for (const Case& c : cases) {
        // No catalogue, an unknown code and an empty list all fall back to CSV, so a caller has at
        // least one format to offer in each of these cases.
        EXPECT_EQ(annual::formatsOf(c.catalog, c.code), c.formats) << c.why;
        // Takes the row's expected formats instead of the result above, so a mistake in formatsOf
        // does not show up as a second failure here.
        EXPECT_EQ(annual::defaultFormat(c.formats), c.chosen) << c.why;
    }
    // The annual accounts have a fallback of their own, PDF and XLSX instead of CSV. A catalogue
    // that lists them replaces it, which leaves PDF alone here.
    EXPECT_EQ(annual::annualAccountsFormats(std::nullopt), (QStringList{u"pdf"_s, u"xlsx"_s}));
    EXPECT_EQ(annual::annualAccountsFormats(catalog), QStringList{u"pdf"_s});

    // The running export is kept as code, colon, format. The code must match in full up to the
    // colon: "financial-statements-x" starts with the same letters but is another export.
    const std::optional<QString> running = u"financial-statements:pdf"_s;
    EXPECT_TRUE(annual::exportBusy(running, u"financial-statements"_s));
    EXPECT_FALSE(annual::exportBusy(running, u"balance-by-period"_s));
    EXPECT_FALSE(annual::exportBusy(u"financial-statements-x:pdf"_s, u"financial-statements"_s));
    EXPECT_FALSE(annual::exportBusy(std::nullopt, u"financial-statements"_s));
    const QDate asOf(2025, 6, 30);
    // The statements are drawn up to the chosen day. The balance by period returns no end date
    // even when a day is passed in.
    EXPECT_EQ(annual::exportTo(u"financial-statements"_s, asOf), asOf);
    EXPECT_EQ(annual::exportTo(u"balance-by-period"_s, asOf), std::nullopt) << "never dated";
}

TEST_F(YearEnd, OutsideEntryLineNamesThePartyWhenThereIsOne)
{
    JournalEntry entry;
    entry.number = 42;
    entry.entryDate = QDateTime(QDate(2024, 12, 30), QTime(0, 0));
    // Without a third party the line ends after the number, padded to six digits, with no
    // separator left hanging.
    EXPECT_EQ(annual::outsideEntryLine(entry, kDates), u"30/12/2024 · 000042"_s);
    entry.thirdPartyName = u"Brasserie Vanderlinden SRL"_s;
    EXPECT_EQ(annual::outsideEntryLine(entry, kDates), u"30/12/2024 · 000042 · Brasserie Vanderlinden SRL"_s);
}

} // namespace
