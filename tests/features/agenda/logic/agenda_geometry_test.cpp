/*
 * Checks the agenda's geometry with fixed numbers: the blocks of a day, the slot under a click,
 * the fill of a month cell, the marks of the mini calendar, and the colours, rows and cells of the
 * team view. Items are written as JSON or wall times, read in the Brussels zone, laid out, and
 * compared with tables of expected values. In the day view a minute is 0.8 px, so an hour is 48 px
 * and a day 1152 px, and a block is drawn 2 px shorter than its time. The fixtures that build
 * items run on London time, so a reading in the machine's zone would move the results.
 */
#include <gtest/gtest.h>

#include <limits>

#include "agenda_fixture.h"
#include "features/agenda/logic/agenda_geometry.h"

using namespace kv::agenda;
using namespace kvtest;
using namespace Qt::StringLiterals;

namespace {

class DayLayoutTest : public LondonMachineTest {};

// What one block should come to: left and width depend on the column width handed to blockRect,
// while top and height are set by layoutDay alone.
struct Block {
    const char* title;
    double left;
    double width;
    double top;
    double height;
    int column;
    int columns;
};

// Compares by position, so the order layoutDay returns is part of the check. The sizes are
// asserted first because the loop indexes both lists; a mismatch leaves this helper but not the
// calling test.
void expectBlocks(const std::vector<Placed>& placed, const std::vector<Block>& expected, double width = 200)
{
    ASSERT_EQ(placed.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Block& e = expected[i];
        const Placed& p = placed[i];
        const BlockRect rect = blockRect(p, width);
        EXPECT_EQ(p.item.title().toStdString(), e.title);
        EXPECT_DOUBLE_EQ(rect.left, e.left) << e.title;
        EXPECT_DOUBLE_EQ(rect.width, e.width) << e.title;
        EXPECT_DOUBLE_EQ(p.top, e.top) << e.title;
        EXPECT_DOUBLE_EQ(p.height, e.height) << e.title;
        EXPECT_EQ(p.column, e.column) << e.title;
        EXPECT_EQ(p.columns, e.columns) << e.title;
    }
}

// Without an end the string stays empty and timed() writes no ends_at, which makes an open item
// and not one of zero length.
AgendaItem at(const char* title, const char* from, const char* to = nullptr)
{
    return timed(QString::fromLatin1(title), QString::fromLatin1(from), to ? QString::fromLatin1(to) : QString());
}

// At a width of 200 two columns get 100 each. The left one starts at 1 and is 98 wide; the last
// starts at 101 and is 94 wide, giving up 6 px where the other gives up 2. D stands alone, so it
// is 200 - 6 = 194 wide. For A, 09:00 is minute 540: 540 * 0.8 = 432, and its hour is 48 - 2 = 46
// high.
TEST_F(DayLayoutTest, ClustersShareTheColumnWidth)
{
    const QDate day(2024, 10, 15);
    // A and C share column 0 (A ends as C starts); D starts at the cluster's end and opens
    // a cluster of its own.
    expectBlocks(layoutDay(day, {at("A", "2024-10-15T09:00:00", "2024-10-15T10:00:00"),
                                 at("B", "2024-10-15T09:30:00", "2024-10-15T10:30:00"),
                                 at("C", "2024-10-15T10:00:00", "2024-10-15T11:00:00"),
                                 at("D", "2024-10-15T11:00:00", "2024-10-15T11:30:00")}),
                 {{"A", 1, 98, 432, 46, 0, 2},
                  {"B", 101, 94, 456, 46, 1, 2},
                  {"C", 1, 98, 480, 46, 0, 2},
                  {"D", 1, 194, 528, 22, 0, 1}});
    // Equal starts: the longer one first, whatever the input order.
    expectBlocks(layoutDay(day, {at("short", "2024-10-15T09:00:00", "2024-10-15T09:30:00"),
                                 at("long", "2024-10-15T09:00:00", "2024-10-15T11:00:00")}),
                 {{"long", 1, 98, 432, 94, 0, 2}, {"short", 101, 94, 432, 22, 1, 2}});
}

TEST_F(DayLayoutTest, ClipsToTheDayAndGivesShortOrOpenItemsAHeight)
{
    // Ninety minutes split by midnight: the 15th holds 30 of them from minute 1410, so top 1410 *
    // 0.8 = 1128 and height 24 - 2 = 22; the 16th holds 60 from the top, so 48 - 2 = 46.
    const AgendaItem overnight = at("overnight", "2024-10-15T23:30:00", "2024-10-16T01:00:00");
    struct C {
        const char* name;
        QDate day;
        AgendaItem item;
        double top;
        // The 2 px come off after the minimum of 20, hence 18 for ten minutes. An end before the
        // start, or one at the very start of the day shown, gets half an hour: 24 - 2 = 22.
        double height;
    } cases[] = {
        {"first day of 23:30-01:00", QDate(2024, 10, 15), overnight, 1128, 22},
        {"second day of 23:30-01:00", QDate(2024, 10, 16), overnight, 0, 46},
        // an hour from 23:45 is cut at midnight: 15 minutes, 12 px, raised to 20
        {"23:45 without end", QDate(2024, 10, 15), at("open", "2024-10-15T23:45:00"), 1140, 18},
        {"whole day", QDate(2024, 10, 15), at("day", "2024-10-15T00:00:00", "2024-10-16T00:00:00"), 0, 1150},
        {"three days, middle", QDate(2024, 10, 16), at("long", "2024-10-15T12:00:00", "2024-10-17T12:00:00"), 0, 1150},
        {"ten minutes", QDate(2024, 10, 15), at("short", "2024-10-15T10:00:00", "2024-10-15T10:10:00"), 480, 18},
        {"end before start", QDate(2024, 10, 15), at("back", "2024-10-15T10:00:00", "2024-10-15T09:00:00"), 480, 22},
        {"ends at the day's start", QDate(2024, 10, 16), at("mid", "2024-10-15T20:00:00", "2024-10-16T00:00:00"), 0,
         22},
    };
    for (const auto& c : cases) {
        const auto placed = layoutDay(c.day, {c.item});
        // Each item must be placed on its day, even the one that just touches it at midnight; the
        // assertion also guards the indexing that follows.
        ASSERT_EQ(placed.size(), 1u) << c.name;
        EXPECT_DOUBLE_EQ(placed[0].top, c.top) << c.name;
        EXPECT_DOUBLE_EQ(placed[0].height, c.height) << c.name;
        // the block keeps the event's own times for its text
        EXPECT_EQ(placed[0].item.start(), c.item.start()) << c.name;
    }
}

// The days the clocks change: blocks sit where the clocks show their times, and the day runs
// to the next midnight, 24 wall hours, although 23 or 25 hours pass.
TEST_F(DayLayoutTest, ClockChangeDaysUseWallMinutes)
{
    // For the gap case, 01:30 is minute 90 and 03:30 minute 210: top 90 * 0.8 = 72, height 120 *
    // 0.8 - 2 = 94. Measured in elapsed time it would be 46. The autumn whole day lasts 25 hours
    // and still measures 1150.
    struct C {
        const char* name;
        QDate day;
        AgendaItem item;
        double top;
        double height;
    } cases[] = {
        // 08:00Z is 10:00 in summer time, on the day that lost an hour
        {"spring 10:00-11:00", QDate(2025, 3, 30), at("spring", "2025-03-30T08:00:00Z", "2025-03-30T09:00:00Z"), 480,
         46},
        // 00:30Z is 01:30, 01:30Z is 03:30: two wall hours, one hour passed
        {"spring across the gap", QDate(2025, 3, 30), at("gap", "2025-03-30T00:30:00Z", "2025-03-30T01:30:00Z"), 72,
         94},
        // 09:00Z is 10:00 in winter time, on the day that gained an hour
        {"autumn 10:00-11:00", QDate(2025, 10, 26), at("autumn", "2025-10-26T09:00:00Z", "2025-10-26T10:00:00Z"), 480,
         46},
        // 22:00Z is 23:00: the last hour is still on the day
        {"autumn last hour", QDate(2025, 10, 26), at("last", "2025-10-26T22:00:00Z", "2025-10-26T23:00:00Z"), 1104, 46},
        {"autumn whole day", QDate(2025, 10, 26), at("all", "2025-10-25T22:00:00Z", "2025-10-26T23:00:00Z"), 0, 1150},
    };
    for (const auto& c : cases) {
        const auto placed = layoutDay(c.day, {c.item});
        ASSERT_EQ(placed.size(), 1u) << c.name;
        EXPECT_DOUBLE_EQ(placed[0].top, c.top) << c.name;
        EXPECT_DOUBLE_EQ(placed[0].height, c.height) << c.name;
    }
    // A click on the 10:00 line makes a 10:00 slot, and the now line of 10:00 meets the block.
    EXPECT_EQ(slotAt(QDate(2025, 3, 30), 480), (WallTime{QDate(2025, 3, 30), 600}));
    // lineY and slotAt must use the same scale as the blocks: minute 600 * 0.8 = 480, and a click
    // at 480 gives minute 600 back.
    EXPECT_DOUBLE_EQ(lineY(600), 480);
}

// Half an hour is 24 px and a click is rounded down: 100 / 24 is 4 whole slots, so minute 120.
// Positions outside the day are held to its first and last slot, so -5 gives 0 and 1200 gives
// 1410, which is 23:30.
TEST(AgendaSlots, AClickTakesItsHalfHour)
{
    const QDate day(2024, 10, 15);
    struct C {
        double y;
        int minute;
    } cases[] = {{0, 0}, {23.9, 0}, {24, 30}, {100, 120}, {1128, 1410}, {1151.9, 1410}, {1200, 1410}, {-5, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(slotAt(day, c.y), (WallTime{day, c.minute})) << c.y;
}

// The first number is the items shown, the second those left over, and together they make the
// count. When not all fit, one line goes to the leftover count: a 140 px cell takes 5 items whole,
// but of 6 it shows 4 and leaves 2. One item needs 52 px, and at 400 px the limit is 6 lines.
TEST(AgendaMonth, CellCapacityAndSixWeeks)
{
    struct C {
        double height;
        int items;
        MonthCellFill fill;
    } cases[] = {
        {140, 5, {5, 0}}, {140, 6, {4, 2}}, {140, 0, {0, 0}}, {51, 1, {0, 1}},  {51, 3, {0, 3}},
        {52, 1, {1, 0}},  {20, 2, {0, 2}},  {400, 7, {5, 2}}, {400, 6, {6, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(monthCellFill(c.height, c.items), c.fill) << c.height << " " << c.items;

    // The grid starts on the Monday on or before the 1st, so a month that starts on a Monday keeps
    // the 1st as its first cell. October and March contain a clock change, which must neither skip
    // nor repeat a day.
    for (const QDate month : {QDate(2024, 4, 1), QDate(2024, 9, 1), QDate(2024, 10, 1), QDate(2025, 3, 1)}) {
        const auto days = sixWeeks(month);
        ASSERT_EQ(days.size(), 42u);
        EXPECT_EQ(days.front().dayOfWeek(), 1);
        EXPECT_LE(days.front(), month);
        EXPECT_GT(days.front().addDays(7), month);
        for (std::size_t i = 1; i < days.size(); ++i)
            EXPECT_EQ(days[i - 1].daysTo(days[i]), 1);
    }
}

class MiniCalendarTest : public LondonMachineTest {};

TEST_F(MiniCalendarTest, MarksTodaySelectionRangeAndDots)
{
    // The week view of the 15th gives the range 14 to 20 October. The filter and the hidden kind
    // below would remove both events if they counted.
    AgendaState s = AgendaState::startingOn(QDate(2024, 10, 15), AgendaView::week);
    s.selectedDay = QDate(2024, 10, 16);
    s.memberFilter = 99; // the dots ignore the filters
    s.hiddenKinds = {u"call"_s};
    const std::vector<AgendaItem> items{
        event(R"({"kind":"call","starts_at":"2024-10-15T09:00:00"})"),
        event(R"({"kind":"call","starts_at":"2024-10-22T09:00:00","ends_at":"2024-10-23T09:00:00"})"),
    };
    const auto cells = miniCalendar(s, items, QDate(2024, 10, 15));
    ASSERT_EQ(cells.size(), 42u);
    // 1 October 2024 is a Tuesday, so the grid begins the day before.
    EXPECT_EQ(cells.front().day, QDate(2024, 9, 30));
    // Indexes by the distance from the first cell, so it holds only for days within the grid.
    const auto cell = [&](QDate d) { return cells[std::size_t(QDate(2024, 9, 30).daysTo(d))]; };
    // The flags after the day are today, selected, in range, in month and dot. The 15th has an
    // event and yet carries no dot, while the 22nd and 23rd each get one from the single event
    // that spans them.
    EXPECT_EQ(cell(QDate(2024, 10, 15)), (MiniCell{QDate(2024, 10, 15), true, false, true, true, false}));
    EXPECT_EQ(cell(QDate(2024, 10, 16)), (MiniCell{QDate(2024, 10, 16), false, true, true, true, false}));
    EXPECT_EQ(cell(QDate(2024, 10, 22)), (MiniCell{QDate(2024, 10, 22), false, false, false, true, true}));
    EXPECT_TRUE(cell(QDate(2024, 10, 23)).dot);
    EXPECT_FALSE(cell(QDate(2024, 9, 30)).inMonth);

    s.setView(AgendaView::month); // the month view shades no range
    for (const MiniCell& c : miniCalendar(s, items, QDate(2024, 10, 15)))
        EXPECT_FALSE(c.inRange);

    // The grid follows miniMonth, not the anchor, which is still in October.
    s.miniMonth = QDate(2024, 4, 1); // the 1st a Monday: the first cell
    EXPECT_EQ(miniCalendar(s, items, QDate(2024, 10, 15)).front().day, QDate(2024, 4, 1));
}

// Ids eight apart share a colour and the sign does not count: 3, 11 and -3 agree. The smallest
// 64-bit number has no positive counterpart, so a plain absolute value would overflow; its size,
// 2^63, is a multiple of 8 and so takes the colour of 0.
TEST(AgendaMembers, ColoursAndTeamRows)
{
    struct C {
        std::int64_t id;
        const char* colour;
    } colours[] = {
        {3, "#F59E0B"},  {11, "#F59E0B"}, {-3, "#F59E0B"}, {8, "#7C3AED"},
        {-1, "#0EA5E9"}, {0, "#7C3AED"},  {-9, "#0EA5E9"}, {std::numeric_limits<std::int64_t>::min(), "#7C3AED"}};
    for (const auto& c : colours)
        EXPECT_EQ(kv::hueText(memberColour(c.id)).toStdString(), c.colour) << c.id;

    // The reader is lenient about types: 9.0 becomes the id 9, the number 42 becomes the name
    // "42", and a missing name stays empty without dropping the member.
    const auto members = readMembers({jsonOf(R"({"id":7,"name":"Ann","email":"ann@firm.be","me":true})"),
                                      jsonOf(R"({"id":9.0,"name":42})"), jsonOf(R"({"id":12})")});
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[1].id, 9);
    EXPECT_EQ(members[1].name, u"42");
    EXPECT_FALSE(members[1].me);

    // Flattens the rows to id:label pairs, with a dash for the row that has no member, so that
    // order and content are compared at once.
    const auto labels = [&](std::optional<std::int64_t> filter) {
        QStringList out;
        for (const TeamRow& row : teamRows(members, filter, u"moi"_s, u"Non attribué"_s))
            out << (row.memberId ? QString::number(*row.memberId) : u"-"_s) + u':' + row.label;
        return out.join(u'|').toStdString();
    };
    // Without a filter the unassigned row comes last, after the members in their given order.
    EXPECT_EQ(labels(std::nullopt), "7:Ann (moi)|9:42|12:|-:Non attribué");
    EXPECT_EQ(labels(9), "9:42");
    EXPECT_EQ(labels(kUnassigned), "-:Non attribué");
    EXPECT_EQ(labels(5), ""); // a member no longer listed
}

class TeamCellTest : public LondonMachineTest {};

// teamCell is given no agenda state, so hidden kinds cannot reach it. An event shows on each day
// it covers, here the 19th to the 21st, and one assigned to an id outside the rows does not fall
// into the unassigned row.
TEST_F(TeamCellTest, HoldsTheRowsEventsOfTheDayWhateverTheKindFilter)
{
    const std::vector<AgendaItem> items{
        event(
            R"({"title":"weekend","kind":"call","starts_at":"2024-10-19T20:00:00","ends_at":"2024-10-21T09:00:00","assigned_to":{"id":7}})"),
        event(R"({"title":"stranger","starts_at":"2024-10-19T10:00:00","assigned_to":{"id":44}})"),
        event(R"({"title":"free","starts_at":"2024-10-19T10:00:00"})"),
        deadline(R"({"label":"TVA","due_on":"2024-10-19"})"),
    };
    const TeamRow ann{7, u"Ann"_s};
    const TeamRow nobody{std::nullopt, u"-"_s};
    const auto titles = [&](const TeamRow& row, QDate day) {
        QStringList out;
        for (const AgendaItem& item : teamCell(items, row, day))
            out << item.title();
        return out.join(u',').toStdString();
    };
    EXPECT_EQ(titles(ann, QDate(2024, 10, 19)), "weekend");
    EXPECT_EQ(titles(ann, QDate(2024, 10, 20)), "weekend");
    EXPECT_EQ(titles(ann, QDate(2024, 10, 21)), "weekend");
    EXPECT_EQ(titles(ann, QDate(2024, 10, 22)), "");
    EXPECT_EQ(titles(nobody, QDate(2024, 10, 19)), "free"); // never the deadline
}

} // namespace
