/*
 * Checks the camera arithmetic of the graph view with worked numbers: fitting, zooming, centring,
 * the minimap and the easing curves. Most cases compute a transform, then send a known point
 * through map or unmap and compare where it lands, so scale and translation are tested together.
 */
#include <gtest/gtest.h>

#include "features/graph/logic/graph_camera.h"

using namespace kv::graph;

TEST(GraphCamera, FitFramesTheVisibleCardsInTheFreeArea)
{
    struct Case {
        QRectF visible;
        QSizeF viewport;
        bool panel;
        double scale;
        // Rows that leave this out count as one card past the sparse limit, so the readable
        // minimum scale does not apply to them.
        int cards = kSparseCards + 1;
    };
    const Case cases[] = {
        // With the panel open in 500 px the free width counts as 200: 80 / width, then clamped.
        {QRectF(0, 0, 800, 100), QSizeF(500, 900), true, 0.14},
        {QRectF(0, 0, 400, 100), QSizeF(500, 900), true, 0.2},
        // One party card in 1400 x 900: min(1280 / 168, 700 / 52) clamped to 1.15.
        {QRectF(0, 0, 168, 52), QSizeF(1400, 900), false, 1.15},
        // A few cards spread over 6,000 points: framed where their text reads, not whole.
        {QRectF(0, 0, 6000, 3500), QSizeF(1440, 760), false, kReadableScale, kSparseCards},
        {QRectF(0, 0, 6000, 3500), QSizeF(1440, 760), false, 0.16, kSparseCards + 1},
        // A few cards close together fit as any graph does.
        {QRectF(0, 0, 1760, 400), QSizeF(1440, 760), false, 0.75, 3},
    };
    for (const Case& c : cases) {
        const auto camera = fitCamera(c.visible, c.viewport, c.panel, c.cards);
        // Stops here on an empty result, since the lines below dereference it.
        ASSERT_TRUE(camera);
        EXPECT_DOUBLE_EQ(camera->scale, c.scale);
        // Repeats the free-width rule: 500 - 420 leaves 80, which is raised to 200, so the centre
        // must land at x = 100.
        const double area = std::max(200.0, c.panel ? c.viewport.width() - 420 : c.viewport.width());
        EXPECT_DOUBLE_EQ(camera->map(c.visible.center()).x(), area / 2);
        EXPECT_DOUBLE_EQ(camera->map(c.visible.center()).y(), c.viewport.height() / 2 + 20);
    }
    // A viewport without width or a null rectangle gives no camera rather than a division by zero.
    EXPECT_FALSE(fitCamera(QRectF(0, 0, 10, 10), QSizeF(0, 900), false));
    EXPECT_FALSE(fitCamera(QRectF(), QSizeF(900, 900), false));
}

TEST(GraphCamera, ZoomStaysWithinItsLimitsAboutTheCentre)
{
    const QSizeF viewport(1000, 800);
    const Camera top{.scale = 2.6, .translation = QPointF(30, 40)};
    // At the upper limit the whole camera must come back equal, so the translation may not drift
    // either.
    EXPECT_EQ(zoomCamera(top, 1.3, viewport), top);
    const Camera low{.scale = 0.13, .translation = QPointF(0, 0)};
    const Camera out = zoomCamera(low, 1 / 1.3, viewport);
    // 0.13 / 1.3 is 0.1, which is raised to the lower limit.
    EXPECT_DOUBLE_EQ(out.scale, 0.12);
    const QPointF centre(500, 400);
    EXPECT_NEAR(out.map(low.unmap(centre)).x(), centre.x(), 1e-9);
    EXPECT_NEAR(out.map(low.unmap(centre)).y(), centre.y(), 1e-9);
}

TEST(GraphCamera, CentringPutsThePointInTheMiddleOfTheFreeArea)
{
    // 1420 - 420 leaves 1000, hence x = 500. Unlike fitCamera, y is the plain half height without
    // the extra 20.
    const Camera open = centreCamera(QPointF(100, 50), 0.8, QSizeF(1420, 900), true);
    EXPECT_EQ(open.map(QPointF(100, 50)), QPointF(500, 450));
    const Camera wide = centreCamera(QPointF(100, 50), 1.5, QSizeF(1000, 900), false);
    EXPECT_EQ(wide.map(QPointF(100, 50)), QPointF(500, 450));
}

TEST(GraphCamera, TheMinimapFramesTheCardsWithPartOfTheMargin)
{
    const MinimapFit empty = minimapFit(QSizeF(1400, 1400));
    // 1400 - 980 leaves 420 each way, and the height is the tighter side: 104 / 420 against 164 /
    // 420.
    EXPECT_DOUBLE_EQ(empty.scale, 104.0 / 420.0);
    EXPECT_DOUBLE_EQ(empty.map(QPointF(700, 700)).x(), 90);
    EXPECT_DOUBLE_EQ(empty.map(QPointF(700, 700)).y(), 60);
    const MinimapFit wide = minimapFit(QSizeF(4000, 1500));
    EXPECT_DOUBLE_EQ(wide.scale, 164.0 / (4000 - 980));
    // Points beyond the box map back beyond the world.
    EXPECT_LT(wide.unmap(QPointF(-50, 0)).x(), 0);
}

TEST(GraphCamera, CurvesStartAndEndInPlace)
{
    for (double t : {0.0, 1.0}) {
        EXPECT_DOUBLE_EQ(smoothCurve(t), t);
        EXPECT_DOUBLE_EQ(cubicCurve(0.175, 0.885, 0.32, 1.275, t), t);
    }
    // The ease-out-back overshoots.
    EXPECT_GT(cubicCurve(0.175, 0.885, 0.32, 1.275, 0.7), 1.0);
    const Tilt flat = tiltAt(0);
    EXPECT_EQ(flat.sx, 1);
    EXPECT_EQ(flat.sy, 1);
    EXPECT_EQ(flat.py, 0);
    EXPECT_LT(tiltAt(1).py, 0);
}
