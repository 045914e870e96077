// A dossier's official status as the test service keeps it: a refresh, of one dossier or of a
// batch from the firm's dashboard, is the last check every later reading gives.
#include "http_helpers.h"
#include "support/test_service_fixture.h"

using namespace tstest;

namespace {

class ComplianceRoutes : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        client = clientFor(service());
        auth = bearer(adminToken().toStdString());
    }
    Json get(const std::string& path) { return bodyOf(client->Get(path.c_str(), auth)); }
    Json post(const std::string& path, const Json& body)
    {
        return bodyOf(client->Post(path.c_str(), auth, body.dump(), "application/json"));
    }
    Json dashboardRowOf(const std::string& token)
    {
        Json rows = get("/v1/compliance")["data"];
        for (Json& row : rows)
            if (row["company"]["token"] == token)
                return row;
        ADD_FAILURE() << token;
        return Json();
    }

    std::unique_ptr<httplib::Client> client;
    httplib::Headers auth;
};

TEST_F(ComplianceRoutes, ARefreshIsTheLastCheckAfterwards)
{
    const std::string one = seed().dossiers.at(0).publicToken;
    const std::string other = seed().dossiers.at(1).publicToken;
    Json refreshed = post("/v1/companies/" + one + "/compliance/refresh", Json::object())["data"];
    const Json when = refreshed["checked_at"];
    ASSERT_TRUE(when.is_string());
    Json state = get("/v1/companies/" + one + "/compliance")["data"];
    EXPECT_EQ(state["checked_at"], when);
    EXPECT_EQ(state["bce"]["checked_at"], when);
    EXPECT_EQ(dashboardRowOf(one)["checked_at"], when);

    Json batch = post("/v1/compliance/refresh", {{"companies", Json::array({other})}});
    ASSERT_EQ(batch["refreshed"], 1);
    const Json batchWhen = batch["data"][0]["checked_at"];
    ASSERT_TRUE(batchWhen.is_string());
    EXPECT_EQ(dashboardRowOf(other)["checked_at"], batchWhen);
    EXPECT_EQ(get("/v1/companies/" + other + "/compliance")["data"]["checked_at"], batchWhen);
}

} // namespace
