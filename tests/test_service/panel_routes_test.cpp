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

TEST_F(PanelRoutes, ADocumentsPictureIsARealPngServedWithoutASession)
{
    // The eighth document of every dossier points to its picture.
    const Json hits = get("/panel/search?q=F2024/0008");
    ASSERT_EQ(hits["documents"].size(), 1u);
    const std::string address = hits["documents"][0]["file_url"];
    const std::string path = address.substr(address.find("/v1/"));
    EXPECT_EQ(path, "/v1/panel-files/ticket.png");
    const auto picture = client->Get(path.c_str());
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->status, 200);
    EXPECT_EQ(picture->get_header_value("Content-Type"), "image/png");
    // A whole PNG: its signature, a header of a picture of some size, and its end.
    const std::string& bytes = picture->body;
    ASSERT_GT(bytes.size(), 33u);
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(bytes.substr(12, 4), "IHDR");
    const auto big = [&](std::size_t at) {
        return (std::uint32_t(std::uint8_t(bytes[at])) << 24) | (std::uint32_t(std::uint8_t(bytes[at + 1])) << 16)
               | (std::uint32_t(std::uint8_t(bytes[at + 2])) << 8) | std::uint32_t(std::uint8_t(bytes[at + 3]));
    };
    EXPECT_GT(big(16), 0u);
    EXPECT_GT(big(20), 0u);
    EXPECT_EQ(bytes.substr(bytes.size() - 8, 4), "IEND");
}

} // namespace
