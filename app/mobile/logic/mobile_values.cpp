/*
 * Turns loosely typed JSON from the service into conversations and dossier summaries without
 * rejecting a record for a missing field. The small readers at the top settle what absent or unfit
 * values become, and the fromJson() functions are built on them. A conversation keeps its last
 * message as raw JSON, which preview(), sender(), at() and hasFiles() read on each call.
 */
#include "mobile/logic/mobile_values.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kv {

QString mobileTextOf(const Json& object, std::string_view key)
{
    const Json* v = json::at(object, key);
    if (json::absent(v))
        return {};
    return json::textOf(v);
}

std::int64_t mobileCount(const Json& object, std::string_view key)
{
    const Json* v = json::at(object, key);
    if (json::absent(v) || !v->is_number())
        return 0;
    // Integers are handled apart from fractions because a double cannot hold all of them exactly
    // above 2^53. An unsigned value beyond the signed range becomes the largest signed one instead
    // of turning negative.
    if (v->is_number_integer())
        return v->is_number_unsigned() ? static_cast<std::int64_t>(
                   std::min<std::uint64_t>(v->get<std::uint64_t>(), std::numeric_limits<std::int64_t>::max()))
                                       : v->get<std::int64_t>();
    const double d = v->get<double>();
    // NaN and infinity have no integer value, and casting them would be undefined.
    if (!std::isfinite(d))
        return 0;
    // Truncated towards zero, and kept inside the integer's range: the service sends counts.
    const double limit = static_cast<double>(std::numeric_limits<std::int64_t>::max());
    return static_cast<std::int64_t>(std::clamp(std::trunc(d), -limit, limit));
}

namespace {

// Keeps an absent field apart from an empty one, which mobileTextOf() returns alike.
std::optional<QString> optionalText(const Json& object, std::string_view key)
{
    const Json* v = json::at(object, key);
    if (json::absent(v))
        return std::nullopt;
    return json::textOf(v);
}

std::optional<QDateTime> lenientInstant(const Json& object, std::string_view key)
{
    const QString text = mobileTextOf(object, key).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    auto parsed = json::parseIsoDate(text);
    // A time that cannot be read counts as no time, so one bad date does not spoil the record.
    if (!parsed || !parsed->isValid())
        return std::nullopt;
    return parsed;
}

} // namespace

MobileConversation MobileConversation::fromJson(const Json& item)
{
    MobileConversation c;
    c.company = mobileTextOf(item, "company");
    c.name = mobileTextOf(item, "name");
    c.code = optionalText(item, "code");
    c.iconUrl = optionalText(item, "icon_url");
    // logo_url is consulted only when icon_url is absent.
    if (!c.iconUrl)
        c.iconUrl = optionalText(item, "logo_url");
    c.unread = mobileCount(item, "unread");
    // Only an object is kept, so the accessors can look up fields in it; null or another type
    // leaves the conversation without a last message.
    if (const Json* last = json::at(item, "last_message"); last && last->is_object())
        c.lastMessage = *last;
    return c;
}

QString MobileConversation::preview() const
{
    if (!lastMessage)
        return {};
    // The messenger's inbox sends the words as "text"; "message" is the field of a message
    // itself, which some answers pass on as it is.
    const QString text = mobileTextOf(*lastMessage, "text").trimmed();
    // A "text" of nothing but spaces is empty once trimmed, so it gives way to "message" too.
    return text.isEmpty() ? mobileTextOf(*lastMessage, "message").trimmed() : text;
}

QString MobileConversation::sender() const
{
    return lastMessage ? mobileTextOf(*lastMessage, "sender_name").trimmed() : QString();
}

std::optional<QDateTime> MobileConversation::at() const
{
    return lastMessage ? lenientInstant(*lastMessage, "created_at") : std::nullopt;
}

bool MobileConversation::hasFiles() const
{
    if (!lastMessage)
        return false;
    // A true flag is enough, but a false one does not decide: with has_files false and one
    // attachment the answer is still true.
    if (const Json* f = json::at(*lastMessage, "has_files"); f && f->is_boolean() && f->get<bool>())
        return true;
    const Json* a = json::at(*lastMessage, "attachments");
    return a && a->is_array() && !a->empty();
}

bool DossierGlance::peppolActive() const
{
    // Both values count as active; anything else, an empty text included, does not.
    return peppol == QStringLiteral("active") || peppol == QStringLiteral("external");
}

DossierGlance DossierGlance::fromJson(const Json& object, QString* key)
{
    DossierGlance g;
    // The summary does not carry its company, so the identifier goes out through `key`; a caller
    // that does not need it may pass null.
    if (key)
        *key = mobileTextOf(object, "company");
    g.pendingDocuments = mobileCount(object, "pending_documents");
    if (const Json* p = json::at(object, "peppol"); p && p->is_string())
        g.peppol = json::textOf(p);
    const Json* coda = json::at(object, "coda");
    // Only a JSON true counts; the number 1 or the text "true" reads as off.
    g.coda = coda && coda->is_boolean() && coda->get<bool>();
    g.codaPending = mobileCount(object, "coda_pending");
    g.codaLastAt = lenientInstant(object, "coda_last_at");
    return g;
}

} // namespace kv
