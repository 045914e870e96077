#include "features/agenda/logic/lost_answer.h"

#include <algorithm>

#include "services/api_exception.h"
#include "util/user_failure.h"

namespace kv::agenda {

bool leavesOutcomeOpen(std::exception_ptr failure)
{
    if (!failure)
        return false;
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& e) {
        // Without a status no answer came: the connection broke off or timed out, which may be
        // after the service made the event.
        return !e.statusCode || *e.statusCode >= 500;
    } catch (const UserFacingFailure&) {
        return false;
    } catch (...) {
    }
    return true;
}

bool isNotFound(std::exception_ptr failure)
{
    if (!failure)
        return false;
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& e) {
        return e.statusCode == 404;
    } catch (...) {
    }
    return false;
}

namespace {

// Two instants given as ISO 8601 texts, compared as instants (the service may write them in
// another form than the one sent); a null or missing one equals only another.
bool sameInstant(const Json* a, const Json* b)
{
    if (json::absent(a) || json::absent(b))
        return json::absent(a) && json::absent(b);
    const auto left = json::parseIsoDate(json::textOf(a));
    const auto right = json::parseIsoDate(json::textOf(b));
    if (!left || !right)
        return json::textOf(a) == json::textOf(b);
    return left->toMSecsSinceEpoch() == right->toMSecsSinceEpoch();
}

// The dossier's token of an event as listed (an object), or as sent (a text).
std::optional<QString> dossierOf(const Json* value)
{
    if (json::absent(value))
        return std::nullopt;
    if (value->is_object())
        return json::strOrNull_(json::at(*value, "token"));
    return json::textOf(value);
}

// The assignee's id of an event as listed (an object), or as sent (a number).
std::optional<std::int64_t> assigneeOf(const Json* value)
{
    if (json::absent(value))
        return std::nullopt;
    if (value->is_object())
        return json::intOrNull_(json::at(*value, "id"));
    return json::intOrNull_(value);
}

} // namespace

bool isEventSent(const Json& sent, const Json& event)
{
    if (!event.is_object() || !sent.is_object())
        return false;
    const auto text = [](const Json& obj, std::string_view key) { return json::textOf(json::at(obj, key)); };
    return text(event, "title").trimmed() == text(sent, "title").trimmed() && text(event, "kind") == text(sent, "kind")
           && sameInstant(json::at(event, "starts_at"), json::at(sent, "starts_at"))
           && sameInstant(json::at(event, "ends_at"), json::at(sent, "ends_at"))
           && json::bool_(json::at(event, "all_day")) == json::bool_(json::at(sent, "all_day"))
           && dossierOf(json::at(event, "company")) == dossierOf(json::at(sent, "company"))
           && assigneeOf(json::at(event, "assigned_to")) == assigneeOf(json::at(sent, "assigned_to"));
}

std::optional<std::int64_t> eventMadeBy(const Json& sent, const Json& calendarAnswer)
{
    if (!calendarAnswer.is_object())
        return std::nullopt;
    const Json* events = json::at(calendarAnswer, "events");
    if (!events || !events->is_array())
        return std::nullopt;
    // Should the same event stand twice already, the later one is taken.
    std::optional<std::int64_t> found;
    for (const Json& event : *events)
        if (isEventSent(sent, event))
            if (const auto id = json::intOrNull_(json::at(event, "id")))
                found = id;
    return found;
}

bool listsEvent(const Json& calendarAnswer, std::int64_t id)
{
    const Json* events = calendarAnswer.is_object() ? json::at(calendarAnswer, "events") : nullptr;
    if (!events || !events->is_array())
        return false;
    return std::any_of(events->begin(), events->end(), [id](const Json& event) {
        return event.is_object() && json::intOrNull_(json::at(event, "id")) == std::optional<std::int64_t>(id);
    });
}

} // namespace kv::agenda
