/*
 * Binds one open dossier to the offline hub: construction marks it active in the engine and starts
 * listening, afterLoad may launch a download, and close, run by the destructor at the latest,
 * undoes the binding and turns later calls into no-ops.
 */
#include "features/workspace/logic/workspace_offline.h"

#include "offline/offline_hub.h"
#include "offline/prefetch.h"
#include "offline/sync_engine.h"
#include "util/async.h"

namespace kv::workspace {

using namespace Qt::StringLiterals;

bool startsBackgroundDownload(const BackgroundDownloadInputs& in)
{
    // All five must agree: a stale, kept dossier with the engine online still answers false while
    // its download is running, so a second one is not started beside it.
    return in.online && !in.demoMode && in.keptOffline && !in.running && in.stale;
}

WorkspaceOffline::WorkspaceOffline(OfflineHub* hub, DossierToken token, std::function<void()> onLocalDataChanged,
                                   QObject* parent)
    : QObject(parent), m_hub(hub), m_token(std::move(token))
{
    if (!m_hub)
        return;
    m_hub->engine().setActiveCompany(m_token);
    m_listening =
        connect(m_hub, &OfflineHub::localDataVersionChanged, this, [callback = std::move(onLocalDataChanged)](int) {
            if (callback)
                callback();
        });
    m_hub->resetCacheNotice();
}

WorkspaceOffline::~WorkspaceOffline() { close(); }

void WorkspaceOffline::tabChanged()
{
    if (m_hub && !m_closed)
        m_hub->resetCacheNotice();
}

void WorkspaceOffline::close()
{
    if (m_closed)
        return;
    // Set before the hub is looked at, so the destructor's call after an explicit close returns
    // early even when there was no hub.
    m_closed = true;
    disconnect(m_listening);
    // The QPointer is also null once the hub has been destroyed, so a workspace that outlives it
    // skips the engine.
    if (!m_hub)
        return;
    m_hub->engine().clearActiveCompany(m_token);
    m_hub->resetCacheNotice();
}

bool WorkspaceOffline::afterLoad(const Company& company, const std::optional<FiscalYear>& fiscalYear, bool demoMode,
                                 bool keptOffline)
{
    OfflineHub* hub = m_hub.data();
    if (!hub || m_closed)
        return false;
    BackgroundDownloadInputs in;
    in.online = hub->engine().online();
    in.demoMode = demoMode;
    in.keptOffline = keptOffline;
    in.running = hub->prefetcher().isRunning(company.token());
    in.stale = hub->prefetcher().isStale(company.token());
    if (!startsBackgroundDownload(in))
        return false;
    // Not awaited: the workspace goes on while the dossier downloads; the hub outlives it.
    launch(downloadCompanyForOffline(*hub, company, fiscalYear, false), u"offline download"_s);
    // True means launched, not finished.
    return true;
}

} // namespace kv::workspace
