/*
 * Paints a tile in the brand's colour and puts a white mark on it: the picture from the resources
 * if it exists there, else the initials. The static paint does all the drawing and restores the
 * painter, so a caller with its own painter gets the same result as the widget, which passes its
 * stored size and radius.
 */
#include "kit/controls/bank_badge.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include "kit/controls/party_avatar.h"

namespace kv {

BankBadge::BankBadge(BankBrand brand, int size, std::optional<double> radius, QWidget* parent)
    : QWidget(parent), m_brand(std::move(brand)), m_size(size), m_radius(radius)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
    setToolTip(m_brand.name);
}

void BankBadge::paint(QPainter& p, const QRectF& box, const BankBrand& brand, std::optional<double> radius)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double size = std::min(box.width(), box.height());
    // Without a radius the corners follow the shorter side: 40 gives 11.2.
    const double r = radius.value_or(size * 0.28);
    QPainterPath shape;
    shape.addRoundedRect(box, r, r);
    p.fillPath(shape, QColor::fromRgba(brand.argb()));

    const auto asset = brand.assetPath();
    const QString resource = asset ? QStringLiteral(":/") + *asset : QString();
    if (!resource.isEmpty() && QFile::exists(resource)) {
        // Tint the shipped picture white: draw it, then keep only its coverage.
        const double side = size * 0.64;
        const QRectF iconBox(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
        // Allocated in device pixels and then given the ratio, so the drawing below uses logical
        // units and stays sharp on dense screens.
        QImage icon(iconBox.size().toSize() * p.device()->devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
        icon.setDevicePixelRatio(p.device()->devicePixelRatioF());
        icon.fill(Qt::transparent);
        {
            // The inner scope ends this painter before the image is drawn.
            QPainter ip(&icon);
            QSvgRenderer(resource).render(&ip, QRectF(QPointF(0, 0), iconBox.size()));
            ip.setCompositionMode(QPainter::CompositionMode_SourceIn);
            ip.fillRect(QRectF(QPointF(0, 0), iconBox.size()), Qt::white);
        }
        p.drawImage(iconBox, icon);
    } else {
        detail::paintInitials(p, box, brand.initials(), size, Qt::white, 800, 0.5);
    }
    p.restore();
}

void BankBadge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, QRectF(0, 0, m_size, m_size), m_brand, m_radius);
}

} // namespace kv
