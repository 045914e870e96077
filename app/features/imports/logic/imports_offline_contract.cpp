/*
 * Hands the offline layer a contract whose prefetch callback builds three requests under one
 * company path: the document imports in two statuses, and the engines.
 */
#include "features/imports/logic/imports_offline_contract.h"

#include <vector>

#include "services/request_builders.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

std::vector<PrefetchRequest> importsPrefetch(const PrefetchScope& scope)
{
    const QString base = requests::companyPath(scope.token);
    // Both import requests share a path and differ only in the status, so dropping one leaves that
    // status unfetched.
    return {
        prefetchRequest(210, base + u"/document-imports"_s, Json{{"status", "ready"}}),
        prefetchRequest(220, base + u"/document-imports"_s, Json{{"status", "needs_review"}}),
        prefetchRequest(230, base + u"/document-imports/engines"_s),
    };
}

} // namespace

OfflineContract importsOfflineContract()
{
    OfflineContract contract;
    contract.feature = u"imports"_s;
    contract.prefetch = &importsPrefetch;
    contract.fileLists = {PrefetchFileList{10, u"/document-imports"_s, {}, {}}};
    return contract;
}

} // namespace kv
