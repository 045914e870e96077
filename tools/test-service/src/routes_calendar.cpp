// The firm agenda: its events and the client dossiers' filing deadlines over a range of
// days, and the events' creation, change and removal. Events are workspace items of the firm.
#include "database.h"
#include "http_util.h"
#include "router.h"
#include "routes.h"
#include "routes_workspace.h"
#include "sessions.h"
#include "workspace_items.h"

#include <httplib.h>

#include <functional>
#include <regex>

namespace kvts {

using namespace workspace;

namespace {

// Tests the shape of the whole text, four digits, two and two, and not whether the calendar has
// such a day. The fixed width is what lets the handlers below compare days as plain strings:
// "2025-03-09" sorts before "2025-03-10".
bool isDay(const std::string& text)
{
    static const std::regex day(R"(\d{4}-\d{2}-\d{2})");
    return std::regex_match(text, day);
}

using Register = void (Router::*)(const std::string&, Router::Handler);

// The firm's token is capture 1 of the joined pattern, so a capture in tail becomes number 2,
// which is why the handlers below call captureId(req, 2). The handler runs inside withFirm and
// receives the membership from it.
void onCalendar(Router& router, RouteContext& context, Register method, const std::string& tail, FirmRoute handler)
{
    (router.*method)("/v1/firms/([^/]+)/calendar" + tail,
                     withFirm(context.store, std::move(handler), Refusal::messageAndCode));
}

// Checks the fields an event may carry; gives false after answering 422.
bool validEvent(const Json& body, bool creating, httplib::Response& res)
{
    FieldErrors errors;
    const auto title = body.find("title");
    // With creating false a missing title passes, but one that is present must still be a
    // non-empty string. The comparison with end() stands before the iterator is read: on creation
    // a missing title stops there and is reported.
    if ((creating || title != body.end())
        && (title == body.end() || !title->is_string() || title->get<std::string>().empty()))
        errors.add("title", "The title is required.");
    const auto date = body.find("date");
    if ((creating || date != body.end())
        && (date == body.end() || !date->is_string() || !isDay(date->get<std::string>())))
        errors.add("date", "The date is required (YYYY-MM-DD).");
    const auto done = body.find("done");
    if (done != body.end() && !done->is_boolean())
        errors.add("done", "The done flag must be true or false.");
    if (!errors.empty()) {
        errors.send(res);
        return false;
    }
    return true;
}

} // namespace

void registerCalendarRoutes(Router& router, RouteContext& context)
{
    onCalendar(router, context, &Router::get, "",
               [](Database& db, const FirmMembership& f, const httplib::Request& req, httplib::Response& res) {
                   const std::string from = queryText(req, "from");
                   const std::string to = queryText(req, "to");
                   // Both shapes are checked first, because the string comparison here and the
                   // stoi calls further down rely on them. A range of one day, with from equal to
                   // to, is accepted.
                   if (!isDay(from) || !isDay(to) || to < from) {
                       FieldErrors errors;
                       errors.add("from", "A range of days (from, to) is required.");
                       errors.send(res);
                       return;
                   }
                   Json events = Json::array();
                   for (const auto& e : listItems(db, f.token, "calendar_event")) {
                       // validEvent refuses a new event without a date string and a change that
                       // would turn the date into something else, so the field is read here
                       // without a test.
                       const std::string day = e["date"].get<std::string>();
                       if (day >= from && day <= to)
                           events.push_back(e);
                   }
                   Json deadlines = Json::array();
                   if (queryText(req, "deadlines") == "1") {
                       // The quarterly VAT returns of the firm's dossiers, due on the 20th after the quarter.
                       auto q = db.prepare("SELECT public_token, name FROM companies WHERE firm_id = ? ORDER BY name;");
                       q.with(f.firmId);
                       while (q.step()) {
                           for (const char* due : {"-01-20", "-04-20", "-07-20", "-10-20"}) {
                               // Tries each due day in every year the range touches and keeps
                               // those inside it. For 2025-12-01 to 2026-02-01 the years are 2025
                               // and 2026, and of the eight candidates 2026-01-20 alone remains.
                               // The list runs by dossier name, then due day, then year, so it is
                               // not in date order over several years.
                               for (int year = std::stoi(from.substr(0, 4)); year <= std::stoi(to.substr(0, 4));
                                    ++year) {
                                   const std::string day = std::to_string(year) + due;
                                   if (day >= from && day <= to)
                                       deadlines.push_back({{"company", q.text(0)},
                                                            {"name", q.text(1)},
                                                            {"kind", "vat_return"},
                                                            {"due_on", day}});
                               }
                           }
                       }
                   }
                   sendJson(res, 200, {{"from", from}, {"to", to}, {"events", events}, {"deadlines", deadlines}});
               });

    onCalendar(router, context, &Router::post, "",
               [](Database& db, const FirmMembership& f, const httplib::Request& req, httplib::Response& res) {
                   const auto body = objectBody(req, res);
                   if (!body || !validEvent(*body, true, res))
                       return;
                   // Defaults come first so that the body's fields replace them; created_by is set
                   // after the loop, so a value sent by the client does not survive.
                   Json event = {{"done", false}, {"kind", "task"}, {"company", nullptr}};
                   for (auto it = body->begin(); it != body->end(); ++it)
                       event[it.key()] = it.value();
                   event["created_by"] = f.userId;
                   const auto id = addItem(db, f.token, "calendar_event", event);
                   sendJson(res, 201, {{"event", *findItem(db, f.token, "calendar_event", id)}});
               });

    onCalendar(router, context, &Router::patch, "/(\\d+)",
               [](Database& db, const FirmMembership& f, const httplib::Request& req, httplib::Response& res) {
                   // This lookup ties the id to the firm: replaceItem below gets the id alone, so
                   // it must not run before the event was found under f.token.
                   auto event = findItem(db, f.token, "calendar_event", captureId(req, 2));
                   if (!event) {
                       sendError(res, 404, "Event not found.", "not_found");
                       return;
                   }
                   const auto body = objectBody(req, res);
                   if (!body || !validEvent(*body, false, res))
                       return;
                   // A shallow merge: fields absent from the body keep their value, and a nested
                   // value is replaced whole. The id is left out so that the event keeps its own.
                   for (auto it = body->begin(); it != body->end(); ++it)
                       if (it.key() != "id")
                           (*event)[it.key()] = it.value();
                   replaceItem(db, captureId(req, 2), *event);
                   sendJson(res, 200, {{"event", *event}});
               });

    onCalendar(router, context, &Router::del, "/(\\d+)",
               [](Database& db, const FirmMembership& f, const httplib::Request& req, httplib::Response& res) {
                   if (!removeItem(db, f.token, "calendar_event", captureId(req, 2))) {
                       sendError(res, 404, "Event not found.", "not_found");
                       return;
                   }
                   res.status = 204;
               });
}

} // namespace kvts
