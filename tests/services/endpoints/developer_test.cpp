// Personal API tokens and webhooks against the test service.
#include <QTimeZone>

#include "services/call_table.h"
#include "services/endpoints/developer.h"

using namespace Qt::StringLiterals;
using namespace calltable;
using kv::ApiClientDeveloper;

namespace {

// Takes integration tokens and firm webhooks through their life against the service: create, use
// or change, then delete. The rows form a chain, because the create rows store the new ids in
// c.saved under "api_token" and "webhook", and later rows read them for their calls while the same
// names stand as placeholders in the expected paths. A row moved ahead of the one that stores its
// id would find nothing to read, so creation has to stay first and deletion last.
class ApiClientDeveloperTest : public CallTableTest {};

} // namespace

TEST_F(ApiClientDeveloperTest, EveryCall)
{
    // The rows call with c.firm(), so this path and that token must mean the same firm.
    const std::string webhooks = "/v1/firms/" + seed().firmToken + "/webhooks";

    runTable(
        "ApiClientDeveloper",
        {
            {"createIntegrationToken",
             "without expiry and dossiers: name and abilities only",
             [](CallContext& c) -> QCoro::Task<void> {
                 const QStringList abilities{u"read"_s};
                 // The two nullopt values are the dossiers and the expiry. Unset means the key is
                 // absent from the body, not sent as null, which is why the expectation lists two
                 // keys.
                 const Json row = co_await c.api.developer().createIntegrationToken(abilities, std::nullopt,
                                                                                    std::nullopt, u"Export Excel"_s);
                 EXPECT_TRUE(row.contains("token"));
                 EXPECT_EQ(row.value("name", ""), "Export Excel");
                 // Kept for the delete row. The token made by the next row is not stored, so the
                 // delete row removes this one.
                 c.saved["api_token"] = row.at("id");
             },
             {.method = "POST", .path = "/v1/auth/tokens", .body = std::vector<std::string>{"name", "abilities"}}},
            {"createIntegrationToken",
             "a local expiry goes out as the same instant in UTC",
             [](CallContext& c) -> QCoro::Task<void> {
                 // A fixed offset of 3600 seconds keeps the result independent of the machine's
                 // own time zone: 09:30 at UTC+1 becomes 08:30 UTC, written with milliseconds and
                 // a final Z.
                 const QDateTime local(QDate(2026, 3, 1), QTime(9, 30), QTimeZone(3600));
                 const QStringList abilities{u"read"_s, u"sync"_s};
                 const QStringList companies{c.company()};
                 co_await c.api.developer().createIntegrationToken(abilities, companies, local, u"Synchro"_s);
                 EXPECT_EQ(sentBody(c).at("expires_at"), "2026-03-01T08:30:00.000Z");
             },
             {.method = "POST",
              .path = "/v1/auth/tokens",
              .body = std::vector<std::string>{"name", "abilities", "expires_at", "companies"}}},
            {"deleteIntegrationToken",
             "by id",
             [](CallContext& c) -> QCoro::Task<void> {
                 co_await c.api.developer().deleteIntegrationToken(c.saved.at("api_token").get<std::int64_t>());
             },
             {.method = "DELETE", .path = "/v1/auth/tokens/{api_token}"}},
            {"createFirmWebhook",
             "the dialog's fields; the secret comes back once",
             [](CallContext& c) -> QCoro::Task<void> {
                 const Json fields{{"url", "https://hooks.example.test/kv"},
                                   {"events", Json::array({"document.created"})},
                                   {"is_active", true}};
                 const Json row = co_await c.api.developer().createFirmWebhook(c.firm(), fields);
                 EXPECT_TRUE(row.contains("secret"));
                 EXPECT_EQ(row.value("url", ""), "https://hooks.example.test/kv");
                 // The update, both test rows and the delete row read this id, so this row has to
                 // run before them.
                 c.saved["webhook"] = row.at("id");
             },
             {.method = "POST", .path = webhooks, .body = std::vector<std::string>{"url", "events", "is_active"}}},
            {"updateFirmWebhook",
             "the switch alone",
             [](CallContext& c) -> QCoro::Task<void> {
                 // A partial change: the body carries the one key given, and the url and events
                 // set at creation are not sent again.
                 const Json fields{{"is_active", false}};
                 const Json row = co_await c.api.developer().updateFirmWebhook(
                     c.firm(), c.saved.at("webhook").get<std::int64_t>(), fields);
                 // The default is the opposite of the expected value, so an answer without
                 // "is_active" fails instead of passing unnoticed.
                 EXPECT_EQ(row.value("is_active", true), false);
             },
             {.method = "PATCH", .path = webhooks + "/{webhook}", .body = std::vector<std::string>{"is_active"}}},
            {"testFirmWebhook",
             "the delivery report",
             [](CallContext& c) -> QCoro::Task<void> {
                 const Json report =
                     co_await c.api.developer().testFirmWebhook(c.firm(), c.saved.at("webhook").get<std::int64_t>());
                 EXPECT_EQ(report.value("ok", false), true);
             },
             {.method = "POST", .path = webhooks + "/{webhook}/test"}},
            {"testFirmWebhook",
             "a row merges \"data\" over the answer",
             [](CallContext& c) -> QCoro::Task<void> {
                 kvts::ForcedAnswer a;
                 a.status = 200;
                 a.body = Json{{"data", {{"id", 4}, {"token", "abc"}}}, {"message", "ok"}};
                 // The planted path has to match the client's request exactly. dump() writes the
                 // numeric id as plain digits, which is what a URL segment needs.
                 c.service.forceAnswer(
                     "/v1/firms/" + c.seed.firmToken + "/webhooks/" + c.saved.at("webhook").dump() + "/test", a, 1);
                 const Json row =
                     co_await c.api.developer().testFirmWebhook(c.firm(), c.saved.at("webhook").get<std::int64_t>());
                 std::vector<std::string> keys;
                 for (auto it = row.begin(); it != row.end(); ++it)
                     keys.push_back(it.key());
                 // The order matters as well as the names. The answer's own keys come first, then
                 // those of "data" are appended, and "data" itself stays. Keys sorted by name
                 // would give data, id, message, token, so this also pins down that Json keeps
                 // insertion order.
                 EXPECT_EQ(keys, (std::vector<std::string>{"data", "message", "id", "token"}));
             },
             {.method = "POST", .path = webhooks + "/{webhook}/test"}},
            {"deleteFirmWebhook",
             "by id",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Has to stay the last webhook row, since the rows above still address this id.
                 co_await c.api.developer().deleteFirmWebhook(c.firm(), c.saved.at("webhook").get<std::int64_t>());
             },
             {.method = "DELETE", .path = webhooks + "/{webhook}"}},
        });
}
