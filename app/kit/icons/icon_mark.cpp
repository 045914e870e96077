/*
 * Paints one icon across the widget's whole area, resolving the role's colour at each paint, so a
 * theme change needs nothing more than the repaint connected in the constructor.
 */
#include "kit/icons/icon_mark.h"

#include <QPainter>

#include "kit/icons/icon.h"
#include "theme/palette.h"

namespace kv {

IconMark::IconMark(QStringView name, PaletteRole role, int size, QWidget* parent)
    : QWidget(parent), m_name(name.toString()), m_role(role)
{
    setFixedSize(size, size);
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, qOverload<>(&QWidget::update));
}

void IconMark::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    drawIcon(p, QRectF(rect()), m_name, m_role);
}

} // namespace kv
