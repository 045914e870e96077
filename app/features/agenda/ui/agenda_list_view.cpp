#include "features/agenda/ui/agenda_list_view.h"

#include <QMouseEvent>
#include <QPainter>

#include "features/agenda/ui/agenda_actions.h"
#include "features/agenda/ui/agenda_paint.h"
#include "kit/icons/icon.h"
#include "l10n/strings.h"
#include "theme/palette.h"
#include "util/date_skeleton.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace agenda;

namespace {
constexpr double kHeading = 34;
constexpr double kCard = 58;
constexpr double kGap = 6;
constexpr double kInset = 12;

QString subtitleOf(const AgendaItem& item)
{
    QStringList parts;
    if (item.allDay())
        parts << Strings::of(item.isDeadline() ? u"ag.due"_s : u"ag.all_day"_s);
    else
        parts << agendaui::hm(item.start().minute)
                     + (item.end() ? u" - "_s + agendaui::hm(item.end()->minute) : QString());
    if (const auto name = item.companyName())
        parts << *name;
    if (const auto place = item.location(); place && !place->isEmpty())
        parts << *place;
    if (const auto who = item.assignee())
        parts << *who;
    return parts.join(u" · "_s);
}
} // namespace

AgendaListView::AgendaListView(AgendaActions& actions, QWidget* parent) : QWidget(parent), m_actions(actions)
{
    setObjectName(u"agendaList"_s);
}

void AgendaListView::setContent(Content content)
{
    m_content = std::move(content);
    m_rows.clear();
    const DayRange range = m_content.state.range();
    double y = kInset;
    for (QDate day = range.from; day <= range.to; day = day.addDays(1)) {
        const auto items = m_content.state.itemsOn(m_content.items, day);
        if (items.empty())
            continue;
        m_rows.push_back({day, std::nullopt, y, kHeading});
        y += kHeading;
        for (const AgendaItem& item : items) {
            m_rows.push_back({day, item, y, kCard});
            y += kCard + kGap;
        }
    }
    updateGeometry();
    update();
}

QSize AgendaListView::sizeHint() const
{
    const double bottom = m_rows.empty() ? 200 : m_rows.back().top + m_rows.back().height + 80;
    return {600, int(bottom)};
}

QRectF AgendaListView::doneButton(const QRectF& card) { return {card.right() - 34, card.center().y() - 12, 24, 24}; }

void AgendaListView::paintEvent(QPaintEvent*)
{
    const Palette& pal = Palette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_rows.empty()) {
        if (!m_content.loading) {
            p.setPen(pal.inkMuted());
            p.drawText(rect().adjusted(0, 40, 0, 0), Qt::AlignHCenter | Qt::AlignTop, Strings::of(u"ag.empty_range"_s));
        }
        return;
    }
    const QLocale locale = agendaui::formattingLocale();
    for (const Row& row : m_rows) {
        const QRectF box(kInset, row.top, width() - 2 * kInset, row.height);
        if (!row.item) {
            QFont f = font();
            f.setPixelSize(14);
            f.setBold(true);
            p.setFont(f);
            p.setPen(pal.ink());
            p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                       capitalizedFirst(formatSkeleton(locale, DateSkeleton::yMMMMEEEEd, row.day)));
            continue;
        }
        const AgendaItem& item = *row.item;
        const QColor colour = agendaui::itemColour(item, pal);
        p.setPen(pal.border());
        p.setBrush(pal.surface());
        p.drawRoundedRect(box, 10, 10);
        const QRectF badge(box.left() + 12, box.center().y() - 16, 32, 32);
        QColor tint = colour;
        tint.setAlphaF(0.14);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawRoundedRect(badge, 8, 8);
        drawIcon(p, badge.adjusted(7.5, 7.5, -7.5, -7.5), item.icon(), colour);
        const double textRight = box.right() - 44;
        QFont f = font();
        f.setPixelSize(13);
        f.setWeight(QFont::DemiBold);
        f.setStrikeOut(item.done());
        p.setFont(f);
        p.setPen(pal.ink());
        const QRectF titleBox(badge.right() + 12, box.top() + 10, textRight - badge.right() - 12, 18);
        p.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(item.title(), Qt::ElideRight, int(titleBox.width())));
        f.setPixelSize(12);
        f.setWeight(QFont::Normal);
        f.setStrikeOut(false);
        p.setFont(f);
        p.setPen(pal.inkMuted());
        const QRectF subBox(titleBox.left(), titleBox.bottom() + 2, titleBox.width(), 18);
        p.drawText(subBox, Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(subtitleOf(item), Qt::ElideRight, int(subBox.width())));
        const QRectF end = doneButton(box);
        if (item.overdue())
            drawIcon(p, end.adjusted(3, 3, -3, -3), u"error"_s, pal.error());
        else if (!item.isDeadline() && item.kind() == u"task")
            drawIcon(p, end.adjusted(2, 2, -2, -2), item.done() ? u"check_circle"_s : u"radio_button_unchecked"_s,
                     item.done() ? pal.success() : pal.inkMuted());
    }
}

const AgendaListView::Row* AgendaListView::rowAt(const QPoint& pos) const
{
    for (const Row& row : m_rows)
        if (row.item && QRectF(kInset, row.top, width() - 2 * kInset, row.height).contains(pos))
            return &row;
    return nullptr;
}

void AgendaListView::mousePressEvent(QMouseEvent* e)
{
    const Row* row = rowAt(e->position().toPoint());
    if (!row)
        return;
    const AgendaItem item = *row->item;
    if (e->button() == Qt::RightButton) {
        m_actions.itemMenu(item, e->globalPosition().toPoint());
        return;
    }
    if (e->button() != Qt::LeftButton)
        return;
    const QRectF card(kInset, row->top, width() - 2 * kInset, row->height);
    if (!item.isDeadline() && !item.overdue() && item.kind() == u"task" && doneButton(card).contains(e->position())) {
        m_actions.toggleDone(item);
        return;
    }
    m_actions.openItem(item);
}

} // namespace kv
