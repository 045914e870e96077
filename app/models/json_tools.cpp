/*
 * Answers questions about decoded JSON and rebuilds it with changes, keeping no state between
 * calls. The filter code is written once as templates; small overloads such as ownMember and
 * forEachValue hide how a tree and a view differ, and the public functions pick the kind. A record
 * is tested against the query one member at a time, and equality is decided on the texts that
 * normOf gives for both sides. The two routines for temporary ids walk nested data by recursion
 * and share jsonId as their rule for what counts as an id.
 */
#include "models/json_tools.h"

#include <QList>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <utility>

#include "util/url_query.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

// What the filters ask of a record, of a tree or of a view alike.

// The member under `key` as it stands (null included); none when missing or no object.
const Json* ownMember(const Json& record, std::string_view key)
{
    if (!record.is_object())
        return nullptr;
    // A null member is returned as a value here, where json::at() would report it missing. With
    // "status": null, the filter status=open therefore compares "" with "open" and fails, instead
    // of being ignored as an unknown field.
    const auto it = record.find(key);
    return it == record.end() ? nullptr : &*it;
}
JsonView ownMember(const JsonView& record, std::string_view key) { return record.find(key); }

// Calls f(value) for each value of an object or item of an array, as a tree's iteration gives them.
template <typename F>
void forEachValue(const Json& value, F&& f)
{
    for (const Json& element : value)
        f(element);
}
template <typename F>
void forEachValue(const JsonView& value, F&& f)
{
    if (value.is_array()) {
        for (const JsonView element : value)
            f(element);
        return;
    }
    value.forEachMember([&](std::string_view, const JsonView& member) { f(member); });
}

bool truth(const Json& value) { return value.get<bool>(); }
bool truth(const JsonView& value) { return value.boolean(); }

// Gives both sides of a comparison one form, so that kinds the service mixes are equal: true,
// "true", 1 and "1" end as "1". A null matches a filter whose value is empty.
template <typename V>
QString normOf(const V& value)
{
    if (value.is_null())
        return {};
    if (value.is_boolean())
        return truth(value) ? u"1"_s : u"0"_s;
    if (value.is_string())
        return norm(json::textOf(value));
    return json::textOf(value);
}

template <typename V>
bool containsTextOf(const V& value, const QString& needle, int depth)
{
    if (value.is_string())
        return json::textOf(value).toLower().contains(needle);
    if (value.is_number())
        return json::textOf(value).contains(needle);
    // Plain texts and numbers were settled above, so they are still searched at depth 0; the limit
    // only closes objects and lists.
    if (depth <= 0)
        return false;
    bool found = false;
    if (value.is_object() || value.is_array())
        forEachValue(value, [&](const V& element) { found = found || containsTextOf(element, needle, depth - 1); });
    return found;
}

// One member of a query against a record: whether the record passes it.
template <typename V>
bool toolsPassesFilter(const V& record, const std::string& name, const Json& value, bool strict)
{
    // Decided before any look at the record, so that strict cannot fail it over a name that
    // selects nothing.
    if (name == "page" || name == "per_page" || name == "limit" || name == "all")
        return true;

    if (name == "q") {
        const QString needle = json::textOf(value).trimmed().toLower();
        // A null has a printed text of its own, so its kind is tested too; otherwise a null "q"
        // would search for that word.
        if (value.is_null() || needle.isEmpty())
            return true;
        if (record.is_string())
            return json::textOf(record).toLower().contains(needle);
        if (!record.is_object())
            return false;
        bool found = false;
        // Depth 1 opens a member but not what is nested in it: "Acme" is found in {"customer":
        // {"name": "Acme"}}, but not in {"customer": {"address": {"name": "Acme"}}}.
        forEachValue(record, [&](const V& member) { found = found || containsTextOf(member, needle, 1); });
        return found;
    }

    const bool isObject = record.is_object();
    if (name == "postable") {
        const auto postable = ownMember(record, "is_postable");
        if (!postable)
            return true;
        const QString wanted = norm(value);
        // Only a wanted "1" hides anything. With postable=0 the second test is true, so postable
        // records pass as well.
        return normOf(*postable) == wanted || wanted != u"1"_s;
    }

    if (isObject) {
        // The record's own member decides even when it is null: {"journal_id": null, "journal":
        // {"id": 4}} fails journal_id=4 without a look at "journal".
        if (const auto own = ownMember(record, name))
            return normOf(*own) == norm(value);
    }
    // A nested reference stands for the id: "journal": {"id": 4} for "journal_id".
    constexpr std::string_view kIdEnding = "_id";
    // The name must be longer than the ending, so a filter called just "_id" never looks up an
    // empty name. "journal_id" loses three characters and leaves "journal".
    if (isObject && name.size() > kIdEnding.size() && name.ends_with(kIdEnding)) {
        const auto nested = json::at(record, std::string_view(name).substr(0, name.size() - kIdEnding.size()));
        if (nested && nested->is_object()) {
            const auto id = json::at(*nested, "id");
            if (id)
                return normOf(*id) == norm(value);
        }
    }
    return !strict;
}

template <typename V>
bool matchesQueryOf(const V& record, const Json& query, bool strict)
{
    if (!query.is_object())
        return true;
    for (auto it = query.begin(); it != query.end(); ++it)
        if (!toolsPassesFilter(record, it.key(), *it, strict))
            return false;
    return true;
}

template <typename V>
bool matchesQueryOf(const V& record, const QMap<QString, QString>& query, bool strict)
{
    for (auto it = query.constBegin(); it != query.constEnd(); ++it)
        if (!toolsPassesFilter(record, json::toUtf8(it.key()), Json(json::toUtf8(it.value())), strict))
            return false;
    return true;
}

} // namespace

std::optional<std::int64_t> jsonId(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::number_integer:
        return value.get<std::int64_t>();
    // The parser stores non-negative integers as unsigned, so ordinary ids arrive here; the limit
    // is tested because a larger value would turn negative in the cast.
    case Json::value_t::number_unsigned: {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    case Json::value_t::number_float: {
        const double t = std::trunc(value.get<double>());
        // 2^63 is exact as a double; anything at or beyond it (or NaN) has no 64-bit id.
        if (!(t >= -9223372036854775808.0 && t < 9223372036854775808.0))
            return std::nullopt;
        // The cast is defined only because the range was tested first. 4.9 gives 4 and -1.9 gives
        // -1.
        return static_cast<std::int64_t>(t);
    }
    case Json::value_t::string:
        return json::parseInteger(json::fromUtf8(value.get_ref<const std::string&>()));
    default:
        // Booleans, objects, lists and null never read as an integer.
        return std::nullopt;
    }
}

const Json* listOf(const Json& value)
{
    if (value.is_array())
        return &value;
    if (value.is_object()) {
        auto it = value.find("data");
        if (it != value.end() && it->is_array())
            return &*it;
    }
    return nullptr;
}

// as_const selects the const overload; without it this function would call itself forever. The
// cast only restores the access the caller already had.
Json* listOf(Json& value) { return const_cast<Json*>(listOf(std::as_const(value))); }

JsonView listOf(const JsonView& value)
{
    if (value.is_array())
        return value;
    const JsonView data = value.is_object() ? value.find("data") : JsonView();
    return data.is_array() ? data : JsonView();
}

Json deepMerge(const Json& base, const Json& patch)
{
    // With base {"a": {"x": 1, "y": 2}, "b": [1, 2]} and patch {"a": {"y": 3}, "b": [9]} the
    // result is {"a": {"x": 1, "y": 3}, "b": [9]}.
    Json out = base.is_object() ? base : Json::object();
    if (!patch.is_object())
        return out;
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        auto mine = out.find(it.key());
        // A null in the patch is stored as null and does not remove the member. The lookup is
        // repeated for each member because an append to an ordered object can invalidate earlier
        // iterators.
        if (mine != out.end() && mine->is_object() && it->is_object())
            *mine = deepMerge(*mine, *it);
        else
            out[it.key()] = *it; // in place when present, appended otherwise
    }
    return out;
}

Json jsonClone(const Json& value) { return value; }

QString norm(const QString& text)
{
    if (text == u"true"_s)
        return u"1"_s;
    if (text == u"false"_s)
        return u"0"_s;
    return text;
}

QString norm(const Json& value) { return normOf(value); }
QString norm(const JsonView& value) { return normOf(value); }

bool containsText(const Json& value, const QString& needle, int depth) { return containsTextOf(value, needle, depth); }
bool containsText(const JsonView& value, const QString& needle, int depth)
{
    return containsTextOf(value, needle, depth);
}

bool matchesQuery(const Json& record, const Json& query, bool strict) { return matchesQueryOf(record, query, strict); }
bool matchesQuery(const JsonView& record, const Json& query, bool strict)
{
    return matchesQueryOf(record, query, strict);
}

bool matchesQuery(const Json& record, const QMap<QString, QString>& query, bool strict)
{
    return matchesQueryOf(record, query, strict);
}
bool matchesQuery(const JsonView& record, const QMap<QString, QString>& query, bool strict)
{
    return matchesQueryOf(record, query, strict);
}

bool referencesTempId(const Json& value, const JsonKeys& keys)
{
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (keys.contains(it.key())) {
                // Texts count too, so "-3" is a temporary id just as -3 is.
                const auto id = jsonId(*it);
                if (id && *id < 0)
                    return true;
            }
            if (referencesTempId(*it, keys))
                return true;
        }
        return false;
    }
    if (value.is_array())
        return std::any_of(value.begin(), value.end(), [&](const Json& e) { return referencesTempId(e, keys); });
    return false;
}

Json replaceForeignKeys(const Json& value, const JsonKeys& keys, std::int64_t tempId, std::int64_t realId)
{
    if (value.is_object()) {
        Json out = Json::object();
        for (auto it = value.begin(); it != value.end(); ++it) {
            // An id that cannot be read is an empty optional and never equals tempId. For tempId
            // -3, the values -3, -3.0 and "-3" all become the number realId; a replaced value is
            // not searched further.
            if (keys.contains(it.key()) && jsonId(*it) == tempId)
                out[it.key()] = realId;
            else
                out[it.key()] = replaceForeignKeys(*it, keys, tempId, realId);
        }
        return out;
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (const Json& e : value)
            out.push_back(replaceForeignKeys(e, keys, tempId, realId));
        return out;
    }
    return value;
}

QString stableFileKey(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return address;

    // One value per name, the last one met; QMap keeps the names sorted as texts.
    QMap<QString, QString> kept = decodeQuery(url.query(QUrl::FullyEncoded));
    // Removed before the key is built, so an address with only these two items gets no "?". The
    // query v=2&expires=9&signature=ab leaves "?v=2".
    kept.remove(u"signature"_s);
    kept.remove(u"expires"_s);

    QString key = url.scheme() + u"://"_s + url.host(QUrl::FullyEncoded) + url.path(QUrl::FullyEncoded);
    if (!kept.isEmpty()) {
        QStringList parts;
        for (auto it = kept.constBegin(); it != kept.constEnd(); ++it)
            parts << it.key() + u'=' + it.value();
        key += u'?' + parts.join(u'&');
    }
    return key;
}

} // namespace kv
