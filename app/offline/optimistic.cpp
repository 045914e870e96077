#include "offline/optimistic.h"

#include "offline/offline_hub.h"
#include "offline/pending_mutation.h"
#include "services/offline_access.h"

namespace kv {

OptimisticBuilder::OptimisticBuilder(OfflineHub& hub) : m_hub(hub) {}
OptimisticBuilder::~OptimisticBuilder() = default;

QCoro::Task<QueuedMutation> OptimisticBuilder::queue(OutboxRoute route, QString method, QString path,
                                                     std::optional<Json> body, std::optional<QString> clientMutationId)
{
    (void)route;
    (void)method;
    (void)path;
    (void)body;
    (void)clientMutationId;
    throw OfflineException(QStringLiteral("offline.requires_connection"), true);
    co_return QueuedMutation{};
}

} // namespace kv
