#pragma once
// The words the service uses for a dossier's official status (register, VAT, retention,
// Peppol) and for its alerts, with the tone each one reads in and its catalogue text; and the
// two date texts every compliance screen shows: a calendar day and a short "how long ago".
//
// Values arrive as JSON because the service sends dates in two kinds: instants (a check's
// time, with its zone) and calendar days (a cessation, the end of a certificate). A calendar
// day names the same day everywhere, so it is shown as sent; only an instant is moved into
// the user's zone, once.
#include <QDateTime>
#include <QString>

#include <cstdint>

#include "util/json_text.h"

namespace kv {

enum class CpTone : std::uint8_t { ok, warn, bad, info, neutral };

// The tone of a status or level word, the same for every kind of check; none reads neutral.
CpTone cpToneOf(const QString& word);
// The catalogue text of "cp.<kind>.<status>"; an empty status reads "unknown".
QString cpStatusLabel(const QString& kind, const QString& status);
// The text form of a scalar JSON value (a text as it is, a number written out); empty for
// null, a missing value, an object or a list.
QString cpWord(const Json* value);
inline QString cpWord(const Json& value) { return cpWord(&value); }

// dd/MM/yyyy of `value` in `zone`, or empty when it is no date. A day without a time is that day.
QString cpDate(const Json* value, const QString& zone);
inline QString cpDate(const Json& value, const QString& zone) { return cpDate(&value, zone); }
// "just now", "n min ago", "n h ago", "n d ago" up to a week and a day, then cpDate.
QString cpAgo(const Json* value, const QDateTime& now, const QString& zone);
inline QString cpAgo(const Json& value, const QDateTime& now, const QString& zone) { return cpAgo(&value, now, zone); }

} // namespace kv
