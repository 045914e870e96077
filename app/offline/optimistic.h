#pragma once
// Turns a write that may be made offline into a pending change and builds the record the
// service is expected to answer, looking up what it refers to in the response cache or among
// records created offline. The same records are what later reads show through the overlay.
// What a feature's records look like comes from its contract's builders
// (offline/offline_contract.h); a resource without one gets the generic record.
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "models/json_read.h"
#include "offline/mutation_routing.h"
#include "offline/offline_contract.h"

namespace kv {

class OfflineHub;
struct PendingMutation;

// The change that now stands in the outbox for a write, and the answer record (none for a
// deletion).
struct QueuedMutation {
    std::shared_ptr<PendingMutation> change;
    std::optional<Json> answer;
};

class OptimisticBuilder : public OptimisticLookup {
public:
    explicit OptimisticBuilder(OfflineHub& hub);
    ~OptimisticBuilder() override;

    // Fails with OfflineException when the write cannot be answered offline.
    QCoro::Task<QueuedMutation> queue(OutboxRoute route, QString method, QString path, std::optional<Json> body,
                                      std::optional<QString> clientMutationId);

    // OptimisticLookup
    QCoro::Task<std::optional<Json>> find(DossierToken company, QString segment,
                                          std::optional<std::int64_t> id) override;
    QCoro::Task<std::optional<Json>> cachedDossier(DossierToken company) override;
    QCoro::Task<Json> references(DossierToken company, Json data) override;
    QCoro::Task<QString> nextProvisionalNumber(DossierToken company) override;
    QDateTime now() const override;

private:
    OfflineHub& m_hub;
};

} // namespace kv
