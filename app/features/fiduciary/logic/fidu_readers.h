#pragma once
// Reading the fiduciary service's raw answers without trusting their shape: a value missing or
// of the wrong type reads as empty, and a list keeps one entry per element.
#include <QString>
#include <QStringList>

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

} // namespace kv
