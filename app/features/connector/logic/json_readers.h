#pragma once
// The tolerant readers the connector page and the integrations' overviews share: every key the
// service may leave out or send in another type reads as a neutral value, never as a failure.
// The integrations depend on the connector, so both reach them here.
#include <QString>

#include <cstdint>
#include <vector>

#include "models/json_read.h"

namespace kv::connector {

// "" for a missing value, else the value's text.
QString textOf(const Json* value);
// A copy of the value when it is an object, else an empty object.
Json mapOf(const Json* value);
// The objects of a list, in order; other elements are dropped; an empty list otherwise.
std::vector<Json> objectsOf(const Json* value);
// A whole number unchanged; any other value as the service prints it, cut at its first "." and
// read as a whole number: 12.7 and "12.7" give 12, 7.9999999 gives 7; a word, "7,9", a boolean,
// 1e30 (printed "1e+30"), nothing and what an int64 cannot hold give 0.
std::int64_t integerOf(const Json* value);
// A finite number, or its text read as one; 0 otherwise.
double realOf(const Json* value);
// True only for the boolean true.
bool isTrue(const Json* value);
// False only for the boolean false (a missing value is not false).
bool isFalse(const Json* value);

// A date alone in the interface's pattern, its own day in every zone (the first ten characters
// of the text); a text that is no date comes back as it is.
QString dateText(const Json* value);
// A date alone as dateText; an instant converted once to `zone`, with its hours and minutes.
QString dateTimeText(const Json* value, const QString& zone);

} // namespace kv::connector
