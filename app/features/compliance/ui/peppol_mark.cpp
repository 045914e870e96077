/*
 * Paints a square glyph whose colour and tooltip both follow the flag given at construction.
 */
#include "features/compliance/ui/peppol_mark.h"

#include <QPainter>

#include "kit/icons/peppol_glyph.h"
#include "l10n/strings.h"
#include "theme/palette.h"
#include "theme/theme.h"

namespace kv {

PeppolMark::PeppolMark(int size, bool registered, QWidget* parent)
    : QWidget(parent), m_size(size), m_registered(registered)
{
    setFixedSize(size, size);
    setToolTip(
        Strings::of(registered ? QStringLiteral("cp.pp.registered_tip") : QStringLiteral("cp.pp.unregistered_tip")));
    // paintEvent looks its colour up anew, so a theme change needs no more than a repaint.
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, qOverload<>(&QWidget::update));
}

void PeppolMark::paintEvent(QPaintEvent*)
{
    QColor colour = m_registered ? QColor::fromRgba(brand::kViolet) : Palette::current().inkMuted();
    // Fades the muted ink further, to 45% opacity.
    if (!m_registered)
        colour.setAlphaF(0.45f);
    QPainter p(this);
    paintPeppolGlyph(p, QRectF(0, 0, m_size, m_size), colour);
}

} // namespace kv
