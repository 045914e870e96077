// The client's invitation to the sibling product against the test service: every call live.
#include "services/call_table.h"
#include "services/endpoints/zorv.h"

using namespace Qt::StringLiterals;
using namespace calltable;
using kv::ApiClientZorv;

namespace {

// Adds nothing to the base fixture; it gives the test below its own suite name, while seed() and
// runTable() are inherited.
class ApiClientZorvTest : public CallTableTest {};

} // namespace

TEST_F(ApiClientZorvTest, EveryCall)
{
    // Index 1 has to stay the one the rows pass to c.dossier(1), since this path is what their
    // requests are held to; the send and revoke rows append their suffix to it.
    const std::string activation = "/v1/companies/" + seed().dossiers.at(1).publicToken + "/brevalund-activation";

    // The row lambdas capture nothing and reach everything through c, so a coroutine suspended at
    // co_await never depends on a lambda object's captures.
    runTable("ApiClientZorv",
             {
                 {"brevalundActivation",
                  "no invitation yet",
                  [](CallContext& c) -> QCoro::Task<void> {
                      const Json state = co_await c.api.zorv().brevalundActivation(c.dossier(1));
                      // A missing key would read as "" and fail here as a plain mismatch.
                      EXPECT_EQ(state.value("status", ""), "none");
                  },
                  {.method = "GET", .path = activation, .live = true}},
                 {"sendBrevalundActivation",
                  "e-mail and language",
                  [](CallContext& c) -> QCoro::Task<void> {
                      const Json sent = co_await c.api.zorv().sendBrevalundActivation(
                          c.dossier(1), u"gerant@collard.test"_s, u"nl"_s);
                      // The wording is French although the call passes "nl": the language goes out
                      // in the body.
                      EXPECT_EQ(sent.value("message", ""), "Invitation envoyée à gerant@collard.test.");
                      // Compares the whole body, so an extra member fails as well as a wrong
                      // value.
                      EXPECT_EQ(sentBody(c), (Json{{"email", "gerant@collard.test"}, {"locale", "nl"}}));
                  },
                  {.method = "POST",
                   .path = activation + "/send",
                   .body = std::vector<std::string>{"email", "locale"},
                   .live = true}},
                 {"revokeBrevalundActivation",
                  "no body",
                  [](CallContext& c) -> QCoro::Task<void> {
                      const Json revoked = co_await c.api.zorv().revokeBrevalundActivation(c.dossier(1));
                      EXPECT_EQ(revoked.value("status", ""), "revoked");
                  },
                  {.method = "POST", .path = activation + "/revoke", .live = true}},
                 {"brevalundActivation",
                  "an answer that is no object is an empty map",
                  [](CallContext& c) -> QCoro::Task<void> {
                      kvts::ForcedAnswer a;
                      a.status = 200;
                      // Valid JSON under status 200, so only its shape is unexpected.
                      a.body = Json::array({1, 2});
                      c.service.forceAnswer("/v1/companies/" + str(c.company(1)) + "/brevalund-activation", a, 1);
                      // An empty object, not null: the two compare unequal.
                      EXPECT_EQ(co_await c.api.zorv().brevalundActivation(c.dossier(1)), Json::object());
                  },
                  {.method = "GET", .path = activation, .live = true}},
             });
}
