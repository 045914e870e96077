// Assistant-protocol access against the test service: status, tokens and the firm's policy,
// and the local answers of a demo session.
#include <QUrl>

#include "services/call_table.h"
#include "services/endpoints/mcp.h"

using namespace Qt::StringLiterals;
using namespace calltable;
using kv::ApiClientMcp;

namespace {

// Gives the suite its own test name on top of the shared call-table fixture. It adds no state, so
// seed() and runTable() below come from the base.
class ApiClientMcpTest : public CallTableTest {};

} // namespace

// One table covers the endpoint class. A row names the method, states the case, runs a coroutine
// that makes the call and checks the answer, and ends with the request expected at the service.
// The demo-mode rows for status and tokens end with an empty expectation, because they must be
// answered without a request.
TEST_F(ApiClientMcpTest, EveryCall)
{
    // The firm's token comes from the seed, so the path is built here once and shared by the five
    // policy rows.
    const std::string policy = "/v1/firms/" + seed().firmToken + "/mcp-policy";

    runTable("ApiClientMcp",
             {
                 {"mcpStatus",
                  "the \"data\" members laid over the answer",
                  [](CallContext& c) -> QCoro::Task<void> {
                      // The members found inside "data" are readable at the top level of the
                      // returned object, which is why has_access and firms are read directly
                      // below. The "data" member itself stays in place beside them.
                      const Json status = co_await c.api.mcp().mcpStatus();
                      EXPECT_TRUE(status.contains("data"));
                      // The fallback given to value() is the opposite of the expected result, so
                      // an answer without has_access fails here instead of passing by default.
                      EXPECT_EQ(status.value("has_access", false), true);
                      EXPECT_EQ(status.at("firms").size(), 1u);
                  },
                  {.method = "GET", .path = "/v1/mcp/status"}},
                 {"mcpStatus",
                  "in demo mode: the fixed answer and no request, even offline",
                  [](CallContext& c) -> QCoro::Task<void> {
                      // Connections are dropped before the call, so a status that needed the
                      // network would fail. Getting an answer at all shows that it was made
                      // locally.
                      c.service.dropConnections("*");
                      c.api.demoMode()->active.set(true);
                      const Json status = co_await c.api.mcp().mcpStatus();
                      // Demo mode is switched off as soon as the answer is held, before the
                      // checks, so it is not left on for the rows that follow.
                      c.api.demoMode()->active.set(false);
                      EXPECT_EQ(status.value("has_access", true), false);
                      EXPECT_EQ(status.at("firms"), Json::array());
                      // The fallback -1 tells a missing count from a real count of 0.
                      EXPECT_EQ(status.value("independent_dossiers", -1), 0);
                      // Parsing the address lets the row pin the scheme and the path while leaving
                      // the host open.
                      const QUrl server(QString::fromStdString(status.value("server_url", "")));
                      EXPECT_EQ(server.scheme(), u"https"_s);
                      EXPECT_EQ(server.path(), u"/mcp"_s);
                      std::vector<std::string> keys;
                      // Collecting the keys in iteration order checks three things at once: no key
                      // is missing, none is extra, and the order is as written. Sorted keys would
                      // begin with "firms", so the comparison also relies on Json keeping
                      // insertion order.
                      for (auto it = status.begin(); it != status.end(); ++it)
                          keys.push_back(it.key());
                      EXPECT_EQ(keys, (std::vector<std::string>{"server_url", "firms", "has_access",
                                                                "independent_dossiers"}));
                  },
                  {}},
                 {"mcpTokens",
                  "the rows of \"data\"",
                  [](CallContext& c) -> QCoro::Task<void> {
                      const auto tokens = co_await c.api.mcp().mcpTokens();
                      // The size is settled before tokens[1] is read. The coroutine form of the
                      // assertion is needed because GoogleTest's ASSERT macros leave with a plain
                      // return, which a coroutine does not allow.
                      CO_ASSERT_EQ(tokens.size(), 2u);
                      // This seeded id holds both a slash and a blank, and the deletion row
                      // further down uses it again.
                      EXPECT_EQ(tokens[1].value("id", ""), "legacy/tok 2");
                  },
                  {.method = "GET", .path = "/v1/mcp/tokens"}},
                 {"mcpTokens",
                  "\"tokens\" with an element that is no object: one row",
                  [](CallContext& c) -> QCoro::Task<void> {
                      kvts::ForcedAnswer a;
                      a.status = 200;
                      // The list sits under "tokens" here, not "data", and mixes one object with
                      // the bare string "x". The string is skipped and the object kept, so two
                      // elements give one row and the read does not fail.
                      a.body = Json{{"tokens", Json::array({Json{{"id", "t1"}}, "x"})}};
                      c.service.forceAnswer("/v1/mcp/tokens", a, 1);
                      const auto tokens = co_await c.api.mcp().mcpTokens();
                      CO_ASSERT_EQ(tokens.size(), 1u);
                      EXPECT_EQ(tokens[0].value("id", ""), "t1");
                  },
                  {.method = "GET", .path = "/v1/mcp/tokens"}},
                 {"mcpTokens",
                  "in demo mode: none, without a request",
                  [](CallContext& c) -> QCoro::Task<void> {
                      // The flag is on only around the call. With an empty expectation at the end
                      // of the row, an empty list must come from the client itself.
                      c.api.demoMode()->active.set(true);
                      const auto tokens = co_await c.api.mcp().mcpTokens();
                      c.api.demoMode()->active.set(false);
                      EXPECT_TRUE(tokens.empty());
                  },
                  {}},
                 {"firmMcpPolicy",
                  "the policy row",
                  [](CallContext& c) -> QCoro::Task<void> {
                      const Json p = co_await c.api.mcp().firmMcpPolicy(c.firm());
                      EXPECT_EQ(p.value("enabled", false), true);
                      EXPECT_EQ(p.at("roles").value("encoder", ""), "read");
                  },
                  {.method = "GET", .path = policy}},
                 {"firmMcpPolicy",
                  "asked also in demo mode",
                  [](CallContext& c) -> QCoro::Task<void> {
                      // Unlike status and tokens, the policy has no local answer: the row still
                      // expects a GET on the policy path while demo mode is on.
                      c.api.demoMode()->active.set(true);
                      const Json p = co_await c.api.mcp().firmMcpPolicy(c.firm());
                      c.api.demoMode()->active.set(false);
                      EXPECT_TRUE(p.contains("roles"));
                  },
                  {.method = "GET", .path = policy}},
                 {"createMcpToken",
                  "for every dossier: all four keys, \"companies\" null",
                  [](CallContext& c) -> QCoro::Task<void> {
                      const QStringList scopes{u"read"_s};
                      // No list of companies stands for every dossier. The key is still sent, with
                      // the value null, so the body has all four names in the order the row lists.
                      const Json row = co_await c.api.mcp().createMcpToken(std::nullopt, 90, u"Claude"_s, scopes);
                      EXPECT_TRUE(row.contains("token"));
                      EXPECT_TRUE(row.contains("id"));
                      // at() throws when the key is absent, so this tells a key sent as null from
                      // a key left out.
                      EXPECT_TRUE(sentBody(c).at("companies").is_null());
                      EXPECT_EQ(sentBody(c).at("expires_in_days"), 90);
                  },
                  {.method = "POST",
                   .path = "/v1/mcp/tokens",
                   .body = std::vector<std::string>{"name", "scopes", "companies", "expires_in_days"}}},
                 {"createMcpToken",
                  "for chosen dossiers",
                  [](CallContext& c) -> QCoro::Task<void> {
                      // The list and the scopes are locals of the coroutine, so they live until
                      // the awaited call has finished.
                      const QStringList companies{c.company(0), c.company(1)};
                      const QStringList scopes{u"read"_s, u"write"_s};
                      const Json row = co_await c.api.mcp().createMcpToken(companies, 30, u"Assistant"_s, scopes);
                      EXPECT_EQ(row.at("companies").size(), 2u);
                  },
                  {.method = "POST",
                   .path = "/v1/mcp/tokens",
                   .body = std::vector<std::string>{"name", "scopes", "companies", "expires_in_days"}}},
                 {"deleteMcpToken",
                  "an id with \"/\" and a blank goes out percent-encoded",
                  [](CallContext& c) -> QCoro::Task<void> {
                      // The caller passes the raw id and the client encodes it. Unencoded, the
                      // slash would split the id into two path segments and address another
                      // resource.
                      co_await c.api.mcp().deleteMcpToken(u"legacy/tok 2"_s);
                      // The hook sees the path as the client built it, without "/v1" and with "/"
                      // as %2F and the blank as %20. The row's expected path below is the decoded
                      // form, with "/v1" in front.
                      EXPECT_EQ(c.hook.sent.front().path, u"/mcp/tokens/legacy%2Ftok%202"_s);
                  },
                  {.method = "DELETE", .path = "/v1/mcp/tokens/legacy/tok 2"}},
                 {"updateFirmMcpPolicy",
                  "one member back to the role's level",
                  [](CallContext& c) -> QCoro::Task<void> {
                      // Overrides are keyed by the member's id, written as text because JSON
                      // object keys are strings. The value null withdraws that member's own level,
                      // so the role's level applies again.
                      const Json change{{"overrides", {{std::to_string(c.seed.collaborator.id), nullptr}}}};
                      const Json stored = co_await c.api.mcp().updateFirmMcpPolicy(c.firm(), change);
                      EXPECT_TRUE(stored.contains("overrides"));
                      // The null has to reach the service. If the client dropped null members, the
                      // override would silently stay.
                      EXPECT_TRUE(sentBody(c).at("overrides").at(std::to_string(c.seed.collaborator.id)).is_null());
                  },
                  {.method = "PUT", .path = policy, .body = std::vector<std::string>{"overrides"}}},
                 {"updateFirmMcpPolicy",
                  "a role's level",
                  [](CallContext& c) -> QCoro::Task<void> {
                      // Only the changed role is sent, not the whole policy, and the answer is the
                      // stored policy after the change.
                      const Json change{{"roles", {{"reviewer", "read"}}}};
                      const Json stored = co_await c.api.mcp().updateFirmMcpPolicy(c.firm(), change);
                      EXPECT_EQ(stored.at("roles").value("reviewer", ""), "read");
                  },
                  {.method = "PUT", .path = policy, .body = std::vector<std::string>{"roles"}}},
                 {"updateFirmMcpPolicy",
                  "switched off",
                  [](CallContext& c) -> QCoro::Task<void> {
                      const Json change{{"enabled", false}};
                      const Json stored = co_await c.api.mcp().updateFirmMcpPolicy(c.firm(), change);
                      // The fallback is true, so a stored policy without "enabled" cannot pass for
                      // one that was switched off.
                      EXPECT_EQ(stored.value("enabled", true), false);
                  },
                  {.method = "PUT", .path = policy, .body = std::vector<std::string>{"enabled"}}},
             });
}
