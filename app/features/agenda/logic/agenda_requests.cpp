/*
 * Builds the JSON bodies for duplicating, recolouring and ticking off an event. Each function
 * reads the item and returns a fresh object, leaving the item unchanged. Times leave as UTC text,
 * and absent values as explicit nulls.
 */
#include "features/agenda/logic/agenda_requests.h"

#include "util/user_time.h"

namespace kv::agenda {

using namespace Qt::StringLiterals;

QString utcText(const QDateTime& instant) { return instant.toUTC().toString(u"yyyy-MM-ddTHH:mm:ss.zzz'Z'"_s); }

QString utcText(const QString& zone, const WallTime& wall)
{
    // The zone is needed because the same wall time is a different instant elsewhere: 09:30 in a
    // zone one hour ahead of UTC is written as 08:30.
    return utcText(UserTime::instantIn(zone, wall.date, wall.minute));
}

namespace {

Json textOrNull(const std::optional<QString>& text) { return text ? Json(json::toUtf8(*text)) : Json(); }

Json rawOrNull(const Json& data, std::string_view key)
{
    const Json* v = json::at(data, key);
    return v != nullptr ? *v : Json();
}

Json instantText(const std::optional<QDateTime>& instant, const QString& zone, const WallTime& wall)
{
    // The service's own instant wins over the wall time, which has lost its seconds and cannot
    // tell apart the two passes of an hour repeated when clocks go back.
    return json::toUtf8(instant ? utcText(*instant) : utcText(zone, wall));
}

} // namespace

Json duplicateBody(const AgendaItem& item, const QString& zone)
{
    Json body = Json::object();
    body["title"] = json::toUtf8(item.title());
    body["kind"] = json::toUtf8(item.kind());
    body["starts_at"] = instantText(item.startInstant(), zone, item.start());
    body["ends_at"] = item.end() ? instantText(item.endInstant(), zone, *item.end()) : Json();
    body["all_day"] = item.allDay();
    body["location"] = textOrNull(item.location());
    body["notes"] = textOrNull(item.notes());
    body["company"] = textOrNull(item.companyToken());
    // Copied as it came, so its JSON type is kept.
    body["color"] = rawOrNull(item.data(), "color");
    const auto assignee = item.assigneeId();
    body["assigned_to"] = assignee ? Json(*assignee) : Json();
    body["reminder_minutes"] = rawOrNull(item.data(), "reminder_minutes");
    return body;
}

Json colourBody(const QString& colour)
{
    Json body = Json::object();
    body["color"] = json::toUtf8(colour);
    return body;
}

Json toggleDoneBody(const AgendaItem& item)
{
    Json body = Json::object();
    body["done"] = !item.done();
    return body;
}

} // namespace kv::agenda
