/*
 * Reads lists, objects and flags out of answers whose shape varies, for a parsed tree and for a
 * view of the text alike. Each loose reader is one template working on the handles json::at gives,
 * wrapped in plain functions for the two kinds and, except for flag, for a whole HttpResponse,
 * where readBody picks the kind. namedList and firstList hand back a handle into the body they
 * were given, while the loose readers return copies that stand on their own.
 */
#include "services/record_answers.h"

namespace kv::answers {

// Returns the very reference it was given, so the body must outlive the result.
const Json& object(const Json& body)
{
    if (!body.is_object())
        json::fail("answer", "an object");
    return body;
}

namespace {

// A value's handle as json::at gives one: a pointer into a tree, a view as it is.
const Json* handleOf(const Json& value) { return &value; }
JsonView handleOf(const JsonView& value) { return value; }

template <typename V>
auto namedListOf(const V& body, std::initializer_list<std::string_view> keys) -> decltype(json::at(body, ""))
{
    if (body.is_array())
        return handleOf(body);
    // A null body counts as an empty list here, not as a wrong shape.
    if (body.is_null())
        return {};
    if (!body.is_object())
        json::fail("answer", "a list or an object");
    for (const std::string_view key : keys) {
        const auto v = json::at(body, key);
        if (json::absent(v))
            continue;
        // A key that is present with another kind of value fails at once, and later keys are not
        // tried: with keys "items" and "data", {"items":null,"data":[]} gives the data list, but
        // {"items":{},"data":[]} fails on "items".
        if (!v->is_array())
            json::fail(key, "a list");
        return v;
    }
    return {};
}

} // namespace

const Json* namedList(const Json& body, std::initializer_list<std::string_view> keys)
{
    return namedListOf(body, keys);
}

JsonView namedList(const JsonView& body, std::initializer_list<std::string_view> keys)
{
    return namedListOf(body, keys);
}

// More lenient than namedList: a key whose value is no list is passed over, so
// {"items":{},"data":[]} gives the data list. The pointer leads into the body and is valid only as
// long as that is.
const Json* firstList(const Json& body, std::initializer_list<std::string_view> keys)
{
    if (body.is_array())
        return &body;
    if (!body.is_object())
        return nullptr;
    for (const std::string_view key : keys)
        if (const Json* v = json::at(body, key); v && v->is_array())
            return v;
    return nullptr;
}

JsonView firstList(const JsonView& body, std::initializer_list<std::string_view> keys)
{
    if (body.is_array())
        return body;
    if (!body.is_object())
        return {};
    for (const std::string_view key : keys)
        if (const JsonView v = json::at(body, key); v.is_array())
            return v;
    return {};
}

// ---- loose readers ------------------------------------------------------------------

namespace {

// The objects of `list` (a handle as json::at gives one), each as a value of its own.
template <typename P>
std::vector<Json> objectsOf(const P& list)
{
    std::vector<Json> out;
    if (!list || !list->is_array())
        return out;
    // Order is kept and other elements are dropped, so [{"a":1},2,null] gives one object. The
    // copies let the result outlive the body.
    for (const auto& e : *list)
        if (e.is_object())
            out.push_back(json::copyOf(handleOf(e)));
    return out;
}

template <typename V>
std::vector<Json> dataListOf(const V& body)
{
    // Some answers are the list itself rather than an object holding it under "data".
    if (body.is_array())
        return objectsOf(handleOf(body));
    if (!body.is_object())
        return {};
    // A "data" that is missing or no array needs no check here, since objectsOf returns an empty
    // list for both.
    return objectsOf(json::at(body, "data"));
}

template <typename V>
std::vector<Json> rowsOf(const V& body, const QStringList& keys)
{
    if (body.is_array())
        return objectsOf(handleOf(body));
    if (!body.is_object())
        return {};
    // The first array wins even when it is empty or holds no objects; a later key is not tried to
    // fill the gap.
    for (const QString& key : keys)
        if (const auto v = json::at(body, key.toStdString()); v && v->is_array())
            return objectsOf(v);
    return {};
}

template <typename V>
Json rowOf(const V& body)
{
    if (!body.is_object())
        return Json::object();
    Json out = json::copyOf(handleOf(body));
    // The members of "data" win over outer ones of the same name, and "data" itself stays:
    // {"id":1,"data":{"id":2}} becomes {"id":2,"data":{"id":2}}. The walk reads the body, not the
    // copy being written.
    if (const auto data = json::at(body, "data"); data && data->is_object())
        json::forEachMember(*data, [&](std::string_view key, const auto& value) {
            out[std::string(key)] = json::copyOf(value);
        });
    return out;
}

template <typename V>
Json mapOrEmptyOf(const V& body)
{
    return body.is_object() ? json::copyOf(handleOf(body)) : Json::object();
}

template <typename V>
Json strictMapOf(const V& body)
{
    // The check comes before the copy, so a refused answer throws RecordReadError and nothing is
    // copied.
    return json::copyOf(handleOf(strictObject(body)));
}

// A number as get<double>() gives it, and a string's bytes, for either kind.
double numberOf(const Json* v) { return v->get<double>(); }
double numberOf(const JsonView& v) { return v.number(); }
// get_ref throws on a value that is no string, so the kind must be checked first, as flagOf does.
// The bytes still belong to the value.
std::string_view bytesOf(const Json* v) { return v->get_ref<const std::string&>(); }
std::string_view bytesOf(const JsonView& v) { return v.string(); }

template <typename P>
bool flagOf(const P& value)
{
    if (json::absent(value))
        return false;
    if (value->is_boolean())
        return json::truthOf(value);
    // Only exactly 1 counts, whole or fractional in form: 1.0 is true, while 2 and -1 are false.
    if (value->is_number())
        return numberOf(value) == 1.0;
    if (value->is_string()) {
        const std::string_view s = bytesOf(value);
        // The comparison is exact, so "True" and " 1" are false.
        return s == "1" || s == "true";
    }
    return false;
}

} // namespace

// The templates above are local to this file, so callers reach them through these pairs; a change
// to a template alters both kinds at once.
std::vector<Json> dataList(const Json& body) { return dataListOf(body); }
std::vector<Json> dataList(const JsonView& body) { return dataListOf(body); }
std::vector<Json> rows(const Json& body, const QStringList& keys) { return rowsOf(body, keys); }
std::vector<Json> rows(const JsonView& body, const QStringList& keys) { return rowsOf(body, keys); }
Json row(const Json& body) { return rowOf(body); }
Json row(const JsonView& body) { return rowOf(body); }
Json mapOrEmpty(const Json& body) { return mapOrEmptyOf(body); }
Json mapOrEmpty(const JsonView& body) { return mapOrEmptyOf(body); }
Json strictMap(const Json& body) { return strictMapOf(body); }
Json strictMap(const JsonView& body) { return strictMapOf(body); }
bool flag(const Json* value) { return flagOf(value); }
bool flag(const JsonView& value) { return flagOf(value); }

std::vector<Json> dataList(const HttpResponse& answer)
{
    return readBody(answer, [](const auto& body) { return dataListOf(body); });
}

std::vector<Json> rows(const HttpResponse& answer, const QStringList& keys)
{
    // Capturing the keys by reference is enough, because readBody runs the reader before it
    // returns.
    return readBody(answer, [&keys](const auto& body) { return rowsOf(body, keys); });
}

Json row(const HttpResponse& answer)
{
    return readBody(answer, [](const auto& body) { return rowOf(body); });
}

Json mapOrEmpty(const HttpResponse& answer)
{
    return readBody(answer, [](const auto& body) { return mapOrEmptyOf(body); });
}

Json strictMap(const HttpResponse& answer)
{
    // The refusal thrown by strictMapOf passes through readBody to the caller unchanged.
    return readBody(answer, [](const auto& body) { return strictMapOf(body); });
}

} // namespace kv::answers
