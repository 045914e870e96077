/*
 * Turns stored appearance preferences into what the controls show, writes choices back, and
 * computes preview sizes from widths and scales. The functions keep no state of their own; setters
 * and getters come in pairs that must agree on their encoding.
 */
#include "features/help/logic/appearance_rules.h"

#include <algorithm>
#include <cmath>

namespace kv::appearance_rules {

bool performanceOn(const AppPreferencesState& state) { return state.reduceMotion && !state.modalBlur; }

void setPerformance(AppPreferences& preferences, bool on)
{
    preferences.setReduceMotion(on);
    preferences.setModalBlur(!on);
}

int sidebarChoice(const AppPreferencesState& state)
{
    // Three states in one optional: unset is automatic, true collapsed, false expanded.
    if (!state.sidebarCollapsed)
        return 0;
    return *state.sidebarCollapsed ? 1 : 2;
}

void chooseSidebar(AppPreferences& preferences, int choice)
{
    // Any other number leaves the preference as it was.
    if (choice == 0)
        preferences.resetSidebar();
    else if (choice == 1 || choice == 2)
        preferences.setSidebarCollapsed(choice == 1);
}

std::optional<int> columnWidth(ContentWidth width)
{
    switch (width) {
    case ContentWidth::unlimited:
        return std::nullopt;
    case ContentWidth::w1200:
        return 1200;
    case ContentWidth::w1440:
        return 1440;
    }
    return std::nullopt;
}

double widthFactor(ContentWidth width, double windowWidth)
{
    const std::optional<int> limit = columnWidth(width);
    if (!limit || windowWidth <= 0)
        return 1;
    // A 1200 column in a 1600 window gives 0.75; in a 1000 window 1.2 is cut to 1.
    return std::clamp(*limit / windowWidth, 0.3, 1.0);
}

int themeColumns(double gridWidth, int windowWidth)
{
    if (narrow(windowWidth))
        return 2;
    return std::clamp(int(std::floor(gridWidth / 215)), 1, 6);
}

// Takes off the gaps of 10 between cards first: 650 in 3 columns gives (650 - 20) / 3 = 210.
double themeCardWidth(double gridWidth, int columns) { return (gridWidth - 10.0 * (columns - 1)) / columns; }

Thumbnail thumbnail(double width)
{
    const bool sidebar = width >= 110;
    // At 110 the sidebar leaves 60, enough for the header bar but not the dots.
    const double content = std::max(0.0, width - (sidebar ? 34 : 0) - 16);
    return {sidebar, content, content >= 60, content >= 66};
}

double gridScale(double fontScale, double gridFontScale) { return fontScale * gridFontScale; }

int gridRowHeight(GridDensity density, double fontScale, double gridFontScale)
{
    const double base = density == GridDensity::compact ? 24 : 30;
    return int(std::lround(base * std::max(gridScale(fontScale, gridFontScale), 1.0)));
}

QString percent(double scale) { return QString::number(std::lround(scale * 100)) + QStringLiteral(" %"); }

} // namespace kv::appearance_rules
