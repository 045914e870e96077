/*
 * Asks the service for a dossier's figures and reads each answer into a model or a raw object; the
 * calculations themselves are not done here. Reads tied to a fiscal year build their path through
 * yearPath, the others hang directly under the dossier. Parameters that are not set are left out
 * of the query instead of being sent empty. No state is shared between calls. A failed request
 * leaves as an exception from send, and periodBuckets alone turns one such failure into a normal
 * result.
 */
#include "services/endpoints/reports.h"

#include "services/record_answers.h"
#include "services/request_builders.h"

namespace kv {

using namespace requests;

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The tail starts with its own slash: year 7 with "/dashboard" gives "/fiscal-years/7/dashboard"
// below the dossier's path.
QString yearPath(const DossierToken& company, std::int64_t fiscalYearId, const QString& tail)
{
    return companyPath(company, u"/fiscal-years/"_s + seg(fiscalYearId) + tail);
}

} // namespace

// The whole range wins over any dates given with it. Otherwise both ends are needed: a start of
// 2024-01-01 without an end gives the empty query, the same as no dates at all.
Json ApiClientReports::dashboardQuery(bool wholeRange, const std::optional<QDateTime>& from,
                                      const std::optional<QDateTime>& to)
{
    Json query = Json::object();
    if (wholeRange) {
        query["range"] = "all";
    } else if (from && to) {
        // Only the calendar day is sent, as the QDateTime holds it in its own time zone:
        // 2024-03-31 23:30 goes out as 2024-03-31. Converting to UTC first could move the day.
        query["from"] = isoDate(from->date());
        query["to"] = isoDate(to->date());
    }
    return query;
}

QCoro::Task<ConsistencyReport> ApiClientReports::consistency(DossierToken company, std::int64_t fiscalYearId)
{
    co_return answers::record<ConsistencyReport>(
        co_await send(request(u"GET"_s, yearPath(company, fiscalYearId, u"/consistency"_s))));
}

QCoro::Task<PeriodBalance> ApiClientReports::balanceByPeriod(DossierToken company, std::int64_t fiscalYearId)
{
    co_return answers::record<PeriodBalance>(
        co_await send(request(u"GET"_s, yearPath(company, fiscalYearId, u"/balance-by-period"_s))));
}

QCoro::Task<FinancialStatements> ApiClientReports::financialStatements(DossierToken company, std::int64_t fiscalYearId,
                                                                       std::optional<QDate> to)
{
    // Only an end date can be given; without one the query stays an empty object.
    Json query = Json::object();
    if (to)
        query["to"] = isoDate(*to);
    co_return answers::record<FinancialStatements>(co_await send(request(
        u"GET"_s, yearPath(company, fiscalYearId, u"/financial-statements"_s), std::nullopt, std::move(query))));
}

QCoro::Task<TrialBalance> ApiClientReports::trialBalance(DossierToken company, std::int64_t fiscalYearId)
{
    co_return answers::record<TrialBalance>(
        co_await send(request(u"GET"_s, yearPath(company, fiscalYearId, u"/trial-balance"_s))));
}

QCoro::Task<YearEndResult> ApiClientReports::yearEnd(DossierToken company, std::int64_t fiscalYearId)
{
    // The year-end closing is a POST without a body: the dossier and the year in the path are all
    // it says.
    HttpRequest r = request(u"POST"_s, yearPath(company, fiscalYearId, u"/year-end"_s));
    r.receiveTimeout = 120s;
    co_return answers::record<YearEndResult>(co_await send(std::move(r)));
}

QCoro::Task<std::vector<FixedAsset>> ApiClientReports::fixedAssets(DossierToken company)
{
    co_return answers::array<FixedAsset>(co_await send(request(u"GET"_s, companyPath(company, u"/fixed-assets"_s))));
}

QCoro::Task<DisposalResult> ApiClientReports::disposeFixedAsset(DossierToken company, std::int64_t assetId, QDate date,
                                                                QString label, Decimal salePrice)
{
    Json body = Json::object();
    body["date"] = isoDate(date);
    // The price is sent as text, not as a JSON number, so it does not pass through binary floating
    // point. A price of 1500 goes out as "1500.00".
    body["sale_price"] = u8(salePrice.toString(2));
    if (!label.isEmpty())
        body["label"] = u8(label);
    co_return answers::record<DisposalResult>(co_await send(
        request(u"POST"_s, companyPath(company, u"/fixed-assets/"_s + seg(assetId) + u"/dispose"_s), std::move(body))));
}

// The fiscal year is part of the path even when a date range or the whole range is asked for, so a
// year id is needed in every case. An answer of the wrong shape gives an empty object here, where
// companyGraph fails.
QCoro::Task<Json> ApiClientReports::dashboard(DossierToken company, std::int64_t fiscalYearId, bool wholeRange,
                                              std::optional<QDateTime> from, std::optional<QDateTime> to)
{
    const auto read = [](const HttpResponse& answer) { return answers::mapOrEmpty(answer); };
    co_return read(co_await send(request(u"GET"_s, yearPath(company, fiscalYearId, u"/dashboard"_s), std::nullopt,
                                         dashboardQuery(wholeRange, from, to))));
}

QCoro::Task<std::vector<PeriodBucket>> ApiClientReports::periodBuckets(DossierToken company, QString source)
{
    Json query = Json::object();
    query["source"] = u8(source);
    // Only the service's "no periods yet" (404) is an empty list; an answer that cannot be read
    // goes on to the callers, which catch every failure.
    std::optional<HttpResponse> answer;
    // The try block covers the sending alone; reading the body happens after it, so a failure
    // there cannot be mistaken for the 404 case.
    try {
        answer = co_await send(request(u"GET"_s, companyPath(company, u"/periods"_s), std::nullopt, query));
    } catch (const ApiException& e) {
        // The bare throw passes on the original exception, with its type and status intact.
        if (e.statusCode != 404)
            throw;
    }
    // Still empty only after a 404, since every other failure has already left the coroutine.
    if (!answer)
        co_return std::vector<PeriodBucket>{};
    co_return answers::readBody(*answer, [](const auto& body) { return PeriodBucket::listFromJson(body); });
}

QCoro::Task<QualityReport> ApiClientReports::quality(DossierToken company)
{
    HttpRequest r = request(u"GET"_s, companyPath(company, u"/quality"_s));
    r.receiveTimeout = 120s;
    co_return answers::record<QualityReport>(co_await send(std::move(r)));
}

QCoro::Task<std::vector<DuplicatePair>> ApiClientReports::qualityDuplicates(DossierToken company)
{
    HttpRequest r = request(u"GET"_s, companyPath(company, u"/quality/duplicates"_s));
    r.receiveTimeout = 120s;
    const auto read = [](const HttpResponse& answer) {
        return answers::readBody(answer, [](const auto& body) {
            // An answer with no list under either key means no pairs and is not treated as a
            // failure.
            const auto list = answers::firstList(body, {"pairs", "data"});
            return list ? answers::objectsOnly<DuplicatePair>(*list) : std::vector<DuplicatePair>{};
        });
    };
    co_return read(co_await send(std::move(r)));
}

// Each filter field is tested by itself, and no combination is refused here. The default filter
// sends an empty query; a depth of 2 with open items only sends depth=2 and open_only=1.
QCoro::Task<Json> ApiClientReports::companyGraph(DossierToken company, GraphFilter filter)
{
    Json query = Json::object();
    if (filter.focus)
        query["focus"] = u8(*filter.focus);
    if (filter.depth)
        query["depth"] = *filter.depth;
    if (filter.from)
        query["from"] = isoDate(*filter.from);
    if (filter.to)
        query["to"] = isoDate(*filter.to);
    // The flag is left out when false, so the service sees either 1 or nothing.
    if (filter.openOnly)
        query["open_only"] = 1;
    const auto read = [](const HttpResponse& answer) { return answers::strictMap(answer); };
    co_return read(co_await send(request(u"GET"_s, companyPath(company, u"/graph"_s), std::nullopt, std::move(query))));
}

} // namespace kv
