// The files of the dossier's exports: each workbook and CSV file holds the table its kind says
// (the journal's lines, the trial balance, the aged balance, the listing...), with the
// service's French headers, not one flat list of entry lines for every kind; the statements'
// workbook has a sheet per statement; the full dossier is filed by folder with a manifest.
#include "http_helpers.h"
#include "support/test_service_fixture.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <regex>

using namespace tstest;

namespace {

// The entries of an archive the service writes (stored, not compressed), in their order.
std::vector<std::pair<std::string, std::string>> storedEntries(const std::string& zip)
{
    const auto le = [&zip](std::size_t at, int bytes) {
        std::uint32_t value = 0;
        for (int i = bytes - 1; i >= 0; --i)
            value = (value << 8) | static_cast<unsigned char>(zip[at + static_cast<std::size_t>(i)]);
        return static_cast<std::size_t>(value);
    };
    std::vector<std::pair<std::string, std::string>> entries;
    std::size_t at = 0;
    while (at + 30 <= zip.size() && le(at, 4) == 0x04034b50u) {
        const std::size_t size = le(at + 18, 4), nameLength = le(at + 26, 2), extra = le(at + 28, 2);
        const std::size_t data = at + 30 + nameLength + extra;
        if (data + size > zip.size())
            break;
        entries.emplace_back(zip.substr(at + 30, nameLength), zip.substr(data, size));
        at = data + size;
    }
    return entries;
}

// An amount as a Belgian form writes it ("1.251,00"), or an English one ("1,251.00").
std::string belgianAmount(double value, bool english)
{
    const long long cents = std::llround(value * 100);
    std::string units = std::to_string(std::llabs(cents) / 100);
    for (int at = static_cast<int>(units.size()) - 3; at > 0; at -= 3)
        units.insert(static_cast<std::size_t>(at), english ? "," : ".");
    return (cents < 0 ? "-" : "") + units + (english ? "." : ",") + std::to_string(100 + std::llabs(cents) % 100).substr(1);
}

class ExportRoutes : public DossierRoutesTest {
protected:
    // The file of an export of the open year.
    std::string fileOf(const std::string& code, const std::string& format)
    {
        const std::string path = dossier.path() + "/exports/" + code + "?format=" + format
                                 + "&fiscal_year_id=" + std::to_string(dossier.openYear);
        const auto answer = client->Get(path.c_str(), auth);
        EXPECT_TRUE(answer && answer->status == 200) << code << ": " << (answer ? answer->body : "no answer");
        return answer ? answer->body : std::string();
    }
    // The worksheet of a workbook: its archive stores the parts uncompressed.
    std::string sheetOf(const std::string& code)
    {
        const std::string body = fileOf(code, "xlsx");
        const auto start = body.find("<worksheet");
        const auto end = body.find("</worksheet>");
        EXPECT_NE(start, std::string::npos) << code;
        return start == std::string::npos || end == std::string::npos ? std::string() : body.substr(start, end - start);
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
        {"intracom-listing", {"N° TVA client", "Nom", "Pays", "Code", "Montant"}},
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

// The VAT summary of a year holds what its returns declare: each grid's amount is the sum of the
// four quarters' (the same lines, the same rules), with no grid a return would leave empty.
TEST_F(ExportRoutes, TheVatSummaryHoldsTheGridsOfTheYearsReturns)
{
    std::map<std::string, long long> declared;
    for (int quarter = 1; quarter <= 4; ++quarter) {
        const Json ret = get("/vat-declarations/2025" + std::to_string(quarter));
        ASSERT_TRUE(ret.is_object()) << quarter;
        for (auto it = ret["grids"].begin(); it != ret["grids"].end(); ++it)
            declared[it.key()] += std::llround(it.value().get<double>() * 100);
    }
    std::map<std::string, long long> summary;
    const std::string sheet = sheetOf("vat-summary");
    const std::regex row("<t>Grille ([0-9]{2})</t></is></c><c><v>(-?[0-9]+\\.[0-9]{2})</v>");
    for (auto it = std::sregex_iterator(sheet.begin(), sheet.end(), row); it != std::sregex_iterator(); ++it)
        summary[(*it)[1]] = std::llround(std::stod((*it)[2]) * 100);
    ASSERT_GT(summary.size(), 3u) << sheet;
    for (const auto& [grid, cents] : declared) {
        // 71 and 72 are the year's balance, not the sum of the quarters' balances.
        if (grid == "71" || grid == "72" || (cents == 0 && !summary.contains(grid)))
            continue;
        EXPECT_EQ(summary[grid], cents) << grid;
    }
    EXPECT_EQ(summary["71"] - summary["72"],
              declared["54"] + declared["63"] - declared["59"] - declared["64"]);
}

// A CSV file is the service's flat layout of its kind's table: a byte-order mark, ";" between
// the fields, the French header, amounts with a decimal comma.
TEST_F(ExportRoutes, EachCsvHoldsTheTableOfItsKind)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"journals", "Journal;Exercice;\"N° pièce\";Date;Échéance;Compte"},
        {"general-ledger", "Journal;Exercice;\"N° pièce\";Date"},
        {"trial-balance", "Compte;Libellé;Débit;Crédit;\"Solde débiteur\";\"Solde créditeur\""},
        {"third-parties", "Type;Code;Nom;\"N° TVA\";Pays;Adresse;IBAN;E-mail;Encours;\"Postes ouverts\""},
        {"vat-summary", "Grille;Montant"},
        {"customer-listing", "\"N° TVA client\";Nom;\"Chiffre d'affaires HT\";TVA"},
        {"accounts", "Compte;Libellé;\"Code TVA par défaut\""},
        {"documents", "Type;Sens;\"Note de crédit\";N°;Date;Échéance;Tiers"},
    };
    for (const auto& [code, header] : cases) {
        const std::string csv = fileOf(code, "csv");
        ASSERT_EQ(csv.rfind("\xEF\xBB\xBF", 0), 0u) << code << ": " << csv.substr(0, 80);
        EXPECT_EQ(csv.substr(3, header.size()), header) << code;
    }
    const std::string ledger = fileOf("general-ledger", "csv");
    EXPECT_TRUE(std::regex_search(ledger, std::regex(";-?[0-9]+,[0-9]{2};"))) << ledger.substr(0, 400);
    EXPECT_EQ(ledger.find("entry;journal;"), std::string::npos);
}

// The statements' workbook files the balance sheet and the income statement on a sheet each.
TEST_F(ExportRoutes, TheStatementsWorkbookHasASheetPerStatement)
{
    const auto parts = storedEntries(fileOf("financial-statements", "xlsx"));
    std::map<std::string, std::string> byName(parts.begin(), parts.end());
    const std::string workbook = byName["xl/workbook.xml"];
    EXPECT_NE(workbook.find("<sheet name=\"Bilan\" sheetId=\"1\""), std::string::npos) << workbook;
    EXPECT_NE(workbook.find("<sheet name=\"Compte de résultats\" sheetId=\"2\""), std::string::npos) << workbook;
    const std::string balance = byName["xl/worksheets/sheet1.xml"];
    const std::string income = byName["xl/worksheets/sheet2.xml"];
    for (const std::string* sheet : {&balance, &income})
        EXPECT_NE(sheet->find("<t>Rubrique</t>"), std::string::npos);
    EXPECT_NE(balance.find("TOTAL ACTIF"), std::string::npos);
    EXPECT_EQ(balance.find("Charges"), std::string::npos);
    EXPECT_NE(income.find("Charges"), std::string::npos);
    EXPECT_EQ(income.find("TOTAL ACTIF"), std::string::npos);
}

// The full dossier of a year, fetched directly or as a job's file, is filed by folder: the
// cover first, then the manifest, whose records name every other file with its size and digest.
TEST_F(ExportRoutes, TheFullDossierIsFiledByFolderWithItsManifest)
{
    const std::string year = std::to_string(dossier.openYear);
    const auto direct = client->Get((dossier.path() + "/exports/full-dossier/" + year).c_str(), auth);
    ASSERT_TRUE(direct && direct->status == 200);

    const auto made = post("/export-jobs", Json{{"kind", "full-dossier"},
                                                {"label", "Dossier complet (ZIP)"},
                                                {"params", {{"fiscal_year_id", dossier.openYear}}}});
    ASSERT_TRUE(made && made->status == 201) << (made ? made->body : "no answer");
    const std::string jobPath = "/v1/me/export-jobs/" + std::to_string(bodyOf(made)["data"]["id"].get<std::int64_t>());
    Json job = Json::object();
    for (int read = 0; read < 5 && job.value("status", std::string()) != "done"; ++read)
        job = bodyOf(client->Get(jobPath.c_str(), auth))["data"];
    ASSERT_EQ(job.value("status", std::string()), "done") << job.dump();
    const std::string url = job["download_url"].get<std::string>();
    const auto fetched = client->Get(url.substr(url.find("/v1/")).c_str());
    ASSERT_TRUE(fetched && fetched->status == 200);

    for (const std::string* zip : {&direct->body, &fetched->body}) {
        const auto entries = storedEntries(*zip);
        ASSERT_GE(entries.size(), 3u);
        EXPECT_EQ(entries[0].first, "00-Dossier-comptable.pdf");
        EXPECT_EQ(entries[0].second.rfind("%PDF-", 0), 0u);
        ASSERT_EQ(entries[1].first, "manifest.json");
        const Json manifest = Json::parse(entries[1].second);
        EXPECT_FALSE(manifest["generated_on_device"].get<bool>());
        const std::string fy = manifest["fiscal_year"]["code"].get<std::string>();
        std::map<std::string, std::string> byPath;
        for (const auto& [path, bytes] : entries)
            byPath[path] = bytes;
        for (const std::string& path :
             {"01-Livres/" + dossier.code + "_journals_" + fy + ".pdf",
              "02-Etats-financiers/" + dossier.code + "_trial-balance_" + fy + ".pdf",
              "04-Tiers/" + dossier.code + "_aged-customers_" + fy + ".pdf",
              "06-Donnees-CSV/" + dossier.code + "_trial-balance_" + fy + ".csv", std::string("08-Pieces/index.csv")})
            EXPECT_TRUE(byPath.contains(path)) << path;
        const Json& files = manifest["files"];
        ASSERT_EQ(files.size(), entries.size() - 1);
        for (const Json& record : files) {
            const std::string path = record["path"].get<std::string>();
            ASSERT_TRUE(byPath.contains(path)) << path;
            const std::string& bytes = byPath[path];
            EXPECT_EQ(record["bytes"].get<std::size_t>(), bytes.size()) << path;
            const QByteArray digest =
                QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256).toHex();
            EXPECT_EQ(record["sha256"].get<std::string>(), digest.toStdString()) << path;
        }
    }
}

// The Wings pack of a span holds what it names: per document of the span its UBL invoice and
// a PDF, the customer and supplier cards in the columns of Wings's templates, the statements.
TEST_F(ExportRoutes, TheWingsPackHoldsTheDocumentsCardsAndStatements)
{
    const std::string from = "2000-01-01", to = "2099-12-31";
    const auto answer =
        client->Get((dossier.path() + "/integrations/wings/export?from=" + from + "&to=" + to).c_str(), auth);
    ASSERT_TRUE(answer && answer->status == 200);
    std::map<std::string, std::string> byPath;
    for (const auto& [path, bytes] : storedEntries(answer->body))
        byPath[path] = bytes;
    std::size_t invoices = 0;
    for (const auto& [path, bytes] : byPath) {
        if (!path.ends_with(".xml"))
            continue;
        ++invoices;
        EXPECT_TRUE(path.starts_with("Pieces/")) << path;
        EXPECT_NE(bytes.find("<Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\""),
                  std::string::npos)
            << path;
        for (const char* part : {"<cbc:ID>", "<cac:AccountingSupplierParty>", "<cbc:PayableAmount currencyID="})
            EXPECT_NE(bytes.find(part), std::string::npos) << path << " " << part;
        const std::string pdf = path.substr(0, path.size() - 4) + ".pdf";
        ASSERT_TRUE(byPath.contains(pdf)) << pdf;
        EXPECT_EQ(byPath[pdf].rfind("%PDF-", 0), 0u) << pdf;
    }
    EXPECT_GT(invoices, 0u);
    for (const char* cards : {"Fiches/Clients.csv", "Fiches/Fournisseurs.csv"}) {
        ASSERT_TRUE(byPath.contains(cards)) << cards;
        EXPECT_EQ(byPath[cards].substr(3, 37), "Code;Nom;Adresse;CodePostal;Localite;") << cards;
    }
    EXPECT_FALSE(byPath.contains("ECRITURES.csv"));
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
    // The page's text escapes its slashes.
    EXPECT_NE(std::regex_replace(pdf->body, std::regex("\\\\057"), "/").find("riode du 01/01/2025 au 31/03/2025"),
              std::string::npos);
    const std::string grid = "Grille 03 : " + belgianAmount(draft["grids"]["03"].get<double>(), false) + " EUR";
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
    // Amounts as the form writes them: "1.251,00", in English "1,251.00".
    const struct {
        const char* language;
        const char* title;
        const char* status;
        const char* grid; // with the amount of grid 03
        const char* due;  // with the amount due
    } cases[] = {
        {"fr", "T1 2025", "Statut : Brouillon", "Grille 03 : %s EUR", "TVA due : %s EUR"},
        {"nl", "Btw-aangifte T1 2025", "Status: Ontwerp", "Rooster 03: %s EUR", "Verschuldigde btw: %s EUR"},
        {"en", "VAT return T1 2025", "Status: Draft", "Grid 03: %s EUR", "VAT due: %s EUR"},
        {"de", "Erkl", "Status: Entwurf", "Feld 03: %s EUR", "Geschuldete MwSt.: %s EUR"},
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
        const bool english = std::string(c.language) == "en";
        char line[96];
        std::snprintf(line, sizeof line, c.grid, belgianAmount(grid03, english).c_str());
        EXPECT_NE(body.find(line), std::string::npos) << line;
        std::snprintf(line, sizeof line, c.due, belgianAmount(draft["amount_due"].get<double>(), english).c_str());
        EXPECT_NE(body.find(line), std::string::npos) << line;
    }
}

// The mailed reports' templates and previews are worded in the language asked, or in the one the
// sender forces for the mail; a preview without a recipient greets no one.
TEST_F(ExportRoutes, MailReportTemplatesAndPreviewsSpeakTheLanguageAsked)
{
    const struct {
        const char* language;
        const char* summary;
        const char* greeting;
    } cases[] = {
        {"fr", "Résumé TVA", "Bonjour,"},
        {"nl", "Btw-overzicht", "Beste,"},
        {"en", "VAT summary", "Hello,"},
        {"de", "MwSt.-Übersicht", "Guten Tag,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        httplib::Headers headers = auth;
        headers.emplace("Accept-Language", c.language);
        const Json answer = bodyOf(client->Get((dossier.path() + "/mail-reports/templates").c_str(), headers));
        ASSERT_TRUE(answer.contains("templates"));
        ASSERT_EQ(answer["templates"].size(), 6u);
        EXPECT_EQ(answer["templates"][0]["key"], "vat_summary");
        EXPECT_EQ(answer["templates"][0]["label"], c.summary);
        const Json preview = bodyOf(client->Post((dossier.path() + "/mail-reports/preview").c_str(), headers,
                                                 Json{{"template", "vat_summary"}}.dump(), "application/json"));
        EXPECT_EQ(preview["subject"], c.summary);
        EXPECT_EQ(preview["text"], std::string(c.greeting) + "\n\n" + c.summary + "\n");
    }
    // Forced to Dutch from a French interface, and named.
    httplib::Headers french = auth;
    french.emplace("Accept-Language", "fr");
    const Json forced = bodyOf(client->Post(
        (dossier.path() + "/mail-reports/preview").c_str(), french,
        Json{{"template", "custom"}, {"locale", "nl"}, {"preview_name", "Jan Peeters"}, {"message", "Tot morgen"}}
            .dump(),
        "application/json"));
    EXPECT_EQ(forced["subject"], "Vrij bericht");
    EXPECT_EQ(forced["text"], "Beste Jan Peeters,\n\nTot morgen\n");
}

} // namespace
