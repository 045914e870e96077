// The firm agenda against the test service: every call is live, days go out as
// YYYY-MM-DD, and an answer that is not an object reads as the empty map.
#include "services/call_table.h"
#include "services/endpoints/calendar.h"

using namespace Qt::StringLiterals;
using namespace calltable;
using kv::ApiClientCalendar;

namespace {

class ApiClientCalendarTest : public CallTableTest {};

std::optional<std::string> query(CallContext& c, const char* key)
{
    const auto logged = c.service.requests();
    return logged.empty() ? std::nullopt : logged.front().queryValue(key);
}

} // namespace

TEST_F(ApiClientCalendarTest, EveryCall)
{
    const std::string calendar = "/v1/firms/" + seed().firmToken + "/calendar";
    const std::size_t dossiers = seed().dossiers.size();

    runTable("ApiClientCalendar",
             {
                 {"calendar",
                  "5 to 11 March 2025 without deadlines",
                  [](CallContext& c) -> QCoro::Task<void> {
                      const Json agenda =
                          co_await c.api.calendar().calendar(c.firm(), QDate(2025, 3, 5), QDate(2025, 3, 11), false);
                      EXPECT_EQ(agenda.at("events").size(), 2u);
                      EXPECT_TRUE(agenda.at("deadlines").empty());
                      EXPECT_EQ(query(c, "from"), std::optional<std::string>("2025-03-05"));
                      EXPECT_EQ(query(c, "to"), std::optional<std::string>("2025-03-11"));
                      EXPECT_EQ(query(c, "deadlines"), std::optional<std::string>("0"));
                  },
                  {.method = "GET", .path = calendar, .query = {"from", "to", "deadlines"}, .live = true}},
                 {"calendar",
                  "with the dossiers' deadlines",
                  [dossiers](CallContext& c) -> QCoro::Task<void> {
                      const Json agenda =
                          co_await c.api.calendar().calendar(c.firm(), QDate(2025, 4, 1), QDate(2025, 4, 30), true);
                      EXPECT_EQ(agenda.at("deadlines").size(), dossiers);
                      EXPECT_EQ(query(c, "deadlines"), std::optional<std::string>("1"));
                  },
                  {.method = "GET", .path = calendar, .query = {"from", "to", "deadlines"}, .live = true}},
                 {"calendar",
                  "an answer that is not an object is the empty map",
                  [calendar](CallContext& c) -> QCoro::Task<void> {
                      c.service.forceAnswer(calendar, {.status = 200, .body = Json::array()}, 1);
                      EXPECT_EQ(
                          co_await c.api.calendar().calendar(c.firm(), QDate(2025, 1, 1), QDate(2025, 1, 31), false),
                          Json::object());
                  },
                  {.method = "GET", .path = calendar, .query = {"from", "to", "deadlines"}, .live = true}},
                 {"createCalendarEvent",
                  "the body as given",
                  [](CallContext& c) -> QCoro::Task<void> {
                      Json body = Json{{"title", "Bilan Boulangerie"}, {"date", "2025-03-20"}, {"kind", "meeting"}};
                      const Json made = co_await c.api.calendar().createCalendarEvent(c.firm(), body);
                      c.saved["event"] = made.at("event").at("id");
                      EXPECT_EQ(made.at("event").value("title", ""), "Bilan Boulangerie");
                  },
                  {.method = "POST",
                   .path = calendar,
                   .body = std::vector<std::string>{"title", "date", "kind"},
                   .live = true}},
                 {"updateCalendarEvent",
                  "marking it done",
                  [](CallContext& c) -> QCoro::Task<void> {
                      Json body = Json{{"done", true}};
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
                      co_await c.api.calendar().deleteCalendarEvent(c.firm(), c.saved["event"].get<std::int64_t>());
                  },
                  {.method = "DELETE", .path = calendar + "/{event}", .live = true}},
             });
}

TEST(ApiClientCalendarDays, PaddedToFourDigits)
{
    EXPECT_EQ(ApiClientCalendar::day(QDate(2025, 3, 5)), u"2025-03-05"_s);
    EXPECT_EQ(ApiClientCalendar::day(QDate(999, 1, 2)), u"0999-01-02"_s);
    EXPECT_EQ(ApiClientCalendar::day(QDate(45, 12, 31)), u"0045-12-31"_s);
}
