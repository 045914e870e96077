#pragma once
// The enumerations of the appearance choices. Each value is stored and sent by its name;
// the declaration order is meaningful (density comparisons use it).

namespace kv {

enum class Density { compact, normal, comfortable };
enum class GridDensity { compact, normal };
enum class ListLayout { grid, list };
enum class ContentWidth { unlimited, w1200, w1440 };
enum class NumberFormatStyle { language, belgian, continental, anglo };

} // namespace kv
