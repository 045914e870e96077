#pragma once
// Lists paint the same few looks on every row (an avatar's initials, a mark's glyph): each is
// drawn once into an image, at the fraction of a pixel it falls on, then copied.

#include <QRectF>
#include <QString>

#include <functional>

class QPainter;

#include <cstddef>

namespace kv {

// What the kept looks may take, all lists together.
inline constexpr std::size_t kDrawnLooksBytes = 4u << 20;

// Paints what `draw` draws into `box` (it is given the box as it lies in the image) from an
// image kept for `look`, which names all the drawing depends on besides the box: its place
// within a pixel, its size and the device's pixel ratio are added here.
void drawOnce(QPainter& p, const QRectF& box, const QString& look,
              const std::function<void(QPainter&, const QRectF&)>& draw);

} // namespace kv
