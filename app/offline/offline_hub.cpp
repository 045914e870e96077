#include "offline/offline_hub.h"

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QNetworkInformation>
#include <QPointer>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QUuid>

#include "offline/local_store.h"
#include "offline/offline_cache.h"
#include "offline/offline_interceptor.h"
#include "offline/optimistic.h"
#include "offline/outbox.h"
#include "offline/prefetch.h"
#include "offline/sync_engine.h"
#include "security/device_identity.h"
#include "security/keyring_watch.h"
#include "security/secure_vault.h"
#include "services/api_client.h"
#include "services/http/http_client.h"
#include "util/async.h"
#include "util/preferences.h"

namespace kv {

namespace {

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcHub, "kv.offline.hub")

const QString kSessionKey = u"session"_s;

QString lastSyncKey(const QString& scope) { return u"last_sync_at|"_s + scope; }

} // namespace

const QString OfflineHub::kDeviceIdKey = u"kestravon.device_id"_s;

QString OfflineHub::storeFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/kestravon_offline"_s;
}

QString OfflineHub::newId()
{
    // Version 4 from the system's secure random source, lower case, no braces.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString OfflineHub::generateId(const std::array<std::uint8_t, 16>& random)
{
    std::array<std::uint8_t, 16> bytes = random;
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    QString hex;
    hex.reserve(36);
    static constexpr char digits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            hex += u'-';
        hex += QLatin1Char(digits[bytes[i] >> 4]);
        hex += QLatin1Char(digits[bytes[i] & 0x0F]);
    }
    return hex;
}

QCoro::Task<OfflineHub*> OfflineHub::bootstrap(Preferences& preferences, OfflineContracts contracts)
{
    LocalStoreOptions options;
    options.folder = storeFolder();
    options.secrets = &SecureVault::instance();
    options.preferences = &preferences;
    std::shared_ptr<LocalStore> store = co_await LocalStore::bootstrap(options);

    const QString deviceId = deviceIdOf(preferences);
    // Lives as long as the process and is never destroyed: the downloads, runs and requests
    // of the offline layer still waiting when the program ends would otherwise resume inside
    // its destructor. Every write has reached the disk when its call completed.
    auto* hub = new OfflineHub(std::move(store), deviceId, std::move(contracts), {}, nullptr);
    hub->followSystemReachability();
    hub->followKeyring();
    co_return hub;
}

QString OfflineHub::deviceIdOf(Preferences& preferences)
{
    QString deviceId = preferences.string(kDeviceIdKey).value_or(QString());
    if (deviceId.isEmpty()) {
        std::array<std::uint8_t, 16> bytes{};
        for (std::uint8_t& byte : bytes)
            byte = static_cast<std::uint8_t>(QRandomGenerator::system()->bounded(256));
        deviceId = generateId(bytes);
        preferences.setString(kDeviceIdKey, deviceId);
    }
    return deviceId;
}

OfflineHub::OfflineHub(std::shared_ptr<LocalStore> store, QString deviceId, OfflineContracts contracts,
                       OfflineTime time, QObject* parent)
    : QObject(parent), m_store(std::move(store)), m_contracts(std::move(contracts)), m_deviceId(std::move(deviceId)),
      m_deviceName(DeviceIdentity::deviceName()), m_now(std::move(time.now)),
      m_sleep(time.sleep ? std::move(time.sleep) : qtSleep()), m_scope(u"anon"_s)
{
    m_outbox = std::make_unique<Outbox>(m_store, m_contracts, m_now);
    m_cache = std::make_unique<OfflineCache>(
        m_store, m_contracts, [this] { return m_scope; }, m_now);
    m_optimistic = std::make_unique<OptimisticBuilder>(*this);
    m_engine = std::make_unique<SyncEngine>(*this);
    m_prefetcher = std::make_unique<OfflinePrefetcher>(*this);
    m_scope = storedScope();
    loadLastSyncAt();
    connect(m_outbox.get(), &Outbox::changed, this, &OfflineHub::refreshStatus);
    refreshStatus();
    // The hub outlives the event loop, its store must not: closing it writes its log back,
    // so the next start opens a database rather than replaying a log of the whole session.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { m_store->close(); });
}

OfflineHub::~OfflineHub() = default;

QDateTime OfflineHub::now() const { return m_now ? m_now() : QDateTime::currentDateTimeUtc(); }

void OfflineHub::attach(HttpClient& client)
{
    if (m_client)
        return;
    m_client = &client;
    client.addInterceptor(std::make_shared<OfflineInterceptor>(*this));
    m_engine->start();
}

void OfflineHub::attachClient(ApiClient& client)
{
    followClient(client);
    if (client.httpClient())
        attach(*client.httpClient());
}

void OfflineHub::followClient(ApiClient& client)
{
    client.setOffline(this);
    // The signed-in user's data comes into use as soon as the user is known; a sign-out
    // keeps the scope (nothing is shown without a session), the next user's sign-in moves it.
    connect(&client, &ApiClient::userChanged, this, [this, api = QPointer<ApiClient>(&client)] {
        if (!api || !api->user())
            return;
        launch(setSessionUser(QString::number(api->user()->id)), u"offline scope"_s);
    });
    if (client.user())
        launch(setSessionUser(QString::number(client.user()->id)), u"offline scope"_s);
    // The engine works for a signed-in user: a sign-out (or an expired session) rests it, and
    // the next sign-in starts it again. Followed before the engine starts, so that a start
    // without a session sends nothing.
    const auto followSignIn = [this, api = QPointer<ApiClient>(&client)] {
        if (!api)
            return;
        if (api->loggedIn().value()) {
            // A sign-in needs the keyring open (its token is kept there): a store still waiting
            // for its key may have it now.
            if (m_store->waitsForKey())
                launch(openWaitingStore(), u"offline store"_s);
            m_engine->resume();
        } else {
            m_engine->suspend();
            forgetUser();
        }
    };
    connect(&client.loggedIn(), &NotifierBase::changed, this, followSignIn);
    followSignIn();
}

void OfflineHub::followSystemReachability()
{
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return;
    QNetworkInformation* info = QNetworkInformation::instance();
    if (!info)
        return;
    applyReachability(info->reachability() == QNetworkInformation::Reachability::Disconnected, true);
    connect(info, &QNetworkInformation::reachabilityChanged, this,
            [this](QNetworkInformation::Reachability reachability) {
                applyReachability(reachability == QNetworkInformation::Reachability::Disconnected, false);
            });
}

void OfflineHub::applyReachability(bool noNetwork, bool firstCheck)
{
    if (noNetwork) {
        m_engine->reportUnreachable();
        return;
    }
    if (!firstCheck)
        launch(m_engine->probe(), u"offline probe"_s);
}

QCoro::Task<void> OfflineHub::setSessionUser(std::optional<QString> userId)
{
    if (m_scopeBeforeDemo)
        co_return;
    if (userId && userId->isEmpty())
        userId.reset();
    const QString scope = userId.value_or(u"anon"_s);
    m_scopeChosen = true;
    if (scope == m_scope)
        co_return;
    m_scope = scope;
    forgetUser();
    writeSessionScope(scope);
    loadLastSyncAt();
    Q_EMIT scopeChanged(m_scope);
    refreshStatus();
    co_await m_store->flush();
}

QString OfflineHub::storedScope() const
{
    if (const std::optional<Json> session = m_store->readMeta(kSessionKey); session && session->is_object()) {
        const auto it = session->find("user_id");
        if (it != session->end() && !it->is_null())
            return it->is_string() ? QString::fromStdString(it->get<std::string>()) : json::textOf(&*it);
    }
    return u"anon"_s;
}

void OfflineHub::writeSessionScope(const QString& scope)
{
    if (scope == u"anon"_s) {
        m_store->writeMeta(kSessionKey, std::nullopt);
        return;
    }
    Json session = Json::object();
    session["user_id"] = scope.toStdString();
    m_store->writeMeta(kSessionKey, session);
}

// ---- a store that waits for its key

QCoro::Task<bool> OfflineHub::openWaitingStore()
{
    if (!m_store->waitsForKey() || m_openingStore)
        co_return m_store->available();
    m_openingStore = true;
    QPointer<OfflineHub> self(this);
    // Held for the try: the store must outlive it whatever becomes of the hub.
    const std::shared_ptr<LocalStore> store = m_store;
    const bool opened = co_await store->openWithKey();
    if (!self)
        co_return opened;
    m_openingStore = false;
    if (opened)
        adoptOpenedStore();
    else
        refreshStatus(); // it may no longer wait (closed for another cause)
    co_return opened;
}

void OfflineHub::adoptOpenedStore()
{
    m_outbox->reload();
    m_cache->forgetDirtyMarks();
    // A user signed in while the store was closed keeps their scope, now written as a
    // sign-in writes it; before any, the stored session's user is the scope, as at a start.
    const QString stored = storedScope();
    if (m_scopeChosen) {
        writeSessionScope(m_scopeBeforeDemo.value_or(m_scope));
    } else if (m_scopeBeforeDemo) {
        m_scopeBeforeDemo = stored;
    } else if (stored != m_scope) {
        m_scope = stored;
        Q_EMIT scopeChanged(m_scope);
    }
    loadLastSyncAt();
    if (m_keyringWatch)
        m_keyringWatch->deleteLater();
    qCInfo(lcHub) << "the offline store opened once the keyring gave its key";
    refreshStatus();
    bumpLocalDataVersion();
    Q_EMIT storeOpened();
    // What waited in the store goes out now rather than at the next periodic run.
    launch(m_engine->syncNow(true), u"offline sync"_s);
}

void OfflineHub::followKeyring()
{
    // Only a store that waits has anything to hear; the watch goes once it opens.
    if (!m_store->waitsForKey() || m_keyringWatch)
        return;
    auto* watch = new KeyringWatch(this);
    m_keyringWatch = watch;
    connect(watch, &KeyringWatch::changed, this, [this] {
        if (m_store->waitsForKey())
            launch(openWaitingStore(), u"offline store"_s);
    });
}

void OfflineHub::loadLastSyncAt()
{
    std::optional<QDateTime> at;
    if (const std::optional<Json> stored = m_store->readMeta(lastSyncKey(m_scope)); stored && stored->is_string()) {
        const QDateTime parsed =
            QDateTime::fromString(QString::fromStdString(stored->get<std::string>()), Qt::ISODateWithMs);
        if (parsed.isValid())
            at = parsed.toUTC();
    }
    m_engine->setLastSyncAt(at);
}

// ---- status

void OfflineHub::refreshStatus()
{
    SyncSnapshot next;
    for (const Outbox::Change& change : m_outbox->forUser(m_scope)) {
        if (change->isPending())
            ++next.pending;
        else if (change->isRejected())
            ++next.rejected;
    }
    next.online = m_engine->online();
    next.syncing = m_engine->syncing();
    next.conflicts = static_cast<int>(m_engine->conflicts().size());
    next.lastSyncAt = m_engine->lastSyncAt();
    next.lastError = m_engine->lastError();
    next.storeAvailable = m_store->available();
    next.storeWaitsForKey = m_store->waitsForKey();
    const bool back = next.online && !m_status.online;
    m_status = std::move(next);
    // The service answers again: what was shown from the cache "offline" is no longer so, and
    // the next answers come from it.
    if (back)
        resetCacheNotice();
    Q_EMIT statusChanged(m_status);
}

bool OfflineHub::isOnline() const { return m_engine->online(); }

void OfflineHub::noteServedFromCache(const QDateTime& storedAt)
{
    if (m_cacheNotice && *m_cacheNotice <= storedAt)
        return;
    m_cacheNotice = storedAt;
    Q_EMIT cacheNoticeChanged();
}

void OfflineHub::resetCacheNotice()
{
    if (!m_cacheNotice)
        return;
    m_cacheNotice.reset();
    Q_EMIT cacheNoticeChanged();
}

void OfflineHub::bumpLocalDataVersion()
{
    ++m_localDataVersion;
    Q_EMIT localDataVersionChanged(m_localDataVersion);
}

QCoro::Task<void> OfflineHub::clearLocalData()
{
    co_await m_store->clearCachedData();
    resetCacheNotice();
    bumpLocalDataVersion();
    refreshStatus();
}

// ---- dossier records

QString OfflineHub::companyKey(const DossierToken& dossier) const
{
    return u"company|"_s + m_scope + u'|' + dossier.text();
}

Json OfflineHub::companyMeta(const DossierToken& dossier) const
{
    const std::optional<Json> stored = m_store->readMeta(companyKey(dossier));
    return stored && stored->is_object() ? *stored : Json::object();
}

QCoro::Task<void> OfflineHub::saveCompanyMeta(DossierToken dossier, Json fields)
{
    Json record = companyMeta(dossier);
    if (fields.is_object())
        for (auto it = fields.begin(); it != fields.end(); ++it)
            record[it.key()] = it.value();
    m_store->writeMeta(companyKey(dossier), record);
    // Done once it is written: a caller that ends with the record saved leaves no write behind.
    co_await m_store->flush();
}

QStringList OfflineHub::offlineCompanies() const
{
    const QString prefix = u"company|"_s + m_scope + u'|';
    QStringList tokens;
    for (const QString& key : m_store->metaKeys(prefix))
        tokens << key.mid(prefix.size());
    tokens.sort();
    return tokens;
}

std::optional<QDateTime> OfflineHub::prefetchedAt(const DossierToken& dossier) const
{
    const Json record = companyMeta(dossier);
    const auto it = record.find("prefetched_at");
    if (it == record.end() || !it->is_string())
        return std::nullopt;
    const QDateTime at = QDateTime::fromString(QString::fromStdString(it->get<std::string>()), Qt::ISODateWithMs);
    return at.isValid() ? std::optional<QDateTime>(at.toUTC()) : std::nullopt;
}

// ---- identity

QString OfflineHub::currentOperationId(bool renew)
{
    const QDateTime at = now();
    const bool expired = m_operationAt && renew && std::llabs(m_operationAt->msecsTo(at)) > 2000;
    if (!m_operationId || !m_operationAt || expired)
        m_operationId = newId();
    if (renew || !m_operationAt)
        m_operationAt = at;
    return *m_operationId;
}

// ---- what the client reads and writes here

std::optional<Json> OfflineHub::readMeta(const QString& key) { return m_store->readMeta(key); }

void OfflineHub::writeMeta(const QString& key, const Json& value)
{
    m_store->writeMeta(key, value.is_null() ? std::nullopt : std::optional<Json>(value));
}

QCoro::Task<std::optional<QByteArray>> OfflineHub::readFile(QString key)
{
    // The store is held for the read: the hub may go with its session meanwhile.
    const std::shared_ptr<LocalStore> store = m_store;
    std::optional<QByteArray> bytes;
    try {
        std::optional<QByteArray> read = co_await store->readFile(std::move(key));
        bytes = std::move(read);
    } catch (...) {
        bytes.reset();
    }
    co_return bytes;
}

void OfflineHub::enterDemoScope()
{
    if (m_scopeBeforeDemo)
        return;
    m_scopeBeforeDemo = m_scope;
    switchScope(u"demo"_s);
}

void OfflineHub::leaveDemoScope()
{
    if (!m_scopeBeforeDemo)
        return;
    const QString back = *m_scopeBeforeDemo;
    m_scopeBeforeDemo.reset();
    switchScope(back);
}

void OfflineHub::forgetUser()
{
    m_engine->forgetUser();
    resetCacheNotice();
    m_operationId.reset();
    m_operationAt.reset();
    refreshStatus();
}

void OfflineHub::switchScope(const QString& scope)
{
    m_scope = scope;
    loadLastSyncAt();
    resetCacheNotice();
    Q_EMIT scopeChanged(m_scope);
    refreshStatus();
}

} // namespace kv
