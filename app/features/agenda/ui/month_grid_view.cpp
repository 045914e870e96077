/*
 * Lays out and paints a grid of 42 day cells and turns mouse presses in it into calls on the
 * actions object. setContent must come first: it fills the list of days and, per day, the indices
 * of the items that touch it, and painting, tips and presses all read those lists. Until then the
 * grid paints nothing and no point hits a cell. Painting and hit testing share the cell
 * rectangles, the 32 px above the first chip, the 20 px chip step and the chip count from
 * monthCellFill, so a change to one of these must be made in all of them.
 */
#include "features/agenda/ui/month_grid_view.h"

#include <QMouseEvent>
#include <QPainter>

#include "features/agenda/logic/agenda_geometry.h"
#include "features/agenda/ui/agenda_actions.h"
#include "features/agenda/ui/agenda_paint.h"
#include "kit/controls/hover_tip.h"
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
    // A chip of a normal cell names its event after 400 ms.
    new HoverTip(this, [this](QPoint pos) -> std::optional<HoverTip::Tip> {
        const int index = cellAt(pos);
        // Compact cells hold dots instead of chips, so there is no row to name.
        if (index < 0 || m_content.compact)
            return std::nullopt;
        const QRectF cell = cellRect(index);
        const auto items = itemsOf(index);
        // With a cell top of 26, chips start at 58, and y = 80 gives (80 - 26 - 32) / 20 = 1.1,
        // hence row 1, the second chip.
        const int row = int((pos.y() - cell.top() - 32) / 20);
        // The test on y is needed beside row < 0: the cast cuts towards zero, so a point 10 px
        // above the first chip gives -0.5 and would pass as row 0. Rows from the chip count on are
        // the "+n" line or empty ground and get no tip.
        if (pos.y() < cell.top() + 32 || row < 0 || row >= monthCellFill(cell.height(), int(items.size())).chips)
            return std::nullopt;
        return HoverTip::Tip{agendaui::chipTip(items[std::size_t(row)]), agendaui::kChipTipAfter};
    });
}

void MonthGridView::setContent(Content content)
{
    m_content = std::move(content);
    m_days = sixWeeks(m_content.state.anchor);
    // The lists hold positions in the item vector just replaced, so the old ones must go before
    // new ones are added.
    for (auto& day : m_byDay)
        day.clear();
    const QDate first = m_days.front();
    const AgendaState& s = m_content.state;
    for (std::size_t i = 0; i < m_content.items.size(); ++i) {
        const AgendaItem& item = m_content.items[i];
        // daysTo gives 0 for an invalid date, so without this an undated item could land in the
        // first cell.
        if (!item.start().date.isValid())
            continue;
        const QDate last = item.end() ? item.end()->date : item.start().date;
        // The item's span is cut to cells 0 to 41. One that starts two days before the grid and
        // ends on its second day gives from 0 and to 1, so it is listed in two cells. One that
        // lies wholly before or after the grid ends up with from > to and is skipped.
        const qint64 from = std::max<qint64>(0, first.daysTo(item.start().date));
        const qint64 to = std::min<qint64>(41, first.daysTo(last));
        if (from > to || !s.passesFilters(item))
            continue;
        // Going through the items in order keeps that order in each day's list; the rows of
        // painting and hit testing both rest on it.
        for (qint64 d = from; d <= to; ++d)
            m_byDay[std::size_t(d)].push_back(i);
    }
    // The minimum height depends on the compact flag, so the layout has to ask for it again.
    updateGeometry();
    update();
}

std::vector<AgendaItem> MonthGridView::itemsOf(int index) const
{
    // Returns copies in the stored order, so position k here is the k-th chip painted in the cell.
    // The index is not checked: callers pass one that cellAt has found.
    std::vector<AgendaItem> out;
    out.reserve(m_byDay[std::size_t(index)].size());
    for (const std::size_t i : m_byDay[std::size_t(index)])
        out.push_back(m_content.items[i]);
    return out;
}

QSize MonthGridView::minimumSizeHint() const
{
    // In compact form the height is fixed by the rows: 24 + 6 * 46 = 300.
    return {280, m_content.compact ? kLabelsHeight + 6 * kCompactRow : 200};
}

QRectF MonthGridView::cellRect(int index) const
{
    // Whole pixels: the cells' outlines come out sharp and are copied from one drawing.
    const double w = width() / 7.0;
    const double rowHeight = m_content.compact ? kCompactRow : (height() - kLabelsHeight - kBottomGap) / 6.0;
    const int column = index % 7;
    const int row = index / 7;
    // Both edges are rounded from the grid origin rather than rounding one width for all, so
    // neighbours meet without gaps or drift. At a width of 705 a column is 100.71 wide: column 0
    // runs from 0 to 101 and column 1 from 101 to 201. The inset of 2 then leaves 4 px between two
    // cells.
    const int left = qRound(column * w);
    const int top = kLabelsHeight + qRound(row * rowHeight);
    return QRectF(left, top, qRound((column + 1) * w) - left, kLabelsHeight + qRound((row + 1) * rowHeight) - top)
        .adjusted(2, 2, -2, -2);
}

int MonthGridView::cellAt(const QPoint& pos) const
{
    // cellRect works without any content, so this check is what keeps callers from indexing an
    // empty list of days.
    if (m_days.size() != 42)
        return -1;
    for (int i = 0; i < 42; ++i)
        if (cellRect(i).contains(pos))
            return i;
    // Reached for the weekday labels, the strips between cells and the bottom gap.
    return -1;
}

void MonthGridView::paintEvent(QPaintEvent*)
{
    const Palette& pal = Palette::current();
    const auto& c = m_content;
    if (m_days.size() != 42)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QLocale locale = agendaui::formattingLocale();
    const double w = width() / 7.0;
    QFont f = font();
    f.setPixelSize(11);
    f.setWeight(QFont::DemiBold);
    // A copy, so that the letter spacing of the weekday labels stays out of the font used for the
    // "+n" line.
    QFont labels = f;
    labels.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    p.setFont(labels);
    p.setPen(pal.inkMuted());
    // 1 January 2024 was a Monday, so adding 0 to 6 days gives the weekday names from Monday to
    // Sunday.
    for (int i = 0; i < 7; ++i)
        agendaui::drawLine(p, QRectF(i * w, 0, w, kLabelsHeight),
                           formatSkeleton(locale, DateSkeleton::E, QDate(2024, 1, 1).addDays(i)).toUpper(),
                           Qt::AlignHCenter);
    const QFont& more = f;
    QFont plain = font();
    plain.setPixelSize(12);
    plain.setWeight(QFont::Medium);
    QFont bold = plain;
    bold.setWeight(QFont::Bold);
    const bool dark = agendaui::isDark(pal);
    const int radius = c.compact ? 10 : 8;
    for (int i = 0; i < 42; ++i) {
        const QDate day = m_days[std::size_t(i)];
        const QRectF cell = cellRect(i);
        // Comparing month numbers is enough, since 42 days in a row can't reach the same month of
        // another year.
        const bool inMonth = day.month() == c.state.anchor.month();
        const bool today = day == c.today;
        const bool selected = day == c.state.selectedDay;
        // Selection wins over the month: a selected day outside the anchor's month gets the accent
        // fill and not the faded one.
        QColor fill = selected ? pal.accentSoft() : inMonth ? pal.surface() : pal.surfaceAlt();
        if (selected)
            fill.setAlphaF(0.55);
        else if (!inMonth)
            fill.setAlphaF(0.35);
        QColor border = selected ? pal.accent() : pal.border();
        border.setAlphaF(selected ? 0.6 : 0.7);
        m_tiles.draw(p, cell.toRect(), radius, fill, border);

        // The badge ends 28 px below the cell's top in a normal cell, which leaves 4 px before the
        // chips at 32.
        const QRectF badge = c.compact ? QRectF(cell.center().x() - 12, cell.top() + 3, 24, 24)
                                       : QRectF(cell.left() + 4, cell.top() + 4, 24, 24);
        if (today) {
            p.setPen(Qt::NoPen);
            p.setBrush(agendaui::todayGradient(badge));
            p.drawEllipse(badge);
        }
        p.setFont(today || selected ? bold : plain);
        QColor number = today ? tone::onTone() : inMonth ? pal.ink() : pal.inkMuted();
        if (!today && !inMonth)
            number.setAlphaF(0.55);
        p.setPen(number);
        agendaui::drawLine(p, badge, QString::number(day.day()), Qt::AlignHCenter);

        const auto& listed = m_byDay[std::size_t(i)];
        if (c.compact) {
            const int dots = std::min<int>(3, int(listed.size()));
            // Dots are 5 px wide with 1 px between them, so three take 3 * 5 + 2 = 17 px and start
            // 8.5 px left of the centre.
            const double start = cell.center().x() - (dots * 5 + (dots - 1)) / 2.0;
            p.setPen(Qt::NoPen);
            for (int d = 0; d < dots; ++d) {
                p.setBrush(agendaui::itemColour(c.items[listed[std::size_t(d)]], pal));
                p.drawEllipse(QRectF(start + d * 6, badge.bottom() + 3, 5, 5));
            }
            continue;
        }
        const MonthCellFill fillOf = monthCellFill(cell.height(), int(listed.size()));
        double y = cell.top() + 32;
        for (int k = 0; k < fillOf.chips; ++k) {
            agendaui::paintChip(p, QRectF(cell.left() + 4, y, cell.width() - 8, agendaui::kChipHeight),
                                c.items[listed[std::size_t(k)]], pal, dark, &m_tiles);
            y += 20;
        }
        // y has moved past the last chip, so this line takes the next row, which a press treats as
        // plain ground of the cell.
        if (fillOf.more > 0) {
            p.setFont(more);
            p.setPen(pal.inkMuted());
            agendaui::drawLine(p, QRectF(cell.left() + 6, y, cell.width() - 8, agendaui::kChipHeight),
                               Strings::plural(u"ag.more"_s, fillOf.more, {{u"n"_s, QString::number(fillOf.more)}}));
        }
    }
}

void MonthGridView::mousePressEvent(QMouseEvent* e)
{
    const int index = cellAt(e->position().toPoint());
    if (index < 0)
        return;
    const QDate day = m_days[std::size_t(index)];
    const QRectF cell = cellRect(index);
    if (!m_content.compact) {
        // A chip opens its item; elsewhere the cell selects its day.
        const auto items = itemsOf(index);
        const MonthCellFill fill = monthCellFill(cell.height(), int(items.size()));
        const int row = int((e->position().y() - cell.top() - 32) / 20);
        // A press on a chip ends here whatever the button, so it never selects the day as well.
        // The "+n" line has row == fill.chips, fails the test and falls through to selecting the
        // day.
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
        // Qt sends a double click in place of the second press, so without passing it on the
        // second of two quick clicks would be lost. Buttons other than the left take this path in
        // normal cells too.
        mousePressEvent(e);
        return;
    }
    const int index = cellAt(e->position().toPoint());
    if (index >= 0)
        m_actions.createAt({m_days[std::size_t(index)], 0}, m_content.state.proposedAssignee());
}

} // namespace kv
