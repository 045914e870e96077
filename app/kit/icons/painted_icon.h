#pragma once
// The hand-painted icon sets draw on a 24-unit grid with a round-capped pen; this is their one
// set-up, and their one QIcon that paints itself at whatever size and pixel ratio it is asked for.
#include <QColor>
#include <QIcon>
#include <QPainter>
#include <QString>

#include <functional>

namespace kv {

// Sets `painter` up for the 24-unit grid centred in `box` at the size of its shorter side:
// antialiased, a round-capped and round-joined pen of `penWidth` in `colour`, no brush. The
// painter's state comes back when the scope ends.
class IconGrid {
public:
    IconGrid(QPainter& painter, const QRectF& box, const QColor& colour, double penWidth = 1.8);
    ~IconGrid();
    IconGrid(const IconGrid&) = delete;
    IconGrid& operator=(const IconGrid&) = delete;

private:
    QPainter& m_painter;
};

// Draws one icon into `box` in `colour`.
using IconPaint = std::function<void(QPainter& painter, const QRectF& box, const QColor& colour)>;

// An icon drawn by `paint` at any size; the disabled mode draws it at 38 % of the colour's
// opacity. `key` names the set (QIconEngine::key).
QIcon paintedIcon(IconPaint paint, const QColor& colour, const QString& key);

} // namespace kv
