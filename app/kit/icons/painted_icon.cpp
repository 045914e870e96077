/*
 * Gives hand-painted icons a shared 24-unit coordinate system and wraps a paint callback as a
 * QIcon. The engine runs the callback anew for each paint or pixmap request, so nothing is scaled
 * up from a stored bitmap.
 */
#include "kit/icons/painted_icon.h"

#include <QIconEngine>
#include <QPixmap>

#include <algorithm>

namespace kv {

IconGrid::IconGrid(QPainter& painter, const QRectF& box, const QColor& colour, double penWidth) : m_painter(painter)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = std::min(box.width(), box.height()) / 24.0;
    // In a 48 by 24 box, s is 1 and the origin moves to x = 12, so the grid spans 12 to 36.
    painter.translate(box.center().x() - 12 * s, box.center().y() - 12 * s);
    painter.scale(s, s);
    painter.setPen(QPen(colour, penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
}

// Pairs with the constructor's save, so the painter must outlive this object and any saves made in
// between must be restored first.
IconGrid::~IconGrid() { m_painter.restore(); }

namespace {

class PaintedIconEngine : public QIconEngine {
public:
    PaintedIconEngine(IconPaint paint, QColor colour, QString key)
        : m_paint(std::move(paint)), m_colour(std::move(colour)), m_key(std::move(key))
    {
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        QColor colour = m_colour;
        // Multiplies the existing alpha: 0.5 becomes 0.19.
        if (mode == QIcon::Disabled)
            colour.setAlphaF(colour.alphaF() * 0.38);
        m_paint(*painter, QRectF(rect), colour);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        QPixmap pm(size * scale);
        // Set before painting so that drawing stays in logical units: size 16 at scale 2 fills 32
        // pixels.
        pm.setDevicePixelRatio(scale);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }
    QIconEngine* clone() const override { return new PaintedIconEngine(m_paint, m_colour, m_key); }
    QString key() const override { return m_key; }

private:
    IconPaint m_paint;
    QColor m_colour;
    QString m_key;
};

} // namespace

QIcon paintedIcon(IconPaint paint, const QColor& colour, const QString& key)
{
    // QIcon takes ownership of the engine.
    return QIcon(new PaintedIconEngine(std::move(paint), colour, key));
}

} // namespace kv
