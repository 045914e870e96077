/*
 * Turns agenda items into plain positions, cells and rows for the agenda's views, without drawing
 * anything. For a day column, layoutDay() places the timed items side by side as fractions of the
 * column, blockRect() turns such a fraction into pixels, and slotAt() maps a vertical position
 * back to a time. The other functions fill month cells, the mini calendar and the team table. They
 * keep no state between calls, so each result depends only on the arguments.
 */
#include "features/agenda/logic/agenda_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kv::agenda {

using namespace Qt::StringLiterals;

namespace {

// An item clipped to the day being laid out; the sorting and column search work on these minutes,
// not on the item's own times.
struct Piece {
    AgendaItem item;
    int start = 0; // wall minutes from the day's midnight
    int end = 0;
    std::size_t order = 0;
};

} // namespace

// Lays out one day in a single pass over the pieces sorted by start. Pieces that overlap, directly
// or through others, form a cluster and share its column count. For 9:00–10:00, 9:30–11:00 and
// 10:00–10:30 the columns are 0, 1 and 0 again, and all three get a count of 2.
std::vector<Placed> layoutDay(QDate day, const std::vector<AgendaItem>& timedItems)
{
    const WallTime midnight{day, 0};
    std::vector<Piece> pieces;
    for (std::size_t i = 0; i < timedItems.size(); ++i) {
        const AgendaItem& item = timedItems[i];
        // Negative when the item began on an earlier day: 22:00 the evening before gives -120, and
        // the piece then starts at 0.
        const int rawStart = item.start().minutesSince(midnight);
        const int start = std::max(rawStart, 0);
        // An item without an end counts as one hour from its real start, not from the clipped one,
        // so 23:30 the evening before fills only 0 to 30.
        const int rawEnd = item.end() ? item.end()->minutesSince(midnight) : rawStart + 60;
        const int limit = std::min(rawEnd, kMinutesPerDay);
        // A piece left with no length gets 30 minutes, for example 10:00–10:00 becomes 600 to 630.
        // Every piece thus has a positive length, which the overlap tests below rely on.
        pieces.push_back({item, start, start < limit ? limit : start + 30, i});
    }
    // The column search needs ascending starts. At equal starts the longer piece comes first and
    // takes the column further left; full ties keep the input order.
    std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) {
        if (a.start != b.start)
            return a.start < b.start;
        return (a.end - a.start) > (b.end - b.start);
    });

    std::vector<Placed> result;
    std::vector<Placed> cluster;
    std::vector<int> columnEnds;
    // Where the cluster's last piece ends; read only while the cluster holds one.
    int latestEnd = 0;
    // The column count is known only once the cluster is complete, so its pieces wait here and
    // receive the count together.
    const auto flush = [&] {
        for (Placed& p : cluster) {
            p.columns = int(columnEnds.size());
            result.push_back(std::move(p));
        }
        cluster.clear();
        columnEnds.clear();
    };
    for (const Piece& piece : pieces) {
        // A piece that starts exactly when the cluster ends doesn't overlap it and opens a new
        // cluster.
        if (!cluster.empty() && piece.start >= latestEnd)
            flush();
        // Takes the leftmost column whose last piece has ended by this start; if there is none, a
        // new column is opened.
        const auto free =
            std::find_if(columnEnds.begin(), columnEnds.end(), [&](int end) { return end <= piece.start; });
        int column = 0;
        if (free != columnEnds.end()) {
            column = int(free - columnEnds.begin());
            *free = piece.end;
        } else {
            column = int(columnEnds.size());
            columnEnds.push_back(piece.end);
        }
        const double top = piece.start / 60.0 * grid::kHourHeight;
        // The gap is taken off after clamping, so the shortest block is kMinBlockHeight less
        // kBlockGap.
        const double height =
            std::clamp((piece.end - piece.start) / 60.0 * grid::kHourHeight, grid::kMinBlockHeight, grid::kDayHeight)
            - grid::kBlockGap;
        // A maximum, because an earlier long piece can outlast the ones that start after it.
        latestEnd = cluster.empty() ? piece.end : std::max(latestEnd, piece.end);
        cluster.push_back({piece.item, top, height, column, 1});
    }
    flush();
    return result;
}

// Expects columns to be at least 1, as layoutDay() delivers. With a width of 200 and two columns,
// column 0 gets left 1 and width 98, and column 1 gets left 101 and width 94; the last column
// leaves more room at the right edge.
BlockRect blockRect(const Placed& placed, double columnWidth)
{
    const double share = columnWidth / placed.columns;
    const bool last = placed.column == placed.columns - 1;
    return {placed.column * share + 1, share - (last ? 6 : 2)};
}

WallTime slotAt(QDate day, double y)
{
    const int minutes = int(std::floor(y / grid::kHourHeight * 60));
    // The integer division rounds down to the start of the slot; positions above or below the grid
    // end up in the first or last slot.
    const int slot = std::clamp(minutes / grid::kSlotMinutes * grid::kSlotMinutes, 0, grid::kLastSlot);
    return {day, slot};
}

double lineY(int minuteOfDay) { return minuteOfDay / 60.0 * grid::kHourHeight; }

// Returns the number of chips to show and the number of items left out. A height of 100 has room
// for 3: three items all show, while five give 2 chips and 3 left out, because one row is given up
// as soon as something doesn't fit. A cell too low for any row shows no chips and counts all its
// items as left out.
MonthCellFill monthCellFill(double cellHeight, int itemCount)
{
    const int capacity = std::clamp(int(std::floor((cellHeight - 32) / 20)), 0, 6);
    if (itemCount <= capacity)
        return {itemCount, 0};
    const int chips = std::max(capacity - 1, 0);
    return {chips, itemCount - chips};
}

// 42 days are enough for any month: at most 6 days before the 1st plus 31 make 37. The fixed
// length also keeps the grid the same size from month to month.
std::vector<QDate> sixWeeks(QDate month)
{
    const QDate first = mondayOf(firstOfMonth(month));
    std::vector<QDate> days;
    for (int i = 0; i < 42; ++i)
        days.push_back(first.addDays(i));
    return days;
}

std::vector<MiniCell> miniCalendar(const AgendaState& state, const std::vector<AgendaItem>& items, QDate today)
{
    const bool shadesRange =
        state.view == AgendaView::day || state.view == AgendaView::week || state.view == AgendaView::team;
    const DayRange range = state.range();
    std::vector<MiniCell> cells;
    for (const QDate& day : sixWeeks(state.miniMonth)) {
        MiniCell cell;
        cell.day = day;
        cell.today = day == today;
        cell.selected = day == state.selectedDay;
        cell.inRange = shadesRange && day >= range.from && day <= range.to;
        cell.inMonth = day.month() == state.miniMonth.month() && day.year() == state.miniMonth.year();
        // Today never gets a dot, even when items cover it.
        cell.dot = !cell.today && std::any_of(items.begin(), items.end(), [&](const AgendaItem& item) {
            return item.coversDay(day);
        });
        cells.push_back(cell);
    }
    return cells;
}

std::vector<Member> readMembers(const std::vector<Json>& members)
{
    std::vector<Member> out;
    for (const Json& m : members) {
        Member member;
        member.id = json::num_(json::at(m, "id")).toInt();
        // A missing name becomes empty, a string is decoded from UTF-8, and any other JSON value
        // is kept as its text.
        const Json* name = json::at(m, "name");
        member.name = json::absent(name)  ? QString()
                      : name->is_string() ? json::fromUtf8(name->get<std::string>())
                                          : json::textOf(name);
        member.email = json::strOrNull_(json::at(m, "email")).value_or(QString());
        const Json* me = json::at(m, "me");
        // Only a real JSON true counts; a missing value, a number or a string gives false.
        member.me = me != nullptr && me->is_boolean() && me->get<bool>();
        out.push_back(std::move(member));
    }
    return out;
}

Hue memberColour(std::int64_t id)
{
    static constexpr Hue kColours[] = {Hue::violet, Hue::sky,  Hue::emerald, Hue::amber,
                                       Hue::red,    Hue::pink, Hue::indigo,  Hue::teal};
    // The remainder is taken before the absolute value, so even the smallest 64-bit id can't
    // overflow. Id 10 gives index 2, emerald, and -3 gives index 3. Changing the order or length
    // of the table changes the colours members already have.
    return kColours[std::llabs(id % 8)];
}

std::vector<TeamRow> teamRows(const std::vector<Member>& members, std::optional<std::int64_t> memberFilter,
                              const QString& meText, const QString& unassignedText)
{
    std::vector<TeamRow> rows;
    for (const Member& m : members) {
        if (memberFilter && *memberFilter != m.id)
            continue;
        rows.push_back({m.id, m.me ? m.name + u" ("_s + meText + u')' : m.name});
    }
    // The row without a member comes last and appears when there is no filter or when the filter
    // is kUnassigned; filtering by one member leaves it out.
    if (!memberFilter || *memberFilter == kUnassigned)
        rows.push_back({std::nullopt, unassignedText});
    return rows;
}

std::vector<AgendaItem> teamCell(const std::vector<AgendaItem>& items, const TeamRow& row, QDate day)
{
    std::vector<AgendaItem> out;
    // Deadlines are left out, and an item spanning several days lands in the cell of each day it
    // covers. The unassigned row has an empty memberId, which equals only an empty assigneeId().
    for (const AgendaItem& item : items)
        if (!item.isDeadline() && item.coversDay(day) && item.assigneeId() == row.memberId)
            out.push_back(item);
    return out;
}

} // namespace kv::agenda
