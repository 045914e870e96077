/*
 * Lays out the agenda's left column and paints its small month by hand. No row keeps a choice of
 * its own: a click calls a method of AgendaScreen, and refresh() later copies the screen's state
 * back into the calendar, the ticks and the team rows. The create pill, the kind rows and the
 * deadlines row are made once in the constructor, and applyTexts() gives them their words again
 * when the language changes. The team rows depend on the loaded members, so refresh() has them
 * remade when their lines differ from the ones shown.
 */
#include "features/agenda/ui/agenda_sidebar.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "features/agenda/ui/agenda_paint.h"
#include "features/agenda/ui/agenda_screen.h"
#include "features/agenda/ui/agenda_sidebar_rows.h"
#include "kit/controls/layout_clearing.h"
#include "kit/icons/icon.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "theme/palette.h"
#include "theme/tones.h"
#include "util/date_skeleton.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace agenda;

namespace {

// The diameter of a day's disc. With the room above and below it, a week takes 30 + 2 * 1 = 32
// pixels.
constexpr int kCell = 30;
constexpr int kCellRoom = 1; // above and below each day's disc
constexpr int kMiniHeader = 28;
constexpr int kMiniLabels = 18;
constexpr int kMiniLabelsGap = 2;
// The line along the sidebar's right edge, and the inset of the headings, level with the rows' boxes.
constexpr int kBorder = 1;
constexpr int kHeadingInset = 6;

// The small month: its title with two arrows, the weekday initials and six weeks of days.
class MiniCalendarView : public QWidget {
public:
    // The height is fixed for six weeks: 28 + 18 + 2 + 6 * 32 = 240 pixels. The screen is held by
    // reference and has to outlive the view.
    MiniCalendarView(AgendaScreen& screen, QWidget* parent) : QWidget(parent), m_screen(screen)
    {
        setObjectName(u"agendaMiniCalendar"_s);
        setFixedHeight(kMiniHeader + kMiniLabels + kMiniLabelsGap + 6 * (kCell + 2 * kCellRoom));
    }
    // The month serves the title alone; whether a day belongs to it comes with each cell. The view
    // starts without cells, so until the first call it shows the header and the weekday initials
    // but no day to click.
    void setCells(std::vector<MiniCell> cells, QDate month)
    {
        m_cells = std::move(cells);
        m_month = month;
        update();
    }
    // Painting and clicking share this geometry, so a day is hit where it is drawn. Cell 9 is in
    // row 1, column 2: its top is 28 + 18 + 2 + 32 + 1 = 81 and its left edge two sevenths of the
    // width. The room between two weeks belongs to no cell, and a click there does nothing.
    QRectF cellRect(int i) const
    {
        const double w = width() / 7.0;
        const int top = kMiniHeader + kMiniLabels + kMiniLabelsGap + (i / 7) * (kCell + 2 * kCellRoom) + kCellRoom;
        return {(i % 7) * w, double(top), w, double(kCell)};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Palette& pal = Palette::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QLocale locale = agendaui::formattingLocale();
        p.setFont(agendaui::pixelFont(this, 13.5, QFont::DemiBold));
        p.setPen(pal.ink());
        // The title ends at width() - 52, just where the click area of the left arrow begins.
        p.drawText(QRectF(8, 0, width() - 60, kMiniHeader), Qt::AlignLeft | Qt::AlignVCenter,
                   capitalizedFirst(formatSkeleton(locale, DateSkeleton::yMMMM, m_month)));
        drawIcon(p, prevBox(), u"chevron_left", pal.inkMuted());
        drawIcon(p, nextBox(), u"chevron_right", pal.inkMuted());
        p.setFont(agendaui::pixelFont(this, 11, QFont::DemiBold));
        p.setPen(pal.inkMuted());
        const double w = width() / 7.0;
        // 1 January 2024 was a Monday, so the initials run from Monday to Sunday in every locale.
        // The cells fill the columns by index alone, so the first one has to be a Monday for the
        // days to stand under their names.
        for (int i = 0; i < 7; ++i)
            p.drawText(QRectF(i * w, kMiniHeader, w, kMiniLabels), Qt::AlignCenter,
                       formatSkeleton(locale, DateSkeleton::E, QDate(2024, 1, 1).addDays(i)).left(1).toUpper());
        for (int i = 0; i < int(m_cells.size()); ++i) {
            const MiniCell& c = m_cells[std::size_t(i)];
            const QRectF box = cellRect(i);
            const QRectF disc(box.center().x() - kCell / 2.0, box.top(), kCell, kCell);
            p.setPen(Qt::NoPen);
            // Today's gradient wins over the selection, and the selection over the shown range,
            // which gets the same soft colour at a lower opacity. A day that is both today and
            // selected looks like today.
            if (c.today) {
                p.setBrush(agendaui::todayGradient(disc));
                p.drawEllipse(disc);
            } else if (c.selected || c.inRange) {
                QColor soft = pal.accentSoft();
                if (!c.selected)
                    soft.setAlphaF(0.45);
                p.setBrush(soft);
                p.drawEllipse(disc);
            }
            p.setFont(agendaui::pixelFont(this, 11.5, c.today || c.selected ? QFont::Bold : QFont::Medium));
            QColor ink = c.today ? tone::onTone() : pal.ink();
            // Days of the neighbouring months are faded, except today, whose ink has to stay
            // readable on the gradient.
            if (!c.today && !c.inMonth) {
                ink = pal.inkMuted();
                ink.setAlphaF(0.5);
            }
            p.setPen(ink);
            p.drawText(disc, Qt::AlignCenter, QString::number(c.day.day()));
            if (c.dot) {
                p.setPen(Qt::NoPen);
                p.setBrush(pal.accent());
                p.drawEllipse(QRectF(disc.center().x() - 1.5, disc.bottom() - 6, 3, 3));
            }
        }
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() != Qt::LeftButton)
            return;
        // Each 18 pixel arrow takes clicks 4 pixels beyond its box. The two areas overlap by 2
        // pixels, from width() - 28 to width() - 26, and there the left arrow wins because it is
        // tested first.
        if (prevBox().adjusted(-4, -4, 4, 4).contains(e->position())) {
            m_screen.shiftMiniMonth(-1);
            return;
        }
        if (nextBox().adjusted(-4, -4, 4, 4).contains(e->position())) {
            m_screen.shiftMiniMonth(1);
            return;
        }
        for (int i = 0; i < int(m_cells.size()); ++i)
            if (cellRect(i).contains(e->position())) {
                // The day is passed by value and the loop ends here, so no cell is read after the
                // screen has handled the move.
                m_screen.goToDay(m_cells[std::size_t(i)].day);
                return;
            }
    }

private:
    QRectF prevBox() const { return {double(width() - 48), 5, 18, 18}; }
    QRectF nextBox() const { return {double(width() - 24), 5, 18, 18}; }

    AgendaScreen& m_screen;
    std::vector<MiniCell> m_cells;
    QDate m_month;
};

// The words are looked up once, at creation. A heading that outlives a change of language needs
// its text set again, as applyTexts() does for the calendars' heading; the team's heading is made
// anew instead.
QLabel* heading(const QString& key, QWidget* parent)
{
    auto* label = new QLabel(Strings::of(key), parent);
    QFont f = label->font();
    f.setPixelSize(13);
    f.setBold(true);
    label->setFont(f);
    label->setContentsMargins(kHeadingInset, 0, 0, 0);
    return label;
}

} // namespace

// Nothing of the screen's state is read here, only in the click handlers and in refresh(). Until
// the first refresh() the calendar is empty and no row is ticked.
AgendaSidebar::AgendaSidebar(AgendaScreen& screen, QWidget* parent) : QWidget(parent), m_screen(screen)
{
    setObjectName(u"agendaSidebar"_s);
    setFixedWidth(kWidth);
    auto* frame = new QVBoxLayout(this);
    // The right margin keeps the scroll area off the line that paintEvent() draws along the edge.
    frame->setContentsMargins(0, 0, kBorder, 0);
    frame->setSpacing(0);
    // One list that scrolls as a whole when the window is too short for it.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(u"agendaSidebarScroll"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    frame->addWidget(scroll);
    auto* content = new QWidget(scroll);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(10, 14, 10, 24);
    col->setSpacing(0);

    auto* create = new AgendaCreatePill(content);
    create->setObjectName(u"agendaCreate"_s);
    m_create = create;
    // The day and the assignee are read at the click, so the new event follows the selection and
    // the filter of that moment.
    connect(create, &QAbstractButton::clicked, this, [this] {
        m_screen.createAt({m_screen.state().selectedDay, 0}, m_screen.state().proposedAssignee());
    });
    col->addWidget(create, 0, Qt::AlignLeft);
    col->addSpacing(16);
    m_calendar = new MiniCalendarView(screen, content);
    col->addWidget(m_calendar);
    col->addSpacing(12);
    m_calendarsHeading = heading(u"ag.my_calendars"_s, content);
    m_calendarsHeading->setObjectName(u"agendaMyCalendars"_s);
    col->addWidget(m_calendarsHeading);
    col->addSpacing(4);
    // The kind is copied into a QString that the handlers capture by value, since they run long
    // after the loop. The pairs in m_kinds let refresh() and applyTexts() find the row of each
    // kind.
    for (const char16_t* kind : kEventKinds) {
        const QString k = QString::fromUtf16(kind);
        // The colour an event of the kind takes when it has none of its own.
        auto* row = new AgendaCheckRow([k] { return agendaui::tintColour(kindTint(k), Palette::current()); }, content);
        row->setObjectName(u"agendaKind_"_s + k);
        // Connected to clicked, not toggled: setChecked() in refresh() emits toggled as well, and
        // would send the screen's own state back to it as a new switch.
        connect(row, &QAbstractButton::clicked, this, [this, k] { m_screen.toggleKind(k); });
        col->addWidget(row);
        m_kinds.push_back({k, row});
    }
    m_deadlines = new AgendaCheckRow([] { return Palette::current().warning(); }, content);
    m_deadlines->setObjectName(u"agendaSideDeadlines"_s);
    // The new value is the opposite of the screen's state, not the row's tick, which the click has
    // already flipped by the time this runs.
    connect(m_deadlines, &QAbstractButton::clicked, this,
            [this] { m_screen.setShowDeadlines(!m_screen.state().showDeadlines); });
    col->addWidget(m_deadlines);
    // The heading and the member rows share one widget, so refresh() can hide them together with
    // the 12 pixels above them.
    m_team = new QWidget(content);
    m_teamRows = new QVBoxLayout(m_team);
    m_teamRows->setContentsMargins(0, 12, 0, 0);
    m_teamRows->setSpacing(2);
    col->addWidget(m_team);
    col->addStretch(1);
    // setWidget() turns on the content's background filling, so the call that turns it off has to
    // come after it.
    scroll->setWidget(content);
    // The scroll area fills what it holds with the window's colour: the surface shows through instead.
    content->setAutoFillBackground(false);
    applyTexts();
    // A language chosen while the agenda is open: the rows made once take their words again; the
    // team rows, the mini calendar and the ticks follow at the screen's redraw, which comes next.
    connect(&AppLocale::instance().code, &NotifierBase::changed, this, [this] { applyTexts(); });
}

// Runs at the end of the constructor, once all the rows it writes to exist, and again at each
// change of language.
void AgendaSidebar::applyTexts()
{
    m_create->setText(Strings::of(u"ag.create"_s));
    m_create->setTip(Strings::of(u"ag.new"_s));
    m_calendarsHeading->setText(Strings::of(u"ag.my_calendars"_s));
    for (const auto& [kind, row] : m_kinds)
        row->setText(Strings::of(u"ag.kind."_s + kind));
    m_deadlines->setText(Strings::of(u"ag.deadlines"_s));
    m_deadlines->setTip(Strings::of(u"ag.deadlines_hint"_s));
    // The team's heading and rows are made again at the next refresh, in the new words.
    m_memberLines.clear();
}

// The surface is painted here for the whole column; the viewport and the content leave their
// backgrounds unfilled so that it shows.
void AgendaSidebar::paintEvent(QPaintEvent*)
{
    const Palette& pal = Palette::current();
    QPainter p(this);
    p.fillRect(rect(), pal.surface());
    p.fillRect(QRect(width() - kBorder, 0, kBorder, height()), pal.border());
}

// Brings the column in line with the screen's state. It can run at every redraw: setChecked() with
// an unchanged value does nothing, and a changed one emits toggled but not clicked, so no handler
// calls the screen from here.
void AgendaSidebar::refresh(const std::vector<AgendaItem>& items, const std::vector<Member>& members, QDate today)
{
    const AgendaState& state = m_screen.state();
    static_cast<MiniCalendarView*>(m_calendar)->setCells(miniCalendar(state, items, today), state.miniMonth);
    for (const auto& [kind, row] : m_kinds)
        row->setChecked(!state.hiddenKinds.contains(kind));
    m_deadlines->setChecked(state.showDeadlines);
    // The team rows stay while the members and their labels do: a row made anew at each redraw
    // would drop a press that lands on it in between, and the click with it.
    std::vector<MemberLine> lines;
    // Two members give four lines: the whole team, the two members and the unassigned events. The
    // name stays apart from the label so that the avatar's initial does not depend on the added
    // "(me)". Without members there are no lines.
    if (!members.empty()) {
        lines.push_back({std::nullopt, Strings::of(u"ag.all_team"_s), Strings::of(u"ag.all_team"_s)});
        for (const Member& m : members)
            lines.push_back({m.id, m.name, m.me ? m.name + u" ("_s + Strings::of(u"ag.me"_s) + u')' : m.name});
        lines.push_back({kUnassigned, Strings::of(u"ag.unassigned"_s), Strings::of(u"ag.unassigned"_s)});
    }
    // A renamed member differs here too, since names and labels are compared along with the ids.
    // The lines are stored first because remakeMemberRows() builds from m_memberLines.
    if (lines != m_memberLines) {
        m_memberLines = std::move(lines);
        remakeMemberRows();
    }
    m_team->setVisible(!m_memberLines.empty());
    for (std::size_t i = 0; i < m_memberRows.size(); ++i)
        m_memberRows[i]->setChecked(state.memberFilter == m_memberLines[i].id);
}

void AgendaSidebar::remakeMemberRows()
{
    // The row pointers go together with the layout's contents, or refresh() would go on ticking
    // rows that are no longer shown.
    clearLayout(m_teamRows);
    m_memberRows.clear();
    if (m_memberLines.empty())
        return;
    QLabel* team = heading(u"ag.team"_s, m_team);
    team->setObjectName(u"agendaTeamHeading"_s);
    m_teamRows->addWidget(team);
    for (const MemberLine& line : m_memberLines) {
        // A copy for the handler to capture: the line belongs to m_memberLines, which a later
        // refresh() replaces.
        const std::optional<std::int64_t> id = line.id;
        auto* b = new AgendaMemberRow(id, line.name, m_team);
        b->setObjectName(u"agendaMemberRow_"_s + (id ? QString::number(*id) : u"all"_s));
        b->setText(line.label);
        tracePlace(b, u"agenda member row "_s + (id ? QString::number(*id) : u"all"_s));
        connect(b, &QAbstractButton::clicked, this, [this, id] {
            // The filter in force when clicked: the rows outlive the redraws that change it.
            // The selected row again, or the whole team: no filter.
            const bool selected = m_screen.state().memberFilter == id;
            // With member 7 in force, a click on row 7 clears the filter and a click on row 9 sets
            // it to 9. The whole team's row has no id and clears it in either case.
            m_screen.setMemberFilter(selected || !id ? std::nullopt : id);
        });
        m_teamRows->addWidget(b);
        m_memberRows.push_back(b);
    }
}

} // namespace kv
