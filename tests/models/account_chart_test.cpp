// The chart of accounts the pickers share: its slices by class keep the chart's order, its
// copies share one list, and it finds an account by id.
#include <gtest/gtest.h>

#include "models/account_chart.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

Account account(std::int64_t id, const QString& number)
{
    Account a;
    a.id = id;
    a.number = number;
    a.label = u"Compte "_s + number;
    return a;
}

std::vector<std::int64_t> ids(const AccountChart& chart)
{
    std::vector<std::int64_t> out;
    for (const Account& a : chart)
        out.push_back(a.id);
    return out;
}

TEST(AccountChart, SlicesByClassKeepTheChartsOrder)
{
    const AccountChart chart{account(1, u"700000"_s), account(2, u"604000"_s), account(3, u"440000"_s),
                             account(4, u""_s),       account(5, u"610000"_s), account(6, u"740000"_s),
                             account(7, u"300000"_s)};
    struct Case {
        QString classes;
        std::vector<std::int64_t> kept;
    } cases[] = {
        {u"6"_s, {2, 5}},          // a supplier's expenses
        {u"7"_s, {1, 6}},          // a customer's income
        {u"6243"_s, {2, 3, 5, 7}}, // a purchase's lines, whatever order the classes are named in
        {u"74"_s, {1, 3, 6}},      // a sale's lines
        {u"9"_s, {}},
        {QString(), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ids(chart.ofClasses(c.classes)), c.kept) << c.classes.toStdString();
}

TEST(AccountChart, CopiesShareOneListAndFindById)
{
    const AccountChart chart{account(1, u"700000"_s), account(2, u"604000"_s)};
    const AccountChart copy = chart; // what every line's picker holds
    EXPECT_EQ(&copy.accounts(), &chart.accounts());
    ASSERT_NE(chart.find(2), nullptr);
    EXPECT_EQ(chart.find(2)->number, u"604000"_s);
    EXPECT_EQ(chart.find(3), nullptr);
    EXPECT_TRUE(AccountChart().empty());
    EXPECT_EQ(AccountChart().find(1), nullptr);
    // The options are the picker's: the number's start or a word of the label.
    EXPECT_EQ(chart.options(u"60"_s).size(), 1u);
    EXPECT_EQ(chart.options(u"compte"_s).size(), 2u);
}

} // namespace
