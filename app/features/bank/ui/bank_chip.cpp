/*
 * Draws a bank chip and sizes it from its label, with one set of measurements shared by the size
 * hints, the eliding and the painting. Each resize checks again whether the label is cut and
 * refreshes the tooltip. A left click runs the action, if one was set.
 */
#include "features/bank/ui/bank_chip.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "kit/controls/kit_style.h"
#include "kit/icons/icon.h"
#include "theme/metrics.h"
#include "theme/tones.h"

namespace kv {

namespace {

constexpr int kChipTextPx = 11;
constexpr int kChipIconPx = 13;
constexpr int kChipPadH = 8;
constexpr int kChipPadV = 3;
constexpr int kChipGap = 4;

QFont bankChipFont() { return kit::font(kChipTextPx, QFont::DemiBold); }

} // namespace

BankChipWidget::BankChipWidget(BankChip chip, int maxWidth, QWidget* parent)
    : QWidget(parent), m_chip(std::move(chip)), m_maxWidth(maxWidth)
{
    setAccessibleName(m_chip.text);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // The size comes before the tooltip, because whether the label is cut depends on the present
    // width.
    resize(sizeHint());
    updateToolTip();
}

void BankChipWidget::setAction(std::function<void()> action)
{
    m_action = std::move(action);
    setCursor(m_action ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// Where the label starts: 8 px without an icon, 8 + 13 + 4 = 25 px with one. Measuring, eliding
// and painting all use it, so they must change together.
double BankChipWidget::textLeft() const { return kChipPadH + (m_chip.icon.isEmpty() ? 0 : kChipIconPx + kChipGap); }

QSize BankChipWidget::sizeHint() const
{
    // Measured in fractions of a pixel and rounded up: a label measured in whole pixels can be a
    // fraction wider than its room and lose its last letter to an ellipsis.
    const QFontMetricsF fm(bankChipFont());
    // With an icon and a label 60.3 px wide: 25 + 60.3 + 8 = 93.3, so 94 px, then capped at the
    // maximum width.
    const int w = int(std::ceil(textLeft() + fm.horizontalAdvance(m_chip.text) + kChipPadH));
    const int h = int(std::ceil(std::max(fm.height(), double(kChipIconPx)))) + kChipPadV * 2;
    return {std::min(w, m_maxWidth), h};
}

QSize BankChipWidget::minimumSizeHint() const
{
    // Squeezed, a chip keeps its icon and an ellipsis.
    const QFontMetricsF fm(bankChipFont());
    const int w = int(std::ceil(textLeft() + fm.horizontalAdvance(QStringLiteral("\u2026")) + kChipPadH));
    // A label narrower than the ellipsis must not make the minimum exceed the preferred width.
    return {std::min(w, sizeHint().width()), sizeHint().height()};
}

QString BankChipWidget::shownText() const
{
    const double room = width() - textLeft() - kChipPadH;
    // Below its paddings the chip has negative room, which counts as zero.
    return QFontMetricsF(bankChipFont()).elidedText(m_chip.text, Qt::ElideRight, std::max(0.0, room));
}

void BankChipWidget::updateToolTip()
{
    QString tip = m_chip.tooltip;
    // A tooltip that already contains the label is left alone; otherwise the whole label goes on a
    // line above it.
    if (isCut() && !tip.contains(m_chip.text))
        tip = tip.isEmpty() ? m_chip.text : m_chip.text + u'\n' + tip;
    setToolTip(tip);
}

void BankChipWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateToolTip();
}

void BankChipWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = toneColour(m_chip.tone);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), Radii::badge, Radii::badge);
    p.fillPath(path, kit::withAlpha(colour, 0.12));
    if (!m_chip.icon.isEmpty())
        drawIcon(p, QRectF(kChipPadH, (height() - kChipIconPx) / 2.0, kChipIconPx, kChipIconPx), m_chip.icon, colour);
    p.setFont(bankChipFont());
    p.setPen(colour);
    const double left = textLeft();
    p.drawText(QRectF(left, 0, std::max(0.0, width() - left - kChipPadH), height()), Qt::AlignVCenter | Qt::AlignLeft,
               shownText());
}

void BankChipWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt sends the release to the pressed widget even when the pointer has left it, so dragging
    // off the chip cancels the click.
    if (m_action && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        m_action();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace kv
