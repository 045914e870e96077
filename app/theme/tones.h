#pragma once
// What the fixed tones (util/tone.h) and the few other colours of fixed meaning look like. They
// stay the same in every theme, light or dark; anything that follows the theme takes a palette
// role instead (theme/palette.h).
#include <QColor>

#include "theme/theme_catalogue.h"
#include "util/hue.h"
#include "util/tone.h"

namespace kv {

constexpr Argb toneArgb(Tone tone)
{
    switch (tone) {
    case Tone::green:
        return 0xFF15803D;
    case Tone::amber:
        return 0xFFB45309;
    case Tone::red:
        return 0xFFB91C1C;
    case Tone::slate:
        break;
    case Tone::violet:
        return 0xFF7C3AED;
    case Tone::teal:
        return 0xFF0F766E;
    case Tone::blue:
        return 0xFF0369A1;
    }
    return 0xFF5B6472;
}
// Built from its parts so that a constant made of a tone is a constant too (no start-up order).
constexpr QColor toneColour(Tone tone)
{
    const Argb c = toneArgb(tone);
    return QColor(int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF), int(c >> 24));
}

// The warning's amber for a mark that does not follow the palette: lighter on a dark ground.
constexpr QColor warningAmber(bool dark) { return dark ? QColor(0xFB, 0xBF, 0x24) : toneColour(Tone::amber); }

inline QColor hueColour(Hue hue) { return QColor::fromRgb(QRgb(0xFF000000u | hueRgb(hue))); }
// An opaque 0xRRGGBB the service gave (an item's own colour).
inline QColor opaqueColour(std::uint32_t rgb) { return QColor::fromRgb(QRgb(0xFF000000u | rgb)); }

// Eight tones told apart at a glance, for marks that pair items (the codes that letter ledger
// lines together), in their fixed order.
inline constexpr std::uint32_t kLetteringHues[8] = {0x7C3AED, 0x0369A1, 0x15803D, 0xB45309,
                                                    0x0F766E, 0xBE185D, 0x4338CA, 0x9A3412};

namespace tone {
// A night blue: the frame around a dossier's company screen.
inline constexpr Argb kNight = 0xFF0D1325;
// The deep blue among the guided tour's confetti, beside the theme's own colours.
inline constexpr Argb kConfettiBlue = 0xFF0369A1;
// The guided tour's dimming, the same black in every theme (its opacity is the tour's).
inline constexpr Argb kTourScrim = 0xFF000000;
// The dark mouth of the import machine, slightly see-through.
inline constexpr Argb kMachineMouth = 0xCC121826;
// The slate behind a light logo that is partly see-through, and the white behind a dark one.
inline constexpr Argb kLogoBackdropDark = 0xFF1F2937;
inline constexpr Argb kLogoBackdropLight = 0xFFFFFFFF;
// Text and icons drawn on a tone or on a picture.
inline QColor onTone() { return QColor(Qt::white); }
// A shadow or a veil: black at `opacity` (0 to 1).
inline QColor shade(double opacity) { return QColor::fromRgbF(0, 0, 0, opacity); }
} // namespace tone

// The phone layout's own look, the same in every theme beside the palette's roles.
namespace phone_tone {
inline constexpr Argb kGlassDark = 0xFF161E33;  // the glass panels' fill on dark themes
inline constexpr Argb kSheetDark = 0xFF121A2E;  // the account panel's fill on dark themes
inline constexpr Argb kNightBase = 0xFF0B1020;  // the privacy cover and the splash's base
inline constexpr Argb kIndigoDeep = 0xFF1E1B4B; // the splash's gradient, middle
inline constexpr Argb kVioletDeep = 0xFF5B21B6; // the splash's gradient, end
inline constexpr Argb kLavender = 0xFFC4B5FD;   // the splash's word sweep
inline constexpr Argb kBadgeRed = 0xFFEF4444;   // count badges and the unread line
inline constexpr Argb kSignOutRed = 0xFFF87171; // the sign-out button
// The initials avatars' colours, picked by a person's key: sky, violet, green, amber, pink, indigo.
inline constexpr Argb kAvatarHues[6] = {0xFF0EA5E9, 0xFF7C3AED, 0xFF10B981, 0xFFF59E0B, 0xFFEC4899, 0xFF6366F1};
// The splash's four dots.
inline constexpr Argb kDotHues[4] = {0xFF38BDF8, 0xFF60A5FA, 0xFF8B5CF6, 0xFFA78BFA};
} // namespace phone_tone

} // namespace kv
