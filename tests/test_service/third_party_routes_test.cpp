// What the test service keeps of a party once it is changed: the fields its sheet saves and
// the reminders sent for its open items.
#include "http_helpers.h"
#include "support/test_service_fixture.h"

using namespace tstest;

namespace {

class ThirdPartyRoutes : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        client = clientFor(service());
        auth = bearer(adminToken().toStdString());
        party = "/v1/companies/" + seed().partyList.token + "/third-parties/"
                + std::to_string(seed().partyList.firstCustomer);
    }
    Json get(const std::string& path) { return bodyOf(client->Get(path.c_str(), auth)); }

    std::unique_ptr<httplib::Client> client;
    httplib::Headers auth;
    std::string party;
};

TEST_F(ThirdPartyRoutes, TheSheetsContactNameIsKept)
{
    const Json patch = {{"contact_name", "Anne Lejeune"}, {"email", "compta@client.be"}};
    const auto saved = client->Patch(party.c_str(), auth, patch.dump(), "application/json");
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->status, 200) << saved->body;
    Json stored = get(party);
    EXPECT_EQ(stored["contact_name"], "Anne Lejeune");
    EXPECT_EQ(stored["email"], "compta@client.be");
}

// Each reminder of an open item raises its level, which the ledger lines show afterwards with
// the day of the last one; the third is the last level.
TEST_F(ThirdPartyRoutes, RemindersRaiseTheLevelTheLinesKeep)
{
    Json lines = get(party + "/entries?lettered=no");
    ASSERT_FALSE(lines["rows"].empty());
    const std::int64_t lineId = lines["rows"][0]["line_id"];
    const auto levelOf = [&] {
        Json rows = get(party + "/entries")["rows"];
        for (Json& row : rows)
            if (row["line_id"] == lineId)
                return row;
        return Json();
    };
    for (int expected : {1, 2, 3, 3}) {
        const auto reminded = client->Post((party + "/entries/" + std::to_string(lineId) + "/remind").c_str(), auth, "",
                                           "application/json");
        ASSERT_TRUE(reminded);
        ASSERT_EQ(reminded->status, 200) << reminded->body;
        Json answer = bodyOf(reminded);
        EXPECT_EQ(answer["line"]["reminder_level"], expected);
        Json row = levelOf();
        EXPECT_EQ(row["reminder_level"], expected) << row;
        EXPECT_TRUE(row["reminder_sent_at"].is_string()) << row;
    }
}

} // namespace
