/*
 * Builds the bank's entry for the offline layer: the requests to prefetch for a company, the files
 * to fetch with them and the routes whose writes may wait in the queue.
 */
#include "features/bank/logic/bank_offline_contract.h"

#include <utility>
#include <vector>

#include "services/request_builders.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

// Handed over as a function pointer and not as a finished list, because the paths depend on the
// token of the scope. Only the first page of transactions is asked for, 200 at most.
std::vector<PrefetchRequest> bankPrefetch(const PrefetchScope& scope)
{
    const QString base = requests::companyPath(scope.token);
    return {
        prefetchRequest(240, base + u"/bank-transactions"_s, Json{{"page", 1}, {"per_page", 200}}, true),
        prefetchRequest(250, base + u"/coda-files"_s),
    };
}

} // namespace

OfflineContract bankOfflineContract()
{
    OfflineContract contract;
    contract.feature = u"bank"_s;
    contract.prefetch = &bankPrefetch;
    // Each CODA file's statement.
    contract.fileLists = {PrefetchFileList{20, u"/coda-files"_s, u"/download"_s, {}}};
    // Pushed last: a transaction is booked on what the other changes made.
    contract.queued = {
        QueuedRoute{{u"POST"_s},
                    u"bank-transactions/{id}/ignore"_s,
                    u"bank_transactions"_s,
                    u"action"_s,
                    4,
                    std::nullopt,
                    true},
        QueuedRoute{
            {u"POST"_s}, u"bank-transactions/{id}/book"_s, u"bank_transactions"_s, u"action"_s, 4, u"book"_s, false},
    };
    // The routes of the bank rules come from the shared recordRoutes helper and are appended, so
    // the two written out above stay first.
    std::vector<QueuedRoute> rules = recordRoutes(u"bank_rules"_s, 0, true, true, true);
    contract.queued.insert(contract.queued.end(), rules.begin(), rules.end());
    return contract;
}

} // namespace kv
