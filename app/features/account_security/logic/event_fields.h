#pragma once
// The service's loose values as the security pages read them: a boolean is true (or false)
// only when it holds one, a missing list is empty and its items that are not objects are
// empty objects, a text is trimmed.
#include <QString>
#include <QStringList>

#include <string_view>
#include <vector>

#include "models/json_read.h"

namespace kv::eventfields {

inline const Json* field(const Json& object, std::string_view key)
{
    return object.is_object() ? json::at(object, key) : nullptr;
}

inline bool present(const Json& object, std::string_view key) { return !json::absent(field(object, key)); }

inline bool holdsTrue(const Json& object, std::string_view key)
{
    const Json* v = field(object, key);
    return v && v->is_boolean() && v->get<bool>();
}

inline bool holdsFalse(const Json& object, std::string_view key)
{
    const Json* v = field(object, key);
    return v && v->is_boolean() && !v->get<bool>();
}

inline QString text(const Json& object, std::string_view key)
{
    const Json* v = field(object, key);
    return json::absent(v) ? QString() : json::textOf(v).trimmed();
}

inline const Json& objectAt(const Json& object, std::string_view key)
{
    static const Json kEmpty = Json::object();
    const Json* v = field(object, key);
    return v && v->is_object() ? *v : kEmpty;
}

inline std::vector<Json> listAt(const Json& object, std::string_view key)
{
    std::vector<Json> out;
    const Json* v = field(object, key);
    if (v && v->is_array())
        for (const Json& item : *v)
            out.push_back(item.is_object() ? item : Json::object());
    return out;
}

// The non-empty parts joined by " · ".
inline QString joinNonEmpty(const QStringList& parts)
{
    QStringList kept;
    for (const QString& part : parts)
        if (!part.isEmpty())
            kept << part;
    return kept.join(QStringLiteral(" · "));
}

} // namespace kv::eventfields
