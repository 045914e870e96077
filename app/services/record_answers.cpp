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

std::vector<Json> dataList(const Json& body)
{
    std::vector<Json> out;
    // Some answers are the list itself rather than an object holding it under "data".
    const Json* data = body.is_array() ? &body : body.is_object() ? json::at(body, "data") : nullptr;
    if (!data || !data->is_array())
        return out;
    for (const Json& e : *data)
        if (e.is_object())
            out.push_back(e);
    return out;
}

std::vector<Json> rows(const Json& body, const QStringList& keys)
{
    std::vector<Json> out;
    const Json* list = nullptr;
    if (body.is_array()) {
        list = &body;
    } else if (body.is_object()) {
        for (const QString& key : keys) {
            const Json* v = json::at(body, key.toStdString());
            if (v && v->is_array()) {
                list = v;
                break;
            }
        }
    }
    if (!list)
        return out;
    for (const Json& e : *list)
        if (e.is_object())
            out.push_back(e);
    return out;
}

Json row(const Json& body)
{
    if (!body.is_object())
        return Json::object();
    Json out = body;
    if (const Json* data = json::at(body, "data"); data && data->is_object())
        for (auto it = data->begin(); it != data->end(); ++it)
            out[it.key()] = it.value();
    return out;
}

Json mapOrEmpty(const Json& body) { return body.is_object() ? body : Json::object(); }

Json strictMap(const Json& body)
{
    if (!body.is_object())
        throw RecordReadError("the answer is not an object");
    return body;
}

bool flag(const Json* value)
{
    if (json::absent(value))
        return false;
    if (value->is_boolean())
        return value->get<bool>();
    if (value->is_number())
        return value->get<double>() == 1.0;
    if (value->is_string()) {
        const auto& s = value->get_ref<const std::string&>();
        return s == "1" || s == "true";
    }
    return false;
}

} // namespace kv::answers
