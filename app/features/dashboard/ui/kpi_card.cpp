/*
 * Paints a card of up to three stacked lines, eliding the label and the caption but shrinking the
 * value's font until it fits. sizeHint and paintEvent add up the same heights and gaps separately,
 * so a change to one has to be made in the other. The theme's fonts and colours are fetched at
 * each call, so a theme change needs no more than a new layout and a repaint.
 */
#include "features/dashboard/ui/kpi_card.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/theme.h"

namespace kv {

namespace {

constexpr double kValuePx = 22;
constexpr int kValueWeight = 600;

QFont amountFont(double size, int weight)
{
    QFont f = TextStyles::amount();
    f.setPixelSize(std::max(1, int(std::lround(size))));
    f.setWeight(QFont::Weight(weight));
    return f;
}

} // namespace

KpiCard::KpiCard(const QString& label, const QString& value, const QString& caption, std::optional<QColor> valueColour,
                 QWidget* parent)
    : QWidget(parent), m_label(label), m_value(value), m_caption(caption), m_valueColour(valueColour)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, [this] {
        updateGeometry();
        update();
    });
}

// The size is scaled by the ratio of the widths: a value 300 wide at 22 px, given a width of 200,
// gets 22 * 200 / 300 = 14.67, floored to 14. A width of zero or less keeps the full size.
QFont KpiCard::valueFontFor(const QString& value, int width)
{
    QFont f = amountFont(kValuePx, kValueWeight);
    const int natural = QFontMetrics(f).horizontalAdvance(value);
    if (natural > width && width > 0) {
        // Scaled down to fit rather than cut.
        f.setPixelSize(std::max(1, int(std::floor(kValuePx * width / natural))));
    }
    return f;
}
QSize KpiCard::sizeHint() const
{
    const int pad = Spacing::card();
    const QFontMetrics label(TextStyles::labelMedium());
    const QFontMetrics value(amountFont(kValuePx, kValueWeight));
    int h = pad * 2 + label.height() + 6 + value.height();
    int w = std::max(label.horizontalAdvance(m_label), value.horizontalAdvance(m_value));
    if (!m_caption.isEmpty()) {
        const QFontMetrics cap(TextStyles::bodySmall());
        h += 4 + cap.height();
        w = std::max(w, cap.horizontalAdvance(m_caption));
    }
    return {w + pad * 2, h};
}

// The width may be less than the value needs, since painting shrinks or elides the text; the
// height is not given up.
QSize KpiCard::minimumSizeHint() const { return {Spacing::card() * 2 + 40, sizeHint().height()}; }

void KpiCard::paintEvent(QPaintEvent*)
{
    const Palette& pal = Palette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(pal.border(), 1));
    p.setBrush(pal.surface());
    // Half a pixel inwards, so that the one-pixel pen covers whole pixels and is not cut at the
    // widget's edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radii::card, Radii::card);
    const int pad = Spacing::card();
    const int inner = std::max(1, width() - 2 * pad);
    int y = pad;
    const QFont lf = TextStyles::labelMedium();
    const QFontMetrics lm(lf);
    p.setFont(lf);
    p.setPen(pal.inkMuted());
    p.drawText(QRect(pad, y, inner, lm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               lm.elidedText(m_label, Qt::ElideRight, inner));
    y += lm.height() + 6;
    const QFont vf = valueFontFor(m_value, inner);
    // The full-size font's height even when the value is shrunk, so the caption stays in place and
    // the total agrees with sizeHint.
    const int valueBox = QFontMetrics(amountFont(kValuePx, kValueWeight)).height();
    p.setFont(vf);
    p.setPen(m_valueColour.value_or(pal.ink()));
    p.drawText(QRect(pad, y, inner, valueBox), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_value);
    y += valueBox;
    if (!m_caption.isEmpty()) {
        y += 4;
        const QFont cf = TextStyles::bodySmall();
        const QFontMetrics cm(cf);
        p.setFont(cf);
        p.setPen(pal.inkMuted());
        p.drawText(QRect(pad, y, inner, cm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   cm.elidedText(m_caption, Qt::ElideRight, inner));
    }
}

} // namespace kv
