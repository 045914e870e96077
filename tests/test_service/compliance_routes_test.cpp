// A dossier's official status as the test service keeps it: the service's own recent checks,
// and a refresh, of one dossier or of a batch from the firm's dashboard, is the last check every
// later reading gives.
#include "http_helpers.h"
#include "support/test_service_fixture.h"

#include <QDateTime>

#include <set>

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

// Before any refresh, each dossier's status is the service's own round of checks: made a few
// hours to three weeks ago, on days and at hours that differ from one dossier to the next, the
// same at every reading and for each source the round asked; a retention certificate runs past
// the check. The dossier never checked has no date.
TEST_F(ComplianceRoutes, TheServicesOwnChecksAreRecentVariedAndPast)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    std::set<std::string> days, moments;
    int undated = 0;
    for (const auto& dossier : seed().dossiers) {
        const Json state = get("/v1/companies/" + dossier.publicToken + "/compliance")["data"];
        if (!state.contains("checked_at")) {
            ++undated;
            EXPECT_TRUE(dashboardRowOf(dossier.publicToken)["checked_at"].is_null()) << dossier.name;
            continue;
        }
        const std::string checked = state["checked_at"];
        const QDateTime at = QDateTime::fromString(QString::fromStdString(checked), Qt::ISODate);
        ASSERT_TRUE(at.isValid()) << checked;
        EXPECT_LT(at, now) << dossier.name;
        EXPECT_GT(at, now.addDays(-22)) << dossier.name;
        days.insert(checked.substr(0, 10));
        moments.insert(checked);
        EXPECT_EQ(get("/v1/companies/" + dossier.publicToken + "/compliance")["data"]["checked_at"], checked);
        EXPECT_EQ(dashboardRowOf(dossier.publicToken)["checked_at"], checked) << dossier.name;
        for (const char* source : {"bce", "vat", "retainment", "peppol"})
            if (state[source].contains("checked_at")) {
                EXPECT_EQ(state[source]["checked_at"], checked) << dossier.name << " " << source;
            }
        if (state["retainment"].contains("expires_at")) {
            EXPECT_GT(state["retainment"]["expires_at"].get<std::string>(), checked.substr(0, 10)) << dossier.name;
        }
    }
    EXPECT_EQ(undated, 1);
    EXPECT_EQ(moments.size(), seed().dossiers.size() - 1);
    EXPECT_GE(days.size(), 4u);
}

} // namespace
