#pragma once
// The Peppol network's mark, drawn in one colour: a ring open on the right with a dot inside,
// the network's "p" reduced to its shape. The compliance card and the registration screen
// draw the same one.
#include <QColor>
#include <QRectF>

class QPainter;

namespace kv {

// Paints the mark in the square of `box`'s smaller side, from its top-left corner.
void paintPeppolGlyph(QPainter& p, const QRectF& box, const QColor& colour);

} // namespace kv
