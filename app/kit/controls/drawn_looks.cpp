/*
 * Splits a box into a whole-pixel origin and a remainder, draws the look once at that remainder
 * and copies the image to the origin. The kept images are shared by all callers, so two different
 * drawings must not use the same look.
 */
#include "kit/controls/drawn_looks.h"

#include "kit/controls/drawn_images.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include <cmath>

namespace kv {

void drawOnce(QPainter& p, const QRectF& box, const QString& look,
              const std::function<void(QPainter&, const QRectF&)>& draw)
{
    const double scale = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // A left edge of 10.25 gives origin 10 and 0.25 inside the image; rows at equal fractions
    // therefore share one picture.
    const QPointF origin(std::floor(box.left()), std::floor(box.top()));
    const QRectF inImage(box.topLeft() - origin, box.size());
    const QString key = look + u'/' + QString::number(inImage.left()) + u'/' + QString::number(inImage.top()) + u'/'
                        + QString::number(box.width()) + u'/' + QString::number(box.height()) + u'/'
                        + QString::number(scale);
    // A handful of looks per list; the ceiling only keeps a long session from collecting them.
    static DrawnImages drawn(kDrawnLooksBytes);
    const QImage image = drawn.get(key, [&] {
        // One unit of room past the box for antialiased edges: a right edge at 20.25 and scale 2
        // make 43 pixels.
        QImage made(QSize(int(std::ceil((inImage.right() + 1) * scale)), int(std::ceil((inImage.bottom() + 1) * scale))),
                    QImage::Format_ARGB32_Premultiplied);
        made.setDevicePixelRatio(scale);
        made.fill(Qt::transparent);
        QPainter g(&made);
        draw(g, inImage);
        g.end();
        return made;
    });
    p.drawImage(origin, image);
}

} // namespace kv
