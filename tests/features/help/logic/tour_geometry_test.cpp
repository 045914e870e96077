// Where the tour's bubble, arrow, cut-out, ring and confetti go.
#include <gtest/gtest.h>

#include <algorithm>

#include "features/help/logic/tour_geometry.h"

using namespace kv::tour_geometry;

namespace {

// Checks the pure arithmetic that places the tour's bubble, its arrow, the highlight around the
// target, the pulsing ring and the confetti. The bubble's width comes from the overlay's width and
// helps choose the side, and that side then decides where the bubble and the arrow go. The
// highlight is the target grown by a margin, and the ring is drawn around it for a phase from 0 to
// 1. Confetti depends only on the arguments passed, so a frame can be computed afresh at any time.
TEST(TourGeometry, TheBubbleTakesTheSideThatHasRoom)
{
    const QSizeF window(1280, 800);
    // The bubble is 360 px wide in this window. The third target leaves 300 px on its left and
    // none on its right, too little for either side, so the bubble goes below. The wide and low
    // one leaves 160 px under it but 600 above.
    const struct {
        const char* what;
        std::optional<QRectF> target;
        QSizeF overlay;
        Side side;
    } cases[] = {
        {"no target", std::nullopt, window, Side::center},
        {"room on the right", QRectF(100, 100, 200, 40), window, Side::right},
        {"on the right edge, 300 px free on its left", QRectF(300, 100, 980, 40), window, Side::below},
        {"room on the left only", QRectF(900, 100, 300, 40), window, Side::left},
        {"wide and low", QRectF(100, 600, 1100, 40), window, Side::above},
        {"fills the window", QRectF(0, 0, 1280, 800), window, Side::center},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sideFor(c.target, c.overlay, bubbleWidth(c.overlay.width())), c.side) << c.what;
    EXPECT_EQ(bubbleWidth(1280), 360);
    // A narrow overlay keeps 12 px free on each side, so 380 gives 356. At 10 the result stops at
    // 0 instead of going negative.
    EXPECT_EQ(bubbleWidth(380), 356);
    EXPECT_EQ(bubbleWidth(10), 0);
}

TEST(TourGeometry, TheBubbleAndArrowKeepClearOfTheEdges)
{
    const QSizeF overlay(1000, 700);
    const QRectF nearTop(100, 10, 80, 20); // its middle 20 px from the top
    // The target ends at x 180 and the gap is 16, hence 196. Centred on the target's middle at y
    // 20, a bubble 200 high would start at -80, so it is held at the 12 px margin.
    const QRectF bubble = bubbleRect(nearTop, Side::right, 360, overlay, 200);
    EXPECT_EQ(bubble, QRectF(196, 12, 360, 200));
    // The arrow would sit at the target's middle, y 20, but is kept 36 px from the overlay's edge.
    EXPECT_EQ(arrowCentre(nearTop, Side::right, overlay), QPointF(196, 36));
    EXPECT_EQ(arrowCentre(std::nullopt, Side::right, overlay), std::nullopt);
    EXPECT_EQ(arrowCentre(nearTop, Side::center, overlay), std::nullopt);

    // Without a target, or taller than the overlay: centred, at most the overlay less 24.
    EXPECT_EQ(bubbleRect(std::nullopt, Side::right, 360, overlay, 200), QRectF(320, 250, 360, 200));
    EXPECT_EQ(bubbleRect(nearTop, Side::below, 360, overlay, 5000).height(), 676);
    // Centred under the target the bubble would start at 970 - 180 = 790 and run off the right
    // edge, so it is moved back to 628.
    EXPECT_EQ(bubbleRect(QRectF(950, 300, 40, 20), Side::below, 360, overlay, 100).left(), 1000 - 360 - 12);
}

TEST(TourGeometry, HighlightCutOutAndRing)
{
    EXPECT_EQ(highlightOf(QRectF(10, 10, 40, 20), 6, QSizeF(800, 600)), QRectF(4, 4, 52, 32));
    // Grown by 6 the target runs from -16 to 10 across and to 8 down; the part outside the overlay
    // is cut off.
    EXPECT_EQ(highlightOf(QRectF(-10, -10, 14, 12), 6, QSizeF(800, 600)), QRectF(0, 0, 10, 8));
    EXPECT_EQ(highlightOf(QRectF(900, 10, 40, 20), 6, QSizeF(800, 600)), std::nullopt); // off screen

    const QRectF small(0, 0, 40, 20);
    // The radius is at most half the shorter side: 20 / 2 = 10 here, while the larger rectangle
    // keeps the 12 asked for.
    EXPECT_EQ(cutRadius(small, 12), 10);
    EXPECT_EQ(cutRadius(QRectF(0, 0, 200, 80), 12), 12);
    // At phase 0 the ring lies 3 px outside the highlight, so its radius grows from 10 to 13 to
    // stay parallel with the corner.
    const Ring start = ringAt(small, 10, 0);
    EXPECT_EQ(start.rect, QRectF(-3, -3, 46, 26));
    EXPECT_EQ(start.radius, 13);
    EXPECT_EQ(start.width, 4);
    EXPECT_DOUBLE_EQ(start.opacity, 0.45);
    EXPECT_EQ(ringAt(small, 10, 1).opacity, 0);

    EXPECT_EQ(glide(QRectF(0, 0, 10, 10), QRectF(100, 0, 10, 10), 1), QRectF(100, 0, 10, 10));
    EXPECT_EQ(glide(QRectF(0, 0, 10, 10), QRectF(100, 0, 10, 10), 0), QRectF(0, 0, 10, 10));
}

// What lies outside the ring's reach never changes with the pulse: the reach holds the ring's
// stroke at every phase, and no more than it needs.
TEST(TourGeometry, TheRingsReachHoldsItAtEveryPhase)
{
    const struct {
        const char* what;
        QRectF highlight;
        double radius;
    } cases[] = {
        {"a small target", QRectF(0, 0, 40, 20), 10},
        {"a sidebar row", QRectF(64, 300, 180, 44), 12},
        {"no corner", QRectF(10, 10, 300, 600), 0},
    };
    for (const auto& c : cases) {
        const QRectF reach = ringReach(c.highlight, c.radius);
        double widest = 0;
        // Takes 21 phases in steps of 0.05, with both ends of the pulse included.
        for (int step = 0; step <= 20; ++step) {
            const Ring ring = ringAt(c.highlight, c.radius, step / 20.0);
            // A stroke is centred on its outline, so half its width falls outside the rectangle:
            // at phase 0 that is 3 + 2 = 5 px beyond the highlight.
            const QRectF painted = ring.rect.adjusted(-ring.width / 2, -ring.width / 2, ring.width / 2, ring.width / 2);
            EXPECT_TRUE(reach.contains(painted.adjusted(-1, -1, 1, 1))) << c.what << " at phase " << step / 20.0;
            widest = std::max(widest, c.highlight.left() - painted.left());
        }
        // Containment alone would also pass for a reach that is far too large; this holds it to
        // the widest stroke plus 1 px.
        EXPECT_DOUBLE_EQ(c.highlight.left() - reach.left(), widest + 1) << c.what;
    }
}

TEST(TourGeometry, ConfettiIsTheSameAtEveryFrameAndFadesAtTheEnd)
{
    EXPECT_EQ(confettiAlpha(0.5), 255);
    // Half the opacity is left here: 255 / 2 = 127.5, rounded to 128.
    EXPECT_EQ(confettiAlpha(0.85), 128);
    EXPECT_EQ(confettiAlpha(1), 0);
    // Two calls with the same arguments must agree, or the pieces would jump from frame to frame.
    const auto a = confettiAt(0.4, QPointF(100, 100), 5);
    const auto b = confettiAt(0.4, QPointF(100, 100), 5);
    ASSERT_EQ(a.size(), 28u);
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].centre, b[i].centre);
        // Colours repeat in the order of the pieces over the count passed in, so piece 7 has
        // colour 2.
        EXPECT_EQ(a[i].colour, int(i % 5));
        EXPECT_EQ(a[i].disc, i % 2 == 0);
        EXPECT_GE(a[i].size, 3);
        EXPECT_LT(a[i].size, 6);
    }
    for (const auto& piece : confettiAt(0, QPointF(7, 9), 5))
        EXPECT_EQ(piece.centre, QPointF(7, 9));
    // Without a target the burst starts at half the width and 30 percent of the height: 400 and
    // 180.
    EXPECT_EQ(confettiOrigin(std::nullopt, QSizeF(800, 600)), QPointF(400, 180));
}

} // namespace
