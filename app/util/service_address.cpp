/*
 * Decides which base address requests go to and builds endpoint addresses on top of it.
 * serviceAddress() gathers the environment's text, the caller's preference and the build's
 * default, and chooseServiceAddress() tries them in that order. A candidate text becomes a QUrl
 * through acceptedServiceAddress(), which parses strictly, applies the acceptance rules and strips
 * trailing slashes. The choice is not cached here: the environment is read again on each
 * serviceAddress() call.
 */
#include "util/service_address.h"

#include <QLoggingCategory>
#include <QStringList>

// The build's KV_DEFAULT_API_URL, written by the build into this one header that only this
// file reads: changing the address rebuilds one source, not every layer.
#include "default_service_address.h"

namespace kv {

namespace {

Q_LOGGING_CATEGORY(lcAddress, "kv.service_address")

bool isLoopbackIpv4(const QString& host)
{
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    int first = -1;
    for (const QString& part : parts) {
        if (part.isEmpty() || part.size() > 3)
            return false;
        for (const QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        const int value = part.toInt();
        if (value > 255)
            return false;
        // A parsed part is never negative, so -1 marks "none read yet" and later parts cannot
        // replace the first.
        if (first < 0)
            first = value;
    }
    return first == 127;
}

// Turns the path "/api/" into "/api" and "/" into an empty path, so that appending "/v1/..." does
// not produce a double slash.
QUrl withoutTrailingSlash(QUrl url)
{
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path);
    return url;
}

// Never the whole text: an address may carry a user name and password.
QString describe(const QString& text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return QStringLiteral("an unreadable address");
    return url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

} // namespace

bool isLoopbackHost(const QString& host)
{
    return host == QLatin1String("localhost") || host == QLatin1String("::1") || isLoopbackIpv4(host);
}

bool isAcceptableServiceAddress(const QUrl& url)
{
    // The session token goes to this address: no user name or password in it, and nothing
    // after the path that a later "/v1/..." would be appended behind.
    if (!url.isValid() || url.isRelative() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery()
        || url.hasFragment())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && isLoopbackHost(url.host());
}

std::optional<QUrl> acceptedServiceAddress(const QString& text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!isAcceptableServiceAddress(url))
        return std::nullopt;
    return withoutTrailingSlash(url);
}

QUrl chooseServiceAddress(const QString& environment, const std::optional<QString>& preference,
                          const QString& buildDefault)
{
    // Blank and refused texts both give nullopt, so the caller moves on to its next source; only a
    // refused one is logged, since a blank one just means the source is not set.
    const auto fromSource = [](const QString& text, const char* source) -> std::optional<QUrl> {
        if (text.trimmed().isEmpty())
            return std::nullopt;
        if (auto url = acceptedServiceAddress(text))
            return url;
        qCWarning(lcAddress).noquote() << QStringLiteral("service address: %1 refused (%2), using the default")
                                              .arg(QLatin1String(source), describe(text));
        return std::nullopt;
    };

    if (auto url = fromSource(environment, "the environment's address"))
        return *url;
    if (preference) {
        if (auto url = fromSource(*preference, "the preferred address"))
            return *url;
    }
    // The build's default must pass the same check as the other sources; an empty QUrl tells the
    // caller there is no usable address.
    if (auto url = acceptedServiceAddress(buildDefault))
        return *url;
    qCWarning(lcAddress).noquote()
        << QStringLiteral("service address: the default address refused (%1)").arg(describe(buildDefault));
    return {};
}

QString defaultServiceAddress() { return QStringLiteral(KV_DEFAULT_API_URL); }

QString defaultWebAppAddress() { return QStringLiteral(KV_WEB_APP_URL); }

QUrl serviceAddress(const std::optional<QString>& preference)
{
    return chooseServiceAddress(qEnvironmentVariable("KESTRAVON_API_URL"), preference, defaultServiceAddress());
}

QUrl serviceEndpoint(const QUrl& base, const QString& path)
{
    // QUrl reads and sets the path in decoded form here, so `path` must not be percent-encoded
    // already: a "%" in it would be encoded again as "%25".
    QUrl url = withoutTrailingSlash(base);
    url.setPath(url.path() + path);
    return url;
}

} // namespace kv
