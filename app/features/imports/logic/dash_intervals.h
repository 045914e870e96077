#pragma once
// Where the dashes of the drop invitation's moving frame lie along one contour of its outline:
// dashes of a fixed length every period, shifted back by the offset so that a growing offset
// makes them travel forward, each cut to the contour.
#include <QList>

namespace kv {

struct DashPattern {
    static constexpr double dash = 10;
    static constexpr double period = 17; // a dash and the gap after it
};

struct DashInterval {
    double from = 0;
    double to = 0;
    bool operator==(const DashInterval&) const = default;
};

// The dashes along a contour of `length`: the first starts at -(`offset` modulo the period), the
// next ones a period apart; each is cut to [0, length] and left out when nothing of it is left.
QList<DashInterval> dashIntervals(double length, double offset, double dash = DashPattern::dash,
                                  double period = DashPattern::period);

} // namespace kv
