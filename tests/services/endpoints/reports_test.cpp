// Reports, year-end, fixed assets, data quality and the relationship graph against the test
// service: the figures are computed by the service from the seeded books.
#include "services/answer_failures.h"
#include "services/call_table.h"
#include "services/endpoints/reports.h"

using namespace Qt::StringLiterals;
using namespace calltable;
using namespace answerfailures;
using kv::ApiClientReports;
using kv::Decimal;

namespace {

// Checks the dashboard query as a plain function, then sends the report calls through one table
// against the service. A row holds a coroutine that makes the call and judges the result, and
// beside it the method, path, query, body names and time-out the request must show. Rows with a
// forced answer pin down how the client reads odd bodies: some calls throw and others give an
// empty value, and callers depend on which. The table also writes, since one row closes the fiscal
// year and two dispose of assets.
class ApiClientReportsTest : public CallTableTest {};

// Gives midnight in local time, as a QDateTime built without a zone is local. The tests expect the
// calendar date passed in: in a zone ahead of UTC, midnight of 2025-01-01 is still 2024-12-31 in
// UTC, so a query made from the UTC value would name the wrong day.
QDateTime day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)); }

} // namespace

// A plain TEST without the fixture, because dashboardQuery is called on the class and needs
// neither a client nor the service.
TEST(DashboardQuery, WholeRangeWinsAndHalfARangeIsNoRange)
{
    struct Case {
        const char* name;
        bool whole;
        std::optional<QDateTime> from;
        std::optional<QDateTime> to;
        Json query;
    };
    // The whole range wins over any dates, two dates give both bounds, and everything less gives
    // an empty object. A start of 2025-01-01 with no end therefore sends no "from" at all, instead
    // of a range open on one side.
    const std::vector<Case> cases = {
        {"whole range with both dates", true, day(2025, 1, 1), day(2025, 3, 31), Json{{"range", "all"}}},
        {"both dates", false, day(2025, 1, 1), day(2025, 3, 31), Json{{"from", "2025-01-01"}, {"to", "2025-03-31"}}},
        {"only a start", false, day(2025, 1, 1), std::nullopt, Json::object()},
        {"only an end", false, std::nullopt, day(2025, 3, 31), Json::object()},
        {"nothing", false, std::nullopt, std::nullopt, Json::object()},
    };
    // The name is printed on failure, since in a loop the failing statement is the same for every
    // case.
    for (const Case& c : cases)
        EXPECT_EQ(ApiClientReports::dashboardQuery(c.whole, c.from, c.to), c.query) << c.name;
}

TEST_F(ApiClientReportsTest, EveryCall)
{
    const auto& dossier = seed().dossiers.at(0);
    const std::string path = "/v1/companies/" + dossier.publicToken;
    const auto books = service().data().books(dossier.publicToken);
    // Read once, before any row runs. The yearEnd row makes a further year, and the dashboard rows
    // listed after it must go on asking for this one.
    const std::int64_t openYear = books.openYear;
    const std::string year = path + "/fiscal-years/" + std::to_string(openYear);

    runTable("ApiClientReports",
             {
                 {"consistency",
                  "the year's numbering",
                  [openYear](CallContext& c) -> QCoro::Task<void> {
                      // The year is captured by value, but the captures of a coroutine lambda live
                      // in the lambda object and not in the coroutine's frame, so they can be used
                      // only as long as the table's lambda exists.
                      const auto report = co_await c.api.reports().consistency(c.dossier(), openYear);
                      EXPECT_TRUE(report.isConsistent);
                      EXPECT_FALSE(report.fiscalYear.isEmpty());
                  },
                  {.method = "GET", .path = year + "/consistency"}},
                 {"balanceByPeriod",
                  "twelve periods and the accounts used",
                  [openYear](CallContext& c) -> QCoro::Task<void> {
                      const auto balance = co_await c.api.reports().balanceByPeriod(c.dossier(), openYear);
                      EXPECT_EQ(balance.periods.size(), 12u);
                      // The ASSERT macros of GoogleTest leave with a plain return, which a
                      // coroutine may not contain, hence the CO_ form. It has to stop the row
                      // here, because front() on an empty list is undefined.
                      CO_ASSERT_TRUE(!balance.accounts.empty());
                      EXPECT_EQ(balance.accounts.front().periods.size(), 12u);
                  },
                  {.method = "GET", .path = year + "/balance-by-period"}},
                 {"financialStatements",
                  "no end date, no query",
                  [openYear](CallContext& c) -> QCoro::Task<void> {
                      // The row lists no query: a date that is left out must also leave "to" out,
                      // not send it without a value.
                      const auto statements = co_await c.api.reports().financialStatements(c.dossier(), openYear);
                      EXPECT_TRUE(statements.isBalanced);
                      EXPECT_FALSE(statements.balanceSheet.empty());
                  },
                  {.method = "GET", .path = year + "/financial-statements"}},
                 {"financialStatements",
                  "an end date as YYYY-MM-DD",
                  [openYear](CallContext& c) -> QCoro::Task<void> {
                      co_await c.api.reports().financialStatements(c.dossier(), openYear, QDate(2025, 1, 31));
                      // front() has to be the request of this row's call, so a further call placed
                      // before it would make the check look at the wrong request.
                      EXPECT_EQ(c.service.requests().front().queryValue("to"), "2025-01-31");
                  },
                  {.method = "GET", .path = year + "/financial-statements", .query = {"to"}}},
                 {"trialBalance",
                  "balanced books",
                  [openYear](CallContext& c) -> QCoro::Task<void> {
                      const auto balance = co_await c.api.reports().trialBalance(c.dossier(), openYear);
                      EXPECT_TRUE(balance.isBalanced);
                      EXPECT_FALSE(balance.lines.empty());
                  },
                  {.method = "GET", .path = year + "/trial-balance"}},
                 {"trialBalance",
                  "an answer that is not an object fails the read",
                  [year, openYear](CallContext& c) -> QCoro::Task<void> {
                      // An array under status 200 gets past the status check and fails only when
                      // the body is read. failureOf awaits the call and hands its exception back
                      // as a value, so no try block is needed.
                      c.service.forceAnswer(year + "/trial-balance", {.status = 200, .body = Json::array()}, 1);
                      EXPECT_TRUE(isReadError(co_await failureOf(c.api.reports().trialBalance(c.dossier(), openYear))));
                  },
                  {.method = "GET", .path = year + "/trial-balance"}},
                 {"yearEnd",
                  "closing a year opens the next, 120 s",
                  [openYear](CallContext& c) -> QCoro::Task<void> {
                      // The open year has a result to close; the year after it is made by the closing.
                      const auto result = co_await c.api.reports().yearEnd(c.dossier(), openYear);
                      // The books are those of 2025, so the year opened by the closing has the
                      // code 2026.
                      EXPECT_EQ(result.nextFiscalYear.code, u"2026"_s);
                      // Both entries are optional in the result type, so their presence is a
                      // finding of its own and not a given.
                      EXPECT_TRUE(result.closingEntry.has_value());
                      EXPECT_TRUE(result.openingEntry.has_value());
                  },
                  {.method = "POST",
                   .path = path + "/fiscal-years/" + std::to_string(openYear) + "/year-end",
                   .receiveSeconds = 120}},
                 {"fixedAssets",
                  "a bare array",
                  [](CallContext& c) -> QCoro::Task<void> {
                      const auto assets = co_await c.api.reports().fixedAssets(c.dossier());
                      // The count is asserted, not just expected, because the next check reads the
                      // first asset.
                      CO_ASSERT_EQ(assets.size(), 6u);
                      EXPECT_EQ(assets.front().lines.size(), 3u) << "one line a year over three years";
                  },
                  {.method = "GET", .path = path + "/fixed-assets"}},
                 {"fixedAssets",
                  "an object fails the read",
                  [path](CallContext& c) -> QCoro::Task<void> {
                      // The list sits under "data", and this call does not unwrap it: only a bare
                      // array is accepted. The qualityDuplicates rows below show a call that does
                      // look under "data".
                      c.service.forceAnswer(path + "/fixed-assets",
                                            {.status = 200, .body = Json{{"data", Json::array()}}}, 1);
                      EXPECT_TRUE(isReadError(co_await failureOf(c.api.reports().fixedAssets(c.dossier()))));
                  },
                  {.method = "GET", .path = path + "/fixed-assets"}},
                 {"disposeFixedAsset",
                  "an empty label is not sent; a price of 0 is \"0.00\"",
                  [](CallContext& c) -> QCoro::Task<void> {
                      // The two empty arguments are treated differently. A null label leaves the
                      // key out, while a default Decimal is a price like any other and is sent as
                      // zero.
                      const auto result = co_await c.api.reports().disposeFixedAsset(
                          c.dossier(), 801, QDate(2025, 3, 1), QString(), Decimal());
                      EXPECT_FALSE(result.entry.reference.isEmpty());
                      // The whole body is compared, so a "label" key that slipped in would fail
                      // the row even if it held nothing.
                      EXPECT_EQ(sentBody(c), (Json{{"date", "2025-03-01"}, {"sale_price", "0.00"}}));
                  },
                  {.method = "POST",
                   .path = path + "/fixed-assets/801/dispose",
                   .body = std::vector<std::string>{"date", "sale_price"}}},
                 {"disposeFixedAsset",
                  "12.5 goes out as \"12.50\", then the label",
                  [](CallContext& c) -> QCoro::Task<void> {
                      // Takes another asset than the row above, so it does not depend on what that
                      // disposal did. The price travels as text padded to two decimals, 12.5
                      // becoming "12.50". Dereferencing the parse result needs a literal that does
                      // parse.
                      co_await c.api.reports().disposeFixedAsset(c.dossier(), 802, QDate(2025, 3, 1), u"Revente"_s,
                                                                 *Decimal::parse(u"12.5"_s));
                      EXPECT_EQ(sentBody(c).at("sale_price"), "12.50");
                  },
                  {.method = "POST",
                   .path = path + "/fixed-assets/802/dispose",
                   .body = std::vector<std::string>{"date", "sale_price", "label"}}},
                 {"dashboard",
                  "the whole range sends only \"range\"",
                  [openYear](CallContext& c) -> QCoro::Task<void> {
                      // Both dates are passed on purpose: with the whole range asked for they must
                      // be dropped, and the expected query names "range" alone.
                      const Json figures = co_await c.api.reports().dashboard(c.dossier(), openYear, true,
                                                                              day(2025, 1, 1), day(2025, 3, 31));
                      EXPECT_EQ(figures.value("range", ""), "all");
                  },
                  {.method = "GET", .path = year + "/dashboard", .query = {"range"}}},
                 {"dashboard",
                  "a start without an end sends no query",
                  [openYear](CallContext& c) -> QCoro::Task<void> {
                      // The end falls back to its default of no value. The result is ignored,
                      // since what counts is that the expected request lists no query.
                      co_await c.api.reports().dashboard(c.dossier(), openYear, false, day(2025, 1, 1));
                  },
                  {.method = "GET", .path = year + "/dashboard"}},
                 {"dashboard",
                  "both bounds as dates",
                  [openYear](CallContext& c) -> QCoro::Task<void> {
                      const Json figures = co_await c.api.reports().dashboard(c.dossier(), openYear, false,
                                                                              day(2025, 1, 1), day(2025, 3, 31));
                      EXPECT_EQ(figures.value("to", ""), "2025-03-31");
                  },
                  {.method = "GET", .path = year + "/dashboard", .query = {"from", "to"}}},
                 {"dashboard",
                  "an answer that is not an object is the empty map",
                  [year, openYear](CallContext& c) -> QCoro::Task<void> {
                      // The same wrong shape that makes trialBalance throw is swallowed here: the
                      // caller gets an empty object and cannot tell it from a dashboard without
                      // figures.
                      c.service.forceAnswer(year + "/dashboard", {.status = 200, .body = Json::array({1, 2})}, 1);
                      EXPECT_EQ(co_await c.api.reports().dashboard(c.dossier(), openYear, false), Json::object());
                  },
                  {.method = "GET", .path = year + "/dashboard"}},
                 {"periodBuckets",
                  "years with their quarters",
                  [](CallContext& c) -> QCoro::Task<void> {
                      const auto buckets = co_await c.api.reports().periodBuckets(c.dossier(), u"entries"_s);
                      CO_ASSERT_TRUE(!buckets.empty());
                      // A bucket without a quarter stands for the year as a whole, and that one
                      // comes first.
                      EXPECT_EQ(buckets.front().year, 2025);
                      EXPECT_FALSE(buckets.front().quarter.has_value());
                  },
                  {.method = "GET", .path = path + "/periods", .query = {"source"}}},
                 {"periodBuckets",
                  "a 404 is an empty list",
                  [path](CallContext& c) -> QCoro::Task<void> {
                      // Only a missing resource is read as "no periods". The next row shows that a
                      // 500 is not softened in the same way, so a broken service does not look
                      // like an empty dossier.
                      c.service.forceStatus(path + "/periods", 404, 1);
                      EXPECT_TRUE((co_await c.api.reports().periodBuckets(c.dossier(), u"bank"_s)).empty());
                  },
                  {.method = "GET", .path = path + "/periods", .query = {"source"}}},
                 {"periodBuckets",
                  "a 500 reaches the caller",
                  [path](CallContext& c) -> QCoro::Task<void> {
                      c.service.forceStatus(path + "/periods", 500, 1);
                      const auto failure =
                          apiError(co_await failureOf(c.api.reports().periodBuckets(c.dossier(), u"bank"_s)));
                      // Empty if the call went through or failed with something other than an API
                      // error, so it must be checked before the status is read.
                      CO_ASSERT_TRUE(failure.has_value());
                      EXPECT_EQ(failure->statusCode, 500);
                  },
                  {.method = "GET", .path = path + "/periods", .query = {"source"}}},
                 {"quality",
                  "the checks, 120 s",
                  [](CallContext& c) -> QCoro::Task<void> {
                      const auto report = co_await c.api.reports().quality(c.dossier());
                      // Every check the service runs, one of a code the client does not know.
                      EXPECT_EQ(report.checks.size(), 24u);
                      // The total is a field of its own in the report and has to agree with the
                      // length of the list.
                      EXPECT_EQ(report.total, 24);
                      // The unknown code is kept as text and in its place at the end, not dropped
                      // or replaced by a default.
                      EXPECT_EQ(report.checks.back().code, u"ledger_gaps"_s);
                      EXPECT_TRUE(report.checkedAt.has_value());
                  },
                  {.method = "GET", .path = path + "/quality", .receiveSeconds = 120}},
                 {"qualityDuplicates",
                  "the pairs",
                  [](CallContext& c) -> QCoro::Task<void> { co_await c.api.reports().qualityDuplicates(c.dossier()); },
                  {.method = "GET", .path = path + "/quality/duplicates", .receiveSeconds = 120}},
                 {"qualityDuplicates",
                  "a null \"pairs\" falls back to \"data\"; non-objects skipped",
                  [path](CallContext& c) -> QCoro::Task<void> {
                      // "pairs" is present but null, which counts as absent, so the reader goes on
                      // to "data". Of the two items there, the object with score 80 becomes a pair
                      // and the bare 7 is skipped without an error, which leaves one.
                      c.service.forceAnswer(
                          path + "/quality/duplicates",
                          {.status = 200,
                           .body = Json{{"pairs", nullptr},
                                        {"data", Json::array({Json{{"score", 80}, {"reasons", {"same_file"}}}, 7})}}},
                          1);
                      const auto pairs = co_await c.api.reports().qualityDuplicates(c.dossier());
                      CO_ASSERT_EQ(pairs.size(), 1u);
                      EXPECT_EQ(pairs.front().score, 80);
                  },
                  {.method = "GET", .path = path + "/quality/duplicates", .receiveSeconds = 120}},
                 {"qualityDuplicates",
                  "{} is an empty list",
                  [path](CallContext& c) -> QCoro::Task<void> {
                      // Neither "pairs" nor "data" is there, and that is no failure either.
                      c.service.forceAnswer(path + "/quality/duplicates", {.status = 200, .body = Json::object()}, 1);
                      EXPECT_TRUE((co_await c.api.reports().qualityDuplicates(c.dossier())).empty());
                  },
                  {.method = "GET", .path = path + "/quality/duplicates", .receiveSeconds = 120}},
                 {"companyGraph",
                  "nothing asked, no query",
                  [](CallContext& c) -> QCoro::Task<void> {
                      const Json graph = co_await c.api.reports().companyGraph(c.dossier());
                      EXPECT_GE(graph.at("nodes").size(), 5u);
                  },
                  {.method = "GET", .path = path + "/graph"}},
                 {"companyGraph",
                  "a focus node with its depth",
                  [](CallContext& c) -> QCoro::Task<void> {
                      // Designated initialisers must follow the order in which the struct declares
                      // its members, so depth stands before focus here although the expected query
                      // names them the other way round.
                      co_await c.api.reports().companyGraph(c.dossier(), {.depth = 2, .focus = u"third_party:1"_s});
                      EXPECT_EQ(c.service.requests().front().queryValue("focus"), "third_party:1");
                  },
                  {.method = "GET", .path = path + "/graph", .query = {"focus", "depth"}}},
                 {"companyGraph",
                  "a range limited to open items",
                  [](CallContext& c) -> QCoro::Task<void> {
                      // openOnly stands between the two dates for the same reason of declaration
                      // order. It goes out as "1", not as "true".
                      co_await c.api.reports().companyGraph(
                          c.dossier(), {.from = QDate(2025, 1, 1), .openOnly = true, .to = QDate(2025, 3, 31)});
                      EXPECT_EQ(c.service.requests().front().queryValue("open_only"), "1");
                  },
                  {.method = "GET", .path = path + "/graph", .query = {"from", "to", "open_only"}}},
                 {"companyGraph",
                  "an answer that is not an object fails the read",
                  [path](CallContext& c) -> QCoro::Task<void> {
                      // Both this call and dashboard return raw JSON, but an array is an error
                      // here and an empty object there.
                      c.service.forceAnswer(path + "/graph", {.status = 200, .body = Json::array()}, 1);
                      EXPECT_TRUE(isReadError(co_await failureOf(c.api.reports().companyGraph(c.dossier()))));
                  },
                  {.method = "GET", .path = path + "/graph"}},
             });
}
