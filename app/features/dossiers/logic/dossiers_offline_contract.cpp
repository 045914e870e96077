#include "features/dossiers/logic/dossiers_offline_contract.h"

#include <vector>

namespace kv {

using namespace Qt::StringLiterals;

namespace {

std::vector<PrefetchRequest> dossiersPrefetch(const PrefetchScope&)
{
    return {
        prefetchRequest(10, u"/companies"_s),
        prefetchRequest(20, u"/auth/me"_s),
    };
}

} // namespace

OfflineContract dossiersOfflineContract()
{
    OfflineContract contract;
    contract.feature = u"dossiers"_s;
    contract.prefetch = &dossiersPrefetch;
    // What a new dossier is made with: the reference lists (legal forms, activity codes) and
    // the country packs change seldom.
    contract.cacheFamilies = {
        CacheFamilyRule{CacheFamily{u"reference"_s, std::chrono::seconds(604800)},
                        [](const QString& path) { return path.contains(u"/reference/"_s); }},
        CacheFamilyRule{CacheFamily{u"country-packs"_s, std::chrono::seconds(86400)},
                        [](const QString& path) { return path == u"/country-packs"_s; }},
    };
    return contract;
}

} // namespace kv
