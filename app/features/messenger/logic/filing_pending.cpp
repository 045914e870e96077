/*
 * Keeps one id per claimant and rebuilds the published set from all claims, so an id stays until
 * its last claimant lets go.
 */
#include "features/messenger/logic/filing_pending.h"

namespace kv::messenger {

void FilingPending::set(const void* claimant, std::int64_t id, bool pending)
{
    if (pending && id > 0)
        m_claims[claimant] = id;
    else
        m_claims.erase(claimant);
    publish();
}

void FilingPending::publish()
{
    Ids now;
    for (const auto& [claimant, id] : m_claims)
        now.insert(id);
    m_ids.set(std::move(now));
}

} // namespace kv::messenger
