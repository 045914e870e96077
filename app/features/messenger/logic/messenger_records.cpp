/*
 * Reads single values out of the service's JSON records without throwing on a missing key: each
 * helper looks the key up, checks its JSON type, then converts or falls back to an empty value.
 * The id, text and list readers feed the thread model, while isRead builds on text to compare two
 * times.
 */
#include "features/messenger/logic/messenger_records.h"

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace kv::messenger {

std::optional<std::int64_t> tolerantId(const Json* value)
{
    if (json::absent(value))
        return std::nullopt;
    if (value->is_number_integer())
        return value->get<std::int64_t>();
    if (value->is_number_float()) {
        const double d = value->get<double>();
        // The bound sits just under 2^63, because casting a double outside the range of int64 is
        // undefined. Within it the fraction is dropped towards zero: 12.9 gives 12 and -3.7 gives
        // -3.
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
            return std::nullopt;
        return static_cast<std::int64_t>(std::trunc(d));
    }
    if (value->is_string())
        return json::parseInteger(json::fromUtf8(value->get<std::string>()));
    return std::nullopt;
}

std::optional<std::int64_t> strictId(const Json& record)
{
    const Json* id = json::at(record, "id");
    if (!id || !id->is_number_integer())
        return std::nullopt;
    return id->get<std::int64_t>();
}

QString text(const Json& record, std::string_view key)
{
    const Json* v = json::at(record, key);
    if (json::absent(v))
        return {};
    if (v->is_string())
        return json::fromUtf8(v->get<std::string>());
    return json::textOf(v);
}

bool flag(const Json& record, std::string_view key)
{
    const Json* v = json::at(record, key);
    return v && v->is_boolean() && v->get<bool>();
}

std::vector<Json> objects(const Json* value)
{
    std::vector<Json> out;
    if (!value || !value->is_array())
        return out;
    // Entries that are no objects are skipped, so callers can look up keys in every element.
    for (const Json& e : *value)
        if (e.is_object())
            out.push_back(e);
    return out;
}

QStringList names(const Json* value)
{
    QStringList out;
    for (const Json& o : objects(value)) {
        const QString name = text(o, "name");
        if (!name.isEmpty())
            out << name;
    }
    return out;
}

bool isRead(const Json& message, const Json& reads)
{
    if (!text(message, "read_at").isEmpty())
        return true;
    // A firm message is read when the company has read past it, and the other way round.
    const char* otherSide = text(message, "side") == u"firm"_s ? "company" : "firm";
    const auto mark = json::parseIsoDate(text(reads, otherSide));
    const auto written = json::parseIsoDate(text(message, "created_at"));
    // Both times must parse before they are compared; a mark equal to the writing time already
    // counts as read.
    if (!mark || !written || !mark->isValid() || !written->isValid())
        return false;
    return *mark >= *written;
}

QString loadFailureKey(const std::optional<QString>& code)
{
    if (!code)
        return {};
    if (*code == u"actor_not_member"_s)
        return u"messenger.not_member"_s;
    if (*code == u"not_linked"_s)
        return u"messenger.not_linked"_s;
    if (*code == u"conversation_not_found"_s)
        return u"msgp.not_found"_s;
    if (*code == u"bridge_unreachable"_s)
        return u"messenger.unreachable"_s;
    // Empty tells the caller that the code has no catalogue text.
    return {};
}

} // namespace kv::messenger
