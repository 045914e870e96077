/*
 * Draws a rounded rectangle into a padded image, blurs it once and paints the result from a cache
 * keyed on the card's size.
 */
#include "kit/controls/card_shadow.h"

#include <QPainter>
#include <QRect>

#include "kit/controls/backdrop_blur.h"

namespace kv {

CardShadow::CardShadow(int offsetY, int blur, double alpha, double radius)
    : m_offsetY(offsetY), m_blur(blur), m_alpha(alpha), m_radius(radius)
{}

void CardShadow::paint(QPainter& painter, const QRect& card)
{
    if (card.isEmpty())
        return;
    if (m_for != card.size()) {
        m_for = card.size();
        const int pad = m_blur;
        // Padded by the blur on each side: a 300 by 200 card with blur 40 needs 380 by 280.
        QImage sharp(card.size() + QSize(2 * pad, 2 * pad), QImage::Format_ARGB32_Premultiplied);
        sharp.fill(Qt::transparent);
        QPainter sp(&sharp);
        sp.setRenderHint(QPainter::Antialiasing);
        sp.setPen(Qt::NoPen);
        sp.setBrush(QColor(0, 0, 0, static_cast<int>(255 * m_alpha)));
        sp.drawRoundedRect(QRectF(pad, pad, card.width(), card.height()), m_radius, m_radius);
        sp.end();
        m_image = blurImage(sharp, m_blur / 2.0);
    }
    // Undoes the padding, then shifts down: offset 16 and blur 40 start at (-40, -24) from the
    // card.
    painter.drawImage(card.topLeft() + QPoint(-m_blur, -m_blur + m_offsetY), m_image);
}

} // namespace kv
