// Register look-ups against the test service: scoped to a dossier when a token is given,
// none live, each with the time-out of its register.
#include "services/call_table.h"
#include "services/caught_failure.h"
#include "services/endpoints/lookups.h"

using namespace Qt::StringLiterals;
using namespace calltable;
using caught::failure;
using kv::ApiClientLookups;

namespace {

// Runs the register look-ups for companies, VAT numbers, streets and cities through runTable. An
// empty kv::DossierToken leads to a path directly under /v1/lookup, while a dossier's token puts
// the same look-up below that company. Some rows read what the test register holds; others force
// an answer first, to show how the client copes with a different shape or status. Expected
// failures pass through failure(), which hands the exception back as a value that can be checked
// after the co_await.
class ApiClientLookupsTest : public CallTableTest {};

// Gives the query string exactly as the service logged it. The log is tested for emptiness first
// because front() on an empty container is undefined, so an empty result stands for no request as
// well as for a request without a query.
std::string rawQueryOfFirst(CallContext& c)
{
    const auto logged = c.service.requests();
    return logged.empty() ? std::string() : logged.front().rawQuery;
}

// The enterprise number the test register holds for the first dossier ("0452.187.3xx").
QString enterpriseNumberOf(CallContext& c) { return QString::fromStdString(c.books().enterpriseNumber); }

} // namespace

TEST_F(ApiClientLookupsTest, EveryCall)
{
    // Prefix for the rows that pass c.dossier(). Lambdas that need it capture a copy, and since
    // captures live in the closure and not in the coroutine frame, the closure has to outlive the
    // running task.
    const std::string dossier = "/v1/companies/" + seed().dossiers.at(0).publicToken;
    const std::string firstNumber = books().enterpriseNumber;

    runTable(
        "ApiClientLookups",
        {
            {"lookupCompany",
             "the number trimmed, no country when it is empty, 40 s",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Keeps the dots of the number. The call gets it with two blanks in front and one
                 // behind, and the sent path below has to end in the bare number.
                 const QString number = enterpriseNumberOf(c);
                 const auto company =
                     co_await c.api.lookups().lookupCompany(u"  "_s + number + u" "_s, kv::DossierToken(), QString());
                 EXPECT_EQ(company.name, QString::fromStdString(c.seed.dossiers.at(0).name));
                 // An empty country has to be left out altogether; a bare "country=" would already
                 // make this query non-empty.
                 EXPECT_EQ(rawQueryOfFirst(c), "");
                 // A "." needs no encoding.
                 EXPECT_EQ(c.hook.sent.front().path, u"/lookup/companies/"_s + number);
             },
             {.method = "GET", .path = "/v1/lookup/companies/" + firstNumber, .receiveSeconds = 40}},
            {"lookupCompany",
             "under the dossier, with a country; a \"/\" is encoded",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Unencoded, the slash would split the number into two path segments. The client
                 // therefore sends 12%2F34, which the hook records, whereas the row's path shows
                 // the decoded 12/34.
                 const auto failed = co_await failure(c.api.lookups().lookupCompany(u"12/34"_s, c.dossier(), u"BE"_s));
                 // The test register knows no such number: the call fails with the service's 404.
                 CO_ASSERT_TRUE(failed.api().has_value());
                 EXPECT_EQ(failed.api()->statusCode, 404);
                 // Paths recorded by the hook start after the /v1 prefix that the row's path
                 // carries.
                 EXPECT_EQ(c.hook.sent.front().path, u"/companies/"_s + c.company() + u"/lookup/companies/12%2F34"_s);
             },
             {.method = "GET",
              .path = dossier + "/lookup/companies/12/34",
              .query = {"country"},
              .receiveSeconds = 40}},
            {"lookupCompany",
             "a bare sheet reads like one under \"data\"",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The fields sit at the top level, without a "data" wrapper. The dotted number in
                 // the sheet plays no part in the request, whose path uses the digits passed to
                 // the call.
                 Json sheet = Json{{"name", "Bare SA"}, {"enterprise_number", "0123.456.789"}};
                 c.service.forceAnswer("/v1/lookup/companies/0123456789", {.status = 200, .body = sheet}, 1);
                 const auto company =
                     co_await c.api.lookups().lookupCompany(u"0123456789"_s, kv::DossierToken(), u"BE"_s);
                 EXPECT_EQ(company.name, u"Bare SA"_s);
             },
             {.method = "GET", .path = "/v1/lookup/companies/0123456789", .query = {"country"}, .receiveSeconds = 40}},
            {"lookupSearch",
             "hits of the register, 20 s",
             [](CallContext& c) -> QCoro::Task<void> {
                 const auto result = co_await c.api.lookups().lookupSearch(u"garage"_s, kv::DossierToken(), u"BE"_s);
                 // The CO_ form is needed because the plain ASSERT macros leave with a return
                 // statement, which a coroutine may not contain. Stopping here also keeps front()
                 // from being called on an empty list.
                 CO_ASSERT_EQ(result.data.size(), 1u);
                 EXPECT_EQ(result.data.front().name, u"Garage Lambert SA"_s);
                 EXPECT_TRUE(result.providerConfigured);
             },
             {.method = "GET", .path = "/v1/lookup/search", .query = {"q", "country"}, .receiveSeconds = 20}},
            {"lookupSearch",
             "a bare list is read as its \"data\"",
             [dossier](CallContext& c) -> QCoro::Task<void> {
                 // Two hits with different names, so that checking the last one shows that the
                 // whole list is read and its order kept.
                 Json hits = Json::array({Json{{"name", "Un"}}, Json{{"name", "Deux"}}});
                 c.service.forceAnswer(dossier + "/lookup/search", {.status = 200, .body = hits}, 1);
                 const auto result = co_await c.api.lookups().lookupSearch(u"x"_s, c.dossier(), u"BE"_s);
                 CO_ASSERT_EQ(result.data.size(), 2u);
                 EXPECT_EQ(result.data.back().name, u"Deux"_s);
             },
             {.method = "GET", .path = dossier + "/lookup/search", .query = {"q", "country"}, .receiveSeconds = 20}},
            {"lookupSearch",
             "no code and 503: the provider is missing",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The body has a message but no code, which leaves the 503 status as the sign of
                 // a missing provider. The next row sends the same status with a code and expects
                 // the opposite.
                 Json body = Json{{"message", "Service Unavailable"}};
                 c.service.forceAnswer("/v1/lookup/search", {.status = 503, .body = body}, 1);
                 const auto failed =
                     co_await failure(c.api.lookups().lookupSearch(u"x"_s, kv::DossierToken(), u"BE"_s));
                 CO_ASSERT_TRUE(failed.api().has_value());
                 EXPECT_TRUE(failed.api()->isProviderNotConfigured());
             },
             {.method = "GET", .path = "/v1/lookup/search", .query = {"q", "country"}, .receiveSeconds = 20}},
            {"lookupSearch",
             "another code and 503: not a missing provider",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The code "maintenance" outweighs the status: a 503 alone must not be reported
                 // as a missing provider once the service names another reason.
                 c.service.forceAnswer("/v1/lookup/search", {.status = 503, .code = "maintenance"}, 1);
                 const auto failed =
                     co_await failure(c.api.lookups().lookupSearch(u"x"_s, kv::DossierToken(), u"BE"_s));
                 CO_ASSERT_TRUE(failed.api().has_value());
                 EXPECT_FALSE(failed.api()->isProviderNotConfigured());
             },
             {.method = "GET", .path = "/v1/lookup/search", .query = {"q", "country"}, .receiveSeconds = 20}},
            {"lookupVat",
             "under \"data\", 30 s",
             [](CallContext& c) -> QCoro::Task<void> {
                 // A VAT number here is the country code followed by the enterprise number without
                 // dots, so 0123.456.789 would become BE0123456789.
                 const QString vat = u"BE"_s + enterpriseNumberOf(c).remove(u'.');
                 const auto check = co_await c.api.lookups().lookupVat(vat, kv::DossierToken(), u"BE"_s);
                 EXPECT_TRUE(check.valid);
                 EXPECT_EQ(check.name, QString::fromStdString(c.seed.dossiers.at(0).name));
             },
             {.method = "GET", .path = "/v1/lookup/vat", .query = {"vat", "country"}, .receiveSeconds = 30}},
            {"lookupVat",
             "a bare answer gives the same result; no country when empty",
             [dossier](CallContext& c) -> QCoro::Task<void> {
                 // Carries valid and name at the top level, where the row before reads them from
                 // "data".
                 Json bare = Json{{"valid", true}, {"name", "Boulangerie Martin SRL"}};
                 c.service.forceAnswer(dossier + "/lookup/vat", {.status = 200, .body = bare}, 1);
                 // The empty country again drops out of the query, which is why the row lists vat
                 // alone.
                 const auto check = co_await c.api.lookups().lookupVat(u"BE0452187355"_s, c.dossier(), QString());
                 EXPECT_TRUE(check.valid);
                 EXPECT_EQ(check.name, u"Boulangerie Martin SRL"_s);
             },
             {.method = "GET", .path = dossier + "/lookup/vat", .query = {"vat"}, .receiveSeconds = 30}},
            {"lookupQuickVerify",
             "always under the dossier, 45 s",
             [](CallContext& c) -> QCoro::Task<void> {
                 const QString number = enterpriseNumberOf(c);
                 // remove() changes the string in place, so it works on a copy: the call below
                 // still needs number with its dots next to the undotted vat.
                 const QString vat = u"BE"_s + QString(number).remove(u'.');
                 const auto check = co_await c.api.lookups().lookupQuickVerify(c.dossier(), u"BE"_s, number, vat);
                 EXPECT_EQ(check.registryActive, true);
                 EXPECT_EQ(check.viesValid, true);
             },
             {.method = "GET",
              .path = dossier + "/lookup/quick-verify",
              .query = {"vat", "enterprise_number", "country"},
              .receiveSeconds = 45}},
            {"lookupQuickVerify",
             "only the country when nothing else is given",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Leaves out the number and the VAT number. Neither may appear in the query as an
                 // empty parameter, and without a number the registry result is false.
                 const auto check = co_await c.api.lookups().lookupQuickVerify(c.dossier(), u"BE"_s);
                 EXPECT_EQ(check.registryActive, false);
             },
             {.method = "GET", .path = dossier + "/lookup/quick-verify", .query = {"country"}, .receiveSeconds = 45}},
            {"lookupStreets",
             "zip code, text and country, default time-out",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The order is token, country, text, zip code, unlike lookupSearch and
                 // lookupCities, which take the text first. The last three are all strings, so
                 // swapping them still compiles and shows up only in the results.
                 const auto streets =
                     co_await c.api.lookups().lookupStreets(kv::DossierToken(), u"BE"_s, u"rue"_s, u"5000"_s);
                 CO_ASSERT_EQ(streets.size(), 2u);
                 EXPECT_EQ(streets.front().streetFr, u"Rue de Bruxelles"_s);
             },
             {.method = "GET", .path = "/v1/lookup/streets", .query = {"zipcode", "q", "country"}}},
            {"lookupStreets",
             "a bare list of hits",
             [dossier](CallContext& c) -> QCoro::Task<void> {
                 // The second element is a string, not an object. It has to be skipped without
                 // failing the whole answer, so two elements yield one street.
                 Json hits = Json::array({Json{{"street_fr", "Rue A"}}, "noise"});
                 c.service.forceAnswer(dossier + "/lookup/streets", {.status = 200, .body = hits}, 1);
                 const auto streets = co_await c.api.lookups().lookupStreets(c.dossier(), u"BE"_s, u"a"_s, u"1000"_s);
                 CO_ASSERT_EQ(streets.size(), 1u);
                 EXPECT_EQ(streets.front().streetFr, u"Rue A"_s);
             },
             {.method = "GET", .path = dossier + "/lookup/streets", .query = {"zipcode", "q", "country"}}},
            {"lookupCities",
             "text and country, default time-out",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Takes the text before the token. The hit comes from the test register, as no
                 // answer is forced here.
                 const auto cities = co_await c.api.lookups().lookupCities(u"gent"_s, c.dossier(), u"BE"_s);
                 CO_ASSERT_EQ(cities.size(), 1u);
                 EXPECT_EQ(cities.front().postalCode, u"9000"_s);
             },
             {.method = "GET", .path = dossier + "/lookup/cities", .query = {"q", "country"}}},
        });
}
