#pragma once
// A write to the agenda whose answer never came back: the request may have reached the service
// and been done, or not. The agenda's screens find out by reading the agenda of the event's days
// again: a new event is looked for before anything is created a second time, so that pressing
// Save again never makes the event twice, and a deleted one is done once it is no longer listed.
#include <QDate>

#include <exception>
#include <optional>

#include "models/json_read.h"

namespace kv::agenda {

// Whether a failure of a write leaves open whether the service did it: no answer came (the
// connection closed or timed out once the request was on its way), the service failed on its
// own side (5xx), or the answer could not be read. A refusal (4xx, or a refusal meant for the
// user before anything was sent) says the service did nothing.
bool leavesOutcomeOpen(std::exception_ptr failure);

// The create that may have been made: the body sent and the user's days it covers.
struct UnconfirmedCreate {
    Json body;
    QDate from;
    QDate to;
};

// The id of the event among the "events" of a calendar answer that `sent` made: the same title,
// kind, start and end instants, whole-day mark, dossier and assignee. None when no event is the
// one sent (or the one found has no id).
std::optional<std::int64_t> eventMadeBy(const Json& sent, const Json& calendarAnswer);
// Whether the service answered that what was asked for does not exist (404).
bool isNotFound(std::exception_ptr failure);
// Whether a calendar answer still lists the event of `id` (a delete whose answer was lost).
bool listsEvent(const Json& calendarAnswer, std::int64_t id);
// Whether `event`, as the calendar lists it, is what `sent` asked to make.
bool isEventSent(const Json& sent, const Json& event);

} // namespace kv::agenda
