#pragma once
// Reading the service's JSON into records.
//
// The service is loose about types: numbers come as numbers or text, booleans as
// booleans, 1 or "1", optional texts as "". Two families of readers live here:
//  - tolerant readers (int_, num_, bool_, ...) that take one value and never fail;
//  - reading rules (textOr, objectList, strictDate, ...) that read one key of an
//    object and throw RecordReadError when the value has a kind they refuse, which
//    ends the reading of the whole answer.
// A missing key and a JSON null are the same everywhere ("absent").
//
// Every reader takes a value of either kind: a tree (`const Json&`, a `const Json*` for a value
// that may be absent) or a value read in place from the text (`JsonView`, absent itself when
// missing), with the same answers for both. A record's reader is written once, generic over
// the kind, so an answer's text becomes records without a tree made on the way
// (readJsonText); a record keeps what it keeps as it came as a value made for that part only.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/decimal.h"
#include "util/json_view.h"

namespace kv {

using Json = nlohmann::ordered_json;

// A failed strict read. Never an ApiException: the client passes it on unchanged.
class RecordReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A JSON number that keeps its kind: 3 and 3.0 are different values to the service.
class JsonNumber {
public:
    JsonNumber() = default;
    JsonNumber(std::int64_t v) : m_int(v), m_isInt(true) {}
    JsonNumber(int v) : m_int(v), m_isInt(true) {}
    JsonNumber(double v) : m_double(v), m_isInt(false) {}

    bool isInteger() const { return m_isInt; }
    std::int64_t toInt() const; // a fraction is truncated toward zero (0 for NaN or out of range)
    double toDouble() const { return m_isInt ? static_cast<double>(m_int) : m_double; }
    Json toJson() const { return m_isInt ? Json(m_int) : Json(m_double); }
    // The exact decimal the service meant (through the shortest text of a fraction);
    // zero for NaN, infinities and values beyond the decimal range.
    Decimal toDecimal() const;

    bool operator==(const JsonNumber& o) const
    {
        return m_isInt == o.m_isInt && (m_isInt ? m_int == o.m_int : m_double == o.m_double);
    }

private:
    // One or the other, as m_isInt says: records hold numbers by the thousand, and the two
    // side by side took a third more.
    union {
        std::int64_t m_int = 0;
        double m_double;
    };
    bool m_isInt = true;
};

namespace json {

// ---- access -------------------------------------------------------------------

// The value under `key`, or nullptr when `obj` is no object, the key is missing or null.
const Json* at(const Json& obj, std::string_view key);
JsonView at(const JsonView& obj, std::string_view key);
inline bool absent(const Json* v) { return v == nullptr || v->is_null(); }
inline bool absent(const JsonView& v) { return v.is_null(); }

// Calls f(key, value) for each member of an object, in order: the value a `const Json*` or a
// JsonView as the object is.
template <typename F>
void forEachMember(const Json& obj, F&& f)
{
    if (!obj.is_object())
        return;
    for (auto it = obj.begin(); it != obj.end(); ++it)
        f(std::string_view(it.key()), &it.value());
}
template <typename F>
void forEachMember(const JsonView& obj, F&& f)
{
    obj.forEachMember(std::forward<F>(f));
}

// A boolean's value, for either kind.
inline bool truthOf(const Json* v) { return v->get<bool>(); }
inline bool truthOf(const JsonView& v) { return v.boolean(); }
// A number's value as get<std::int64_t>() gives it, for either kind.
inline std::int64_t int64Of(const Json* v) { return v->get<std::int64_t>(); }
inline std::int64_t int64Of(const JsonView& v) { return v.int64(); }

// The value as a tree of its own (null when absent): for a part kept as it came, or sent back.
inline Json copyOf(const Json* v) { return v ? *v : Json(); }
inline Json copyOf(const JsonView& v) { return v.toJson(); }

// The value itself when it is an object, else an absent one: reads as the empty object.
inline const Json& objectOrNothing(const Json* v)
{
    static const Json nothing;
    return v && v->is_object() ? *v : nothing;
}
inline JsonView objectOrNothing(const JsonView& v) { return v.is_object() ? v : JsonView(); }

// The value's text as the service's own language prints it: 12, 3.0, true, null.
QString textOf(const Json* v);
QString textOf(const JsonView& v);
inline QString textOf(const Json& v) { return textOf(&v); }

QString fromUtf8(const std::string& s);
std::string toUtf8(const QString& s);

// Parses a whole integer: surrounding blanks, optional sign, decimal digits or 0x hex.
std::optional<std::int64_t> parseInteger(const QString& text);
// Parses an integer as above or a decimal with an optional exponent.
std::optional<JsonNumber> parseNumber(const QString& text);

// ---- tolerant readers (never fail) --------------------------------------------

std::int64_t int_(const Json* v);
std::optional<std::int64_t> intOrNull_(const Json* v);
JsonNumber num_(const Json* v);
bool bool_(const Json* v, bool fallback = false);
std::optional<QString> strOrNull_(const Json* v);
std::optional<QDateTime> dateOrNull_(const Json* v);
std::optional<Json> mapOrNull_(const Json* v);
QStringList stringList_(const Json* v);

std::int64_t int_(const JsonView& v);
std::optional<std::int64_t> intOrNull_(const JsonView& v);
JsonNumber num_(const JsonView& v);
bool bool_(const JsonView& v, bool fallback = false);
std::optional<QString> strOrNull_(const JsonView& v);
std::optional<QDateTime> dateOrNull_(const JsonView& v);
std::optional<Json> mapOrNull_(const JsonView& v);
QStringList stringList_(const JsonView& v);

inline std::int64_t int_(const Json& v) { return int_(&v); }
inline std::optional<std::int64_t> intOrNull_(const Json& v) { return intOrNull_(&v); }
inline JsonNumber num_(const Json& v) { return num_(&v); }
inline bool bool_(const Json& v, bool fallback = false) { return bool_(&v, fallback); }
inline std::optional<QString> strOrNull_(const Json& v) { return strOrNull_(&v); }
inline std::optional<QDateTime> dateOrNull_(const Json& v) { return dateOrNull_(&v); }
inline std::optional<Json> mapOrNull_(const Json& v) { return mapOrNull_(&v); }
inline QStringList stringList_(const Json& v) { return stringList_(&v); }

// Picks the label of the interface language ("fr", "nl", "de", "en"; exact codes);
// falls back to `label` when that one is missing or empty.
QString localized_(const QString& language, const QString& label, const std::optional<QString>& fr,
                   const std::optional<QString>& nl, const std::optional<QString>& de,
                   const std::optional<QString>& en);

struct LookupStatus {
    std::optional<QString> code;
    std::optional<QString> label;
    std::optional<bool> active;
};
LookupStatus lookupStatus_(const Json* v);
LookupStatus lookupStatus_(const JsonView& v);
inline LookupStatus lookupStatus_(const Json& v) { return lookupStatus_(&v); }
bool statusActive_(std::optional<bool> active, const std::optional<QString>& status);

// ISO 8601 date or date-time: UTC when the text has a zone, local time otherwise.
std::optional<QDateTime> parseIsoDate(const QString& text);

// ---- reading rules for one key of an object (may throw RecordReadError) --------

QString textOr(const Json& obj, std::string_view key, const QString& fallback = {});
std::optional<QString> textOrNone(const Json& obj, std::string_view key);
std::optional<QString> nonEmptyTextOrNone(const Json& obj, std::string_view key);
QString textForm(const Json& obj, std::string_view key, const QString& fallback = {});
std::optional<QString> textFormOrNone(const Json& obj, std::string_view key);
std::optional<QDateTime> strictDate(const Json& obj, std::string_view key);
QDateTime requiredDate(const Json& obj, std::string_view key);
std::optional<QDateTime> lenientDate(const Json& obj, std::string_view key);
std::optional<std::int64_t> idOrNone(const Json& obj, std::string_view key);
std::optional<bool> strictBoolOrNone(const Json& obj, std::string_view key);

// Fails the read unless the value under `key` is absent or a list.
const Json* listOrNone(const Json& obj, std::string_view key);

QString textOr(const JsonView& obj, std::string_view key, const QString& fallback = {});
std::optional<QString> textOrNone(const JsonView& obj, std::string_view key);
std::optional<QString> nonEmptyTextOrNone(const JsonView& obj, std::string_view key);
QString textForm(const JsonView& obj, std::string_view key, const QString& fallback = {});
std::optional<QString> textFormOrNone(const JsonView& obj, std::string_view key);
std::optional<QDateTime> strictDate(const JsonView& obj, std::string_view key);
QDateTime requiredDate(const JsonView& obj, std::string_view key);
std::optional<QDateTime> lenientDate(const JsonView& obj, std::string_view key);
std::optional<std::int64_t> idOrNone(const JsonView& obj, std::string_view key);
std::optional<bool> strictBoolOrNone(const JsonView& obj, std::string_view key);

JsonView listOrNone(const JsonView& obj, std::string_view key);

[[noreturn]] void fail(std::string_view key, std::string_view expected);

// Rethrows `inner` with the record's name in front, so that a failure deep in an
// answer reads as a path: "Company: FiscalYear: \"periods\": expected a list".
[[noreturn]] void rethrowIn(const char* record, const RecordReadError& inner);

// Runs a record's reading `body`; a failed read leaves it named after `record`.
// Nothing is allocated unless the read fails.
template <typename F>
auto readRecord(const char* record, F&& body) -> decltype(std::forward<F>(body)())
{
    try {
        return std::forward<F>(body)();
    } catch (const RecordReadError& e) {
        rethrowIn(record, e);
    }
}

// Every element must be an object; empty when absent; a non-list fails the read.
template <typename R, typename V, typename Reader>
std::vector<R> objectList(const V& obj, std::string_view key, Reader&& read)
{
    std::vector<R> out;
    const auto list = listOrNone(obj, key);
    if (!list)
        return out;
    out.reserve(list->size());
    for (const auto& e : *list) {
        if (!e.is_object())
            fail(key, "a list of objects");
        out.push_back(read(e));
    }
    return out;
}
template <typename R, typename V>
std::vector<R> objectList(const V& obj, std::string_view key)
{
    return objectList<R>(obj, key, [](const auto& e) { return R::fromJson(e); });
}

// Elements that are not objects are skipped; empty when absent; a non-list fails.
template <typename R, typename V, typename Reader>
std::vector<R> skippingList(const V& obj, std::string_view key, Reader&& read)
{
    std::vector<R> out;
    const auto list = listOrNone(obj, key);
    if (!list)
        return out;
    for (const auto& e : *list)
        if (e.is_object())
            out.push_back(read(e));
    return out;
}
template <typename R, typename V>
std::vector<R> skippingList(const V& obj, std::string_view key)
{
    return skippingList<R>(obj, key, [](const auto& e) { return R::fromJson(e); });
}

// Never fails on the list itself: a non-list is empty, non-objects are skipped.
// (A view and a key would match this one too, the key taken for a reader: a reader is callable.)
template <typename R, typename P, typename Reader>
    requires(std::is_pointer_v<P> || std::is_same_v<P, JsonView>) && (!std::is_convertible_v<Reader, std::string_view>)
std::vector<R> tolerantList(P list, Reader&& read)
{
    std::vector<R> out;
    if (!list || !list->is_array())
        return out;
    for (const auto& e : *list)
        if (e.is_object())
            out.push_back(read(e));
    return out;
}
template <typename R, typename V>
std::vector<R> tolerantList(const V& obj, std::string_view key)
{
    return tolerantList<R>(at(obj, key), [](const auto& e) { return R::fromJson(e); });
}

// None unless the value is an object.
template <typename R, typename V>
std::optional<R> nestedOrNone(const V& obj, std::string_view key)
{
    const auto v = at(obj, key);
    if (!v || !v->is_object())
        return std::nullopt;
    return R::fromJson(*v);
}

// Absent or the empty object when `obj` holds no object there (for "the empty map when none").
Json mapOrEmpty(const Json& obj, std::string_view key);
Json mapOrEmpty(const JsonView& obj, std::string_view key);

} // namespace json
} // namespace kv
