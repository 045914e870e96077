#pragma once
// For what a widget takes from the palette's roles once (its own sheet's colours, a palette set
// by hand, an icon drawn into a pixmap), which would otherwise keep the theme it was made in.
#include <functional>

#include "theme/palette_role.h"

class QObject;
class QWidget;

namespace kv {

// Calls `apply` now, and again each time the theme changes while `owner` lives.
void followTheme(QObject* owner, std::function<void()> apply);
// The widget's text in `role` of the theme in force (its own sheet: "color: ..."), and again in
// each theme chosen while it lives: for a text whose role stays the same.
void setTextRole(QWidget* widget, PaletteRole role);

} // namespace kv
