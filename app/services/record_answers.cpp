#include "services/record_answers.h"

namespace kv::answers {

const Json& object(const Json& body)
{
    if (!body.is_object())
        json::fail("answer", "an object");
    return body;
}

const Json* namedList(const Json& body, std::initializer_list<std::string_view> keys)
{
    if (body.is_array())
        return &body;
    if (body.is_null())
        return nullptr;
    if (!body.is_object())
        json::fail("answer", "a list or an object");
    for (const std::string_view key : keys) {
        const Json* v = json::at(body, key);
        if (json::absent(v))
            continue;
        if (!v->is_array())
            json::fail(key, "a list");
        return v;
    }
    return nullptr;
}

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

} // namespace kv::answers
