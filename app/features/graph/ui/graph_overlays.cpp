/*
 * Paints the legend and the notice pill, two widgets that size themselves from their content and
 * share one card background. The legend's open flag decides both its height and how much is
 * painted; a left click flips it, resizes the widget and moves it so that its lower edge stays
 * put. The pill takes a new size with every text. In both, sizeHint adds up the same distances
 * that paintEvent walks through, so the two must be changed together.
 */
#include "features/graph/ui/graph_overlays.h"

#include <QMouseEvent>
#include <QPainter>

#include "features/graph/logic/graph_data.h"
#include "features/graph/ui/graph_paint.h"
#include "kit/controls/kit_style.h"
#include "kit/icons/icon.h"
#include "l10n/strings.h"
#include "theme/palette.h"
#include "theme/tones.h"

using namespace Qt::StringLiterals;

namespace kv::graph {

namespace {

constexpr int kLegendWidth = 220;
constexpr int kRow = 19;
constexpr const char16_t* kLegendLinks[] = {u"issued_by", u"booked_as", u"pays", u"lettered", u"concerns"};
constexpr const char16_t* kLegendStatuses[] = {u"paid", u"open", u"unbooked"};

// The shadow reaches 1 px to the right of the box and 3 px below it, so callers pass a box inset
// by at least that much or the widget's edge cuts it off.
void paintCard(QPainter& p, const QRectF& box, double radius, double opacity)
{
    const Palette& palette = ThemeHub::instance().palette();
    p.setPen(Qt::NoPen);
    p.setBrush(tone::shade(palette.roles.dark ? 0.30 : 0.08));
    p.drawRoundedRect(box.adjusted(1, 2, 1, 3), radius, radius);
    p.setBrush(kit::withAlpha(palette.surface(), opacity));
    p.setPen(QPen(palette.border(), 1));
    p.drawRoundedRect(box, radius, radius);
}

} // namespace

GraphLegend::GraphLegend(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"graphLegend"_s);
    setCursor(Qt::PointingHandCursor);
    resize(sizeHint());
}

QSize GraphLegend::sizeHint() const
{
    if (!m_open)
        return {kLegendWidth, 8 + 18 + 10};
    // Heading, four kinds, five links and one line of statuses, with the gaps between them: 244 px
    // in all. Another kind or link needs another row here, or the last lines fall outside the
    // widget.
    return {kLegendWidth, 8 + 18 + 6 + 4 * kRow + 6 + 5 * kRow + 6 + kRow + 10};
}

void GraphLegend::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_open = !m_open;
    // Taken before the resize, which keeps the top left corner and would shift the lower edge.
    const QPoint bottomLeft = geometry().bottomLeft();
    resize(sizeHint());
    // QRect's bottom is y + height - 1, hence the + 1. Open at y 500 and 244 high, the bottom is
    // 743; folded to 36 the card moves to y 708, and its bottom is 743 again.
    move(bottomLeft.x(), bottomLeft.y() - height() + 1);
    update();
}

void GraphLegend::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Palette& palette = ThemeHub::instance().palette();
    const bool dark = palette.roles.dark;
    paintCard(p, QRectF(rect()).adjusted(0.5, 0.5, -1.5, -3.5), 12, 0.94);
    const QFont head = kit::font(12, 700);
    const QFont row = kit::font(11);
    p.setFont(head);
    p.setPen(palette.ink());
    p.drawText(QRectF(12, 8, width() - 40, 18), Qt::AlignLeft | Qt::AlignVCenter, Strings::of(u"graph.legend"_s));
    drawIcon(p, QRectF(width() - 32, 9, 16, 16), m_open ? u"expand_more" : u"expand_less", palette.inkMuted());
    if (!m_open)
        return;
    double y = 8 + 18 + 6;
    p.setFont(row);
    for (GraphKind kind : kAllKinds) {
        drawIcon(p, QRectF(12, y + 2.5, 14, 14), kindIcon(kind), kindColour(kind, dark));
        p.setPen(palette.ink());
        p.drawText(QRectF(32, y, width() - 44, kRow), Qt::AlignLeft | Qt::AlignVCenter, kindLabel(kind));
        y += kRow;
    }
    y += 6;
    for (const char16_t* link : kLegendLinks) {
        const QString word = QString::fromUtf16(link);
        p.setPen(Qt::NoPen);
        p.setBrush(linkColour(linkTone(word), dark));
        p.drawRoundedRect(QRectF(12, y + kRow / 2.0 - 1.5, 18, 3), 2, 2);
        p.setPen(palette.ink());
        p.drawText(QRectF(36, y, width() - 48, kRow), Qt::AlignLeft | Qt::AlignVCenter, edgeText(word));
        y += kRow;
    }
    y += 6;
    double x = 12;
    const QFont small = kit::font(10);
    p.setFont(small);
    // The statuses share one row, each placed by the measured width of the one before: 12 px for
    // dot and gap, the text, then 10 px. Long translations therefore push later ones to the right.
    for (const char16_t* status : kLegendStatuses) {
        const QString word = QString::fromUtf16(status);
        const QString text = statusText(word);
        p.setPen(Qt::NoPen);
        p.setBrush(statusColour(word));
        p.drawEllipse(QRectF(x, y + kRow / 2.0 - 4, 8, 8));
        x += 12;
        const double w = QFontMetricsF(small).horizontalAdvance(text);
        p.setPen(palette.inkMuted());
        p.drawText(QRectF(x, y, w + 2, kRow), Qt::AlignLeft | Qt::AlignVCenter, text);
        x += w + 10;
    }
}

GraphPill::GraphPill(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"graphPill"_s);
    // Clicks and drags on the pill go to whatever lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void GraphPill::setText(const QString& text)
{
    m_text = text;
    // The text is only painted, so assistive tools get it through the accessible name.
    setAccessibleName(text);
    resize(sizeHint());
    update();
}

QSize GraphPill::sizeHint() const
{
    const QFontMetrics metrics(kit::font(12));
    // The box is 2 px narrower and 4 px lower than the widget, which leaves room for border and
    // shadow. Its width less the 45 px of paddings, icon and gap is exactly the measured text, so
    // the font here must match the one in paintEvent.
    return {12 + 15 + 6 + metrics.horizontalAdvance(m_text) + 12 + 2, 7 + 18 + 7 + 4};
}

void GraphPill::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Palette& palette = ThemeHub::instance().palette();
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -3);
    paintCard(p, box, box.height() / 2, 0.95);
    drawIcon(p, QRectF(box.left() + 12, box.center().y() - 7.5, 15, 15), u"info_outline", palette.warning());
    p.setFont(kit::font(12));
    p.setPen(palette.ink());
    p.drawText(QRectF(box.left() + 12 + 15 + 6, box.top(), box.width() - 45, box.height()),
               Qt::AlignLeft | Qt::AlignVCenter, m_text);
}

} // namespace kv::graph
