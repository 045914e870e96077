/*
 * Checks the agenda's state and the reading of a whole answer: the days each view asks for, how
 * steps and jumps move the anchor, selected day and mini calendar, the period's title in several
 * languages, the filters, and the order of loaded items. The range and title follow from the view
 * and the anchor; the selected day is kept apart so that a change of view can return to it. The
 * tests that build events run on a machine pinned to London time, while the calendar itself is
 * read in the Brussels zone.
 */
#include <gtest/gtest.h>

#include "agenda_fixture.h"
#include "features/agenda/logic/agenda_state.h"

using namespace kv::agenda;
using namespace kvtest;
using namespace Qt::StringLiterals;

namespace {

// The anchor is set again after startingOn so that the state holds exactly the table's day,
// whatever the start made of it.
AgendaState on(AgendaView view, QDate anchor)
{
    AgendaState s = AgendaState::startingOn(anchor, view);
    s.anchor = anchor;
    return s;
}

// Ranges include both ends. A month asks for the 42 days of its grid, so 1 April to 12 May; a list
// asks for 60 days from its anchor, so 1 March to 29 April. Week and team run from Monday to
// Sunday, and a Sunday belongs to the week that ends on it.
TEST(AgendaRange, EachViewAsksForItsDays)
{
    struct C {
        AgendaView view;
        QDate anchor;
        DayRange range;
    } cases[] = {
        {AgendaView::month, QDate(2024, 4, 1), {QDate(2024, 4, 1), QDate(2024, 5, 12)}},     // the 1st a Monday
        {AgendaView::month, QDate(2024, 9, 1), {QDate(2024, 8, 26), QDate(2024, 10, 6)}},    // the 1st a Sunday
        {AgendaView::week, QDate(2024, 10, 20), {QDate(2024, 10, 14), QDate(2024, 10, 20)}}, // a Sunday
        {AgendaView::team, QDate(2024, 10, 14), {QDate(2024, 10, 14), QDate(2024, 10, 20)}},
        {AgendaView::day, QDate(2024, 10, 27), {QDate(2024, 10, 27), QDate(2024, 10, 27)}},
        {AgendaView::list, QDate(2024, 3, 1), {QDate(2024, 3, 1), QDate(2024, 4, 29)}},
        // the clocks change inside: still 42 whole days
        {AgendaView::month, QDate(2024, 10, 1), {QDate(2024, 9, 30), QDate(2024, 11, 10)}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(on(c.view, c.anchor).range(), c.range) << c.anchor.toString(Qt::ISODate).toStdString();
}

// Day and week steps carry the selected day along. A month step selects the 1st of the new month,
// so 20 January becomes 1 February and no day number can overrun a shorter month. The list moves
// by its own 60 days, so the next page starts the day after the last one ended.
TEST(AgendaRange, StepsMoveByCalendarPeriods)
{
    struct C {
        AgendaView view;
        QDate anchor;
        QDate selected;
        int step;
        QDate newAnchor;
        QDate newSelected;
    } cases[] = {
        {AgendaView::day, QDate(2024, 10, 27), QDate(2024, 10, 27), 1, QDate(2024, 10, 28), QDate(2024, 10, 28)},
        {AgendaView::day, QDate(2025, 3, 31), QDate(2025, 3, 31), -1, QDate(2025, 3, 30), QDate(2025, 3, 30)},
        {AgendaView::week, QDate(2024, 10, 23), QDate(2024, 10, 23), 1, QDate(2024, 10, 30), QDate(2024, 10, 30)},
        {AgendaView::team, QDate(2024, 10, 23), QDate(2024, 10, 23), -1, QDate(2024, 10, 16), QDate(2024, 10, 16)},
        {AgendaView::month, QDate(2025, 1, 1), QDate(2025, 1, 20), 1, QDate(2025, 2, 1), QDate(2025, 2, 1)},
        {AgendaView::month, QDate(2024, 12, 1), QDate(2024, 12, 3), 1, QDate(2025, 1, 1), QDate(2025, 1, 1)},
        {AgendaView::month, QDate(2025, 1, 1), QDate(2025, 1, 3), -1, QDate(2024, 12, 1), QDate(2024, 12, 1)},
        // the list leaves the selected day where it was
        {AgendaView::list, QDate(2024, 3, 1), QDate(2024, 3, 5), 1, QDate(2024, 4, 30), QDate(2024, 3, 5)},
    };
    for (const auto& c : cases) {
        AgendaState s = on(c.view, c.anchor);
        s.selectedDay = c.selected;
        s.shift(c.step);
        EXPECT_EQ(s.anchor, c.newAnchor) << c.anchor.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(s.selectedDay, c.newSelected) << c.anchor.toString(Qt::ISODate).toStdString();
        // In each of these steps the mini calendar follows the anchor's month, even in the list,
        // where the selected day stays behind.
        EXPECT_EQ(s.miniMonth, firstOfMonth(c.newAnchor));
    }
}

TEST(AgendaRange, ViewChangesTodayAndGoToKeepTheSelectedDay)
{
    AgendaState s = on(AgendaView::month, QDate(2025, 1, 1));
    // The step selects 1 February, a Saturday. The week view is built around that day, which is
    // why its range starts in January.
    s.shift(1);
    s.setView(AgendaView::week);
    EXPECT_EQ(s.range(), (DayRange{QDate(2025, 1, 27), QDate(2025, 2, 2)})); // the week of 1 February

    s.miniMonth = QDate(2025, 6, 1);
    s.setView(AgendaView::month);
    // Going back to the month view returns the anchor to the 1st of the selected day's month.
    EXPECT_EQ(s.anchor, QDate(2025, 2, 1));
    EXPECT_EQ(s.miniMonth, QDate(2025, 6, 1)); // a view change leaves the mini calendar

    // In the month view a jump keeps the exact day as selected, while the anchor goes to the 1st.
    s.goTo(QDate(2025, 3, 19));
    EXPECT_EQ(s.anchor, QDate(2025, 3, 1));
    EXPECT_EQ(s.selectedDay, QDate(2025, 3, 19));

    s.goToday(QDate(2024, 10, 15));
    EXPECT_EQ(s.anchor, QDate(2024, 10, 1));
    s.setView(AgendaView::day);
    // The same call in the day view anchors on the day itself; the mini calendar goes to its month
    // in both views.
    s.goToday(QDate(2024, 10, 16));
    EXPECT_EQ(s.anchor, QDate(2024, 10, 16));
    EXPECT_EQ(s.miniMonth, QDate(2024, 10, 1));

    // Ten months back from October 2024 crosses the year's start. The main view must not move, as
    // paging the mini calendar is only a look elsewhere.
    s.shiftMiniMonth(-10);
    EXPECT_EQ(s.miniMonth, QDate(2023, 12, 1));
    EXPECT_EQ(s.anchor, QDate(2024, 10, 16));
}

// A range carries just the year of its last day, as the week from 30 December to 5 January shows.
// French and Dutch write day and month names in lower case, so the capital at the start of "Mardi"
// and "Octobre" is put there by title().
TEST(AgendaTitle, NamesThePeriodInEachLanguage)
{
    struct C {
        AgendaView view;
        QDate anchor;
        const char* tag;
        const char* title;
    } cases[] = {
        {AgendaView::week, QDate(2024, 10, 20), "en", "Oct 14 - Oct 20, 2024"},
        {AgendaView::week, QDate(2024, 10, 20), "fr_BE", "14 oct. - 20 oct. 2024"},
        {AgendaView::team, QDate(2024, 12, 31), "de", "30. Dez. - 5. Jan. 2025"},
        {AgendaView::list, QDate(2024, 3, 1), "nl_BE", "1 mrt. - 29 apr. 2024"},
        {AgendaView::day, QDate(2024, 10, 15), "fr_BE", "Mardi 15 octobre 2024"},
        {AgendaView::day, QDate(2024, 10, 15), "nl_BE", "Dinsdag 15 oktober 2024"},
        {AgendaView::month, QDate(2024, 10, 1), "fr_BE", "Octobre 2024"},
        {AgendaView::month, QDate(2024, 10, 1), "en", "October 2024"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(on(c.view, c.anchor).title(QLocale(QString::fromLatin1(c.tag))).toStdString(), c.title);
}

class AgendaFilterTest : public LondonMachineTest {};

// A member filter drops deadlines, which have no assignee, and so does the filter for unassigned
// items. An assignee object without an id counts as unassigned. Hidden kinds work apart from the
// member filter, with "deadline" as a kind like the others.
TEST_F(AgendaFilterTest, MemberFilterAndHiddenKinds)
{
    const std::vector<AgendaItem> items{
        event(R"({"title":"ann","starts_at":"2024-10-15T09:00:00","assigned_to":{"id":12,"name":"Ann"}})"),
        event(R"({"title":"bob","kind":"call","starts_at":"2024-10-15T10:00:00","assigned_to":{"id":7}})"),
        event(R"({"title":"nobody","starts_at":"2024-10-15T11:00:00"})"),
        event(R"({"title":"object without id","starts_at":"2024-10-15T12:00:00","assigned_to":{"name":"Gone"}})"),
        deadline(R"({"label":"TVA","due_on":"2024-10-15"})"),
    };
    struct C {
        std::optional<std::int64_t> filter;
        QSet<QString> hidden;
        const char* titles;
    } cases[] = {
        {std::nullopt, {}, "ann,bob,nobody,object without id,TVA"},
        {kUnassigned, {}, "nobody,object without id"},
        {12, {}, "ann"},
        {99, {}, ""},
        {std::nullopt, {u"call"_s}, "ann,nobody,object without id,TVA"},
        {std::nullopt, {u"deadline"_s}, "ann,bob,nobody,object without id"},
    };
    for (const auto& c : cases) {
        AgendaState s = AgendaState::startingOn(QDate(2024, 10, 15), AgendaView::week);
        s.memberFilter = c.filter;
        s.hiddenKinds = c.hidden;
        QStringList titles;
        for (const AgendaItem& item : s.itemsOn(items, QDate(2024, 10, 15)))
            titles << item.title();
        EXPECT_EQ(titles.join(u',').toStdString(), c.titles);
        // These items have no end, so none may spill over into the next day.
        EXPECT_TRUE(s.itemsOn(items, QDate(2024, 10, 16)).empty());
    }
    // A new item is proposed to the filtered member if the filter names one; no filter, the
    // unassigned filter and the id 0 all propose nobody.
    AgendaState s = AgendaState::startingOn(QDate(2024, 10, 15), AgendaView::week);
    for (const auto& [filter, proposed] :
         std::vector<std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>>>{
             {std::nullopt, std::nullopt}, {kUnassigned, std::nullopt}, {12, 12}, {0, std::nullopt}}) {
        s.memberFilter = filter;
        EXPECT_EQ(s.proposedAssignee(), proposed);
    }
}

TEST_F(AgendaFilterTest, ReadsAnAnswerInOrder)
{
    // The events are out of order on purpose. The result must sort by day, then put all-day items
    // and deadlines before timed ones, then go by start time.
    const kv::Json answer = jsonOf(R"({
        "events":[
          {"title":"08:00","starts_at":"2024-10-15T06:00:00Z"},
          {"title":"next day","starts_at":"2024-10-16T05:00:00Z"},
          {"title":"all day","starts_at":"2024-10-15T00:00:00","all_day":true},
          {"title":"07:00","starts_at":"2024-10-15T05:00:00Z"},
          {"title":"late","starts_at":"2024-10-14T23:30:00Z"}],
        "deadlines":[{"label":"TVA","due_on":"2024-10-15"}],
        "members":[{"id":1,"name":"Ann","me":true}]})");
    const LoadedAgenda loaded = readCalendar(answer, kBrussels, kNow);
    QStringList titles;
    for (const AgendaItem& item : loaded.items)
        titles << item.title();
    // 23:30Z is 01:30 in Brussels: the 15th, after the all-day items of that day
    EXPECT_EQ(titles.join(u',').toStdString(), "all day,TVA,late,07:00,08:00,next day");
    ASSERT_EQ(loaded.members.size(), 1u);

    // An answer that is not an object, or whose lists are null, reads as empty. A list of the
    // wrong type throws instead, so that a malformed answer is not taken for a week without
    // events.
    EXPECT_TRUE(readCalendar(jsonOf(R"([1,2])"), kBrussels, kNow).items.empty());
    EXPECT_EQ(readCalendar(jsonOf(R"({"events":null,"deadlines":null})"), kBrussels, kNow).items.size(), 0u);
    for (const char* broken : {R"({"events":{}})", R"({"deadlines":{}})", R"({"members":"x"})"})
        EXPECT_THROW(readCalendar(jsonOf(broken), kBrussels, kNow), kv::RecordReadError) << broken;

    // What cannot be read is left out and counted; the rest of the week shows, and nothing is
    // drawn at a time it does not have.
    struct Case {
        const char* answer;
        const char* shown;
        int leftOut;
    };
    // Read alone, an event without a usable start falls back to now; readCalendar must not let
    // that through, so it leaves the item out. Entries that are not objects count too: 1, "x" and
    // the null deadline make 3.
    const Case cases[] = {
        {R"({"events":[{"title":"a"}]})", "", 1},
        {R"({"events":[{"title":"a","starts_at":"soon"},{"title":"b","starts_at":"2024-10-15T06:00:00Z"}]})", "b", 1},
        {R"({"events":[1,"x",{"title":"b","starts_at":"2024-10-15T06:00:00Z"}],"deadlines":[null]})", "b", 3},
        {R"({"deadlines":[{"label":"TVA","due_on":"15/10/2024"},{"label":"ISOC","due_on":"2024-10-15"}]})", "ISOC",
         1},
    };
    for (const Case& c : cases) {
        const LoadedAgenda read = readCalendar(jsonOf(c.answer), kBrussels, kNow);
        QStringList shown;
        for (const AgendaItem& item : read.items)
            shown << item.title();
        // Both are compared because an item dropped without being counted would otherwise go
        // unnoticed.
        EXPECT_EQ(shown.join(u',').toStdString(), c.shown) << c.answer;
        EXPECT_EQ(read.leftOut, c.leftOut) << c.answer;
    }
}

} // namespace
