/*
 * Draws the mark from fractions of the box's shorter side, so strokes and shapes scale together.
 */
#include "kit/icons/peppol_glyph.h"

#include <QPainter>

#include <algorithm>

namespace kv {

void paintPeppolGlyph(QPainter& p, const QRectF& box, const QColor& colour)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double s = std::min(box.width(), box.height());
    p.translate(box.topLeft());
    p.setPen(QPen(colour, s * 0.14, Qt::SolidLine, Qt::RoundCap));
    // Qt counts sixteenths of a degree, counter-clockwise from the right: 40 to 330 leaves a
    // 70-degree gap.
    p.drawArc(QRectF(s * 0.14, s * 0.14, s * 0.72, s * 0.72), 40 * 16, 290 * 16);
    p.drawLine(QPointF(s * 0.22, s * 0.5), QPointF(s * 0.22, s * 0.95));
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QPointF(s * 0.5, s * 0.5), s * 0.11, s * 0.11);
    p.restore();
}

} // namespace kv
