// The firm team's switches as the test service answers them: a sync under "sync_coalesced"
// merges into one running (no new "synced_at"), a temporary password under "email_fails" comes
// back to be shown; each holds until the switches are cleared, and the answers are the usual
// ones again after.
#include "http_helpers.h"
#include "support/test_service_fixture.h"

using namespace tstest;

namespace {

// Turns the firm team's switches on and off through /__control/firm-team and compares the answers
// to the same request under a switch and after it is cleared. The control helper sets or clears,
// while memberId finds the id that the password path needs. Team requests carry the admin's bearer
// token; control requests go without it.
class FirmTeamRoutes : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        client = clientFor(service());
        auth = bearer(adminToken().toStdString());
    }
    std::string firm() const { return "/v1/firms/" + seed().firmToken; }
    // Reads the id from the firm's own answer. An unknown email records a failure and returns 0,
    // and the test runs on, since ASSERT can't be used in a function that returns a value.
    std::int64_t memberId(const std::string& email)
    {
        const Json answer = bodyOf(client->Get(firm().c_str(), auth));
        for (const Json& m : answer.value("members", Json::array()))
            if (m.value("email", std::string()) == email)
                return m.value("id", std::int64_t(0));
        ADD_FAILURE() << "no member " << email;
        return 0;
    }
    // An empty object means clear and is sent as a DELETE; anything else is posted as the switches
    // to set. Returns 0 when no answer came.
    int control(const Json& switches)
    {
        const auto result = switches.empty() ? client->Delete("/__control/firm-team")
                                             : postJson(*client, "/__control/firm-team", switches);
        return result ? result->status : 0;
    }

    std::unique_ptr<httplib::Client> client;
    httplib::Headers auth;
};

TEST_F(FirmTeamRoutes, SwitchesHoldUntilClearedAndTheUsualAnswersComeBack)
{
    const std::int64_t jan = memberId(seed().collaborator.email);
    struct Case {
        const char* name;
        std::function<httplib::Result()> send;
        // Must hold under the switch and must not hold once it is cleared.
        std::function<bool(const Json&)> switched; // the answer under the switch
    };
    const std::vector<Case> cases = {
        {"sync_coalesced", [&] { return postJson(*client, firm() + "/sync", Json::object(), auth); },
         [](const Json& a) {
             return a.value("coalesced", std::string()) == "in_progress" && !a.contains("synced_at");
         }},
        {"email_fails",
         [&] {
             return postJson(*client, firm() + "/members/" + std::to_string(jan) + "/password",
                             Json{{"delivery", "email"}}, auth);
         },
         [](const Json& a) { return a.value("email_sent", true) == false && a.value("password", Json()).is_string(); }},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(control(Json{{c.name, true}}), 204) << c.name;
        // The second round shows that the first request did not use the switch up.
        for (int round = 0; round < 2; ++round) {
            const auto answered = c.send();
            ASSERT_TRUE(answered) << c.name;
            EXPECT_EQ(answered->status, 200) << c.name << " " << answered->body;
            EXPECT_TRUE(c.switched(bodyOf(answered))) << c.name << " round " << round << ": " << answered->body;
        }
        // Clearing within each case also keeps one switch from reaching the next case.
        ASSERT_EQ(control(Json::object()), 204) << c.name;
        const auto usual = c.send();
        ASSERT_TRUE(usual) << c.name;
        EXPECT_EQ(usual->status, 200) << c.name << " " << usual->body;
        // A missing "coalesced" reads as empty and a missing "email_sent" as true, so an answer
        // without them counts as the usual one.
        EXPECT_FALSE(c.switched(bodyOf(usual))) << c.name << ": " << usual->body;
    }
}

} // namespace
