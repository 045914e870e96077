/*
 * Holds the navigation and filtering rules of the agenda screen and reads a load's answer into
 * sorted items. The anchor decides which days are shown, the selected day survives a change of
 * view, and the mini calendar's month follows most moves of the anchor. The range comes from view
 * and anchor whenever it is asked for, so nothing has to be refreshed after a move. Loaded items
 * stay outside the state and are passed in to be filtered day by day.
 */
#include "features/agenda/logic/agenda_state.h"

#include <algorithm>

#include "util/date_skeleton.h"

namespace kv::agenda {

using namespace Qt::StringLiterals;

// Qt numbers Monday 1 to Sunday 7, so a Monday moves by 0 days and a Sunday by -6.
QDate mondayOf(QDate day) { return day.addDays(1 - day.dayOfWeek()); }
QDate firstOfMonth(QDate day) { return QDate(day.year(), day.month(), 1); }

AgendaState AgendaState::startingOn(QDate today, AgendaView view)
{
    AgendaState s;
    s.view = view;
    s.selectedDay = today;
    s.anchor = view == AgendaView::month ? firstOfMonth(today) : today;
    s.miniMonth = firstOfMonth(today);
    return s;
}

DayRange AgendaState::range() const
{
    switch (view) {
    case AgendaView::day:
        return {anchor, anchor};
    case AgendaView::week:
    case AgendaView::team: {
        const QDate from = mondayOf(anchor);
        return {from, from.addDays(6)};
    }
    case AgendaView::month: {
        // Six full weeks, both ends included, hence 41. For March 2024 the first is a Friday, so
        // the range runs from Monday 26 February to Sunday 7 April.
        const QDate from = mondayOf(firstOfMonth(anchor));
        return {from, from.addDays(41)};
    }
    case AgendaView::list:
        // 60 days with both ends included; shift() steps by the same 60, so successive lists
        // neither overlap nor leave a gap.
        return {anchor, anchor.addDays(59)};
    }
    return {anchor, anchor};
}

void AgendaState::shift(int step)
{
    switch (view) {
    case AgendaView::day:
        anchor = anchor.addDays(step);
        break;
    case AgendaView::week:
    case AgendaView::team:
        anchor = anchor.addDays(7 * step);
        break;
    case AgendaView::list:
        anchor = anchor.addDays(60 * step);
        break;
    case AgendaView::month:
        // Stepping from the first of the month avoids the shortening of a 31st to a 30th or 28th,
        // which would make repeated steps drift.
        anchor = firstOfMonth(anchor).addMonths(step);
        break;
    }
    // The list keeps the selected day while it pages, so setView() afterwards returns to that day
    // and not to the page last shown.
    if (view != AgendaView::list)
        selectedDay = anchor;
    miniMonth = firstOfMonth(anchor);
}

void AgendaState::goToday(QDate today)
{
    anchor = view == AgendaView::month ? firstOfMonth(today) : today;
    selectedDay = today;
    miniMonth = firstOfMonth(today);
}

void AgendaState::setView(AgendaView v)
{
    view = v;
    // The new view is built around the selected day, not the old anchor: leaving a month view
    // returns to the chosen day instead of the first.
    anchor = v == AgendaView::month ? firstOfMonth(selectedDay) : selectedDay;
}

void AgendaState::goTo(QDate day)
{
    selectedDay = day;
    // In the month view the anchor stays on the first, and only the selected day remembers which
    // day was asked for.
    anchor = view == AgendaView::month ? firstOfMonth(day) : day;
    miniMonth = firstOfMonth(day);
}

QString AgendaState::title(const QLocale& locale) const
{
    switch (view) {
    case AgendaView::day:
        return capitalizedFirst(formatSkeleton(locale, DateSkeleton::yMMMMEEEEd, anchor));
    case AgendaView::month:
        return capitalizedFirst(formatSkeleton(locale, DateSkeleton::yMMMM, anchor));
    default: {
        const DayRange r = range();
        return formatSkeleton(locale, DateSkeleton::MMMd, r.from) + u" - "_s
               + formatSkeleton(locale, DateSkeleton::yMMMd, r.to);
    }
    }
}

bool AgendaState::matchesMember(const AgendaItem& item) const
{
    if (!memberFilter)
        return true;
    // Deadlines carry no assignee for this purpose, so a member filter hides them, "nobody"
    // included.
    if (item.isDeadline())
        return false;
    const auto assignee = item.assigneeId();
    // Two optionals are compared, so an item without an assignee never equals a chosen member.
    return *memberFilter == kUnassigned ? !assignee.has_value() : assignee == memberFilter;
}

std::vector<AgendaItem> AgendaState::itemsOn(const std::vector<AgendaItem>& items, QDate day) const
{
    std::vector<AgendaItem> out;
    for (const AgendaItem& item : items)
        if (item.coversDay(day) && passesFilters(item))
            out.push_back(item);
    return out;
}

std::optional<std::int64_t> AgendaState::proposedAssignee() const
{
    // Member ids count from 1 here, which also excludes kUnassigned.
    if (memberFilter && *memberFilter >= 1)
        return memberFilter;
    return std::nullopt;
}

void sortItems(std::vector<AgendaItem>& items)
{
    std::stable_sort(items.begin(), items.end(), [](const AgendaItem& a, const AgendaItem& b) {
        if (a.start().date != b.start().date)
            return a.start().date < b.start().date;
        // Reached only when the dates are equal and the flags differ, so returning a's flag puts
        // the all-day one first.
        if (a.allDay() != b.allDay())
            return a.allDay();
        return a.start().minute < b.start().minute;
    });
}

namespace {

const Json& listAt(const Json& answer, std::string_view key, const Json& empty)
{
    const Json* v = json::at(answer, key);
    // Returns the caller's own `empty` object, so its address tells "no list" from a list that is
    // there but empty.
    if (json::absent(v))
        return empty;
    if (!v->is_array())
        throw RecordReadError("calendar: '" + std::string(key) + "' is not a list");
    return *v;
}

} // namespace

LoadedAgenda readCalendar(Json answer, const QString& zone, const WallTime& now)
{
    static const Json empty = Json::array();
    LoadedAgenda out;
    if (!answer.is_object())
        return out;
    // Checked first, then taken apart: each event and deadline moves into its item.
    const auto take = [&](std::string_view key) {
        std::vector<Json> elements;
        // The address test also keeps the non-const lookup below from adding a missing key to the
        // answer.
        if (&listAt(answer, key, empty) != &empty)
            for (Json& element : answer[std::string(key)]) {
                if (element.is_object())
                    elements.push_back(std::move(element));
                else
                    ++out.leftOut;
            }
        return elements;
    };
    std::vector<Json> events = take("events");
    std::vector<Json> deadlines = take("deadlines");
    std::vector<Json> members = take("members");
    out.items.reserve(events.size() + deadlines.size());
    const auto keep = [&](AgendaItem item) {
        if (item.startRead())
            out.items.push_back(std::move(item));
        else
            ++out.leftOut;
    };
    for (Json& e : events)
        keep(AgendaItem::event(std::move(e), zone, now));
    for (Json& d : deadlines)
        keep(AgendaItem::deadline(std::move(d), now));
    out.members = std::move(members);
    // Events were added before deadlines, and the stable sort keeps them so on ties.
    sortItems(out.items);
    return out;
}

} // namespace kv::agenda
