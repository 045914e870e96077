#pragma once
// What the dossier workspace owes the offline layer while a dossier is open: the sync engine
// knows which dossier is open, the notice of data shown from the cache starts afresh with each
// view, the current view is rebuilt when the local data changed under it, and a dossier kept
// offline whose download is stale starts downloading in the background once it is loaded.
//
// Without an offline hub (its start-up failed) every call here does nothing.
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

#include "models/company.h"

namespace kv {
class OfflineHub;
}

namespace kv::workspace {

// What decides whether opening a dossier starts its background download.
struct BackgroundDownloadInputs {
    bool online = false;     // the sync engine reaches the service
    bool demoMode = false;   // a demonstration runs
    bool keptOffline = true; // the dossier's "available offline" preference
    bool running = false;    // a download of it is under way
    bool stale = false;      // its offline copy is stale
};
bool startsBackgroundDownload(const BackgroundDownloadInputs& in);

class WorkspaceOffline : public QObject {
    Q_OBJECT
public:
    // Tells the engine the dossier is open, resets the cache notice and calls
    // onLocalDataChanged whenever the hub's local data version changes.
    WorkspaceOffline(OfflineHub* hub, DossierToken token, std::function<void()> onLocalDataChanged,
                     QObject* parent = nullptr);
    // Closes, when close() was not called.
    ~WorkspaceOffline() override;

    // The workspace shows another tab: the cache notice starts afresh.
    void tabChanged();
    // Stops listening, clears the open dossier of the engine when it is still this one and
    // resets the cache notice. Once.
    void close();
    // After the dossier loaded: starts its background download for the fiscal year shown,
    // without waiting for it, when the inputs say so. Answers whether it started one.
    bool afterLoad(const Company& company, const std::optional<FiscalYear>& fiscalYear, bool demoMode,
                   bool keptOffline);

private:
    QPointer<OfflineHub> m_hub;
    DossierToken m_token;
    QMetaObject::Connection m_listening;
    bool m_closed = false;
};

} // namespace kv::workspace
