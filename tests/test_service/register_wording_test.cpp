// The register's words as the service answers them: an active company's status (a dossier's
// official sheet, a party's sheet and activity history, the look-ups) and its legal situation,
// in the language the request asks for, as the sheets show them as they come.
#include "http_helpers.h"

#include "support/test_service_fixture.h"

using namespace tstest;

namespace {

class RegisterWording : public DossierRoutesTest {};

TEST_F(RegisterWording, AnActiveCompanyReadsInTheLanguageAsked)
{
    const std::string party = "/third-parties/" + std::to_string(dossier.firstSupplier);
    const struct {
        const char* language;
        const char* active;
        const char* situation;
    } cases[] = {
        {"", "Actif", "Situation normale"},
        {"nl-BE,nl;q=0.9", "Actief", "Normale toestand"},
        {"en", "Active", "Normal situation"},
        {"de", "Aktiv", "Normale Rechtslage"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        httplib::Headers headers = auth;
        if (*c.language)
            headers.emplace("Accept-Language", c.language);
        const auto read = [&](const std::string& path) {
            const auto answer = client->Get(path.c_str(), headers);
            EXPECT_TRUE(answer && answer->status == 200) << path << ": " << (answer ? answer->body : "no answer");
            return answer ? bodyOf(answer) : Json();
        };
        const Json own = read(dossier.path() + "/sheet");
        EXPECT_EQ(own["sheet"]["status"]["label"], c.active) << own;
        EXPECT_EQ(own["sheet"]["juridical_situation"], c.situation) << own;
        const Json sheet = read(dossier.path() + party + "/sheet");
        EXPECT_EQ(sheet["sheet"]["status"]["label"], c.active) << sheet;
        const Json history = read(dossier.path() + party + "/activity-history");
        EXPECT_EQ(history["third_party"]["registry_status_label"], c.active) << history;
        EXPECT_EQ(history["data"][0]["registry_label"], c.active) << history;
        const std::string number = own["sheet"]["enterprise_number"].get<std::string>();
        const Json looked = read("/v1/lookup/companies/" + number);
        EXPECT_EQ(looked["data"]["status"]["label"], c.active) << looked;
    }
}

} // namespace
