/*
 * Lays agenda items out as rows of fixed height, paints them and turns mouse presses into
 * AgendaActions calls. setContent computes just the vertical positions of rows and week frames;
 * rowBox adds the horizontal extent from the current width, so a resize needs no new layout.
 * Painting, hit testing and tips share rowBox, doneButton and endMarkOf, which keeps what is drawn
 * and what reacts in the same place. A left press on a card is parked in m_held while a timer
 * runs: the timeout or the release, whichever comes first, takes it out and asks for the menu or
 * the item.
 */
#include "features/agenda/ui/agenda_list_view.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>

#include <utility>

#include "features/agenda/ui/agenda_actions.h"
#include "features/agenda/ui/agenda_paint.h"
#include "kit/controls/hover_tip.h"
#include "kit/icons/icon.h"
#include "l10n/strings.h"
#include "theme/palette.h"
#include "theme/tones.h"
#include "util/date_skeleton.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace agenda;

namespace {
constexpr double kHeading = 34;
// Holds the two text lines paintEvent places: the title from 10 to 28 and the subtitle from 30 to
// 48, which leaves 10 below.
constexpr double kCard = 58;
constexpr double kGap = 6;
constexpr double kInset = 12;
// The week form: the list's inset, each day's frame around it, the heading, the frame's
// inner inset, the gap between its cards and the line of an empty day.
constexpr double kWeekInset = 6;
constexpr double kFrameMargin = 4;
constexpr double kFrameHeading = 36;
constexpr double kFrameInset = 6;
constexpr double kFrameGap = 4;
constexpr double kEmptyLine = 22;
constexpr std::chrono::milliseconds kHeadingTipAfter{700};
// The card's end mark names itself after the style's usual wait for a button's tip.
constexpr std::chrono::milliseconds kEndMarkTipAfter{700};

// Collects the time, company, place and assignee and joins those present, so a missing one leaves
// no stray separator. An item without an end shows its start alone, and an empty place counts as
// none.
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
    m_hold = new QTimer(this);
    m_hold->setObjectName(u"agendaLongPress"_s);
    m_hold->setSingleShot(true);
    connect(m_hold, &QTimer::timeout, this, [this] {
        if (!m_held)
            return;
        // m_held is emptied before the menu is asked for, so the release that follows finds
        // nothing and does not open the item as well. `held` is a copy, independent of rows that a
        // reload may replace meanwhile.
        const Held held = *std::exchange(m_held, std::nullopt);
        m_actions.itemMenu(held.item, mapToGlobal(held.card.center().toPoint()));
    });
    // A narrow week's day heading offers a new event on its day; a card's end mark says what it
    // means or what pressing it does.
    new HoverTip(this, [this](QPoint pos) -> std::optional<HoverTip::Tip> {
        const Row* row = rowAt(pos);
        if (!row)
            return std::nullopt;
        // rowAt gives a row without an item just for the week form's headings, so the range form's
        // headings show no tip.
        if (!row->item)
            return HoverTip::Tip{Strings::of(u"ag.new"_s), kHeadingTipAfter};
        if (!doneButton(rowBox(*row)).contains(pos))
            return std::nullopt;
        switch (endMarkOf(*row->item)) {
        case EndMark::overdue:
            return HoverTip::Tip{Strings::of(u"ag.overdue"_s), kEndMarkTipAfter};
        case EndMark::openTask:
            return HoverTip::Tip{Strings::of(u"ag.mark_done"_s), kEndMarkTipAfter};
        case EndMark::doneTask:
            return HoverTip::Tip{Strings::of(u"ag.undone"_s), kEndMarkTipAfter};
        case EndMark::none:
            break;
        }
        return std::nullopt;
    });
}

// Rebuilds all rows from the top down; that order matters, since sizeHint reads the height off the
// last one. Pointers from rowAt end here, while a press in progress goes on, because m_held has
// its own item and box.
void AgendaListView::setContent(Content content)
{
    // Must come first: `state` below refers into m_content, and the rows are built from the new
    // content.
    m_content = std::move(content);
    m_rows.clear();
    m_frames.clear();
    const AgendaState& state = m_content.state;
    switch (m_content.form) {
    case Form::range: {
        const DayRange range = state.range();
        // Days without items are skipped, heading included. A first day with two items has its
        // heading at 12 and its cards at 46 and 110, and the next heading stands at 174.
        double y = kInset;
        for (QDate day = range.from; day <= range.to; day = day.addDays(1)) {
            const auto items = state.itemsOn(m_content.items, day);
            if (items.empty())
                continue;
            m_rows.push_back({day, std::nullopt, y, kHeading});
            y += kHeading;
            for (const AgendaItem& item : items) {
                m_rows.push_back({day, item, y, kCard});
                y += kCard + kGap;
            }
        }
        break;
    }
    case Form::day: {
        // No heading row here, as the panel around the list shows the day: cards start at 6, 70,
        // 134 and so on.
        double y = kGap;
        for (const AgendaItem& item : state.itemsOn(m_content.items, m_content.day)) {
            m_rows.push_back({m_content.day, item, y, kCard});
            y += kCard + kGap;
        }
        break;
    }
    case Form::week: {
        double y = kWeekInset;
        const QDate monday = state.range().from;
        // Unlike the range form, an empty day keeps its frame, so there are seven frames whatever
        // the items, and each heading can be pressed to plan an event.
        for (int d = 0; d < 7; ++d) {
            const QDate day = monday.addDays(d);
            const double top = y + kFrameMargin;
            m_rows.push_back({day, std::nullopt, top, kFrameHeading});
            // The 1 is the rule that paintWeekFrames draws under the heading; without it the cards
            // would sit a pixel too close.
            double row = top + kFrameHeading + 1 + kFrameInset;
            const auto items = state.itemsOn(m_content.items, day);
            for (const AgendaItem& item : items) {
                m_rows.push_back({day, item, row, kCard});
                row += kCard + kFrameGap;
            }
            if (items.empty()) {
                // The final `true` marks the line as empty, which keeps it apart from a heading:
                // both have no item, but this one is painted as text and does not react to
                // presses.
                m_rows.push_back({day, std::nullopt, row, kEmptyLine, true});
                row += kEmptyLine + kFrameGap;
            }
            // Takes off the gap left after the last row and adds the inner inset instead. For an
            // empty first day: top 10, line at 53, row then at 79, bottom 81, so the frame is 71
            // high and the next one starts at 89.
            const double bottom = row - kFrameGap + kFrameInset;
            m_frames.push_back({day, top, bottom - top});
            y = bottom + kFrameMargin;
        }
        break;
    }
    }
    // The scroll area around the list sizes it to its minimum, never below it: without one the
    // list is cut at the area's height and its last cards can never be scrolled into view (nor
    // clear of a phone's floating button, which the list's empty end leaves room for).
    setMinimumHeight(sizeHint().height());
    // Tells a surrounding layout that the size hint has changed; update() then repaints even when
    // the height stayed the same.
    updateGeometry();
    update();
}

// In the week form a heading spans its frame and the cards and empty lines are inset further. At a
// width of 400 a heading runs from 10 and is 380 wide, a card from 16 and 368 wide; in the other
// forms each row runs from 12 and is 376 wide.
QRectF AgendaListView::rowBox(const Row& row) const
{
    if (m_content.form != Form::week)
        return {kInset, row.top, width() - 2 * kInset, row.height};
    const double frame = kWeekInset + kFrameMargin;
    if (!row.item && !row.empty)
        return {frame, row.top, width() - 2 * frame, row.height};
    return {frame + kFrameInset, row.top, width() - 2 * (frame + kFrameInset), row.height};
}

// The week form measures from its last frame, because the last row ends inside it. The 80 added is
// free space below the content; with no rows the height just leaves room for the empty text.
QSize AgendaListView::sizeHint() const
{
    double bottom = 200;
    if (!m_frames.empty())
        bottom = m_frames.back().top + m_frames.back().height + kFrameMargin + 80;
    else if (!m_rows.empty())
        bottom = m_rows.back().top + m_rows.back().height + 80;
    else if (m_content.form == Form::day)
        bottom = 60;
    return {600, int(bottom)};
}

// Has to run before the rows are painted, since each frame is filled with the surface colour and
// would cover its cards.
void AgendaListView::paintWeekFrames(QPainter& p) const
{
    const Palette& pal = Palette::current();
    const QLocale locale = agendaui::formattingLocale();
    QFont weekday = font();
    weekday.setPixelSize(11);
    weekday.setWeight(QFont::DemiBold);
    QFont number = font();
    number.setBold(true);
    const QFontMetricsF numbers(number);
    for (const Frame& frame : m_frames) {
        const bool today = frame.day == m_content.today;
        const double left = kWeekInset + kFrameMargin;
        const QRectF box(left, frame.top, width() - 2 * left, frame.height);
        QColor border = today ? pal.accent() : pal.border();
        if (today)
            border.setAlphaF(0.6);
        p.setPen(border);
        p.setBrush(pal.surface());
        // Moving the edges in by half a pixel puts the one-pixel border on whole pixels and keeps
        // it inside the frame's box.
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        // The heading: the weekday, the day of the month (today on the gradient) and a plus.
        const QRectF heading(box.left() + 10, box.top() + 8, box.width() - 20, kFrameHeading - 14);
        p.setFont(weekday);
        p.setPen(pal.inkMuted());
        const QString name = formatSkeleton(locale, DateSkeleton::E, frame.day).toUpper();
        const double nameWidth = QFontMetricsF(weekday).horizontalAdvance(name);
        p.drawText(QRectF(heading.left(), heading.top(), nameWidth + 1, heading.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, name);
        const QString day = QString::number(frame.day.day());
        // Computed for each day although it is filled for today alone: the number is centred in it
        // either way, so it stands at the same distance from the weekday.
        const QRectF pill(heading.left() + nameWidth + 6, heading.center().y() - numbers.height() / 2 - 1,
                          numbers.horizontalAdvance(day) + 12, numbers.height() + 2);
        if (today) {
            p.setPen(Qt::NoPen);
            p.setBrush(agendaui::todayGradient(pill));
            p.drawRoundedRect(pill, 20, 20);
        }
        p.setFont(number);
        p.setPen(today ? tone::onTone() : pal.ink());
        p.drawText(pill, Qt::AlignCenter, day);
        drawIcon(p, QRectF(heading.right() - 16, heading.center().y() - 8, 16, 16), u"add"_s, pal.inkMuted());
        p.setPen(Qt::NoPen);
        p.fillRect(QRectF(box.left() + 1, box.top() + kFrameHeading, box.width() - 2, 1), pal.border());
    }
}

// A square of 24 that ends 10 before the card's right edge. paintEvent stops the text at 44 from
// that edge, 10 short of this square; change the two together.
QRectF AgendaListView::doneButton(const QRectF& card) { return {card.right() - 34, card.center().y() - 12, 24, 24}; }

AgendaListView::EndMark AgendaListView::endMarkOf(const AgendaItem& item)
{
    // Tested first, so an overdue task carries the error mark rather than a circle. That mark is
    // no button: a press on it counts as a press on the card.
    if (item.overdue())
        return EndMark::overdue;
    if (!item.isDeadline() && item.kind() == u"task")
        return item.done() ? EndMark::doneTask : EndMark::openTask;
    return EndMark::none;
}

void AgendaListView::paintEvent(QPaintEvent*)
{
    const Palette& pal = Palette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dayForm = m_content.form == Form::day;
    // The week form has rows for each day, so once content is set this concerns the range and day
    // forms. While loading, nothing is written, so the list does not claim to be empty before the
    // items are there.
    if (m_rows.empty()) {
        if (!m_content.loading) {
            p.setPen(pal.inkMuted());
            const QRect area = dayForm ? rect() : rect().adjusted(0, 40, 0, 0);
            p.drawText(area, Qt::AlignHCenter | (dayForm ? Qt::AlignVCenter : Qt::AlignTop),
                       Strings::of(dayForm ? u"ag.empty_day"_s : u"ag.empty_range"_s));
        }
        return;
    }
    const QLocale locale = agendaui::formattingLocale();
    const bool week = m_content.form == Form::week;
    if (week)
        paintWeekFrames(p);
    for (const Row& row : m_rows) {
        const QRectF box = rowBox(row);
        if (row.empty) {
            QFont f = font();
            f.setPixelSize(12);
            p.setFont(f);
            p.setPen(pal.inkMuted());
            p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, Strings::of(u"ag.empty_day"_s));
            continue;
        }
        if (!row.item) {
            if (week)
                continue; // its frame's heading is painted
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
        // The same QFont goes on to the subtitle, so the strike-out of a done item has to be taken
        // back here.
        f.setStrikeOut(false);
        p.setFont(f);
        p.setPen(pal.inkMuted());
        const QRectF subBox(titleBox.left(), titleBox.bottom() + 2, titleBox.width(), 18);
        p.drawText(subBox, Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(subtitleOf(item), Qt::ElideRight, int(subBox.width())));
        // The icons are drawn smaller than this square, 18 or 20 wide instead of 24, while the
        // whole square takes the press and the tip.
        const QRectF end = doneButton(box);
        switch (endMarkOf(item)) {
        case EndMark::overdue:
            drawIcon(p, end.adjusted(3, 3, -3, -3), u"error"_s, pal.error());
            break;
        case EndMark::openTask:
            drawIcon(p, end.adjusted(2, 2, -2, -2), u"radio_button_unchecked"_s, pal.inkMuted());
            break;
        case EndMark::doneTask:
            drawIcon(p, end.adjusted(2, 2, -2, -2), u"check_circle"_s, pal.success());
            break;
        case EndMark::none:
            break;
        }
    }
}

// Finds the row under a point among those that react: cards in any form, and headings in the week
// form. Range headings, empty lines and the gaps between cards give null. The pointer refers into
// m_rows and holds until the next setContent.
const AgendaListView::Row* AgendaListView::rowAt(const QPoint& pos) const
{
    const bool week = m_content.form == Form::week;
    for (const Row& row : m_rows)
        if ((row.item || (week && !row.empty)) && rowBox(row).contains(pos))
            return &row;
    return nullptr;
}

void AgendaListView::mousePressEvent(QMouseEvent* e)
{
    const Row* row = rowAt(e->position().toPoint());
    if (!row)
        return;
    if (!row->item) {
        // A day's heading of the week form plans an event on that day.
        if (e->button() == Qt::LeftButton)
            m_actions.createAt({row->day, 0}, m_content.state.proposedAssignee());
        return;
    }
    // Copied because the handlers receive a reference: a reload during the call would clear m_rows
    // and leave one into the row dangling.
    const AgendaItem item = *row->item;
    if (e->button() == Qt::RightButton) {
        m_actions.itemMenu(item, e->globalPosition().toPoint());
        return;
    }
    if (e->button() != Qt::LeftButton)
        return;
    const QRectF card = rowBox(*row);
    const EndMark mark = endMarkOf(item);
    // Acts on the press itself and returns before m_held is set, so the release does not open the
    // item too.
    if ((mark == EndMark::openTask || mark == EndMark::doneTask) && doneButton(card).contains(e->position())) {
        m_actions.toggleDone(item);
        return;
    }
    // Neither opens nor shows a menu yet; the platform's press-and-hold time decides which of the
    // two it becomes.
    m_held = Held{item, card};
    m_hold->start(QGuiApplication::styleHints()->mousePressAndHoldInterval());
}

void AgendaListView::mouseReleaseEvent(QMouseEvent* e)
{
    // m_held is empty when the press began off a card, on a done button, or was already used up by
    // the timer.
    if (e->button() != Qt::LeftButton || !m_held)
        return;
    // Stopped before the item is opened, so the hold cannot fire later. The call to openItem is
    // the last statement and no member is read after it, which matters because a day sheet closes
    // itself, and this list with it, in that call.
    m_hold->stop();
    const Held held = *std::exchange(m_held, std::nullopt);
    // Let go elsewhere: nothing opens.
    if (held.card.contains(e->position()))
        m_actions.openItem(held.item);
}

} // namespace kv
