// The switches of the integrations' routes that tests and benchmarks use: a large dossier's
// connector documents and overview links, a large shop's stock lines, and the client's invitation moved to the
// steps that only the client's side makes.
#include "http_helpers.h"

#include "support/test_service_fixture.h"

using namespace tstest;

namespace {

class IntegrationsSwitches : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        client = clientFor(service());
        token = signIn(*client, service(), seed().admin.email);
    }
    Json get(const std::string& path) { return bodyOf(client->Get(path.c_str(), bearer(token))); }
    Json post(const std::string& path, const Json& body)
    {
        return bodyOf(postJson(*client, path, body, bearer(token)));
    }
    std::string dossier(std::size_t index) const { return "/v1/companies/" + seed().dossiers.at(index).publicToken; }

    std::unique_ptr<httplib::Client> client;
    std::string token;
};

TEST_F(IntegrationsSwitches, ALargeDossiersDocumentsLinksAndALargeShopsLines)
{
    const std::string documents = dossier(0) + "/integrations/winauditor/documents";
    // A few thousand rows show what the switch makes; the tens of thousands a benchmark asks
    // for cost seconds of every sanitizer run here and show nothing more.
    const std::size_t own = get(documents).at("items").size();
    EXPECT_EQ(post(documents + "/__rows", Json{{"rows", 2000}}).value("rows", 0), 2000);
    const Json large = get(documents);
    // The made-up rows and the accountant's own one.
    EXPECT_EQ(large.at("items").size(), 2001u);
    EXPECT_EQ(large.at("items").at(0).value("number", ""), "VF-2024-00001");
    post(documents + "/__rows", Json{{"rows", 0}});
    EXPECT_EQ(get(documents).at("items").size(), own);

    // A long comparison: a thousand recent links, then the twelve again.
    const std::string overview = dossier(0) + "/integrations/winauditor/overview";
    post(overview + "/__links", Json{{"links", 1000}});
    EXPECT_EQ(get(overview).at("recent_links").size(), 1000u);
    post(overview + "/__links", Json{{"links", 0}});
    EXPECT_EQ(get(overview).at("recent_links").size(), 12u);

    // The dossier linked to the sibling product.
    const std::string inventory = dossier(3) + "/brevalund/inventory?date=2024-12-31&method=wac";
    const std::size_t shop = get(inventory).at("data").size();
    post(dossier(3) + "/brevalund/inventory/__lines", Json{{"lines", 2000}});
    EXPECT_EQ(get(inventory).at("data").size(), shop + 2000);
    // One warehouse holds half of them, besides its share of the shop's own.
    EXPECT_GE(get(inventory + "&warehouse_id=1").at("data").size(), 1000u);
    EXPECT_LT(get(inventory + "&warehouse_id=1").at("data").size(), shop + 2000);
}

TEST_F(IntegrationsSwitches, TheInvitationsLaterSteps)
{
    const std::string activation = dossier(3) + "/brevalund-activation";
    struct Case {
        const char* step;
        bool available;
        bool activated;
        bool canRevoke;
    };
    const Case cases[] = {
        {"opened", true, false, true},   {"signup_started", true, false, true}, {"activated", true, true, false},
        {"expired", true, false, false}, {"unavailable", false, false, false},  {"none", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        post(activation + "/__step", Json{{"step", c.step}});
        const Json read = get(activation);
        EXPECT_EQ(read.value("step", ""), c.step);
        EXPECT_EQ(read.value("available", true), c.available);
        EXPECT_EQ(read.value("activated", false), c.activated);
        EXPECT_EQ(read.value("can_revoke", false), c.canRevoke);
        EXPECT_FALSE(read.value("step_label", "").empty());
        EXPECT_EQ(read.contains("link"), c.available && std::string(c.step) != "none");
    }
    EXPECT_EQ(postJson(*client, activation + "/__step", Json{{"step", "lost"}}, bearer(token))->status, 422);
}

} // namespace
