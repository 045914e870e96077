/*
 * Paints one icon centred on a rounded square; the palette is read at each paint, so a repaint is
 * enough to take on a new theme.
 */
#include "features/help/ui/accent_tile.h"

#include <QPainter>

#include "kit/icons/icon.h"
#include "theme/palette.h"

namespace kv {

AccentTile::AccentTile(QString icon, int size, double radius, int iconSize, QWidget* parent)
    : QWidget(parent), m_icon(std::move(icon)), m_radius(radius), m_iconSize(iconSize)
{
    setFixedSize(size, size);
}

void AccentTile::setIcon(const QString& icon)
{
    m_icon = icon;
    update();
}

void AccentTile::paintEvent(QPaintEvent*)
{
    const Palette& palette = Palette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(palette.accentSoft());
    p.drawRoundedRect(rect(), m_radius, m_radius);
    // One inset serves both axes because the tile is square: 34 with an icon of 18 gives 8.
    const double inset = (width() - m_iconSize) / 2.0;
    drawIcon(p, QRectF(inset, inset, m_iconSize, m_iconSize), m_icon, palette.accentTextOn(palette.accentSoft()));
}

} // namespace kv
