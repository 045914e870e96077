#pragma once
// This computer's stable random identity for the service's sign-in and device features,
// kept in the keychain under "kestravon.auth_device_id"; the same for every account.
#include <QString>

#include <optional>

#include "models/json_read.h"
#include "util/async_queue.h"

#include <qcoro/qcorotask.h>

namespace kv {

class Preferences;
class SecretStore;

class DeviceIdentity {
public:
    DeviceIdentity(SecretStore& store, Preferences& prefs) : m_store(store), m_prefs(prefs) {}

    static DeviceIdentity& instance();

    // The identity; calls that overlap wait for the same resolution.
    QCoro::Task<QString> id();
    // {"device_id", "device_title", "platform"}, in this order.
    QCoro::Task<Json> params();

    // 32 random bytes from the system's secure source, URL-safe Base64 without "=" (43 characters).
    static QString generate();
    // This computer's name for people.
    static QString deviceName();
    // The name made from a host name: trailing ".local", ".lan" or ".home" dropped, dashes
    // turned into blanks, trimmed; "linux" when nothing remains.
    static QString deviceNameFrom(const QString& hostName);

private:
    SecretStore& m_store;
    Preferences& m_prefs;
    AsyncQueue m_resolving;
    std::optional<QString> m_id;
};

} // namespace kv
