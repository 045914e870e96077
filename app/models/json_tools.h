#pragma once
// Routines the offline layer uses on decoded JSON without turning it into records: ids,
// the list inside a list answer, merging, whether a record belongs to a filtered list,
// temporary ids carried through nested data, and the key of a downloaded file. They keep
// the members' order: it is part of what the cache stores and the service receives.
#include <QMap>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "models/json_read.h"

namespace kv {

// Names of members, looked up while walking JSON objects.
using JsonKeys = std::set<std::string, std::less<>>;

// An integer as is; another number truncated toward zero; a text read as a whole integer
// ("12", "-3"; not "12a", "1e3" or ""); anything else none. None also beyond 64 bits.
std::optional<std::int64_t> jsonId(const Json& value);
inline std::optional<std::int64_t> jsonId(const Json* value) { return value ? jsonId(*value) : std::nullopt; }

// The list of a list answer: the value itself when a list, an object's "data" when that is
// a list (a paged answer), else nullptr.
const Json* listOf(const Json& value);
Json* listOf(Json& value);
// The same of a value read in place: an absent view where the tree's gives nullptr.
JsonView listOf(const JsonView& value);

// A copy of base with patch laid over it member by member: objects met on both sides are
// merged the same way, anything else (lists too) replaced. Members of base keep their
// place; new ones are appended in patch's order. A base that is no object counts as
// empty; a patch that is no object changes nothing.
Json deepMerge(const Json& base, const Json& patch);

// A deep copy (a Json value owns its members, so this is a copy; named for the callers that
// hand a cached value to someone who will change it).
Json jsonClone(const Json& value);

// The value as a filter compares it: true and "true" give "1", false and "false" "0",
// null the empty text, anything else its text (5 gives "5", 5.0 gives "5.0").
QString norm(const Json& value);
QString norm(const JsonView& value);
QString norm(const QString& text);

// Whether value holds needle (already trimmed and lower-cased): a text when its lower-case
// form contains it, a number when its text does; objects and lists look into their members
// while depth stays above 0.
bool containsText(const Json& value, const QString& needle, int depth);
bool containsText(const JsonView& value, const QString& needle, int depth);

// Whether record belongs in a list requested with query. Paging ("page", "per_page",
// "limit") and "all" are ignored; "q" searches the record's texts and numbers one level
// deep; "postable" 1 hides records whose "is_postable" is not true; any other filter
// compares the member of that name, or for "x_id" the "id" of an object member "x". A
// filter the record has no field for is ignored, or fails the test when strict (a record
// about to be added to a cached list must show that it belongs there).
// The record a tree or a value read in place from its text, with the same answers for both.
// The query as the HTTP layer holds it (values of any kind: 1, true, "open") ...
bool matchesQuery(const Json& record, const Json& query, bool strict = false);
bool matchesQuery(const JsonView& record, const Json& query, bool strict = false);
// ... and as a cache key gives it back (texts).
bool matchesQuery(const Json& record, const QMap<QString, QString>& query, bool strict = false);
bool matchesQuery(const JsonView& record, const QMap<QString, QString>& query, bool strict = false);

// Whether some member named in keys, at any depth, holds a negative id (a record made
// offline that the service has not created yet).
bool referencesTempId(const Json& value, const JsonKeys& keys);

// A copy in which every member named in keys whose id is tempId holds realId (a number,
// whatever the kind of the old value), at any depth. Order is kept.
Json replaceForeignKeys(const Json& value, const JsonKeys& keys, std::int64_t tempId, std::int64_t realId);

// The key under which a downloaded file is kept, so that the same file reached again
// through a freshly signed address is recognised: scheme "://" host path, then "?" and the
// decoded query items other than "signature" and "expires", one per name (the last one
// wins), sorted by name, joined by "&", when any remain. Port, user and fragment are left
// out. A text that is not an absolute address is given back unchanged.
QString stableFileKey(const QString& address);

} // namespace kv
