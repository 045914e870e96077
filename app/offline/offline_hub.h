#pragma once
// The one instance of the offline layer for this run: it opens the sealed local store at
// start-up, owns everything built on it (outbox, response cache, optimistic records, sync
// engine, prefetcher), holds the identity this installation shows the service, decides
// whose data is in use and publishes the offline status the views show.
//
// Every key of the store begins with the data scope (the signed-in user's id, "anon"
// before any sign-in, "demo" during a demonstration), so a change of user never shows one
// user's cached answers, files or pending changes to another.
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "offline/offline_contract.h"
#include "services/http/http_client.h"
#include "services/offline_access.h"
#include "util/clock.h"

namespace kv {

class ApiClient;
class LocalStore;
class OfflineCache;
class OfflinePrefetcher;
class OptimisticBuilder;
class Outbox;
class Preferences;
class SyncEngine;

// What the status controls, banners and the sync panel show.
struct SyncSnapshot {
    bool online = true;
    bool syncing = false;
    int pending = 0;
    int conflicts = 0;
    int rejected = 0;
    std::optional<QDateTime> lastSyncAt;
    std::optional<QString> lastError;
    bool storeAvailable = true;
    // The store is closed only until the keyring gives its key (storeAvailable is false).
    bool storeWaitsForKey = false;

    bool operator==(const SyncSnapshot&) const = default;
};

// Time as the offline layer reads and waits for it; tests move both themselves.
struct OfflineTime {
    Now now;        // none: the system clock
    SleepFor sleep; // none: a Qt timer
};

class OfflineHub : public QObject, public OfflineAccess {
    Q_OBJECT
public:
    static const QString kDeviceIdKey; // "kestravon.device_id"

    // Opens the store in the XDG data folder with the keychain's key; the contracts are what the
    // features registered. The start-up hands the hub to the root view, which hands it down
    // (none when this failed: every caller then works online).
    static QCoro::Task<OfflineHub*> bootstrap(Preferences& preferences, OfflineContracts contracts);
    // "kestravon_offline" in the XDG data folder.
    static QString storeFolder();
    // This installation's device id: the stored one, else a new one, stored for good.
    static QString deviceIdOf(Preferences& preferences);

    OfflineHub(std::shared_ptr<LocalStore> store, QString deviceId, OfflineContracts contracts, OfflineTime time = {},
               QObject* parent = nullptr);
    ~OfflineHub() override;

    LocalStore& store() const { return *m_store; }
    // What the features declared: their downloads, queued writes and optimistic records.
    const OfflineContracts& contracts() const { return m_contracts; }
    const std::shared_ptr<LocalStore>& sharedStore() const { return m_store; }
    Outbox& outbox() const { return *m_outbox; }
    OfflineCache& cache() const { return *m_cache; }
    OptimisticBuilder& optimistic() const { return *m_optimistic; }
    SyncEngine& engine() const { return *m_engine; }
    OfflinePrefetcher& prefetcher() const { return *m_prefetcher; }
    // The HTTP client the request hook was attached to; none before attach().
    HttpClient* client() const { return m_client.data(); }

    const QString& deviceId() const { return m_deviceId; }
    const QString& deviceName() const { return m_deviceName; }
    QString platform() const { return QStringLiteral("macos"); }
    const QString& userScope() const { return m_scope; }

    QDateTime now() const;
    const SleepFor& sleep() const { return m_sleep; }
    const Now& clock() const { return m_now; }

    // --- wiring
    // Appends the offline request hook last on the client and starts the sync engine. Once.
    void attach(HttpClient& client);
    // Lets the client's calls keep their download names here, follows its signed-in user
    // and attaches the hook to its HTTP client.
    void attachClient(ApiClient& client);
    // The first two without the third: the hub follows the client's user (whose data is in use,
    // what goes when they do) without the request hook or the engine.
    void followClient(ApiClient& client);
    // The client background work (downloads, the engine) goes through, without installing
    // the request hook or starting the engine: for tests that drive one component alone.
    void useClientForTesting(HttpClient* client) { m_client = client; }

    // --- a store that waits for its key
    // Opens the store where it stayed closed for want of its key (a keyring locked at start),
    // once the keychain gives it: asked at each sign-in (which the keyring must be open for)
    // and whenever the desktop's Secret Service tells of a change to its collections
    // (followKeyring), never on a timer. Once open, the pending changes stored there are
    // queued again, the cache serves, the scope of a user signed in meanwhile is kept and the
    // views reload. Does nothing while the store is open or closed for another cause.
    QCoro::Task<bool> openWaitingStore();
    // The Secret Service's signals that its collections changed (one unlocked) ask the store to
    // open while it waits; a desktop without the service sends none, and the sign-in (or the
    // sync panel's "synchronise now") alone asks. Nothing is followed for a store not waiting.
    void followKeyring();

    // --- reachability
    // Follows the system's reachability notifier for the rest of the run when a backend of
    // it loads; without one (a container, a desktop without a network manager) the sync
    // engine's own probe alone decides whether the service can be reached.
    void followSystemReachability();
    // What the notifier reported. At the first check only "no network" counts; later, a
    // change to no network marks the service unreachable at once, and any other change asks
    // the engine to probe (a network that came back does not mean the service answers).
    void applyReachability(bool noNetwork, bool firstCheck);

    // --- scope
    // After a sign-in or a loaded session user: that user's data comes into use (none:
    // "anon"). Ignored while a demonstration runs.
    QCoro::Task<void> setSessionUser(std::optional<QString> userId);

    // --- status
    void refreshStatus();
    const SyncSnapshot& status() const { return m_status; }
    bool isOnline() const;
    // The oldest storage time of cached answers shown while the service was unreachable.
    void noteServedFromCache(const QDateTime& storedAt);
    void resetCacheNotice();
    const std::optional<QDateTime>& cacheNotice() const { return m_cacheNotice; }
    // Raised whenever local data changed under the views.
    int localDataVersion() const { return m_localDataVersion; }
    void bumpLocalDataVersion();
    // Empties cached answers and files (keeps pending changes).
    QCoro::Task<void> clearLocalData();

    // --- dossier offline records ("company|" scope "|" token)
    QString companyKey(const DossierToken& dossier) const;
    Json companyMeta(const DossierToken& dossier) const;
    // Merges the fields over the record and stores it.
    QCoro::Task<void> saveCompanyMeta(DossierToken dossier, Json fields);
    // The tokens of the dossiers that have a record, as the keys keep them.
    QStringList offlineCompanies() const;
    std::optional<QDateTime> prefetchedAt(const DossierToken& dossier) const;

    // --- identity
    // A random version-4 UUID in lower case.
    static QString newId();
    // The UUID layout of 16 random bytes.
    static QString generateId(const std::array<std::uint8_t, 16>& bytes);
    // Writes at most 2 s apart, and the reads between them, share one operation id.
    QString currentOperationId(bool renew);

    // OfflineAccess
    std::optional<Json> readMeta(const QString& key) override;
    void writeMeta(const QString& key, const Json& value) override;
    void enterDemoScope() override;
    void leaveDemoScope() override;
    QCoro::Task<std::optional<QByteArray>> readFile(QString key) override;

Q_SIGNALS:
    void scopeChanged(const QString& scope);
    void statusChanged(const kv::SyncSnapshot& status);
    void cacheNoticeChanged();
    void localDataVersionChanged(int version);
    // The store that waited for its key opened.
    void storeOpened();

private:
    void switchScope(const QString& scope);
    // What the hub and its engine hold in memory for the signed-in user (the cache notice, the
    // operation id, the last error, the service's conflicts) goes when the user does; what is
    // stored stays under their scope for their next sign-in.
    void forgetUser();
    void loadLastSyncAt();
    // The stored session's user, "anon" when none.
    QString storedScope() const;
    void writeSessionScope(const QString& scope);
    // What the hub and its parts read of the store when it was made, read again from the store
    // that opened since.
    void adoptOpenedStore();

    std::shared_ptr<LocalStore> m_store;
    OfflineContracts m_contracts;
    QString m_deviceId;
    QString m_deviceName;
    Now m_now;
    SleepFor m_sleep;
    std::unique_ptr<Outbox> m_outbox;
    std::unique_ptr<OfflineCache> m_cache;
    std::unique_ptr<OptimisticBuilder> m_optimistic;
    std::unique_ptr<SyncEngine> m_engine;
    std::unique_ptr<OfflinePrefetcher> m_prefetcher;
    QPointer<HttpClient> m_client;
    QString m_scope;
    std::optional<QString> m_scopeBeforeDemo;
    // A user's scope was set (by a sign-in or a loaded session), not read from the store.
    bool m_scopeChosen = false;
    bool m_openingStore = false;
    QPointer<QObject> m_keyringWatch;
    SyncSnapshot m_status;
    std::optional<QDateTime> m_cacheNotice;
    int m_localDataVersion = 0;
    std::optional<QString> m_operationId;
    std::optional<QDateTime> m_operationAt;
};

} // namespace kv
