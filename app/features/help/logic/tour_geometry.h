#pragma once
// The tour overlay's geometry, apart from any painting: where the highlight is, which side of
// it the bubble takes and where, where the arrow points from, the cut-out and the pulsing ring,
// and the confetti burst of the last step. Everything is in the overlay's own coordinates.
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <vector>

namespace kv::tour_geometry {

enum class Side { right, left, below, above, center };

// The overlay less 24, at most 360.
double bubbleWidth(double overlayWidth);

// The target's rectangle grown by `padding`, kept inside the overlay; none when nothing of it
// lies inside.
std::optional<QRectF> highlightOf(const QRectF& target, double padding, const QSizeF& overlay);

// Beside the target when there is room for the bubble and its arrow, else below or above it
// when 256 px are free there, else centred.
Side sideFor(const std::optional<QRectF>& target, const QSizeF& overlay, double bubbleWidth);

// The bubble's rectangle: the bubble width wide, its height (`naturalHeight` at most the
// overlay less 24) placed on `side` 16 px from the highlight and kept 12 px from the edges.
QRectF bubbleRect(const std::optional<QRectF>& highlight, Side side, double bubbleWidth, const QSizeF& overlay,
                  double naturalHeight);
// The most a bubble may be tall before its content scrolls.
double bubbleMaxHeight(const QSizeF& overlay);

// The arrow's centre: on the bubble's edge, across from the highlight's middle, 36 px from the
// overlay's ends at least. None without a highlight or a side.
std::optional<QPointF> arrowCentre(const std::optional<QRectF>& highlight, Side side, const QSizeF& overlay);

// The glide of the highlight at animation value `v` (0 to 1) on the tour's curve.
QRectF glide(const QRectF& from, const QRectF& to, double v);
double curve(double v);

// The cut-out's corner radius: the step's, at most half the highlight's shorter side.
double cutRadius(const QRectF& highlight, double radius);

struct Ring {
    QRectF rect;
    double radius;
    double width;
    double opacity; // of the ring colour
};
// The pulsing ring at phase `p` (0 to 1): it grows from the cut-out and fades out.
Ring ringAt(const QRectF& highlight, double cutRadius, double p);
// All the ring ever paints over its pulse, its stroke and antialiasing included: outside it
// the overlay's picture holds still once a step has settled.
QRectF ringReach(const QRectF& highlight, double cutRadius);

// Confetti at progress `t` (0 to 1), from `origin`: the same 28 pieces at every frame.
struct ConfettiPiece {
    QPointF centre;
    int colour; // index into the colours given
    double size;
    double rotation; // radians
    bool disc;       // else a rounded bar 1.6 by 0.9 of the size
};
std::vector<ConfettiPiece> confettiAt(double t, const QPointF& origin, int colours);
// 1 until 0.7, then down to 0 at the end.
double confettiOpacity(double t);
int confettiAlpha(double t);
// Where the burst starts without a highlight: half-way across, 120 px above the middle.
QPointF confettiOrigin(const std::optional<QRectF>& highlight, const QSizeF& overlay);

// Uniform numbers in [0, 1) from a seed: the same seed gives the same numbers on every machine.
class SeededNumbers {
public:
    explicit SeededNumbers(unsigned long long seed) : m_state(seed) {}
    double next();

private:
    unsigned long long m_state;
};

} // namespace kv::tour_geometry
