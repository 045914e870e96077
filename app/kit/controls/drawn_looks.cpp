#include "kit/controls/drawn_looks.h"

#include <QHash>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include <cmath>

namespace kv {

void drawOnce(QPainter& p, const QRectF& box, const QString& look,
              const std::function<void(QPainter&, const QRectF&)>& draw)
{
    const double scale = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const QPointF origin(std::floor(box.left()), std::floor(box.top()));
    const QRectF inImage(box.topLeft() - origin, box.size());
    const QString key = look + u'/' + QString::number(inImage.left()) + u'/' + QString::number(inImage.top()) + u'/'
                        + QString::number(box.width()) + u'/' + QString::number(box.height()) + u'/'
                        + QString::number(scale);
    // A handful of looks per list; the bound only keeps a long session from collecting them.
    static QHash<QString, QImage> drawn;
    auto it = drawn.constFind(key);
    if (it == drawn.constEnd()) {
        if (drawn.size() > 1024)
            drawn.clear();
        QImage image(QSize(int(std::ceil((inImage.right() + 1) * scale)), int(std::ceil((inImage.bottom() + 1) * scale))),
                     QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::transparent);
        QPainter g(&image);
        draw(g, inImage);
        g.end();
        it = drawn.insert(key, image);
    }
    p.drawImage(origin, *it);
}

} // namespace kv
