/*
 * Looks up a role's colour in a given palette, so a caller can keep the role and ask again after a
 * theme change.
 */
#include "theme/palette_role.h"

namespace kv {

QColor roleColour(const Palette& palette, PaletteRole role)
{
    // There is no default label, so a compiler that checks enumeration switches can report a role
    // added without a case.
    switch (role) {
    case PaletteRole::background:
        return palette.background();
    case PaletteRole::surface:
        return palette.surface();
    case PaletteRole::surfaceAlt:
        return palette.surfaceAlt();
    case PaletteRole::border:
        return palette.border();
    case PaletteRole::borderStrong:
        return palette.borderStrong();
    case PaletteRole::ink:
        return palette.ink();
    case PaletteRole::inkMuted:
        return palette.inkMuted();
    case PaletteRole::accent:
        return palette.accent();
    case PaletteRole::accentSoft:
        return palette.accentSoft();
    case PaletteRole::success:
        return palette.success();
    case PaletteRole::warning:
        return palette.warning();
    case PaletteRole::error:
        return palette.error();
    case PaletteRole::onAccent:
        return palette.onAccent();
    }
    // Reached only by a value outside the enumeration.
    return palette.ink();
}

} // namespace kv
