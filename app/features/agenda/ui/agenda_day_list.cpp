/*
 * Builds one day's panel and the sheet that shows the same panel over the screen. AgendaDayList
 * hands its own AgendaActions straight to the list view inside it, so a press on a card goes from
 * the list view to whoever owns the panel. AgendaDaySheet names itself as that owner: each request
 * reaches its override first, which may close the sheet, and is then forwarded to the screen.
 * Content travels the other way, from the sheet's setContent down to the list view.
 */
#include "features/agenda/ui/agenda_day_list.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/agenda/ui/agenda_list_view.h"
#include "features/agenda/ui/agenda_paint.h"
#include "kit/icons/icon.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "util/date_skeleton.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace agenda;

namespace {
// The day sheet's share of the window's height.
constexpr double kSheetShare = 0.6;
} // namespace

AgendaDayList::AgendaDayList(AgendaActions& actions, QWidget* parent) : QWidget(parent), m_actions(actions)
{
    setObjectName(u"agendaDayList"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 6, 0, 0);
    column->setSpacing(0);
    auto* heading = new QHBoxLayout();
    heading->setContentsMargins(12, 0, 6, 0);
    m_heading = new QLabel(this);
    m_heading->setObjectName(u"agendaDayListHeading"_s);
    QFont f = m_heading->font();
    f.setBold(true);
    m_heading->setFont(f);
    heading->addWidget(m_heading, 1);
    auto* add = new QToolButton(this);
    add->setObjectName(u"agendaDayListAdd"_s);
    add->setAutoRaise(true);
    add->setIcon(makeIcon(u"add", PaletteRole::ink));
    add->setIconSize(QSize(20, 20));
    add->setToolTip(Strings::of(u"ag.new"_s));
    // The tip is plain text on the button, so it has to be set again when the language changes;
    // with `add` as the context the connection ends together with the button.
    connect(&AppLocale::instance().code, &NotifierBase::changed, add,
            [add] { add->setToolTip(Strings::of(u"ag.new"_s)); });
    // Before the first setContent m_day is an invalid QDate, and a press does nothing.
    connect(add, &QToolButton::clicked, this, [this] {
        if (m_day.isValid())
            m_actions.createAt({m_day, 0}, m_assignee);
    });
    heading->addWidget(add);
    column->addLayout(heading);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The ground it stands on shows through: the sheet's, or the screen's under a phone's month.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_list = new AgendaListView(actions, m_scroll);
    m_scroll->setWidget(m_list);
    m_list->setAutoFillBackground(false); // which the scroll area turned on
    column->addWidget(m_scroll, 1);
}

void AgendaDayList::setContent(const AgendaState& state, const std::vector<AgendaItem>& items, QDate day)
{
    // Day and assignee are kept because the add button reads them at a later press; the list view
    // gets its own copy of the state and items.
    m_day = day;
    m_assignee = state.proposedAssignee();
    m_heading->setText(capitalizedFirst(formatSkeleton(agendaui::formattingLocale(), DateSkeleton::yMMMMEEEEd, day)));
    m_list->setContent({.state = state, .items = items, .form = AgendaListView::Form::day, .day = day});
}

AgendaDaySheet::AgendaDaySheet(AgendaActions& screen, int windowHeight, QWidget* parent)
    : QWidget(parent), m_screen(screen)
{
    setObjectName(u"agendaDaySheet"_s);
    // The share is cut to whole pixels: a window 751 high gives 450.6, so the sheet is 450 high.
    setFixedHeight(int(windowHeight * kSheetShare));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_list = new AgendaDayList(*this, this);
    column->addWidget(m_list);
}

void AgendaDaySheet::setContent(const AgendaState& state, const std::vector<AgendaItem>& items, QDate day)
{
    m_list->setContent(state, items, day);
}

// Without a navigator or a route this does nothing, and the caller's request still goes to the
// screen; a route that is already done is not closed twice.
void AgendaDaySheet::close()
{
    // Before what it asks for opens: closing the sheet would also close what stands above it.
    if (Navigator* nav = Navigator::of(this))
        if (Route* route = nav->routeOf(this); route && !route->isDone())
            route->close();
}

void AgendaDaySheet::openItem(const AgendaItem& item)
{
    // The item and the screen's reference are copied to locals first, so nothing after close()
    // reads a member or the caller's reference, and the call holds even if closing destroys the
    // sheet.
    const AgendaItem chosen = item;
    AgendaActions& screen = m_screen;
    close();
    screen.openItem(chosen);
}

void AgendaDaySheet::itemMenu(const AgendaItem& item, QPoint globalPos) { m_screen.itemMenu(item, globalPos); }

void AgendaDaySheet::toggleDone(const AgendaItem& item) { m_screen.toggleDone(item); }

void AgendaDaySheet::createAt(const WallTime& at, std::optional<std::int64_t> assignee)
{
    const WallTime when = at;
    AgendaActions& screen = m_screen;
    close();
    screen.createAt(when, assignee);
}

void AgendaDaySheet::slotMenu(const WallTime& slot, QPoint globalPos) { m_screen.slotMenu(slot, globalPos); }

void AgendaDaySheet::showDay(QDate day)
{
    // `day` came by value, so just the screen's reference has to be saved before closing.
    AgendaActions& screen = m_screen;
    close();
    screen.showDay(day);
}

void AgendaDaySheet::selectDay(QDate day) { m_screen.selectDay(day); }

} // namespace kv
