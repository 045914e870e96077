#pragma once
// For what a widget takes from the palette's roles once (its own sheet's colours, a palette set
// by hand, an icon drawn into a pixmap), which would otherwise keep the theme it was made in.
#include <functional>

class QObject;

namespace kv {

// Calls `apply` now, and again each time the theme changes while `owner` lives.
void followTheme(QObject* owner, std::function<void()> apply);

} // namespace kv
