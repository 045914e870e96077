/*
 * Paints the day and week grids and turns presses and hovers into agenda actions, through two
 * inner widgets that read the same content from the outer view. The upper one draws the day names
 * and the all-day chips; the lower one, inside a scroll area, draws the hours and the timed
 * blocks. setContent replaces the shared content, settles the layout and then asks both for a
 * repaint. Painting, hit tests and tips recompute the geometry from that content instead of
 * storing rectangles, so a change to how something is drawn must be matched where it is hit. With
 * debug logging on, painting also reports where items stand on screen.
 */
#include "features/agenda/ui/time_grid_view.h"

#include <QEvent>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "features/agenda/ui/agenda_actions.h"
#include "features/agenda/ui/agenda_paint.h"
#include "kit/controls/hover_tip.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/strings.h"
#include "theme/palette.h"
#include "theme/tones.h"
#include "util/date_skeleton.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace agenda;

namespace {

constexpr int kHeadingHeight = 72;
// The strip is kStripEmpty high when no day has an all-day item; otherwise its height stays
// between kStripMin and kStripMax.
constexpr int kStripMin = 28;
constexpr int kStripEmpty = 10;
constexpr int kStripMax = 112;
constexpr std::chrono::milliseconds kGridHeadingTipAfter{700};
constexpr std::chrono::milliseconds kSlotTipAfter{2000};

// One column is an equal share of what the gutter and the right-hand spacer leave. No days gives 0
// and spares the division. A widget narrower than gutter plus spacer gives a negative width, so
// code that divides by the result has to test it first, as dayAt does.
double dayWidth(int width, std::size_t days)
{
    return days == 0 ? 0 : double(width - grid::kGutter - grid::kSpacer) / double(days);
}

int dayAt(const QPoint& pos, int width, std::size_t days)
{
    const double w = dayWidth(width, days);
    // The width is tested before the division below. The gutter needs its own test because int()
    // rounds toward zero: a point just left of the first column would give something like -0.1 and
    // land on day 0.
    if (w <= 0 || pos.x() < grid::kGutter)
        return -1;
    const int index = int((pos.x() - grid::kGutter) / w);
    // A point on the spacer at the right edge gives an index at or past the number of days and
    // counts as no day.
    return index < int(days) ? index : -1;
}

// Keeps the all-day half of the state's items for the day. timedOn keeps the other half by the
// opposite test, so an item of that day goes either to the strip or to the body, not to both.
std::vector<AgendaItem> allDayOn(const TimeGridView::Content& c, QDate day)
{
    std::vector<AgendaItem> out;
    for (AgendaItem& item : c.state.itemsOn(c.items, day))
        if (item.allDay())
            out.push_back(std::move(item));
    return out;
}

std::vector<AgendaItem> timedOn(const TimeGridView::Content& c, QDate day)
{
    std::vector<AgendaItem> out;
    for (AgendaItem& item : c.state.itemsOn(c.items, day))
        if (!item.allDay())
            out.push_back(std::move(item));
    return out;
}

// The start, then the end when there is one: 9:00 to 10:30 is 540 and 630 minutes, joined by a
// dash. Only minutes of the day are read, so an end on another day shows its clock time without
// its date.
QString timeText(const AgendaItem& item)
{
    QString text = agendaui::hm(item.start().minute);
    if (item.end())
        text += u" - "_s + agendaui::hm(item.end()->minute);
    return text;
}

// The heading row and the all-day strip, above the scrolling body.
class GridHeading : public QWidget {
public:
    GridHeading(TimeGridView* grid, AgendaActions& actions) : QWidget(grid), m_grid(grid), m_actions(actions)
    {
        setObjectName(u"agendaGridHeading"_s);
        // Qt sends moves without a pressed button only to widgets that track the mouse.
        setMouseTracking(true);
        new HoverTip(this, [this](QPoint pos) { return tipAt(pos); });
    }

    // The day with the most all-day items sets the height for all columns. The value reaches the
    // layout through sizeHint, which is why setContent calls updateGeometry on this widget.
    int stripHeight() const
    {
        const auto& c = m_grid->content();
        std::size_t most = 0;
        for (const QDate& d : c.days)
            most = std::max(most, allDayOn(c, d).size());
        if (most == 0)
            return kStripEmpty;
        // The 8 px are the margins around the stacked chips, of which paintEvent uses 4 above the
        // first. Past kStripMax the strip stops growing and paintEvent leaves out the chips that
        // no longer fit.
        return std::clamp(int(most) * (agendaui::kChipHeight + agendaui::kChipGap) + 8, kStripMin, kStripMax);
    }
    QSize sizeHint() const override { return {600, kHeadingHeight + stripHeight() + 1}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Palette& pal = Palette::current();
        const auto& c = m_grid->content();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), pal.surface());
        const double w = dayWidth(width(), c.days.size());
        const QLocale locale = agendaui::formattingLocale();
        const bool dark = agendaui::isDark(pal);
        for (std::size_t i = 0; i < c.days.size(); ++i) {
            const QDate day = c.days[i];
            const double x = grid::kGutter + i * w;
            const bool today = day == c.today;
            QFont f = font();
            f.setPixelSize(11);
            f.setWeight(QFont::DemiBold);
            f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
            p.setFont(f);
            p.setPen(today ? pal.accent() : pal.inkMuted());
            p.drawText(QRectF(x, 8, w, 16), Qt::AlignCenter, formatSkeleton(locale, DateSkeleton::E, day).toUpper());
            // A 42 px square centred in the column: with x = 100 and w = 150 it runs from 154 to
            // 196, around the middle at 175. The day number is centred in the same square, with or
            // without the disc.
            const QRectF disc(x + w / 2 - 21, 26, 42, 42);
            if (today) {
                p.setPen(Qt::NoPen);
                p.setBrush(agendaui::todayGradient(disc));
                p.drawEllipse(disc);
            }
            // The same font object drew the weekday, so its letter spacing and weight are set back
            // before the number is drawn.
            f.setPixelSize(22);
            f.setLetterSpacing(QFont::AbsoluteSpacing, 0);
            f.setWeight(QFont::Normal);
            p.setFont(f);
            p.setPen(today ? tone::onTone() : pal.ink());
            p.drawText(disc, Qt::AlignCenter, QString::number(day.day()));
        }
        // The all-day strip, and where its deadlines show for the end-to-end runs ("agenda
        // deadline <day> <dossier> at <x> <y>"), each said again when it moves.
        const bool tracing = lcUi().isDebugEnabled();
        // Filled only while tracing, then compared with m_traced at the end of the paint.
        QHash<QString, QPoint> places;
        const int strip = stripHeight();
        const int top = kHeadingHeight;
        bool any = false;
        for (std::size_t i = 0; i < c.days.size(); ++i) {
            const double x = grid::kGutter + i * w;
            p.setPen(pal.border());
            p.drawLine(QPointF(x, top), QPointF(x, top + strip));
            double y = top + 4;
            for (const AgendaItem& item : allDayOn(c, c.days[i])) {
                // Set before the test for room, so the caption in the gutter depends on there
                // being an item and not on a chip having been drawn.
                any = true;
                // A chip is drawn whole or not at all. The break ends this day only; the next
                // column starts again from the top of the strip.
                if (y + agendaui::kChipHeight > top + strip)
                    break;
                // This comes after the test for room, so a deadline is reported only when its chip
                // is drawn, and at the middle of that chip.
                if (const auto token = item.companyToken(); item.isDeadline() && token && tracing)
                    places.insert(u"agenda deadline %1 %2"_s.arg(c.days[i].toString(Qt::ISODate), *token),
                                  mapToGlobal(QPointF(x + w / 2, y + agendaui::kChipHeight / 2.0).toPoint()));
                agendaui::paintChip(p, QRectF(x + 2, y, w - 4, agendaui::kChipHeight), item, pal, dark);
                y += agendaui::kChipHeight + agendaui::kChipGap;
            }
        }
        if (any) {
            QFont f = font();
            f.setPixelSize(10);
            p.setFont(f);
            p.setPen(pal.inkMuted());
            // Two short lines where the words do not fit the gutter ("Toute la journée").
            p.drawText(QRectF(0, top + 2, grid::kGutter - 6, strip - 4),
                       Qt::AlignRight | Qt::AlignTop | Qt::TextWordWrap, Strings::of(u"ag.all_day"_s));
        }
        p.setPen(pal.border());
        p.drawLine(QPointF(0, top + strip), QPointF(width(), top + strip));
        // A key missing from the last paint reads as (-1, -1) and so is logged when it first
        // appears. Replacing the whole map afterwards forgets chips that have left, which are then
        // logged again if they come back.
        for (auto it = places.constBegin(); it != places.constEnd(); ++it)
            if (m_traced.value(it.key(), QPoint(-1, -1)) != it.value())
                qCDebug(lcUi).noquote() << it.key() << "at" << it.value().x() << it.value().y();
        m_traced = std::move(places);
    }

    // Reverses the strip layout of paintEvent: chips start 4 px below the heading and follow each
    // other by one chip height plus one gap, so a division gives the row. The gap under a chip
    // belongs to that chip. The spacing must stay the same in both places. The item is returned by
    // value because the list it comes from is local.
    std::optional<AgendaItem> chipAt(const QPoint& pos) const
    {
        const auto& c = m_grid->content();
        const int index = dayAt(pos, width(), c.days.size());
        if (index < 0 || pos.y() < kHeadingHeight)
            return std::nullopt;
        const int row = (pos.y() - kHeadingHeight - 4) / (agendaui::kChipHeight + agendaui::kChipGap);
        const auto items = allDayOn(c, c.days[std::size_t(index)]);
        if (row < 0 || row >= int(items.size()))
            return std::nullopt;
        return items[std::size_t(row)];
    }

    void mousePressEvent(QMouseEvent* e) override
    {
        const auto& c = m_grid->content();
        const QPoint pos = e->position().toPoint();
        // A press on the heading ends here even when it leads nowhere, so it is not taken for a
        // press on the strip.
        if (pos.y() < kHeadingHeight) {
            const int index = dayAt(pos, width(), c.days.size());
            // One day: its heading has nowhere to go.
            if (index >= 0 && c.days.size() > 1 && e->button() == Qt::LeftButton)
                m_actions.showDay(c.days[std::size_t(index)]);
            return;
        }
        if (const auto item = chipAt(pos)) {
            if (e->button() == Qt::RightButton)
                m_actions.itemMenu(*item, e->globalPosition().toPoint());
            else if (e->button() == Qt::LeftButton)
                m_actions.openItem(*item);
        }
    }

    // A day's heading gives its full date after 700 ms; a chip of the strip names its event after 400.
    std::optional<HoverTip::Tip> tipAt(QPoint pos) const
    {
        const auto& c = m_grid->content();
        if (pos.y() < kHeadingHeight) {
            const int index = dayAt(pos, width(), c.days.size());
            if (index < 0)
                return std::nullopt;
            return HoverTip::Tip{capitalizedFirst(formatSkeleton(agendaui::formattingLocale(), DateSkeleton::yMMMMEEEEd,
                                                                 c.days[std::size_t(index)])),
                                 kGridHeadingTipAfter};
        }
        if (const auto item = chipAt(pos))
            return HoverTip::Tip{agendaui::chipTip(*item), agendaui::kChipTipAfter};
        return std::nullopt;
    }

private:
    // Both inner widgets ask the grid for its content at each use, so new content reaches them
    // without being handed over.
    TimeGridView* m_grid;
    AgendaActions& m_actions;
    // Screen positions found by the last paint while tracing; the next paint logs only what
    // differs from them.
    QHash<QString, QPoint> m_traced;
};

// The 24 hours: gutter, one column per day, blocks, the line of "now".
class GridBody : public QWidget {
public:
    GridBody(TimeGridView* grid, AgendaActions& actions) : QWidget(grid), m_grid(grid), m_actions(actions)
    {
        setObjectName(u"agendaGridBody"_s);
        // The scroll area resizes the body to its viewport but not below this minimum. Without it
        // the 24 hours would be squeezed into the visible height and nothing would scroll.
        setMinimumHeight(int(grid::kDayHeight));
        setMouseTracking(true);
        new HoverTip(this, [this](QPoint pos) { return tipAt(pos); });
    }
    QSize sizeHint() const override { return {600, int(grid::kDayHeight)}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Palette& pal = Palette::current();
        const auto& c = m_grid->content();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), pal.surface());
        const double w = dayWidth(width(), c.days.size());
        QColor line = pal.border();
        line.setAlpha(166);
        QFont small = font();
        small.setPixelSize(10);
        p.setFont(small);
        const QLocale locale = agendaui::formattingLocale();
        // Midnight at either end lies on the edge of the body, so hours 0 and 24 get no label and
        // no line.
        for (int h = 1; h <= 23; ++h) {
            const double y = h * grid::kHourHeight;
            p.setPen(pal.inkMuted());
            // The label box is 14 px high and starts 7 px above the line, so it straddles it. The
            // same date is passed for each hour and only the minutes change: hour 9 passes 540.
            p.drawText(QRectF(0, y - 7, grid::kGutter - 8, 14), Qt::AlignRight | Qt::AlignTop,
                       formatSkeleton(locale, DateSkeleton::j, QDate(2024, 1, 1), h * 60));
            p.setPen(line);
            p.drawLine(QPointF(grid::kGutter, y), QPointF(width() - grid::kSpacer, y));
        }
        for (std::size_t i = 0; i < c.days.size(); ++i) {
            const QDate day = c.days[i];
            const double x = grid::kGutter + i * w;
            // The tint goes down before the separator and the blocks, so it lies under both.
            if (day == c.today) {
                QColor soft = pal.accentSoft();
                soft.setAlphaF(0.10);
                p.fillRect(QRectF(x, 0, w, height()), soft);
            }
            p.setPen(pal.border());
            p.drawLine(QPointF(x, 0), QPointF(x, height()));
            for (const Placed& placed : layoutDay(day, timedOn(c, day)))
                paintBlock(p, placed, x, w, pal);
            // Drawn after the blocks of the day so that the line of now stays visible across them.
            if (day == c.today) {
                const double y = lineY(c.now.minute);
                const QColor red = hueColour(Hue::signal);
                p.setPen(Qt::NoPen);
                p.setBrush(red);
                p.drawEllipse(QRectF(x - 5, y - 5, 10, 10));
                p.fillRect(QRectF(x, y - 1, w, 2), red);
            }
        }
        tracePlaces();
    }

    // Where the blocks and the selected day's hour slots show on screen, for the end-to-end
    // runs ("agenda block <id> <kind> at <x> <y>", "agenda slot <day> <hh:mm> at <x> <y>");
    // each said again when it moves, or "hidden" when scrolled out of sight.
    void tracePlaces()
    {
        // Leaves before any geometry is computed, so ordinary painting does not lay out each day a
        // second time.
        if (!lcUi().isDebugEnabled())
            return;
        const auto& c = m_grid->content();
        const double w = dayWidth(width(), c.days.size());
        const QRegion seen = visibleRegion();
        QHash<QString, QPoint> now;
        const auto place = [&](const QString& what, QPointF centre) {
            const QPoint inside = centre.toPoint();
            // The point is tested in the body's own coordinates and mapped to the screen only when
            // it is in sight; (-1, -1) stands for out of sight.
            now.insert(what, seen.contains(inside) ? mapToGlobal(inside) : QPoint(-1, -1));
        };
        for (std::size_t i = 0; i < c.days.size(); ++i) {
            const double x = grid::kGutter + i * w;
            // An item that runs over several days is reported only on the day it starts: the key
            // holds no day, so a second insert would replace the first place. Items without an id
            // are left out, as they have nothing to be named by.
            for (const Placed& placed : layoutDay(c.days[i], timedOn(c, c.days[i])))
                if (const auto id = placed.item.id(); id && placed.item.start().date == c.days[i]) {
                    const BlockRect r = blockRect(placed, w);
                    // The reported height is the middle of a low block but at most 10 px below the
                    // top: a block 12 px high gives 6, one of 60 gives 10. A tall block thus
                    // counts as in sight when its top is.
                    place(u"agenda block %1 %2"_s.arg(*id).arg(placed.item.kind()),
                          QPointF(x + r.left + r.width / 2, placed.top + std::min(placed.height / 2, 10.0)));
                }
            // Slots are reported for the selected day only, which keeps a week to 24 slot lines.
            if (c.days[i] != c.state.selectedDay)
                continue;
            // A quarter of an hour's height below the line, so the point falls inside the slot and
            // not on the border between two hours.
            for (int h = 0; h < 24; ++h)
                place(u"agenda slot %1 %2"_s.arg(c.days[i].toString(Qt::ISODate), agendaui::hm(h * 60)),
                      QPointF(x + w / 2, lineY(h * 60) + grid::kHourHeight / 4));
        }
        for (auto it = now.constBegin(); it != now.constEnd(); ++it) {
            // The fallback differs from the (-1, -1) of a hidden place, so a block that is hidden
            // from the start is still said once.
            if (m_traced.value(it.key(), QPoint(-2, -2)) == it.value())
                continue;
            if (it.value().x() < 0)
                qCDebug(lcUi).noquote() << it.key() << "hidden";
            else
                qCDebug(lcUi).noquote() << it.key() << "at" << it.value().x() << it.value().y();
        }
        m_traced = std::move(now);
    }

    // Draws one block in one of two forms, chosen by its height: a single line with title and
    // start, or a title with the time and perhaps the company below it.
    void paintBlock(QPainter& p, const Placed& placed, double x, double w, const Palette& pal) const
    {
        const BlockRect r = blockRect(placed, w);
        const QRectF box(x + r.left, placed.top, r.width, placed.height);
        const AgendaItem& item = placed.item;
        // The opacity of a finished item lasts until restore(), so it covers box and text alike
        // and does not reach the next block.
        p.save();
        if (item.done())
            p.setOpacity(0.55);
        p.setPen(Qt::NoPen);
        p.setBrush(agendaui::itemColour(item, pal));
        p.drawRoundedRect(box, 6, 6);
        const QColor white = tone::onTone();
        QColor soft = white;
        soft.setAlphaF(0.7);
        QFont f = font();
        f.setPixelSize(11);
        f.setWeight(QFont::DemiBold);
        // Too low for a second line, so the start time joins the title. Both are elided together,
        // and a long title can push the time out.
        if (placed.height < grid::kCompactBelow) {
            p.setFont(f);
            p.setPen(white);
            const QRectF t = box.adjusted(6, 1, -4, 0);
            const QString text = item.title() + u", "_s + agendaui::hm(item.start().minute);
            p.drawText(t, Qt::AlignLeft | Qt::AlignTop,
                       p.fontMetrics().elidedText(text, Qt::ElideRight, int(t.width())));
        } else {
            const QRectF t = box.adjusted(6, 4, -4, -2);
            f.setPixelSize(12);
            f.setStrikeOut(item.done());
            p.setFont(f);
            p.setPen(white);
            const int lines = placed.height > grid::kTwoLineTitleAbove ? 2 : 1;
            const int lh = p.fontMetrics().height();
            QString title = item.title();
            // One line is elided to the width; two lines wrap instead. The time below is placed
            // after the reserved lines, even when a title fills only the first of them.
            QRectF titleBox(t.left(), t.top(), t.width(), lh * lines);
            if (lines == 1)
                title = p.fontMetrics().elidedText(title, Qt::ElideRight, int(t.width()));
            p.drawText(titleBox, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, title);
            f.setPixelSize(11);
            f.setWeight(QFont::Normal);
            // The same font draws the time, which is not struck out with the title of a finished
            // item.
            f.setStrikeOut(false);
            p.setFont(f);
            p.setPen(soft);
            double y = t.top() + lh * lines;
            p.drawText(QRectF(t.left(), y, t.width(), 14), Qt::AlignLeft | Qt::AlignTop, timeText(item));
            y += 14;
            if (placed.height > grid::kCompanyLineAbove)
                if (const auto name = item.companyName())
                    p.drawText(QRectF(t.left(), y, t.width(), 14), Qt::AlignLeft | Qt::AlignTop,
                               p.fontMetrics().elidedText(*name, Qt::ElideRight, int(t.width())));
        }
        p.restore();
    }

    // The block under a point, the last drawn first.
    std::optional<AgendaItem> blockAt(const QPoint& pos, int index) const
    {
        // The index must come from dayAt and be valid, since it addresses the days unchecked. The
        // day is laid out with the same layoutDay and blockRect as in painting; walking it
        // backwards picks the block that lies on top where two overlap.
        const auto& c = m_grid->content();
        const double w = dayWidth(width(), c.days.size());
        const double x = grid::kGutter + index * w;
        const auto placed = layoutDay(c.days[std::size_t(index)], timedOn(c, c.days[std::size_t(index)]));
        for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
            const BlockRect r = blockRect(*it, w);
            if (QRectF(x + r.left, it->top, r.width, it->height).contains(pos))
                return it->item;
        }
        return std::nullopt;
    }

    void mousePressEvent(QMouseEvent* e) override
    {
        const auto& c = m_grid->content();
        const QPoint pos = e->position().toPoint();
        const int index = dayAt(pos, width(), c.days.size());
        if (index < 0)
            return;
        const QPoint global = e->globalPosition().toPoint();
        if (const auto item = blockAt(pos, index)) {
            if (e->button() == Qt::RightButton)
                m_actions.itemMenu(*item, global);
            else if (e->button() == Qt::LeftButton)
                m_actions.openItem(*item);
            // Any press on a block ends here, with other buttons too, so the slot behind it is not
            // offered.
            return;
        }
        // Only a press that missed the blocks reaches this point; its height in the body becomes
        // the time for the menu or for the new event.
        const WallTime slot = slotAt(c.days[std::size_t(index)], pos.y());
        if (e->button() == Qt::RightButton)
            m_actions.slotMenu(slot, global);
        else if (e->button() == Qt::LeftButton)
            m_actions.createAt(slot, c.state.proposedAssignee());
    }

    // A block names its event after 400 ms; the rest of a day offers a new one after 2 s.
    std::optional<HoverTip::Tip> tipAt(QPoint pos) const
    {
        const auto& c = m_grid->content();
        const int index = dayAt(pos, width(), c.days.size());
        if (index < 0)
            return std::nullopt;
        if (const auto item = blockAt(pos, index)) {
            // Title and time are there for each block; company, place and assignee add a line only
            // when known. An empty place is skipped so that it leaves no blank line.
            QStringList lines{item->title(), timeText(*item)};
            if (const auto name = item->companyName())
                lines << *name;
            if (const auto place = item->location(); place && !place->isEmpty())
                lines << *place;
            if (const auto who = item->assignee())
                lines << *who;
            return HoverTip::Tip{lines.join(u'\n'), agendaui::kChipTipAfter};
        }
        return HoverTip::Tip{Strings::of(u"ag.click_to_create"_s), kSlotTipAfter};
    }

private:
    TimeGridView* m_grid;
    AgendaActions& m_actions;
    QHash<QString, QPoint> m_traced;
};

} // namespace

TimeGridView::TimeGridView(AgendaActions& actions, QWidget* parent) : QWidget(parent), m_actions(actions)
{
    setObjectName(u"agendaTimeGrid"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The heading sits outside the scroll area, so the days and the strip stay in view while the
    // hours move.
    m_heading = new GridHeading(this, actions);
    layout->addWidget(m_heading);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(u"agendaGridScroll"_s);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_body = new GridBody(this, actions);
    // The scroll area takes the body over as its child. The body still reaches the content,
    // because it keeps its own pointer to the grid and does not ask its parent.
    m_scroll->setWidget(m_body);
    layout->addWidget(m_scroll, 1);
}

void TimeGridView::setContent(Content content)
{
    // The content is stored first: the heading computes its size hint from it as soon as the
    // layout asks.
    m_content = std::move(content);
    m_heading->updateGeometry();
    // The all-day strip may have grown: the hours move under it now, so that they are never
    // painted (and their places said) where they stood before.
    if (layout())
        layout()->activate();
    m_heading->update();
    m_body->update();
}

int TimeGridView::scrollOffset() const { return m_scroll->verticalScrollBar()->value(); }

void TimeGridView::setScrollOffset(int offset)
{
    // A scroll bar cuts a value down to its current range, so with a range of 0 to 0 an offset of
    // 480 becomes 0. That is why the value is set a second time from the event loop.
    m_scroll->verticalScrollBar()->setValue(offset);
    // Before the first layout the bar has no range yet: set it again once it has.
    QTimer::singleShot(0, this, [self = QPointer<TimeGridView>(this), offset] {
        // The grid may be gone when the timer fires, so the pointer is tested before use.
        if (self)
            self->m_scroll->verticalScrollBar()->setValue(offset);
    });
}

} // namespace kv
