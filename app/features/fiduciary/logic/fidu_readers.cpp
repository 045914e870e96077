#include "features/fiduciary/logic/fidu_readers.h"

namespace kv {

Json fdMap(const Json& value) { return value.is_object() ? value : Json::object(); }

std::vector<Json> fdList(const Json& value)
{
    std::vector<Json> rows;
    if (!value.is_array())
        return rows;
    rows.reserve(value.size());
    for (const Json& element : value)
        rows.push_back(fdMap(element));
    return rows;
}

QStringList fdStrings(const Json& value)
{
    QStringList texts;
    if (!value.is_array())
        return texts;
    for (const Json& element : value)
        texts << (element.is_string() ? json::fromUtf8(element.get_ref<const std::string&>()) : json::textOf(element));
    return texts;
}

} // namespace kv
