#include "features/account_security/logic/update/update_trust.h"

// The build's feed, hosts, keys and tag (app/CMakeLists.txt).
#include "update_build_trust.h"

namespace kv {

using namespace Qt::StringLiterals;

UpdateTrust UpdateTrust::builtIn(const QString& serviceRoot)
{
    UpdateTrust trust;
    trust.tag = QByteArrayLiteral(KV_UPDATE_TAG);
    for (const QString& key : QStringLiteral(KV_UPDATE_KEYS).split(u';', Qt::SkipEmptyParts)) {
        const auto raw =
            QByteArray::fromBase64Encoding(key.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (raw && raw.decoded.size() == 32)
            trust.keys.append(raw.decoded);
    }
#if KV_UPDATE_TEST_SERVICE
    // The test service's feed beside its API, and the packages it makes from its own files.
    const QUrl root(serviceRoot);
    if (root.scheme() == u"http"_s && !root.host().isEmpty()) {
        trust.loopbackHttp = true;
        trust.hosts = {root.host().toLower()};
        trust.feed = root.resolved(QUrl(u"/downloads/appcast.json"_s));
    }
#else
    Q_UNUSED(serviceRoot);
    trust.feed = QUrl(QStringLiteral(KV_UPDATE_FEED));
    for (const QString& host : QStringLiteral(KV_UPDATE_HOSTS).split(u';', Qt::SkipEmptyParts))
        trust.hosts.append(host.trimmed().toLower());
    if (trust.feed.scheme() != u"https"_s)
        trust.feed = QUrl();
#endif
    return trust;
}

} // namespace kv
