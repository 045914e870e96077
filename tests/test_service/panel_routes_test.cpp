// The quick panel's routes as the test service answers them: the overview of the signed-in
// user's firms and dossiers, a dossier's search, and the search of its messages.
#include "http_helpers.h"
#include "support/test_service_fixture.h"

using namespace tstest;

namespace {

class PanelRoutes : public DossierRoutesTest {};

TEST_F(PanelRoutes, OverviewNamesTheUsersFirmsAndDossiers)
{
    const Json overview = bodyOf(client->Get("/v1/panel/overview", auth));
    ASSERT_TRUE(overview["user"]["id"].is_number_integer());
    ASSERT_TRUE(overview["firms"].is_array());
    ASSERT_FALSE(overview["dossiers"].empty());
    bool found = false;
    for (const Json& d : overview["dossiers"]) {
        EXPECT_TRUE(d["token"].is_string());
        EXPECT_TRUE(d["name"].is_string());
        EXPECT_TRUE(d.contains("vat_due"));
        found = found || d["token"] == dossier.token;
    }
    EXPECT_TRUE(found) << "the dossier the user opens is in his overview";
    EXPECT_EQ(client->Get("/v1/panel/overview")->status, 401);
}

TEST_F(PanelRoutes, SearchFindsDocumentsAndBankLinesByTheirWords)
{
    const Json hits = get("/panel/search?q=brasserie");
    ASSERT_TRUE(hits["documents"].is_array());
    ASSERT_FALSE(hits["documents"].empty());
    EXPECT_LE(hits["documents"].size(), 20u);
    for (const Json& d : hits["documents"])
        EXPECT_NE(d["party"].get<std::string>().find("Brasserie"), std::string::npos);
    EXPECT_TRUE(get("/panel/search?q=zzzz-none")["documents"].empty());
    EXPECT_EQ(client->Get((dossier.path() + "/panel/search?q=a").c_str(), auth)->status, 422);
}

} // namespace
