// The year-end as the service runs it: the closing entry brings the income statement's
// accounts to zero against the carried-forward result in period 99 (in every chart, for a
// profit as for a loss), the opening entry opens the next year with the balance sheet in its
// period 0, and the year's reports still read it as it was before the closing.
#include "http_helpers.h"
#include "support/test_service_fixture.h"

#include <algorithm>
#include <cmath>
#include <map>

using namespace tstest;

namespace {

class YearEndRoutes : public DossierRoutesTest {
protected:
    void SetUp() override
    {
        DossierRoutesTest::SetUp();
        year = "/fiscal-years/" + std::to_string(dossier.openYear);
    }
    // Every account's balance (debit positive) in cents, by number.
    std::map<std::string, long long> trialBalance()
    {
        std::map<std::string, long long> out;
        const Json answer = get(year + "/trial-balance");
        for (const Json& line : answer["lines"])
            out[line["number"].get<std::string>()] = std::llround(line["balance"].get<double>() * 100);
        return out;
    }
    static std::map<std::string, long long> linesOf(Json entry)
    {
        std::map<std::string, long long> out;
        for (const Json& line : entry["lines"])
            out[line["account"]["number"].get<std::string>()] +=
                std::llround((line["debit"].get<double>() - line["credit"].get<double>()) * 100);
        return out;
    }
    static std::vector<long long> periodNumbers(const Json& fiscalYear)
    {
        std::vector<long long> out;
        for (const Json& p : fiscalYear["periods"])
            out.push_back(p["number"]);
        return out;
    }

    std::string year;
};

TEST_F(YearEndRoutes, ClosingCarriesTheResultAndOpensTheNextYearWithTheBalanceSheet)
{
    Json statementsBefore = get(year + "/financial-statements");
    const long long result = std::llround(statementsBefore["result"].get<double>() * 100);
    ASSERT_NE(result, 0) << "the seeded year has a result to close";
    Json dashboardBefore = get(year + "/dashboard");
    Json vatBefore = get("/vat-declarations?year=2025");

    const auto answer = post(year + "/year-end");
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200) << answer->body;
    Json closed = bodyOf(answer);
    ASSERT_TRUE(closed["closing_entry"].is_object());
    ASSERT_TRUE(closed["opening_entry"].is_object());
    EXPECT_EQ(closed["closing_entry"]["journal"]["code"], closed["opening_entry"]["journal"]["code"]);
    EXPECT_NEAR(closed["result"].get<double>() * 100, result, 0.5);

    // The closing: classes 6 and 7 at zero, the result on 140000, in period 99 of the year's
    // last day; every period of the year locked.
    const auto balances = trialBalance();
    for (const auto& [number, cents] : balances) {
        if (number[0] == '6' || number[0] == '7') {
            EXPECT_EQ(cents, 0) << number;
        }
    }
    EXPECT_EQ(balances.at("140000"), -result);
    EXPECT_EQ(closed["closing_entry"]["entry_date"], closed["fiscal_year"]["ends_on"]);
    EXPECT_EQ(periodNumbers(closed["fiscal_year"]).back(), 99);
    for (const Json& p : closed["fiscal_year"]["periods"])
        EXPECT_TRUE(p["is_locked"].get<bool>()) << p;

    // The opening: the balance sheet as the closing left it, on the next year's first day, in
    // its period 0.
    std::map<std::string, long long> sheet;
    for (const auto& [number, cents] : balances)
        if (number[0] >= '1' && number[0] <= '5' && cents != 0)
            sheet[number] = cents;
    EXPECT_EQ(linesOf(closed["opening_entry"]), sheet);
    EXPECT_EQ(closed["opening_entry"]["entry_date"], closed["next_fiscal_year"]["starts_on"]);
    EXPECT_EQ(periodNumbers(closed["next_fiscal_year"]).front(), 0);

    // The year's statements, dashboard and VAT returns read the year's movements, not the
    // closing that undoes them.
    EXPECT_EQ(get(year + "/financial-statements")["result"], statementsBefore["result"]);
    EXPECT_EQ(get(year + "/dashboard")["kpis"]["revenue"], dashboardBefore["kpis"]["revenue"]);
    Json vatAfter = get("/vat-declarations?year=2025");
    ASSERT_EQ(vatAfter["periods"].size(), vatBefore["periods"].size());
    for (std::size_t p = 0; p < vatBefore["periods"].size(); ++p)
        EXPECT_EQ(vatAfter["periods"][p]["preview"], vatBefore["periods"][p]["preview"]) << p;
    // The balance by period shows the closing in its own column, the months as they were.
    Json byPeriod = get(year + "/balance-by-period");
    ASSERT_EQ(byPeriod["periods"].back()["number"], 99);
    for (const Json& account : byPeriod["accounts"])
        if (account["number"].get<std::string>()[0] == '7') {
            EXPECT_NE(account["periods"].back().get<double>(), 0.0) << account;
            EXPECT_NEAR(account["total"].get<double>(), 0.0, 0.005) << account;
        }

    const auto again = post(year + "/year-end");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 422);
}

// Whatever the chart and whichever way the year went, the closing carries the whole result
// forward on the one account the year-end screen names (110000 in the French chart), and the
// opening brings it into the next year: a loss in a Belgian SRL (a debit), the profit of a
// French SARL, that of a Luxembourg SARL.
TEST_F(YearEndRoutes, TheResultIsCarriedForwardInEveryChart)
{
    const auto indexOf = [&](const char* name) {
        for (std::size_t i = 0; i < seed().dossiers.size(); ++i)
            if (seed().dossiers[i].name == name)
                return i;
        ADD_FAILURE() << name;
        return std::size_t{0};
    };
    const struct Case {
        const char* dossier;
        long long expense; // cents of charges booked to make a loss
        const char* carried;
    } cases[] = {
        {"Boulangerie Martin SRL", 5000000, "140000"},
        {"Menuiserie Durand SARL", 0, "110000"},
        {"Schmit Immobilier SARL", 0, "140000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dossier);
        const kvts::DossierBooks d = books(indexOf(c.dossier));
        const std::string root = d.path();
        const std::string fy = "/fiscal-years/" + std::to_string(d.openYear);
        const auto post = [&](const std::string& tail, const Json& body) {
            return bodyOf(client->Post((root + tail).c_str(), auth, body.dump(), "application/json"));
        };
        if (c.expense) {
            const std::int64_t transfers = post("/accounts", {{"number", "580000"}, {"label", "Virements"}})["id"];
            const std::string amount = std::to_string(c.expense / 100) + ".00";
            const Json entry = post("/entries", {{"journal_id", d.miscJournal},
                                                 {"entry_date", "2025-06-30"},
                                                 {"label", "Sinistre"},
                                                 {"lines", Json::array({{{"account_id", d.chargeAccount},
                                                                         {"debit", amount},
                                                                         {"credit", "0.00"}},
                                                                        {{"account_id", transfers},
                                                                         {"debit", "0.00"},
                                                                         {"credit", amount}}})}});
            ASSERT_TRUE(entry.contains("id")) << entry;
        }
        const long long result =
            std::llround(bodyOf(client->Get((root + fy + "/financial-statements").c_str(), auth))["result"].get<double>()
                         * 100);
        ASSERT_NE(result, 0);
        ASSERT_EQ(result < 0, c.expense > 0) << result;

        const Json closed = post(fy + "/year-end", Json::object());
        ASSERT_TRUE(closed["closing_entry"].is_object()) << closed;
        std::map<std::string, long long> closing = linesOf(closed["closing_entry"]);
        EXPECT_EQ(closing[c.carried], -result);
        long long classOne = 0;
        for (const auto& [number, cents] : closing)
            if (number[0] == '1')
                classOne += cents;
        EXPECT_EQ(classOne, -result) << "the result goes nowhere else";
        EXPECT_EQ(linesOf(closed["opening_entry"])[c.carried], -result);
    }
}

// The statements' rubrics come worded in the language the request asks for, as the service's
// other texts: the year-end screen shows them as they come, so a Dutch screen must not read
// "Charges" and "Classe 5".
TEST_F(YearEndRoutes, TheStatementsRubricsComeInTheLanguageAsked)
{
    const struct {
        const char* language;
        const char* firstClass;
        const char* result;
        const char* charges;
        const char* products;
    } cases[] = {
        {"", "Classe ", "Résultat de l'exercice", "Charges", "Produits"},
        {"nl-BE,nl;q=0.9", "Klasse ", "Resultaat van het boekjaar", "Kosten", "Opbrengsten"},
        {"en", "Class ", "Result for the year", "Expenses", "Income"},
        {"de", "Klasse ", "Jahresergebnis", "Aufwendungen", "Erträge"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        httplib::Headers headers = auth;
        if (*c.language)
            headers.emplace("Accept-Language", c.language);
        const auto answer = client->Get((dossier.path() + year + "/financial-statements").c_str(), headers);
        ASSERT_TRUE(answer && answer->status == 200);
        const Json statements = bodyOf(answer);
        const Json& sheet = statements["balance_sheet"];
        ASSERT_GE(sheet.size(), 2u) << sheet;
        for (const Json& rubric : sheet) {
            if (rubric["code"] != "14") {
                EXPECT_EQ(rubric["label"], c.firstClass + rubric["code"].get<std::string>());
            }
        }
        EXPECT_EQ(sheet.back()["label"], c.result);
        const Json& income = statements["income_statement"];
        ASSERT_EQ(income.size(), 2u) << income;
        EXPECT_EQ(income[0]["label"], c.charges);
        EXPECT_EQ(income[1]["label"], c.products);
    }
}

} // namespace
