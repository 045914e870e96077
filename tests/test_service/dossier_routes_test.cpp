// The dossier list: who sees which dossiers, and the shape of each.
#include "http_helpers.h"

#include "support/test_service_fixture.h"

#include <algorithm>
#include <map>
#include <set>

using namespace tstest;

namespace {

// These tests drive the company routes through one HTTP client, made afresh in SetUp for each
// test, and compare the replies with the facts in seed(). Reading goes through dossiersOf(), which
// turns an account's email into a token and that account's list; tokensOf() reduces a list to its
// tokens where only membership counts. The later tests also create dossiers and overwrite one, so
// their expectations build on the seeded state and on the order of their own requests.
class DossierRoutes : public kvtest::TestServiceTest {
protected:
    void SetUp() override { client = clientFor(service()); }

    Json dossiersOf(const std::string& email)
    {
        const auto result = client->Get("/v1/companies", bearer(tokenFor(email).toStdString()));
        EXPECT_TRUE(result);
        // EXPECT_TRUE records the failure but does not stop, so the function leaves here with a
        // JSON null instead of dereferencing a missing reply.
        if (!result)
            return nullptr;
        EXPECT_EQ(result->status, 200) << result->body;
        return bodyOf(result);
    }

    std::unique_ptr<httplib::Client> client;
};

// As a set, the tokens compare without regard to the order of the list. at() throws when a dossier
// has no token, which fails the test at once.
std::set<std::string> tokensOf(const Json& list)
{
    std::set<std::string> tokens;
    for (const auto& company : list)
        tokens.insert(company.at("public_token").get<std::string>());
    return tokens;
}

} // namespace

TEST_F(DossierRoutes, TheAdminSeesEveryDossierOfTheFirm)
{
    const Json list = dossiersOf(seed().admin.email);
    ASSERT_TRUE(list.is_array());
    ASSERT_EQ(list.size(), 8u);

    std::map<std::string, int> packs;
    for (const auto& company : list)
        ++packs[company.at("country_pack").get<std::string>()];
    // The whole map is compared, so a fourth country pack fails as surely as a wrong count; 6 + 1
    // + 1 are the eight dossiers asserted above.
    EXPECT_EQ(packs, (std::map<std::string, int>{{"BE", 6}, {"FR", 1}, {"LU", 1}}));

    std::vector<std::string> names;
    for (const auto& company : list)
        names.push_back(company.at("name"));
    // std::string compares byte by byte, so the expected order puts capitals before lower-case
    // letters and accented letters after both.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
}

TEST_F(DossierRoutes, EachDossierCarriesItsYearsPeriodsAndJournals)
{
    const Json list = dossiersOf(seed().admin.email);
    ASSERT_FALSE(list.empty());
    // The order here is part of the check and is not alphabetical, so it relies on Json keeping
    // the keys as they were received.
    const std::vector<const char*> keyOrder = {
        "id",
        "public_token",
        "name",
        "code",
        "legal_form",
        "enterprise_number",
        "vat_number",
        "address",
        "country_pack",
        "vat_regime",
        "currency",
        "locale",
        "firm",
        "journal_entries_count",
        "fiscal_years",
        "journals",
        "source",
        "logo_url",
        "icon_url",
        "settings",
        "legal_form_code",
        "street",
        "house_number",
        "box",
        "postal_code",
        "city",
        "country",
        "nace_codes",
        "main_nace_code",
        "company_sheet_at",
    };
    for (const auto& company : list) {
        SCOPED_TRACE(company.at("name").get<std::string>());
        std::vector<std::string> keys;
        for (const auto& [key, value] : company.items())
            keys.push_back(key);
        std::size_t at = 0;
        for (const char* key : keyOrder) {
            // Each search starts where the previous key was found, so the keys must follow one
            // another but others may stand between them. If "name" came before "public_token", the
            // search for "name" would start after it and run to the end.
            const auto found = std::find(keys.begin() + static_cast<long>(at), keys.end(), key);
            ASSERT_NE(found, keys.end()) << key << " missing or out of order";
            at = static_cast<std::size_t>(found - keys.begin());
        }
        EXPECT_TRUE(company["id"].is_number_integer());
        EXPECT_EQ(company["firm"]["public_token"], seed().firmToken);
        EXPECT_GT(company["journal_entries_count"].get<int>(), 0);
        EXPECT_TRUE(company["settings"].is_object());
        EXPECT_EQ(company["nace_codes"][0]["classification"], "MAIN");

        // The dossier holding the 2015 CODA samples keeps a closed 2015 year besides the usual two.
        const bool keepsCodaYear = company["name"] == "Van den Berg Consulting BV";
        ASSERT_EQ(company["fiscal_years"].size(), keepsCodaYear ? 3u : 2u);
        if (keepsCodaYear) {
            // The years are expected with the oldest last, hence back() and not the first element.
            const Json& oldest = company["fiscal_years"].back();
            EXPECT_EQ(oldest["code"], "2015");
            EXPECT_EQ(oldest["starts_on"], "2015-01-01");
            EXPECT_EQ(oldest["ends_on"], "2015-12-31");
        }
        int closed = 0;
        for (const auto& year : company["fiscal_years"]) {
            EXPECT_TRUE(year["starts_on"].is_string());
            EXPECT_TRUE(year["ends_on"].is_string());
            // Comparing as text is enough: with year, month and day in that order and zero-padded,
            // alphabetical order is date order.
            EXPECT_LT(year["starts_on"].get<std::string>(), year["ends_on"].get<std::string>());
            ASSERT_EQ(year["periods"].size(), 12u);
            // The first and last periods must meet the bounds of the year exactly; the ten between
            // them are only counted.
            EXPECT_EQ(year["periods"][0]["starts_on"], year["starts_on"]);
            EXPECT_EQ(year["periods"][11]["ends_on"], year["ends_on"]);
            closed += year["is_closed"].get<bool>() ? 1 : 0;
            if (year["is_closed"].get<bool>()) {
                EXPECT_TRUE(year["closed_at"].is_string());
            }
        }
        // One of the usual two years is closed, and 2015 adds a second where it is kept: 2 closed
        // out of 3, otherwise 1 out of 2.
        EXPECT_EQ(closed, keepsCodaYear ? 2 : 1);

        std::set<std::string> types;
        for (const auto& journal : company["journals"]) {
            types.insert(journal["type"].get<std::string>());
            EXPECT_TRUE(journal["is_active"].is_boolean());
            // Only these three types must name a control account; credit note and miscellaneous
            // journals may go without. The ASSERT comes first because the number is read from
            // inside that object.
            if (journal["type"] == "sale" || journal["type"] == "purchase" || journal["type"] == "financial") {
                ASSERT_TRUE(journal["control_account"].is_object());
                EXPECT_TRUE(journal["control_account"]["number"].is_string());
            }
        }
        // Several journals of one type count once, but a missing type or an unknown seventh one
        // breaks the equality.
        EXPECT_EQ(types, (std::set<std::string>{"sale", "purchase", "sale_credit_note", "purchase_credit_note",
                                                "financial", "miscellaneous"}));
    }
}

TEST_F(DossierRoutes, TheBelgianChartUsesItsAccountNumbers)
{
    const Json list = dossiersOf(seed().admin.email);
    for (const auto& company : list) {
        if (company["country_pack"] != "BE")
            continue;
        std::map<std::string, std::string> controls;
        // Journals without a control account are passed over. Where two journals share a type, the
        // later one's number stays in the map; a type that is absent reads as an empty string
        // below and fails.
        for (const auto& journal : company["journals"])
            if (journal["control_account"].is_object())
                controls[journal["type"]] = journal["control_account"]["number"];
        EXPECT_EQ(controls["sale"], "400000");
        EXPECT_EQ(controls["purchase"], "440000");
        EXPECT_EQ(controls["financial"], "550000");
    }
}

TEST_F(DossierRoutes, OthersSeeOnlyTheirAssignedDossiers)
{
    struct Case {
        const char* who;
        std::string email;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"collaborator", seed().collaborator.email, seed().collaboratorDossiers},
        {"company user", seed().totpUser.email, seed().totpUserDossiers},
        {"demo account", seed().demoUser.email, seed().demoDossiers},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.who);
        const Json list = dossiersOf(c.email);
        // Equality works both ways: a dossier of someone else in the list fails the test just as a
        // missing one does.
        EXPECT_EQ(tokensOf(list), std::set<std::string>(c.expected.begin(), c.expected.end()));
    }
    EXPECT_EQ(seed().collaboratorDossiers.size(), 3u);
}

TEST_F(DossierRoutes, TheListNeedsASession)
{
    const auto result = client->Get("/v1/companies");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 401);
    EXPECT_EQ(bodyOf(result), (Json{{"message", "Unauthenticated."}}));
}

TEST_F(DossierRoutes, SeedIsTheSameOnEveryStart)
{
    // A second service is started beside the fixture's, and the token for it is issued by that
    // service itself.
    kvts::TestService other;
    other.start();
    auto otherClient = clientFor(other);
    const Json mine = dossiersOf(seed().admin.email);
    const Json theirs = bodyOf(otherClient->Get("/v1/companies", bearer(other.issueToken(other.seed().admin.email))));
    // The full JSON is compared, ids, tokens, counts and order included, so a seed value drawn at
    // random or from the clock would show here.
    EXPECT_EQ(mine, theirs);
}

TEST_F(DossierRoutes, ANewDossierOpensOnTheYearItsFormChose)
{
    const auto headers = bearer(tokenFor(seed().admin.email).toStdString());
    const Json body = {{"name", "Atelier Neuf"},
                       {"country_pack", "BE"},
                       {"fiscal_year", {{"code", "2026"}, {"starts_on", "2026-01-01"}, {"ends_on", "2026-12-31"}}}};
    const auto created = client->Post("/v1/companies", headers, body.dump(), "application/json");
    ASSERT_TRUE(created);
    ASSERT_EQ(created->status, 201) << created->body;
    const Json company = bodyOf(created);
    // The dossier must hold the requested year and no other; the ASSERT also guards the at(0) that
    // follows.
    ASSERT_EQ(company.at("fiscal_years").size(), 1u);
    const Json& year = company.at("fiscal_years").at(0);
    EXPECT_EQ(year.at("code"), "2026");
    ASSERT_EQ(year.at("periods").size(), 12u);
    // Index 1 is the second month, and 2026 is not a leap year, so it ends on the 28th; index 11
    // is December.
    EXPECT_EQ(year.at("periods").at(1).at("ends_on"), "2026-02-28");
    EXPECT_EQ(year.at("periods").at(11).at("label"), "12/2026");

    // Without a year the dossier has none; a year without its days is refused whole.
    const auto bare =
        client->Post("/v1/companies", headers, Json{{"name", "Sans Exercice"}}.dump(), "application/json");
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bodyOf(bare).at("fiscal_years").empty());
    const Json broken = {{"name", "Exercice Bancal"}, {"fiscal_year", {{"code", "2026"}}}};
    const auto refused = client->Post("/v1/companies", headers, broken.dump(), "application/json");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 422);
    // Eight seeded dossiers and the two created above make ten; an eleventh would be the refused
    // one.
    EXPECT_EQ(dossiersOf(seed().admin.email).size(), 10u) << "the refused dossier was not kept";
}

// Applying the register's sheet gives the dossier every field of it, not its number alone:
// a company of the register's own list, one the look-ups find among its short entries and
// another dossier, whose data the register holds whole; a number it does not know is refused.
TEST_F(DossierRoutes, ApplyingTheRegistersSheetTakesEveryFieldOfIt)
{
    const auto headers = bearer(tokenFor(seed().admin.email).toStdString());
    const std::string path = "/v1/companies/" + seed().dossiers.at(0).publicToken;
    // Read before any sheet is applied, because the third case takes both its identifier and its
    // expected values from this dossier. The sheets themselves go to the first seeded dossier
    // only.
    const Json other = bodyOf(client->Get(("/v1/companies/" + seed().dossiers.at(1).publicToken).c_str(), headers));
    ASSERT_TRUE(other.at("enterprise_number").is_string());
    struct Case {
        std::string identifier;
        Json expected; // the fields the dossier must hold afterwards
    };
    // The identifiers come in two notations, dotted digits and the VAT form with its BE prefix.
    // Whichever is sent, the dossier must end up with both: BE0403170701 also has to give
    // 0403.170.701.
    const std::vector<Case> cases = {
        {"0123.456.749",
         {{"name", "ACME DEMO SA"},
          {"legal_form", "SA"},
          {"enterprise_number", "0123.456.749"},
          {"vat_number", "BE0123456749"},
          {"street", "Rue de la Loi"},
          {"house_number", "16"},
          {"postal_code", "1000"},
          {"city", "Bruxelles"},
          {"main_nace_code", "62010"}}},
        {"BE0403170701",
         {{"name", "Boulangerie Dumont"},
          {"enterprise_number", "0403.170.701"},
          {"vat_number", "BE0403170701"},
          {"street", "Rue de Fer"},
          {"house_number", "12"},
          {"postal_code", "5000"},
          {"city", "Namur"}}},
        {other.at("enterprise_number").get<std::string>(),
         {{"name", other.at("name")},
          {"legal_form", other.at("legal_form")},
          {"vat_number", other.at("vat_number")},
          {"city", other.at("city")},
          {"main_nace_code", other.at("main_nace_code")},
          {"nace_codes", other.at("nace_codes")}}},
    };
    // The cases run one after another on the same dossier, so from the second on the fields
    // already hold the previous sheet's values, and the test passes only if these are replaced.
    for (const Case& c : cases) {
        const Json body = {{"identifier", c.identifier}, {"overwrite", true}};
        const auto applied = client->Post((path + "/apply-sheet").c_str(), headers, body.dump(), "application/json");
        ASSERT_TRUE(applied);
        ASSERT_EQ(applied->status, 200) << c.identifier << ": " << applied->body;
        // The dossier is fetched again, so the check covers what was stored and not merely what
        // the apply call answered.
        const Json company = bodyOf(client->Get(path.c_str(), headers));
        // Only the fields a case lists are compared; the second case, for instance, says nothing
        // about the legal form.
        for (auto it = c.expected.begin(); it != c.expected.end(); ++it)
            EXPECT_EQ(company.at(it.key()), it.value()) << c.identifier << " " << it.key();
    }

    const Json unknown = {{"identifier", kvts::beEnterpriseNumber(13572468)}, {"overwrite", true}};
    const auto refused = client->Post((path + "/apply-sheet").c_str(), headers, unknown.dump(), "application/json");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 422) << refused->body;
}
