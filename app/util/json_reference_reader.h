#pragma once
// nlohmann's own parser behind the same bounds as parseJson. parseJson reads with a faster
// parser and leaves to this one every text that parser refuses or might read differently, so
// this is also the reading parseJson is held to: the tests, the differential fuzz driver and
// the benchmarks compare against it.
#include <string_view>

#include "util/json_text.h"

namespace kv {

// Never throws; refuses nesting past kJsonMaxDepth (TooDeep) and what is no JSON (Malformed),
// with the value discarded. No size bound: parseJson applies it before either parser runs.
Json parseJsonReference(std::string_view text, JsonFault* fault = nullptr);

} // namespace kv
