#pragma once
// The colour roles of a theme by name, for what takes a role rather than a colour (icons).
#include <QColor>

#include "theme/palette.h"

namespace kv {

enum class PaletteRole {
    background,
    surface,
    surfaceAlt,
    border,
    borderStrong,
    ink,
    inkMuted,
    accent,
    accentSoft,
    success,
    warning,
    error,
    onAccent
};

// The colour of `role` in `palette`.
QColor roleColour(const Palette& palette, PaletteRole role);

} // namespace kv
