// The dossier's books against the test service: entries and their register query, journals,
// rules, series, accounts, VAT codes, recurring models, and the writes outside the document
// flow. None of these calls is live; only the long bookings set a time-out of their own.
#include "services/answer_failures.h"
#include "services/call_table.h"
#include "services/endpoints/bookkeeping.h"

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace calltable;
using namespace answerfailures;
using kv::ApiClientBookkeeping;
using kv::Decimal;

namespace {

// Ids of the first seeded dossier that the rows work with.
struct Books {
    std::string path; // "/v1/companies/<token>"
    // The id of the fiscal year, not its calendar year. Paths and queries take this id, while the
    // depreciation lines are looked up by the number 2025.
    std::int64_t openYear = 0;
    std::int64_t lastPeriod = 0; // id of the open year's twelfth period
    std::int64_t financial = 0;
    std::int64_t purchases = 0;
    std::int64_t bank = 0;
    std::int64_t payable = 0;
    std::int64_t expense = 0;
    std::int64_t purchaseVat = 0;
    std::int64_t supplier = 0;
    // A second supplier for the new invoice, so that it does not touch the open purchase of the
    // first one, which recordEntry pays.
    std::int64_t otherSupplier = 0;
    std::int64_t saleEntry = 0;
    // The entry that reverseEntry reverses; the answer must point back to this id.
    std::int64_t miscEntry = 0;
    std::int64_t supplierDue = 0; // cents of the open purchase
};

// Fixture for the bookkeeping rows. prepare() is called once by the test, and the rows work on
// copies of what it returns.
class ApiClientBookkeepingTest : public CallTableTest {
protected:
    // Renames the seed's ids to the roles they play in the rows, for example lastSupplier to
    // otherSupplier. The designated initialisers keep the many integers apart, which a positional
    // list would let you swap unnoticed.
    Books prepare()
    {
        const auto d = books();
        return Books{.path = d.path(),
                     .openYear = d.openYear,
                     .lastPeriod = d.openYearLastPeriod,
                     .financial = d.financialJournal,
                     .purchases = d.purchaseJournal,
                     .bank = d.bankAccount,
                     .payable = d.payableAccount,
                     .expense = d.expenseAccount,
                     .purchaseVat = d.purchaseVatCode,
                     .supplier = d.firstSupplier,
                     .otherSupplier = d.lastSupplier,
                     .saleEntry = d.saleEntry,
                     .miscEntry = d.miscEntry,
                     .supplierDue = d.firstSupplierDue};
    }
};

} // namespace

TEST_F(ApiClientBookkeepingTest, EveryCall)
{
    const Books b = prepare();
    // The keys that are sent whatever the filters are. Three rows without an effective filter
    // share the list, so a new fixed key has to be added here and also in the row with every
    // filter, which spells out its own list.
    const std::vector<std::string> fixedEntryKeys = {"fiscal_year_id", "page", "per_page"};

    // The rows share one set of books and depend on their order. The journal is created, changed
    // and deleted through a saved id, the rule is saved long before it is changed, and the counts
    // of seeded records come before the rows that add to them.
    runTable(
        "ApiClientBookkeeping",
        {
            {"entries",
             "only the year and the paging without filters",
             [b](CallContext& c) -> QCoro::Task<void> {
                 // The false is the ascending flag and the nullopt the missing sort key. Without a
                 // sort key the flag has no effect on the query, which the next row shows from the
                 // other side with true.
                 const auto entries =
                     co_await c.api.bookkeeping().entries(c.dossier(), false, b.openYear, std::nullopt);
                 EXPECT_GE(entries.size(), 4u);
                 // The log is kept in a variable so that the reference below stays valid even if
                 // requests() returns a temporary.
                 const auto logged = c.service.requests();
                 const auto& r = logged.front();
                 EXPECT_EQ(r.queryValue("page"), "1");
                 EXPECT_EQ(r.queryValue("per_page"), "100");
             },
             {.method = "GET", .path = b.path + "/entries", .query = fixedEntryKeys}},
            {"entries",
             "an ascending flag without a sort key and an empty account send neither",
             [b](CallContext& c) -> QCoro::Task<void> {
                 // A direction means nothing without a column to sort on, so "dir" is dropped
                 // together with "sort". The result is ignored, as this row is about the query
                 // alone.
                 co_await c.api.bookkeeping().entries(c.dossier(), true, b.openYear, std::nullopt,
                                                      {.account = QString()});
             },
             {.method = "GET", .path = b.path + "/entries", .query = fixedEntryKeys}},
            {"entries",
             "every filter in the register's order, descending",
             [b](CallContext& c) -> QCoro::Task<void> {
                 // The false now matters: with a sort key present it becomes "dir=desc". The
                 // single result holds at this point in the table; recordEntry below adds another
                 // entry to the same journal in March 2025.
                 const auto entries =
                     co_await c.api.bookkeeping().entries(c.dossier(), false, b.openYear, u"entry_date"_s,
                                                          {.account = u"55"_s,
                                                           .amountMax = Decimal::parse(u"100000"_s),
                                                           .amountMin = Decimal::parse(u"12.5"_s),
                                                           .from = QDate(2025, 1, 1),
                                                           .journalId = b.financial,
                                                           .page = 1,
                                                           .to = QDate(2025, 12, 31)});
                 CO_ASSERT_EQ(entries.size(), 1u);
                 EXPECT_EQ(entries.front().journal.id, b.financial);
                 const auto logged = c.service.requests();
                 const auto& r = logged.front();
                 EXPECT_EQ(r.queryValue("dir"), "desc");
                 EXPECT_EQ(r.queryValue("from"), "2025-01-01");
                 // The amount keeps the decimals it was parsed with, so 12.5 stays "12.5".
                 // bankTransactions pads its amounts to two decimals instead.
                 EXPECT_EQ(r.queryValue("amount_min"), "12.5");
             },
             {.method = "GET",
              .path = b.path + "/entries",
              .query = {"sort", "dir", "journal_id", "fiscal_year_id", "from", "to", "amount_min", "amount_max",
                        "account", "page", "per_page"}}},
            {"entries",
             "an answer without \"data\" fails the read",
             [b](CallContext& c) -> QCoro::Task<void> {
                 // The answer looks like a page, with a page number but no rows. It has to fail,
                 // because reading it as an empty list would make a broken answer look like a year
                 // without entries.
                 c.service.forceAnswer(b.path + "/entries", {.status = 200, .body = Json{{"current_page", 1}}}, 1);
                 EXPECT_TRUE(isReadError(
                     co_await failureOf(c.api.bookkeeping().entries(c.dossier(), false, b.openYear, std::nullopt))));
             },
             {.method = "GET", .path = b.path + "/entries", .query = fixedEntryKeys}},
            {"entry",
             "one entry with its lines",
             [b](CallContext& c) -> QCoro::Task<void> {
                 const auto entry = co_await c.api.bookkeeping().entry(c.dossier(), b.saleEntry);
                 EXPECT_EQ(entry.id, b.saleEntry);
                 EXPECT_EQ(entry.lines.size(), 3u);
             },
             {.method = "GET", .path = b.path + "/entries/" + std::to_string(b.saleEntry)}},
            {"recordEntry",
             "the caller's map as it stands, keys in order",
             [b](CallContext& c) -> QCoro::Task<void> {
                 // Turns whole cents into the text the service takes: 12100 units at scale 2
                 // become "121.00". Both lines of the entry use this one text, so debit and credit
                 // cannot differ by a rounding.
                 const std::string due = Decimal::fromUnits(b.supplierDue, 2).toString(2).toStdString();
                 // The keys are added one by one in the order in which the expected body lists
                 // them.
                 Json fields = Json::object();
                 fields["journal_id"] = b.financial;
                 fields["entry_date"] = "2025-03-20";
                 fields["label"] = "Paiement fournisseur";
                 // Null is set on purpose: the key has to reach the service as null and must not
                 // be dropped on the way. The comparison of the sent body with this map checks
                 // that.
                 fields["reference"] = nullptr;
                 // Pays the supplier's open purchase: the debt is debited on the payable account
                 // with the supplier named, and the same amount is credited to the bank. Each line
                 // carries both sides, with "0.00" on the one it does not use.
                 fields["lines"] = Json::array({Json{{"account_id", b.payable},
                                                     {"third_party_id", b.supplier},
                                                     {"label", nullptr},
                                                     {"debit", due},
                                                     {"credit", "0.00"}},
                                                Json{{"account_id", b.bank},
                                                     {"third_party_id", nullptr},
                                                     {"label", nullptr},
                                                     {"debit", "0.00"},
                                                     {"credit", due}}});
                 const auto entry = co_await c.api.bookkeeping().recordEntry(c.dossier(), fields);
                 EXPECT_EQ(entry.label, u"Paiement fournisseur"_s);
                 EXPECT_EQ(entry.journal.id, b.financial);
                 // Compares the whole body and not just its keys, so the client may neither add,
                 // drop nor convert a value of the caller's map.
                 EXPECT_EQ(sentBody(c), fields);
             },
             {.method = "POST",
              .path = b.path + "/entries",
              .body = std::vector<std::string>{"journal_id", "entry_date", "label", "reference", "lines"}}},
            {"recordEntry",
             "the service's refusal of an unbalanced entry keeps its field errors",
             [b](CallContext& c) -> QCoro::Task<void> {
                 // Debit 10.00 against credit 9.00 leaves the entry 1.00 out of balance. The
                 // client does not check this itself; the request goes out and the service refuses
                 // it.
                 Json fields = {
                     {"journal_id", b.financial},
                     {"entry_date", "2025-03-20"},
                     {"label", "Bancal"},
                     {"reference", nullptr},
                     {"lines", Json::array({Json{{"account_id", b.bank}, {"debit", "10.00"}, {"credit", "0.00"}},
                                            Json{{"account_id", b.payable}, {"debit", "0.00"}, {"credit", "9.00"}}})}};
                 const auto failure =
                     apiError(co_await failureOf(c.api.bookkeeping().recordEntry(c.dossier(), fields)));
                 // Stops the row if the failure was of another kind, because the lines below
                 // dereference the optional.
                 CO_ASSERT_TRUE(failure.has_value());
                 EXPECT_EQ(failure->statusCode, 422);
                 // The messages are looked up by the name of the body's field. An empty list would
                 // mean that the refusal came through but lost its details, leaving a dialog with
                 // nothing to show next to the lines.
                 EXPECT_FALSE(failure->fieldMessages(u"lines"_s).isEmpty());
             },
             {.method = "POST",
              .path = b.path + "/entries",
              .body = std::vector<std::string>{"journal_id", "entry_date", "label", "reference", "lines"}}},
            {"reverseEntry",
             "the body is {} and the answer the reversing entry",
             [b](CallContext& c) -> QCoro::Task<void> {
                 // The answer is a new entry, not the changed original. reversedEntryId links it
                 // to the entry that was reversed.
                 const auto reversing = co_await c.api.bookkeeping().reverseEntry(c.dossier(), b.miscEntry);
                 EXPECT_EQ(reversing.reversedEntryId, b.miscEntry);
                 EXPECT_EQ(c.service.requests().front().body, "{}");
             },
             {.method = "POST",
              .path = b.path + "/entries/" + std::to_string(b.miscEntry) + "/reverse",
              .body = std::vector<std::string>{}}},
            {"recordInvoice",
             "a purchase invoice booked with its VAT and the supplier's total",
             [b](CallContext& c) -> QCoro::Task<void> {
                 // One line of 100.00 net is sent, and the service adds the rest. The dates and
                 // texts that are null are sent as null, as the expected keys show.
                 Json invoice = {{"journal_id", b.purchases},
                                 {"third_party_id", b.otherSupplier},
                                 {"entry_date", "2025-03-14"},
                                 {"due_date", nullptr},
                                 {"reference", "INV-9"},
                                 {"structured_communication", nullptr},
                                 {"label", nullptr},
                                 {"lines", Json::array({Json{{"account_id", b.expense},
                                                             {"amount", "100.00"},
                                                             {"vat_code_id", b.purchaseVat},
                                                             {"label", nullptr}}})}};
                 const auto entry = co_await c.api.bookkeeping().recordInvoice(c.dossier(), invoice);
                 // Three lines come back for the one that was sent: the expense, its VAT and the
                 // supplier's side. This guards the row before the total is read.
                 CO_ASSERT_EQ(entry.lines.size(), 3u);
                 // 100.00 net plus 21.00 VAT at 21 % gives 121.00, the amount owed to the
                 // supplier.
                 EXPECT_EQ(entry.total().toString(2), u"121.00"_s);
             },
             {.method = "POST",
              .path = b.path + "/entries/invoice",
              .body = std::vector<std::string>{"journal_id", "third_party_id", "entry_date", "due_date", "reference",
                                               "structured_communication", "label", "lines"}}},
            {"recordInvoice",
             "an answer that is not an object fails the read",
             [b](CallContext& c) -> QCoro::Task<void> {
                 // 201 is a success, so the failure has to come from the shape of the body. The
                 // invoice is an empty object, which explains the empty list of expected keys.
                 c.service.forceAnswer(b.path + "/entries/invoice", {.status = 201, .body = Json::array()}, 1);
                 EXPECT_TRUE(
                     isReadError(co_await failureOf(c.api.bookkeeping().recordInvoice(c.dossier(), Json::object()))));
             },
             {.method = "POST", .path = b.path + "/entries/invoice", .body = std::vector<std::string>{}}},
            {"journals",
             "a bare array of journals",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The seeded number of journals, which holds because createJournal comes later in
                 // the table.
                 const auto journals = co_await c.api.bookkeeping().journals(c.dossier());
                 EXPECT_EQ(journals.size(), 6u);
             },
             {.method = "GET", .path = b.path + "/journals"}},
            {"journals",
             "an object where an array is needed fails the read",
             [b](CallContext& c) -> QCoro::Task<void> {
                 // A list wrapped in "data" is refused here, although vatCodes and documentSeries
                 // read exactly that shape. The list readers of this client are not
                 // interchangeable.
                 c.service.forceAnswer(b.path + "/journals", {.status = 200, .body = Json{{"data", Json::array()}}}, 1);
                 EXPECT_TRUE(isReadError(co_await failureOf(c.api.bookkeeping().journals(c.dossier()))));
             },
             {.method = "GET", .path = b.path + "/journals"}},
            {"createJournal",
             "the dialog's map",
             [](CallContext& c) -> QCoro::Task<void> {
                 const Json fields = {{"code", "CAI"}, {"label", "Caisse"}, {"type", "financial"}};
                 const auto journal = co_await c.api.bookkeeping().createJournal(c.dossier(), fields);
                 EXPECT_EQ(journal.code, u"CAI"_s);
                 // Keeps the new id for the update and delete rows, whose expected paths contain
                 // "{journal}". Using a fresh journal means that no seeded one is changed.
                 save(c, "journal", journal.id);
             },
             {.method = "POST",
              .path = b.path + "/journals",
              .body = std::vector<std::string>{"code", "label", "type"}}},
            {"updateJournal",
             "switching off sends only \"is_active\"",
             [](CallContext& c) -> QCoro::Task<void> {
                 const Json fields = {{"is_active", false}};
                 const auto journal =
                     co_await c.api.bookkeeping().updateJournal(c.dossier(), savedId(c, "journal"), fields);
                 EXPECT_FALSE(journal.isActive);
             },
             {.method = "PATCH",
              .path = b.path + "/journals/{journal}",
              .body = std::vector<std::string>{"is_active"}}},
            {"deleteJournal",
             "the answer is not read",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Removes the journal that the rows above created. savedId still works
                 // afterwards, but the journal behind it is gone.
                 co_await c.api.bookkeeping().deleteJournal(c.dossier(), savedId(c, "journal"));
             },
             {.method = "DELETE", .path = b.path + "/journals/{journal}"}},
            {"deleteJournal",
             "any success answer will do, whatever its body",
             [b](CallContext& c) -> QCoro::Task<void> {
                 // The answer is forced, so id 77 need not exist in the seed. The body is a bare
                 // text where an object might be expected; the call must finish without an error,
                 // because it does not read the body.
                 c.service.forceAnswer(b.path + "/journals/77", {.status = 200, .body = Json("not json at all")}, 1);
                 co_await c.api.bookkeeping().deleteJournal(c.dossier(), 77);
             },
             {.method = "DELETE", .path = b.path + "/journals/77"}},
            {"journalRules",
             "a bare array of rules",
             [](CallContext& c) -> QCoro::Task<void> {
                 const auto rules = co_await c.api.bookkeeping().journalRules(c.dossier());
                 CO_ASSERT_EQ(rules.size(), 2u);
                 // Saved for updateJournalRule and deleteJournalRule, which stand much further
                 // down. Moving this row below them would leave them without an id.
                 save(c, "rule", rules.front().id);
             },
             {.method = "GET", .path = b.path + "/journal-rules"}},
            {"documentSeries",
             "the list under \"data\"",
             [](CallContext& c) -> QCoro::Task<void> {
                 const auto series = co_await c.api.bookkeeping().documentSeries(c.dossier());
                 CO_ASSERT_EQ(series.size(),
                              8u); // plain, Stripe, PayPal, Mollie, purchases twice, two credit-note series
                 EXPECT_EQ(series.front().numberSeries, u"F"_s);
             },
             {.method = "GET", .path = b.path + "/documents/series"}},
            {"documentSeries",
             "\"series\" is read when there is no \"data\"",
             [b](CallContext& c) -> QCoro::Task<void> {
                 // The fallback is tried when "data" is absent. The forced list has a single
                 // series "X", which the seed's first series "F" cannot be mistaken for.
                 c.service.forceAnswer(
                     b.path + "/documents/series",
                     {.status = 200, .body = Json{{"series", Json::array({Json{{"number_series", "X"}}})}}}, 1);
                 const auto series = co_await c.api.bookkeeping().documentSeries(c.dossier());
                 CO_ASSERT_EQ(series.size(), 1u);
                 EXPECT_EQ(series.front().numberSeries, u"X"_s);
             },
             {.method = "GET", .path = b.path + "/documents/series"}},
            {"documentSeries",
             "\"data\" wins over \"series\"",
             [b](CallContext& c) -> QCoro::Task<void> {
                 // Both keys are present with different values, "D" and "S", so the result shows
                 // which one was read.
                 c.service.forceAnswer(b.path + "/documents/series",
                                       {.status = 200,
                                        .body = Json{{"data", Json::array({Json{{"number_series", "D"}}})},
                                                     {"series", Json::array({Json{{"number_series", "S"}}})}}},
                                       1);
                 const auto series = co_await c.api.bookkeeping().documentSeries(c.dossier());
                 CO_ASSERT_EQ(series.size(), 1u);
                 EXPECT_EQ(series.front().numberSeries, u"D"_s);
             },
             {.method = "GET", .path = b.path + "/documents/series"}},
            {"documentSeries",
             "an object with neither key fails the read",
             [b](CallContext& c) -> QCoro::Task<void> {
                 // An empty object is an error here, whereas vatCodes reads an object without its
                 // list as empty.
                 c.service.forceAnswer(b.path + "/documents/series", {.status = 200, .body = Json::object()}, 1);
                 EXPECT_TRUE(isReadError(co_await failureOf(c.api.bookkeeping().documentSeries(c.dossier()))));
             },
             {.method = "GET", .path = b.path + "/documents/series"}},
            {"accounts",
             "only postable accounts are asked for",
             [](CallContext& c) -> QCoro::Task<void> {
                 const auto accounts = co_await c.api.bookkeeping().accounts(c.dossier());
                 EXPECT_GE(accounts.size(), 10u);
                 // The client adds the filter itself; the caller has no argument for it.
                 EXPECT_EQ(c.service.requests().front().queryValue("postable"), "1");
             },
             {.method = "GET", .path = b.path + "/accounts", .query = {"postable"}}},
            {"vatCodes",
             "the list under \"data\"",
             [](CallContext& c) -> QCoro::Task<void> {
                 const auto codes = co_await c.api.bookkeeping().vatCodes(c.dossier());
                 EXPECT_EQ(codes.size(), 9u); // 0, 6, 12 and 21 % each way, and intra-community sales
             },
             {.method = "GET", .path = b.path + "/vat-codes"}},
            {"vatCodes",
             "an object without \"data\" is an empty list",
             [b](CallContext& c) -> QCoro::Task<void> {
                 // The missing list becomes an empty result instead of a failure, so a caller
                 // cannot tell it from a dossier without VAT codes.
                 c.service.forceAnswer(b.path + "/vat-codes", {.status = 200, .body = Json{{"total", 0}}}, 1);
                 EXPECT_TRUE((co_await c.api.bookkeeping().vatCodes(c.dossier())).empty());
             },
             {.method = "GET", .path = b.path + "/vat-codes"}},
            {"vatCodes",
             "a bare array gives one code per element",
             [b](CallContext& c) -> QCoro::Task<void> {
                 // The second accepted shape: the list without a wrapper. Together with the two
                 // rows above this covers a wrapped list, an object without one and a bare array.
                 c.service.forceAnswer(
                     b.path + "/vat-codes",
                     {.status = 200,
                      .body = Json::array({Json{{"id", 1}, {"code", "V21"}}, Json{{"id", 2}, {"code", "V6"}}})},
                     1);
                 const auto codes = co_await c.api.bookkeeping().vatCodes(c.dossier());
                 CO_ASSERT_EQ(codes.size(), 2u);
                 // The last element is checked, so a reader that stopped after the first one or
                 // changed the order would be noticed.
                 EXPECT_EQ(codes.back().code, u"V6"_s);
             },
             {.method = "GET", .path = b.path + "/vat-codes"}},
            {"recurringEntries",
             "a bare array of models",
             [](CallContext& c) -> QCoro::Task<void> {
                 const auto models = co_await c.api.bookkeeping().recurringEntries(c.dossier());
                 // The rows below address the models by the literal ids 901 and 902, so they
                 // depend on the seed and not on an id saved here.
                 CO_ASSERT_EQ(models.size(), 2u);
                 EXPECT_EQ(models.front().lines.size(), 2u);
             },
             {.method = "GET", .path = b.path + "/recurring-entries"}},

            {"bookDepreciation",
             "the asset with that year booked",
             [b](CallContext& c) -> QCoro::Task<void> {
                 // The path takes the id of the fiscal year, while the line is found below by the
                 // calendar year 2025. The two must belong together: with another open year in the
                 // seed the search would look at the wrong line.
                 const auto asset = co_await c.api.bookkeeping().bookDepreciation(c.dossier(), 801, b.openYear);
                 EXPECT_EQ(asset.id, 801);
                 const auto line = std::find_if(asset.lines.begin(), asset.lines.end(),
                                                [](const kv::DepreciationLine& l) { return l.year == 2025; });
                 // find_if returns end() when no line has that year, and dereferencing it is
                 // undefined, so the row stops here.
                 CO_ASSERT_TRUE(line != asset.lines.end());
                 EXPECT_EQ(line->status, u"booked"_s);
             },
             {.method = "POST", .path = b.path + "/fixed-assets/801/book/" + std::to_string(b.openYear)}},
            {"bookDepreciationPeriod",
             "the period's number in the body, 120 s",
             [b](CallContext& c) -> QCoro::Task<void> {
                 // The 3 is the period's number within the year, not its id; updatePeriod below
                 // takes an id. The answer names the period with two digits and the year,
                 // "03/2025".
                 const auto booked = co_await c.api.bookkeeping().bookDepreciationPeriod(c.dossier(), b.openYear, 3);
                 EXPECT_EQ(booked.period, u"03/2025"_s);
                 // The extra parentheses are for the preprocessor: braces do not protect the comma
                 // inside them, so without parentheses EXPECT_EQ would see three arguments.
                 EXPECT_EQ(sentBody(c), (Json{{"period_number", 3}}));
             },
             {.method = "POST",
              .path = b.path + "/fixed-assets/book-period/" + std::to_string(b.openYear),
              .body = std::vector<std::string>{"period_number"},
              .receiveSeconds = 120}},
            {"updateJournalRule",
             "the caller's map",
             [](CallContext& c) -> QCoro::Task<void> {
                 const Json fields = {{"is_active", false}};
                 const auto rule =
                     co_await c.api.bookkeeping().updateJournalRule(c.dossier(), savedId(c, "rule"), fields);
                 EXPECT_FALSE(rule.isActive);
             },
             {.method = "PATCH",
              .path = b.path + "/journal-rules/{rule}",
              .body = std::vector<std::string>{"is_active"}}},
            {"deleteJournalRule",
             "nothing is read",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Has to follow the update, since both rows work on the same saved rule.
                 co_await c.api.bookkeeping().deleteJournalRule(c.dossier(), savedId(c, "rule"));
             },
             {.method = "DELETE", .path = b.path + "/journal-rules/{rule}"}},
            {"updateRecurringEntry",
             "the dialog switches a model off",
             [](CallContext& c) -> QCoro::Task<void> {
                 const Json fields = {{"is_active", false}};
                 // Switches off model 901. The two generate rows below depend on this.
                 const auto model = co_await c.api.bookkeeping().updateRecurringEntry(c.dossier(), 901, fields);
                 EXPECT_FALSE(model.isActive);
             },
             {.method = "PATCH",
              .path = b.path + "/recurring-entries/901",
              .body = std::vector<std::string>{"is_active"}}},
            {"deleteRecurringEntry",
             "nothing is read",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Deletes 902 and leaves 901 in place, because a later row still generates from
                 // it.
                 co_await c.api.bookkeeping().deleteRecurringEntry(c.dossier(), 902);
             },
             {.method = "DELETE", .path = b.path + "/recurring-entries/902"}},
            {"generateRecurringEntries",
             "every due model without an id",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The id is left out, which selects the general path without a number. Nothing is
                 // generated: by now 901 is switched off and 902 is deleted.
                 const auto result = co_await c.api.bookkeeping().generateRecurringEntries(c.dossier());
                 EXPECT_EQ(result.generated, 0);
             },
             {.method = "POST", .path = b.path + "/recurring-entries/generate", .receiveSeconds = 120}},
            {"generateRecurringEntries",
             "one model with its id",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The id moves into the path, before "/generate". Asked for by its id, model 901
                 // yields an entry although it was switched off above, so the general run and the
                 // single run follow different rules.
                 const auto result = co_await c.api.bookkeeping().generateRecurringEntries(c.dossier(), 901);
                 EXPECT_EQ(result.generated, 1);
                 CO_ASSERT_EQ(result.entries.size(), 1u);
             },
             {.method = "POST", .path = b.path + "/recurring-entries/901/generate", .receiveSeconds = 120}},
            {"updatePeriod",
             "the period's id in the path, the flag in the body",
             [b](CallContext& c) -> QCoro::Task<void> {
                 // Year and period are both passed as ids, in that order, and both are plain
                 // integers, so swapping them would compile. The number 12 in the answer confirms
                 // that the id meant the last period.
                 const auto period =
                     co_await c.api.bookkeeping().updatePeriod(c.dossier(), b.openYear, b.lastPeriod, true);
                 EXPECT_EQ(period.id, b.lastPeriod);
                 EXPECT_EQ(period.number, 12);
                 EXPECT_TRUE(period.isLocked);
                 EXPECT_EQ(sentBody(c), (Json{{"is_locked", true}}));
             },
             {.method = "PATCH",
              .path =
                  b.path + "/fiscal-years/" + std::to_string(b.openYear) + "/periods/" + std::to_string(b.lastPeriod),
              .body = std::vector<std::string>{"is_locked"}}},
            {"closeFiscalYear",
             "closing posts {}",
             [b](CallContext& c) -> QCoro::Task<void> {
                 // The false means closing, and it is expressed by leaving "reopen" out of the
                 // body. The year stays closed until the next row, so a row that needs an open
                 // year must not be put between them.
                 const auto year = co_await c.api.bookkeeping().closeFiscalYear(c.dossier(), b.openYear, false);
                 EXPECT_TRUE(year.isClosed);
                 EXPECT_EQ(c.service.requests().front().body, "{}");
             },
             {.method = "POST",
              .path = b.path + "/fiscal-years/" + std::to_string(b.openYear) + "/close",
              .body = std::vector<std::string>{}}},
            {"closeFiscalYear",
             "reopening posts {\"reopen\": true}",
             [b](CallContext& c) -> QCoro::Task<void> {
                 // Works on the year that the row above has just closed, and leaves it open again
                 // at the end of the table.
                 const auto year = co_await c.api.bookkeeping().closeFiscalYear(c.dossier(), b.openYear, true);
                 EXPECT_FALSE(year.isClosed);
                 EXPECT_EQ(sentBody(c), (Json{{"reopen", true}}));
             },
             {.method = "POST",
              .path = b.path + "/fiscal-years/" + std::to_string(b.openYear) + "/close",
              .body = std::vector<std::string>{"reopen"}}},
        });
}
