#pragma once
// Where the monthly charts put things. Amounts stay decimals up to the ratio of a value to the
// chart's scale; only that ratio becomes a double, at the step to points.
#include "util/decimal.h"

#include <QPointF>

#include <utility>
#include <vector>

namespace kv::dashboard {

struct MonthFigures {
    Decimal revenue;
    Decimal expenses;
};

inline constexpr double kLabelBand = 26.0; // the month labels under the plot
inline constexpr double kBarWidth = 12.0;
inline constexpr double kBarGap = 3.0;
inline constexpr double kBarStub = 2.0; // what a bar shows before it rises, and for 0 or less
inline constexpr double kAreaHeadroom = 0.92;
inline constexpr double kReadoutWidth = 190.0;
inline constexpr double kReadoutOffset = 12.0;

// The largest revenue or expense, never below 0.
Decimal chartScale(const std::vector<MonthFigures>& months);
// No months, or nothing above 0: the chart shows its empty text instead.
bool chartIsEmpty(const std::vector<MonthFigures>& months);

// value ÷ scale, 0 when the scale is not above 0.
double shareOfScale(Decimal value, Decimal scale);

// A bar's height in a chart `height` points high, at least the stub.
double barHeight(Decimal value, Decimal scale, double height);

// The area chart over a drawing `width` × `plotHeight` (the chart's height less the label band).
double monthStep(double width, int months);
QPointF areaPoint(int index, Decimal value, Decimal scale, double width, double plotHeight, int months,
                  double progress);
// The Bézier controls between two neighbouring points: both at the horizontal middle, the
// first at the height of `from`, the second at the height of `to`.
std::pair<QPointF, QPointF> curveControls(QPointF from, QPointF to);

// The month under the pointer: past either end it is the first or last month.
int hoveredMonth(double x, double width, int months);
// Left edge of the hover read-out, kept inside the chart.
double readoutLeft(int index, double width, int months);

} // namespace kv::dashboard
