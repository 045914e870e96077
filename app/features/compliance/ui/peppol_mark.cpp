#include "features/compliance/ui/peppol_mark.h"

#include <QPainter>
#include <QPainterPath>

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
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, qOverload<>(&QWidget::update));
}

void PeppolMark::paintEvent(QPaintEvent*)
{
    // A ring open on the right with a dot inside: the network's "p" reduced to its shape.
    QColor colour = m_registered ? QColor::fromRgba(brand::kViolet) : Palette::current().inkMuted();
    if (!m_registered)
        colour.setAlphaF(0.45f);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = m_size;
    QPen pen(colour, s * 0.14, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    const QRectF ring(s * 0.14, s * 0.14, s * 0.72, s * 0.72);
    p.drawArc(ring, 40 * 16, 290 * 16);
    p.drawLine(QPointF(s * 0.22, s * 0.5), QPointF(s * 0.22, s * 0.95));
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QPointF(s * 0.5, s * 0.5), s * 0.11, s * 0.11);
}

} // namespace kv
