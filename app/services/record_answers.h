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
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "models/json_read.h"
#include "models/paged_result.h"
#include "services/http/http_client.h"

namespace kv::answers {

// Reads an answer's body with `read`, a reader of a tree's value and of a view alike: in place
// from the answer's text when it came as one (the records' readers then make no tree, and the
// text is not parsed again: its body kept the document), from its value otherwise. What `read`
// throws passes through.
template <typename F>
auto readBody(const HttpResponse& answer, F&& read) -> std::invoke_result_t<F&, const Json&>
{
    if (auto out = answer.body.readText(read))
        return std::move(*out);
    return read(answer.body.value());
}

// Whether R reads a view of an answer's text as well as a tree's value.
template <typename R>
concept ReadsInPlace = requires(const JsonView& v)
{
    R::fromJson(v);
};

// The answer itself when it is an object; anything else fails the read.
const Json& object(const Json& body);
inline const Json& object(const HttpResponse& answer) { return object(answer.body.value()); }
inline const JsonView& object(const JsonView& body)
{
    if (!body.is_object())
        json::fail("answer", "an object");
    return body;
}

// The answer itself when it is an object, of either kind, refused as strictMap refuses it ("the
// answer is not an object"), the message the dossiers' and the user's answers have always had.
template <typename V>
const V& strictObject(const V& body)
{
    if (!body.is_object())
        throw RecordReadError("the answer is not an object");
    return body;
}

// Every element read as R; an element that is not an object fails the read, and so does a
// value that is no list (a tree's object would hand over its members' values, a view's none).
template <typename R, typename V>
std::vector<R> elements(const V& list, std::string_view what)
{
    if (!list.is_array())
        json::fail(what, "a list");
    std::vector<R> out;
    out.reserve(list.size());
    for (const auto& e : list) {
        if (!e.is_object())
            json::fail(what, "a list of objects");
        out.push_back(R::fromJson(e));
    }
    return out;
}

// Elements that are not objects are skipped; anything but a list gives none (a tree's object
// would hand over its members' values, a view's none).
template <typename R, typename V>
std::vector<R> objectsOnly(const V& list)
{
    std::vector<R> out;
    if (!list.is_array())
        return out;
    for (const auto& e : list)
        if (e.is_object())
            out.push_back(R::fromJson(e));
    return out;
}

// One record from an object answer.
template <typename R>
R record(const HttpResponse& answer)
{
    if constexpr (ReadsInPlace<R>)
        return readBody(answer, [](const auto& body) { return R::fromJson(object(body)); });
    else
        return R::fromJson(object(answer));
}

// A bare array of records; any other answer fails the read.
template <typename R>
std::vector<R> array(const HttpResponse& answer)
{
    const auto read = [](const auto& body) {
        if (!body.is_array())
            json::fail("answer", "a list");
        return elements<R>(body, "answer");
    };
    if constexpr (ReadsInPlace<R>)
        return readBody(answer, read);
    else
        return read(answer.body.value());
}

// A page of records from an object answer (PagedResult's reading).
template <typename R>
PagedResult<R> page(const HttpResponse& answer)
{
    const auto read = [](const auto& body) {
        return PagedResult<R>::read(object(body), [](const auto& e) { return R::fromJson(e); });
    };
    if constexpr (ReadsInPlace<R>)
        return readBody(answer, read);
    else
        return read(answer.body.value());
}

// The list of an answer that is a bare array or an object naming it: the first of `keys`
// that is present (not absent and not null) must then be a list. None present gives the
// empty list (nullptr, or an absent view); a body of any other kind fails the read.
const Json* namedList(const Json& body, std::initializer_list<std::string_view> keys);
JsonView namedList(const JsonView& body, std::initializer_list<std::string_view> keys);

// The list of an answer that is a bare array, or of an object: the first of `keys` whose
// value is a list. Nothing suitable gives none; this reader never fails.
const Json* firstList(const Json& body, std::initializer_list<std::string_view> keys);
JsonView firstList(const JsonView& body, std::initializer_list<std::string_view> keys);

// Loose readers for answers whose shape the service does not fix; none of them fails,
// except strictMap. Each reads a tree's value and a view alike; what they hand on as it came
// is a value made for that part only.

// The objects of a bare array, or of an object's "data" array; anything else gives none.
std::vector<Json> dataList(const Json& body);
std::vector<Json> dataList(const JsonView& body);
// The objects of a bare array, or of the first of `keys` whose value is an array.
std::vector<Json> rows(const Json& body, const QStringList& keys);
std::vector<Json> rows(const JsonView& body, const QStringList& keys);
// An object with the members of its "data" object laid over it; the empty object otherwise.
Json row(const Json& body);
Json row(const JsonView& body);
// A copy of an object, the empty object otherwise.
Json mapOrEmpty(const Json& body);
Json mapOrEmpty(const JsonView& body);
// A copy of an object; anything else fails the read.
Json strictMap(const Json& body);
Json strictMap(const JsonView& body);
// true, 1, "1" and "true" are true; anything else (absent included) is false.
bool flag(const Json* value);
bool flag(const JsonView& value);

// The same readers of a whole answer: in place from its text when it came as one.
std::vector<Json> dataList(const HttpResponse& answer);
std::vector<Json> rows(const HttpResponse& answer, const QStringList& keys);
Json row(const HttpResponse& answer);
Json mapOrEmpty(const HttpResponse& answer);
Json strictMap(const HttpResponse& answer);

// Reads `read` from the answer: from a view of its text when R reads one, from its tree
// otherwise.
template <typename R, typename F>
auto readAs(const HttpResponse& answer, F&& read)
{
    if constexpr (ReadsInPlace<R>)
        return readBody(answer, read);
    else
        return read(answer.body.value());
}

// One record from an answer that mapOrEmpty reads: the answer itself when it is an object,
// the empty object otherwise.
template <typename R>
R looseRecord(const HttpResponse& answer)
{
    return readAs<R>(answer, [](const auto& body) {
        if (!body.is_object())
            return R::fromJson(Json::object());
        return R::fromJson(body);
    });
}

// One record from an answer that strictMap reads: anything but an object fails as it does.
template <typename R>
R strictRecord(const HttpResponse& answer)
{
    return readAs<R>(answer, [](const auto& body) { return R::fromJson(strictObject(body)); });
}

// The record an answer carries under `key`, else under "data", else the answer itself, which
// must then be an object (refused as strictMap refuses it).
template <typename R, typename V>
R nestedRecord(const V& body, std::string_view key)
{
    if (body.is_object()) {
        if (const auto nested = json::at(body, key); nested && nested->is_object())
            return R::fromJson(*nested);
        if (const auto data = json::at(body, "data"); data && data->is_object())
            return R::fromJson(*data);
    }
    return R::fromJson(strictObject(body));
}

// The records of the list namedList finds in an answer; its elements that are not objects
// are skipped.
template <typename R>
std::vector<R> namedRecords(const HttpResponse& answer, std::initializer_list<std::string_view> keys)
{
    return readAs<R>(answer, [keys](const auto& body) {
        const auto list = namedList(body, keys);
        return list ? objectsOnly<R>(*list) : std::vector<R>{};
    });
}

// The records of the objects dataList reads.
template <typename R, typename V>
std::vector<R> dataRecords(const V& body)
{
    const auto list = firstList(body, {"data"});
    return list ? objectsOnly<R>(*list) : std::vector<R>{};
}
template <typename R>
std::vector<R> dataRecords(const HttpResponse& answer)
{
    return readAs<R>(answer, [](const auto& body) { return dataRecords<R>(body); });
}

// The file name a Content-Disposition header gives (the UTF-8 form first), made safe to
// use on this computer; none when it names none.
std::optional<QString> dispositionFilename(const QString& header);

} // namespace kv::answers
