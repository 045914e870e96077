// Ticks and lettering over the party's ledger lines, the colours of lettering codes, the month a
// period stands for in a calendar and in a July-June year, and the totals panels' years.
#include <gtest/gtest.h>

#include "features/third_parties/logic/third_party_ledger_rules.h"
#include "l10n/app_locale.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// A null code stands for a line not yet lettered; the amount is a Json, so a case can give 0 as an
// integer or 120.50 as a fraction.
struct Line {
    std::int64_t id;
    Json amount;
    const char* code = nullptr;
};

ThirdPartyEntries answer(std::vector<Line> lines)
{
    Json rows = Json::array();
    for (const Line& l : lines)
        rows.push_back(Json{{"line_id", l.id},
                            {"entry_id", 100 + l.id},
                            {"journal_code", "VEN"},
                            {"entry_number", l.id},
                            {"entry_date", "2024-03-05"},
                            {"amount", l.amount},
                            {"reconciliation_code", l.code ? Json(l.code) : Json(nullptr)}});
    return ThirdPartyEntries::fromJson(Json{{"rows", rows}});
}

// The order of the ids is the order of ticking, which the tests below rely on. Each id must be
// given once: toggle flips, so ticking 1 twice would leave it unticked.
LedgerTicks ticked(std::initializer_list<std::int64_t> ids)
{
    LedgerTicks t;
    for (const auto id : ids)
        t.toggle(id);
    return t;
}

TEST(Lettering, BalanceAtCentsDecidesLetter)
{
    struct Case {
        const char* name;
        std::vector<Line> lines;
        std::initializer_list<std::int64_t> ticks;
        bool canLetter;
        bool canUnletter;
        const char* total;
    };
    // Lettering needs a total of zero, more than a single line of 0 and no line that already has a
    // code; one ticked line with a code is enough to allow unlettering. In "binary noise", 0.10 +
    // 0.20 - 0.30 summed as doubles leaves about 5.6e-17, so the sum must be taken at cents to
    // come out as zero.
    const Case cases[] = {
        {"opposite amounts", {{1, 120.50}, {2, -120.50}}, {1, 2}, true, false, "0.00"},
        {"a cent apart", {{1, 120.50}, {2, -120.49}}, {1, 2}, false, false, "0.01"},
        {"one line of zero", {{1, 0}}, {1}, false, false, "0.00"},
        {"binary noise", {{1, 0.10}, {2, 0.20}, {3, -0.30}}, {1, 2, 3}, true, false, "0.00"},
        {"a lettered line", {{1, 50}, {2, -50, "A"}}, {1, 2}, false, true, "0.00"},
        {"nothing ticked", {{1, 50}}, {}, false, false, "0.00"},
    };
    for (const Case& c : cases) {
        const ThirdPartyEntries a = answer(c.lines);
        // The non-zero filter is off here, otherwise the line of 0 would not be among the shown
        // ones.
        const LetteringState s = letteringState(shownLedgerLines(a, false), ticked(c.ticks));
        EXPECT_EQ(s.canLetter, c.canLetter) << c.name;
        EXPECT_EQ(s.canUnletter, c.canUnletter) << c.name;
        EXPECT_EQ(s.total.toString(2), QString::fromLatin1(c.total)) << c.name;
    }
}

TEST(Lettering, SendsTheTickedLinesOfTheLatestAnswerOnly)
{
    // Line 3 (of 0) is hidden by the non-zero filter yet still ticked: it goes along.
    const ThirdPartyEntries first = answer({{1, 80}, {2, -80}, {3, 0}, {4, 15}});
    // Ticked in another order than the rows, so that the list to letter can be seen to follow the
    // ticks (3, 1, 2) and not the answer (1, 2, 3).
    LedgerTicks ticks = ticked({3, 1, 2});
    const auto shown = shownLedgerLines(first, true);
    EXPECT_EQ(shown.size(), 3u);
    EXPECT_EQ(letteringState(shown, ticks).tickedShown, 2);
    EXPECT_EQ(linesToLetter(first, ticks), (std::vector<std::int64_t>{3, 1, 2}));

    // A refresh (which keeps the ticks) no longer holds line 2: the sum the user saw never
    // counted what the service holds now, so line 2 is not sent.
    ticks.toggle(4);
    const ThirdPartyEntries refreshed = answer({{1, 80}, {3, 0}, {4, -80}});
    EXPECT_EQ(linesToLetter(refreshed, ticks), (std::vector<std::int64_t>{3, 1, 4}));
    ticks.keepLinesOf(refreshed);
    EXPECT_EQ(ticks.ids(), (std::vector<std::int64_t>{3, 1, 4}));
    // What the ticks say of a line follows their list: the dropped line is no longer ticked,
    // and one ticked again comes last.
    EXPECT_FALSE(ticks.has(2));
    EXPECT_EQ(letteringState(shownLedgerLines(refreshed, false), ticks).tickedShown, 3);
    ticks.toggle(1);
    EXPECT_FALSE(ticks.has(1));
    ticks.toggle(1);
    EXPECT_EQ(ticks.ids(), (std::vector<std::int64_t>{3, 4, 1}));
}

TEST(Lettering, UnletterSendsTickedShownLetteredLinesInShownOrder)
{
    // Each line tests one condition: 1 has a code but no tick, 3 a tick but no code, 4 both but an
    // amount of 0.
    const ThirdPartyEntries a = answer({{1, 10, "B"}, {2, -10, "B"}, {3, 5}, {4, 0, "C"}});
    const LedgerTicks ticks = ticked({4, 2, 3});
    EXPECT_EQ(linesToUnletter(shownLedgerLines(a, false), ticks), (std::vector<std::int64_t>{2, 4}));
    EXPECT_EQ(linesToUnletter(shownLedgerLines(a, true), ticks), (std::vector<std::int64_t>{2}));
}

TEST(Lettering, HeaderBoxTicksAllThenNone)
{
    const ThirdPartyEntries a = answer({{1, 10}, {2, -10}});
    const auto shown = shownLedgerLines(a, false);
    // Starting from a partly ticked list, the first toggleAll adds what is missing: 2 keeps its
    // place and 1 comes after it. Only when every shown line is ticked does the next call clear
    // them.
    LedgerTicks ticks = ticked({2});
    ticks.toggleAll(shown);
    EXPECT_EQ(ticks.ids(), (std::vector<std::int64_t>{2, 1}));
    ticks.toggleAll(shown);
    EXPECT_TRUE(ticks.isEmpty());
    EXPECT_FALSE(ticks.has(1));
    EXPECT_FALSE(ticks.has(2));
}

TEST(LetteringColour, SameCodeSameColour)
{
    // Violet 0, blue 1, pink 5 of the eight.
    EXPECT_EQ(letteringColourIndex(u"A"_s), 1);
    EXPECT_EQ(letteringColourIndex(u"AA"_s), 0);
    EXPECT_EQ(letteringColourIndex(u"L1"_s), 5);
    // A null string has a colour index too, so a caller needs no check before asking.
    EXPECT_EQ(letteringColourIndex(QString()), 0);
    // Long codes overflow 32 bits on the way; the mask keeps them in range.
    const int index = letteringColourIndex(u"ZZZZZZZZZZZZZZZZZZZZ"_s);
    EXPECT_GE(index, 0);
    EXPECT_LT(index, 8);
}

// Both bounds are midnights at the start of their day. endsOn is therefore the beginning of the
// last day, and a time later that day lies after it although the day belongs to the year.
FiscalYear year(std::int64_t id, QDate start, QDate end, bool closed = false)
{
    FiscalYear y;
    y.id = id;
    y.code = QString::number(start.year());
    y.startsOn = start.startOfDay();
    y.endsOn = end.startOfDay();
    y.isClosed = closed;
    return y;
}

TEST(LedgerPeriodLabel, CountsFromTheFiscalYearHoldingTheEntry)
{
    const std::vector<FiscalYear> calendar = {year(1, {2024, 1, 1}, {2024, 12, 31})};
    // The newer year comes first, so the entry of September 2023 is found only if the search goes
    // past the first element.
    const std::vector<FiscalYear> julyJune = {year(2, {2024, 7, 1}, {2025, 6, 30}),
                                              year(3, {2023, 7, 1}, {2024, 6, 30})};
    struct Case {
        const char* name;
        std::optional<std::int64_t> period;
        QDate entry;
        std::vector<FiscalYear> years;
        LedgerPeriod expected;
    };
    // A period counts months from the start of the year holding the entry: period 9 from July 2024
    // is eight months on, March 2025. Periods 0 and 99 give opening and closing with an empty
    // date. Without a usable period or a matching year, the label falls back to the first day of
    // the entry's own month.
    const Case cases[] = {
        {"opening", 0, {2024, 3, 5}, calendar, {LedgerPeriod::opening, {}}},
        {"closing", 99, {2024, 3, 5}, calendar, {LedgerPeriod::closing, {}}},
        {"calendar year", 3, {2024, 3, 5}, calendar, {LedgerPeriod::month, {2024, 3, 1}}},
        {"July-June, autumn", 3, {2024, 9, 20}, julyJune, {LedgerPeriod::month, {2024, 9, 1}}},
        {"July-June, next spring", 9, {2025, 3, 2}, julyJune, {LedgerPeriod::month, {2025, 3, 1}}},
        {"earlier July-June year", 3, {2023, 9, 1}, julyJune, {LedgerPeriod::month, {2023, 9, 1}}},
        {"no year holds it", 3, {2026, 5, 9}, julyJune, {LedgerPeriod::month, {2026, 5, 1}}},
        {"period 13", 13, {2024, 8, 14}, calendar, {LedgerPeriod::month, {2024, 8, 1}}},
        {"no period", std::nullopt, {2024, 8, 14}, calendar, {LedgerPeriod::month, {2024, 8, 1}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ledgerPeriod(c.period, c.entry, c.years), c.expected) << c.name;
}

TEST(TotalsPeriods, MonthsOfAJulyJuneYear)
{
    const QDate start(2024, 7, 1);
    // Period n lies n - 1 months after the start, so the calendar year changes between period 6
    // (December 2024) and period 7 (January 2025).
    EXPECT_EQ(fiscalPeriodMonth(start, 1), QDate(2024, 7, 1));
    EXPECT_EQ(fiscalPeriodMonth(start, 6), QDate(2024, 12, 1));
    EXPECT_EQ(fiscalPeriodMonth(start, 7), QDate(2025, 1, 1));
    EXPECT_EQ(fiscalPeriodMonth(start, 12), QDate(2025, 6, 1));
    // A year starting mid-month still names whole months.
    EXPECT_EQ(fiscalPeriodMonth(QDate(2024, 7, 15), 2), QDate(2024, 8, 1));
    // The locale is shared by the whole process and must be set before the text is made. A failed
    // EXPECT does not leave the test, so the line that sets French still runs.
    AppLocale::instance().code.set(u"en"_s);
    EXPECT_EQ(ledgerMonthText(QDate(2025, 1, 1)), u"Jan 2025"_s);
    AppLocale::instance().code.set(u"fr"_s);
}

TEST(TotalsPeriods, DefaultYearOfThePanels)
{
    const FiscalYear y22 = year(22, {2022, 1, 1}, {2022, 12, 31}, true);
    const FiscalYear y23 = year(23, {2023, 1, 1}, {2023, 12, 31});
    const FiscalYear y24 = year(24, {2024, 1, 1}, {2024, 12, 31});
    // Without years there is no default, so callers must check before reading the id.
    EXPECT_FALSE(totalsDefaultYear({}).has_value());
    EXPECT_EQ(totalsDefaultYear({y22})->id, 22);
    // Two open years: the older of the two; only closed ones: the latest.
    EXPECT_EQ(totalsDefaultYear({y24, y22, y23})->id, 23);
    EXPECT_EQ(
        totalsDefaultYear({year(1, {2020, 1, 1}, {2020, 12, 31}, true), year(2, {2021, 1, 1}, {2021, 12, 31}, true)})
            ->id,
        2);
    // Newest first, with the closed year 2022 kept in the list.
    const auto sorted = totalsYears({y22, y24, y23});
    EXPECT_EQ(sorted.front().id, 24);
    EXPECT_EQ(sorted.back().id, 22);
}

} // namespace
