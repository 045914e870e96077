#pragma once
// The firm agenda: events and the client dossiers' filing deadlines over a range of days,
// and the events' creation, change and removal. Answers stay raw JSON objects (anything
// else becomes the empty object). Every call reaches the service directly.
#include <QDate>
#include <QString>

#include "services/api_group.h"

namespace kv {

class ApiClientCalendar : ApiGroup {
public:
    // "events" of the range and, when asked, the dossiers' filing "deadlines".
    QCoro::Task<Json> calendar(QString firm, QDate from, QDate to, bool includeDeadlines);
    QCoro::Task<Json> createCalendarEvent(QString firm, Json body);
    // Also marks an event done.
    QCoro::Task<Json> updateCalendarEvent(QString firm, std::int64_t eventId, Json body);
    QCoro::Task<void> deleteCalendarEvent(QString firm, std::int64_t eventId);

    static Json calMap(const Json& body);
    static Json calMap(const JsonView& body);
    // YYYY-MM-DD, the year padded to four digits.
    static QString day(const QDate& date);

private:
    // Made by the client only: it owns one of each group.
    friend class ApiClient;
    explicit ApiClientCalendar(ApiClient& api) : ApiGroup(api) {}
};

} // namespace kv
