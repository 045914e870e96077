// The trial balance's summary figures by chart of accounts, and its balance columns.
#include <gtest/gtest.h>

#include "features/dashboard/logic/trial_balance_figures.h"

using namespace kv;
using namespace kv::dashboard;
using namespace Qt::StringLiterals;

namespace {

// Sets the number and the balance and leaves the other fields at their defaults. A test that needs
// debit or credit amounts sets them on the returned line.
TrialBalanceLine balanceLine(const QString& number, JsonNumber balance)
{
    TrialBalanceLine line;
    line.number = number;
    line.balance = balance;
    return line;
}

// Bank, cash, a customer, a supplier and two VAT accounts of a French chart.
TrialBalance frenchLedger()
{
    TrialBalance balance;
    balance.lines = {balanceLine(u"512000"_s, 1500), balanceLine(u"530000"_s, 200), balanceLine(u"411000"_s, 800),
                     balanceLine(u"401000"_s, -600), balanceLine(u"445660"_s, 300), balanceLine(u"445710"_s, -900)};
    balance.result = 0;
    return balance;
}

TEST(DashboardTrialBalance, FiguresFollowTheCountrysChart)
{
    TrialBalance luxembourg;
    // 401200 and 401000 are there to be left out: counting them would turn the customers' 700 into
    // 750 or 1699. Suppliers and VAT carry the opposite sign of their lines, so -300 gives 300,
    // and -40 + 15 = -25 gives 25.
    luxembourg.lines = {balanceLine(u"401100"_s, 700),  balanceLine(u"401200"_s, 50),   balanceLine(u"401000"_s, 999),
                        balanceLine(u"441100"_s, -300), balanceLine(u"513000"_s, 80.1), balanceLine(u"516000"_s, 0.2),
                        balanceLine(u"421600"_s, -40),  balanceLine(u"461400"_s, 15)};
    luxembourg.result = -12.5;
    struct Case {
        const char* why;
        TrialBalance balance;
        QString pack;
        TrialBalanceFigures figures;
    } cases[] = {
        {"French chart",
         frenchLedger(),
         u"FR"_s,
         {Decimal(0), Decimal(1700), Decimal(800), Decimal(600), Decimal(600)}},
        {"the same lines on the Belgian chart: 411 is VAT there",
         frenchLedger(),
         u"BE"_s,
         {Decimal(0), Decimal(0), Decimal(0), Decimal(0), Decimal(-800)}},
        {"an unknown pack is Belgian",
         frenchLedger(),
         u"fr"_s,
         {Decimal(0), Decimal(0), Decimal(0), Decimal(0), Decimal(-800)}},
        {"Luxembourg: 4011 but not 4012 nor a bare 401",
         luxembourg,
         u"LU"_s,
         {Decimal::fromUnits(-125, 1), Decimal::fromUnits(803, 1), Decimal(700), Decimal(300), Decimal(25)}},
    };
    for (const auto& c : cases) {
        // The pack is compared with its case: "fr" gets the Belgian figures, where 411000's 800 is
        // the one VAT amount and comes out as -800, while "FR" gives -(300 - 900) = 600.
        const auto figures = trialBalanceFigures(amountLines(c.balance.lines), c.balance.result.toDecimal(), c.pack);
        EXPECT_EQ(figures.result, c.figures.result) << c.why;
        EXPECT_EQ(figures.cash, c.figures.cash) << c.why;
        EXPECT_EQ(figures.customers, c.figures.customers) << c.why;
        EXPECT_EQ(figures.suppliers, c.figures.suppliers) << c.why;
        EXPECT_EQ(figures.vat, c.figures.vat) << c.why;
    }
}

TEST(DashboardTrialBalance, ALineMatchingTwoPrefixesCountsOnce)
{
    const std::vector<TrialBalanceLine> lines{balanceLine(u"400100"_s, 100), balanceLine(u"410000"_s, 1)};
    // 400100 starts with all three prefixes. Adding once per prefix would give 3 × 100 + 1 = 301
    // instead of 101.
    EXPECT_EQ(sumByPrefixes(amountLines(lines), {u"4"_s, u"40"_s, u"400"_s}), Decimal(101));
    // No prefix matches no line, rather than all of them.
    EXPECT_EQ(sumByPrefixes(amountLines(lines), {}), Decimal(0));
    EXPECT_EQ(sumByPrefixes({}, {u"4"_s}), Decimal(0));
}

TEST(DashboardTrialBalance, EachBalanceShowsOnItsOwnSideAndTheTotalsAddExactly)
{
    EXPECT_EQ(debitBalance(Decimal(5)), Decimal(5));
    EXPECT_EQ(creditBalance(Decimal(5)), Decimal(0));
    EXPECT_EQ(debitBalance(Decimal(-5)), Decimal(0));
    // The credit side shows the amount without its sign.
    EXPECT_EQ(creditBalance(Decimal(-5)), Decimal(5));
    EXPECT_EQ(debitBalance(Decimal(0)), creditBalance(Decimal(0)));

    // Ten lines of 0.1 each side: binary sums would miss the cent's exact total.
    std::vector<TrialBalanceLine> lines;
    for (int i = 0; i < 10; ++i) {
        // Odd lines hold 0.1 and even lines -0.1, five of each, so each balance column totals 0.5
        // and the two sides are not netted to zero. Debit minus credit is -0.1 on each line, so
        // columns worked out from the movements would give 0 and 1 instead.
        auto line = balanceLine(u"6000"_s + QString::number(i), i % 2 ? 0.1 : -0.1);
        line.debit = 0.1;
        line.credit = 0.2;
        lines.push_back(line);
    }
    const auto totals = columnTotals(amountLines(lines));
    EXPECT_EQ(totals.debit, Decimal(1));
    EXPECT_EQ(totals.credit, Decimal(2));
    EXPECT_EQ(totals.debitBalance, Decimal::fromUnits(5, 1));
    EXPECT_EQ(totals.creditBalance, Decimal::fromUnits(5, 1));
}

} // namespace
