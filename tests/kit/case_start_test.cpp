// What every screen test starts from, whatever the case before it left: no motion, and no grid
// layout stored. Each case checks that, then leaves motion on and a sort stored, so whichever
// runs second finds what the first left if the programs' main stops clearing it.
#include <gtest/gtest.h>

#include <memory>

#include "kit/controls/motion.h"
#include "kit/grid/grid_layout_store.h"
#include "theme/palette.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

class CaseStart : public ::testing::TestWithParam<int> {};

TEST_P(CaseStart, HasNoMotionAndNoStoredGridLayout)
{
    EXPECT_TRUE(Motion::reduced());
    EXPECT_EQ(*GridLayoutStore::instance().load(u"bank.rows"_s), GridLayout{});

    Palette moving = Palette::current();
    moving.reduceMotion = false;
    ThemeHub::instance().setPalette(moving);
    GridLayout sorted;
    sorted.sort = GridSort{.column = u"amount"_s, .ascending = false};
    sorted.sortChosen = true;
    GridLayoutStore::instance().save(u"bank.rows"_s, std::make_shared<GridLayout>(sorted));
}

INSTANTIATE_TEST_SUITE_P(EitherOrder, CaseStart, ::testing::Values(1, 2));

} // namespace
