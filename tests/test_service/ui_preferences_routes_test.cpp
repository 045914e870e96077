// The appearance and tour progress another device left: three seeded users carry a tour state
// (newer, older, undated) until their first push, which merges over it.
#include "http_helpers.h"
#include "support/test_service_fixture.h"

using namespace tstest;

namespace {

// Both tests go through HTTP with a bearer token per user, so what they compare is what a
// signed-in device would receive.
class UiPreferencesRoutes : public kvtest::TestServiceTest {
protected:
    void SetUp() override { client = clientFor(service()); }
    Json preferencesOf(const std::string& token)
    {
        return bodyOf(client->Get("/v1/me/ui-preferences", bearer(token)))["preferences"];
    }
    std::unique_ptr<httplib::Client> client;
};

TEST_F(UiPreferencesRoutes, SeededUsersCarryATourStateFromAnotherDevice)
{
    const std::string demo = bodyOf(postJson(*client, "/v1/auth/demo", Json::object()))["token"];
    struct Case {
        std::string token;
        Json tour; // null: none
    };
    // A nullptr inside a tour is a JSON null the answer must carry under "updated_at"; a nullptr
    // in place of the tour marks a user with no preferences at all.
    const Case cases[] = {
        {signIn(*client, service(), seed().collaborator.email),
         Json{{"status", "later"}, {"step", 4}, {"updated_at", "2026-12-20T09:30:00Z"}}},
        {signIn(*client, service(), seed().listUser.email),
         Json{{"status", "done"}, {"step", 0}, {"updated_at", "2019-03-01T08:00:00Z"}}},
        {demo, Json{{"status", "pending"}, {"step", 2}, {"updated_at", nullptr}}},
        {signIn(*client, service(), seed().admin.email), nullptr},
    };
    for (const Case& c : cases) {
        const Json preferences = preferencesOf(c.token);
        // Without a tour the whole object must be empty, so any stray key fails; otherwise only
        // "tour_state" is compared, and a missing one reads as null and fails.
        if (c.tour.is_null())
            EXPECT_EQ(preferences, Json::object());
        else
            EXPECT_EQ(preferences.value("tour_state", Json()), c.tour) << c.tour.dump();
    }
}

TEST_F(UiPreferencesRoutes, AFirstPushMergesOverTheSeededCopy)
{
    const std::string token = signIn(*client, service(), seed().collaborator.email);
    // The body holds a theme and no "tour_state", so a push that replaced the stored copy would
    // lose the seeded "later".
    const auto pushed = client->Put("/v1/me/ui-preferences", bearer(token),
                                    Json{{"preferences", Json{{"theme", "encre"}}}}.dump(), "application/json");
    // A request that got no answer converts to false, and must stop here before its status is
    // read.
    ASSERT_TRUE(pushed);
    ASSERT_EQ(pushed->status, 200) << pushed->body;
    const Json preferences = preferencesOf(token);
    EXPECT_EQ(preferences.value("theme", ""), "encre");
    EXPECT_EQ(preferences["tour_state"]["status"], "later");
}

} // namespace
