#pragma once
// Reading the messenger's answers. Records stay the service's JSON objects: a message, an
// attachment or a conversation is read key by key where it is used, with a missing key
// counting as the empty value of its kind.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "models/json_read.h"

namespace kv::messenger {

// The id of a record as the service means it: a whole number, another number truncated, or a
// text holding one. Anything else is no id.
std::optional<std::int64_t> tolerantId(const Json* value);
// The `id` of a message when it is a JSON integer: only such ids can be marked handled.
std::optional<std::int64_t> strictId(const Json& record);

QString text(const Json& record, std::string_view key);
bool flag(const Json& record, std::string_view key);
// The objects of a list value, each copied; a missing or non-list value gives none.
std::vector<Json> objects(const Json* value);
inline std::vector<Json> objects(const Json& record, std::string_view key) { return objects(json::at(record, key)); }
// The non-empty `name` of each object of a list value, in order.
QStringList names(const Json* value);

// When the message was read by the other side: its own `read_at`, or the other side's mark
// reaching its `created_at`. Unparsable times count as unread.
bool isRead(const Json& message, const Json& reads);

// The service's failure codes of a first load, as a catalogue key; empty for any other code
// (the exception's own message is shown then).
QString loadFailureKey(const std::optional<QString>& code);

} // namespace kv::messenger
