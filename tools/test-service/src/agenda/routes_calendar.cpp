// The firm agenda: its events and the client dossiers' filing deadlines over a range of
// days, the firm's team members, and the events' creation, change and removal. Events are
// workspace items of the firm, stored with the dossier's token, the assignee's id and the
// guests' addresses; answers give the dossier and the assignee as objects. Deadlines are the
// quarterly VAT returns of the firm's dossiers plus those stored as items ("calendar_deadline").
#include "agenda/seed_agenda.h"
#include "core/database.h"
#include "core/http_util.h"
#include "core/router.h"
#include "core/routes.h"
#include "core/sessions.h"
#include "core/wording.h"
#include "workspace/routes_workspace.h"
#include "workspace/workspace_items.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <optional>
#include <regex>

namespace kvts {

using namespace workspace;

namespace {

// The fixed width, year first, is what lets days be compared as plain text below. The pattern
// covers the whole text, so a date-time does not pass.
bool isDay(const std::string& text)
{
    static const std::regex day(R"(\d{4}-\d{2}-\d{2})");
    return std::regex_match(text, day);
}

// Expects a text that isDay has accepted, since the fields are cut out by position and stoi throws
// where no number stands.
std::string shiftDay(const std::string& day, int days)
{
    using namespace std::chrono;
    const year_month_day ymd{year{std::stoi(day.substr(0, 4))}, month{unsigned(std::stoi(day.substr(5, 2)))},
                             std::chrono::day{unsigned(std::stoi(day.substr(8, 2)))}};
    // Going through sys_days, a count of days, carries over months, years and leap days:
    // 2025-03-01 moved by -1 gives 2025-02-28.
    const year_month_day moved{sys_days{ymd} + std::chrono::days{days}};
    char out[16];
    std::snprintf(out, sizeof out, "%04d-%02u-%02u", int(moved.year()), unsigned(moved.month()), unsigned(moved.day()));
    return out;
}

// The day part of an ISO 8601 text ("" when there is none).
std::string dayOf(const Json& value)
{
    if (!value.is_string())
        return {};
    const std::string text = value.get<std::string>();
    // Only the first ten characters are looked at, so a bare day passes as well as a date-time:
    // 2025-03-03T09:00:00Z gives 2025-03-03. The day is the one written; no zone conversion takes
    // place.
    return text.size() >= 10 && isDay(text.substr(0, 10)) ? text.substr(0, 10) : std::string();
}

std::string nowUtc()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char out[32];
    std::strftime(out, sizeof out, "%Y-%m-%dT%H:%M:%S.000Z", &tm);
    return out;
}

using Register = void (Router::*)(const std::string&, Router::Handler);

// The firm's part of the path is capture group 1, so a group in tail is number 2, and the handlers
// for a single event read it as such. The member pointer lets one function register every HTTP
// method used here.
void onCalendar(Router& router, RouteContext& context, Register method, const std::string& tail, FirmRoute handler)
{
    (router.*method)("/v1/firms/([^/]+)/calendar" + tail,
                     withFirm(context.store, std::move(handler), Refusal::messageAndCode));
}

bool blank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

// Checks the fields an event may carry; gives false after answering 422.
bool validEvent(const Json& body, bool creating, httplib::Response& res)
{
    // Errors are collected and sent together, so one answer names all the bad fields. This check
    // must come before applyBody, which reads notify as a boolean and walks attendees as a list.
    FieldErrors errors;
    const auto title = body.find("title");
    // When creating, a missing title is an error; in a change it may be left out, but a title that
    // is sent must still be a text that is not blank. The start follows the same pattern.
    if ((creating || title != body.end())
        && (title == body.end() || !title->is_string() || blank(title->get<std::string>())))
        errors.add("title", "The title is required.");
    const auto starts = body.find("starts_at");
    if ((creating || starts != body.end()) && (starts == body.end() || dayOf(*starts).empty()))
        errors.add("starts_at", "The start is required (ISO 8601).");
    const auto ends = body.find("ends_at");
    if (ends != body.end() && !ends->is_null() && dayOf(*ends).empty())
        errors.add("ends_at", "The end must be an ISO 8601 date-time or null.");
    for (const char* flag : {"done", "all_day", "notify"}) {
        const auto v = body.find(flag);
        if (v != body.end() && !v->is_boolean())
            errors.add(flag, "Must be true or false.");
    }
    const auto attendees = body.find("attendees");
    if (attendees != body.end() && !attendees->is_array())
        errors.add("attendees", "A list of addresses.");
    if (!errors.empty()) {
        errors.send(res);
        return false;
    }
    return true;
}

// The guests as stored: each address once an object, with the time its invitation went
// out when the event asks to notify (kept from before for an address already invited).
Json guestsOf(const Json& addresses, const Json& before, bool notify)
{
    Json out = Json::array();
    // The new list replaces the old one, so a guest left out of it is dropped. Say A was invited
    // earlier and the list is now A and B: A keeps the earlier time, B gets the present time with
    // notify and null without it.
    for (const Json& a : addresses) {
        if (!a.is_string())
            continue;
        Json invited = nullptr;
        for (const Json& old : before)
            if (old.is_object() && old.value("email", "") == a.get<std::string>())
                invited = old.value("invited_at", Json());
        // A guest stored with null counts as not yet invited, so a later change with notify gives
        // it a time.
        if (invited.is_null() && notify)
            invited = nowUtc();
        out.push_back({{"email", a}, {"invited_at", invited}});
    }
    return out;
}

// Copies the body's fields into the stored event.
void applyBody(Json& event, const Json& body)
{
    // Read before the loop, since attendees may come up before notify does. It is an instruction
    // for this one request and is not stored; an id in the body is ignored as well.
    const bool notify = body.value("notify", false);
    for (auto it = body.begin(); it != body.end(); ++it) {
        if (it.key() == "id" || it.key() == "notify")
            continue;
        if (it.key() == "attendees")
            event["attendees"] = guestsOf(it.value(), event.value("attendees", Json::array()), notify);
        else
            event[it.key()] = it.value();
    }
}

// The stored event as the answer gives it: the dossier and the assignee as objects.
Json present(Database& db, const FirmMembership& f, Json event)
{
    // event is a copy, so the objects put in here do not reach the store, which keeps the token
    // and the id that the lookups need.
    const Json company = event.value("company", Json());
    if (company.is_string()) {
        // Limiting the search to the firm means that a token it does not own comes back with a
        // null name and no id.
        auto q = db.prepare("SELECT id, name FROM companies WHERE public_token = ? AND firm_id = ?;");
        q.with(company.get<std::string>(), f.firmId);
        event["company"] = q.step() ? Json{{"id", q.integer(0)}, {"token", company}, {"name", q.text(1)}}
                                    : Json{{"token", company}, {"name", nullptr}};
    }
    const Json assignee = event.value("assigned_to", Json());
    // An id without a user still gives an object, with a null name; an event without an assignee
    // is left as it is.
    if (assignee.is_number_integer()) {
        auto q = db.prepare("SELECT name FROM users WHERE id = ?;");
        q.with(assignee.get<std::int64_t>());
        event["assigned_to"] = {{"id", assignee}, {"name", q.step() ? Json(q.text(0)) : Json()}};
    }
    return event;
}

Json membersOf(Database& db, const FirmMembership& f)
{
    Json members = Json::array();
    auto q = db.prepare("SELECT u.id, u.name, u.email FROM firm_members m JOIN users u ON u.id = m.user_id "
                        "WHERE m.firm_id = ? AND m.is_active = 1 ORDER BY u.id;");
    q.with(f.firmId);
    while (q.step())
        members.push_back(
            {{"id", q.integer(0)}, {"name", q.text(1)}, {"email", q.text(2)}, {"me", q.integer(0) == f.userId}});
    return members;
}

// The name of a kind of filing deadline as the service words it; none for a kind it does not
// name itself, which keeps the label it was stored with.
std::optional<Wording> deadlineWording(const std::string& kind)
{
    if (kind == "vat_return")
        return Wording{"TVA", "Btw", "VAT", "USt"};
    if (kind == "client_listing")
        return Wording{"Listing clients", "Klantenlisting", "Client listing", "Kundenliste"};
    if (kind == "corporate_tax")
        return Wording{"ISOC", "Ven.B.", "Corporate tax", "Körperschaftsteuer"};
    if (kind == "withholding_tax")
        return Wording{"Précompte professionnel", "Bedrijfsvoorheffing", "Withholding tax", "Lohnsteuer"};
    return std::nullopt;
}

// A deadline with its kind's name in the language of the answer.
Json wordedDeadline(Json deadline, const std::string& language)
{
    if (const auto wording = deadlineWording(deadline.value("kind", std::string())))
        deadline["label"] = worded(language, *wording);
    return deadline;
}

// from and to must be valid days in order; their first four characters are read as years. Two
// sources are joined without a common sort: the computed returns by dossier, then the stored
// items.
Json deadlinesOf(Database& db, const FirmMembership& f, const std::string& from, const std::string& to,
                 const std::string& language)
{
    Json deadlines = Json::array();
    // The quarterly VAT returns of the firm's dossiers, due on the 20th after the quarter.
    auto q = db.prepare("SELECT id, public_token, name FROM companies WHERE firm_id = ? ORDER BY name;");
    q.with(f.firmId);
    while (q.step()) {
        const Json company = {{"id", q.integer(0)}, {"token", q.text(1)}, {"name", q.text(2)}};
        for (int year = std::stoi(from.substr(0, 4)); year <= std::stoi(to.substr(0, 4)); ++year) {
            // The first due day of a year belongs to the fourth quarter of the year before. For
            // 2025 the loop gives 2025-01-20 for 2024-T4, 2025-04-20 for 2025-T1, 2025-07-20 for
            // 2025-T2 and 2025-10-20 for 2025-T3; 2025-T4 comes with the next year.
            int quarter = 4;
            for (const char* due : {"-01-20", "-04-20", "-07-20", "-10-20"}) {
                const std::string day = std::to_string(year) + due;
                const std::string period =
                    std::to_string(quarter == 4 ? year - 1 : year) + "-T" + std::to_string(quarter);
                quarter = quarter % 4 + 1;
                if (day >= from && day <= to)
                    deadlines.push_back(wordedDeadline({{"kind", "vat_return"},
                                                        {"period", period},
                                                        {"due_on", day},
                                                        {"status", "open"},
                                                        {"company", company}},
                                                       language));
            }
        }
    }
    for (const Json& d : listItems(db, f.token, "calendar_deadline")) {
        const std::string day = dayOf(d.value("due_on", Json()));
        // An item without a readable due day has an empty day, which sorts before any from and so
        // drops out. Stored items carry the dossier's token, which present() turns into the object
        // that the computed deadlines already have.
        if (day >= from && day <= to)
            deadlines.push_back(wordedDeadline(present(db, f, d), language));
    }
    return deadlines;
}

} // namespace

void registerCalendarRoutes(Router& router, RouteContext& context)
{
    onCalendar(router, context, &Router::get, "",
               [](Database& db, const FirmMembership& f, const httplib::Request& req, httplib::Response& res) {
                   const std::string from = queryText(req, "from");
                   const std::string to = queryText(req, "to");
                   // shiftDay and deadlinesOf cut these texts by position, so they depend on this
                   // check coming first. The same day twice is a valid range.
                   if (!isDay(from) || !isDay(to) || to < from) {
                       FieldErrors errors;
                       errors.add("from", "A range of days (from, to) is required.");
                       errors.send(res);
                       return;
                   }
                   // Events are kept in UTC and the days asked for are the user's: a day
                   // either side covers every zone.
                   const std::string wideFrom = shiftDay(from, -1);
                   const std::string wideTo = shiftDay(to, 1);
                   Json events = Json::array();
                   for (const auto& e : listItems(db, f.token, "calendar_event")) {
                       const std::string first = dayOf(e.value("starts_at", Json()));
                       const std::string ends = dayOf(e.value("ends_at", Json()));
                       const std::string last = ends.empty() ? first : ends;
                       // Two spans overlap when each starts no later than the other ends. Asked
                       // for 2025-03-10 alone, the wide range is 2025-03-09 to 2025-03-11, so an
                       // event from 2025-03-08 to 2025-03-09 is given too.
                       if (first <= wideTo && last >= wideFrom)
                           events.push_back(present(db, f, e));
                   }
                   const std::string deadlines = queryText(req, "deadlines");
                   Json answer = {{"from", from}, {"to", to}, {"events", events}};
                   // Deadlines use the exact range, not the widened one, as due days are compared
                   // as plain calendar days. The key is absent when they are not asked for.
                   if (deadlines == "1" || deadlines == "true")
                       answer["deadlines"] = deadlinesOf(db, f, from, to, answerLanguage(db, req, f.userId));
                   answer["members"] = membersOf(db, f);
                   sendJson(res, 200, answer);
               });

    onCalendar(router, context, &Router::post, "",
               [](Database& db, const FirmMembership& f, const httplib::Request& req, httplib::Response& res) {
                   const auto body = objectBody(req, res);
                   if (!body || !validEvent(*body, true, res))
                       return;
                   // Defaults come first, so that the body can override them and the stored event
                   // has these fields even when the body leaves them out. The empty attendees list
                   // is also what guestsOf compares the first guests with.
                   Json event = {{"kind", "meeting"},  {"done", false},      {"all_day", false},
                                 {"company", nullptr}, {"ends_at", nullptr}, {"attendees", Json::array()}};
                   applyBody(event, *body);
                   // Set after applyBody so that the creator is the member making the request,
                   // whatever the body says.
                   event["created_by"] = f.userId;
                   const auto id = addItem(db, f.token, "calendar_event", event);
                   sendJson(res, 201, {{"event", present(db, f, *findItem(db, f.token, "calendar_event", id))}});
               });

    // The switch that fills the agenda: {"count": n, "from": "YYYY-MM-DD", "days": n, "deadlines": n}.
    onCalendar(router, context, &Router::post, "/__seed",
               [](Database& db, const FirmMembership& f, const httplib::Request& req, httplib::Response& res) {
                   const auto body = objectBody(req, res);
                   if (!body)
                       return;
                   const std::string from = body->value("from", std::string("2025-03-03"));
                   if (!isDay(from)) {
                       sendError(res, 422, "from: YYYY-MM-DD", "invalid");
                       return;
                   }
                   seedAgendaEvents(db, f.token, body->value("count", 0), from, body->value("days", 42));
                   // "deadlines": n open filing deadlines of the firm's first dossier, one a day from `from`.
                   const int deadlines = body->value("deadlines", 0);
                   auto first =
                       db.prepare("SELECT public_token FROM companies WHERE firm_id = ? ORDER BY name LIMIT 1;");
                   first.with(f.firmId);
                   if (deadlines > 0 && first.step()) {
                       const std::string dossier = first.text(0);
                       // With from 2025-03-03 and n = 3 the due days are 3, 4 and 5 March, all
                       // under period 2025-03. The label stored here is replaced in answers,
                       // because withholding_tax has a wording of its own.
                       for (int i = 0; i < deadlines; ++i)
                           addItem(db, f.token, "calendar_deadline",
                                   {{"label", "Précompte professionnel"},
                                    {"period", from.substr(0, 7)},
                                    {"kind", "withholding_tax"},
                                    {"due_on", shiftDay(from, i)},
                                    {"status", "open"},
                                    {"company", dossier}});
                   }
                   sendJson(res, 200, {{"ok", true}});
               });

    onCalendar(router, context, &Router::patch, "/(\\d+)",
               [](Database& db, const FirmMembership& f, const httplib::Request& req, httplib::Response& res) {
                   // This search is given the firm's token, while replaceItem below takes the id
                   // alone; it must come first so that the id is known to be an event of this
                   // firm.
                   auto event = findItem(db, f.token, "calendar_event", captureId(req, 2));
                   if (!event) {
                       sendError(res, 404, "Event not found.", "not_found");
                       return;
                   }
                   const auto body = objectBody(req, res);
                   if (!body || !validEvent(*body, false, res))
                       return;
                   // Merges into the stored event, so fields the body leaves out keep their
                   // values.
                   applyBody(*event, *body);
                   replaceItem(db, captureId(req, 2), *event);
                   sendJson(res, 200, {{"event", present(db, f, *event)}});
               });

    onCalendar(router, context, &Router::del, "/(\\d+)",
               [](Database& db, const FirmMembership& f, const httplib::Request& req, httplib::Response& res) {
                   // The result of the removal decides between 404 and an empty 204, so no search
                   // is made first.
                   if (!removeItem(db, f.token, "calendar_event", captureId(req, 2))) {
                       sendError(res, 404, "Event not found.", "not_found");
                       return;
                   }
                   res.status = 204;
               });
}

} // namespace kvts
