#pragma once
// The named hues people tell things apart by: the colours offered to mark an item, the colours
// that tell the members of a team apart, the red of the clock's "now". Like the tones
// (util/tone.h) they look the same in every theme; unlike them they mean nothing by
// themselves. Headless rules name a hue (and may write it as the service's "#RRGGBB" text);
// the screens draw it through theme/tones.h.
#include <QString>

#include <cstdint>

namespace kv {

enum class Hue : std::uint8_t { violet, sky, emerald, amber, red, pink, slate, indigo, teal, signal, lightSky };

// 0xRRGGBB, opaque.
constexpr std::uint32_t hueRgb(Hue hue)
{
    switch (hue) {
    case Hue::violet:
        return 0x7C3AED;
    case Hue::sky:
        return 0x0EA5E9;
    case Hue::emerald:
        return 0x10B981;
    case Hue::amber:
        return 0xF59E0B;
    case Hue::red:
        return 0xEF4444;
    case Hue::pink:
        return 0xDB2777;
    case Hue::slate:
        return 0x64748B;
    case Hue::indigo:
        return 0x6366F1;
    case Hue::teal:
        return 0x14B8A6;
    case Hue::signal:
        return 0xEA4335;
    case Hue::lightSky:
        return 0x38BDF8;
    }
    return 0x64748B;
}

// "#RRGGBB" in capitals, as the service keeps colours.
inline QString hueText(Hue hue) { return QStringLiteral("#%1").arg(hueRgb(hue), 6, 16, QLatin1Char('0')).toUpper(); }

} // namespace kv
