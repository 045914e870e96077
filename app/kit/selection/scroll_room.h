#pragma once
// Room to scroll for rows that should stay where they are on screen while something above them
// opens: a list whose rows fit it cannot scroll, so its content grows by what it lacks.
#include <optional>

class QScrollArea;

namespace kv {

// Makes the content of `area` (a resizable one) tall enough to scroll to `value`; the content's
// minimum height before, when it had to grow, so that it can be given back; none otherwise.
std::optional<int> growForScroll(QScrollArea* area, int value);

} // namespace kv
