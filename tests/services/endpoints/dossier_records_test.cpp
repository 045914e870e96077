// Creating records in a dossier against the test service: one POST each, none live, the
// body as the calling form built it, the record read from the answer.
#include "services/call_table.h"
#include "services/caught_failure.h"
#include "services/endpoints/dossier_records.h"

using namespace Qt::StringLiterals;
using namespace calltable;
using caught::failure;
using kv::ApiClientDossierRecords;

namespace {

// Adds nothing to CallTableTest. The separate type gives these tests a suite name of their own,
// while the seed data, the books and the table runner come from the base class.
class ApiClientDossierRecordsTest : public CallTableTest {};

// Read from the service's books when a row runs, so the journal put in a body and the one expected
// in the answer are the same value.
std::int64_t journalId(CallContext& c) { return c.books().saleJournal; }

// Gives the invoice row a customer that is in the service's books. The rows with a forced answer
// use a plain 1 instead.
std::int64_t customerId(CallContext& c) { return c.books().firstCustomer; }

// Gathers the keys in the order the object iterates them. The result is compared as a vector, so a
// key in another position fails the check just as a missing one does.
std::vector<std::string> keysOf(const Json& object)
{
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

// The keys follow the assignments in the first createFixedAsset row. A field added to that body
// must be added here too.
const std::vector<std::string> kAssetKeys = {"name",       "reference",        "category",       "acquisition_date",
                                             "start_date", "acquisition_cost", "residual_value", "useful_life_years",
                                             "method",     "prorata_temporis", "notes"};
// Shared by the three invoice rows and by the keysOf() check. It has to match invoiceBody() key
// for key and in the same order, so change the two together.
const std::vector<std::string> kInvoiceKeys = {"third_party_id", "is_credit_note", "date", "due_date",
                                               "communication",  "subject",        "lines"};

// Builds the smallest complete invoice, with one line, for the given party. Only the party varies,
// so the three invoice rows can expect the same set of keys.
Json invoiceBody(std::int64_t party)
{
    // The line is finished before it goes into the body, because Json::array({line}) takes a copy.
    // Keys set on it afterwards would not reach the request.
    Json line = Json::object();
    line["description"] = "Pains spéciaux";
    // The net amount goes out as a JSON number, whereas the fixed asset and recurring entry rows
    // send their amounts as text such as "850.00".
    line["amount_net"] = 120.5;
    line["vat_rate"] = 6;
    Json body = Json::object();
    body["third_party_id"] = party;
    body["is_credit_note"] = false;
    body["date"] = "2025-03-14";
    body["due_date"] = "2025-04-13";
    body["communication"] = "+++452/1873/00101+++";
    body["subject"] = "Commande de mars";
    // The explicit array keeps "lines" a list even though it holds one element. Bare braces around
    // a single value can be taken for the value itself.
    body["lines"] = Json::array({line});
    return body;
}

} // namespace

// The rows depend on their order: createThirdPartyCategory expects the category "Commerce", which
// the createThirdParty row before it brings in. Moving or removing that row breaks the later one.
TEST_F(ApiClientDossierRecordsTest, EveryCall)
{
    // Prefix of the expected paths, and of the paths whose answers are forced. The calls
    // themselves go through c.dossier(), so both must stand for the same dossier.
    const std::string dossier = "/v1/companies/" + seed().dossiers.at(0).publicToken;

    runTable(
        "ApiClientDossierRecords",
        {
            {"createFixedAsset",
             "the form's fields, the asset read back",
             [](CallContext& c) -> QCoro::Task<void> {
                 Json body = Json::object();
                 body["name"] = "Four à sole";
                 body["reference"] = "IMMO-7";
                 body["category"] = "equipment";
                 body["acquisition_date"] = "2025-02-01";
                 body["start_date"] = "2025-02-01";
                 // Amounts are written as text with two decimals, which keeps them exact and lets
                 // the sent body be compared without rounding.
                 body["acquisition_cost"] = "18500.00";
                 body["residual_value"] = "0.00";
                 body["useful_life_years"] = 10;
                 body["method"] = "linear";
                 body["prorata_temporis"] = true;
                 // A field left empty is sent as null and not dropped: "notes" is still among
                 // kAssetKeys, and the comparison with the sent body includes it.
                 body["notes"] = nullptr;
                 const auto asset = co_await c.api.dossierRecords().createFixedAsset(c.dossier(), body);
                 EXPECT_GT(asset.id, 0);
                 EXPECT_EQ(asset.name, u"Four à sole"_s);
                 EXPECT_EQ(asset.usefulLifeYears, 10);
                 // Goes through the decimal type and compares text with two places, so 18500.00 is
                 // checked exactly and no floating-point tolerance is needed.
                 EXPECT_EQ(asset.acquisitionCost.toDecimal().toString(2), u"18500.00"_s);
                 // Compares values as well as keys. The row's own .body entry lists key names, so
                 // this is the check that shows the client passes the form's values on unchanged.
                 EXPECT_EQ(sentBody(c), body);
             },
             {.method = "POST", .path = dossier + "/fixed-assets", .body = kAssetKeys}},
            {"createFixedAsset",
             "a validation failure carries its field errors",
             [](CallContext& c) -> QCoro::Task<void> {
                 // A single pair of a text and a value inside the outer braces becomes an object,
                 // here {"name": ""}, and not an array of two texts.
                 Json body = Json{{"name", ""}};
                 const auto failed = co_await failure(c.api.dossierRecords().createFixedAsset(c.dossier(), body));
                 // gtest's ASSERT_ macros leave with a plain return, which a coroutine may not
                 // contain, hence the CO_ form. It has to come before the lines that dereference
                 // api().
                 CO_ASSERT_TRUE(failed.api().has_value());
                 EXPECT_EQ(failed.api()->statusCode, 422);
                 // "acquisition_date" was not in the body at all, so this covers the message for a
                 // missing field, not the one for the empty name.
                 EXPECT_FALSE(failed.api()->fieldMessages(u"acquisition_date"_s).isEmpty());
             },
             {.method = "POST", .path = dossier + "/fixed-assets", .body = std::vector<std::string>{"name"}}},
            {"createJournalRule",
             "the rule with its journal",
             [](CallContext& c) -> QCoro::Task<void> {
                 Json body = Json::object();
                 // The answer is expected to hold a whole journal object under the rule, although
                 // only its id is sent. The check on rule.journal.id ties the two together.
                 body["journal_id"] = journalId(c);
                 body["direction"] = "sale";
                 body["match_field"] = "number_series";
                 body["match_value"] = "WEB";
                 body["priority"] = 50;
                 body["is_active"] = true;
                 const auto rule = co_await c.api.dossierRecords().createJournalRule(c.dossier(), body);
                 EXPECT_GT(rule.id, 0);
                 EXPECT_EQ(rule.journal.id, journalId(c));
                 EXPECT_EQ(rule.matchValue, u"WEB"_s);
             },
             {.method = "POST",
              .path = dossier + "/journal-rules",
              .body = std::vector<std::string>{"journal_id", "direction", "match_field", "match_value", "priority",
                                               "is_active"}}},
            {"createRecurringEntry",
             "the model with its lines",
             [](CallContext& c) -> QCoro::Task<void> {
                 Json line = Json::object();
                 line["account_id"] = 1;
                 // The nulls inside the line are not covered by the row's expected keys, which
                 // name the top level of the body only.
                 line["third_party_id"] = nullptr;
                 line["label"] = "Loyer";
                 line["debit"] = "850.00";
                 line["credit"] = "0.00";
                 Json body = Json::object();
                 body["journal_id"] = journalId(c);
                 body["label"] = "Loyer mensuel";
                 body["reference"] = nullptr;
                 body["third_party_id"] = nullptr;
                 body["frequency"] = "monthly";
                 body["next_date"] = "2025-04-01";
                 body["end_date"] = nullptr;
                 body["is_active"] = true;
                 // One line goes in and one is expected back in entry.lines, so a line that was
                 // lost or doubled on the way would show.
                 body["lines"] = Json::array({line});
                 const auto entry = co_await c.api.dossierRecords().createRecurringEntry(c.dossier(), body);
                 EXPECT_GT(entry.id, 0);
                 EXPECT_EQ(entry.label, u"Loyer mensuel"_s);
                 EXPECT_EQ(entry.lines.size(), 1u);
             },
             {.method = "POST",
              .path = dossier + "/recurring-entries",
              .body = std::vector<std::string>{"journal_id", "label", "reference", "third_party_id", "frequency",
                                               "next_date", "end_date", "is_active", "lines"}}},
            {"createVatDeclaration",
             "year and period as integers",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The call takes two integers and builds the body itself. The row also expects a
                 // "locale" query key that is not passed here, so the client adds it.
                 const auto declaration = co_await c.api.dossierRecords().createVatDeclaration(c.dossier(), 2025, 1);
                 EXPECT_EQ(declaration.id, 20251);
                 EXPECT_EQ(declaration.status, u"draft"_s);
                 // The outer parentheses are needed because the preprocessor does not treat braces
                 // as grouping and would split the macro's arguments at the commas. The numbers
                 // must be JSON integers: the text "2025" would not compare equal.
                 EXPECT_EQ(sentBody(c), (Json{{"year", 2025}, {"period", 1}}));
             },
             {.method = "POST",
              .path = dossier + "/vat-declarations",
              .query = {"locale"},
              .body = std::vector<std::string>{"year", "period"}}},
            {"createThirdParty",
             "the sheet's fields, the party read back",
             [](CallContext& c) -> QCoro::Task<void> {
                 Json body = Json::object();
                 body["type"] = "customer";
                 body["code"] = nullptr;
                 body["name"] = "Épicerie du Coin";
                 body["country"] = "BE";
                 body["vat_number"] = "BE0123456749";
                 body["email"] = "contact@epicerie.test";
                 // The createThirdPartyCategory row looks for this name later, so changing it here
                 // means changing it there.
                 body["category"] = "Commerce";
                 const auto party = co_await c.api.dossierRecords().createThirdParty(c.dossier(), body);
                 EXPECT_GT(party.id, 0);
                 EXPECT_EQ(party.name, u"Épicerie du Coin"_s);
                 EXPECT_EQ(sentBody(c), body);
             },
             {.method = "POST",
              .path = dossier + "/third-parties",
              .body = std::vector<std::string>{"type", "code", "name", "country", "vat_number", "email", "category"}}},
            {"createThirdPartyCategory",
             "every category after the addition",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The answer is the whole list of categories, not the one just added, which is
                 // why the checks search it instead of reading a single record.
                 const auto categories =
                     co_await c.api.dossierRecords().createThirdPartyCategory(c.dossier(), u"Horeca"_s);
                 // Collecting the names first lets the checks use contains(), so they do not
                 // depend on the order or the number of the categories.
                 QStringList names;
                 for (const auto& category : categories)
                     names << category.name;
                 // The category made with the party above is still there.
                 EXPECT_TRUE(names.contains(u"Horeca"_s));
                 EXPECT_TRUE(names.contains(u"Commerce"_s));
             },
             {.method = "POST",
              .path = dossier + "/third-parties/categories",
              .body = std::vector<std::string>{"name"}}},
            {"createCustomerInvoice",
             "the invoice's number, 120 s",
             [](CallContext& c) -> QCoro::Task<void> {
                 const Json body = invoiceBody(customerId(c));
                 const auto number = co_await c.api.dossierRecords().createCustomerInvoice(c.dossier(), body);
                 // The number is optional, and it is dereferenced on the next line, so an empty
                 // one has to end the row here.
                 CO_ASSERT_TRUE(number.has_value());
                 // Only the prefix is fixed. The part after "F-2025-" is left open, so the row
                 // does not depend on how many invoices the service has already numbered.
                 EXPECT_TRUE(number->startsWith(u"F-2025-"_s));
                 // Stricter than the full list of keys alone: the order in the sent body must also
                 // be that of kInvoiceKeys.
                 EXPECT_EQ(keysOf(sentBody(c)), kInvoiceKeys);
             },
             {.method = "POST", .path = dossier + "/customer-invoices", .body = kInvoiceKeys, .receiveSeconds = 120}},
            {"createCustomerInvoice",
             "an answer without a number gives none",
             [dossier](CallContext& c) -> QCoro::Task<void> {
                 // The status is a success, so the client must not report a failure for the absent
                 // number. It returns an empty optional, and an exception here would fail the row.
                 c.service.forceAnswer(dossier + "/customer-invoices", {.status = 201, .body = Json{{"id", 9}}}, 1);
                 const auto number = co_await c.api.dossierRecords().createCustomerInvoice(c.dossier(), invoiceBody(1));
                 EXPECT_FALSE(number.has_value());
             },
             {.method = "POST", .path = dossier + "/customer-invoices", .body = kInvoiceKeys, .receiveSeconds = 120}},
            {"createCustomerInvoice",
             "a number that is not a text gives none",
             [dossier](CallContext& c) -> QCoro::Task<void> {
                 // 42 is a JSON number and must not be turned into the text "42". A value of the
                 // wrong type is handled like an absent one.
                 c.service.forceAnswer(dossier + "/customer-invoices", {.status = 201, .body = Json{{"number", 42}}},
                                       1);
                 const auto number = co_await c.api.dossierRecords().createCustomerInvoice(c.dossier(), invoiceBody(1));
                 EXPECT_FALSE(number.has_value());
             },
             {.method = "POST", .path = dossier + "/customer-invoices", .body = kInvoiceKeys, .receiveSeconds = 120}},
        });
}
