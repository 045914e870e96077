#pragma once
// The one instance of the offline layer for this run: it opens the sealed local store at
// start-up, owns the outbox and the response cache built on it, and decides whose data is in
// use. Every key of the store begins with the data scope (the signed-in user's id, "anon"
// before any sign-in, "demo" during a demonstration), so a change of user never shows one
// user's cached answers, files or pending changes to another.
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "services/offline_access.h"
#include "util/clock.h"

namespace kv {

class ApiClient;
class LocalStore;
class OfflineCache;
class Outbox;
class Preferences;
class SecretStore;

class OfflineHub : public QObject, public OfflineAccess {
    Q_OBJECT
public:
    static const QString kDeviceIdKey; // "kestravon.device_id"

    // Opens the store in the XDG data folder with the keychain's key and sets instance().
    static QCoro::Task<OfflineHub*> bootstrap(Preferences& preferences);
    // The hub of this run, none when its start-up failed (every caller then works online).
    static OfflineHub* instance();
    // "kestravon_offline" in the XDG data folder.
    static QString storeFolder();

    OfflineHub(std::shared_ptr<LocalStore> store, QString deviceId, Now now = {}, QObject* parent = nullptr);
    ~OfflineHub() override;

    LocalStore& store() const { return *m_store; }
    Outbox& outbox() const { return *m_outbox; }
    OfflineCache& cache() const { return *m_cache; }
    const QString& deviceId() const { return m_deviceId; }
    const QString& userScope() const { return m_scope; }

    // After a sign-in or a loaded session user: that user's data comes into use (none:
    // "anon"). Ignored while a demonstration runs.
    QCoro::Task<void> setSessionUser(std::optional<QString> userId);

    // Lets the client's calls keep their download names here and follows its signed-in user.
    void attachClient(ApiClient& client);

    // OfflineAccess
    std::optional<Json> readMeta(const QString& key) override;
    void writeMeta(const QString& key, const Json& value) override;
    void enterDemoScope() override;
    void leaveDemoScope() override;

    // A random version-4 UUID in lower case.
    static QString newId();

Q_SIGNALS:
    void scopeChanged(const QString& scope);

private:
    void switchScope(const QString& scope);

    std::shared_ptr<LocalStore> m_store;
    QString m_deviceId;
    Now m_now;
    std::unique_ptr<Outbox> m_outbox;
    std::unique_ptr<OfflineCache> m_cache;
    QString m_scope;
    std::optional<QString> m_scopeBeforeDemo;
};

} // namespace kv
