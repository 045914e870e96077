// The stand-in's VAT returns: quarterly and monthly dossiers with a 2025 in every state, each
// action remembered, refused steps as a "status" field error, the centralisation entry booked
// and reversed outside the grids, and a draft that lags its books by a cent; the annual
// listing of Belgian VAT-registered customers; the official files of the returns and listings.
#include "http_helpers.h"

#include "support/test_service_fixture.h"
#include "vat/vat_returns.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace tstest;

namespace {

class VatRoutes : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        client = clientFor(service());
        token = adminToken().toStdString();
    }

    std::string dossierNamed(const char* name)
    {
        for (const auto& d : seed().dossiers)
            if (d.name == name)
                return "/v1/companies/" + d.publicToken;
        ADD_FAILURE() << name;
        return {};
    }

    Json getJson(const std::string& path)
    {
        const auto result = client->Get(path.c_str(), bearer(token));
        EXPECT_TRUE(result && result->status == 200) << path << ": " << (result ? result->body : "no answer");
        return result ? bodyOf(result) : Json();
    }

    httplib::Result post(const std::string& path, const Json& body = Json::object())
    {
        return postJson(*client, path, body, bearer(token));
    }

    std::vector<std::string> states(const Json& year)
    {
        std::vector<std::string> out;
        for (const Json& p : year["periods"])
            out.push_back(p["declaration"].is_object() ? p["declaration"]["status"].get<std::string>()
                          : p["preview"].is_object()   ? "preview"
                                                       : "future");
        return out;
    }

    int entries(const std::string& dossier) { return getJson(dossier + "/entries?per_page=1")["total"].get<int>(); }

    std::unique_ptr<httplib::Client> client;
    std::string token;
};

TEST_F(VatRoutes, BothRegimesStartTheYearInEveryState)
{
    const Json quarterly = getJson(dossierNamed(kvts::kVatQuarterlyDossier) + "/vat-declarations?year=2025");
    EXPECT_EQ(quarterly["period_type"], "quarterly");
    EXPECT_EQ(states(quarterly), (std::vector<std::string>{"draft", "submitted", "validated", "preview"}));
    const Json monthly = getJson(dossierNamed(kvts::kVatMonthlyDossier) + "/vat-declarations?year=2025");
    EXPECT_EQ(monthly["period_type"], "monthly");
    EXPECT_EQ(states(monthly),
              (std::vector<std::string>{"draft", "validated", "submitted", "archived", "preview", "preview", "preview",
                                        "preview", "preview", "preview", "future", "future"}));
    EXPECT_EQ(monthly["periods"][0]["declaration"]["id"], 202501);
    EXPECT_EQ(monthly["periods"][0]["label"], "01/2025");
}

TEST_F(VatRoutes, TheLaggingDraftReportsTheDifference)
{
    const std::string dossier = dossierNamed(kvts::kVatMonthlyDossier);
    const Json detail = getJson(dossier + "/vat-declarations/202501/grids/54/movements");
    ASSERT_FALSE(detail["movements"].empty());
    EXPECT_NEAR(detail["difference"].get<double>(), -0.01, 1e-9);
    EXPECT_NEAR(detail["grid_amount"].get<double>() - detail["total"].get<double>(), 0.01, 1e-9);
    // Recomputing the draft brings it level with the books.
    ASSERT_EQ(post(dossier + "/vat-declarations", {{"year", 2025}, {"period", 1}})->status, 201);
    EXPECT_EQ(getJson(dossier + "/vat-declarations/202501/grids/54/movements")["difference"], 0.0);
}

TEST_F(VatRoutes, ActionsAreRememberedAndRefusedOutOfTurn)
{
    const std::string dossier = dossierNamed(kvts::kVatQuarterlyDossier);
    const std::string draft = dossier + "/vat-declarations/20251";
    // A draft cannot be filed: the refusal names the status.
    const auto early = post(draft + "/submit", {{"reference", "X"}});
    ASSERT_EQ(early->status, 422);
    EXPECT_TRUE(bodyOf(early)["errors"].contains("status"));

    const Json before = getJson(draft);
    const int entriesBefore = entries(dossier);
    const Json validated = bodyOf(post(draft + "/validate"));
    EXPECT_EQ(validated["status"], "validated");
    ASSERT_TRUE(validated["journal_entry"].is_object());
    EXPECT_EQ(entries(dossier), entriesBefore + 1);
    // The centralisation stays out of the grids: the figures are those validated.
    EXPECT_EQ(getJson(draft)["grids"], before["grids"]);
    EXPECT_EQ(getJson(dossier + "/vat-declarations?year=2025")["periods"][0]["declaration"]["status"], "validated");
    EXPECT_EQ(post(draft + "/validate")->status, 422);
    EXPECT_EQ(post(dossier + "/vat-declarations", {{"year", 2025}, {"period", 1}})->status, 422);

    // Reopening reverses the entry and leaves a draft.
    EXPECT_EQ(bodyOf(post(draft + "/reopen"))["status"], "draft");
    EXPECT_EQ(entries(dossier), entriesBefore + 2);
    EXPECT_EQ(getJson(draft)["status"], "draft");

    bodyOf(post(draft + "/validate"));
    const Json filed = bodyOf(post(draft + "/submit", {{"reference", "ACK-1"}}));
    EXPECT_EQ(filed["status"], "submitted");
    EXPECT_EQ(filed["submission_reference"], "ACK-1");
    EXPECT_EQ(post(draft + "/reopen")->status, 422);
    EXPECT_EQ(bodyOf(post(draft + "/replace", {{"intervat_reference", "ACK-1"}}))["replaces_reference"], "ACK-1");
    EXPECT_EQ(getJson(draft)["status"], "draft");
}

// Replacing a filed return reopens it as the administration expects: its centralisation is
// reversed in the books, the draft says which filing it replaces, and validating it books the
// centralisation again.
TEST_F(VatRoutes, AReplacementReversesTheFiledCentralisationAndRemembersWhatItReplaces)
{
    const std::string dossier = dossierNamed(kvts::kVatQuarterlyDossier);
    const std::string draft = dossier + "/vat-declarations/20251";
    ASSERT_EQ(bodyOf(post(draft + "/validate"))["status"], "validated");
    ASSERT_EQ(bodyOf(post(draft + "/submit", {{"reference", "1-0123456789-001"}}))["status"], "submitted");
    const int filed = entries(dossier);

    Json replaced = bodyOf(post(draft + "/replace", {{"intervat_reference", "1-0123456789-001"}}));
    EXPECT_EQ(entries(dossier), filed + 1);
    ASSERT_TRUE(replaced["reversal_entry"].is_object()) << replaced;
    Json reopened = getJson(draft);
    EXPECT_EQ(reopened["status"], "draft");
    EXPECT_EQ(reopened["is_replacement"], true);
    EXPECT_EQ(reopened["replaces_reference"], "1-0123456789-001");

    ASSERT_EQ(bodyOf(post(draft + "/validate"))["status"], "validated");
    EXPECT_EQ(entries(dossier), filed + 2);
    EXPECT_EQ(getJson(draft)["replaces_reference"], "1-0123456789-001");
}

// A filing these books hold no centralisation of (the closed 2024 of the monthly dossier, filed
// before its books were kept here; the quarterly dossier's second quarter, filed as the scenario
// starts) has nothing to reverse: its replacement books only what it changes, so the 2024 books
// stay as they are when nothing changed, and a sale booked into the quarter after the filing is
// centralised alone, reversed alone by a reopening, and the reopened draft stays a replacement.
TEST_F(VatRoutes, AReplacementOfAFilingWithoutCentralisationHereBooksOnlyWhatItChanges)
{
    const auto cents = [](const Json& value) { return std::llround(value.get<double>() * 100); };
    const auto on = [&](const Json& entry, const char* account) {
        long long sum = 0;
        for (const Json& line : entry["lines"])
            if (line["account"]["number"] == account)
                sum += cents(line["debit"]) - cents(line["credit"]);
        return sum;
    };
    const struct {
        const char* dossier;
        std::string id;
        const char* bookedOn; // a sale's VAT booked between the replacement and its validation
    } cases[] = {
        {kvts::kVatMonthlyDossier, "202403", nullptr},
        {kvts::kVatQuarterlyDossier, "20252", "2025-05-15"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const std::string dossier = dossierNamed(c.dossier);
        const std::string path = dossier + "/vat-declarations/" + c.id;
        const Json filed = getJson(path);
        ASSERT_EQ(filed["status"], "submitted");
        ASSERT_TRUE(filed["journal_entry"].is_null());
        const int before = entries(dossier);

        const Json replaced = bodyOf(post(path + "/replace", {{"intervat_reference", "1-0123456789-002"}}));
        EXPECT_TRUE(replaced["reversal_entry"].is_null()) << replaced;
        EXPECT_EQ(entries(dossier), before);

        long long added = 0;
        if (c.bookedOn) {
            std::int64_t journal = 0, payable = 0, suspense = 0;
            for (const Json& j : getJson(dossier + "/journals"))
                if (j["type"] == "miscellaneous" && !journal)
                    journal = j["id"];
            for (const Json& a : getJson(dossier + "/accounts")) {
                if (a["number"] == "451000")
                    payable = a["id"];
                if (a["number"] == "499000")
                    suspense = a["id"];
            }
            added = 2100;
            const Json lines = Json::array({{{"account_id", suspense}, {"debit", "21.00"}, {"credit", "0.00"}},
                                            {{"account_id", payable}, {"debit", "0.00"}, {"credit", "21.00"}}});
            const auto booked = post(dossier + "/entries", {{"journal_id", journal},
                                                            {"entry_date", c.bookedOn},
                                                            {"label", "TVA oubliée"},
                                                            {"reference", nullptr},
                                                            {"lines", lines}});
            ASSERT_TRUE(booked && booked->status == 201) << (booked ? booked->body : "no answer");
        }
        const int replacing = entries(dossier);

        const Json validated = bodyOf(post(path + "/validate"));
        ASSERT_EQ(validated["status"], "validated") << validated;
        EXPECT_EQ(cents(validated["grids"]["54"]), cents(filed["grids"]["54"]) + added);
        if (!added) {
            EXPECT_TRUE(validated["journal_entry"].is_null()) << validated["journal_entry"];
            EXPECT_EQ(entries(dossier), replacing);
            EXPECT_EQ(bodyOf(post(path + "/submit", {{"reference", "1-0123456789-003"}}))["status"], "submitted");
            // Replaced again, it still has nothing of its own to reverse.
            EXPECT_TRUE(bodyOf(post(path + "/replace"))["reversal_entry"].is_null());
            EXPECT_EQ(entries(dossier), replacing);
            continue;
        }
        ASSERT_TRUE(validated["journal_entry"].is_object()) << validated;
        EXPECT_EQ(on(validated["journal_entry"], "451000"), added);
        EXPECT_EQ(on(validated["journal_entry"], "499000"), -added);
        EXPECT_EQ(entries(dossier), replacing + 1);

        ASSERT_EQ(bodyOf(post(path + "/reopen"))["status"], "draft");
        EXPECT_EQ(entries(dossier), replacing + 2);
        const Json reopened = getJson(path);
        EXPECT_EQ(reopened["is_replacement"], true);
        EXPECT_EQ(reopened["replaces_reference"], "1-0123456789-002");
        long long centralised = 0;
        for (const Json& entry : getJson(dossier + "/entries?per_page=200&from=2025-06-30&to=2025-06-30")["data"])
            if (entry["reference"].is_string() && entry["reference"].get<std::string>().rfind("TVA-", 0) == 0)
                centralised += on(entry, "451000");
        EXPECT_EQ(centralised, 0);
        const Json again = bodyOf(post(path + "/validate"));
        ASSERT_TRUE(again["journal_entry"].is_object()) << again;
        EXPECT_EQ(on(again["journal_entry"], "451000"), added);
    }
}

// The service words its warnings in the language the request asks for, else in the signed-in
// user's own: the lagging draft's warning in each language, and the intra-Community listing's
// for the Dutch-speaking collaborator who sends no language.
TEST_F(VatRoutes, WarningsComeInTheLanguageAsked)
{
    const std::string draft = dossierNamed(kvts::kVatMonthlyDossier) + "/vat-declarations/202501";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "Des écritures ont changé depuis le brouillon."},
        {"nl-BE,nl;q=0.9,en;q=0.8", "Er zijn boekingen gewijzigd sinds het ontwerp."},
        {"en", "Entries have changed since the draft."},
        {"it-IT, de;q=0.7", "Seit dem Entwurf wurden Buchungen geändert."},
    };
    for (const auto& [language, warning] : cases) {
        httplib::Headers headers = bearer(token);
        if (!language.empty())
            headers.emplace("Accept-Language", language);
        const auto answer = client->Get(draft.c_str(), headers);
        ASSERT_TRUE(answer);
        Json body = bodyOf(answer);
        EXPECT_EQ(body["warnings"], Json::array({warning})) << language;
    }

    ASSERT_FALSE(seed().collaboratorDossiers.empty());
    const std::string listing = "/v1/companies/" + seed().collaboratorDossiers.front()
                                + "/vat-declarations/intracom-listing?year=2025&period=2";
    const auto answer = client->Get(listing.c_str(), bearer(tokenFor(seed().collaborator.email).toStdString()));
    ASSERT_TRUE(answer);
    Json body = bodyOf(answer);
    ASSERT_EQ(body["warnings"].size(), 1u) << body;
    EXPECT_NE(body["warnings"][0].get<std::string>().find("niet opnieuw gecontroleerd"), std::string::npos) << body;
}

// The official file of a return is an Intervat VAT consignment of that return: its declarant,
// its quarter and the amounts of its grids.
TEST_F(VatRoutes, TheOfficialFileDeclaresTheReturnsGrids)
{
    const std::string dossier = dossierNamed(kvts::kVatQuarterlyDossier);
    Json draft = getJson(dossier + "/vat-declarations/20251");
    const auto file = client->Get((dossier + "/vat-declarations/20251/xml").c_str(), bearer(token));
    ASSERT_TRUE(file);
    ASSERT_EQ(file->status, 200);
    const std::string& xml = file->body;
    EXPECT_NE(xml.find("<ns2:VATConsignment xmlns=\"http://www.minfin.fgov.be/InputCommon\""), std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<ns2:Quarter>1</ns2:Quarter>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<ns2:Year>2025</ns2:Year>"), std::string::npos) << xml;
    int declared = 0;
    for (auto it = draft["grids"].begin(); it != draft["grids"].end(); ++it) {
        if (it.value().get<double>() == 0.0)
            continue;
        char amount[32];
        std::snprintf(amount, sizeof amount, "%.2f", it.value().get<double>());
        EXPECT_NE(xml.find("<ns2:Amount GridNumber=\"" + it.key() + "\">" + amount + "</ns2:Amount>"),
                  std::string::npos)
            << it.key() << "\n"
            << xml;
        ++declared;
    }
    EXPECT_GT(declared, 0);
}

// A return's grids are the sums of the VAT lines its period booked: the whole 2024 of the monthly
// dossier (every sales and purchase line with its VAT code and base, a credit note, a reversal),
// month by month. Bases come from the sales and purchase journals only, so the first quarter's
// regularisation of the quarterly dossier (a charge booked without VAT in the miscellaneous
// journal) is no purchase to declare; and the official file declares exactly the grids that hold
// an amount, in the form's order.
TEST_F(VatRoutes, TheGridsAreTheSumsOfThePeriodsVatLines)
{
    const auto cents = [](const Json& value) { return std::llround(value.get<double>() * 100); };
    const auto grid = [&](const Json& ret, const char* code) { return cents(ret["grids"][code]); };
    const std::string monthly = dossierNamed(kvts::kVatMonthlyDossier);
    int withPurchases = 0, withCreditNotes = 0;
    for (int month = 1; month <= 12; ++month) {
        char id[8], from[16], to[16];
        std::snprintf(id, sizeof id, "2024%02d", month);
        std::snprintf(from, sizeof from, "2024-%02d-01", month);
        std::snprintf(to, sizeof to, "2024-%02d-31", month);
        const Json entries = getJson(monthly + "/entries?per_page=200&from=" + from + "&to=" + to);
        long long sales = 0, purchases = 0, due = 0, deductible = 0;
        for (const Json& entry : entries["data"]) {
            const std::string journal = entry["journal"]["type"];
            for (const Json& line : entry["lines"]) {
                const long long debit = cents(line["debit"]) - cents(line["credit"]);
                const std::string account = line["account"]["number"];
                if (account.rfind("451", 0) == 0)
                    due -= debit;
                else if (account.rfind("411", 0) == 0)
                    deductible += debit;
                else if (line.contains("vat_base") && journal == "sale")
                    sales -= debit;
                else if (line.contains("vat_base") && journal == "purchase")
                    purchases += debit;
            }
        }
        const Json ret = getJson(monthly + "/vat-declarations/" + id);
        SCOPED_TRACE(id);
        EXPECT_EQ(grid(ret, "00") + grid(ret, "01") + grid(ret, "02") + grid(ret, "03") + grid(ret, "46")
                      - grid(ret, "49"),
                  sales);
        EXPECT_EQ(grid(ret, "81") + grid(ret, "82") + grid(ret, "83") - grid(ret, "85"), purchases);
        EXPECT_EQ(grid(ret, "54") - grid(ret, "64"), due);
        EXPECT_EQ(grid(ret, "59") - grid(ret, "63"), deductible);
        EXPECT_EQ(grid(ret, "71") - grid(ret, "72"), due - deductible);
        // Every sale of the year is at 21 %: the VAT due is 21 % of the base, to a cent a line.
        EXPECT_LE(std::llabs((grid(ret, "03") - grid(ret, "49")) * 21 - (due * 100)), 100 * 6);
        withPurchases += purchases != 0;
        withCreditNotes += grid(ret, "49") != 0;
    }
    EXPECT_EQ(withPurchases, 12);
    EXPECT_GE(withCreditNotes, 1);

    const std::string quarterly = dossierNamed(kvts::kVatQuarterlyDossier);
    const Json entries = getJson(quarterly + "/entries?per_page=200&from=2025-01-01&to=2025-03-31");
    long long purchased = 0, regularised = 0;
    for (const Json& entry : entries["data"])
        for (const Json& line : entry["lines"])
            if (line["account"]["number"].get<std::string>().rfind("6", 0) == 0)
                (entry["journal"]["type"] == "purchase" ? purchased : regularised) += cents(line["debit"]);
    ASSERT_GT(regularised, 0);
    const Json first = getJson(quarterly + "/vat-declarations/20251");
    EXPECT_EQ(grid(first, "81") + grid(first, "82") + grid(first, "83"), purchased);

    const auto file = client->Get((quarterly + "/vat-declarations/20251/xml").c_str(), bearer(token));
    ASSERT_TRUE(file);
    std::vector<std::string> declared, held;
    const std::string mark = "GridNumber=\"";
    for (std::size_t at = file->body.find(mark); at != std::string::npos; at = file->body.find(mark, at + 1))
        declared.push_back(file->body.substr(at + mark.size(), 2));
    for (auto it = first["grids"].begin(); it != first["grids"].end(); ++it)
        if (it.value().get<double>() != 0.0)
            held.push_back(it.key());
    std::sort(held.begin(), held.end());
    EXPECT_EQ(declared, held) << file->body;
}

// Who files the return: the firm when asked (the client sends 1 or 0), the dossier itself when
// told so, and without a word the firm exactly when the dossier gave it an active VAT mandate.
// The representative block names the firm, never the dossier again.
TEST_F(VatRoutes, TheOfficialFileNamesTheFirmAsRepresentativeWhenItFiles)
{
    const std::string dossier = dossierNamed(kvts::kVatQuarterlyDossier);
    const struct {
        bool mandate;
        const char* query;
        bool byFirm;
    } cases[] = {
        {false, "", false},
        {false, "?representative=1", true},
        {false, "?representative=true", true},
        {false, "?representative=0", false},
        {true, "", true},
        {true, "?representative=0", false},
        {true, "?representative=false", false},
        {true, "?representative=maybe", true},
    };
    bool mandateGiven = false;
    for (const auto& c : cases) {
        if (c.mandate && !mandateGiven) {
            const auto given = post(dossier + "/mandates", Json{{"type", "vat"}, {"status", "active"}});
            ASSERT_TRUE(given && given->status == 201) << (given ? given->body : "no answer");
            mandateGiven = true;
        }
        const auto file = client->Get((dossier + "/vat-declarations/20251/xml" + c.query).c_str(), bearer(token));
        ASSERT_TRUE(file);
        ASSERT_EQ(file->status, 200) << c.query;
        const std::string& xml = file->body;
        const std::size_t representative = xml.find("<ns2:Representative>");
        EXPECT_EQ(representative != std::string::npos, c.byFirm) << c.mandate << c.query << "\n" << xml;
        if (representative != std::string::npos) {
            const std::string block = xml.substr(representative, xml.find("</ns2:Representative>") - representative);
            EXPECT_NE(block.find("<Name>Fiduciaire Delvaux &amp; Associés</Name>"), std::string::npos) << block;
            EXPECT_EQ(block.find(kvts::kVatQuarterlyDossier), std::string::npos) << block;
            EXPECT_LT(representative, xml.find("<ns2:VATDeclaration ")) << xml;
        }
        EXPECT_NE(xml.find("<Name>" + std::string(kvts::kVatQuarterlyDossier) + "</Name>"), std::string::npos) << xml;
    }
}

// The options saved for a return are what its file asks the administration for.
TEST_F(VatRoutes, TheOfficialFileAsksWhatTheSavedOptionsSay)
{
    const std::string dossier = dossierNamed(kvts::kVatQuarterlyDossier);
    const auto file = [&] {
        const auto answer = client->Get((dossier + "/vat-declarations/20251/xml").c_str(), bearer(token));
        return answer && answer->status == 200 ? answer->body : std::string();
    };
    EXPECT_NE(file().find("<ns2:Ask Restitution=\"NO\" Payment=\"NO\"/>"), std::string::npos);
    const auto saved = client->Patch((dossier + "/vat-declarations/20251/options").c_str(), bearer(token),
                                     Json{{"restitution", true}, {"client_listing_nihil", true}}.dump(),
                                     "application/json");
    ASSERT_TRUE(saved && saved->status == 200) << (saved ? saved->body : "no answer");
    const std::string xml = file();
    EXPECT_NE(xml.find("<ns2:Ask Restitution=\"YES\" Payment=\"NO\"/>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<ns2:ClientListingNihil>YES</ns2:ClientListingNihil>"), std::string::npos) << xml;
}

// The listing file is the administration's consignment of the customers the listing declares,
// their sums in its header, under the name the client saves it by; the firm's block only when
// asked.
TEST_F(VatRoutes, TheClientListingFileDeclaresTheListedCustomers)
{
    int files = 0;
    for (const auto& d : seed().dossiers) {
        if (d.countryPack != "BE")
            continue;
        const std::string path = "/v1/companies/" + d.publicToken + "/vat-declarations/client-listing/2024";
        const Json listing = getJson(path);
        std::vector<const Json*> declared;
        for (const Json& c : listing["clients"])
            if (c.value("declare", false))
                declared.push_back(&c);
        if (declared.empty())
            continue;
        ++files;
        for (const bool byFirm : {false, true}) {
            const auto file = client->Get((path + "?format=xml" + (byFirm ? "&representative=1" : "")).c_str(),
                                          bearer(token));
            ASSERT_TRUE(file);
            ASSERT_EQ(file->status, 200) << d.name;
            EXPECT_EQ(file->get_header_value("Content-Disposition"),
                      "attachment; filename=\"listing_clients_2024.xml\"");
            const std::string& xml = file->body;
            EXPECT_NE(xml.find("<ns2:ClientListingConsignment xmlns=\"http://www.minfin.fgov.be/InputCommon\""),
                      std::string::npos)
                << xml;
            EXPECT_NE(xml.find("ClientsNbr=\"" + std::to_string(declared.size()) + "\""), std::string::npos) << xml;
            EXPECT_EQ(xml.find("<ns2:Representative>") != std::string::npos, byFirm) << xml;
            double declaredSum = 0;
            for (const Json* c : declared) {
                const std::string number = (*c)["vat_number"].get<std::string>();
                EXPECT_NE(xml.find("<ns2:CompanyVATNumber issuedBy=\"BE\">" + number.substr(2) + "<"),
                          std::string::npos)
                    << number << "\n"
                    << xml;
                declaredSum += (*c)["turnover"].get<double>();
            }
            char sum[48];
            std::snprintf(sum, sizeof sum, "TurnOverSum=\"%.2f\"", declaredSum);
            EXPECT_NE(xml.find(sum), std::string::npos) << sum << "\n" << xml;
        }
    }
    EXPECT_GT(files, 0);
}

// The intra-Community file lists what the listing answers, customer by customer with its
// country, code and amount, for the quarter asked.
TEST_F(VatRoutes, TheIntraCommunityFileListsTheListedCustomers)
{
    const std::string dossier = dossierNamed(kvts::kVatQuarterlyDossier);
    const std::string path = dossier + "/vat-declarations/intracom-listing?year=2025&period=2";
    const Json listing = getJson(path);
    ASSERT_FALSE(listing["clients"].empty()) << listing;
    const auto file = client->Get((path + "&format=xml").c_str(), bearer(token));
    ASSERT_TRUE(file);
    ASSERT_EQ(file->status, 200);
    const std::string& xml = file->body;
    EXPECT_NE(xml.find("<ns2:IntraConsignment xmlns=\"http://www.minfin.fgov.be/InputCommon\""), std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<ns2:Quarter>2</ns2:Quarter>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("ClientsNbr=\"" + std::to_string(listing["clients"].size()) + "\""), std::string::npos) << xml;
    for (const Json& c : listing["clients"]) {
        const std::string number = c["vat_number"].get<std::string>();
        char amount[48];
        std::snprintf(amount, sizeof amount, "<ns2:Amount>%.2f</ns2:Amount>", c["amount"].get<double>());
        const std::size_t at =
            xml.find("<ns2:CompanyVATNumber issuedBy=\"" + number.substr(0, 2) + "\">" + number.substr(2) + "<");
        ASSERT_NE(at, std::string::npos) << number << "\n" << xml;
        const std::string client = xml.substr(at, xml.find("</ns2:IntraClient>", at) - at);
        EXPECT_NE(client.find("<ns2:Code>" + c["code"].get<std::string>() + "</ns2:Code>"), std::string::npos)
            << client;
        EXPECT_NE(client.find(amount), std::string::npos) << client;
    }
}

// A file read again comes back as sent, less its representative block unless it is kept.
TEST_F(VatRoutes, ARereadFileComesBackWithoutItsRepresentativeUnlessKept)
{
    const std::string dossier = dossierNamed(kvts::kVatQuarterlyDossier);
    const auto original = client->Get((dossier + "/vat-declarations/20251/xml?representative=1").c_str(), bearer(token));
    ASSERT_TRUE(original && original->status == 200);
    ASSERT_NE(original->body.find("<ns2:Representative>"), std::string::npos);
    for (const bool keep : {false, true}) {
        httplib::MultipartFormDataItems form = {{"file", original->body, "intervat_20251.xml", "application/xml"},
                                                {"keep_self_representative", keep ? "1" : "0", "", ""}};
        const auto file =
            client->Post((dossier + "/intervat/regenerate?format=xml").c_str(), bearer(token), form);
        ASSERT_TRUE(file);
        ASSERT_EQ(file->status, 200) << file->body;
        const std::string& xml = file->body;
        EXPECT_EQ(xml.find("Representative") != std::string::npos, keep) << xml;
        if (keep) {
            EXPECT_EQ(xml, original->body);
        }
        EXPECT_NE(xml.find("<ns2:Declarant>"), std::string::npos) << xml;
        EXPECT_NE(xml.find("<ns2:Data>"), std::string::npos) << xml;
    }
}

// The listing goes to the Belgian administration: customers abroad (a German one sits among
// the sales of the Ghent dossier) and customers without a Belgian VAT number stay out of it,
// however much they bought.
TEST_F(VatRoutes, TheClientListingHoldsBelgianVatRegisteredCustomersOnly)
{
    int listed = 0;
    for (const auto& d : seed().dossiers) {
        if (d.countryPack != "BE")
            continue;
        for (const char* year : {"2024", "2025"}) {
            const Json listing = getJson("/v1/companies/" + d.publicToken + "/vat-declarations/client-listing/" + year);
            for (const Json& c : listing["clients"]) {
                ++listed;
                EXPECT_EQ(c["vat_number"].get<std::string>().rfind("BE", 0), 0u) << d.name << " " << year << ": " << c;
            }
        }
    }
    EXPECT_GT(listed, 0);
}

// The firm's batch file is one consignment of the returns it names, in every dossier of the
// firm where that period's return is validated or filed, numbered in turn, the firm
// representing them all; a draft stays out, and a batch of drafts alone is refused.
TEST_F(VatRoutes, TheFirmsBatchFileDeclaresEachReadyReturnOnce)
{
    const std::string batch = "/v1/firms/" + seed().firmToken + "/intervat/vat-consignment";
    const auto answer = post(batch, Json{{"declaration_ids", Json::array({20251, 20252, 20253})}});
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200) << answer->body;
    const std::string& xml = answer->body;
    const auto count = [&xml](const std::string& part) {
        std::size_t n = 0;
        for (auto at = xml.find(part); at != std::string::npos; at = xml.find(part, at + part.size()))
            ++n;
        return n;
    };
    // 20251 is the quarterly dossier's draft; 20252 is filed and 20253 validated.
    EXPECT_EQ(count("<ns2:VATDeclaration "), 2u) << xml;
    EXPECT_NE(xml.find("VATDeclarationsNbr=\"2\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("SequenceNumber=\"1\" DeclarantReference=\"20252\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("SequenceNumber=\"2\" DeclarantReference=\"20253\""), std::string::npos) << xml;
    EXPECT_EQ(xml.find("DeclarantReference=\"20251\""), std::string::npos) << xml;
    EXPECT_EQ(count("<ns2:Representative>"), 1u) << xml;
    EXPECT_EQ(count("<ns2:Declarant>"), 2u) << xml;

    const auto refused = post(batch, Json{{"declaration_ids", Json::array({20251})}});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 422) << refused->body;
}

} // namespace
