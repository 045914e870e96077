#include "security/keyring_watch.h"

#include <QDBusConnection>

#include "security/secure_vault.h"

namespace kv {

using namespace Qt::StringLiterals;

KeyringWatch::KeyringWatch(QObject* parent) : QObject(parent)
{
    // The interface test runner keeps the vault off: nothing to watch for.
    if (!SecureVault::supported())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    const QString service = u"org.freedesktop.secrets"_s;
    const QString secrets = u"org.freedesktop.Secret.Service"_s;
    // The service's own signals name the collection; a collection's "Locked" property changes
    // through the properties interface on the collection's path (any path of the service).
    bool any = false;
    for (const QString& name : {u"CollectionCreated"_s, u"CollectionChanged"_s})
        any |= bus.connect(service, u"/org/freedesktop/secrets"_s, secrets, name, this, SLOT(onServiceSignal()));
    any |= bus.connect(service, QString(), u"org.freedesktop.DBus.Properties"_s, u"PropertiesChanged"_s, this,
                       SLOT(onServiceSignal()));
    m_watching = any;
}

void KeyringWatch::onServiceSignal() { Q_EMIT changed(); }

} // namespace kv
