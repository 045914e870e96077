#include "offline/sync_engine.h"

#include "offline/offline_hub.h"
#include "offline/pending_mutation.h"

namespace kv {

SyncEngine::SyncEngine(OfflineHub& hub) : m_hub(hub) {}
SyncEngine::~SyncEngine() = default;

void SyncEngine::start() {}

QCoro::Task<void> SyncEngine::syncNow(bool all)
{
    (void)all;
    co_return;
}

QCoro::Task<bool> SyncEngine::probe() { co_return m_online; }

void SyncEngine::reportReachable()
{
    if (m_online)
        return;
    m_online = true;
    Q_EMIT onlineChanged(true);
    m_hub.refreshStatus();
}

void SyncEngine::reportUnreachable()
{
    if (!m_online)
        return;
    m_online = false;
    Q_EMIT onlineChanged(false);
    m_hub.refreshStatus();
}

void SyncEngine::clearActiveCompany(const QString& token)
{
    if (m_activeCompany == token)
        m_activeCompany.reset();
}

QCoro::Task<void> SyncEngine::resolveConflict(SyncConflict conflict, QString choice, std::optional<Json> data)
{
    (void)conflict;
    (void)choice;
    (void)data;
    co_return;
}

QCoro::Task<void> SyncEngine::discard(std::shared_ptr<PendingMutation> entry)
{
    (void)entry;
    co_return;
}

QCoro::Task<void> SyncEngine::retry(std::shared_ptr<PendingMutation> entry)
{
    (void)entry;
    co_return;
}

std::vector<SyncLogEntry> SyncEngine::log() const { return {}; }

} // namespace kv
