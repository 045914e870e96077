#pragma once
// What the agenda screen shows and how it moves: the view, the day it is built around, the
// range of days each view asks the service for, the steps between periods, the filters that
// decide what a day lists, the order of the items and the reading of a load's answer.
#include <QDate>
#include <QLocale>
#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "features/agenda/logic/agenda_item.h"

namespace kv::agenda {

// In the order of the view switch.
enum class AgendaView { day, week, month, team, list };

struct DayRange {
    QDate from;
    QDate to; // included
    bool operator==(const DayRange&) const = default;
};

// The Monday on or before `day`: weeks start on Monday in every language.
QDate mondayOf(QDate day);
QDate firstOfMonth(QDate day);

// What the screen's state would not be without: the member filter's "nobody" value.
inline constexpr std::int64_t kUnassigned = -1;

struct AgendaState {
    AgendaView view = AgendaView::week;
    QDate anchor;
    QDate selectedDay;
    QDate miniMonth;
    bool showDeadlines = true;
    // None: the whole team; kUnassigned: only what nobody holds; else one member's id.
    std::optional<std::int64_t> memberFilter;
    QSet<QString> hiddenKinds;

    // A fresh screen on `today`.
    static AgendaState startingOn(QDate today, AgendaView view);

    DayRange range() const;
    // step -1 or +1: one period back or on.
    void shift(int step);
    void goToday(QDate today);
    void setView(AgendaView v);
    // Shows a given day (time grid headings, the mini calendar).
    void goTo(QDate day);
    // The mini calendar's own month steps, which leave the main view alone.
    void shiftMiniMonth(int step) { miniMonth = firstOfMonth(miniMonth).addMonths(step); }

    // The name of the shown period in `locale`'s language.
    QString title(const QLocale& locale) const;

    bool matchesMember(const AgendaItem& item) const;
    // Whether the filters let `item` through on the days it covers: its member, its kind.
    bool passesFilters(const AgendaItem& item) const
    {
        return matchesMember(item) && (hiddenKinds.isEmpty() || !hiddenKinds.contains(item.kind()));
    }
    // The items of `items` that `day` lists: covering it, passing the member filter and of
    // a kind that is not hidden, in the order of `items`.
    std::vector<AgendaItem> itemsOn(const std::vector<AgendaItem>& items, QDate day) const;
    // The assignee a new event is proposed with: the filtered member, never "nobody".
    std::optional<std::int64_t> proposedAssignee() const;
};

// Date first, then the all-day items of that date, then by start. Stable, so that items
// equal on all three keep the service's order.
void sortItems(std::vector<AgendaItem>& items);

struct LoadedAgenda {
    std::vector<AgendaItem> items; // sorted
    std::vector<Json> members;
    // Elements left out: not an object, or an event or deadline whose start cannot be read
    // (never drawn at a time it does not have).
    int leftOut = 0;
};

// Reads a calendar answer: events then deadlines, sorted. A key holding something other than
// a list throws RecordReadError; an element that cannot be read is left out and counted, the
// rest shows; an answer that is not an object reads as empty.
LoadedAgenda readCalendar(Json answer, const QString& zone, const WallTime& now);

} // namespace kv::agenda
