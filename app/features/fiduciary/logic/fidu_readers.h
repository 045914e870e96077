#pragma once
// Reading the fiduciary service's raw answers without trusting their shape: a value missing or
// of the wrong type reads as empty, and a list keeps one entry per element.
#include <QString>
#include <QStringList>

#include <string_view>
#include <vector>

#include "models/json_read.h"
#include "util/formats.h"

namespace kv {

// A copy of the value when it is an object, else the empty object.
Json fdMap(const Json& value);
// One object per element of a list (an element that is no object gives the empty object); no
// list gives no rows.
std::vector<Json> fdList(const Json& value);
// One text per element of a list: a text as it is, anything else in its text form.
QStringList fdStrings(const Json& value);
// "-" for a missing value or the empty text; else the amount (a number, or a text read as one,
// anything unreadable as zero) with two decimals in the style's marks.
QString fdAmount(const Json* value, NumberFormatStyle style, const QString& language);
// "-" for a missing value or a text that is no ISO date; else the day in the language's date
// pattern. A date alone is that calendar day wherever the user is; a date with a time is an
// instant (local to this machine when it names no zone) shown on the user's `zone`'s calendar.
QString fdDate(const Json* value, const QString& language, const QString& zone);
// The text form of `map`'s `key`, empty when absent or null.
QString fdText(const Json& map, std::string_view key);
// Whether `map`'s `key` is the JSON true (nothing else counts).
bool fdTrue(const Json& map, std::string_view key);
// fdStrings of `map`'s `key`.
QStringList fdStringsAt(const Json& map, std::string_view key);
// fdMap of `map`'s `key`.
Json fdMapAt(const Json& map, std::string_view key);
// fdList of `map`'s `key`: no rows when it is missing or no list.
std::vector<Json> fdListAt(const Json& map, std::string_view key);

// The text of `prefix` + `code` in the current language, or the code itself when the catalogues
// lack that key: a code the service adds later reads as sent, never as a raw key.
QString fdCodeLabel(const QString& prefix, const QString& code);
// The part of a date text before the first "T" (what a date field of a form is filled with);
// empty for a missing value.
QString fdDayPart(const Json* value);

} // namespace kv
