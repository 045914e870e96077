#include "features/third_parties/logic/third_parties_offline_contract.h"

#include <vector>

#include "services/request_builders.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

std::vector<PrefetchRequest> thirdPartiesPrefetch(const PrefetchScope& scope)
{
    const QString base = requests::companyPath(scope.token);
    std::vector<PrefetchRequest> requests;
    requests.push_back(prefetchRequest(110, base + u"/third-parties"_s));
    int place = 120;
    for (const char* kind : {"customer", "supplier"}) {
        requests.push_back(prefetchRequest(place, base + u"/third-parties"_s, Json{{"type", kind}}));
        requests.push_back(prefetchRequest(place + 10, base + u"/third-party-balance/"_s + QLatin1String(kind)));
        requests.push_back(prefetchRequest(place + 20, base + u"/aged-balance/"_s + QLatin1String(kind)));
        place += 30;
    }
    return requests;
}

} // namespace

OfflineContract thirdPartiesOfflineContract()
{
    OfflineContract contract;
    contract.feature = u"third_parties"_s;
    contract.prefetch = &thirdPartiesPrefetch;
    // Pushed after the accounts and journals, before the entries that may name a party.
    contract.queued = recordRoutes(u"third_parties"_s, 1, true, true, true);
    // A record pointing at a party shows its id and name.
    contract.pointers = {
        RecordPointer{u"third_parties"_s, u"third_party_id"_s, u"third_party"_s, 20, {u"id"_s, u"name"_s}},
    };
    return contract;
}

} // namespace kv
