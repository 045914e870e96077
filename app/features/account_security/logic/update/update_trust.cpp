/*
 * Fills the UpdateTrust value that the address and signature checks work from, using the build's
 * macros or, in a test-service build, the service root. Both factories decode their keys through
 * keysOf, and an address with the wrong scheme leaves the feed empty, which turns updates off.
 */
#include "features/account_security/logic/update/update_trust.h"

// The build's feed, hosts, keys and tag (app/CMakeLists.txt).
#include "update_build_trust.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

QList<QByteArray> keysOf(const QString& keys)
{
    QList<QByteArray> out;
    for (const QString& key : keys.split(u';', Qt::SkipEmptyParts)) {
        const auto raw =
            QByteArray::fromBase64Encoding(key.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        // update_signature::verify refuses any other length, so a malformed entry is dropped here
        // and the remaining keys still count.
        if (raw && raw.decoded.size() == 32)
            out.append(raw.decoded);
    }
    return out;
}

} // namespace

UpdateTrust UpdateTrust::loopback(const QString& serviceRoot, const QString& keys, const QByteArray& tag)
{
    UpdateTrust trust;
    trust.tag = tag;
    trust.keys = keysOf(keys);
    const QUrl root(serviceRoot);
    if (root.scheme() == u"http"_s && !root.host().isEmpty()) {
        trust.loopbackHttp = true;
        trust.hosts = {root.host().toLower()};
        trust.feed = root.resolved(QUrl(u"/downloads/appcast.json"_s));
    }
    return trust;
}

UpdateTrust UpdateTrust::builtIn(const QString& serviceRoot)
{
#if KV_UPDATE_TEST_SERVICE
    // The test service's feed beside its API, and the packages it makes from its own files.
    return loopback(serviceRoot, QStringLiteral(KV_UPDATE_KEYS), QByteArrayLiteral(KV_UPDATE_TAG));
#else
    Q_UNUSED(serviceRoot);
    UpdateTrust trust;
    trust.tag = QByteArrayLiteral(KV_UPDATE_TAG);
    trust.keys = keysOf(QStringLiteral(KV_UPDATE_KEYS));
    trust.feed = QUrl(QStringLiteral(KV_UPDATE_FEED));
    // isAllowedUrl looks up a lower-cased host, so the entries must be lower case too.
    for (const QString& host : QStringLiteral(KV_UPDATE_HOSTS).split(u';', Qt::SkipEmptyParts))
        trust.hosts.append(host.trimmed().toLower());
    if (trust.feed.scheme() != u"https"_s)
        trust.feed = QUrl();
    return trust;
#endif
}

} // namespace kv
