#pragma once
// Turns a write that may be made offline into a pending change and builds the record the
// service is expected to answer, looking up what it refers to in the response cache or among
// records created offline. The same records are what later reads show through the overlay.
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "models/json_read.h"
#include "offline/mutation_routing.h"

namespace kv {

class OfflineHub;
struct PendingMutation;

// The change that now stands in the outbox for a write, and the answer record (none for a
// deletion).
struct QueuedMutation {
    std::shared_ptr<PendingMutation> change;
    std::optional<Json> answer;
};

class OptimisticBuilder {
public:
    explicit OptimisticBuilder(OfflineHub& hub);
    ~OptimisticBuilder();

    // Fails with OfflineException when the write cannot be answered offline.
    QCoro::Task<QueuedMutation> queue(OutboxRoute route, QString method, QString path, std::optional<Json> body,
                                      std::optional<QString> clientMutationId);

private:
    // A record of the dossier: a record made offline (negative id) from its creation's
    // optimistic record, any other from the response cache. A copy, or none.
    QCoro::Task<std::optional<Json>> find(QString company, QString segment, std::optional<std::int64_t> id);
    // The records data points at ("journal_id" gives "journal", ...), found or none.
    QCoro::Task<Json> references(QString company, Json data);
    QCoro::Task<Json> genericRecord(QString company, QString resource, Json data);
    // The optimistic journal entry of the kind "entry" or "invoice".
    QCoro::Task<Json> entryRecord(QString company, QString kind, Json data);

    OfflineHub& m_hub;
};

} // namespace kv
