#pragma once
// The camera of the graph's canvas: a translation and a uniform scale from world points (a
// layout position plus the scene's origin) to the canvas area, with the moves the view makes
// (fit, centre, zoom), the curves its animations follow and the minimap's fit of the world.
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace kv::graph {

// The curve of a cubic Bézier from (0, 0) to (1, 1) through (x1, y1) and (x2, y2), at t.
double cubicCurve(double x1, double y1, double x2, double y2, double t);
// The view's own curve for camera moves, panels and pages.
inline double smoothCurve(double t) { return cubicCurve(0.2, 0.8, 0.2, 1.0, t); }
double easeInOut(double t);

inline constexpr double kMinScale = 0.12;
inline constexpr double kMaxScale = 2.6;
// Width the details panel takes from the free area when it is open.
inline constexpr double kPanelReserve = 420;
inline constexpr double kPanelWidth = 400;

struct Camera {
    double scale = 1;
    QPointF translation;

    QPointF map(QPointF world) const { return world * scale + translation; }
    QPointF unmap(QPointF screen) const { return (screen - translation) / scale; }
    bool operator==(const Camera&) const = default;

    // Translation and scale each interpolated linearly.
    static Camera between(const Camera& a, const Camera& b, double t);
};

// A fit of this many cards or fewer keeps them readable (kReadableScale) rather than whole: a
// few cards the layout spread far apart would otherwise be framed at a scale where no card's
// text reads. The minimap shows what falls outside; a larger graph fits whole, its shape being
// what its overview shows.
inline constexpr int kSparseCards = 40;
inline constexpr double kReadableScale = 0.6;

// Frames `visible` (the union of the `cards` visible cards in world points) in `viewport`; none
// when the viewport is empty or nothing is visible.
std::optional<Camera> fitCamera(const QRectF& visible, QSizeF viewport, bool panelOpen, int cards = kSparseCards + 1);
// Puts `world` in the middle of the free area at `scale`.
Camera centreCamera(QPointF world, double scale, QSizeF viewport, bool panelOpen);
// Zooms by `factor` about the centre of the whole area (the panel ignored), within the limits.
Camera zoomCamera(const Camera& camera, double factor, QSizeF viewport);

// The minimap's box (180 x 120) maps world points by `scale` and `offset`.
struct MinimapFit {
    double scale = 1;
    QPointF offset;
    QPointF map(QPointF world) const { return world * scale + offset; }
    QPointF unmap(QPointF box) const { return (box - offset) / scale; }
};
inline constexpr QSizeF kMinimapSize{180, 120};
MinimapFit minimapFit(QSizeF worldSize);

// The tilt as a projective map about the area's centre: x' = sx x / w, y' = sy y / w with
// w = 1 + py y (points relative to the centre). Identity at 0.
struct Tilt {
    double sx = 1;
    double sy = 1;
    double py = 0;
};
Tilt tiltAt(double value);

} // namespace kv::graph
