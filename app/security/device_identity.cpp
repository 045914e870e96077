#include "security/device_identity.h"

#include <QRandomGenerator>
#include <QSysInfo>

#include <array>

#include "security/secret_store.h"
#include "security/secure_vault.h"
#include "security/session_context.h"
#include "util/preferences.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {
const QString kKey = u"kestravon.auth_device_id"_s;
}

DeviceIdentity& DeviceIdentity::instance()
{
    static DeviceIdentity identity(SecureVault::instance(), Preferences::shared());
    return identity;
}

QString DeviceIdentity::generate()
{
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char*>(words.data()), 32);
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString DeviceIdentity::deviceNameFrom(const QString& hostName)
{
    QString name = hostName.trimmed();
    for (const QString& suffix : {u".local"_s, u".lan"_s, u".home"_s}) {
        if (name.endsWith(suffix, Qt::CaseInsensitive)) {
            name.chop(suffix.size());
            break;
        }
    }
    name.replace(u'-', u' ');
    name = name.trimmed();
    return name.isEmpty() ? u"linux"_s : name;
}

QString DeviceIdentity::deviceName() { return deviceNameFrom(QSysInfo::machineHostName()); }

QCoro::Task<QString> DeviceIdentity::id()
{
    if (m_id)
        co_return QString(*m_id); // a copy: returning the member itself would move it out
    co_await m_resolving.acquire();
    if (!m_id) {
        // A keychain that failed or did not answer may still hold this computer's identity:
        // nothing is written over it then, and whatever is found or made serves this run only,
        // else the computer would come back to the service as a new, untrusted device.
        const SecretRead read = co_await m_store.readChecked(kKey);
        const bool reachable = read.status != SecretRead::Status::Failed;
        std::optional<QString> found;
        if (read.status == SecretRead::Status::Found && !read.value.isEmpty())
            found = read.value;
        if (!found) {
            if (auto legacy = m_prefs.string(kKey); legacy && !legacy->isEmpty()) {
                found = legacy;
                if (reachable) {
                    const bool moved = co_await m_store.write(kKey, *legacy);
                    if (moved)
                        m_prefs.remove(kKey);
                }
            }
        }
        if (!found) {
            found = generate();
            // When the keychain refuses, the identity serves this run only.
            if (reachable)
                co_await m_store.write(kKey, *found);
        }
        m_id = found;
    }
    m_resolving.release();
    co_return QString(*m_id);
}

QCoro::Task<Json> DeviceIdentity::params()
{
    const QString identity = co_await id();
    Json p = Json::object();
    p["device_id"] = identity.toStdString();
    p["device_title"] = deviceName().toStdString();
    p["platform"] = SessionContext::platform().toStdString();
    co_return p;
}

} // namespace kv
