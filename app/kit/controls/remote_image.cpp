/*
 * Downloads a picture, decodes it within limits and keeps it in memory. load() looks in the cache
 * first, then follows redirects itself, putting each new address through isAllowed() before
 * requesting it. Whatever goes wrong on the way ends in an empty optional. The cache generation
 * ties a running load to clearCache(): a picture requested before the clearing still reaches its
 * caller but is not stored.
 */
#include "kit/controls/remote_image.h"

#include <algorithm>

#include "kit/controls/image_decode.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <qcoro/qcoronetworkreply.h>

namespace kv {

RemoteImageLoader::RemoteImageLoader(QObject* parent) : QObject(parent), m_network(new QNetworkAccessManager(this))
{
    // Our own manager: no cookie jar of the service, no authenticator, no token hook.
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

RemoteImageLoader::~RemoteImageLoader() = default;

RemoteImageLoader& RemoteImageLoader::shared()
{
    // Allocated once and never deleted, so its network manager is not torn down during static
    // destruction, after the application object is gone.
    static auto* loader = new RemoteImageLoader();
    return *loader;
}

bool RemoteImageLoader::isAllowed(const QUrl& url)
{
    // An address carrying a user name or password is refused whatever its scheme.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https")
        return true;
    if (scheme != u"http")
        return false;
    const QString host = url.host().toLower();
    if (host == u"localhost")
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QCoro::Task<std::optional<QImage>> RemoteImageLoader::load(QUrl url, qint64 maxBytes)
{
    try {
        // Taken before redirects rewrite `url`, so the picture is found again under the address
        // the caller asked for.
        const QString key = url.toString(QUrl::FullyEncoded);
        if (const QImage* cached = m_cache.object(key))
            co_return *cached;
        // A picture asked for before the cache was emptied is not kept after it.
        const quint64 generation = m_cacheGeneration;
        QPointer<RemoteImageLoader> self(this);
        // Hop 0 is the original request, so with kMaxRedirects at 3 at most four requests go out;
        // a redirect answered to the fourth leaves the loop without a picture.
        for (int hop = 0; hop <= kMaxRedirects; ++hop) {
            if (!isAllowed(url) || maxBytes <= 0)
                co_return std::nullopt;
            QNetworkRequest request(url);
            request.setTransferTimeout(m_timeoutMs);
            request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
            request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
            request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
            QNetworkReply* reply = m_network->get(request);
            bool tooBig = false;
            // Stop as soon as the announced or received size passes the cap.
            QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                             [reply, maxBytes, &tooBig](qint64 received, qint64 total) {
                                 // `total` is -1 while the length is unknown, and then only the
                                 // received count can pass the cap.
                                 if (received > maxBytes || total > maxBytes) {
                                     tooBig = true;
                                     reply->abort();
                                 }
                             });
            co_await qCoro(reply).waitForFinished();
            reply->deleteLater();
            if (!self || tooBig)
                co_return std::nullopt;
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (status >= 300 && status < 400) {
                const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
                // A 3xx without a target, such as 304, cannot be followed.
                if (target.isEmpty())
                    co_return std::nullopt;
                // Targets may be relative: from /img/a.png, the target b.png becomes /img/b.png on
                // the same host.
                url = url.resolved(target);
                continue;
            }
            if (reply->error() != QNetworkReply::NoError || status != 200)
                co_return std::nullopt;
            const QByteArray bytes = reply->readAll();
            // Checks the finished body itself, so the cap does not depend on which progress
            // signals were delivered.
            if (bytes.size() > maxBytes)
                co_return std::nullopt;
            auto image = decodeImageCapped(bytes, {kMaxSide, 64});
            if (image && generation == m_cacheGeneration)
                m_cache.insert(key, new QImage(*image), int(std::max<qsizetype>(1, image->sizeInBytes() / 1024)));
            co_return image;
        }
        co_return std::nullopt;
    } catch (...) {
        co_return std::nullopt;
    }
}

} // namespace kv
