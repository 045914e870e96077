#pragma once
// The smallest main window the program allows: every screen is laid out to work down to it.
#include <QSize>

namespace kv {

inline constexpr QSize kMainWindowMinimumSize{1024, 680};
// The window the phone layout is tried in (started with --phone-layout): a phone's screen.
inline constexpr QSize kPhoneWindowSize{390, 844};
inline constexpr QSize kPhoneWindowMinimumSize{320, 568};

} // namespace kv
