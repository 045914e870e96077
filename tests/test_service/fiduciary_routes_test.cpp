// The fiduciary tools' answers word their warnings and notes in the language the request asks
// for (Accept-Language, else the user's own, else French), as the VAT routes do.
#include "http_helpers.h"
#include "support/test_service_fixture.h"

using namespace tstest;

namespace {

class FiduciaryRoutes : public DossierRoutesTest {
protected:
    Json getIn(const std::string& tail, const std::string& language)
    {
        httplib::Headers headers = auth;
        if (!language.empty())
            headers.emplace("Accept-Language", language);
        const auto answer = client->Get((dossier.path() + tail).c_str(), headers);
        EXPECT_TRUE(answer && answer->status == 200) << tail << ": " << (answer ? answer->body : "no answer");
        return answer ? bodyOf(answer) : Json();
    }
};

TEST_F(FiduciaryRoutes, WarningsAndNotesComeInTheAskedLanguage)
{
    const std::string year = "/fiscal-years/" + std::to_string(dossier.openYear);
    const struct {
        const char* language;
        const char* form;        // the 281.50 preview's first warning of its second beneficiary
        const char* tax;         // the corporate tax preparation's warning
        const char* reserve;     // the appropriation's warning
        const char* advanceNote; // the advance payments' note for a small company's first years
    } cases[] = {
        {"", "Numéro national manquant.", "Rémunération du dirigeant à vérifier pour le taux réduit.",
         "La réserve légale n'atteint pas encore 10 % du capital.",
         "Petite société, trois premiers exercices : pas de majoration."},
        {"nl-BE,nl;q=0.9", "Rijksregisternummer ontbreekt.",
         "Bezoldiging van de bedrijfsleider na te kijken voor het verlaagd tarief.",
         "De wettelijke reserve bereikt nog geen 10 % van het kapitaal.",
         "Kleine vennootschap, eerste drie boekjaren: geen vermeerdering."},
        {"en-GB", "National number missing.", "Director's pay to be checked for the reduced rate.",
         "The legal reserve does not yet reach 10 % of the capital.",
         "Small company, first three financial years: no increase."},
        {"it-IT, de;q=0.7", "Nationalnummer fehlt.", "Vergütung der Geschäftsleitung für den ermäßigten Satz zu prüfen.",
         "Die gesetzliche Rücklage erreicht noch nicht 10 % des Kapitals.",
         "Kleine Gesellschaft, erste drei Geschäftsjahre: kein Zuschlag."},
    };
    for (const auto& c : cases) {
        const Json forms = getIn("/belcotax/2025/preview", c.language);
        ASSERT_GE(forms["beneficiaries"].size(), 2u) << forms;
        EXPECT_EQ(forms["beneficiaries"][1]["warnings"][0], c.form) << c.language;
        EXPECT_EQ(getIn(year + "/corporate-tax", c.language)["warnings"], Json::array({c.tax})) << c.language;
        EXPECT_EQ(getIn(year + "/appropriation", c.language)["warnings"], Json::array({c.reserve})) << c.language;
        EXPECT_EQ(getIn("/advance-payments?estimated_tax=1000&small_company_first_years=1", c.language)["note"],
                  c.advanceNote)
            << c.language;
    }
}

// The filing of the annual accounts is a ZIP holding the XBRL instance of the year: the
// dossier's enterprise number, the year's dates and its result as its books give it; an
// abridged scheme is refused in the asked language.
TEST_F(FiduciaryRoutes, TheAnnualAccountsFilingHoldsTheYearsInstance)
{
    const std::string path = dossier.path() + "/fiscal-years/" + std::to_string(dossier.openYear) + "/annual-accounts/xbrl";
    const auto filed = client->Post(path.c_str(), auth, Json{{"scheme", "full"}}.dump(), "application/json");
    ASSERT_TRUE(filed);
    ASSERT_EQ(filed->status, 200) << filed->body;
    const std::string& zip = filed->body;
    ASSERT_EQ(zip.rfind("PK\x03\x04", 0), 0u) << "not a ZIP with an entry";
    EXPECT_NE(zip.find("comptes_annuels.xbrl"), std::string::npos);
    EXPECT_NE(zip.find("<xbrli:xbrl "), std::string::npos);
    std::string digits;
    for (const char c : dossier.enterpriseNumber)
        if (c >= '0' && c <= '9')
            digits += c;
    ASSERT_FALSE(digits.empty());
    EXPECT_NE(zip.find("scheme=\"http://www.fgov.be\">" + digits + "</xbrli:identifier>"), std::string::npos);
    for (const char* element : {"<xbrli:startDate>20", "<xbrli:endDate>20"})
        EXPECT_NE(zip.find(element), std::string::npos) << element;
    EXPECT_NE(zip.find("<pfs:GainLossPeriod contextRef=\"CurrentDuration\""), std::string::npos);

    httplib::Headers dutch = auth;
    dutch.emplace("Accept-Language", "nl");
    const auto refused = client->Post(path.c_str(), dutch, Json{{"scheme", "abbreviated"}}.dump(), "application/json");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 422);
    EXPECT_EQ(bodyOf(refused)["message"], "Het bestand doorstaat de wettelijke controles van de Balanscentrale niet.");
}

} // namespace
