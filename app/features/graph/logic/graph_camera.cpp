/*
 * Works out where the graph's camera stands and how it moves. Fitting, centring and zooming each
 * build a new Camera from their arguments alone, and two cameras can be blended for the steps
 * between. The easing curve is solved numerically from a progress of 0 to 1, and the tilt is
 * driven by it.
 */
#include "features/graph/logic/graph_camera.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace kv::graph {

double cubicCurve(double x1, double y1, double x2, double y2, double t)
{
    if (t <= 0)
        return 0;
    if (t >= 1)
        return 1;
    // The end points are 0 and 1, so the first Bézier term vanishes and the last is the bare cube.
    const auto at = [](double a, double b, double m) {
        return 3 * a * (1 - m) * (1 - m) * m + 3 * b * (1 - m) * m * m + m * m * m;
    };
    double lo = 0;
    double hi = 1;
    // Bisection on the curve's parameter until its x is within a millionth of t.
    for (int step = 0; step < 60; ++step) {
        // Halving relies on x growing with the parameter, which holds while x1 and x2 lie within 0
        // to 1.
        const double mid = (lo + hi) / 2;
        const double x = at(x1, x2, mid);
        if (std::abs(t - x) < 1e-7)
            return at(y1, y2, mid);
        if (x < t)
            lo = mid;
        else
            hi = mid;
    }
    return at(y1, y2, (lo + hi) / 2);
}

double easeInOut(double t) { return cubicCurve(0.42, 0.0, 0.58, 1.0, t); }

Camera Camera::between(const Camera& a, const Camera& b, double t)
{
    return Camera{.scale = a.scale + (b.scale - a.scale) * t,
                  .translation = a.translation + (b.translation - a.translation) * t};
}

std::optional<Camera> fitCamera(const QRectF& visible, QSizeF viewport, bool panelOpen, int cards)
{
    if (!(viewport.width() > 0) || !(viewport.height() > 0) || visible.isNull())
        return std::nullopt;
    const double area = std::max(200.0, panelOpen ? viewport.width() - kPanelReserve : viewport.width());
    double s = std::min((area - 120) / visible.width(), (viewport.height() - 200) / visible.height());
    // In a 1220 x 800 area without the panel, cards spanning 2200 x 600 give 0.5 and 1, so 0.5;
    // with 40 cards or fewer it is raised to 0.6 and the sides fall outside.
    s = std::clamp(s, cards <= kSparseCards ? kReadableScale : 0.14, 1.15);
    const QPointF c = visible.center();
    return Camera{.scale = s, .translation = QPointF(area / 2 - s * c.x(), viewport.height() / 2 + 20 - s * c.y())};
}

Camera centreCamera(QPointF world, double scale, QSizeF viewport, bool panelOpen)
{
    const double width = panelOpen ? viewport.width() - kPanelReserve : viewport.width();
    return Camera{.scale = scale,
                  .translation = QPointF(width / 2 - scale * world.x(), viewport.height() / 2 - scale * world.y())};
}

Camera zoomCamera(const Camera& camera, double factor, QSizeF viewport)
{
    const double s2 = std::clamp(camera.scale * factor, kMinScale, kMaxScale);
    const QPointF centre(viewport.width() / 2, viewport.height() / 2);
    // Taken from the clamped scale: at a limit the ratio is 1 and the picture stays put instead of
    // drifting.
    const double ratio = s2 / camera.scale;
    return Camera{.scale = s2, .translation = centre + (camera.translation - centre) * ratio};
}

MinimapFit minimapFit(QSizeF worldSize)
{
    const double margin = 1400 * 0.7;
    // The world must exceed the margin of 980 on both axes for a positive scale; 2620 x 2020 gives
    // 0.1 on each.
    const double sx = (kMinimapSize.width() - 16) / (worldSize.width() - margin);
    const double sy = (kMinimapSize.height() - 16) / (worldSize.height() - margin);
    const double s = std::min(sx, sy);
    return MinimapFit{.scale = s,
                      .offset = QPointF(kMinimapSize.width() / 2 - worldSize.width() / 2 * s,
                                        kMinimapSize.height() / 2 - worldSize.height() / 2 * s)};
}

Tilt tiltAt(double value)
{
    const double t = easeInOut(std::clamp(value, 0.0, 1.0));
    const double angle = -0.3 * t;
    const double scale = 1 + 0.05 * t;
    // The angle is negative, so py is too: points above the centre get w over 1 and shrink, as if
    // leaning away.
    return Tilt{.sx = scale, .sy = scale * std::cos(angle), .py = 0.00085 * t * scale * std::sin(angle)};
}

} // namespace kv::graph
