/*
 * Reads two lists through the API client, and the two treat failure differently: a failed bucket
 * read is swallowed and ends as an empty list, while a failed third-party read reaches the
 * awaiting caller as an exception.
 */
#include "features/books/logic/entries_buckets.h"

#include "services/api_client.h"
#include "services/endpoints/reports.h"
#include "services/endpoints/third_parties.h"

namespace kv {

QCoro::Task<std::vector<EntryBucket>> entryPeriodBuckets(ApiClient* api, DossierToken company)
{
    std::vector<EntryBucket> out;
    try {
        ApiClientReports& reports = api->reports();
        const std::vector<PeriodBucket> buckets = co_await reports.periodBuckets(company, QStringLiteral("entries"));
        // A bucket without a quarter keeps it empty rather than turning it into 0.
        for (const PeriodBucket& b : buckets)
            out.push_back(
                EntryBucket{int(b.year), b.quarter ? std::optional<int>(int(*b.quarter)) : std::nullopt, int(b.count)});
    } catch (const std::exception&) {
    }
    co_return out;
}

QCoro::Task<std::vector<ThirdParty>> entryThirdParties(ApiClient* api, DossierToken company)
{
    ApiClientThirdParties& parties = api->thirdParties();
    std::vector<ThirdParty> list = co_await parties.thirdParties(company);
    co_return list;
}

} // namespace kv
