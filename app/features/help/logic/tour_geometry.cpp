/*
 * Pure functions that place and animate the tour overlay. A target becomes a highlight, sideFor
 * picks a side, and bubbleRect and arrowCentre must be given that same side for bubble and arrow
 * to meet. Animation values come in as arguments and no state is kept between calls, so a frame
 * can be computed again at will with the same result.
 */
#include "features/help/logic/tour_geometry.h"

#include <QEasingCurve>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kv::tour_geometry {

namespace {

constexpr double kEdge = 12;     // a bubble keeps this from the overlay's edges
constexpr double kGap = 16;      // between the highlight and the bubble
constexpr double kArrowEnd = 36; // the arrow keeps this from the overlay's ends
constexpr double kRoomBelow = 256;

// std::clamp is undefined when low exceeds high, which a small overlay can cause. Raising high
// makes low win: with low 12 and high -5 the answer is 12.
double clampRaised(double value, double low, double high) { return std::clamp(value, low, std::max(low, high)); }

} // namespace

// An overlay 300 wide gives 276, one 500 wide gives 360, and one narrower than 24 gives 0 instead
// of a negative width.
double bubbleWidth(double overlayWidth) { return std::max(0.0, std::min(overlayWidth - 24, 360.0)); }

std::optional<QRectF> highlightOf(const QRectF& target, double padding, const QSizeF& overlay)
{
    // Padding counts before the cut: a target from x -10 to -2 with padding 6 reaches x 4, so a
    // strip 4 wide remains as the highlight.
    const QRectF grown = target.adjusted(-padding, -padding, padding, padding) & QRectF(QPointF(0, 0), overlay);
    if (grown.width() <= 0 || grown.height() <= 0)
        return std::nullopt;
    return grown;
}

Side sideFor(const std::optional<QRectF>& target, const QSizeF& overlay, double width)
{
    if (!target)
        return Side::center;
    // 28 equals kGap plus kEdge, so a bubble placed beside the target keeps both distances. A
    // bubble 360 wide needs 388 free; right is tried before left.
    const double beside = width + 28;
    if (overlay.width() - target->right() >= beside)
        return Side::right;
    if (target->left() >= beside)
        return Side::left;
    if (overlay.height() - target->bottom() >= kRoomBelow)
        return Side::below;
    if (target->top() >= kRoomBelow)
        return Side::above;
    return Side::center;
}

double bubbleMaxHeight(const QSizeF& overlay) { return std::max(0.0, overlay.height() - 24); }

QRectF bubbleRect(const std::optional<QRectF>& highlight, Side side, double width, const QSizeF& overlay,
                  double naturalHeight)
{
    const double w = std::max(0.0, width);
    const double h = std::clamp(naturalHeight, 0.0, bubbleMaxHeight(overlay));
    const double W = overlay.width();
    const double H = overlay.height();
    if (!highlight || side == Side::center)
        return {(W - w) / 2, (H - h) / 2, w, h};
    const QRectF& r = *highlight;
    // The bubble starts at most 56 above the highlight's middle, so a tall one hangs mostly below
    // it. With the middle at 300, a height of 80 gives top 260 (centred) and a height of 200 gives
    // 244, before the edges are applied.
    const double top = clampRaised(r.center().y() - std::min(h / 2, 56.0), kEdge, H - h - kEdge);
    const double left = clampRaised(r.center().x() - w / 2, kEdge, W - w - kEdge);
    switch (side) {
    case Side::right:
        return {r.right() + kGap, top, w, h};
    case Side::left:
        return {r.left() - kGap - w, top, w, h};
    case Side::below:
        return {left, r.bottom() + kGap, w, h};
    case Side::above:
        return {left, r.top() - kGap - h, w, h};
    case Side::center:
        // Already answered above; named here so that the switch covers each side.
        break;
    }
    return {(W - w) / 2, (H - h) / 2, w, h};
}

std::optional<QPointF> arrowCentre(const std::optional<QRectF>& highlight, Side side, const QSizeF& overlay)
{
    if (!highlight || side == Side::center)
        return std::nullopt;
    const QRectF& r = *highlight;
    const double y = clampRaised(r.center().y(), kArrowEnd, overlay.height() - kArrowEnd);
    const double x = clampRaised(r.center().x(), kArrowEnd, overlay.width() - kArrowEnd);
    switch (side) {
    case Side::right:
        return QPointF(r.right() + kGap, y);
    case Side::left:
        return QPointF(r.left() - kGap, y);
    case Side::below:
        return QPointF(x, r.bottom() + kGap);
    case Side::above:
        return QPointF(x, r.top() - kGap);
    case Side::center:
        break;
    }
    return std::nullopt;
}

double curve(double v)
{
    static const QEasingCurve kCurve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        // The spline has to end at (1, 1), so that progress 1 lands exactly on the target.
        c.addCubicBezierSegment(QPointF(0.2, 0.8), QPointF(0.2, 1.0), QPointF(1, 1));
        return c;
    }();
    return kCurve.valueForProgress(std::clamp(v, 0.0, 1.0));
}

QRectF glide(const QRectF& from, const QRectF& to, double v)
{
    // One eased factor drives position and size alike, so the edges arrive together.
    const double k = curve(v);
    const auto mix = [k](double a, double b) { return a + (b - a) * k; };
    return {mix(from.x(), to.x()), mix(from.y(), to.y()), mix(from.width(), to.width()),
            mix(from.height(), to.height())};
}

double cutRadius(const QRectF& highlight, double radius)
{
    // A highlight of 40 by 20 caps a radius of 12 at 10, beyond which the corner arcs would
    // overlap.
    return std::max(0.0, std::min(radius, std::min(highlight.width(), highlight.height()) / 2));
}

Ring ringAt(const QRectF& highlight, double r, double p)
{
    // At phase 0 the ring lies 3 outside with stroke 4 and opacity 0.45; at phase 1 it lies 9
    // outside with stroke 2 and opacity 0. Adding d to the radius as well keeps its corners
    // concentric with the cut-out's.
    const double d = 3 + 6 * p;
    return {highlight.adjusted(-d, -d, d, d), r + d, 2 + 2 * (1 - p), 0.45 * (1 - p)};
}

QRectF ringReach(const QRectF& highlight, double r)
{
    // The ring's size and stroke change linearly with the phase: its two ends bound it.
    double reach = 0;
    for (const double p : {0.0, 1.0}) {
        const Ring ring = ringAt(highlight, r, p);
        // Half the stroke falls outside the ring's rectangle. Phase 0 reaches 3 + 2 = 5 and phase
        // 1 reaches 9 + 1 = 10, so with the extra pixel below the result is 11 on each side.
        reach = std::max(reach, highlight.left() - ring.rect.left() + ring.width / 2);
    }
    reach += 1;
    return highlight.adjusted(-reach, -reach, reach, reach);
}

double SeededNumbers::next()
{
    // splitmix64: small, and the same numbers everywhere.
    m_state += 0x9E3779B97F4A7C15ULL;
    unsigned long long z = m_state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    // Keeps the top 53 bits, which a double holds exactly. Converting all 64 could round up to
    // 1.0, which the range excludes.
    return double(z >> 11) * (1.0 / double(1ULL << 53));
}

std::vector<ConfettiPiece> confettiAt(double t, const QPointF& origin, int colours)
{
    // Seeded anew on each call, so piece i draws the same four numbers at each t and moves
    // smoothly. Adding, dropping or reordering a draw changes the whole burst.
    SeededNumbers random(16);
    std::vector<ConfettiPiece> pieces;
    pieces.reserve(28);
    const double s = 1.2 * t;
    for (int i = 0; i < 28; ++i) {
        const double u1 = random.next();
        const double u2 = random.next();
        const double u3 = random.next();
        const double u4 = random.next();
        // With y growing downwards, -pi/2 points up. The spread is 99 degrees to either side, so a
        // few pieces start slightly below the horizontal.
        const double a = (u1 - 0.5) * std::numbers::pi * 1.1 - std::numbers::pi / 2;
        const double v = 180 + 220 * u2;
        // The 260 * s * s term is the fall: at t = 1, s is 1.2 and a piece has dropped about 374
        // below its straight path. Without colours the index stays 0, which avoids a modulo by
        // zero.
        pieces.push_back({QPointF(origin.x() + std::cos(a) * v * s, origin.y() + std::sin(a) * v * s + 260 * s * s),
                          colours > 0 ? i % colours : 0, 3 + 3 * u3, t * (6 * u4 - 3), i % 2 == 0});
    }
    return pieces;
}

double confettiOpacity(double t)
{
    if (t <= 0.7)
        return 1;
    // 1 - (t - 0.7) / 0.3, written so that 0.85 gives one half exactly.
    return std::clamp((1 - t) / 0.3, 0.0, 1.0);
}

// lround rounds halves away from zero, so t = 0.85 gives 127.5 and then 128.
int confettiAlpha(double t) { return int(std::lround(255 * confettiOpacity(t))); }

QPointF confettiOrigin(const std::optional<QRectF>& highlight, const QSizeF& overlay)
{
    if (highlight)
        return highlight->center();
    return {overlay.width() / 2, overlay.height() / 2 - 120};
}

} // namespace kv::tour_geometry
