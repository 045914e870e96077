#pragma once
// The appearance page's rules apart from its widgets: what its combined controls show and do,
// how the theme grid and its thumbnails are measured, how wide the page's column is, and the
// previews' sizes.
#include <optional>

#include "util/app_preferences.h"

namespace kv::appearance_rules {

// The window below which sections stack their controls, and below which they shrink them.
constexpr int kStackBelow = 720;
constexpr int kNarrowBelow = 600;
// Pairs of sections stand side by side from this width of their place.
constexpr int kPairFrom = 760;

inline bool stacked(int windowWidth) { return windowWidth < kStackBelow; }
inline bool narrow(int windowWidth) { return windowWidth < kNarrowBelow; }
inline bool paired(int placeWidth) { return placeWidth >= kPairFrom; }

// On exactly when motion is reduced and the blur is off.
bool performanceOn(const AppPreferencesState& state);
// Switched to `on`: reduced motion follows it, the blur the opposite.
void setPerformance(AppPreferences& preferences, bool on);

// 0 automatic, 1 collapsed, 2 expanded.
int sidebarChoice(const AppPreferencesState& state);
// Choosing automatic forgets the stored choice.
void chooseSidebar(AppPreferences& preferences, int choice);

// The page's column: none for unlimited, else its limit, never more than the place given.
std::optional<int> columnWidth(ContentWidth width);
// The share of the window the column takes, for the width preview: 0.3 to 1.
double widthFactor(ContentWidth width, double windowWidth);

// Theme grid: 2 on narrow windows, else one per 215 of the grid's width, 1 to 6.
int themeColumns(double gridWidth, int windowWidth);
double themeCardWidth(double gridWidth, int columns);

// What a theme thumbnail `width` wide shows.
struct Thumbnail {
    bool sidebar;
    double content; // B
    bool headerBar; // the right bar of the header strip
    bool dots;      // the three status dots
};
Thumbnail thumbnail(double width);

// The grid preview's rows: 24 (compact) or 30 at scale 1, growing with the scale, never shrinking.
double gridScale(double fontScale, double gridFontScale);
int gridRowHeight(GridDensity density, double fontScale, double gridFontScale);

// "115 %" for 1.15.
QString percent(double scale);

} // namespace kv::appearance_rules
