// The appearance page's rules: its combined switches, the theme grid and thumbnails, the column
// width and the grid preview's rows.
#include <gtest/gtest.h>

#include "features/help/logic/appearance_rules.h"

using namespace Qt::StringLiterals;
using namespace kv;
namespace rules = kv::appearance_rules;

namespace {

// The switch is derived from two preferences: it reads as on while reduceMotion is true and
// modalBlur is false. Changing the blur alone therefore turns it off and leaves reduceMotion as it
// was.
TEST(AppearanceRules, ThePerformanceSwitchIsMotionAndBlurTogether)
{
    AppPreferences prefs;
    EXPECT_FALSE(rules::performanceOn(prefs.current()));
    rules::setPerformance(prefs, true);
    EXPECT_TRUE(prefs.current().reduceMotion);
    EXPECT_FALSE(prefs.current().modalBlur);
    EXPECT_TRUE(rules::performanceOn(prefs.current()));
    prefs.setModalBlur(true); // the blur back on in its own section
    EXPECT_FALSE(rules::performanceOn(prefs.current()));
    EXPECT_TRUE(prefs.current().reduceMotion);
    // The blur is already back on here, so switching off must still clear reduceMotion even though
    // performanceOn already answers false.
    rules::setPerformance(prefs, false);
    EXPECT_FALSE(prefs.current().reduceMotion);
    EXPECT_TRUE(prefs.current().modalBlur);
}

TEST(AppearanceRules, TheSidebarsAutomaticChoiceForgetsTheStoredOne)
{
    AppPreferences prefs;
    EXPECT_EQ(rules::sidebarChoice(prefs.current()), 0);
    rules::chooseSidebar(prefs, 1);
    EXPECT_EQ(prefs.current().sidebarCollapsed, true);
    EXPECT_EQ(rules::sidebarChoice(prefs.current()), 1);
    rules::chooseSidebar(prefs, 2);
    EXPECT_EQ(rules::sidebarChoice(prefs.current()), 2);
    // Going from 2 to 0 must empty the optional. A stored false would still be a choice, so the
    // check compares with nullopt.
    rules::chooseSidebar(prefs, 0);
    EXPECT_EQ(prefs.current().sidebarCollapsed, std::nullopt);
}

TEST(AppearanceRules, ThemeGridColumnsAndThumbnails)
{
    // The window counts beside the grid's own width: a grid of 900 gives 4 columns in a window of
    // 1440 but 2 in one of 590. A grid of 100 still gets one column.
    const struct {
        double grid;
        int window;
        int columns;
    } grids[] = {{900, 1440, 4}, {100, 1440, 1}, {2000, 2400, 6}, {900, 590, 2}, {214, 1440, 1}, {215, 1440, 1}};
    for (const auto& g : grids)
        EXPECT_EQ(rules::themeColumns(g.grid, g.window), g.columns) << g.grid << " " << g.window;
    // Four cards of 217.5 take 870 of the 900, which leaves 30 for the three gaps, 10 each.
    EXPECT_DOUBLE_EQ(rules::themeCardWidth(900, 4), 217.5);

    // Content is the width less 16, or less 50 when the sidebar shows: 100 gives 84, 112 gives 62.
    // The dots follow the content and not the outer width, so 112 has none while the smaller 100
    // does.
    const struct {
        double width;
        bool sidebar;
        double content;
        bool headerBar;
        bool dots;
    } thumbs[] = {{100, false, 84, true, true},
                  {112, true, 62, true, false},
                  {120, true, 70, true, true},
                  {20, false, 4, false, false}};
    for (const auto& t : thumbs) {
        const auto got = rules::thumbnail(t.width);
        EXPECT_EQ(got.sidebar, t.sidebar) << t.width;
        EXPECT_EQ(got.content, t.content) << t.width;
        EXPECT_EQ(got.headerBar, t.headerBar) << t.width;
        EXPECT_EQ(got.dots, t.dots) << t.width;
    }
}

TEST(AppearanceRules, ColumnAndWidthPreview)
{
    EXPECT_EQ(rules::columnWidth(ContentWidth::unlimited), std::nullopt);
    EXPECT_EQ(rules::columnWidth(ContentWidth::w1200), 1200);
    // The factor is the column over the window, held within limits: 1200 / 3000 = 0.4, 1200 in
    // 1000 stops at 1.0, and 1440 / 5000 = 0.288 is given as 0.3.
    const struct {
        ContentWidth width;
        double window;
        double factor;
    } cases[] = {{ContentWidth::w1200, 3000, 0.4},
                 {ContentWidth::w1200, 1000, 1.0},
                 {ContentWidth::w1440, 5000, 0.3},
                 {ContentWidth::unlimited, 5000, 1.0},
                 {ContentWidth::w1200, 2000, 0.6}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(rules::widthFactor(c.width, c.window), c.factor) << c.window;
    EXPECT_FALSE(rules::paired(759));
    EXPECT_TRUE(rules::paired(760));
    EXPECT_TRUE(rules::stacked(719));
    EXPECT_FALSE(rules::narrow(650));
    EXPECT_TRUE(rules::narrow(590));
}

TEST(AppearanceRules, GridPreviewRowsAndPercentages)
{
    EXPECT_EQ(rules::gridRowHeight(GridDensity::compact, 1.0, 0.85), 24);
    // Both scales multiply the row height of 30: 30 × 1.3 × 1.3 = 50.7, which comes out as the
    // whole number 51.
    EXPECT_EQ(rules::gridRowHeight(GridDensity::normal, 1.3, 1.3), 51);
    EXPECT_EQ(rules::gridRowHeight(GridDensity::normal, 1.0, 1.0), 30);
    // In doubles 1.15 × 100 falls just under 115, so cutting the decimals instead of rounding
    // would show 114.
    EXPECT_EQ(rules::percent(1.15), u"115 %"_s);
    EXPECT_EQ(rules::percent(1.0), u"100 %"_s);
}

} // namespace
