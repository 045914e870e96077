// Compliance notifications against the test service: live, the request hook's "locale",
// bodies that carry only the members given.
#include "services/call_table.h"
#include "services/caught_failure.h"
#include "services/endpoints/compliance_notifications.h"

using namespace Qt::StringLiterals;
using namespace calltable;
using caught::failure;
using kv::ApiClientComplianceNotifications;

namespace {

// Runs the read, unread and delete calls for compliance notifications through one table, checking
// the counts in the service's answer and the body that was sent. The rows build on each other:
// marking as read, marking as unread and deleting change the same seeded notifications, and later
// counts rest on what earlier rows left behind. Moving, adding or removing a row can therefore
// change the numbers expected further down. The last row forces a malformed answer instead of
// using the data.
class ApiClientComplianceNotificationsTest : public CallTableTest {};

// The ids of the admin's seeded notifications, in order.
std::vector<std::int64_t> notificationIds(CallContext& c)
{
    // Reads the service's data directly instead of calling the API, so fetching ids adds no
    // request of its own to the log. The ids are those present at the time of the call, without
    // any deleted by an earlier row.
    return c.service.data().complianceNotificationIds(c.seed.admin.id);
}

} // namespace

TEST_F(ApiClientComplianceNotificationsTest, EveryCall)
{
    const std::string base = "/v1/compliance/notifications";

    runTable("ApiClientComplianceNotifications",
             {
                 {"readComplianceNotifications",
                  "neither ids nor all: {}",
                  [](CallContext& c) -> QCoro::Task<void> {
                      // With neither argument given, nothing is selected and nothing changes, so
                      // the next row still starts from 100 unread.
                      const Json answer = co_await c.api.complianceNotifications().readComplianceNotifications();
                      // The default of -1 is a count the service cannot mean, so a missing
                      // "updated" fails the check instead of passing as 0.
                      EXPECT_EQ(answer.value("updated", -1), 0);
                      // Compares the raw text: the call must still send an empty JSON object, not
                      // an empty body or null. The empty name list in the expectation states the
                      // same, unlike leaving .body out.
                      EXPECT_EQ(c.service.requests().front().body, "{}");
                  },
                  {.method = "POST",
                   .path = base + "/read",
                   .query = {"locale"},
                   .body = std::vector<std::string>{},
                   .live = true}},
                 {"readComplianceNotifications",
                  "the ids given",
                  [](CallContext& c) -> QCoro::Task<void> {
                      // The first id has to be an unread one, or "updated" and the drop from 100
                      // to 99 would not hold; front() also needs at least one notification.
                      const std::vector<std::int64_t> ids{notificationIds(c).front()};
                      const Json answer = co_await c.api.complianceNotifications().readComplianceNotifications(ids);
                      EXPECT_EQ(answer.value("updated", -1), 1);
                      // 100 of the 150 seeded ones are unread, the first among them.
                      EXPECT_EQ(answer.value("unread_count", -1), 99);
                  },
                  {.method = "POST",
                   .path = base + "/read",
                   .query = {"locale"},
                   .body = std::vector<std::string>{"ids"},
                   .live = true}},
                 {"readComplianceNotifications",
                  "all: only \"all\" = true",
                  [](CallContext& c) -> QCoro::Task<void> {
                      // std::nullopt stands for "no ids" and keeps "ids" out of the body, where an
                      // empty vector would be a list that was given.
                      const Json answer =
                          co_await c.api.complianceNotifications().readComplianceNotifications(std::nullopt, true);
                      EXPECT_EQ(answer.value("unread_count", -1), 0);
                      EXPECT_EQ(sentBody(c), (Json{{"all", true}}));
                  },
                  {.method = "POST",
                   .path = base + "/read",
                   .query = {"locale"},
                   .body = std::vector<std::string>{"all"},
                   .live = true}},
                 {"unreadComplianceNotifications",
                  "{\"ids\": the list}",
                  [](CallContext& c) -> QCoro::Task<void> {
                      // Takes all the ids, after the previous row has marked everything read, so
                      // the unread count must climb from 0 to the full size of the list. The cast
                      // matches the int that value() returns for an int default.
                      const std::vector<std::int64_t> ids = notificationIds(c);
                      const Json answer = co_await c.api.complianceNotifications().unreadComplianceNotifications(ids);
                      EXPECT_EQ(answer.value("unread_count", -1), static_cast<int>(ids.size()));
                  },
                  {.method = "POST",
                   .path = base + "/unread",
                   .query = {"locale"},
                   .body = std::vector<std::string>{"ids"},
                   .live = true}},
                 {"deleteComplianceNotifications",
                  "the ids given",
                  [](CallContext& c) -> QCoro::Task<void> {
                      // Removes one notification for good, the last in the list; the count of 149
                      // further down depends on it.
                      const std::vector<std::int64_t> ids{notificationIds(c).back()};
                      const Json answer = co_await c.api.complianceNotifications().deleteComplianceNotifications(ids);
                      EXPECT_EQ(answer.value("deleted", -1), 1);
                  },
                  {.method = "POST",
                   .path = base + "/delete",
                   .query = {"locale"},
                   .body = std::vector<std::string>{"ids"},
                   .live = true}},
                 {"deleteComplianceNotifications",
                  "scope \"read\" posts {\"scope\": \"read\"}",
                  [](CallContext& c) -> QCoro::Task<void> {
                      // Only the body is checked. Everything was marked unread two rows earlier,
                      // so scope "read" finds nothing to remove and leaves the data as it was.
                      co_await c.api.complianceNotifications().deleteComplianceNotifications(std::nullopt, u"read"_s);
                      EXPECT_EQ(sentBody(c), (Json{{"scope", "read"}}));
                  },
                  {.method = "POST",
                   .path = base + "/delete",
                   .query = {"locale"},
                   .body = std::vector<std::string>{"scope"},
                   .live = true}},
                 {"deleteComplianceNotifications",
                  "ids and scope together, in that order",
                  [](CallContext& c) -> QCoro::Task<void> {
                      const std::vector<std::int64_t> ids = notificationIds(c);
                      const Json answer =
                          co_await c.api.complianceNotifications().deleteComplianceNotifications(ids, u"all"_s);
                      // 150 seeded, less the one removed by the "ids given" row, leaves 149. Each
                      // is counted once although both the ids and scope "all" cover it.
                      EXPECT_EQ(answer.value("deleted", -1), 149);
                  },
                  {.method = "POST",
                   .path = base + "/delete",
                   .query = {"locale"},
                   .body = std::vector<std::string>{"ids", "scope"},
                   .live = true}},
                 {"deleteComplianceNotifications",
                  "an answer that is not an object fails the read",
                  [base](CallContext& c) -> QCoro::Task<void> {
                      // Forced because no notifications are left by now, and because the answer's
                      // shape is what counts: callers receive raw Json, yet an array is refused
                      // before it reaches them.
                      c.service.forceAnswer(base + "/delete", {.status = 200, .body = Json::array()}, 1);
                      const auto failed = co_await failure(
                          c.api.complianceNotifications().deleteComplianceNotifications(std::nullopt, u"all"_s));
                      EXPECT_TRUE(failed.isReadError());
                  },
                  {.method = "POST",
                   .path = base + "/delete",
                   .query = {"locale"},
                   .body = std::vector<std::string>{"scope"},
                   .live = true}},
             });
}
