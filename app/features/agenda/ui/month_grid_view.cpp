#include "features/agenda/ui/month_grid_view.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "features/agenda/logic/agenda_geometry.h"
#include "features/agenda/ui/agenda_actions.h"
#include "features/agenda/ui/agenda_paint.h"
#include "l10n/strings.h"
#include "theme/palette.h"
#include "theme/tones.h"
#include "util/date_skeleton.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace agenda;

namespace {
constexpr int kLabelsHeight = 24;
constexpr int kCompactRow = 46;
constexpr int kBottomGap = 8;
} // namespace

MonthGridView::MonthGridView(AgendaActions& actions, QWidget* parent) : QWidget(parent), m_actions(actions)
{
    setObjectName(u"agendaMonthGrid"_s);
    setMouseTracking(true);
}

void MonthGridView::setContent(Content content)
{
    m_content = std::move(content);
    updateGeometry();
    update();
}

QSize MonthGridView::minimumSizeHint() const
{
    return {280, m_content.compact ? kLabelsHeight + 6 * kCompactRow : 200};
}

QRectF MonthGridView::cellRect(int index) const
{
    const double w = width() / 7.0;
    const double rowHeight = m_content.compact ? kCompactRow : (height() - kLabelsHeight - kBottomGap) / 6.0;
    return QRectF((index % 7) * w, kLabelsHeight + (index / 7) * rowHeight, w, rowHeight).adjusted(2, 2, -2, -2);
}

int MonthGridView::cellAt(const QPoint& pos) const
{
    for (int i = 0; i < 42; ++i)
        if (cellRect(i).contains(pos))
            return i;
    return -1;
}

void MonthGridView::paintEvent(QPaintEvent*)
{
    const Palette& pal = Palette::current();
    const auto& c = m_content;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QLocale locale = agendaui::formattingLocale();
    const double w = width() / 7.0;
    QFont f = font();
    f.setPixelSize(11);
    f.setWeight(QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    p.setFont(f);
    p.setPen(pal.inkMuted());
    for (int i = 0; i < 7; ++i)
        p.drawText(QRectF(i * w, 0, w, kLabelsHeight), Qt::AlignCenter,
                   formatSkeleton(locale, DateSkeleton::E, QDate(2024, 1, 1).addDays(i)).toUpper());
    const auto days = sixWeeks(c.state.anchor);
    const bool dark = agendaui::isDark(pal);
    for (int i = 0; i < 42; ++i) {
        const QDate day = days[std::size_t(i)];
        const QRectF cell = cellRect(i);
        const bool inMonth = day.month() == c.state.anchor.month();
        const bool today = day == c.today;
        const bool selected = day == c.state.selectedDay;
        QColor fill = selected ? pal.accentSoft() : inMonth ? pal.surface() : pal.surfaceAlt();
        if (selected)
            fill.setAlphaF(0.55);
        else if (!inMonth)
            fill.setAlphaF(0.35);
        QColor border = selected ? pal.accent() : pal.border();
        border.setAlphaF(selected ? 0.6 : 0.7);
        p.setPen(border);
        p.setBrush(fill);
        const double radius = c.compact ? 10 : 8;
        p.drawRoundedRect(cell, radius, radius);

        const QRectF badge = c.compact ? QRectF(cell.center().x() - 12, cell.top() + 3, 24, 24)
                                       : QRectF(cell.left() + 4, cell.top() + 4, 24, 24);
        if (today) {
            p.setPen(Qt::NoPen);
            p.setBrush(agendaui::todayGradient(badge));
            p.drawEllipse(badge);
        }
        QFont bf = font();
        bf.setPixelSize(12);
        bf.setWeight(today || selected ? QFont::Bold : QFont::Medium);
        p.setFont(bf);
        QColor number = today ? tone::onTone() : inMonth ? pal.ink() : pal.inkMuted();
        if (!today && !inMonth)
            number.setAlphaF(0.55);
        p.setPen(number);
        p.drawText(badge, Qt::AlignCenter, QString::number(day.day()));

        const auto items = c.state.itemsOn(c.items, day);
        if (c.compact) {
            const int dots = std::min<int>(3, int(items.size()));
            const double start = cell.center().x() - (dots * 5 + (dots - 1)) / 2.0;
            for (int d = 0; d < dots; ++d) {
                p.setPen(Qt::NoPen);
                p.setBrush(agendaui::itemColour(items[std::size_t(d)], pal));
                p.drawEllipse(QRectF(start + d * 6, badge.bottom() + 3, 5, 5));
            }
            continue;
        }
        const MonthCellFill fillOf = monthCellFill(cell.height(), int(items.size()));
        double y = cell.top() + 32;
        for (int k = 0; k < fillOf.chips; ++k) {
            agendaui::paintChip(p, QRectF(cell.left() + 4, y, cell.width() - 8, agendaui::kChipHeight),
                                items[std::size_t(k)], pal, dark);
            y += 20;
        }
        if (fillOf.more > 0) {
            QFont mf = font();
            mf.setPixelSize(11);
            mf.setWeight(QFont::DemiBold);
            p.setFont(mf);
            p.setPen(pal.inkMuted());
            p.drawText(QRectF(cell.left() + 6, y, cell.width() - 8, agendaui::kChipHeight),
                       Qt::AlignLeft | Qt::AlignVCenter,
                       Strings::of(u"ag.more"_s, {{u"n"_s, QString::number(fillOf.more)}}));
        }
    }
}

void MonthGridView::mousePressEvent(QMouseEvent* e)
{
    const int index = cellAt(e->position().toPoint());
    if (index < 0)
        return;
    const QDate day = sixWeeks(m_content.state.anchor)[std::size_t(index)];
    const QRectF cell = cellRect(index);
    if (!m_content.compact) {
        // A chip opens its item; elsewhere the cell selects its day.
        const auto items = m_content.state.itemsOn(m_content.items, day);
        const MonthCellFill fill = monthCellFill(cell.height(), int(items.size()));
        const int row = int((e->position().y() - cell.top() - 32) / 20);
        if (e->position().y() >= cell.top() + 32 && row >= 0 && row < fill.chips) {
            if (e->button() == Qt::RightButton)
                m_actions.itemMenu(items[std::size_t(row)], e->globalPosition().toPoint());
            else if (e->button() == Qt::LeftButton)
                m_actions.openItem(items[std::size_t(row)]);
            return;
        }
    }
    if (e->button() == Qt::LeftButton)
        m_actions.selectDay(day);
}

void MonthGridView::mouseDoubleClickEvent(QMouseEvent* e)
{
    // A compact cell has no double click: it is two clicks.
    if (m_content.compact || e->button() != Qt::LeftButton) {
        mousePressEvent(e);
        return;
    }
    const int index = cellAt(e->position().toPoint());
    if (index >= 0)
        m_actions.createAt({sixWeeks(m_content.state.anchor)[std::size_t(index)], 0},
                           m_content.state.proposedAssignee());
}

bool MonthGridView::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const int index = cellAt(help->pos());
        if (index >= 0 && !m_content.compact) {
            const QDate day = sixWeeks(m_content.state.anchor)[std::size_t(index)];
            const QRectF cell = cellRect(index);
            const auto items = m_content.state.itemsOn(m_content.items, day);
            const int row = int((help->pos().y() - cell.top() - 32) / 20);
            if (help->pos().y() >= cell.top() + 32 && row >= 0
                && row < monthCellFill(cell.height(), int(items.size())).chips) {
                QToolTip::showText(help->globalPos(), agendaui::chipTip(items[std::size_t(row)]), this);
                return true;
            }
        }
        QToolTip::hideText();
        return true;
    }
    return QWidget::event(e);
}

} // namespace kv
