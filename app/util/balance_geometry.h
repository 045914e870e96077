#pragma once
// The drawing rules of the balance line under a form's totals: how long its two halves are for a
// state and an imbalance, where the dashes of a locked form fall, and the gap a form derives from
// its totals. Pure numbers, so the widget only paints.
#include <optional>
#include <utility>
#include <vector>

#include "util/decimal.h"

namespace kv {

enum class BalanceState { balanced, difference, saving, warning, locked, empty };

struct BalanceHalves {
    double left = 0;  // anchored to the left edge
    double right = 0; // anchored to the right edge
};

inline constexpr double kBalanceUnboundedWidth = 200;
inline constexpr double kBalanceMaxGap = 0.6;

// The width drawn: the available one, or 200 when the space is unbounded.
double balanceLineWidth(std::optional<double> available);

// balanced and warning: two halves of width / 2 that meet. difference: each half is
// width * (0.5 - g / 2) with g the gap limited to 0..0.6, the left one stretched by 1.05 and the
// right one by 0.95, so the opening sits a little right of the middle. Other states: none.
BalanceHalves balanceHalves(BalanceState state, double width, double gap);

// Locked forms: 6 px dashes every 10 px from the left, as (x, length), the last one cut at the end.
std::vector<std::pair<double, double>> balanceDashes(double width);

// The gap a form passes: |difference| / total clamped to 0.04 .. 0.6, and 0 when the total is 0.
double balanceGap(const Decimal& difference, const Decimal& total);

} // namespace kv
