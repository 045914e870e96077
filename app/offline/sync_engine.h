#pragma once
// Brings the offline layer and the service back into step, dossier by dossier: a run pushes
// the queued changes, settles each by the service's verdict, pulls the changes made
// elsewhere into the cache and lists the conflicts that wait for the user. It also keeps
// track of whether the service can be reached, retries failed runs with a growing delay and
// keeps a short log of runs per user scope.
#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/dossier_token.h"
#include "models/json_read.h"
#include "services/http/http_client.h"

namespace kv {

class Gate;
class OfflineHub;
struct PendingMutation;

// One line of the sync log.
struct SyncLogEntry {
    QDateTime at;
    std::optional<QString> company; // none on the line of a failed run
    int pushed = 0;
    int applied = 0;
    int conflicts = 0;
    int rejected = 0;
    int pulled = 0;
    std::optional<QString> error;

    Json toJson() const;
    static SyncLogEntry fromJson(const Json& json, const QDateTime& now);
};

struct ConflictField {
    QString field;
    QString label;
    Json server;
    Json client;
};

struct SyncConflict {
    DossierToken company;
    QString resource;
    std::optional<std::int64_t> conflictId;
    std::optional<std::int64_t> subjectId;
    std::optional<QString> label;
    std::optional<QString> clientMutationId;
    std::vector<ConflictField> fields;
    Json serverData = Json::object();
    std::optional<std::int64_t> serverVersion;

    static SyncConflict fromMutation(const PendingMutation& entry);
    static SyncConflict fromServer(const DossierToken& company, const Json& object);
    static SyncConflict fromServer(const DossierToken& company, const JsonView& object);
};

class SyncEngine : public QObject {
    Q_OBJECT
public:
    explicit SyncEngine(OfflineHub& hub);
    ~SyncEngine() override;

    // Rebuilds the conflict list, starts the periodic run and a first full run.
    void start();
    // One run; never fails to the caller. A call during a run asks for one more full run.
    QCoro::Task<void> syncNow(bool all = true);
    // Ends the engine's work before its hub goes: no run, timer or retry starts any more,
    // and the run under way is awaited. The application's hub never stops; tests' hubs do.
    QCoro::Task<void> stop();
    // While nobody is signed in the service refuses every run, so the engine rests: no run,
    // periodic run, retry or probe goes out, and a run under way at that moment ends without
    // a retry. Resuming starts the schedule afresh with a first run (once started).
    void suspend();
    void resume();
    bool suspended() const { return m_suspended; }
    // Asks the service whether it answers; gives online() afterwards.
    QCoro::Task<bool> probe();
    void reportReachable();
    void reportUnreachable();

    bool online() const { return m_online; }
    bool syncing() const { return m_syncing; }
    const std::optional<QDateTime>& lastSyncAt() const { return m_lastSyncAt; }
    void setLastSyncAt(std::optional<QDateTime> at) { m_lastSyncAt = std::move(at); }
    // The local data was brought up to date with the service now (the end of a run, or of a
    // dossier's complete download): the last synchronisation of the user's `scope` is now.
    void recordSynchronised(const QString& scope);
    // The signed-in user is gone (or another came): the last run's error, the dossier they had
    // open and the service's conflicts read for them go too.
    void forgetUser();
    const std::optional<QString>& lastError() const { return m_lastError; }

    // The dossier open in the workspace: always part of a run.
    const std::optional<DossierToken>& activeCompany() const { return m_activeCompany; }
    void setActiveCompany(std::optional<DossierToken> token) { m_activeCompany = std::move(token); }
    // Clears the open dossier when it is still this one.
    void clearActiveCompany(const DossierToken& token);

    // --- conflicts
    const std::vector<SyncConflict>& conflicts() const { return m_conflicts; }
    QCoro::Task<void> resolveConflict(SyncConflict conflict, QString choice, std::optional<Json> data = std::nullopt);
    // What became of a change the user dropped.
    enum class DiscardResult {
        Discarded, // taken out of the outbox; the service never applied it
        Sent,      // its push was under way and the service applied it: nothing left to drop
    };
    // Drops a change; when its push is under way, first waits for the service's verdict.
    QCoro::Task<DiscardResult> discard(std::shared_ptr<PendingMutation> entry);
    QCoro::Task<void> retry(std::shared_ptr<PendingMutation> entry);
    // Completes once the change is not part of a push under way (at once when it is not).
    QCoro::Task<void> settled(QString clientMutationId);

    // --- log, newest first
    std::vector<SyncLogEntry> log() const;

Q_SIGNALS:
    void onlineChanged(bool online);
    void runEnded();
    void conflictsChanged();

private:
    struct Gone {}; // thrown through a run whose engine was destroyed while it waited

    QCoro::Task<void> runVisits(bool all);
    QCoro::Task<SyncLogEntry> push(QString scope, DossierToken token);
    // The results of the changes answered, in order; a failure that ends the replay is
    // left in `failure` with the results gathered before it.
    QCoro::Task<std::vector<Json>> replay(std::vector<std::shared_ptr<PendingMutation>> batch,
                                          std::exception_ptr* failure);
    QCoro::Task<void> applied(DossierToken token, std::shared_ptr<PendingMutation> entry, Json result);
    QCoro::Task<int> pull(DossierToken token);
    QCoro::Task<void> loadConflicts(DossierToken company);
    QCoro::Task<HttpResponse> send(HttpRequest request);
    void rebuildConflicts();
    void addLog(const SyncLogEntry& line);
    void failRun(std::exception_ptr failure);
    void scheduleRetry();
    void startPeriodic();
    void startProbing();
    void runSoon();

    OfflineHub& m_hub;
    // Shared with every waiting coroutine of this engine: false once it is destroyed.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    // Raised to cancel the coroutine that serves as the timer of the same name.
    std::uint64_t m_periodicGeneration = 0;
    std::uint64_t m_retryGeneration = 0;
    std::uint64_t m_probeGeneration = 0;
    // The changes of the batch being pushed, and what waits for their verdict.
    QSet<QString> m_inFlight;
    std::shared_ptr<Gate> m_inFlightGate;
    bool m_online = true;
    bool m_stopped = false;
    bool m_started = false;
    bool m_suspended = false;
    bool m_syncing = false;
    bool m_rerun = false;
    int m_failures = 0;
    std::optional<QDateTime> m_lastSyncAt;
    std::optional<QString> m_lastError;
    std::optional<DossierToken> m_activeCompany;
    std::vector<SyncConflict> m_conflicts;
    // In the order the dossiers were first listed.
    std::vector<std::pair<DossierToken, std::vector<SyncConflict>>> m_serverConflicts;
};

} // namespace kv
