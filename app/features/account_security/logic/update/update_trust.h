#pragma once
// What an update must be signed by and fetched from. The release build compiles it in
// (`UpdateTrust::builtIn`), never reading any of it at run time: whoever could change the
// feed's address, the hosts or the keys could make us install anything. A test build may
// aim it at the loopback test service and its own test key (KV_UPDATE_TEST_SERVICE).
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace kv {

struct UpdateTrust {
    // The feed's address; empty: updates are off.
    QUrl feed;
    // The hosts packages may come from, lower case.
    QStringList hosts;
    // The publishing keys, 32 raw bytes each; a signature by any one of them counts.
    QList<QByteArray> keys;
    // The first line of every signed text, naming the product and this signing scheme.
    QByteArray tag;
    // http on a loopback host with any port (the test service); never in a release build.
    bool loopbackHttp = false;

    // The build's own; in a test build the feed lies on the service's loopback root.
    static UpdateTrust builtIn(const QString& serviceRoot);
    // The test service's: its feed beside its API on a loopback http root, its packages from
    // that host alone, signed by `keys` (Base64, ";" between them) under `tag`; updates are off
    // for any other root.
    static UpdateTrust loopback(const QString& serviceRoot, const QString& keys, const QByteArray& tag);
};

} // namespace kv
