// The lengths, dashes and gaps of the balance line.
#include <gtest/gtest.h>

#include "util/balance_geometry.h"

using kv::BalanceState;

namespace {

TEST(BalanceGeometry, HalvesByStateAndGap)
{
    // In the difference state the gap is taken out of the width and the rest is split 52.5 to
    // 47.5. With 200 and 0.04 the opening is 8, and the remaining 192 gives 100.8 and 91.2. A
    // negative gap counts as 0, giving 105 and 95.
    struct C {
        BalanceState state;
        double gap;
        double left;
        double right;
    } cases[] = {
        {BalanceState::balanced, 0.3, 100, 100},
        {BalanceState::warning, 0.3, 100, 100},
        // 200 * (0.5 - 0.02) = 96: the opening of 8 sits just right of the middle.
        {BalanceState::difference, 0.04, 100.8, 91.2},
        // Above 0.6 is drawn as 0.6.
        {BalanceState::difference, 0.9, 42, 38},
        {BalanceState::difference, 0.6, 42, 38},
        {BalanceState::difference, -1, 105, 95},
        {BalanceState::saving, 0.3, 0, 0},
        {BalanceState::locked, 0.3, 0, 0},
        {BalanceState::empty, 0.3, 0, 0},
    };
    for (const auto& c : cases) {
        const auto h = kv::balanceHalves(c.state, 200, c.gap);
        EXPECT_NEAR(h.left, c.left, 1e-9) << int(c.state) << " gap " << c.gap;
        EXPECT_NEAR(h.right, c.right, 1e-9) << int(c.state) << " gap " << c.gap;
    }
    const auto narrow = kv::balanceHalves(BalanceState::difference, 200, 0.04);
    EXPECT_GT(narrow.left, 100.0);
    // The right half starts at 200 - 91.2 = 108.8, so the opening runs from 100.8 to 108.8.
    EXPECT_LT(narrow.left, 200 - narrow.right);
}

TEST(BalanceGeometry, WidthDashesAndGap)
{
    EXPECT_EQ(kv::balanceLineWidth(std::nullopt), 200);
    EXPECT_EQ(kv::balanceLineWidth(320), 320);

    // A dash of 6 starts at each multiple of 10. The third starts at 20 and is cut to 5 because
    // the line ends at 25.
    const auto dashes = kv::balanceDashes(25);
    ASSERT_EQ(dashes.size(), 3u);
    EXPECT_EQ(dashes[0], std::make_pair(0.0, 6.0));
    EXPECT_EQ(dashes[1], std::make_pair(10.0, 6.0));
    EXPECT_EQ(dashes[2], std::make_pair(20.0, 5.0));

    using kv::Decimal;
    const auto d = [](const char* s) { return *Decimal::parse(QString::fromLatin1(s)); };
    // A zero reference amount gives 0, with no division.
    EXPECT_EQ(kv::balanceGap(d("10"), d("0")), 0);
    // 1 / 1000 = 0.001 is raised to 0.04, the sign of -300 is dropped, and 0.9 is lowered to 0.6.
    EXPECT_DOUBLE_EQ(kv::balanceGap(d("1"), d("1000")), 0.04);
    EXPECT_DOUBLE_EQ(kv::balanceGap(d("-300"), d("1000")), 0.3);
    EXPECT_DOUBLE_EQ(kv::balanceGap(d("900"), d("1000")), 0.6);
}

} // namespace
