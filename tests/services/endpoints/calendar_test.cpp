// The firm agenda against the test service: every call is live, days go out as
// YYYY-MM-DD, and an answer that is not an object reads as the empty map.
#include "services/api_exception.h"
#include "services/call_table.h"
#include "services/endpoints/calendar.h"

using namespace Qt::StringLiterals;
using namespace calltable;
using kv::ApiClientCalendar;

namespace {

// Runs the firm calendar calls through the client and checks both what reaches the test service
// and what comes back. A table row pairs a coroutine, which makes the call and inspects its
// result, with the request expected on the wire: method, path, and the names in the query or body.
// Rows share the context's saved map: the first create row stores the new event's id, and the
// update and delete rows read it, so their order matters. A plain test without the fixture covers
// how dates are written as text.
class ApiClientCalendarTest : public CallTableTest {};

// Reads one query parameter of the first request in the service's log. With an empty log it gives
// nullopt, so a call that sent nothing shows up as a failed comparison instead of an access to the
// front of an empty list.
std::optional<std::string> query(CallContext& c, const char* key)
{
    // Held in a local of its own, so front() stays valid while the value is read.
    const auto logged = c.service.requests();
    return logged.empty() ? std::nullopt : logged.front().queryValue(key);
}

} // namespace

TEST_F(ApiClientCalendarTest, EveryCall)
{
    const std::string calendar = "/v1/firms/" + seed().firmToken + "/calendar";
    // Captured by value in the deadlines row, so the expected count follows the seed instead of a
    // fixed number.
    const std::size_t dossiers = seed().dossiers.size();

    runTable(
        "ApiClientCalendar",
        {
            {"calendar",
             "5 to 10 March 2025 without deadlines: the events overlapping it, a day either side",
             [](CallContext& c) -> QCoro::Task<void> {
                 // A window of 5 to 10 March widened by a day on each side reaches 4 to 11 March.
                 // The seminar is therefore in by its UTC day, 11 March, although it is already 12
                 // March in Brussels.
                 const Json agenda =
                     co_await c.api.calendar().calendar(c.firm(), QDate(2025, 3, 5), QDate(2025, 3, 10), false);
                 // the closing of 5 March, the review of 10 March, and the seminar that
                 // starts at 23:00 UTC on 11 March (12 March in Brussels)
                 std::vector<std::string> titles;
                 for (const Json& e : agenda.at("events"))
                     titles.push_back(e.value("title", ""));
                 // The vectors compare position by position, so this checks the order of the
                 // events and the absence of extras as well as their titles.
                 EXPECT_EQ(titles, (std::vector<std::string>{"Clôture TVA T1", "Réunion d'équipe", "Appel Boulangerie",
                                                             "Revue des dossiers", "Rappel acomptes",
                                                             "Séminaire fiscal", "Bilan annuel"}));
                 // With deadlines off the key must be missing, not present with an empty list.
                 EXPECT_FALSE(agenda.contains("deadlines"));
                 const Json& first = agenda.at("events").at(0);
                 // The event carries its dossier and its assignee as nested objects, identified by
                 // public token and by numeric id. The defaults "" and 0 turn a missing field into
                 // a failed comparison.
                 EXPECT_EQ(first.at("company").value("token", ""), c.seed.dossiers.front().publicToken);
                 EXPECT_EQ(first.at("assigned_to").value("id", 0), c.seed.collaborator.id);
                 // The firm's active members: Claire, Jan, the manager and the sibling-product member.
                 EXPECT_EQ(agenda.at("members").size(), 4u);
                 // The days go out exactly as asked. The extra day on each side is not added by
                 // the client, so a request already widened to 4 and 11 March would fail here.
                 EXPECT_EQ(query(c, "from"), std::optional<std::string>("2025-03-05"));
                 EXPECT_EQ(query(c, "to"), std::optional<std::string>("2025-03-10"));
                 // The bool travels as a digit: false as "0" here, true as "1" in the next row.
                 EXPECT_EQ(query(c, "deadlines"), std::optional<std::string>("0"));
             },
             {.method = "GET", .path = calendar, .query = {"from", "to", "deadlines"}, .live = true}},
            {"calendar",
             "with the dossiers' deadlines",
             [dossiers](CallContext& c) -> QCoro::Task<void> {
                 // April is chosen because the return for the first quarter, period 2025-T1, falls
                 // due in it. A range reaching back into March would bring in the stored deadlines
                 // too and upset the count.
                 const Json agenda =
                     co_await c.api.calendar().calendar(c.firm(), QDate(2025, 4, 1), QDate(2025, 4, 30), true);
                 // the VAT return of each dossier; the stored ones fall in March
                 EXPECT_EQ(agenda.at("deadlines").size(), dossiers);
                 EXPECT_EQ(agenda.at("deadlines").at(0).value("label", ""), "TVA");
                 EXPECT_EQ(agenda.at("deadlines").at(0).value("period", ""), "2025-T1");
                 EXPECT_EQ(query(c, "deadlines"), std::optional<std::string>("1"));
             },
             {.method = "GET", .path = calendar, .query = {"from", "to", "deadlines"}, .live = true}},
            {"calendar",
             "an answer that is not an object is the empty map",
             [calendar](CallContext& c) -> QCoro::Task<void> {
                 // The status is 200, so the fallback is triggered by the shape of the body and
                 // not by an error. An empty array and an empty object do not compare equal, which
                 // is what makes the check below meaningful.
                 c.service.forceAnswer(calendar, {.status = 200, .body = Json::array()}, 1);
                 EXPECT_EQ(co_await c.api.calendar().calendar(c.firm(), QDate(2025, 1, 1), QDate(2025, 1, 31), false),
                           Json::object());
             },
             {.method = "GET", .path = calendar, .query = {"from", "to", "deadlines"}, .live = true}},
            {"createCalendarEvent",
             "the body as given",
             [](CallContext& c) -> QCoro::Task<void> {
                 Json body = Json{
                     {"title", "Bilan Boulangerie"}, {"starts_at", "2025-03-20T09:00:00.000Z"}, {"kind", "meeting"}};
                 const Json made = co_await c.api.calendar().createCalendarEvent(c.firm(), body);
                 // Kept for the PATCH and DELETE rows, under the same name as the placeholder in
                 // their expected paths. at() throws if the answer has no event or no id, so a
                 // broken create is noticed here.
                 c.saved["event"] = made.at("event").at("id");
                 EXPECT_EQ(made.at("event").value("title", ""), "Bilan Boulangerie");
             },
             {.method = "POST",
              .path = calendar,
              .body = std::vector<std::string>{"title", "starts_at", "kind"},
              .live = true}},
            {"createCalendarEvent",
             "guests told when notify is on; the dossier and assignee come back as objects",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The dossier is sent as its public token and the assignee as a bare id; the
                 // answer replaces both with objects, whose names are checked below.
                 Json body = Json{{"title", "Visite"},
                                  {"starts_at", "2025-03-21T09:00:00.000Z"},
                                  {"company", c.seed.dossiers.front().publicToken},
                                  {"assigned_to", c.seed.admin.id},
                                  {"attendees", Json::array({"a@x.be"})},
                                  {"notify", true}};
                 const Json made = co_await c.api.calendar().createCalendarEvent(c.firm(), body);
                 const Json& event = made.at("event");
                 // A timestamp on the guest shows that notify had its effect.
                 EXPECT_TRUE(event.at("attendees").at(0).at("invited_at").is_string());
                 EXPECT_EQ(event.at("company").value("name", ""), c.seed.dossiers.front().name);
                 EXPECT_EQ(event.at("assigned_to").value("name", ""), c.seed.admin.name);
                 // notify is an instruction for this one request, so it must not come back as a
                 // property of the event.
                 EXPECT_FALSE(event.contains("notify"));
             },
             {.method = "POST",
              .path = calendar,
              .body = std::vector<std::string>{"title", "starts_at", "company", "assigned_to", "attendees", "notify"},
              .live = true}},
            {"createCalendarEvent",
             "a blank title is refused",
             [](CallContext& c) -> QCoro::Task<void> {
                 Json body = Json{{"title", "  "}, {"starts_at", "2025-03-21T09:00:00.000Z"}};
                 // Empty until the call throws, so a title that is wrongly accepted leaves nullopt
                 // and fails against 422. An exception without a status code gives -1, which keeps
                 // that case apart from no exception.
                 std::optional<int> status;
                 try {
                     co_await c.api.calendar().createCalendarEvent(c.firm(), body);
                 } catch (const kv::ApiException& e) {
                     status = e.statusCode.value_or(-1);
                 }
                 EXPECT_EQ(status, 422);
             },
             {.method = "POST",
              .path = calendar,
              .body = std::vector<std::string>{"title", "starts_at"},
              .live = true}},
            {"updateCalendarEvent",
             "marking it done",
             [](CallContext& c) -> QCoro::Task<void> {
                 Json body = Json{{"done", true}};
                 // Needs the id saved by the first create row. The body holds the changed field
                 // alone, as the expected key list confirms.
                 const Json changed = co_await c.api.calendar().updateCalendarEvent(
                     c.firm(), c.saved["event"].get<std::int64_t>(), body);
                 EXPECT_EQ(changed.at("event").value("done", false), true);
             },
             {.method = "PATCH",
              .path = calendar + "/{event}",
              .body = std::vector<std::string>{"done"},
              .live = true}},
            {"deleteCalendarEvent",
             "no body; the answer is not read",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Comes after the update row because it removes the event that row works on.
                 co_await c.api.calendar().deleteCalendarEvent(c.firm(), c.saved["event"].get<std::int64_t>());
             },
             {.method = "DELETE", .path = calendar + "/{event}", .live = true}},
        });
}

TEST(ApiClientCalendarDays, PaddedToFourDigits)
{
    EXPECT_EQ(ApiClientCalendar::day(QDate(2025, 3, 5)), u"2025-03-05"_s);
    // Years below 1000 need leading zeros to keep the YYYY-MM-DD form: 999 becomes 0999 and 45
    // becomes 0045. QDate takes 45 as the year 45, not as 1945.
    EXPECT_EQ(ApiClientCalendar::day(QDate(999, 1, 2)), u"0999-01-02"_s);
    EXPECT_EQ(ApiClientCalendar::day(QDate(45, 12, 31)), u"0045-12-31"_s);
}
