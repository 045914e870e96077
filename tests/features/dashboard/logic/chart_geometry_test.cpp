// The monthly charts' geometry at the dashboard's height of 220 points.
#include <gtest/gtest.h>

#include "features/dashboard/logic/chart_geometry.h"

using namespace kv;
using namespace kv::dashboard;

namespace {

// Two heights run through these tests: barHeight gets the full height and takes the label band off
// itself, while areaPoint is handed kPlot with the band already removed. Swapping them would
// subtract the band twice or not at all.
constexpr double kHeight = 220.0;
constexpr double kPlot = kHeight - kLabelBand;

TEST(DashboardChartGeometry, HeightsOfBarsAndAreaPoints)
{
    const std::vector<MonthFigures> months{{Decimal(0), Decimal(0)}, {Decimal(1000), Decimal(250)}};
    // The scale is the largest figure of either series, so revenue and expenses are drawn against
    // the same 1000 and stay comparable.
    const Decimal scale = chartScale(months);
    EXPECT_EQ(scale, Decimal(1000));
    EXPECT_DOUBLE_EQ(barHeight(Decimal(1000), scale, kHeight), 194.0);
    EXPECT_DOUBLE_EQ(barHeight(Decimal(250), scale, kHeight), 48.5);
    // Zero and negative amounts both give the stub height, so a bar never gets a negative size.
    EXPECT_DOUBLE_EQ(barHeight(Decimal(0), scale, kHeight), kBarStub);
    EXPECT_DOUBLE_EQ(barHeight(Decimal(-40), scale, kHeight), kBarStub);

    // Two months over a width of 400 make cells of 200, and the point sits at the centre of its
    // cell: 1.5 * 200 = 300. The full-scale point rises 178.48, which is 92% of the 194 a full bar
    // reaches, and 250 of 1000 gives a quarter of that, 44.62.
    const QPointF revenue = areaPoint(1, Decimal(1000), scale, 400, kPlot, 2, 1.0);
    const QPointF expenses = areaPoint(1, Decimal(250), scale, 400, kPlot, 2, 1.0);
    EXPECT_DOUBLE_EQ(revenue.x(), 300.0);
    EXPECT_NEAR(kPlot - revenue.y(), 178.48, 1e-9);
    EXPECT_NEAR(kPlot - expenses.y(), 44.62, 1e-9);
    EXPECT_DOUBLE_EQ(areaPoint(1, Decimal(1000), scale, 400, kPlot, 2, 0.0).y(), kPlot)
        << "curves rise from the bottom";
}

TEST(DashboardChartGeometry, NothingAboveZeroIsAnEmptyChart)
{
    EXPECT_TRUE(chartIsEmpty({}));
    EXPECT_TRUE(chartIsEmpty({{Decimal(0), Decimal(0)}, {Decimal(0), Decimal(0)}}));
    EXPECT_TRUE(chartIsEmpty({{Decimal(-5), Decimal(-1)}}));
    EXPECT_FALSE(chartIsEmpty({{Decimal(0), Decimal::fromUnits(1, 2)}}));
    // A scale of zero yields a share of 0 instead of a division by zero.
    EXPECT_DOUBLE_EQ(shareOfScale(Decimal(5), Decimal(0)), 0.0);
}

TEST(DashboardChartGeometry, OneMonthSitsInTheMiddle)
{
    const QPointF only = areaPoint(0, Decimal(10), Decimal(10), 600, kPlot, 1, 1.0);
    EXPECT_DOUBLE_EQ(only.x(), 300.0);
    EXPECT_EQ(hoveredMonth(599, 600, 1), 0);
}

TEST(DashboardChartGeometry, ControlsSitHalfwayAtEachEndsHeight)
{
    const auto [first, second] = curveControls(QPointF(50, 10), QPointF(150, 90));
    EXPECT_EQ(first, QPointF(100, 10));
    EXPECT_EQ(second, QPointF(100, 90));
}

TEST(DashboardChartGeometry, HoverAndReadoutStayInsideTheChart)
{
    // Twelve months over 1200 give cells of 100, so x = 650 falls in cell 6, whose centre is 650,
    // and the read-out starts 12 to its right at 662. For month 11 that would be 1162, but it is
    // held at 1010 to keep 190 free up to the edge. With a width of 150 that limit turns negative
    // and the position stops at 0.
    struct Case {
        const char* why;
        double x;
        double width;
        int months;
        int index;
        double readout;
    } cases[] = {
        {"first cell", 10, 1200, 12, 0, 62},
        {"middle", 650, 1200, 12, 6, 662},
        {"right-most month is pulled in", 1190, 1200, 12, 11, 1010},
        {"past the last cell", 5000, 1200, 12, 11, 1010},
        {"left of the chart", -30, 1200, 12, 0, 62},
        {"narrower than the read-out", 100, 150, 3, 2, 0},
    };
    for (const auto& c : cases) {
        const int index = hoveredMonth(c.x, c.width, c.months);
        EXPECT_EQ(index, c.index) << c.why;
        EXPECT_DOUBLE_EQ(readoutLeft(index, c.width, c.months), c.readout) << c.why;
    }
    // With no months there is no cell to clamp to, so -1 stands for no hovered month.
    EXPECT_EQ(hoveredMonth(10, 100, 0), -1);
}

} // namespace
