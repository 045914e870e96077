#pragma once
// The public address this computer reaches the service from, and its country: a
// what-is-my-IPv4 service, then a geolocation service (at its root when the first gave no
// IPv4, so that it locates the request itself, IPv6 included). One lookup per session; the
// callers wait for its end, each only while the widget it named lives. Both addresses are
// build settings (https; empty: off); a failure of either is silent.
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QCoro/QCoroTask>

class QNetworkAccessManager;

namespace kv {

class Session;

class IpLocation {
public:
    struct Services {
        QUrl ipv4;                 // answers {"ip": "..."} to ?format=json
        QUrl geo;                  // answers {"success", "ip", "country_code"} under its root + the address
        bool loopbackHttp = false; // the test service
    };
    // The build's addresses; the test build's lie on the loopback service's root.
    static Services builtIn(const QString& serviceRoot);

    explicit IpLocation(Services services);
    ~IpLocation();

    // The session's own, made on first use with the build's addresses.
    static IpLocation& of(Session& session, const QString& serviceRoot);

    // Starts the lookup the first time. Once the address is known, returns without keeping
    // the listener (the caller reads the values); otherwise `listener` is called once when
    // the lookup ends, unless `owner` has gone by then.
    void ensureLoaded(QObject* owner, std::function<void()> listener);

    const std::optional<QString>& ip() const { return m_ip; }
    const std::optional<QString>& countryCode() const { return m_countryCode; }

private:
    QCoro::Task<void> lookUp();
    bool allowed(const QUrl& url) const;

    Services m_services;
    std::unique_ptr<QNetworkAccessManager> m_network;
    bool m_started = false;
    std::optional<QString> m_ip;
    std::optional<QString> m_countryCode;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> m_listeners;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace kv
