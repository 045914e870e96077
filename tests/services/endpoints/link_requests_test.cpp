// The sibling product's link requests against the test service: every call live.
#include "services/call_table.h"
#include "services/endpoints/link_requests.h"

using namespace Qt::StringLiterals;
using namespace calltable;
using kv::ApiClientLinkRequests;

namespace {

// Runs the link-request calls of a firm through runTable, covering normal answers and two edge
// cases. A row pairs a coroutine, which makes the call and checks the result, with the request
// that the call has to produce. The firm token from the seed forms a common path prefix, to which
// rows add a request token and an action.
class ApiClientLinkRequestsTest : public CallTableTest {};

} // namespace

TEST_F(ApiClientLinkRequestsTest, EveryCall)
{
    const std::string requests = "/v1/firms/" + seed().firmToken + "/link-requests";

    runTable("ApiClientLinkRequests",
             {
                 {"firmLinkRequests",
                  "the pending requests",
                  [](CallContext& c) -> QCoro::Task<void> {
                      const Json list = co_await c.api.linkRequests().firmLinkRequests(c.firm());
                      EXPECT_EQ(list.at("requests").size(), 3u);
                      // The fallback is false, so an answer without can_manage fails here too.
                      EXPECT_EQ(list.value("can_manage", false), true);
                  },
                  {.method = "GET", .path = requests, .live = true}},
                 {"acceptLinkRequest",
                  "no body; the message comes back",
                  [](CallContext& c) -> QCoro::Task<void> {
                      const Json done = co_await c.api.linkRequests().acceptLinkRequest(c.firm(), u"lr-1"_s);
                      EXPECT_EQ(done.value("message", ""), "Demande acceptée.");
                      EXPECT_EQ(done.value("result", ""), "accepted");
                  },
                  {.method = "POST", .path = requests + "/lr-1/accept", .live = true}},
                 {"rejectLinkRequest",
                  "no body",
                  [](CallContext& c) -> QCoro::Task<void> {
                      const Json done = co_await c.api.linkRequests().rejectLinkRequest(c.firm(), u"lr-2"_s);
                      EXPECT_EQ(done.at("request").value("status", ""), "rejected");
                  },
                  {.method = "POST", .path = requests + "/lr-2/reject", .live = true}},
                 {"acceptLinkRequest",
                  "a token with a blank is sent percent-encoded",
                  [](CallContext& c) -> QCoro::Task<void> {
                      // Stays empty when the call does not throw. An empty optional never equals
                      // 404, so an unexpected success fails the check after the try block.
                      std::optional<int> status;
                      try {
                          co_await c.api.linkRequests().acceptLinkRequest(c.firm(), u"lr 9"_s);
                      } catch (const kv::ApiException& e) {
                          status = e.statusCode;
                      }
                      EXPECT_EQ(status, 404);
                      // The hook sees the path as sent, with %20 for the blank, while the row's
                      // own path spells the token decoded as "lr 9". Both forms are needed to show
                      // that the encoding happens and is undone correctly.
                      EXPECT_TRUE(c.hook.sent.front().path.endsWith(u"/link-requests/lr%209/accept"_s));
                  },
                  {.method = "POST", .path = requests + "/lr 9/accept", .live = true}},
                 {"firmLinkRequests",
                  "an answer that is no object is an empty map",
                  [requests](CallContext& c) -> QCoro::Task<void> {
                      kvts::ForcedAnswer a;
                      a.status = 200;
                      // A JSON null with status 200 is a successful answer of the wrong type. Null
                      // and an empty object compare unequal, so the check proves that the client
                      // replaces it.
                      a.body = Json(nullptr);
                      c.service.forceAnswer(requests, a, 1);
                      EXPECT_EQ(co_await c.api.linkRequests().firmLinkRequests(c.firm()), Json::object());
                  },
                  {.method = "GET", .path = requests, .live = true}},
             });
}
