/*
 * Reads and changes a firm's agenda through live requests. Paths come from `calendarPath`, and
 * answers pass through `calAnswer`, which lets `calMap` replace anything but an object with an
 * empty one; deletion ignores its answer.
 */
#include "services/endpoints/calendar.h"
#include "services/record_answers.h"
#include "services/request_builders.h"

namespace kv {

using namespace requests;

using namespace Qt::StringLiterals;

namespace {

// The tail is appended unchanged, so it must bring its own slash and already be encoded: firm "12"
// with "/7" gives "/firms/12/calendar/7".
QString calendarPath(const QString& firm, const QString& tail = {})
{
    return u"/firms/"_s + seg(firm) + u"/calendar"_s + tail;
}

Json calAnswer(const HttpResponse& r)
{
    return answers::readBody(r, [](const auto& body) { return ApiClientCalendar::calMap(body); });
}

} // namespace

Json ApiClientCalendar::calMap(const Json& body) { return body.is_object() ? body : Json::object(); }
// Counterpart for a body read as a view; `toJson` makes a value of its own, which can be returned
// after the answer is gone.
Json ApiClientCalendar::calMap(const JsonView& body) { return body.is_object() ? body.toJson() : Json::object(); }

// The padding matters for small numbers: 7 March 2025 becomes "2025-03-07", not "2025-3-7".
QString ApiClientCalendar::day(const QDate& date)
{
    return u"%1-%2-%3"_s.arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QCoro::Task<Json> ApiClientCalendar::calendar(QString firm, QDate from, QDate to, bool includeDeadlines)
{
    Json query = Json::object();
    query["from"] = day(from).toStdString();
    query["to"] = day(to).toStdString();
    // Sent as 0 when not wanted, rather than left out.
    query["deadlines"] = includeDeadlines ? 1 : 0;
    co_return calAnswer(co_await send(live(u"GET"_s, calendarPath(firm), std::nullopt, std::move(query))));
}

QCoro::Task<Json> ApiClientCalendar::createCalendarEvent(QString firm, Json body)
{
    // A new event is sent once: a lost answer leaves it to the caller to find out whether it was
    // made, never to the network layer to make it again.
    HttpRequest request = live(u"POST"_s, calendarPath(firm), std::move(body));
    request.extra.sendOnce = true;
    co_return calAnswer(co_await send(std::move(request)));
}

QCoro::Task<Json> ApiClientCalendar::updateCalendarEvent(QString firm, std::int64_t eventId, Json body)
{
    co_return calAnswer(co_await send(live(u"PATCH"_s, calendarPath(firm, u"/"_s + seg(eventId)), std::move(body))));
}

QCoro::Task<void> ApiClientCalendar::deleteCalendarEvent(QString firm, std::int64_t eventId)
{
    co_await send(live(u"DELETE"_s, calendarPath(firm, u"/"_s + seg(eventId))));
}

} // namespace kv
