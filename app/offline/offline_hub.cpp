#include "offline/offline_hub.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QStandardPaths>
#include <QUuid>

#include "offline/local_store.h"
#include "offline/offline_cache.h"
#include "offline/outbox.h"
#include "security/secure_vault.h"
#include "services/api_client.h"
#include "util/async.h"
#include "util/preferences.h"

namespace kv {

namespace {

using namespace Qt::StringLiterals;

QPointer<OfflineHub> g_instance;

const QString kSessionKey = u"session"_s;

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

QCoro::Task<OfflineHub*> OfflineHub::bootstrap(Preferences& preferences)
{
    LocalStoreOptions options;
    options.folder = storeFolder();
    options.secrets = &SecureVault::instance();
    options.preferences = &preferences;
    std::shared_ptr<LocalStore> store = co_await LocalStore::bootstrap(options);

    QString deviceId = preferences.string(kDeviceIdKey).value_or(QString());
    if (deviceId.isEmpty()) {
        deviceId = newId();
        preferences.setString(kDeviceIdKey, deviceId);
    }
    // Lives for the run, beside the application object.
    auto* hub = new OfflineHub(std::move(store), deviceId, {}, QCoreApplication::instance());
    g_instance = hub;
    co_return hub;
}

OfflineHub* OfflineHub::instance() { return g_instance.data(); }

OfflineHub::OfflineHub(std::shared_ptr<LocalStore> store, QString deviceId, Now now, QObject* parent)
    : QObject(parent), m_store(std::move(store)), m_deviceId(std::move(deviceId)), m_now(std::move(now)),
      m_scope(u"anon"_s)
{
    m_outbox = std::make_unique<Outbox>(m_store, m_now);
    m_cache = std::make_unique<OfflineCache>(m_store, [this] { return m_scope; }, m_now);
    if (const std::optional<Json> session = m_store->readMeta(kSessionKey); session && session->is_object()) {
        const auto it = session->find("user_id");
        if (it != session->end() && !it->is_null())
            m_scope = it->is_string() ? QString::fromStdString(it->get<std::string>()) : json::textOf(&*it);
    }
}

OfflineHub::~OfflineHub()
{
    if (g_instance == this)
        g_instance = nullptr;
}

QCoro::Task<void> OfflineHub::setSessionUser(std::optional<QString> userId)
{
    if (m_scopeBeforeDemo)
        co_return;
    if (userId && userId->isEmpty())
        userId.reset();
    const QString scope = userId.value_or(u"anon"_s);
    if (scope == m_scope)
        co_return;
    m_scope = scope;
    if (userId) {
        Json session = Json::object();
        session["user_id"] = userId->toStdString();
        m_store->writeMeta(kSessionKey, session);
    } else {
        m_store->writeMeta(kSessionKey, std::nullopt);
    }
    Q_EMIT scopeChanged(m_scope);
    co_await m_store->flush();
}

void OfflineHub::attachClient(ApiClient& client)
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
}

std::optional<Json> OfflineHub::readMeta(const QString& key) { return m_store->readMeta(key); }

void OfflineHub::writeMeta(const QString& key, const Json& value)
{
    m_store->writeMeta(key, value.is_null() ? std::nullopt : std::optional<Json>(value));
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

void OfflineHub::switchScope(const QString& scope)
{
    m_scope = scope;
    Q_EMIT scopeChanged(m_scope);
}

} // namespace kv
