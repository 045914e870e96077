#pragma once
// Pictures from addresses the service hands out (party logos, user photos). They come from
// other hosts than the service, so they are fetched by a network manager of their own that
// never carries the session token, over https only (plain http to this machine, for the test
// service), with a size cap. Any failure is simply no picture: callers show their fallback.
#include <QCache>
#include <QImage>
#include <QObject>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <optional>

class QNetworkAccessManager;

namespace kv {

class RemoteImageLoader : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kDefaultMaxBytes = 2 * 1024 * 1024;
    static constexpr int kMaxSide = 4096; // decoded pixels per side
    static constexpr int kMaxRedirects = 3;

    explicit RemoteImageLoader(QObject* parent = nullptr);
    ~RemoteImageLoader() override;

    // The one loader views share.
    static RemoteImageLoader& shared();

    // https anywhere, http only to a loopback host.
    static bool isAllowed(const QUrl& url);

    // Never throws; none on a refused address, a network or HTTP failure, a body over
    // `maxBytes`, or data that is no picture. Successful pictures are kept in memory.
    QCoro::Task<std::optional<QImage>> load(QUrl url, qint64 maxBytes = kDefaultMaxBytes);

    // The kept pictures' ceiling, in decoded bytes: a count alone would let 64 pictures of the
    // largest side (64 MB each) stay.
    static constexpr qint64 kCacheBytes = 16 * 1024 * 1024;

    void setTransferTimeout(int ms) { m_timeoutMs = ms; }
    // Forgets every kept picture, those still loading included (a change of user).
    void clearCache()
    {
        m_cache.clear();
        ++m_cacheGeneration;
    }

private:
    QNetworkAccessManager* m_network;
    // Costs in KiB, so that a large ceiling fits the cache's int.
    QCache<QString, QImage> m_cache{int(kCacheBytes / 1024)};
    quint64 m_cacheGeneration = 0;
    int m_timeoutMs = 20000;
};

} // namespace kv
