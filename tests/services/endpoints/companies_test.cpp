// Dossiers, firms and reference data against the test service: none of these calls is
// live; the reference reads are scoped to a dossier only when a token is given.
#include "services/call_table.h"
#include "services/caught_failure.h"
#include "services/endpoints/companies.h"

using namespace Qt::StringLiterals;
using namespace calltable;
using caught::failure;
using kv::ApiClientCompanies;

namespace {

// Drives the companies client through one table run by runTable. A row names the call and the
// case, gives a coroutine that makes the call and checks the typed result, and states the request
// expected on the wire: method and path, plus query names, body names or receive time where they
// matter. Some rows put an answer in place with forceAnswer before they call, to show how the
// client reads odd shapes; the others rely on the service's seeded data. Paths and expected values
// come from the same seed, so both sides must speak of the first seeded dossier.
class ApiClientCompaniesTest : public CallTableTest {};

} // namespace

TEST_F(ApiClientCompaniesTest, EveryCall)
{
    // Built from the first seeded dossier, the one whose token and name the rows compare with. A
    // row that calls with c.dossier() only matches its expected path while both mean that dossier;
    // at(0) throws if the seed holds none.
    const std::string dossier = "/v1/companies/" + seed().dossiers.at(0).publicToken;
    const std::string firm = "/v1/firms/" + seed().firmToken;

    // Rows run as coroutines, so a lambda's captures live in the closure and not in the coroutine
    // frame: the row has to outlive its task. Rows that need the path inside the lambda capture
    // "dossier" by value for that reason, not by reference.
    runTable(
        "ApiClientCompanies",
        {
            {"companies",
             "every dossier the admin may open",
             [](CallContext& c) -> QCoro::Task<void> {
                 const auto list = co_await c.api.companies().companies();
                 // The count must equal the seed exactly, so this row belongs before
                 // createCompany, which adds a dossier to the service. CO_ASSERT_EQ is used
                 // because a plain ASSERT_ macro expands to a return statement, which a coroutine
                 // may not contain.
                 CO_ASSERT_EQ(list.size(), c.seed.dossiers.size());
                 bool found = false;
                 // Looks for the token anywhere in the list, so the row does not depend on the
                 // order in which the service lists dossiers.
                 for (const auto& company : list)
                     found = found || company.publicToken == c.company();
                 EXPECT_TRUE(found);
             },
             {.method = "GET", .path = "/v1/companies"}},
            {"companies",
             "an object instead of a list fails the read",
             [](CallContext& c) -> QCoro::Task<void> {
                 // companies() wants a bare array at the top level. Even an envelope with an empty
                 // list, {"data": []}, is a read error here, whereas naceCodes takes {"data":
                 // null} as an empty list.
                 c.service.forceAnswer("/v1/companies", {.status = 200, .body = Json{{"data", Json::array()}}}, 1);
                 // The task is handed to failure() without being awaited first; awaiting it here
                 // would throw out of the row before the error could be looked at.
                 const auto failed = co_await failure(c.api.companies().companies());
                 EXPECT_TRUE(failed.isReadError());
             },
             {.method = "GET", .path = "/v1/companies"}},
            {"company",
             "one dossier",
             [](CallContext& c) -> QCoro::Task<void> {
                 const auto company = co_await c.api.companies().company(c.dossier());
                 EXPECT_EQ(company.publicToken, c.company());
                 EXPECT_EQ(company.name, QString::fromStdString(c.seed.dossiers.at(0).name));
                 EXPECT_FALSE(company.fiscalYears.empty());
             },
             {.method = "GET", .path = dossier}},
            {"company",
             "a list instead of an object fails the read",
             [dossier](CallContext& c) -> QCoro::Task<void> {
                 c.service.forceAnswer(dossier, {.status = 200, .body = Json::array()}, 1);
                 // The parentheses around co_await are needed: member access binds tighter, so
                 // without them isReadError() would be looked up on the task instead of on the
                 // failure it yields.
                 EXPECT_TRUE((co_await failure(c.api.companies().company(c.dossier()))).isReadError());
             },
             {.method = "GET", .path = dossier}},
            {"createCompany",
             "the caller's body as given",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Keys are the wire names, such as "vat_regime", and the typed result gives the
                 // same value back as vatRegime.
                 Json body = Json::object();
                 body["name"] = "Atelier Nouveau SRL";
                 body["country_pack"] = "BE";
                 body["vat_regime"] = "monthly";
                 const auto company = co_await c.api.companies().createCompany(body);
                 EXPECT_EQ(company.name, u"Atelier Nouveau SRL"_s);
                 EXPECT_EQ(company.vatRegime, u"monthly"_s);
                 EXPECT_FALSE(company.publicToken.isEmpty());
                 // Compares the whole JSON, values included, so a key added, dropped or renamed by
                 // the client fails the row; the name list in the expectation alone says nothing
                 // of the values.
                 EXPECT_EQ(sentBody(c), body);
             },
             {.method = "POST",
              .path = "/v1/companies",
              .body = std::vector<std::string>{"name", "country_pack", "vat_regime"}}},
            {"updateCompany",
             "the caller's body as given",
             [](CallContext& c) -> QCoro::Task<void> {
                 // A partial body: only "code" and "city" are sent, and the answer must show both
                 // new values. The name is left alone, since companySheet further down still
                 // compares it with the seeded one.
                 Json body = Json::object();
                 body["code"] = "BOUL2";
                 body["city"] = "Jambes";
                 const auto company = co_await c.api.companies().updateCompany(c.dossier(), body);
                 EXPECT_EQ(company.code, u"BOUL2"_s);
                 EXPECT_EQ(company.city, u"Jambes"_s);
             },
             {.method = "PATCH", .path = dossier, .body = std::vector<std::string>{"code", "city"}}},
            {"companySettings",
             "settings and journals",
             [](CallContext& c) -> QCoro::Task<void> {
                 const auto settings = co_await c.api.companies().companySettings(c.dossier());
                 EXPECT_TRUE(settings.settings.is_object());
                 EXPECT_FALSE(settings.journals.empty());
             },
             {.method = "GET", .path = dossier + "/settings"}},
            {"companySheet",
             "the register's sheet of the dossier",
             [](CallContext& c) -> QCoro::Task<void> {
                 const auto sheet = co_await c.api.companies().companySheet(c.dossier());
                 // Must stop the row when the sheet is absent, because the next line dereferences
                 // the optional and that is undefined on an empty one.
                 CO_ASSERT_TRUE(sheet.sheet.has_value());
                 EXPECT_EQ(sheet.sheet->name, QString::fromStdString(c.seed.dossiers.at(0).name));
             },
             {.method = "GET", .path = dossier + "/sheet"}},
            {"applyCompanySheet",
             "without refresh: identifier and overwrite only, 40 s",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The third argument is left out, so "refresh" must be missing from the body
                 // altogether, not sent as false. The identifier travels with its dots and comes
                 // back unchanged as enterpriseNumber.
                 const auto company = co_await c.api.companies().applyCompanySheet(c.dossier(), u"0452.187.355"_s);
                 EXPECT_EQ(company.enterpriseNumber, u"0452.187.355"_s);
                 EXPECT_TRUE(company.companySheetAt.has_value());
                 // The extra parentheses keep the commas inside the braces from being taken as
                 // separators between macro arguments.
                 EXPECT_EQ(sentBody(c), (Json{{"identifier", "0452.187.355"}, {"overwrite", true}}));
             },
             {.method = "POST",
              .path = dossier + "/apply-sheet",
              .body = std::vector<std::string>{"identifier", "overwrite"},
              .receiveSeconds = 40}},
            {"applyCompanySheet",
             "with refresh: identifier, refresh, overwrite",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Passing true adds "refresh" to the body, while "overwrite" stays true although
                 // the caller never names it. The result is dropped, as this row is about the
                 // request only.
                 co_await c.api.companies().applyCompanySheet(c.dossier(), u"0452.187.355"_s, true);
                 EXPECT_EQ(sentBody(c), (Json{{"identifier", "0452.187.355"}, {"refresh", true}, {"overwrite", true}}));
             },
             {.method = "POST",
              .path = dossier + "/apply-sheet",
              .body = std::vector<std::string>{"identifier", "refresh", "overwrite"},
              .receiveSeconds = 40}},
            {"applyCompanySheet",
             "\"company\" wins over \"data\"",
             [dossier](CallContext& c) -> QCoro::Task<void> {
                 Json answer = Json::object();
                 // Both members are valid dossiers with different tokens, so the token read back
                 // tells which one was used: "from-data" would mean the order of preference had
                 // been turned round.
                 answer["data"] = Json{{"public_token", "from-data"}, {"name", "Data"}};
                 answer["company"] = Json{{"public_token", "from-company"}, {"name", "Company"}};
                 c.service.forceAnswer(dossier + "/apply-sheet", {.status = 200, .body = answer}, 1);
                 const auto company = co_await c.api.companies().applyCompanySheet(c.dossier(), u"1"_s);
                 EXPECT_EQ(company.publicToken, u"from-company"_s);
             },
             {.method = "POST",
              .path = dossier + "/apply-sheet",
              .body = std::vector<std::string>{"identifier", "overwrite"},
              .receiveSeconds = 40}},
            {"applyCompanySheet",
             "a bare dossier object is the dossier",
             [dossier](CallContext& c) -> QCoro::Task<void> {
                 // There is no "company", and "data" is a string, so neither can be the dossier
                 // and the reader falls back to the object itself. With "data" merely absent, the
                 // row would not show that a member of the wrong type is passed over.
                 Json answer = Json{{"public_token", "bare"}, {"name", "Bare"}, {"data", "not an object"}};
                 c.service.forceAnswer(dossier + "/apply-sheet", {.status = 200, .body = answer}, 1);
                 const auto company = co_await c.api.companies().applyCompanySheet(c.dossier(), u"1"_s);
                 EXPECT_EQ(company.publicToken, u"bare"_s);
             },
             {.method = "POST",
              .path = dossier + "/apply-sheet",
              .body = std::vector<std::string>{"identifier", "overwrite"},
              .receiveSeconds = 40}},
            {"applyCompanySheet",
             "a list fails the read",
             [dossier](CallContext& c) -> QCoro::Task<void> {
                 // An array has no members to look in and is no dossier itself, so the fallback to
                 // the whole body ends here in a read error rather than an empty company.
                 c.service.forceAnswer(dossier + "/apply-sheet", {.status = 200, .body = Json::array()}, 1);
                 EXPECT_TRUE(
                     (co_await failure(c.api.companies().applyCompanySheet(c.dossier(), u"1"_s))).isReadError());
             },
             {.method = "POST",
              .path = dossier + "/apply-sheet",
              .body = std::vector<std::string>{"identifier", "overwrite"},
              .receiveSeconds = 40}},
            {"countryPacks",
             "the packs a new dossier can follow",
             [](CallContext& c) -> QCoro::Task<void> {
                 const auto packs = co_await c.api.companies().countryPacks();
                 // Guards the front() calls below, which are undefined on an empty list; the order
                 // matters too, as "BE" must come first.
                 CO_ASSERT_EQ(packs.size(), 3u);
                 EXPECT_EQ(packs.front().code, u"BE"_s);
                 EXPECT_TRUE(packs.front().vatRegimes.contains(u"franchise"_s));
             },
             {.method = "GET", .path = "/v1/country-packs"}},
            {"firm",
             "the firm with its members",
             [](CallContext& c) -> QCoro::Task<void> {
                 const auto f = co_await c.api.companies().firm(c.firm());
                 EXPECT_EQ(f.publicToken, c.firm());
                 EXPECT_FALSE(f.members.empty());
             },
             {.method = "GET", .path = firm}},
            {"legalForms",
             "without a dossier: the account-level path",
             [](CallContext& c) -> QCoro::Task<void> {
                 // A default-built DossierToken stands for "no dossier" and selects
                 // /v1/reference/legal-forms; the next row passes a real token and gets the same
                 // tail under /v1/companies/ and that token.
                 const auto forms = co_await c.api.companies().legalForms(kv::DossierToken(), u"BE"_s);
                 CO_ASSERT_TRUE(!forms.empty());
                 EXPECT_EQ(forms.front().code, u"610"_s);
             },
             {.method = "GET", .path = "/v1/reference/legal-forms", .query = {"country"}}},
            {"legalForms",
             "with a dossier: under the dossier",
             [](CallContext& c) -> QCoro::Task<void> {
                 const auto forms = co_await c.api.companies().legalForms(c.dossier(), u"FR"_s);
                 EXPECT_EQ(forms.size(), 2u);
             },
             {.method = "GET", .path = dossier + "/reference/legal-forms", .query = {"country"}}},
            {"legalForms",
             "a bare list and non-objects",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The array comes without a "data" envelope and has a number in the middle. The 5
                 // is skipped rather than failing the read, so three elements give two forms, and
                 // the last is still X2.
                 Json answer = Json::array({Json{{"code", "X1"}}, 5, Json{{"code", "X2"}}});
                 c.service.forceAnswer("/v1/reference/legal-forms", {.status = 200, .body = answer}, 1);
                 const auto forms = co_await c.api.companies().legalForms(kv::DossierToken(), u"BE"_s);
                 CO_ASSERT_EQ(forms.size(), 2u);
                 EXPECT_EQ(forms.back().code, u"X2"_s);
             },
             {.method = "GET", .path = "/v1/reference/legal-forms", .query = {"country"}}},
            {"naceCodes",
             "search text and limit",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The limit comes before the search text in the call: 5 goes out as "limit" and
                 // "bière" as "q". The accented letter shows that the text survives the trip
                 // through UTF-16, the URL and back to UTF-8.
                 const auto codes = co_await c.api.companies().naceCodes(c.dossier(), u"BE"_s, 5, u"bière"_s);
                 CO_ASSERT_EQ(codes.size(), 1u);
                 EXPECT_EQ(codes.front().code, u"11050"_s);
                 // Takes the first logged request as this row's own, so the log must not still
                 // hold requests from earlier rows.
                 const auto logged = c.service.requests().front();
                 EXPECT_EQ(logged.queryValue("limit"), std::optional<std::string>("5"));
                 EXPECT_EQ(logged.queryValue("q"), std::optional<std::string>("bière"));
             },
             {.method = "GET", .path = dossier + "/reference/nace", .query = {"country", "q", "limit"}}},
            {"naceCodes",
             "{\"data\": null} is an empty list",
             [](CallContext& c) -> QCoro::Task<void> {
                 // A null "data" counts as no results, not as a malformed answer. The path without
                 // a dossier is forced because the call passes an empty token.
                 c.service.forceAnswer("/v1/reference/nace", {.status = 200, .body = Json{{"data", nullptr}}}, 1);
                 EXPECT_TRUE((co_await c.api.companies().naceCodes(kv::DossierToken(), u"BE"_s, 30, u"x"_s)).empty());
             },
             {.method = "GET", .path = "/v1/reference/nace", .query = {"country", "q", "limit"}}},
            {"lookupCapabilities",
             "the \"data\" object",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The argument order differs from legalForms and naceCodes: country first,
                 // dossier token second.
                 const auto caps = co_await c.api.companies().lookupCapabilities(u"BE"_s, kv::DossierToken());
                 EXPECT_TRUE(caps.search);
                 EXPECT_TRUE(caps.streets);
                 EXPECT_TRUE(caps.isCompanySearch());
             },
             {.method = "GET", .path = "/v1/lookup/capabilities", .query = {"country"}}},
            {"lookupCapabilities",
             "a \"data\" that is not an object: the whole body",
             [dossier](CallContext& c) -> QCoro::Task<void> {
                 // "data" is a string here, so the capabilities are read from the top level, where
                 // "search" and "source" stand. Had the reader stuck to "data", neither value
                 // would be found.
                 Json answer = Json{{"data", "x"}, {"search", true}, {"source", "companysearch"}};
                 c.service.forceAnswer(dossier + "/lookup/capabilities", {.status = 200, .body = answer}, 1);
                 const auto caps = co_await c.api.companies().lookupCapabilities(u"LU"_s, c.dossier());
                 EXPECT_TRUE(caps.search);
                 EXPECT_EQ(caps.source, u"companysearch"_s);
             },
             {.method = "GET", .path = dossier + "/lookup/capabilities", .query = {"country"}}},
            {"lookupCapabilities",
             "a list fails the read",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The fallback to the whole body needs an object; a top-level array is a read
                 // error, not a set of capabilities that are all off.
                 c.service.forceAnswer("/v1/lookup/capabilities", {.status = 200, .body = Json::array()}, 1);
                 EXPECT_TRUE((co_await failure(c.api.companies().lookupCapabilities(u"BE"_s, kv::DossierToken())))
                                 .isReadError());
             },
             {.method = "GET", .path = "/v1/lookup/capabilities", .query = {"country"}}},
        });
}
