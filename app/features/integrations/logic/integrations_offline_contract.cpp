/*
 * Builds the offline contract of the integrations feature, whose prefetch makes a single request:
 * the integrations list under the company path of the scope's token.
 */
#include "features/integrations/logic/integrations_offline_contract.h"

#include "services/request_builders.h"

namespace kv {

using namespace Qt::StringLiterals;

OfflineContract integrationsOfflineContract()
{
    OfflineContract contract;
    contract.feature = u"integrations"_s;
    contract.prefetch = [](const PrefetchScope& scope) -> std::vector<PrefetchRequest> {
        return {prefetchRequest(340, requests::companyPath(scope.token) + u"/integrations"_s)};
    };
    return contract;
}

} // namespace kv
