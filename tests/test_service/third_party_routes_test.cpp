// What the test service keeps of a party once it is changed: the fields its sheet saves, the
// reminders sent for its open items, and a deleted party in the trash until it is restored.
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

// The whole body a sheet saves comes back as sent, on a creation as on a change; what a
// change leaves out stays, and the values that always exist keep theirs when sent empty.
TEST_F(ThirdPartyRoutes, EveryFieldTheSheetSavesIsKept)
{
    const Json sheet = {{"name", "Atelier Verhaegen"},
                        {"contact_name", "Lies Verhaegen"},
                        {"category", "Artisans"},
                        {"language", "nl"},
                        {"country", "BE"},
                        {"currency", "EUR"},
                        {"enterprise_number", "0417497106"},
                        {"legal_form_code", "610"},
                        {"nace_code", "43320"},
                        {"address", "Kanaalstraat"},
                        {"house_number", "12"},
                        {"box", "b"},
                        {"address_line_2", "Achteringang"},
                        {"postal_code", "9000"},
                        {"city", "Gent"},
                        {"phone", "+32 9 123 45 67"},
                        {"fax", "+32 9 123 45 68"},
                        {"email", "info@verhaegen.be"},
                        {"website", "https://verhaegen.be"},
                        {"vat_status", "subject"},
                        {"vat_number", "BE0417497106"},
                        {"form_281_50_type", "fees"},
                        {"profession_281_50", "Schrijnwerker"},
                        {"is_natural_person", false},
                        {"iban", "BE68539007547034"},
                        {"bic", "GKCCBEBB"},
                        {"bank_account", "539-0075470-34"},
                        {"payment_terms_days", 45},
                        {"notes", "Levert op dinsdag."}};
    const std::string parties = "/v1/companies/" + seed().partyList.token + "/third-parties";
    Json created = sheet;
    created["type"] = "supplier";
    const auto made = client->Post(parties.c_str(), auth, created.dump(), "application/json");
    ASSERT_TRUE(made);
    ASSERT_EQ(made->status, 201) << made->body;
    const std::string path = parties + "/" + std::to_string(bodyOf(made)["id"].get<std::int64_t>());
    Json stored = get(path);
    for (const auto& [key, value] : sheet.items())
        EXPECT_EQ(stored[key], value) << key;

    // A change: one text emptied, one cleared, the code and the name sent empty, the rest left out.
    const Json change = {{"fax", nullptr}, {"notes", ""}, {"code", nullptr}, {"currency", ""},
                         {"payment_terms_days", nullptr}, {"language", "fr"}};
    const std::string code = stored["code"];
    const auto changed = client->Patch(path.c_str(), auth, change.dump(), "application/json");
    ASSERT_TRUE(changed);
    ASSERT_EQ(changed->status, 200) << changed->body;
    stored = get(path);
    EXPECT_TRUE(stored["fax"].is_null());
    EXPECT_TRUE(stored["notes"].is_null());
    EXPECT_TRUE(stored["payment_terms_days"].is_null());
    EXPECT_EQ(stored["language"], "fr");
    EXPECT_EQ(stored["code"], code);
    EXPECT_EQ(stored["currency"], "EUR");
    EXPECT_EQ(stored["website"], "https://verhaegen.be");

    // A default account of another dossier, or a term that is not a number, is refused whole.
    for (const Json& wrong : {Json{{"default_account_id", 999999}, {"city", "Brugge"}},
                              Json{{"payment_terms_days", "dertig"}, {"city", "Brugge"}}}) {
        const auto refused = client->Patch(path.c_str(), auth, wrong.dump(), "application/json");
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 422) << wrong;
    }
    EXPECT_EQ(get(path)["city"], "Gent");
}

// A deleted party waits in the trash as it was and comes back from it once.
TEST_F(ThirdPartyRoutes, ADeletedPartyComesBackFromTheTrash)
{
    const std::string parties = "/v1/companies/" + seed().partyList.token + "/third-parties";
    const std::string path = parties + "/" + std::to_string(seed().partyList.unusedCustomer);
    const Json before = get(path);
    const auto deleted = client->Delete(path.c_str(), auth);
    ASSERT_TRUE(deleted);
    ASSERT_EQ(deleted->status, 204);
    EXPECT_EQ(client->Get(path.c_str(), auth)->status, 404);
    // A party made meanwhile does not take the deleted one's id.
    const auto made = client->Post(parties.c_str(), auth, Json{{"type", "customer"}, {"name", "Nouveau"}}.dump(),
                                   "application/json");
    ASSERT_TRUE(made);
    EXPECT_NE(bodyOf(made)["id"], before["id"]);

    const std::string restore = "/v1/companies/" + seed().partyList.token + "/trash/third_parties/"
                                + std::to_string(seed().partyList.unusedCustomer) + "/restore";
    const auto restored = client->Post(restore.c_str(), auth, "", "application/json");
    ASSERT_TRUE(restored);
    ASSERT_EQ(restored->status, 200) << restored->body;
    // The same record, as a new version of it (the restore is a change others synchronise).
    Json after = get(path);
    EXPECT_GT(after["version"].get<std::int64_t>(), before["version"].get<std::int64_t>());
    Json unchanged = before;
    after.erase("version");
    unchanged.erase("version");
    EXPECT_EQ(after, unchanged);
    EXPECT_EQ(client->Post(restore.c_str(), auth, "", "application/json")->status, 404);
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

// Applying the register's sheet gives the party what the register holds under the number,
// however the number is written; a number the register does not know is kept and changes
// nothing else. The party's sheet reads the register's entry afterwards.
TEST_F(ThirdPartyRoutes, ApplyingTheRegistersSheetTakesItsNameNumbersAndAddress)
{
    const std::string parties = "/v1/companies/" + seed().partyList.token + "/third-parties";
    const struct {
        const char* identifier;
        const char* name;
        const char* enterprise;
        Json vat;
        const char* street;
        Json house;
        const char* postalCode;
        const char* city;
    } cases[] = {
        {"BE0417497106", "Brasserie du Lion", "0417497106", "BE0417497106", "Rue Neuve", "45", "1000", "Bruxelles"},
        {"0403.170.701", "Boulangerie Dumont", "0403170701", "BE0403170701", "Rue de Fer", "12", "5000", "Namur"},
        {"0123456749", "Client sans fiche", "0123456749", nullptr, "Rue du Moulin", nullptr, "1300", "Wavre"},
    };
    for (const auto& c : cases) {
        const Json made = {{"type", "customer"},
                           {"name", "Client sans fiche"},
                           {"address", "Rue du Moulin"},
                           {"postal_code", "1300"},
                           {"city", "Wavre"}};
        const auto created = client->Post(parties.c_str(), auth, made.dump(), "application/json");
        ASSERT_TRUE(created);
        ASSERT_EQ(created->status, 201) << created->body;
        const std::string path = parties + "/" + std::to_string(bodyOf(created)["id"].get<std::int64_t>());
        const Json body = {{"identifier", c.identifier}, {"overwrite", true}};
        const auto applied = client->Post((path + "/apply-sheet").c_str(), auth, body.dump(), "application/json");
        ASSERT_TRUE(applied);
        ASSERT_EQ(applied->status, 200) << applied->body;
        EXPECT_EQ(bodyOf(applied)["third_party"]["name"], c.name) << c.identifier;

        const Json stored = get(path);
        EXPECT_EQ(stored["name"], c.name) << c.identifier;
        EXPECT_EQ(stored["enterprise_number"], c.enterprise) << c.identifier;
        EXPECT_EQ(stored["vat_number"], c.vat) << c.identifier;
        EXPECT_EQ(stored["address"], c.street) << c.identifier;
        EXPECT_EQ(stored["house_number"], c.house) << c.identifier;
        EXPECT_EQ(stored["postal_code"], c.postalCode) << c.identifier;
        EXPECT_EQ(stored["city"], c.city) << c.identifier;
        EXPECT_EQ(get(path + "/sheet")["sheet"]["name"], c.name) << c.identifier;
    }
}

} // namespace
