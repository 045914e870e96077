// The dashboard's figures as the test service answers them: the whole fiscal year when no dates
// are sent, only the entries between "from" and "to" when they are, and the months, VAT and top
// customers those entries make; the bank and the open items as the books stand on the last day,
// on the accounts of the dossier's own chart, and the bank lines still to match in the range.
#include "http_helpers.h"
#include "support/test_service_fixture.h"

using namespace tstest;

namespace {

class DashboardRoutes : public DossierRoutesTest {
protected:
    Json dashboard(const std::string& query = {})
    {
        return get("/fiscal-years/" + std::to_string(dossier.openYear) + "/dashboard" + query);
    }
    std::int64_t accountNumbered(const std::string& prefix)
    {
        for (const Json& a : get("/accounts"))
            if (a["number"].get<std::string>().rfind(prefix, 0) == 0)
                return a["id"];
        return 0;
    }
    void book(const char* date, Json lines)
    {
        const Json entry{{"journal_id", dossier.miscJournal},
                         {"entry_date", date},
                         {"label", "Dashboard"},
                         {"reference", nullptr},
                         {"lines", std::move(lines)}};
        const auto r = client->Post((dossier.path() + "/entries").c_str(), auth, entry.dump(), "application/json");
        ASSERT_TRUE(r);
        ASSERT_EQ(r->status, 201) << r->body;
    }
    static Json line(std::int64_t account, const char* debit, const char* credit,
                     std::optional<std::int64_t> party = std::nullopt)
    {
        return Json{{"account_id", account},
                    {"third_party_id", party ? Json(*party) : Json(nullptr)},
                    {"label", nullptr},
                    {"debit", debit},
                    {"credit", credit}};
    }
    static double kpi(const Json& answer, const char* key) { return answer["kpis"][key].get<double>(); }
};

TEST_F(DashboardRoutes, DatesLimitTheFiguresToTheirEntries)
{
    const std::string saleDay = "?from=2025-06-17&to=2025-06-17";
    const std::string expenseDay = "?from=2025-08-05&to=2025-08-05";
    const Json saleBefore = dashboard(saleDay);
    const Json expenseBefore = dashboard(expenseDay);
    const Json yearBefore = dashboard();

    book("2025-06-17", Json::array({line(accountNumbered("400"), "1210.00", "0.00", dossier.firstCustomer),
                                    line(accountNumbered("700"), "0.00", "1000.00"),
                                    line(accountNumbered("451"), "0.00", "210.00")}));
    book("2025-08-05",
         Json::array({line(dossier.expenseAccount, "250.00", "0.00"), line(dossier.bankAccount, "0.00", "250.00")}));

    const Json sale = dashboard(saleDay);
    EXPECT_DOUBLE_EQ(kpi(sale, "revenue") - kpi(saleBefore, "revenue"), 1000.0);
    EXPECT_DOUBLE_EQ(kpi(sale, "expenses"), kpi(saleBefore, "expenses"));
    EXPECT_EQ(sale["kpis"]["entries_count"].get<int>() - saleBefore["kpis"]["entries_count"].get<int>(), 1);
    ASSERT_FALSE(sale["vat"].empty());
    EXPECT_DOUBLE_EQ(sale["vat"]["amount_due"].get<double>() - saleBefore["vat"].value("amount_due", 0.0), 210.0);
    ASSERT_FALSE(sale["monthly"].empty());
    EXPECT_EQ(sale["monthly"].back()["month"], "2025-06");
    ASSERT_FALSE(sale["top_customers"].empty());
    EXPECT_FALSE(sale["top_customers"][0]["name"].get<std::string>().empty());

    const Json expense = dashboard(expenseDay);
    EXPECT_DOUBLE_EQ(kpi(expense, "expenses") - kpi(expenseBefore, "expenses"), 250.0);
    EXPECT_DOUBLE_EQ(kpi(expense, "bank_balance") - kpi(expenseBefore, "bank_balance"), -250.0);
    EXPECT_DOUBLE_EQ(kpi(expense, "revenue"), kpi(expenseBefore, "revenue"));

    const Json year = dashboard();
    EXPECT_DOUBLE_EQ(kpi(year, "result") - kpi(yearBefore, "result"), 750.0);
    const Json everything = dashboard("?range=all");
    EXPECT_GE(everything["kpis"]["entries_count"].get<int>(), year["kpis"]["entries_count"].get<int>());
}

// The bank and the open items are what every entry up to the range's last day left, so a day
// without entries shows the same balances as a range from the dossier's first day to it.
TEST_F(DashboardRoutes, BalancesAreThoseTheBooksLeftOnTheLastDay)
{
    book("2025-08-05",
         Json::array({line(dossier.expenseAccount, "250.00", "0.00"), line(dossier.bankAccount, "0.00", "250.00")}));
    const Json quietDay = dashboard("?from=2025-08-17&to=2025-08-17");
    const Json sinceTheStart = dashboard("?from=2000-01-01&to=2025-08-17");
    for (const char* balance : {"bank_balance", "customers_open", "suppliers_open"})
        EXPECT_DOUBLE_EQ(kpi(quietDay, balance), kpi(sinceTheStart, balance)) << balance;
    EXPECT_NE(kpi(quietDay, "bank_balance"), 0.0);
    EXPECT_NE(kpi(quietDay, "suppliers_open"), 0.0);
    // The movements stay those of the range.
    EXPECT_LT(kpi(quietDay, "expenses"), kpi(sinceTheStart, "expenses"));
}

// Over a week or a month, in every country's chart, the balances are what the seeded entries
// left on the dossier's own accounts up to the range's last day (the bank its financial journal
// books on, the suppliers its purchase journal books on: 512 and 401 in the French chart, 513
// and 441 in Luxembourg's, not the Belgian numbers), and the bank lines to match are those of
// the range still waiting.
TEST_F(DashboardRoutes, ShortRangesReadTheBalancesOfTheDossiersOwnChart)
{
    const auto cents = [](const Json& v) { return std::llround(v.get<double>() * 100); };
    for (std::size_t index = 0; index < seed().dossiers.size(); ++index) {
        const kvts::DossierBooks d = books(index);
        if (!d.openYear)
            continue;
        SCOPED_TRACE(seed().dossiers[index].name);
        for (const auto& [from, to] : {std::pair{"2025-02-01", "2025-02-28"}, {"2025-02-10", "2025-02-16"}}) {
            const std::string range = std::string("?from=") + from + "&to=" + to;
            const Json answer = bodyOf(client->Get(
                (d.path() + "/fiscal-years/" + std::to_string(d.openYear) + "/dashboard" + range).c_str(), auth));
            ASSERT_TRUE(answer.contains("kpis")) << answer;
            long long bank = 0, suppliers = 0;
            const Json entries =
                bodyOf(client->Get((d.path() + "/entries?per_page=1000&to=" + to).c_str(), auth))["data"];
            std::string bankAccount, supplierAccount;
            for (const Json& entry : entries) {
                const Json& control = entry["journal"]["control_account"];
                if (!control.is_object())
                    continue;
                if (entry["journal"]["type"] == "financial")
                    bankAccount = control["number"];
                if (entry["journal"]["type"] == "purchase")
                    supplierAccount = control["number"];
            }
            ASSERT_FALSE(bankAccount.empty());
            for (const Json& entry : entries)
                for (const Json& line : entry["lines"]) {
                    const std::string number = line["account"]["number"];
                    const long long debit = cents(line["debit"]) - cents(line["credit"]);
                    if (number == bankAccount)
                        bank += debit;
                    if (number == supplierAccount)
                        suppliers -= debit;
                }
            EXPECT_EQ(cents(answer["kpis"]["bank_balance"]), bank) << from << " " << bankAccount;
            EXPECT_NE(bank, 0) << from;
            if (!supplierAccount.empty()) {
                EXPECT_EQ(cents(answer["kpis"]["suppliers_open"]), suppliers) << from << " " << supplierAccount;
            }
            const Json lines = bodyOf(client->Get(
                (d.path() + "/bank-transactions?per_page=500&status=pending&from=" + from + "&to=" + to).c_str(), auth));
            EXPECT_EQ(answer["kpis"]["bank_to_match"], lines["counts"]["pending"]) << from;
        }
    }
}

} // namespace
