#pragma once
// The smallest main window the program allows: every screen is laid out to work down to it.
#include <QSize>

namespace kv {

inline constexpr QSize kMainWindowMinimumSize{1024, 680};

} // namespace kv
