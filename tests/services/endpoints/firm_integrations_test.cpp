// The firm's WinAuditor account against the test service: every call live.
#include "services/call_table.h"
#include "services/endpoints/firm_integrations.h"

using namespace Qt::StringLiterals;
using namespace calltable;
using kv::ApiClientFirmIntegrations;

namespace {

// Sends the integration calls of one firm to the service and checks both the request and the
// decoded answer. A table entry pairs a coroutine, which makes the call and looks at its result,
// with the method, path and body keys expected of the request. The entries build on one another:
// the first list needs a firm without an account, the partial save follows a full one, and the
// delete comes after both.
class ApiClientFirmIntegrationsTest : public CallTableTest {};

} // namespace

TEST_F(ApiClientFirmIntegrationsTest, EveryCall)
{
    const std::string integrations = "/v1/firms/" + seed().firmToken + "/integrations";

    runTable("ApiClientFirmIntegrations",
             {
                 {"firmIntegrations",
                  "nothing configured yet",
                  [](CallContext& c) -> QCoro::Task<void> {
                      const Json list = co_await c.api.firmIntegrations().firmIntegrations(c.firm());
                      // The default given to value() is the opposite of the expected result, so an
                      // answer without the key fails instead of passing by accident.
                      EXPECT_EQ(list.at("integrations").at(0).value("configured", true), false);
                  },
                  {.method = "GET", .path = integrations, .live = true}},
                 {"saveFirmIntegration",
                  "every field (a first save needs the login and the key)",
                  [](CallContext& c) -> QCoro::Task<void> {
                      // The strings stand for name, login, secret and totp_secret, in that order.
                      // None is blank, so four keys are expected in the body.
                      co_await c.api.firmIntegrations().saveFirmIntegration(
                          c.firm(), {u"Cabinet"_s, u"anne"_s, u"pw"_s, u"JBSWY3DP"_s});
                  },
                  {.method = "PUT",
                   .path = integrations + "/winauditor",
                   .body = std::vector<std::string>{"name", "login", "secret", "totp_secret"},
                   .live = true}},
                 {"saveFirmIntegration",
                  "name trimmed; blank login omitted; secrets only when typed",
                  [](CallContext& c) -> QCoro::Task<void> {
                      // The blank login and the null last string drop out, so four arguments give
                      // two keys. The entry leans on the login stored by the save above.
                      const Json saved = co_await c.api.firmIntegrations().saveFirmIntegration(
                          c.firm(), {u"  Cabinet Delvaux  "_s, u"   "_s, u" s3cret "_s, QString()});
                      EXPECT_EQ(saved.at("integration").at("account").value("has_secret", false), true);
                      // Comparing the whole object also catches an extra key, such as an empty
                      // login, and shows that the secret is trimmed like the name.
                      EXPECT_EQ(sentBody(c), (Json{{"name", "Cabinet Delvaux"}, {"secret", "s3cret"}}));
                  },
                  {.method = "PUT",
                   .path = integrations + "/winauditor",
                   .body = std::vector<std::string>{"name", "secret"},
                   .live = true}},
                 {"testFirmIntegration",
                  "up to 120 s",
                  [](CallContext& c) -> QCoro::Task<void> {
                      const Json report = co_await c.api.firmIntegrations().testFirmIntegration(c.firm());
                      EXPECT_EQ(report.value("ok", false), true);
                  },
                  {.method = "POST", .path = integrations + "/winauditor/test", .live = true, .receiveSeconds = 120}},
                 {"deleteFirmIntegration",
                  "the account goes",
                  [](CallContext& c) -> QCoro::Task<void> {
                      const Json done = co_await c.api.firmIntegrations().deleteFirmIntegration(c.firm());
                      EXPECT_EQ(done.at("integration").value("configured", true), false);
                  },
                  {.method = "DELETE", .path = integrations + "/winauditor", .live = true}},
                 {"firmIntegrations",
                  "an answer that is no object is an empty map",
                  [integrations](CallContext& c) -> QCoro::Task<void> {
                      kvts::ForcedAnswer a;
                      a.status = 200;
                      // A JSON string is valid JSON of the wrong type; with status 200, the type
                      // is what the client has to handle.
                      a.body = Json("not json");
                      c.service.forceAnswer(integrations, a, 1);
                      // An empty object is not equal to null, so a null result would fail here.
                      EXPECT_EQ(co_await c.api.firmIntegrations().firmIntegrations(c.firm()), Json::object());
                  },
                  {.method = "GET", .path = integrations, .live = true}},
             });
}
