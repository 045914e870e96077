// The workbooks of the dossier's exports: each holds the table its kind says (the journal's
// lines, the trial balance, the aged balance, the listing...), with the service's French
// headers and the amounts as numbers, not one flat list of entry lines for every kind.
#include "http_helpers.h"
#include "support/test_service_fixture.h"

#include <cstdio>
#include <regex>

using namespace tstest;

namespace {

class ExportRoutes : public DossierRoutesTest {
protected:
    // The worksheet of a workbook: its archive stores the parts uncompressed.
    std::string sheetOf(const std::string& code)
    {
        const std::string path =
            dossier.path() + "/exports/" + code + "?format=xlsx&fiscal_year_id=" + std::to_string(dossier.openYear);
        const auto answer = client->Get(path.c_str(), auth);
        EXPECT_TRUE(answer && answer->status == 200) << code << ": " << (answer ? answer->body : "no answer");
        if (!answer)
            return {};
        const auto start = answer->body.find("<worksheet");
        const auto end = answer->body.find("</worksheet>");
        EXPECT_NE(start, std::string::npos) << code;
        return start == std::string::npos || end == std::string::npos ? std::string()
                                                                      : answer->body.substr(start, end - start);
    }
    // The texts of the sheet's first row.
    static std::vector<std::string> headerOf(const std::string& sheet)
    {
        const std::string first = sheet.substr(0, sheet.find("</row>"));
        std::vector<std::string> cells;
        const std::regex cell("<t>([^<]*)</t>");
        for (auto it = std::sregex_iterator(first.begin(), first.end(), cell); it != std::sregex_iterator(); ++it)
            cells.push_back((*it)[1]);
        return cells;
    }
};

TEST_F(ExportRoutes, EachWorkbookHoldsTheTableOfItsKind)
{
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"sales", {"Journal", "Exercice", "N° pièce", "Date"}},
        {"general-ledger", {"Journal", "Exercice", "N° pièce", "Date"}},
        {"accounts", {"Compte", "Libellé", "Code TVA par défaut"}},
        {"balance-by-period", {"Compte", "Libellé", "01/2025"}},
        {"financial-statements", {"Rubrique", "Libellé", "Côté", "Montant"}},
        {"aged-customers", {"Code", "Nom", "Non échu", "1-30 jours"}},
        {"supplier-balance", {"Code", "Nom", "N° TVA", "Encours", "Postes ouverts"}},
        {"customer-listing", {"N° TVA client", "Nom", "Chiffre d'affaires HT", "TVA"}},
        {"vat-summary", {"Grille", "Montant"}},
        {"fixed-assets", {"Référence", "Nom", "Date d'acquisition"}},
    };
    for (const auto& [code, header] : cases) {
        const std::string sheet = sheetOf(code);
        const std::vector<std::string> found = headerOf(sheet);
        ASSERT_GE(found.size(), header.size()) << code << ": " << sheet.substr(0, 400);
        EXPECT_EQ(std::vector<std::string>(found.begin(), found.begin() + header.size()), header) << code;
    }
    // Amounts are numbers a spreadsheet adds up.
    const std::string ledger = sheetOf("general-ledger");
    EXPECT_TRUE(std::regex_search(ledger, std::regex("<c><v>-?[0-9]+\\.[0-9]{2}</v></c>")));
}

// The PDF of an export is a page of what it holds, not its title alone.
TEST_F(ExportRoutes, APdfShowsTheTableOfItsKind)
{
    const std::string path =
        dossier.path() + "/exports/trial-balance?format=pdf&fiscal_year_id=" + std::to_string(dossier.openYear);
    const auto answer = client->Get(path.c_str(), auth);
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200);
    EXPECT_EQ(answer->body.rfind("%PDF-", 0), 0u);
    for (const char* text : {"Balance des comptes", "Compte | Libell", "TOTAUX"})
        EXPECT_NE(answer->body.find(text), std::string::npos) << text;

    // A VAT return's PDF shows that return: its period and its grids as the return holds them.
    Json draft = get("/vat-declarations/20251");
    ASSERT_TRUE(draft.is_object());
    const auto pdf =
        client->Get((dossier.path() + "/exports/vat-declaration?format=pdf&declaration_id=20251").c_str(), auth);
    ASSERT_TRUE(pdf);
    ASSERT_EQ(pdf->status, 200);
    EXPECT_NE(pdf->body.find("T1 2025"), std::string::npos);
    char grid[64];
    std::snprintf(grid, sizeof grid, "Grille 03 : %.2f EUR", draft["grids"]["03"].get<double>());
    EXPECT_NE(pdf->body.find(grid), std::string::npos) << grid;
}

// A VAT return's PDF speaks the language asked, its status in the words the VAT tab uses rather
// than the service's code, with what is due and refundable.
TEST_F(ExportRoutes, AVatReturnsPdfSpeaksTheLanguageAsked)
{
    Json draft = get("/vat-declarations/20251");
    ASSERT_TRUE(draft.is_object());
    ASSERT_EQ(draft["status"], "draft");
    const double grid03 = draft["grids"]["03"].get<double>();
    const struct {
        const char* language;
        const char* title;
        const char* status;
        const char* grid; // with the amount of grid 03
        const char* due;  // with the amount due
    } cases[] = {
        {"fr", "T1 2025", "Statut : Brouillon", "Grille 03 : %.2f EUR", "TVA due : %.2f EUR"},
        {"nl", "Btw-aangifte T1 2025", "Status: Ontwerp", "Rooster 03: %.2f EUR", "Verschuldigde btw: %.2f EUR"},
        {"en", "VAT return T1 2025", "Status: Draft", "Grid 03: %.2f EUR", "VAT due: %.2f EUR"},
        {"de", "Erkl", "Status: Entwurf", "Feld 03: %.2f EUR", "Geschuldete MwSt.: %.2f EUR"},
    };
    for (const auto& c : cases) {
        httplib::Headers headers = auth;
        headers.emplace("Accept-Language", c.language);
        const auto pdf =
            client->Get((dossier.path() + "/exports/vat-declaration?format=pdf&declaration_id=20251").c_str(), headers);
        ASSERT_TRUE(pdf);
        ASSERT_EQ(pdf->status, 200) << c.language;
        const std::string& body = pdf->body;
        EXPECT_EQ(body.rfind("%PDF-", 0), 0u) << c.language;
        EXPECT_NE(body.find(c.title), std::string::npos) << c.language;
        EXPECT_NE(body.find(c.status), std::string::npos) << c.language;
        EXPECT_EQ(body.find("draft"), std::string::npos) << c.language;
        char line[96];
        std::snprintf(line, sizeof line, c.grid, grid03);
        EXPECT_NE(body.find(line), std::string::npos) << line;
        std::snprintf(line, sizeof line, c.due, draft["amount_due"].get<double>());
        EXPECT_NE(body.find(line), std::string::npos) << line;
    }
}

} // namespace
