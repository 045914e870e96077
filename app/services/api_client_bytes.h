#pragma once
// The file of a byte answer: the bytes as received, or a JSON list of byte values copied
// into a byte array of the same length. Any other answer fails the read.
#include <QByteArray>

#include "services/http/http_client.h"

namespace kv {

inline QByteArray answerBytes(const HttpResponse& r)
{
    if (r.body.kind == HttpBody::Kind::Bytes)
        return r.body.bytes;
    const Json& list = r.body.value();
    if (!list.is_array())
        throw RecordReadError("the file answer is neither bytes nor a list of byte values");
    QByteArray out;
    out.reserve(static_cast<qsizetype>(list.size()));
    for (const Json& b : list) {
        if (!b.is_number_integer())
            throw RecordReadError("the file answer holds a value that is not a byte");
        out.append(static_cast<char>(b.get<std::int64_t>() & 0xff));
    }
    return out;
}

} // namespace kv
