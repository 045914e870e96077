#pragma once
// Answer shapes shared by the method groups that return records: one record read from an
// object answer, and lists read from a bare array or from an array the answer names.
// A shape a reader refuses throws RecordReadError; the call wrapper passes it on unchanged,
// so it never turns into an ApiException.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include "models/json_read.h"
#include "services/http/http_client.h"

namespace kv::answers {

// The answer itself when it is an object; anything else fails the read.
const Json& object(const Json& body);
inline const Json& object(const HttpResponse& answer) { return object(answer.body.value()); }

// Every element read as R; an element that is not an object fails the read.
template <typename R>
std::vector<R> elements(const Json& list, std::string_view what)
{
    std::vector<R> out;
    out.reserve(list.size());
    for (const Json& e : list) {
        if (!e.is_object())
            json::fail(what, "a list of objects");
        out.push_back(R::fromJson(e));
    }
    return out;
}

// Elements that are not objects are skipped.
template <typename R>
std::vector<R> objectsOnly(const Json& list)
{
    std::vector<R> out;
    for (const Json& e : list)
        if (e.is_object())
            out.push_back(R::fromJson(e));
    return out;
}

// One record from an object answer.
template <typename R>
R record(const HttpResponse& answer)
{
    return R::fromJson(object(answer));
}

// A bare array of records; any other answer fails the read.
template <typename R>
std::vector<R> array(const HttpResponse& answer)
{
    const Json& body = answer.body.value();
    if (!body.is_array())
        json::fail("answer", "a list");
    return elements<R>(body, "answer");
}

// The list of an answer that is a bare array or an object naming it: the first of `keys`
// that is present (not absent and not null) must then be a list. None present gives the
// empty list; a body of any other kind fails the read.
const Json* namedList(const Json& body, std::initializer_list<std::string_view> keys);

// The list of an answer that is a bare array, or of an object: the first of `keys` whose
// value is a list. Nothing suitable gives none; this reader never fails.
const Json* firstList(const Json& body, std::initializer_list<std::string_view> keys);

// Loose readers for answers whose shape the service does not fix; none of them fails,
// except strictMap.

// The objects of a bare array, or of an object's "data" array; anything else gives none.
std::vector<Json> dataList(const Json& body);
// The objects of a bare array, or of the first of `keys` whose value is an array.
std::vector<Json> rows(const Json& body, const QStringList& keys);
// An object with the members of its "data" object laid over it; the empty object otherwise.
Json row(const Json& body);
// A copy of an object, the empty object otherwise.
Json mapOrEmpty(const Json& body);
// A copy of an object; anything else fails the read.
Json strictMap(const Json& body);
// true, 1, "1" and "true" are true; anything else (absent included) is false.
bool flag(const Json* value);

// The file name a Content-Disposition header gives (the UTF-8 form first), made safe to
// use on this computer; none when it names none.
std::optional<QString> dispositionFilename(const QString& header);

} // namespace kv::answers
