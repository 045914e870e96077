/*
 * Measures the text first, then fits the pill to it and paints both between a save and a restore
 * of the painter.
 */
#include "kit/controls/count_badge.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

#include "kit/controls/kit_style.h"

namespace kv {

void paintCornerBadge(QPainter& p, const QRect& bounds, const QString& text, const QColor& fill, const QColor& ink)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QFont font = kit::font(9, 700);
    const QFontMetrics fm(font);
    const int h = fm.height() + 2;
    // Never narrower than high, so a short text gets a circle.
    const int w = std::max(h, fm.horizontalAdvance(text) + 8);
    // QRect::right() is the last column inside, so the pill ends one pixel before the edge.
    const QRectF box(bounds.right() - w, bounds.top() + 1, w, h);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(box, h / 2.0, h / 2.0);
    p.setPen(ink);
    p.setFont(font);
    p.drawText(box, Qt::AlignCenter, text);
    p.restore();
}

} // namespace kv
