// A committed dossier import as the test service keeps it: the accounts, third parties and
// entries of the file are in the dossier afterwards; a dry run leaves it as it was; the file a
// dossier hands out reads back as what it holds.
#include "http_helpers.h"
#include "support/test_service_fixture.h"

#include <algorithm>

using namespace tstest;

namespace {

class DossierImportRoutes : public DossierRoutesTest {
protected:
    httplib::Result send(const std::string& kind, const std::string& csv, bool commit)
    {
        const httplib::MultipartFormDataItems parts = {{"commit", commit ? "1" : "0", "", ""},
                                                       {"update_existing", "0", "", ""},
                                                       {"file", csv, kind + ".csv", "text/csv"}};
        return client->Post((dossier.path() + "/dossier-import/" + kind).c_str(), auth, parts);
    }
    bool hasAccount(const std::string& number)
    {
        Json accounts = get("/accounts");
        for (const Json& a : accounts)
            if (a["number"] == number)
                return true;
        return false;
    }
    bool hasParty(const std::string& name)
    {
        Json parties = get("/third-parties");
        const Json& list = parties.is_array() ? parties : parties["data"];
        for (const Json& p : list)
            if (p["name"] == name)
                return true;
        return false;
    }
    int entries() { return get("/entries?per_page=1")["total"].get<int>(); }
};

TEST_F(DossierImportRoutes, ACommittedImportCreatesWhatTheFileHolds)
{
    const std::string accounts = "number;label;vat_code\n612300;Entretien du four;\n";
    const std::string parties = "name;kind;vat_number;iban;email\nMeunerie Lefèvre SRL;supplier;BE0403170701;;"
                                "compta@meunerie-lefevre.be\n";
    const std::string lines = "journal;date;reference;account;label;debit;credit\n"
                              "OD;2025-05-12;IMP-0001;612300;Entretien four mai;180,00;\n"
                              "OD;2025-05-12;IMP-0001;550000;Entretien four mai;;180,00\n";
    const int before = entries();
    for (const bool commit : {false, true}) {
        for (const auto& [kind, csv] : std::vector<std::pair<std::string, std::string>>{
                 {"accounts", accounts}, {"third-parties", parties}, {"entries", lines}}) {
            const auto answer = send(kind, csv, commit);
            ASSERT_TRUE(answer);
            ASSERT_EQ(answer->status, 200) << kind << ": " << answer->body;
        }
        EXPECT_EQ(hasAccount("612300"), commit);
        EXPECT_EQ(hasParty("Meunerie Lefèvre SRL"), commit);
        EXPECT_EQ(entries(), before + (commit ? 1 : 0));
    }
}

// A dry run compares the file with what the dossier holds, not with earlier imports: an
// account of its chart and a party it knows are unchanged (or relabelled when asked), only
// what is new is to create.
TEST_F(DossierImportRoutes, ADryRunComparesTheFileWithTheDossier)
{
    const Json accounts = get("/accounts");
    ASSERT_FALSE(accounts.empty());
    const std::string number = accounts[0]["number"];
    const std::string label = accounts[0]["label"];
    Json parties = get("/third-parties");
    const Json& list = parties.is_array() ? parties : parties["data"];
    ASSERT_FALSE(list.empty());
    const std::string party = list[0]["name"];
    const struct {
        const char* kind;
        std::string csv;
        bool update;
        int create;
        int changed;
        int unchanged;
    } cases[] = {
        {"accounts", "number;label;vat_code\n" + number + ";" + label + ";\n612399;Frais de four;\n", false, 1, 0, 1},
        {"accounts", "number;label;vat_code\n" + number + ";Autre libellé;\n", true, 0, 1, 0},
        {"third-parties", "name;kind;vat_number;iban;email\n" + party + ";customer;;;\nNouveau tiers SRL;supplier;;;\n",
         false, 1, 0, 1},
    };
    for (const auto& c : cases) {
        const httplib::MultipartFormDataItems parts = {{"commit", "0", "", ""},
                                                       {"update_existing", c.update ? "1" : "0", "", ""},
                                                       {"file", c.csv, std::string(c.kind) + ".csv", "text/csv"}};
        const auto answer = client->Post((dossier.path() + "/dossier-import/" + c.kind).c_str(), auth, parts);
        ASSERT_TRUE(answer);
        ASSERT_EQ(answer->status, 200) << answer->body;
        const Json report = bodyOf(answer);
        EXPECT_EQ(report["create"], c.create) << c.kind << ": " << report;
        EXPECT_EQ(report["update"], c.changed) << c.kind << ": " << report;
        EXPECT_EQ(report["unchanged"], c.unchanged) << c.kind << ": " << report;
    }
}

// The file a dossier hands out for each kind is its template's header and what it holds in
// those columns: read back as it is, every row is known (nothing to create, nothing wrong), and
// each of the dossier's referenced entries is found again, balanced.
TEST_F(DossierImportRoutes, TheDossierFileReadsBackAsWhatTheDossierHolds)
{
    for (const char* kind : {"accounts", "third-parties", "entries"}) {
        SCOPED_TRACE(kind);
        const auto file = client->Get((dossier.path() + "/dossier-import/" + kind + "/template").c_str(), auth);
        ASSERT_TRUE(file);
        ASSERT_EQ(file->status, 200);
        const std::string& csv = file->body;
        const std::size_t rows = static_cast<std::size_t>(std::count(csv.begin(), csv.end(), '\n')) - 1;
        ASSERT_GT(rows, 2u) << csv;
        const auto answer = send(kind, csv, false);
        ASSERT_TRUE(answer);
        ASSERT_EQ(answer->status, 200) << answer->body;
        const Json report = bodyOf(answer);
        EXPECT_EQ(report["errors"], Json::array()) << csv;
        EXPECT_EQ(report["rows"], rows);
        if (std::string(kind) == "entries") {
            EXPECT_EQ(report["entries"], 0);
            EXPECT_GT(report["skipped"].get<int>(), 0);
            EXPECT_EQ(report["total_debit"], report["total_credit"]);
        } else {
            EXPECT_EQ(report["create"], 0);
            EXPECT_EQ(report["unchanged"], rows);
        }
    }
}

} // namespace
