#pragma once
// The fixed tones by name: the colours that say what something is (a status, a kind of link)
// and therefore look the same in every theme, light or dark, unlike the palette's roles.
// Headless rules name a tone; the screens ask the theme for its colour (theme/tones.h).
#include <cstdint>

namespace kv {

enum class Tone : std::uint8_t {
    green,  // done: booked, paid, sent, matched with confidence
    amber,  // waiting or to look at: pending, a draft, a weak match
    red,    // failed, refused, to delete
    slate,  // set aside: ignored, merged, not justified
    violet, // a document or a correction
    teal,
    blue, // a transfer, a financial journal
};

} // namespace kv
