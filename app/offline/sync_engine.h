#pragma once
// Brings the offline layer and the service back into step, dossier by dossier: a run pushes
// the queued changes, settles each by the service's verdict, pulls the changes made
// elsewhere into the cache and lists the conflicts that wait for the user. It also keeps
// track of whether the service can be reached, retries failed runs with a growing delay and
// keeps a short log of runs per user scope.
#include <QDateTime>
#include <QObject>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/json_read.h"

namespace kv {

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
    QString company;
    QString resource;
    std::optional<std::int64_t> conflictId;
    std::optional<std::int64_t> subjectId;
    std::optional<QString> label;
    std::optional<QString> clientMutationId;
    std::vector<ConflictField> fields;
    Json serverData = Json::object();
    std::optional<std::int64_t> serverVersion;

    static SyncConflict fromMutation(const PendingMutation& entry);
    static SyncConflict fromServer(const QString& company, const Json& object);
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
    // Asks the service whether it answers; gives online() afterwards.
    QCoro::Task<bool> probe();
    void reportReachable();
    void reportUnreachable();

    bool online() const { return m_online; }
    bool syncing() const { return m_syncing; }
    const std::optional<QDateTime>& lastSyncAt() const { return m_lastSyncAt; }
    void setLastSyncAt(std::optional<QDateTime> at) { m_lastSyncAt = std::move(at); }
    const std::optional<QString>& lastError() const { return m_lastError; }

    // The dossier open in the workspace: always part of a run.
    const std::optional<QString>& activeCompany() const { return m_activeCompany; }
    void setActiveCompany(std::optional<QString> token) { m_activeCompany = std::move(token); }
    // Clears the open dossier when it is still this one.
    void clearActiveCompany(const QString& token);

    // --- conflicts
    const std::vector<SyncConflict>& conflicts() const { return m_conflicts; }
    QCoro::Task<void> resolveConflict(SyncConflict conflict, QString choice, std::optional<Json> data = std::nullopt);
    QCoro::Task<void> discard(std::shared_ptr<PendingMutation> entry);
    QCoro::Task<void> retry(std::shared_ptr<PendingMutation> entry);

    // --- log, newest first
    std::vector<SyncLogEntry> log() const;

Q_SIGNALS:
    void onlineChanged(bool online);
    void conflictsChanged();

private:
    OfflineHub& m_hub;
    bool m_online = true;
    bool m_syncing = false;
    bool m_rerun = false;
    int m_failures = 0;
    std::optional<QDateTime> m_lastSyncAt;
    std::optional<QString> m_lastError;
    std::optional<QString> m_activeCompany;
    std::vector<SyncConflict> m_conflicts;
    std::map<QString, std::vector<SyncConflict>> m_serverConflicts;
};

} // namespace kv
