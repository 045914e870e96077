/*
 * Stateless arithmetic: balanceGap turns totals into a ratio, and balanceHalves limits the gap it
 * is given to the same upper bound before it derives lengths.
 */
#include "util/balance_geometry.h"

#include <algorithm>

namespace kv {

double balanceLineWidth(std::optional<double> available)
{
    if (!available || *available < 0)
        return kBalanceUnboundedWidth;
    return *available;
}

BalanceHalves balanceHalves(BalanceState state, double width, double gap)
{
    switch (state) {
    case BalanceState::balanced:
    case BalanceState::warning:
        return {width / 2, width / 2};
    case BalanceState::difference: {
        const double g = std::clamp(gap, 0.0, kBalanceMaxGap);
        // Width 200 and gap 0.2 give a half of 80, so 84 on the left and 76 on the right, with 40
        // left open.
        const double half = width * (0.5 - g / 2);
        return {half * 1.05, half * 0.95};
    }
    case BalanceState::saving:
    case BalanceState::locked:
    case BalanceState::empty:
        break;
    }
    return {};
}

std::vector<std::pair<double, double>> balanceDashes(double width)
{
    std::vector<std::pair<double, double>> dashes;
    // Width 25 gives dashes at 0, 10 and 20, with lengths 6, 6 and 5.
    for (double x = 0; x < width; x += 10)
        dashes.emplace_back(x, std::min(6.0, width - x));
    return dashes;
}

double balanceGap(const Decimal& difference, const Decimal& total)
{
    if (total.isZero())
        return 0;
    // The ratio only steers a drawing, so a double is precise enough here.
    const double ratio = difference.abs().toDouble() / total.abs().toDouble();
    // The lower bound holds for a zero difference too: on a non-zero total it gives 0.04.
    return std::clamp(ratio, 0.04, kBalanceMaxGap);
}

} // namespace kv
