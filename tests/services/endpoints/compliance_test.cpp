// Compliance against the test service: every call goes to the service itself (live) and the
// request hook adds "locale" to every compliance path; the export is a file download.
#include "services/answer_failures.h"
#include "services/call_table.h"
#include "services/endpoints/compliance.h"

using namespace Qt::StringLiterals;
using namespace calltable;
using namespace answerfailures;
using kv::ApiClientCompliance;

namespace {

// Runs the compliance client through a table in which each row names a method, makes the call in a
// coroutine and states the request that must have gone out: verb, path, query keys, body keys and
// time limits. The lambda judges the decoded answer, while the expectation beside it judges the
// request, so a row can fail on either side. Rows that need an unusual answer plant it with
// forceAnswer before they call. No row hands a value to a later one through c.saved.
class ApiClientComplianceTest : public CallTableTest {};

} // namespace

TEST_F(ApiClientComplianceTest, EveryCall)
{
    // Built from the first seeded dossier, which has to be the one c.dossier() addresses: the rows
    // call with c.dossier() but compare the request with this path.
    const std::string dossier = "/v1/companies/" + seed().dossiers.at(0).publicToken + "/compliance";
    // Counted before the table runs and copied into the dashboard row, which expects one entry per
    // seeded dossier.
    const std::size_t visible = seed().dossiers.size();

    runTable(
        "ApiClientCompliance",
        {
            {"compliance",
             "the state under \"data\"",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The client has already taken the state out of "data", so "company" is read at
                 // the top level. at() throws if "company" is missing, and a missing "token"
                 // becomes "", which fails the comparison.
                 const Json state = co_await c.api.compliance().compliance(c.dossier());
                 EXPECT_EQ(state.at("company").value("token", ""), c.seed.dossiers.at(0).publicToken);
             },
             {.method = "GET", .path = dossier, .query = {"locale"}, .live = true}},
            {"compliance",
             "{\"data\": {}} is an empty map",
             [dossier](CallContext& c) -> QCoro::Task<void> {
                 // The answer must be planted before the call. The captured path lives in the
                 // lambda object and not in the coroutine frame, so the row has to stay alive
                 // until the coroutine has finished.
                 c.service.forceAnswer(dossier, {.status = 200, .body = Json{{"data", Json::object()}}}, 1);
                 EXPECT_EQ(co_await c.api.compliance().compliance(c.dossier()), Json::object());
             },
             {.method = "GET", .path = dossier, .query = {"locale"}, .live = true}},
            {"compliance",
             "{\"data\": null} fails the read",
             [dossier](CallContext& c) -> QCoro::Task<void> {
                 // Null is kept apart from the empty object of the row above: {} is a valid state
                 // with nothing in it, while null is no state and has to surface as a read error.
                 c.service.forceAnswer(dossier, {.status = 200, .body = Json{{"data", nullptr}}}, 1);
                 EXPECT_TRUE(isReadError(co_await failureOf(c.api.compliance().compliance(c.dossier()))));
             },
             {.method = "GET", .path = dossier, .query = {"locale"}, .live = true}},
            {"refreshCompliance",
             "the new state, 90 s",
             [](CallContext& c) -> QCoro::Task<void> {
                 const Json state = co_await c.api.compliance().refreshCompliance(c.dossier());
                 EXPECT_TRUE(state.contains("alerts"));
             },
             {.method = "POST", .path = dossier + "/refresh", .query = {"locale"}, .live = true, .receiveSeconds = 90}},
            {"complianceDashboard",
             "without a firm no query of its own, 60 s",
             [visible](CallContext& c) -> QCoro::Task<void> {
                 // Unlike compliance(), this call returns the whole answer with "data" still
                 // inside, hence the at("data") here. With no firm given, the query holds just the
                 // "locale" that the hook adds.
                 const Json overview = co_await c.api.compliance().complianceDashboard();
                 EXPECT_EQ(overview.at("data").size(), visible);
             },
             {.method = "GET", .path = "/v1/compliance", .query = {"locale"}, .live = true, .receiveSeconds = 60}},
            {"complianceDashboard",
             "one firm",
             [](CallContext& c) -> QCoro::Task<void> {
                 const Json overview = co_await c.api.compliance().complianceDashboard(c.firm());
                 EXPECT_FALSE(overview.at("data").empty());
             },
             {.method = "GET",
              .path = "/v1/compliance",
              .query = {"firm", "locale"},
              .live = true,
              .receiveSeconds = 60}},
            {"complianceDashboard",
             "an answer that is not an object fails the read",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The top level has to be an object. An empty list is valid JSON and comes with
                 // status 200, so the failure arises while reading the answer and not from the
                 // status.
                 c.service.forceAnswer("/v1/compliance", {.status = 200, .body = Json::array()}, 1);
                 EXPECT_TRUE(isReadError(co_await failureOf(c.api.compliance().complianceDashboard())));
             },
             {.method = "GET", .path = "/v1/compliance", .query = {"locale"}, .live = true, .receiveSeconds = 60}},
            {"refreshComplianceBatch",
             "the dossier tokens, 120 s",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Two different dossiers are named because the service reports how many it
                 // refreshed. A missing "refreshed" reads as 0 and fails the check.
                 const QStringList companies = {c.company(0), c.company(1)};
                 const Json done = co_await c.api.compliance().refreshComplianceBatch(companies);
                 EXPECT_EQ(done.value("refreshed", 0), 2);
             },
             {.method = "POST",
              .path = "/v1/compliance/refresh",
              .query = {"locale"},
              .body = std::vector<std::string>{"companies"},
              .live = true,
              .receiveSeconds = 120}},
            {"refreshComplianceBatch",
             "an empty list is still sent",
             [](CallContext& c) -> QCoro::Task<void> {
                 // An empty list must go out as "companies": [], neither dropped nor null. The
                 // extra parentheses around the expected Json keep the preprocessor from splitting
                 // the macro argument at the comma inside the braces.
                 co_await c.api.compliance().refreshComplianceBatch({});
                 EXPECT_EQ(sentBody(c), (Json{{"companies", Json::array()}}));
             },
             {.method = "POST",
              .path = "/v1/compliance/refresh",
              .query = {"locale"},
              .body = std::vector<std::string>{"companies"},
              .live = true,
              .receiveSeconds = 120}},
            {"complianceNotifications",
             "the bell's list",
             [](CallContext& c) -> QCoro::Task<void> {
                 const Json notifications = co_await c.api.compliance().complianceNotifications();
                 EXPECT_TRUE(notifications.at("data").is_array());
             },
             {.method = "GET", .path = "/v1/compliance/notifications", .query = {"locale"}, .live = true}},
            {"downloadComplianceExport",
             "no search and no firm; the default name when none comes",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The arguments run alert, firm, format, search, sort. The unset firm and the
                 // empty search leave no "firm" or "q" in the query.
                 const auto file = co_await c.api.compliance().downloadComplianceExport(u"all"_s, std::nullopt,
                                                                                        u"csv"_s, QString(), u"name"_s);
                 EXPECT_EQ(file.fileName, u"alertes-conformite.csv"_s);
                 EXPECT_TRUE(file.bytes.startsWith("dossier;"));
                 // The cache key lists the parameters by name (alert, format, sort), not in the
                 // order of the query below, and holds neither the "/v1" prefix nor the "locale"
                 // added by the hook. Changing its form changes which cached download a call
                 // finds.
                 EXPECT_EQ(c.hook.sent.front().extra.cacheFile,
                           u"download|/compliance/export?alert=all&format=csv&sort=name"_s);
             },
             {.method = "GET",
              .path = "/v1/compliance/export",
              .query = {"format", "alert", "sort", "locale"},
              .receiveSeconds = 120,
              .responseType = kv::ResponseType::Bytes}},
            {"downloadComplianceExport",
             "a search and a firm",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Here "SA" becomes "q" and the firm becomes "firm", the two keys missing from
                 // the row above.
                 co_await c.api.compliance().downloadComplianceExport(u"vat_number_missing"_s, c.firm(), u"csv"_s,
                                                                      u"SA"_s, u"severity"_s);
             },
             {.method = "GET",
              .path = "/v1/compliance/export",
              .query = {"format", "alert", "sort", "q", "firm", "locale"},
              .receiveSeconds = 120,
              .responseType = kv::ResponseType::Bytes}},
        });
}
