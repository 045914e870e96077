// What the test service keeps of a party once it is changed: the fields its sheet saves, the
// reminders sent for its open items (and those its follow-up sent before), the contact persons
// of the seeded companies, and a deleted party in the trash until it is restored.
#include "http_helpers.h"
#include "support/test_service_fixture.h"

#include <QDate>

#include <algorithm>
#include <array>
#include <map>
#include <set>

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

// Each reminder of an open item raises its level from the one the follow-up left, which the
// ledger lines show afterwards with the day of the last one; the third is the last level.
TEST_F(ThirdPartyRoutes, RemindersRaiseTheLevelTheLinesKeep)
{
    Json lines = get(party + "/entries?lettered=no");
    ASSERT_FALSE(lines["rows"].empty());
    Json lowest = lines["rows"][0];
    for (const Json& row : lines["rows"])
        if (row["reminder_level"].get<int>() < lowest["reminder_level"].get<int>())
            lowest = row;
    const std::int64_t lineId = lowest["line_id"];
    const auto levelOf = [&] {
        Json rows = get(party + "/entries")["rows"];
        for (Json& row : rows)
            if (row["line_id"] == lineId)
                return row;
        return Json();
    };
    for (int step = 1; step <= 4; ++step) {
        const int expected = std::min(lowest["reminder_level"].get<int>() + step, 3);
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

// The follow-up has reminded the customers' overdue invoices as their days overdue call for: a
// first reminder 15 days after the due date, a second at 30, the formal notice at 60, each sent
// on that day and never after today. An invoice due later is never further along than one due
// earlier; paid (lettered) invoices and suppliers' are not reminded; every level occurs.
TEST_F(ThirdPartyRoutes, OverdueInvoicesCarryTheRemindersTheirDaysOverdueCallFor)
{
    const std::string parties = "/v1/companies/" + seed().partyList.token + "/third-parties";
    const auto dayNumber = [](const std::string& iso) {
        return QDate::fromString(QString::fromStdString(iso.substr(0, 10)), Qt::ISODate).toJulianDay();
    };
    const std::string today = QDate::currentDate().toString(Qt::ISODate).toStdString();
    std::map<std::string, int> levelByDue; // the highest level of each due date
    std::set<int> levels;
    int checked = 0;
    for (const char* type : {"customer", "supplier"}) {
        Json list = get(parties + "?type=" + type);
        ASSERT_TRUE(list.is_array()) << list;
        // Sixty of them, spread over the list (their invoices over the year).
        for (std::size_t n = 0; n < list.size(); n += std::max<std::size_t>(1, list.size() / 60)) {
            const Json rows = get(parties + "/" + std::to_string(list[n]["id"].get<std::int64_t>()) + "/entries")["rows"];
            for (const Json& row : rows) {
                const int level = row["reminder_level"];
                if (std::string(type) == "supplier" || row["is_lettered"] == true || row["amount"].get<double>() <= 0) {
                    EXPECT_EQ(level, 0) << row;
                    continue;
                }
                ASSERT_TRUE(row["due_date"].is_string()) << row;
                const std::string due = row["due_date"];
                ++checked;
                levels.insert(level);
                int& highest = levelByDue[due];
                highest = std::max(highest, level);
                if (level == 0) {
                    EXPECT_TRUE(row["reminder_sent_at"].is_null()) << row;
                    continue;
                }
                const std::string sent = row["reminder_sent_at"];
                EXPECT_EQ(dayNumber(sent) - dayNumber(due), (std::array{15, 30, 60})[level - 1]) << row;
                EXPECT_LE(sent.substr(0, 10), today) << row;
            }
        }
    }
    ASSERT_GT(checked, 20);
    EXPECT_EQ(levels, (std::set<int>{0, 1, 2, 3}));
    int previous = 3;
    for (const auto& [due, level] : levelByDue) {
        EXPECT_LE(level, previous) << due;
        previous = level;
    }
}

// Most companies among the parties name a contact person, as a real ledger's do; private
// individuals have none.
TEST_F(ThirdPartyRoutes, CompaniesNameAContactPerson)
{
    int companies = 0, named = 0;
    for (const auto& dossier : seed().dossiers) {
        Json list = get("/v1/companies/" + dossier.publicToken + "/third-parties");
        ASSERT_TRUE(list.is_array()) << dossier.name;
        for (const Json& p : list) {
            if (p["is_natural_person"] == true) {
                EXPECT_TRUE(p["contact_name"].is_null()) << p;
                continue;
            }
            ++companies;
            if (!p["contact_name"].is_string())
                continue;
            ++named;
            const std::string contact = p["contact_name"];
            EXPECT_NE(contact.find(' '), std::string::npos) << contact;
            EXPECT_NE(contact, p["name"].get<std::string>());
        }
    }
    ASSERT_GT(companies, 100);
    EXPECT_GT(named * 4, companies * 3);
    EXPECT_LT(named, companies);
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
