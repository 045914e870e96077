#pragma once
// The address of the accounting service.
//
// Chosen in this order: the environment variable KESTRAVON_API_URL (a developer and
// test override), the preference "kestravon.api_url" when the caller has one, the
// build's default address. Only https, or plain http to this machine, is accepted;
// anything else falls back to the default, with one log line.
#include <QString>
#include <QUrl>

#include <optional>

namespace kv {

// The environment variable that overrides every other source.
inline constexpr QLatin1String kServiceAddressEnvironment{"KESTRAVON_API_URL"};
// The preference that holds a user-chosen address.
inline constexpr QLatin1String kServiceAddressPreference{"kestravon.api_url"};

// Whether `url` may carry requests (and the session token): https with a host, or
// http to a loopback host (127.0.0.0/8, ::1, localhost); never with a user name,
// password, query or fragment.
bool isAcceptableServiceAddress(const QUrl& url);

// `text` as an address to use (trimmed, without trailing "/"), when it is acceptable.
std::optional<QUrl> acceptedServiceAddress(const QString& text);

// Whether `host` (as QUrl::host() gives it) names this machine.
bool isLoopbackHost(const QString& host);

// The choice itself, with every source passed in. An empty `environment` or
// `preference` counts as absent. The answer has no trailing "/" in its path, so that
// "/v1/..." can be appended; it is empty when even `buildDefault` is refused.
QUrl chooseServiceAddress(const QString& environment, const std::optional<QString>& preference,
                          const QString& buildDefault);

// The service address for this process: the environment, then `preference`, then
// the build setting KV_DEFAULT_API_URL.
QUrl serviceAddress(const std::optional<QString>& preference = std::nullopt);

// The build's default address (the build setting KV_DEFAULT_API_URL), unchecked.
QString defaultServiceAddress();
// The service's web application, where members sign in (the build setting KV_WEB_APP_URL).
QString defaultWebAppAddress();

// `base` with `path` (which begins with "/") appended to its path.
QUrl serviceEndpoint(const QUrl& base, const QString& path);

} // namespace kv
