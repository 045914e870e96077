// The dossier-list account of the seed: what GET /companies and GET /auth/me answer for it is
// what the dossier list reads (firms, managed firms, each dossier's firm, number and regime).
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "http_helpers.h"
#include "support/test_service_fixture.h"

namespace {

using tstest::Json;

// Both tests ask the service over HTTP as a seeded account and hold the answers against the facts
// seed() recorded, so the expected tokens come from the seed and not from literals. get() issues
// the token, sends the request and parses the reply.
class DossierListSeed : public kvtest::TestServiceTest {
protected:
    Json get(const std::string& path, const std::string& email)
    {
        auto client = tstest::clientFor(service());
        const auto result = client->Get(path, tstest::bearer(tokenFor(email).toStdString()));
        // A request without a reply gives a null result, which must not be dereferenced. The
        // status check is an EXPECT because gtest's ASSERT macros cannot be used in a function
        // that returns a value.
        if (result) {
            EXPECT_EQ(result->status, 200) << result->body;
        }
        return tstest::bodyOf(result);
    }
};

TEST_F(DossierListSeed, TheAccountantOfTwoFirmsSeesThreeHundredDossiers)
{
    const auto& facts = seed();
    ASSERT_EQ(facts.listFirmTokens.size(), 2u);
    ASSERT_EQ(facts.listDossiers.size(), 300u);

    const Json me = get("/v1/auth/me", facts.listUser.email);
    ASSERT_EQ(me["firms"].size(), 2u);
    // Keyed by token, so the order of the firms in the answer does not matter; a firm that is
    // absent reads as an empty role and fails the comparison.
    std::map<std::string, std::string> roles;
    for (const Json& f : me["firms"]) {
        roles[f["public_token"].get<std::string>()] = f["role"].get<std::string>();
        EXPECT_TRUE(f.contains("logo_url"));
        EXPECT_FALSE(f["name"].get<std::string>().empty());
    }
    EXPECT_EQ(roles[facts.listFirmTokens[0]], "admin");
    EXPECT_EQ(roles[facts.listFirmTokens[1]], "encoder");
    ASSERT_EQ(me["managed_firms"].size(), 1u);
    EXPECT_EQ(me["managed_firms"][0]["public_token"], facts.listFirmTokens[0]);

    const Json list = get("/v1/companies", facts.listUser.email);
    ASSERT_TRUE(list.is_array());
    ASSERT_EQ(list.size(), 300u);
    std::map<std::string, int> perFirm;
    std::set<std::string> tokens;
    int withoutVat = 0;
    for (const Json& c : list) {
        tokens.insert(c["public_token"].get<std::string>());
        perFirm[c["firm"].is_object() ? c["firm"]["public_token"].get<std::string>() : std::string("none")]++;
        for (const char* key : {"name", "code", "vat_regime", "country_pack"})
            EXPECT_TRUE(c[key].is_string()) << key;
        for (const char* key : {"logo_url", "icon_url", "legal_form", "vat_number"})
            EXPECT_TRUE(c.contains(key)) << key;
        EXPECT_TRUE(c["journal_entries_count"].is_number_integer());
        EXPECT_FALSE(c["fiscal_years"].empty()); // the workspace can open every one of them
        if (c["vat_number"].is_null())
            ++withoutVat;
    }
    EXPECT_EQ(tokens, std::set<std::string>(facts.listDossiers.begin(), facts.listDossiers.end()));
    // Two firms and "none" make three keys. The size is checked before the look-ups below, since
    // operator[] would add a missing key. With 6 of the 300 outside a firm, 294 remain, so the
    // first firm needs at least 148.
    EXPECT_EQ(perFirm.size(), 3u);
    EXPECT_EQ(perFirm["none"], 6);
    EXPECT_GT(perFirm[facts.listFirmTokens[0]], perFirm[facts.listFirmTokens[1]]);
    EXPECT_GT(withoutVat, 0);
}

TEST_F(DossierListSeed, TheOtherAccountsKeepTheirDossiers)
{
    const auto& facts = seed();
    const Json admin = get("/v1/companies", facts.admin.email);
    // The 300 dossiers of the list account must not show up in the admin's own list.
    EXPECT_EQ(admin.size(), facts.dossiers.size());
    const Json me = get("/v1/auth/me", facts.admin.email);
    EXPECT_EQ(me["firms"].size(), 1u);
}

} // namespace
