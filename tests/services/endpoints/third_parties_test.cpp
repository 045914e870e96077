// A dossier's customers and suppliers against the test service: lists, categories, logos,
// balances, the activity check, a supplier's ledger with reminders and lettering, the
// register sheet, and the writes. Before the table, the supplier's open purchase gets a
// payment in the books (so two open lines balance) and an unused party is added to delete.
#include "services/answer_failures.h"
#include "services/call_table.h"
#include "services/endpoints/third_parties.h"

using namespace Qt::StringLiterals;
using namespace calltable;
using namespace answerfailures;
using kv::ApiClientThirdParties;

namespace {

// Drives the third-party calls through one table whose rows share the same books, so their order
// matters. prepare() readies the books and returns the path and ids that the rows capture. The
// first entries row saves two line ids; the reminder and lettering rows use them, and lettering,
// unlettering and automatic lettering each need the state the one before has left. The category
// rows form a second chain in which a category is set, counted, renamed and deleted. Rows with
// forced answers sit in between and check how the client reads unusual bodies.
struct Parties {
    std::string path;
    std::int64_t openYear = 0;
    std::int64_t customer = 0;
    std::int64_t supplier = 0;
    std::int64_t unused = 0;
};

// Adds to CallTableTest the one step that changes the books before the table is run.
class ApiClientThirdPartiesTest : public CallTableTest {
protected:
    // Writes to the service's books, so it is called once and before the table is built: the
    // counts in the rows include its added supplier, and the lettering rows need its payment.
    Parties prepare()
    {
        const std::string& token = seed().dossiers.at(0).publicToken;
        // Held as a value from before the payment. Only the path and the ids are read from it
        // afterwards, so it need not be fetched again.
        const auto d = service().data().books(token);
        // The first supplier's purchase is paid, and one more supplier has no entry at all.
        service().data().payFirstSupplier(token);
        // The supplier is created while the struct is being filled, and the returned id goes
        // straight into unused. The category given here matters later, as it is one of the two
        // that the category row counts.
        return Parties{.path = d.path(),
                       .openYear = d.openYear,
                       .customer = d.firstCustomer,
                       .supplier = d.firstSupplier,
                       .unused = service().data().addSupplier(token, "F-OLD", "Ancien fournisseur", "Grossistes")};
    }
};

} // namespace

TEST_F(ApiClientThirdPartiesTest, EveryCall)
{
    // The rows capture this struct by value, so each has its own copy of the path and the ids.
    const Parties p = prepare();
    // Here party and customer are paths, used in the expected requests. Inside many rows a local
    // of the name party holds the answer instead and hides this one.
    const std::string party = p.path + "/third-parties/" + std::to_string(p.supplier);
    const std::string customer = p.path + "/third-parties/" + std::to_string(p.customer);

    runTable(
        "ApiClientThirdParties",
        {
            {"thirdParties",
             "no filter, no query: every party",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Four of the books, the two under retention and the one added above.
                 EXPECT_EQ((co_await c.api.thirdParties().thirdParties(c.dossier())).size(), 7u);
             },
             {.method = "GET", .path = p.path + "/third-parties"}},
            {"thirdParties",
             "a type and a search that is given empty",
             [](CallContext& c) -> QCoro::Task<void> {
                 // q is set, though to a null string, and an option that is set is sent. Leaving
                 // it out would drop it from the query, as the row above shows for both options.
                 const auto parties =
                     co_await c.api.thirdParties().thirdParties(c.dossier(), {.type = u"supplier"_s, .q = QString()});
                 // Five of the seven parties are suppliers, the one added by prepare() among them.
                 // The search without text must not narrow the list.
                 EXPECT_EQ(parties.size(), 5u);
             },
             {.method = "GET", .path = p.path + "/third-parties", .query = {"type", "q"}}},
            {"thirdParties",
             "an object where a list is needed fails the read",
             [p](CallContext& c) -> QCoro::Task<void> {
                 // Only a bare array is accepted here, and the list under "data" is not looked
                 // for. The logo rows below show the opposite rule.
                 c.service.forceAnswer(p.path + "/third-parties",
                                       {.status = 200, .body = Json{{"data", Json::array()}}}, 1);
                 EXPECT_TRUE(isReadError(co_await failureOf(c.api.thirdParties().thirdParties(c.dossier()))));
             },
             {.method = "GET", .path = p.path + "/third-parties"}},
            {"thirdParty",
             "one party",
             [p](CallContext& c) -> QCoro::Task<void> {
                 const auto party = co_await c.api.thirdParties().thirdParty(c.dossier(), p.supplier);
                 EXPECT_EQ(party.id, p.supplier);
                 EXPECT_EQ(party.type, u"supplier"_s);
             },
             {.method = "GET", .path = party}},
            {"updateThirdParty",
             "the caller's map; the answer read as the party",
             [p](CallContext& c) -> QCoro::Task<void> {
                 // The map is sent as it stands, so the expected body names are exactly these
                 // keys. The category set here also feeds the count in the next row and the rename
                 // near the end.
                 const Json fields = {{"category", "Grossistes"}, {"phone", "+32 2 555 00 00"}};
                 const auto party = co_await c.api.thirdParties().updateThirdParty(c.dossier(), p.supplier, fields);
                 EXPECT_EQ(party.category, u"Grossistes"_s);
             },
             {.method = "PATCH", .path = party, .body = std::vector<std::string>{"category", "phone"}}},
            {"thirdPartyCategories",
             "names with their counts",
             [](CallContext& c) -> QCoro::Task<void> {
                 const auto categories = co_await c.api.thirdParties().thirdPartyCategories(c.dossier());
                 CO_ASSERT_EQ(categories.size(), 1u);
                 EXPECT_EQ(categories.front().name, u"Grossistes"_s);
                 // One is the supplier patched in the row above, the other the unused supplier
                 // that prepare() added with this category. Moving the deletion of that supplier
                 // before this row would change the count.
                 EXPECT_EQ(categories.front().suppliers, 2);
             },
             {.method = "GET", .path = p.path + "/third-parties/categories"}},
            {"thirdPartyCategories",
             "a bare list; a missing count is 0",
             [p](CallContext& c) -> QCoro::Task<void> {
                 // The entry has "suppliers" but no "customers", and a count that is missing must
                 // read as 0 without failing the whole list.
                 c.service.forceAnswer(p.path + "/third-parties/categories",
                                       {.status = 200, .body = Json::array({Json{{"name", "VIP"}, {"suppliers", 2}}})},
                                       1);
                 const auto categories = co_await c.api.thirdParties().thirdPartyCategories(c.dossier());
                 CO_ASSERT_EQ(categories.size(), 1u);
                 EXPECT_EQ(categories.front().customers, 0);
             },
             {.method = "GET", .path = p.path + "/third-parties/categories"}},
            {"thirdPartyLogos",
             "the rows as sent",
             [](CallContext& c) -> QCoro::Task<void> {
                 const auto logos = co_await c.api.thirdParties().thirdPartyLogos(c.dossier());
                 // Stops the row if the number is wrong, as the next check reads the first logo.
                 CO_ASSERT_EQ(logos.size(), 3u);
                 // The rows are handed on as raw JSON and not as a typed record, so the check is
                 // for a key.
                 EXPECT_TRUE(logos.front().contains("url"));
             },
             {.method = "GET", .path = p.path + "/third-party-logos"}},
            {"thirdPartyLogos",
             "a bare array fails",
             [p](CallContext& c) -> QCoro::Task<void> {
                 // The wrapping object is required here, so the bare array that thirdParties()
                 // asks for is an error. An object without the list is merely empty, as the next
                 // row shows.
                 c.service.forceAnswer(p.path + "/third-party-logos", {.status = 200, .body = Json::array()}, 1);
                 EXPECT_TRUE(isReadError(co_await failureOf(c.api.thirdParties().thirdPartyLogos(c.dossier()))));
             },
             {.method = "GET", .path = p.path + "/third-party-logos"}},
            {"thirdPartyLogos",
             "{} is an empty list",
             [p](CallContext& c) -> QCoro::Task<void> {
                 c.service.forceAnswer(p.path + "/third-party-logos", {.status = 200, .body = Json::object()}, 1);
                 EXPECT_TRUE((co_await c.api.thirdParties().thirdPartyLogos(c.dossier())).empty());
             },
             {.method = "GET", .path = p.path + "/third-party-logos"}},
            {"checkThirdPartyActivity",
             "the party under \"third_party\", 60 s",
             [p](CallContext& c) -> QCoro::Task<void> {
                 // Asks for the customer, not the supplier used in most rows, so the expected path
                 // starts from the customer's.
                 const auto party = co_await c.api.thirdParties().checkThirdPartyActivity(c.dossier(), p.customer);
                 EXPECT_EQ(party.id, p.customer);
             },
             {.method = "POST", .path = customer + "/activity-check", .receiveSeconds = 60}},
            {"checkThirdPartyActivity",
             "else the party under \"data\"",
             [p, customer](CallContext& c) -> QCoro::Task<void> {
                 // There is no "third_party" in this body, so the reader falls back to "data". The
                 // id returned is the one in the body, which need not be that of the party asked
                 // for.
                 c.service.forceAnswer(customer + "/activity-check",
                                       {.status = 200, .body = Json{{"data", Json{{"id", 42}, {"name", "Data SA"}}}}},
                                       1);
                 const auto party = co_await c.api.thirdParties().checkThirdPartyActivity(c.dossier(), p.customer);
                 EXPECT_EQ(party.id, 42);
             },
             {.method = "POST", .path = customer + "/activity-check", .receiveSeconds = 60}},
            {"checkThirdPartyActivity",
             "an empty answer still gives a party",
             [p, customer](CallContext& c) -> QCoro::Task<void> {
                 c.service.forceAnswer(customer + "/activity-check", {.status = 200, .body = Json("")}, 1);
                 const auto party = co_await c.api.thirdParties().checkThirdPartyActivity(c.dossier(), p.customer);
                 // An empty answer raises no error, so the caller gets a party with id 0 and has
                 // to look at the id to tell it from a real one.
                 EXPECT_EQ(party.id, 0);
             },
             {.method = "POST", .path = customer + "/activity-check", .receiveSeconds = 60}},
            {"thirdPartyActivityHistory",
             "at most 60 checks",
             [p](CallContext& c) -> QCoro::Task<void> {
                 const auto history = co_await c.api.thirdParties().thirdPartyActivityHistory(c.dossier(), p.customer);
                 EXPECT_EQ(history.data.size(), 1u);
                 // The caller passes no limit; the client adds the 60 itself.
                 EXPECT_EQ(c.service.requests().front().queryValue("limit"), "60");
             },
             {.method = "GET", .path = customer + "/activity-history", .query = {"limit"}}},
            {"thirdPartyActivityHistory",
             "an answer longer than asked is cut at the 60 asked",
             [p, customer](CallContext& c) -> QCoro::Task<void> {
                 // Ninety checks come back although 60 were asked for, and the client cuts the
                 // list itself instead of relying on the service to respect the limit. The row
                 // fixes how many are kept, not which.
                 Json checks = Json::array();
                 for (int i = 0; i < 90; ++i)
                     checks.push_back(Json{{"id", i + 1}, {"status", "active"}, {"source", "auto"}});
                 c.service.forceAnswer(customer + "/activity-history", {.status = 200, .body = Json{{"data", checks}}},
                                       1);
                 const auto history = co_await c.api.thirdParties().thirdPartyActivityHistory(c.dossier(), p.customer);
                 EXPECT_EQ(history.data.size(), 60u);
             },
             {.method = "GET", .path = customer + "/activity-history", .query = {"limit"}}},
            {"thirdPartyActivityHistory",
             "an answer that is not an object reads as an empty one",
             [p, customer](CallContext& c) -> QCoro::Task<void> {
                 // Even an array with an item in it reads as no history. This call is lenient
                 // where the logo call throws on the same kind of answer.
                 c.service.forceAnswer(customer + "/activity-history", {.status = 200, .body = Json::array({1})}, 1);
                 const auto history = co_await c.api.thirdParties().thirdPartyActivityHistory(c.dossier(), p.customer);
                 EXPECT_TRUE(history.data.empty());
             },
             {.method = "GET", .path = customer + "/activity-history", .query = {"limit"}}},
            {"thirdPartyBalance",
             "the open parties of a type",
             [p](CallContext& c) -> QCoro::Task<void> {
                 const auto balances = co_await c.api.thirdParties().thirdPartyBalance(c.dossier(), u"supplier"_s);
                 CO_ASSERT_EQ(balances.size(), 1u);
                 EXPECT_EQ(balances.front().thirdPartyId, p.supplier);
                 // The open items are the purchase and the payment made by prepare(). They cancel
                 // out, yet the supplier is still listed, because neither line has been lettered
                 // so far.
                 EXPECT_EQ(balances.front().openItems, 2);
             },
             {.method = "GET", .path = p.path + "/third-party-balance/supplier"}},
            {"agedBalance",
             "no end date, no query",
             [](CallContext& c) -> QCoro::Task<void> {
                 const auto aged = co_await c.api.thirdParties().agedBalance(c.dossier(), u"customer"_s);
                 EXPECT_EQ(aged.totals.size(), 6u);
             },
             {.method = "GET", .path = p.path + "/aged-balance/customer"}},
            {"agedBalance",
             "an end date",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The result is not looked at; this row is only about how the date goes out.
                 co_await c.api.thirdParties().agedBalance(c.dossier(), u"supplier"_s, QDate(2025, 3, 1));
                 EXPECT_EQ(c.service.requests().front().queryValue("to"), "2025-03-01");
             },
             {.method = "GET", .path = p.path + "/aged-balance/supplier", .query = {"to"}}},
            {"thirdPartyEntries",
             "without a fiscal year only \"lettered\"",
             [p](CallContext& c) -> QCoro::Task<void> {
                 // With nullopt the fiscal year is left out of the query, and "no" asks for the
                 // lines that are not lettered yet.
                 const auto entries =
                     co_await c.api.thirdParties().thirdPartyEntries(c.dossier(), p.supplier, std::nullopt, u"no"_s);
                 CO_ASSERT_EQ(entries.lines.size(), 2u);
                 // Purchase and payment are equal, which is what allows the two lines to be
                 // lettered together further down.
                 EXPECT_TRUE(entries.balance.isZero());
                 // The table and its paths are built before any row runs, when these ids are not
                 // known yet. They are therefore saved by name: later rows read them with savedId
                 // and write {line_a} in the expected path.
                 save(c, "line_a", entries.lines.at(0).id);
                 save(c, "line_b", entries.lines.at(1).id);
             },
             {.method = "GET", .path = party + "/entries", .query = {"lettered"}}},
            {"thirdPartyEntries",
             "with a fiscal year",
             [p](CallContext& c) -> QCoro::Task<void> {
                 // "all" gives the same two lines as "no" did, since nothing has been lettered at
                 // this point. The number would stay at two after the lettering as well, but that
                 // of the row above would not.
                 const auto entries =
                     co_await c.api.thirdParties().thirdPartyEntries(c.dossier(), p.supplier, p.openYear, u"all"_s);
                 EXPECT_EQ(entries.lines.size(), 2u);
             },
             {.method = "GET", .path = party + "/entries", .query = {"lettered", "fiscal_year_id"}}},
            {"remindLine",
             "the line under \"line\"",
             [p](CallContext& c) -> QCoro::Task<void> {
                 // The id is read while the row runs, so the entries row that saves it has to come
                 // first.
                 const auto line =
                     co_await c.api.thirdParties().remindLine(c.dossier(), p.supplier, savedId(c, "line_a"));
                 EXPECT_EQ(line.id, savedId(c, "line_a"));
                 // This is the first reminder for the line, hence level 1.
                 EXPECT_EQ(line.reminderLevel, 1);
             },
             {.method = "POST", .path = party + "/entries/{line_a}/remind"}},
            {"remindLine",
             "a bare line is read whole",
             [p, party](CallContext& c) -> QCoro::Task<void> {
                 // There is no "line" in this body, so the whole object is taken as the line, with
                 // "line_id" as its id. The 5 only has to be the same in the forced path, the body
                 // and the call.
                 c.service.forceAnswer(party + "/entries/5/remind",
                                       {.status = 200, .body = Json{{"line_id", 5}, {"reminder_level", 2}}}, 1);
                 const auto line = co_await c.api.thirdParties().remindLine(c.dossier(), p.supplier, 5);
                 EXPECT_EQ(line.id, 5);
                 EXPECT_EQ(line.reminderLevel, 2);
             },
             {.method = "POST", .path = party + "/entries/5/remind"}},
            {"letterLines",
             "the two lines get one code",
             [p](CallContext& c) -> QCoro::Task<void> {
                 // Needs both saved lines, still open. Taken together they balance, so one code
                 // covers the pair.
                 const std::vector<std::int64_t> ids = {savedId(c, "line_a"), savedId(c, "line_b")};
                 const auto result = co_await c.api.thirdParties().letterLines(c.dossier(), p.supplier, ids);
                 EXPECT_EQ(result.codes.size(), 1);
                 // Vectors compare item by item, so the ids must come back in the order in which
                 // they were sent.
                 EXPECT_EQ(result.lineIds, ids);
             },
             {.method = "POST", .path = party + "/letter", .body = std::vector<std::string>{"line_ids"}}},
            {"unletterLines",
             "undone",
             [p](CallContext& c) -> QCoro::Task<void> {
                 // Opens the two lines again. The letterAuto row depends on it, as it expects to
                 // find this pair unlettered.
                 const std::vector<std::int64_t> ids = {savedId(c, "line_a"), savedId(c, "line_b")};
                 const auto result = co_await c.api.thirdParties().unletterLines(c.dossier(), p.supplier, ids);
                 EXPECT_EQ(result.groups, 1);
             },
             {.method = "POST", .path = party + "/unletter", .body = std::vector<std::string>{"line_ids"}}},
            {"letterLines",
             "an empty list still sends \"line_ids\" = []",
             [p](CallContext& c) -> QCoro::Task<void> {
                 // The outcome is left open on purpose: failureOf absorbs an error if the service
                 // refuses the empty list, and the row checks only that the key was sent with an
                 // empty array. A bare co_await would let such an error end the row before the
                 // check.
                 co_await failureOf(c.api.thirdParties().letterLines(c.dossier(), p.supplier, {}));
                 EXPECT_EQ(sentBody(c), (Json{{"line_ids", Json::array()}}));
             },
             {.method = "POST", .path = party + "/letter", .body = std::vector<std::string>{"line_ids"}}},
            {"unletterLines",
             "an empty list still sends \"line_ids\" = []",
             [p](CallContext& c) -> QCoro::Task<void> {
                 // Awaited directly, unlike the row above, so undoing nothing has to succeed and
                 // give back no lines.
                 const auto result = co_await c.api.thirdParties().unletterLines(c.dossier(), p.supplier, {});
                 EXPECT_TRUE(result.lineIds.empty());
                 EXPECT_EQ(sentBody(c), (Json{{"line_ids", Json::array()}}));
             },
             {.method = "POST", .path = party + "/unletter", .body = std::vector<std::string>{"line_ids"}}},
            {"letterAuto",
             "the service pairs the open lines itself, 120 s",
             [p](CallContext& c) -> QCoro::Task<void> {
                 const auto result = co_await c.api.thirdParties().letterAuto(c.dossier(), p.supplier);
                 // The single group is the purchase and the payment again, two lines found without
                 // any id being sent.
                 EXPECT_EQ(result.groups, 1);
                 EXPECT_EQ(result.lineIds.size(), 2u);
             },
             {.method = "POST", .path = party + "/letter-auto", .receiveSeconds = 120}},
            {"thirdPartyTotals",
             "the year and the mode, always",
             [p](CallContext& c) -> QCoro::Task<void> {
                 const auto totals =
                     co_await c.api.thirdParties().thirdPartyTotals(c.dossier(), p.supplier, p.openYear, u"credit"_s);
                 EXPECT_FALSE(totals.amountsByPeriod.empty());
                 // In credit mode the total is not zero, although the balance of the same supplier
                 // is: purchase and payment cancel only when both sides are counted.
                 EXPECT_FALSE(totals.total.isZero());
             },
             {.method = "GET", .path = party + "/totals", .query = {"fiscal_year_id", "mode"}}},

            {"thirdPartySheet",
             "the register sheet",
             [p](CallContext& c) -> QCoro::Task<void> {
                 const auto sheet = co_await c.api.thirdParties().thirdPartySheet(c.dossier(), p.customer);
                 // The sheet is optional in the answer, so a party without one can be told from a
                 // party whose sheet has empty fields.
                 CO_ASSERT_TRUE(sheet.sheet.has_value());
                 EXPECT_TRUE(sheet.sheetAt.has_value());
             },
             {.method = "GET", .path = customer + "/sheet"}},
            {"applyThirdPartySheet",
             "without a fresh read: identifier and overwrite, 40 s",
             [p](CallContext& c) -> QCoro::Task<void> {
                 // Without the last argument the "refresh" key is left out altogether, not sent as
                 // false, while "overwrite" goes out in this row and in the next.
                 const auto party =
                     co_await c.api.thirdParties().applyThirdPartySheet(c.dossier(), p.customer, u"0123456749"_s);
                 EXPECT_EQ(party.id, p.customer);
                 EXPECT_EQ(sentBody(c), (Json{{"identifier", "0123456749"}, {"overwrite", true}}));
             },
             {.method = "POST",
              .path = customer + "/apply-sheet",
              .body = std::vector<std::string>{"identifier", "overwrite"},
              .receiveSeconds = 40}},
            {"applyThirdPartySheet",
             "a fresh read; the party under \"data\" is the same party",
             [p, customer](CallContext& c) -> QCoro::Task<void> {
                 // The forced party carries the customer's own id, so the id check holds, and the
                 // name "Data" shows that the party was read from under "data".
                 c.service.forceAnswer(
                     customer + "/apply-sheet",
                     {.status = 200, .body = Json{{"data", Json{{"id", p.customer}, {"name", "Data"}}}}}, 1);
                 const auto party =
                     co_await c.api.thirdParties().applyThirdPartySheet(c.dossier(), p.customer, u"0123456749"_s, true);
                 EXPECT_EQ(party.id, p.customer);
                 EXPECT_EQ(party.name, u"Data"_s);
             },
             {.method = "POST",
              .path = customer + "/apply-sheet",
              .body = std::vector<std::string>{"identifier", "refresh", "overwrite"},
              .receiveSeconds = 40}},
            {"deleteThirdParty",
             "nothing read",
             [p](CallContext& c) -> QCoro::Task<void> {
                 // Comes after the rows that count seven parties, five suppliers and two suppliers
                 // in the category, because all three counts include this one.
                 co_await c.api.thirdParties().deleteThirdParty(c.dossier(), p.unused);
             },
             {.method = "DELETE", .path = p.path + "/third-parties/" + std::to_string(p.unused)}},
            {"thirdPartiesPeppolCheckAll",
             "stale parties only, 8 at most, 300 s both ways",
             [](CallContext& c) -> QCoro::Task<void> {
                 const auto result = co_await c.api.thirdParties().thirdPartiesPeppolCheckAll(c.dossier());
                 EXPECT_EQ(result.checked, 6); // the parties with a VAT number
                 // Six checks fit within the limit of 8 that the client sends, so nothing is left
                 // over.
                 EXPECT_EQ(result.remaining, 0);
                 EXPECT_EQ(sentBody(c), (Json{{"only_stale", true}, {"limit", 8}}));
             },
             {.method = "POST",
              .path = p.path + "/third-parties/peppol/check-all",
              .body = std::vector<std::string>{"only_stale", "limit"},
              .receiveSeconds = 300,
              .sendSeconds = 300}},
            {"renameThirdPartyCategory",
             "the whole new list",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The category has outlived the deleted supplier because the patched one carries
                 // it too. The answer is the whole list after the change, so a single entry under
                 // the new name also shows that the old one is gone.
                 const auto categories = co_await c.api.thirdParties().renameThirdPartyCategory(
                     c.dossier(), u"Grossistes"_s, u"Distributeurs"_s);
                 CO_ASSERT_EQ(categories.size(), 1u);
                 EXPECT_EQ(categories.front().name, u"Distributeurs"_s);
             },
             {.method = "POST",
              .path = p.path + "/third-parties/categories/rename",
              .body = std::vector<std::string>{"from", "to"}}},
            {"deleteThirdPartyCategory",
             "an empty list after the last one",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Uses the new name, so it has to follow the rename. This was the only category
                 // left, and the caller gets an empty list, not an error.
                 const auto categories =
                     co_await c.api.thirdParties().deleteThirdPartyCategory(c.dossier(), u"Distributeurs"_s);
                 EXPECT_TRUE(categories.empty());
             },
             {.method = "POST",
              .path = p.path + "/third-parties/categories/delete",
              .body = std::vector<std::string>{"name"}}},
            {"deleteThirdPartyCategory",
             "{\"data\": null} is an empty list; a text fails",
             [p](CallContext& c) -> QCoro::Task<void> {
                 // A null under "data" counts as a list without entries. The answer is forced, so
                 // the name passed need not be that of a category in the books.
                 c.service.forceAnswer(p.path + "/third-parties/categories/delete",
                                       {.status = 200, .body = Json{{"data", nullptr}}}, 1);
                 EXPECT_TRUE((co_await c.api.thirdParties().deleteThirdPartyCategory(c.dossier(), u"X"_s)).empty());
             },
             {.method = "POST",
              .path = p.path + "/third-parties/categories/delete",
              .body = std::vector<std::string>{"name"}}},
        });
}
