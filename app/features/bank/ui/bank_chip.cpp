#include "features/bank/ui/bank_chip.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "kit/controls/kit_style.h"
#include "kit/icons/icon.h"
#include "theme/metrics.h"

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
    setToolTip(m_chip.tooltip);
    setAccessibleName(m_chip.text);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void BankChipWidget::setAction(std::function<void()> action)
{
    m_action = std::move(action);
    setCursor(m_action ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

QSize BankChipWidget::sizeHint() const
{
    const QFontMetrics fm(bankChipFont());
    int w = kChipPadH * 2 + fm.horizontalAdvance(m_chip.text);
    if (!m_chip.icon.isEmpty())
        w += kChipIconPx + kChipGap;
    const int h = std::max(fm.height(), kChipIconPx) + kChipPadV * 2;
    return {std::min(w, m_maxWidth), h};
}

QSize BankChipWidget::minimumSizeHint() const { return sizeHint(); }

void BankChipWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour(bankChipColor(m_chip.tone));
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), Radii::badge, Radii::badge);
    p.fillPath(path, kit::withAlpha(colour, 0.12));
    int x = kChipPadH;
    if (!m_chip.icon.isEmpty()) {
        drawIcon(p, QRectF(x, (height() - kChipIconPx) / 2.0, kChipIconPx, kChipIconPx), m_chip.icon, colour);
        x += kChipIconPx + kChipGap;
    }
    p.setFont(bankChipFont());
    p.setPen(colour);
    const QRect textRect(x, 0, width() - x - kChipPadH, height());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
               p.fontMetrics().elidedText(m_chip.text, Qt::ElideRight, textRect.width()));
}

void BankChipWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_action && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        m_action();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace kv
