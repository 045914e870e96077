/*
 * Works out where the monthly charts' bars, curve points and hover read-out go, from amounts and
 * sizes alone. One scale, the largest figure of the months, turns every amount into a share, and
 * one step width places both the points and the pointer, so that hovering agrees with the drawing.
 */
#include "features/dashboard/logic/chart_geometry.h"

#include <algorithm>
#include <cmath>

namespace kv::dashboard {

Decimal chartScale(const std::vector<MonthFigures>& months)
{
    // Starting from zero keeps the scale from going negative when all figures are.
    Decimal scale;
    for (const auto& month : months)
        scale = std::max({scale, month.revenue, month.expenses});
    return scale;
}

bool chartIsEmpty(const std::vector<MonthFigures>& months) { return months.empty() || chartScale(months) <= Decimal{}; }

double shareOfScale(Decimal value, Decimal scale)
{
    if (scale <= Decimal{})
        return 0.0;
    return (value / scale).toDouble();
}

double barHeight(Decimal value, Decimal scale, double height)
{
    // With a height of 126 the plot is 100 high: half the scale gives 50, and a negative value
    // gives the stub of 2.
    return std::max(kBarStub, shareOfScale(value, scale) * (height - kLabelBand));
}

double monthStep(double width, int months) { return months > 0 ? width / months : width; }

QPointF areaPoint(int index, Decimal value, Decimal scale, double width, double plotHeight, int months, double progress)
{
    const double step = monthStep(width, months);
    const double rise = shareOfScale(value, scale) * plotHeight * kAreaHeadroom * progress;
    // A point stands at the middle of its month, and y grows downwards, so the rise is taken off
    // the plot's height.
    return {(index + 0.5) * step, plotHeight - rise};
}

std::pair<QPointF, QPointF> curveControls(QPointF from, QPointF to)
{
    const double middle = (from.x() + to.x()) / 2.0;
    return {QPointF(middle, from.y()), QPointF(middle, to.y())};
}

int hoveredMonth(double x, double width, int months)
{
    if (months <= 0)
        return -1;
    const int index = static_cast<int>(std::floor(x / monthStep(width, months)));
    return std::clamp(index, 0, months - 1);
}

double readoutLeft(int index, double width, int months)
{
    // In a chart narrower than the read-out this limit becomes 0, which pins the read-out to the
    // left edge and keeps the bounds of the next clamp in order.
    const double right = std::clamp(width - kReadoutWidth, 0.0, std::max(width, 0.0));
    return std::clamp(monthStep(width, months) * (index + 0.5) + kReadoutOffset, 0.0, right);
}

} // namespace kv::dashboard
