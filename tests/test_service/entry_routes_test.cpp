// The entry routes as the entry forms use them: an entry is refused unless balanced and of
// two lines at least, an invoice books each line's VAT exactly (base x rate / 100 to the cent,
// halves away from zero, the rate read as the decimal it was typed as), amounts finer than a
// cent are refused, the postable chart leaves its headings out, and the parties carry their
// retention facts. The bodies received stay in the request log.
#include "books/entry_amounts.h"
#include "http_helpers.h"
#include "support/test_service_fixture.h"

using namespace tstest;

namespace {

// Checks entry booking at two levels. The first tests call the kvts amount functions directly,
// with no server: text or number to whole cents, then cents and an exact decimal rate to VAT. The
// EntryRoutes tests then send the same kinds of amounts over HTTP and read the booked lines back
// as signed cents, so a rounding rule that fails in both places points at the arithmetic, and one
// that fails only here points at a route. Those tests share the fixture's current dossier and the
// last decoded answer, so the order of posts within a test matters.
TEST(EntryAmounts, ReadsAmountsAsWholeCentsOrRefusesThem)
{
    // An empty cents value covers two refusals, and finer tells them apart: "100.005" is a
    // readable number with too many decimals, while "abc", "1e400" and null are no usable amount
    // at all.
    const struct {
        Json sent;
        std::optional<std::int64_t> cents;
        bool finer;
    } cases[] = {
        {"1234.50", 123450, false},
        {"-10", -1000, false},
        {".5", 50, false},
        {"1e3", 100000, false},
        {"0.10000", 10, false}, // trailing zeros say nothing
        {"100.005", std::nullopt, true},
        {"33.335", std::nullopt, true},
        {12.3, 1230, false}, // a JSON number through its shortest text, not 1229
        {0.29, 29, false},
        {1005, 100500, false},
        {"", std::nullopt, false},
        {"1,5", std::nullopt, false},
        {"abc", std::nullopt, false},
        {"1e400", std::nullopt, false},
        {"nan", std::nullopt, false},
        {nullptr, std::nullopt, false},
        {"99999999999999999999", std::nullopt, false},
    };
    for (const auto& c : cases) {
        const kvts::CentsReading read = kvts::readCents(&c.sent);
        // The dumped value names the failing case, since the loop gives the rows no other label.
        EXPECT_EQ(read.cents, c.cents) << c.sent.dump();
        EXPECT_EQ(read.finerThanCent, c.finer) << c.sent.dump();
    }
}

TEST(EntryAmounts, LineVatIsExactToTheCentWithHalvesAwayFromZero)
{
    // Base and VAT are in cents, the rate in percent. 475 at 6 gives 28.5 and so 29, 1005 at 6
    // gives 60.3 and so 60, and -250 at 21 gives -52.5 and so -53, not -52.
    const struct {
        std::int64_t base;
        double storedRate;
        std::int64_t vat;
    } cases[] = {
        {10000, 21, 2100}, {1005, 6, 60},   {475, 6, 29},      {2150, 21, 452}, {2300, 5.5, 127},
        {250, 21, 53},     {-250, 21, -53}, {-2150, 21, -452}, {1000, 2.1, 21}, {0, 21, 0},
        {5, 10, 1},        {-5, 10, -1},    {4, 12, 0},        {1, 0, 0},
    };
    for (const auto& c : cases) {
        const auto rate = kvts::rateOf(c.storedRate);
        // The rate is dereferenced just below, so a rate that cannot be read must end the test
        // here.
        ASSERT_TRUE(rate) << c.storedRate;
        EXPECT_EQ(kvts::lineVatCents(c.base, *rate), c.vat) << c.base << " at " << c.storedRate;
    }
    // An exact rate is its digits and the number of decimals: 5.5 is 55 with one decimal. On a
    // base of 2300 cents that is 2300 x 55 / 1000 = 126.5, a true half that rounds to 127.
    EXPECT_EQ(kvts::rateOf(5.5), (kvts::ExactDecimal{55, 1}));
    EXPECT_EQ(kvts::rateOf(2.1), (kvts::ExactDecimal{21, 1}));
    EXPECT_EQ(kvts::centsText(123450), "1234.50");
    EXPECT_EQ(kvts::centsText(-1000), "-10.00");
    // Below one unit the whole part is zero and carries no sign, so the minus has to be written
    // separately.
    EXPECT_EQ(kvts::centsText(-5), "-0.05");
}

class EntryRoutes : public DossierRoutesTest {
protected:
    // Returns the HTTP status, or 0 when no response came, and leaves the decoded body in answer.
    // Parsing does not throw: a body that is not JSON becomes a discarded value, and the checks on
    // it then fail. Each call overwrites answer, so copy what a later step needs before posting
    // again.
    int post(const std::string& tail, const Json& body)
    {
        const auto r = client->Post((dossier.path() + tail).c_str(), auth, body.dump(), "application/json");
        answer = r ? Json::parse(r->body, nullptr, false) : Json();
        return r ? r->status : 0;
    }
    // Amounts travel as text, so the service receives the digits exactly as written. The unused
    // side is sent as "0.00", not left out.
    Json line(std::int64_t account, const char* debit, const char* credit)
    {
        return Json{{"account_id", account},
                    {"third_party_id", nullptr},
                    {"label", nullptr},
                    {"debit", debit},
                    {"credit", credit}};
    }
    // The journal comes from the current dossier at the moment of the call, so a test that changes
    // dossier must do so before building its bodies.
    Json entry(Json lines)
    {
        return Json{{"journal_id", dossier.miscJournal},
                    {"entry_date", "2025-03-14"},
                    {"label", "Correction"},
                    {"reference", nullptr},
                    {"lines", std::move(lines)}};
    }
    // Without a VAT code the key is still sent, as null, and the line is booked with no VAT.
    Json invoiceLine(std::int64_t account, const char* amount, std::optional<std::int64_t> vatCode)
    {
        return Json{{"account_id", account},
                    {"amount", amount},
                    {"vat_code_id", vatCode ? Json(*vatCode) : Json(nullptr)},
                    {"label", nullptr}};
    }
    Json invoice(std::int64_t journal, Json lines)
    {
        return Json{{"journal_id", journal},      {"third_party_id", dossier.firstSupplier},
                    {"entry_date", "2025-03-14"}, {"due_date", "2025-04-13"},
                    {"reference", "F-2025-031"},  {"structured_communication", nullptr},
                    {"label", nullptr},           {"lines", std::move(lines)}};
    }
    // The entry's lines on `account` as signed cents (debit positive), in order.
    static std::vector<std::int64_t> amountsOn(const Json& entry, std::int64_t account)
    {
        // The response carries debit and credit as JSON numbers, so they pass through a double
        // here. Rounding to the nearest cent is needed: 0.29 x 100 comes out just under 29 and
        // truncation would give 28.
        std::vector<std::int64_t> out;
        for (const Json& l : entry["lines"])
            if (l["account"]["id"] == account)
                out.push_back(std::llround(l["debit"].get<double>() * 100)
                              - std::llround(l["credit"].get<double>() * 100));
        return out;
    }
    // Finds the first account in the chart's order whose number starts with the prefix; rfind from
    // position 0 matches at the start only. Returns 0 when there is none, which callers check
    // before relying on the id.
    std::int64_t accountNumbered(const std::string& prefix)
    {
        for (const Json& a : get("/accounts"))
            if (a["number"].get<std::string>().rfind(prefix, 0) == 0)
                return a["id"];
        return 0;
    }

    Json answer;
};

TEST_F(EntryRoutes, AnEntryIsRefusedUnlessBalancedAndOfTwoLines)
{
    const std::int64_t bank = dossier.bankAccount;
    const std::int64_t expense = dossier.expenseAccount;
    // The balanced case must stay last: the checks after the loop read the answer it leaves and
    // the last request in the log.
    const struct {
        const char* why;
        Json lines;
        int status;
    } cases[] = {
        {"one line", Json::array({line(expense, "100.00", "0.00")}), 422},
        {"no line", Json::array(), 422},
        {"a cent apart", Json::array({line(expense, "100.01", "0.00"), line(bank, "0.00", "100.00")}), 422},
        {"nothing booked", Json::array({line(expense, "0.00", "0.00"), line(bank, "0.00", "0.00")}), 422},
        // Three lines of 33.335 sum to 100.005: a sub-cent amount is refused, never rounded.
        {"finer than a cent",
         Json::array({line(expense, "33.335", "0.00"), line(expense, "33.335", "0.00"), line(expense, "33.335", "0.00"),
                      line(bank, "0.00", "100.00")}),
         422},
        {"balanced", Json::array({line(expense, "1234.50", "0.00"), line(bank, "0.00", "1234.50")}), 201},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(post("/entries", entry(c.lines)), c.status) << c.why << ": " << answer.dump();
        if (c.status == 422) {
            // The refusal must be filed under the lines field, so a 422 raised for some other
            // field does not pass.
            EXPECT_TRUE(answer["errors"].contains("lines")) << c.why;
        }
    }
    // The saved entry comes back with its number, which the client pads ("000001").
    EXPECT_GT(answer["number"].get<std::int64_t>(), 0);
    // Provisional numbers are off unless a test switches them on, so the key is present but null.
    EXPECT_TRUE(answer["provisional_number"].is_null());
    EXPECT_EQ(amountsOn(answer, expense), std::vector<std::int64_t>{123450});

    // What the form sent is in the log, byte for byte.
    const auto sent = service().requestsTo(dossier.path() + "/entries");
    // Refused posts are logged too, so the count equals the number of cases, not the single entry
    // saved. It also guarantees that the log is not empty before its last item is read.
    ASSERT_EQ(sent.size(), std::size(cases));
    EXPECT_EQ(sent.back().jsonBody()["lines"][0]["debit"], "1234.50");
}

TEST_F(EntryRoutes, ProvisionalNumbersWhileSwitchedOn)
{
    // The control route lies outside the dossier's path and is sent without the auth headers, so
    // the body has to name the company by its token.
    const Json on{{"company", dossier.token}, {"prefix", "PROV-"}};
    ASSERT_EQ(client->Post("/__control/provisional-numbers", on.dump(), "application/json")->status, 200);
    const Json lines =
        Json::array({line(dossier.expenseAccount, "10.00", "0.00"), line(dossier.bankAccount, "0.00", "10.00")});
    ASSERT_EQ(post("/entries", entry(lines)), 201);
    EXPECT_EQ(answer["provisional_number"], "PROV-0001");
    // The same lines posted twice make two entries, and the counter moves on from 0001 to 0002.
    ASSERT_EQ(post("/entries", entry(lines)), 201);
    EXPECT_EQ(answer["provisional_number"], "PROV-0002");
    const std::int64_t id = answer["id"];
    // The range starts and ends on the entry's own date, so both bounds must be inclusive for it
    // to be found.
    const Json listing =
        get("/entries?from=2025-03-14&to=2025-03-14&journal_id=" + std::to_string(dossier.miscJournal));
    // Stays false both when the entry is missing from the listing and when it is listed under
    // another number.
    bool listed = false;
    for (const Json& e : listing["data"])
        if (e["id"] == id)
            listed = e["provisional_number"] == "PROV-0002";
    EXPECT_TRUE(listed) << "the register shows the same number";

    // A null prefix switches the numbering off, and the next entry saved carries none.
    const Json off{{"company", dossier.token}, {"prefix", nullptr}};
    ASSERT_EQ(client->Post("/__control/provisional-numbers", off.dump(), "application/json")->status, 200);
    ASSERT_EQ(post("/entries", entry(lines)), 201);
    EXPECT_TRUE(answer["provisional_number"].is_null());
}

TEST_F(EntryRoutes, AnInvoiceBooksEachLinesVatExactly)
{
    const std::int64_t expense = dossier.expenseAccount;
    const std::int64_t deductible = accountNumbered("411");
    const std::int64_t payable = accountNumbered("440");
    ASSERT_NE(deductible, 0);
    // Wrapped in an optional because invoiceLine takes one, the empty optional standing for a line
    // without VAT.
    const auto code = [&](const char* c) { return std::optional<std::int64_t>(dossier.vatCodes.at(c)); };
    // Each of these is a cent short when the rate goes through a binary float.
    const Json lines =
        Json::array({invoiceLine(expense, "10.05", code("A6")), invoiceLine(expense, "4.75", code("A6")),
                     invoiceLine(expense, "21.50", code("A21")), invoiceLine(expense, "2.50", code("A21")),
                     invoiceLine(expense, "100.00", code("A12")), invoiceLine(expense, "7.00", std::nullopt)});
    ASSERT_EQ(post("/entries/invoice", invoice(dossier.purchaseJournal, lines)), 201) << answer.dump();
    // VAT 0.60 + 0.29 + 4.52 + 0.53 + 12.00 = 17.94 on bases of 145.80.
    EXPECT_EQ(amountsOn(answer, deductible), (std::vector<std::int64_t>{60, 29, 452, 53, 1200}));
    // The supplier is credited once for the whole invoice: 14580 cents of bases and 1794 of VAT
    // make 16374, negative because amountsOn counts credits below zero. The 7.00 line has no code,
    // which is why six lines give just five VAT amounts.
    EXPECT_EQ(amountsOn(answer, payable), std::vector<std::int64_t>{-16374});
    EXPECT_EQ(answer["total"], "163.74");
    EXPECT_EQ(answer["third_party"]["name"].is_string(), true);

    // A credit note's negative base turns the sides round, VAT included, halves away from zero.
    const Json credit = Json::array({invoiceLine(expense, "-2.50", code("A21"))});
    ASSERT_EQ(post("/entries/invoice", invoice(dossier.purchaseJournal, credit)), 201) << answer.dump();
    // 21% of -250 cents is -52.5, rounded to -53 and booked as a credit on the account that was
    // debited above. The total is then -2.50 - 0.53 = -3.03.
    EXPECT_EQ(amountsOn(answer, deductible), std::vector<std::int64_t>{-53});
    EXPECT_EQ(answer["total"], "-3.03");
}

TEST_F(EntryRoutes, AFrenchInvoiceReadsItsRateAsTyped)
{
    // The switch comes first because post, get, accountNumbered and invoice all read the current
    // dossier; ids taken before it would belong to other books.
    dossier = books(5);
    ASSERT_EQ(seed().dossiers.at(5).countryPack, "FR");
    const std::int64_t purchase = accountNumbered("607");
    const std::int64_t deductible = accountNumbered("44566");
    ASSERT_NE(deductible, 0) << "the French chart's VAT account takes the VAT";
    // 5.5% of 23.00 is 1.265, booked as 1.27, and 2.1% of 10.00 is exactly 0.21. With bases of
    // 33.00 the total is 34.48.
    const Json lines = Json::array({invoiceLine(purchase, "23.00", dossier.vatCodes.at("A5.5")),
                                    invoiceLine(purchase, "10.00", dossier.vatCodes.at("A2.1"))});
    Json body = invoice(dossier.purchaseJournal, lines);
    body["third_party_id"] = dossier.firstSupplier;
    ASSERT_EQ(post("/entries/invoice", body), 201) << answer.dump();
    EXPECT_EQ(amountsOn(answer, deductible), (std::vector<std::int64_t>{127, 21}));
    EXPECT_EQ(answer["total"], "34.48");
}

TEST_F(EntryRoutes, AnInvoiceIsRefusedForWhatItCannotBook)
{
    const std::int64_t expense = dossier.expenseAccount;
    // Each body breaks one rule, and field is the key its error must be filed under. 100.004 would
    // round harmlessly to 100.00, yet it is refused like any other sub-cent amount.
    const struct {
        const char* why;
        Json body;
        const char* field;
    } cases[] = {
        {"no line", invoice(dossier.purchaseJournal, Json::array()), "lines"},
        {"finer than a cent",
         invoice(dossier.purchaseJournal, Json::array({invoiceLine(expense, "100.004", std::nullopt)})), "lines"},
        {"another dossier's VAT code",
         invoice(dossier.purchaseJournal, Json::array({invoiceLine(expense, "100.00", books(1).purchaseVatCode)})),
         "lines"},
        {"a miscellaneous journal",
         invoice(dossier.miscJournal, Json::array({invoiceLine(expense, "100.00", std::nullopt)})), "journal_id"},
        {"nothing to book", invoice(dossier.purchaseJournal, Json::array({invoiceLine(expense, "0.00", std::nullopt)})),
         "lines"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(post("/entries/invoice", c.body), 422) << c.why << ": " << answer.dump();
        EXPECT_TRUE(answer["errors"].contains(c.field)) << c.why << ": " << answer.dump();
    }
}

TEST_F(EntryRoutes, TheFormsListsHoldWhatTheyOffer)
{
    // Every rate both ways in a Belgian dossier, and the French ones in the French dossier.
    const auto rates = [&](const Json& codes, const char* direction) {
        // Rates are compared as their JSON text, so a whole rate must be sent as 21, since 21.0
        // would dump as "21.0".
        std::vector<std::string> out;
        for (const Json& c : codes["data"])
            if (c["direction"] == direction)
                out.push_back(c["rate"].dump());
        // The sort is by text, not by value, which is why "6" comes after "21" in the lists below.
        std::sort(out.begin(), out.end());
        return out;
    };
    const Json belgian = get("/vat-codes");
    for (const char* direction : {"sale", "purchase"}) {
        auto r = rates(belgian, direction);
        // Several codes may share a rate and a direction, so repeats are dropped; unique removes
        // adjacent ones only and relies on the sort above.
        r.erase(std::unique(r.begin(), r.end()), r.end());
        EXPECT_EQ(r, (std::vector<std::string>{"0", "12", "21", "6"})) << direction;
    }
    dossier = books(5);
    const Json french = get("/vat-codes");
    for (const char* direction : {"sale", "purchase"}) {
        auto r = rates(french, direction);
        // Zero-rate codes are set aside, however many there are. Repeats are not dropped here, so
        // each other rate must appear exactly once per direction.
        r.erase(std::remove(r.begin(), r.end(), "0"), r.end());
        EXPECT_EQ(r, (std::vector<std::string>{"10", "2.1", "20", "5.5"})) << direction;
    }

    // The postable chart leaves the heading out; its accounts keep their default VAT code.
    dossier = books();
    // With a heading id of 0 the count below would be zero whatever the list held, and would prove
    // nothing.
    ASSERT_NE(dossier.headingAccount, 0);
    const auto ids = [](const Json& list) {
        std::vector<std::int64_t> out;
        for (const Json& a : list)
            out.push_back(a["id"]);
        return out;
    };
    const Json all = get("/accounts");
    const Json postable = get("/accounts?postable=1");
    // Exactly one account may be missing from the postable list; the next check shows that it is
    // the heading.
    EXPECT_EQ(postable.size() + 1, all.size());
    const auto postableIds = ids(postable);
    EXPECT_EQ(std::count(postableIds.begin(), postableIds.end(), dossier.headingAccount), 0);
    bool expenseHasCode = false;
    for (const Json& a : postable)
        if (a["id"] == dossier.expenseAccount)
            expenseHasCode = a["default_vat_code"]["code"] == "A21";
    EXPECT_TRUE(expenseHasCode);

    // The suppliers under retention, and a party's defaults.
    const auto party = [&](std::int64_t id) { return get("/third-parties/" + std::to_string(id)); };
    const Json retained = party(dossier.retainedSupplier);
    EXPECT_EQ(retained["name"], "Constructions Lambert SRL");
    EXPECT_EQ(retained["country"], "BE");
    EXPECT_EQ(retained["retainment_status"], "obligation");
    EXPECT_EQ(retained["retainment_social_pct"], 35);
    EXPECT_EQ(retained["retainment_fiscal_pct"], 15);
    EXPECT_EQ(retained["default_vat_code_id"], dossier.purchaseVatCode);
    const Json foreign = party(dossier.foreignSupplier);
    EXPECT_EQ(foreign["country"], "DE");
    EXPECT_EQ(foreign["vat_number"], "DE811234567");
    // A supplier with no retention has a null status, not a word meaning none.
    EXPECT_TRUE(party(dossier.firstSupplier)["retainment_status"].is_null());
    EXPECT_TRUE(party(dossier.firstSupplier)["default_account_id"].is_number_integer());
    EXPECT_NE(dossier.lastSupplier, dossier.retainedSupplier);
    EXPECT_NE(dossier.lastSupplier, dossier.foreignSupplier);
}

TEST_F(EntryRoutes, ANewPartyComesBackForTheForm)
{
    ASSERT_EQ(post("/third-parties", Json{{"type", "supplier"}, {"name", "Imprimerie Dubois"}, {"country", "BE"}}), 201)
        << answer.dump();
    EXPECT_EQ(answer["type"], "supplier");
    EXPECT_EQ(answer["name"], "Imprimerie Dubois");
    // Copied now because the refused posts at the end replace answer.
    const std::int64_t id = answer["id"];
    bool listed = false;
    for (const Json& p : get("/third-parties"))
        listed = listed || p["id"] == id;
    EXPECT_TRUE(listed);
    // An unknown type is refused even with a name, and a known type is refused without one.
    EXPECT_EQ(post("/third-parties", Json{{"type", "partner"}, {"name", "X"}}), 422);
    EXPECT_EQ(post("/third-parties", Json{{"type", "customer"}}), 422);
}

} // namespace

// A year asked for alone is paged from its date index; asked for with a filter that keeps every
// entry of it, the same year goes through the filtered list. Both must give the same entries in
// the same order, page after page, in every order the register asks for (the seeded year has
// several entries a day, so a day's order counts).
TEST_F(EntryRoutes, AYearPagedFromItsIndexListsWhatTheFilteredListDoes)
{
    // The closed year gets entries as well, so the count of 400 checked below also shows that none
    // of its 30 leak into the open year.
    const Json seed{{"company", dossier.token}, {"open_year_entries", 400}, {"closed_year_entries", 30}};
    const auto seeded = client->Post("/__control/entries-register", seed.dump(), "application/json");
    ASSERT_TRUE(seeded && seeded->status == 200);
    const std::string year = std::to_string(Json::parse(seeded->body)["open_year"].get<std::int64_t>());

    // Collects the ids of every page in the order served. The filter is added to the same query,
    // so the two lists differ in nothing else.
    const auto pages = [&](const std::string& order, const std::string& filter) {
        std::vector<std::int64_t> ids;
        std::int64_t total = -1;
        // The loop has no upper bound: it ends only when a page past the last one comes back with
        // empty data.
        for (int page = 1;; ++page) {
            const Json answer =
                get("/entries?fiscal_year_id=" + year + "&per_page=37&page=" + std::to_string(page) + order + filter);
            total = answer["total"].get<std::int64_t>();
            // Rounds the division up: 400 entries at 37 a page give 436 / 37 = 11 pages, the last
            // holding 30, and the twelfth request ends the loop.
            EXPECT_EQ(answer["last_page"], (total + 36) / 37);
            if (answer["data"].empty())
                break;
            for (const Json& e : answer["data"])
                ids.push_back(e["id"].get<std::int64_t>());
        }
        // An entry skipped or served twice at a page boundary makes the number collected differ
        // from the total announced.
        EXPECT_EQ(std::int64_t(ids.size()), total) << order << filter;
        return ids;
    };
    for (const std::string order : {"", "&dir=desc", "&sort=date&dir=asc", "&sort=date&dir=desc"}) {
        const std::vector<std::int64_t> indexed = pages(order, "");
        EXPECT_EQ(indexed.size(), 400u) << order;
        // Vector equality compares position by position, so entries of one day in a different
        // order fail even when both lists hold the same ids.
        EXPECT_EQ(indexed, pages(order, "&from=2022-01-01")) << order;
    }
}
