#pragma once
// Where the agenda's painted views put things: the blocks of a day of the time grid, the
// slot a click lands in, the chips a month cell holds, the mini calendar's cells, the team
// schedule's rows and each member's colour. All in logical pixels and wall-clock minutes.
#include <QDate>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "features/agenda/logic/agenda_state.h"
#include "util/hue.h"

namespace kv::agenda {

namespace grid {
inline constexpr double kHourHeight = 48;
inline constexpr double kDayHeight = 24 * kHourHeight;
inline constexpr double kMinBlockHeight = 20;
inline constexpr double kBlockGap = 2;
inline constexpr int kGutter = 58;
inline constexpr int kSpacer = 10;
inline constexpr int kSlotMinutes = 30;
inline constexpr int kLastSlot = 1410;
inline constexpr int kInitialScroll = 360;
inline constexpr double kCompactBelow = 40;
inline constexpr double kTwoLineTitleAbove = 70;
inline constexpr double kCompanyLineAbove = 64;
} // namespace grid

// One block of a day of the time grid.
struct Placed {
    AgendaItem item;
    double top = 0;    // from the day's midnight line
    double height = 0; // the gap under it already taken off
    int column = 0;
    int columns = 1;
};

// The timed items of `day` (in the order of the screen's items) as blocks side by side where
// they overlap. Everything is measured in wall-clock minutes from the day's midnight, so on
// the days the clocks change a block still sits at the time it shows and the day still ends
// at the next midnight.
std::vector<Placed> layoutDay(QDate day, const std::vector<AgendaItem>& timedItems);

struct BlockRect {
    double left = 0;
    double width = 0;
    bool operator==(const BlockRect&) const = default;
};
// A block's horizontal place in a day column `columnWidth` wide.
BlockRect blockRect(const Placed& placed, double columnWidth);

// The half hour a click `y` pixels down a day column starts.
WallTime slotAt(QDate day, double y);
// Where the line of a wall time sits in the day body.
double lineY(int minuteOfDay);

// What a month cell `cellHeight` high shows of `itemCount` items: the first `chips` as
// chips, then "+more" when more is not zero.
struct MonthCellFill {
    int chips = 0;
    int more = 0;
    bool operator==(const MonthCellFill&) const = default;
};
MonthCellFill monthCellFill(double cellHeight, int itemCount);

// The 42 consecutive days of a six-week grid whose first row holds the first of `month`.
std::vector<QDate> sixWeeks(QDate month);

struct MiniCell {
    QDate day;
    bool today = false;
    bool selected = false;
    bool inRange = false; // shaded: within the shown range of a day, week or team view
    bool inMonth = false;
    bool dot = false; // something covers the day (whatever the filters), not on today
    bool operator==(const MiniCell&) const = default;
};
std::vector<MiniCell> miniCalendar(const AgendaState& state, const std::vector<AgendaItem>& items, QDate today);

// A member of the firm's team as the calendar answer lists them.
struct Member {
    std::int64_t id = 0;
    QString name;
    QString email;
    bool me = false;
};
std::vector<Member> readMembers(const std::vector<Json>& members);

// A member's colour, by the id's absolute value modulo 8.
Hue memberColour(std::int64_t id);

// A row of the team schedule: a member, or nobody (the unassigned row).
struct TeamRow {
    std::optional<std::int64_t> memberId;
    QString label;
    bool operator==(const TeamRow&) const = default;
};
// `meText` is the word the signed-in user's row adds in brackets; `unassignedText` the
// unassigned row's label.
std::vector<TeamRow> teamRows(const std::vector<Member>& members, std::optional<std::int64_t> memberFilter,
                              const QString& meText, const QString& unassignedText);
// The events (never deadlines) of one cell of the schedule; the kind filter does not apply.
std::vector<AgendaItem> teamCell(const std::vector<AgendaItem>& items, const TeamRow& row, QDate day);

} // namespace kv::agenda
