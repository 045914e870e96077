/*
 * Shows a week as a table with one row per entry of teamRows and seven day columns, each cell
 * stacking its items as chips. setContent measures every row once and stores its top and height;
 * the size hint, painting and hit testing then work from those stored lines. Cell contents are not
 * stored: teamCell is asked again for each cell, with the same items, row and day, so its order
 * decides both where a chip is drawn and which item a press finds. Tips and presses go through the
 * same hit test.
 */
#include "features/agenda/ui/team_schedule_view.h"

#include <QMouseEvent>
#include <QPainter>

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
using namespace std::chrono_literals;
using namespace agenda;

namespace {
// Left and right margin of the table; painting and hit testing both add it to the label width to
// find the first day column.
constexpr int kMargin = 8;
// Distance from one chip's top to the next. Row height, painting and hit testing all use it, so
// they can't disagree on where a chip lies.
constexpr int kChipStep = agendaui::kChipHeight + agendaui::kChipGap;
} // namespace

TeamScheduleView::TeamScheduleView(AgendaActions& actions, QWidget* parent) : QWidget(parent), m_actions(actions)
{
    setObjectName(u"agendaTeam"_s);
    // A chip names its event after 400 ms; the rest of a cell offers a new one there after 900.
    new HoverTip(this, [this](QPoint pos) -> std::optional<HoverTip::Tip> {
        // The same lookup as for a press, so the tip names what a click would open or offers what
        // it would create.
        const auto hit = hitAt(pos);
        if (!hit)
            return std::nullopt;
        if (hit->item)
            return HoverTip::Tip{agendaui::chipTip(*hit->item), agendaui::kChipTipAfter};
        return HoverTip::Tip{Strings::of(u"ag.new"_s), kCellTipAfter};
    });
}

std::vector<QDate> TeamScheduleView::days() const
{
    std::vector<QDate> out;
    // Takes just the start of the state's range and counts seven days from it; the column index of
    // painting and hit testing is the index into this list.
    const QDate from = m_content.state.range().from;
    for (int i = 0; i < 7; ++i)
        out.push_back(from.addDays(i));
    return out;
}

void TeamScheduleView::setContent(Content content)
{
    m_content = std::move(content);
    m_lines.clear();
    // Rows start right under the heading, and each begins where the one before ends, so the stored
    // lines leave no gap between them.
    double y = kHeading;
    for (const TeamRow& row : teamRows(m_content.members, m_content.state.memberFilter, Strings::of(u"ag.me"_s),
                                       Strings::of(u"ag.unassigned"_s))) {
        // The fullest of the seven days sets the height of the whole row, so no cell has to cut
        // its chips.
        std::size_t most = 0;
        for (const QDate& d : days())
            most = std::max(most, teamCell(m_content.items, row, d).size());
        // The 12 are 6 px above the first chip and 6 below the last. Three chips need 3 *
        // kChipStep + 12, and a row with few or none still gets kMinRow.
        const double h = std::max<double>(kMinRow, double(most) * kChipStep + 12);
        m_lines.push_back({row, y, h});
        y += h;
    }
    // The size hint is read from the lines just built, so the layout must be told after the loop.
    updateGeometry();
    update();
}

QSize TeamScheduleView::sizeHint() const
{
    // Without rows the 60 px leave room for the empty message, which is drawn from 10 to 40 px
    // below the heading.
    const double bottom = m_lines.empty() ? kHeading + 60 : m_lines.back().top + m_lines.back().height + 80;
    return {kLabelWidth + 7 * kDayWidth + 2 * kMargin, int(bottom)};
}

void TeamScheduleView::paintEvent(QPaintEvent*)
{
    const Palette& pal = Palette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QLocale locale = agendaui::formattingLocale();
    const auto ds = days();
    QFont bold = font();
    bold.setPixelSize(12);
    bold.setBold(true);
    for (int i = 0; i < 7; ++i) {
        const QRectF col(kMargin + kLabelWidth + i * kDayWidth, 0, kDayWidth, kHeading);
        const QString text = formatSkeleton(locale, DateSkeleton::MMMEd, ds[std::size_t(i)]);
        // Set before the pill is measured: fontMetrics follows the painter's current font, and the
        // pill is the text's width plus 10 px on each side.
        p.setFont(bold);
        if (ds[std::size_t(i)] == m_content.today) {
            const double w = p.fontMetrics().horizontalAdvance(text) + 20;
            const QRectF pill(col.center().x() - w / 2, col.center().y() - 12, w, 24);
            p.setPen(Qt::NoPen);
            p.setBrush(agendaui::todayGradient(pill));
            p.drawRoundedRect(pill, 12, 12);
            p.setPen(tone::onTone());
        } else {
            p.setPen(pal.inkMuted());
        }
        p.drawText(col, Qt::AlignCenter, text);
    }
    // The day headings are already drawn, so an empty table still shows its week.
    if (m_lines.empty()) {
        p.setPen(pal.inkMuted());
        p.drawText(QRectF(0, kHeading + 10, width(), 30), Qt::AlignCenter, Strings::of(u"ag.empty_range"_s));
        return;
    }
    const bool dark = agendaui::isDark(pal);
    for (const Line& line : m_lines) {
        p.setPen(pal.border());
        p.drawLine(QPointF(kMargin, line.top), QPointF(kMargin + kLabelWidth + 7 * kDayWidth, line.top));
        const QRectF avatar(kMargin + 4, line.top + 14, 26, 26);
        p.setPen(Qt::NoPen);
        // A row without a member id gets an icon in place of an initial; new events made in it are
        // passed on without an assignee.
        if (line.row.memberId) {
            p.setBrush(pal.accentSoft());
            p.drawEllipse(avatar);
            QFont af = font();
            af.setPixelSize(12);
            af.setBold(true);
            p.setFont(af);
            p.setPen(pal.accent());
            p.drawText(avatar, Qt::AlignCenter, agendaui::initialOf(line.row.label));
        } else {
            p.setBrush(pal.surfaceAlt());
            p.drawEllipse(avatar);
            drawIcon(p, avatar.adjusted(6, 6, -6, -6), u"person_off"_s, pal.inkMuted());
        }
        QFont lf = font();
        lf.setPixelSize(13);
        lf.setWeight(QFont::DemiBold);
        p.setFont(lf);
        p.setPen(pal.ink());
        // The label starts at 8 + 4 + 26 + 8 = 46 and is kLabelWidth - 42 wide, so it ends 4 px
        // before the first day column. Longer names wrap inside the row's height.
        const QRectF label(avatar.right() + 8, line.top + 4, kLabelWidth - avatar.width() - 16, line.height - 8);
        p.drawText(label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, line.row.label);
        for (int i = 0; i < 7; ++i) {
            const QRectF cell(kMargin + kLabelWidth + i * kDayWidth, line.top, kDayWidth, line.height);
            // Tinted before the column rule and the chips, which would otherwise lie under the
            // colour.
            if (ds[std::size_t(i)] == m_content.today) {
                QColor soft = pal.accentSoft();
                soft.setAlphaF(0.25);
                p.fillRect(cell, soft);
            }
            QColor rule = pal.border();
            rule.setAlphaF(0.7);
            p.setPen(rule);
            p.drawLine(cell.topLeft(), cell.bottomLeft());
            double y = cell.top() + 6;
            for (const AgendaItem& item : teamCell(m_content.items, line.row, ds[std::size_t(i)])) {
                agendaui::paintChip(p, QRectF(cell.left() + 4, y, cell.width() - 8, agendaui::kChipHeight), item, pal,
                                    dark);
                y += kChipStep;
            }
        }
    }
}

std::optional<TeamScheduleView::Hit> TeamScheduleView::hitAt(QPointF pos) const
{
    // Day columns have a fixed width and don't stretch with the widget, so a point to the right of
    // the seventh gives a column above 6 and no hit.
    const int column = int((pos.x() - kMargin - kLabelWidth) / kDayWidth);
    // The test on x is needed because the cast cuts towards zero: half a column left of the first
    // day gives -0.5, which would count as column 0 while the pointer is over the names.
    if (pos.x() < kMargin + kLabelWidth || column < 0 || column > 6)
        return std::nullopt;
    const QDate day = days()[std::size_t(column)];
    for (const Line& line : m_lines) {
        // The top belongs to the row and the bottom doesn't, so a point on a shared edge hits just
        // the lower row.
        if (pos.y() < line.top || pos.y() >= line.top + line.height)
            continue;
        Hit hit{day, line.row.memberId, std::nullopt};
        const auto items = teamCell(m_content.items, line.row, day);
        // Matches the 6 px offset used in painting. The step includes the gap, so a point in the
        // gap below a chip still counts as that chip.
        const int chip = int((pos.y() - line.top - 6) / kChipStep);
        if (pos.y() >= line.top + 6 && chip >= 0 && chip < int(items.size()))
            hit.item = items[std::size_t(chip)];
        // A hit without an item means free ground in the cell; the day and the member are still
        // set, so a new event can be offered there.
        return hit;
    }
    return std::nullopt;
}

void TeamScheduleView::mousePressEvent(QMouseEvent* e)
{
    const auto hit = hitAt(e->position());
    if (!hit)
        return;
    if (hit->item) {
        if (e->button() == Qt::RightButton)
            m_actions.itemMenu(*hit->item, e->globalPosition().toPoint());
        else if (e->button() == Qt::LeftButton)
            m_actions.openItem(*hit->item);
        // Ends the press for every button, or a left click on a chip would also create an event.
        return;
    }
    if (e->button() == Qt::LeftButton)
        m_actions.createAt({hit->day, 0}, hit->memberId);
}

} // namespace kv
