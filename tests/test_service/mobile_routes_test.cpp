// The phone's overview as the test service answers it: one summary per dossier the user may
// open, with every Peppol state and the CODA fields among them.
#include <map>
#include <set>

#include "http_helpers.h"
#include "support/test_service_fixture.h"

using namespace tstest;

namespace {

// Checks what the service answers for the phone: the overview of dossiers, the messenger inbox,
// and the firms and companies of an accountant. The first two tests use the sign-in made by the
// base's SetUp, while the last takes a token for another seeded user. Facts that need only hold
// somewhere in a list are gathered in a loop and asserted after it.
class MobileRoutes : public DossierRoutesTest {};

TEST_F(MobileRoutes, OverviewSummarisesEveryDossierOfTheUser)
{
    const Json overview = bodyOf(client->Get("/v1/mobile/overview", auth));
    ASSERT_TRUE(overview["companies"].is_array());
    EXPECT_EQ(overview["companies"].size(), overview["dossiers"].get<std::size_t>());
    // Collects the distinct states, with a null state counted as "null", so four dossiers in the
    // same state add one entry, not four.
    std::set<std::string> peppol;
    bool waiting = false, without = false, found = false;
    for (const Json& c : overview["companies"]) {
        ASSERT_TRUE(c["company"].is_string() || c["company"].is_number_integer());
        EXPECT_TRUE(c["pending_documents"].is_number_integer());
        EXPECT_TRUE(c["coda"].is_boolean());
        // An equality, so it holds both ways: a dossier with CODA has a last date as a string, and
        // one without has none.
        EXPECT_TRUE(c["coda"].get<bool>() == c["coda_last_at"].is_string());
        peppol.insert(c["peppol"].is_null() ? "null" : c["peppol"].get<std::string>());
        waiting = waiting || c["coda_pending"].get<int>() > 0;
        without = without || !c["coda"].get<bool>();
        found = found || c["company"] == dossier.token;
    }
    EXPECT_TRUE(found);
    EXPECT_TRUE(waiting);
    EXPECT_TRUE(without);
    EXPECT_GE(peppol.size(), 4u) << "the seeded dossiers show the Peppol states side by side";
    EXPECT_EQ(client->Get("/v1/mobile/overview")->status, 401);
}

TEST_F(MobileRoutes, InboxTakesTheShapeAskedForOneUser)
{
    // Sends a new request on each call, so the reads before and after the reshaping are
    // independent.
    const auto inbox = [&] { return bodyOf(client->Get("/v1/messenger/inbox", auth)); };
    const Json before = inbox();
    ASSERT_TRUE(before.contains("unread_total"));
    EXPECT_TRUE(before["enabled"].get<bool>());
    // The address has to belong to the user that auth signs in, as the shape is set for one user
    // and read back through auth.
    const auto shaped = postJson(*client, "/__control/messenger-inbox",
                                 Json{{"email", "claire.delvaux@fidu-delvaux.test"},
                                      {"logo_only", true},
                                      {"without_total", true},
                                      {"enabled", false}});
    ASSERT_TRUE(shaped);
    EXPECT_EQ(shaped->status, 200);
    const Json after = inbox();
    // The total is left out altogether, not sent as null or zero.
    EXPECT_FALSE(after.contains("unread_total"));
    EXPECT_FALSE(after["enabled"].get<bool>());
    for (const Json& item : after["items"]) {
        EXPECT_FALSE(item.contains("icon_url"));
        EXPECT_TRUE(item.contains("logo_url"));
    }
    EXPECT_EQ(postJson(*client, "/__control/messenger-inbox", Json{{"email", "nobody@x.test"}})->status, 404);
}

// The accountant of two firms, as the phone's contacts and lists read him: a colleague of both
// firms listed in each under one address, a member who left the first, and dossiers of the
// document platform among his others.
TEST_F(MobileRoutes, TheAccountantsFirmsShareAColleagueListOneWhoLeftAndHoldLinkedDossiers)
{
    const auto& facts = seed();
    const auto as = bearer(tokenFor(facts.listUser.email).toStdString());
    // Counts listings per address over the firms; a new key starts at 0, so a member of both firms
    // ends at 2.
    std::map<std::string, int> firmsListing;
    int left = 0;
    for (const std::string& firm : facts.listFirmTokens) {
        const Json answer = bodyOf(client->Get("/v1/firms/" + firm, as));
        ASSERT_TRUE(answer["members"].is_array()) << firm;
        for (const Json& member : answer["members"]) {
            ++firmsListing[member["email"].get<std::string>()];
            // The comparison adds 1 for an inactive member and 0 otherwise, summed over the firms.
            left += member["is_active"] == false;
        }
    }
    EXPECT_EQ(firmsListing["elise.renard@bureau-leroy.test"], 2);
    EXPECT_EQ(firmsListing[facts.listUser.email], 2);
    EXPECT_EQ(left, 1);

    const Json list = bodyOf(client->Get("/v1/companies", as));
    ASSERT_TRUE(list.is_array());
    int linked = 0;
    for (const Json& c : list)
        linked += c["source"] == "brevalund";
    EXPECT_GE(linked, 20);
    // Integer division rounds down: with 61 companies at most 29 may be linked. Together with the
    // minimum of 20, the list needs at least 42 companies.
    EXPECT_LT(linked, int(list.size()) / 2);
}

} // namespace
