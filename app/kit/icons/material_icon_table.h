#pragma once
// The Material Icons font's names and code points, generated at configure time from the
// package's _variables.scss (see app/CMakeLists.txt). Only kit/icons/icon.cpp reads it.
#include <cstddef>

namespace kv::materialicons {

struct Codepoint {
    const char16_t* name;
    char16_t code;
};

// Where the installed font is.
extern const char* const kFontPath;
// Every name of the font, in the package's order.
extern const Codepoint kCodepoints[];
extern const std::size_t kCodepointCount;

} // namespace kv::materialicons
