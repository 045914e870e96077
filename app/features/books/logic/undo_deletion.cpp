#include "features/books/logic/undo_deletion.h"

#include <QPointer>

#include "offline/offline_hub.h"
#include "offline/outbox.h"
#include "offline/sync_engine.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// Tells deletions apart whatever form of the resource word the caller has ("journal-rules" as
// in a path, "journal_rules" as in the trash).
QString resourceKey(QString resource) { return resource.replace(u'-', u'_'); }

} // namespace

QCoro::Task<void> undoDeletion(OfflineHub* hub, DossierToken company, std::int64_t id, QString resource,
                               UndoStep restore)
{
    if (hub) {
        QPointer<OfflineHub> alive(hub);
        const QString wanted = resourceKey(resource);
        Outbox::Change pending;
        for (const auto& change : hub->outbox().forCompany(hub->userScope(), company)) {
            if (change->isPending() && change->op == u"delete" && change->id == id
                && resourceKey(change->resource) == wanted) {
                pending = change;
                break;
            }
        }
        if (pending) {
            const SyncEngine::DiscardResult result = co_await hub->engine().discard(pending);
            if (alive)
                alive->refreshStatus();
            // A deletion whose push landed meanwhile is in the service's trash after all.
            if (result == SyncEngine::DiscardResult::Discarded)
                co_return;
        }
    }
    co_await restore();
}

} // namespace kv
