// The configuration document against the test service: a bare request (no session, no
// application headers) with the minute as cache breaker, failures as exceptions, and the
// remote switches fed from it end to end.
#include <gtest/gtest.h>

#include "models/json_read.h"
#include "services/endpoints/app_config.h"
#include "services/http/http_client.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "util/preferences.h"
#include "util/remote_app_config.h"

using kv::ApiClientAppConfig;
using kv::Json;

namespace {

// Fetches the configuration document through its own small client and checks the request, the
// kinds of failure, and the switches that RemoteAppConfig derives from it. In the last test a
// fetched document sets the switches and the preferences, and a failed refresh must then leave
// both as they were.
class AppConfigTest : public kvtest::TestServiceTest {
protected:
    // The cut is a fixed three characters, so the base address must end in exactly "/v1" with no
    // slash behind it.
    QUrl root() const { return QUrl(baseUrl().chopped(3)); } // without "/v1"
};

TEST_F(AppConfigTest, FetchesTheDocumentWithABareRequest)
{
    ApiClientAppConfig client(root());
    // The minute is passed in by the caller and must reappear unchanged in the query as
    // "_=29541234".
    const auto out = kvtest::run(client.appConfig(29541234));
    ASSERT_TRUE(out.value) << "request failed";
    ASSERT_TRUE(out.value->is_object());
    EXPECT_TRUE(out.value->contains("beta_badge"));

    const auto requests = service().requestsTo("/v1/app-config");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].rawQuery, "_=29541234");
    // The header lookup gives an empty optional when the header is absent, which is what both
    // checks ask for.
    EXPECT_FALSE(requests[0].header("Authorization"));
    EXPECT_FALSE(requests[0].header("X-App-Platform"));
}

TEST_F(AppConfigTest, FailuresAreThrown)
{
    ApiClientAppConfig client(root());
    service().forceStatus("/v1/app-config", 503, 1);
    EXPECT_TRUE(kvtest::run(client.appConfig(1)).errorAs<kv::HttpError>());

    // A 200 is not enough: a list where an object is expected is a read error, distinct from the
    // HttpError above.
    service().forceAnswer("/v1/app-config", {.status = 200, .body = Json::array()}, 1);
    EXPECT_TRUE(kvtest::run(client.appConfig(1)).errorAs<kv::RecordReadError>());
}

TEST_F(AppConfigTest, RemoteSwitchesFollowTheServiceAndSurviveItsFailures)
{
    Json beta = Json::object();
    beta["enabled"] = true;
    beta["feedback_email"] = "beta-team@example.org";
    Json doc = Json::object();
    doc["beta_badge"] = beta;
    service().forceAnswer("/v1/app-config", {.status = 200, .body = doc}, 1);

    auto client = std::make_shared<ApiClientAppConfig>(root());
    kv::Preferences prefs;
    kvtest::FakeClock clock; // the refresh timer never fires here
    // The lambda shares ownership of the client, so it lives as long as a fetch may need it.
    kv::RemoteAppConfig config([client](qint64 minute) { return client->appConfig(minute); }, {}, clock.factory());
    config.start(prefs);
    ASSERT_TRUE(kvtest::runUntil([&] { return !config.isFetching(); }));
    EXPECT_TRUE(config.betaBadge.value());
    EXPECT_EQ(config.feedbackEmail(), QStringLiteral("beta-team@example.org"));
    EXPECT_EQ(prefs.value(QStringLiteral("qx.remote.beta_badge")), Json(true));

    service().forceStatus("/v1/app-config", 500, 1);
    const auto out = kvtest::run(config.refresh(true));
    EXPECT_TRUE(out.done);
    // The 500 stays inside refresh, which finishes without an error.
    EXPECT_FALSE(out.error);
    EXPECT_TRUE(config.betaBadge.value());
    EXPECT_EQ(prefs.string(QStringLiteral("qx.remote.feedback_email")), QStringLiteral("beta-team@example.org"));
    // One request from start and one from refresh, so the kept values did survive a real failed
    // fetch.
    EXPECT_EQ(service().requestsTo("/v1/app-config").size(), 2u);
}

} // namespace
