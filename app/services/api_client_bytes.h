#pragma once
// The file of a byte answer: the bytes as received, or a JSON list of byte values copied
// into a byte array of the same length. Any other answer fails the read.
#include <QByteArray>

#include "services/http/http_client.h"
#include "services/record_answers.h"

namespace kv {

namespace detail {
// An integer's value as get<std::int64_t>() gives it, for either kind.
inline std::int64_t integerOf(const Json& v) { return v.get<std::int64_t>(); }
inline std::int64_t integerOf(const JsonView& v) { return v.int64(); }
} // namespace detail

inline QByteArray answerBytes(const HttpResponse& r)
{
    if (r.body.kind == HttpBody::Kind::Bytes)
        return r.body.bytes;
    return answers::readBody(r, [](const auto& list) {
        if (!list.is_array())
            throw RecordReadError("the file answer is neither bytes nor a list of byte values");
        QByteArray out;
        out.reserve(static_cast<qsizetype>(list.size()));
        for (const auto& b : list) {
            if (!b.is_number_integer())
                throw RecordReadError("the file answer holds a value that is not a byte");
            out.append(static_cast<char>(detail::integerOf(b) & 0xff));
        }
        return out;
    });
}

} // namespace kv
