/*
 * Fetches JSON answers and files for the panel over its own network manager, which keeps neither
 * cookies nor a cache. A get or a download launches a coroutine that shares a Pending with the
 * reply's signal handlers and, where one is returned, with the caller's handle. The coroutine
 * yields to the event loop, lets start send the request under its limits, waits for the reply and
 * turns the outcome into one callback. A cancelled request ends without a callback, so callers
 * must not wait for one.
 */
#include "panel/services/panel_rest_client.h"

#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QTimer>

#include <QCoro/QCoroSignal>

#include "panel/services/panel_links.h"
#include "security/secret_store.h"
#include "services/api_client.h"
#include "util/async.h"
#include "util/json_text.h"
#include "util/preferences.h"
#include "util/service_address.h"

using namespace Qt::StringLiterals;

namespace kv::panel {

namespace {

// Keeps nothing: the panel's requests carry no cookie, and none is stored.
class NoCookies : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
           && a.port(a.scheme() == u"https"_s ? 443 : 80) == b.port(b.scheme() == u"https"_s ? 443 : 80);
}

// Waits for `reply` to finish; false when it went away meanwhile.
QCoro::Task<bool> finishedReply(QNetworkReply* reply)
{
    QPointer<QNetworkReply> guard(reply);
    // A finished reply does not signal again, so waiting for one would never end.
    if (!reply->isFinished())
        co_await qCoro(reply, &QNetworkReply::finished);
    co_return !guard.isNull();
}

// What ended a reply besides the network itself.
enum class Stop { none, cancelled, timedOut, tooLarge, redirectRefused };

} // namespace

// The state of one request. The flag covers a cancel that comes before there is a reply, the
// pointer one that comes after; stop keeps the reason for an abort, which the reply's own error
// code does not tell.
struct PanelRestClient::Pending {
    bool cancelled = false;
    Stop stop = Stop::none;
    QPointer<QNetworkReply> reply;
};

namespace {

class RequestHandle : public QxPanelRequest {
public:
    explicit RequestHandle(std::shared_ptr<PanelRestClient::Pending> pending) : m_pending(std::move(pending)) {}
    void cancel() override
    {
        // Set before the abort, which emits finished and may resume the waiting coroutine; that
        // must already find the request cancelled.
        m_pending->cancelled = true;
        if (m_pending->reply)
            m_pending->reply->abort();
    }

private:
    std::shared_ptr<PanelRestClient::Pending> m_pending;
};

} // namespace

QUrl panelServiceBase(const Preferences& preferences)
{
    return serviceEndpoint(serviceAddress(preferences.string(kServiceAddressPreference)), u"/v1"_s);
}

QCoro::Task<std::optional<QString>> readPanelToken(SecretStore& vault)
{
    std::optional<QString> token = co_await vault.read(ApiClient::kTokenKey);
    if (!token || token->isEmpty())
        co_return std::nullopt;
    co_return token;
}

bool isFetchableAddress(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    if (url.scheme() == u"https"_s)
        return true;
    return url.scheme() == u"http"_s && isLoopbackHost(url.host());
}

PanelRestClient::PanelRestClient(PanelRestOptions options, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_network(new QNetworkAccessManager(this))
{
    m_network->setCookieJar(new NoCookies(m_network));
    m_network->setCache(nullptr);
    // With this policy a redirect goes on only when redirectAllowed is emitted, which the handler
    // in start does after asking its follow function.
    m_network->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
}

PanelRestClient::~PanelRestClient()
{
    // Replies end with the manager; none of them may still call back into this object.
    const auto replies = m_network->findChildren<QNetworkReply*>();
    for (QNetworkReply* reply : replies) {
        reply->disconnect(this);
        reply->abort();
    }
}

std::optional<QUrl> PanelRestClient::address(const QString& path, const QMap<QString, QString>& query) const
{
    QUrl url = m_options.base();
    QString full = url.path(QUrl::FullyEncoded);
    // Split before decoding, so an encoded slash stays inside its part; decoding and encoding
    // again keeps "a%2Fb" from becoming "a%252Fb". A leading or doubled "/" makes an empty part
    // and so no address.
    for (const QString& part : path.split(u'/')) {
        const auto segment = qxPanelSegment(QUrl::fromPercentEncoding(part.toUtf8()));
        if (!segment)
            return std::nullopt;
        full += u'/' + *segment;
    }
    url.setPath(full, QUrl::StrictMode);
    if (!query.isEmpty()) {
        QStringList items;
        // The map is walked in key order, whatever order the caller wrote: kind "sale" and after
        // 40 give "after=40&kind=sale".
        for (auto it = query.cbegin(); it != query.cend(); ++it)
            items << percentEncoded(it.key()) + u'=' + percentEncoded(it.value());
        url.setQuery(items.join(u'&'), QUrl::StrictMode);
    }
    if (!url.isValid())
        return std::nullopt;
    return url;
}

std::shared_ptr<QxPanelRequest> PanelRestClient::get(const QString& path, const QMap<QString, QString>& query,
                                                     std::function<void(QxPanelAnswer)> done)
{
    // The coroutine holds its own share, so dropping the returned handle does not cancel the
    // request; only cancel does.
    auto pending = std::make_shared<Pending>();
    launch(runGet(pending, path, query, std::move(done)), u"panel request"_s);
    return std::make_shared<RequestHandle>(pending);
}

// Path, query and callback are taken by value because the coroutine suspends before it uses them,
// when references into the caller may be gone.
QCoro::Task<void> PanelRestClient::runGet(std::shared_ptr<Pending> pending, QString path, QMap<QString, QString> query,
                                          std::function<void(QxPanelAnswer)> done)
{
    QPointer<PanelRestClient> self(this);
    std::optional<QString> token;
    // A token read that throws counts as no token and ends as noSession.
    try {
        token = co_await m_options.token();
    } catch (...) {
        token.reset();
    }
    // Never inside the caller's stack, also when the token was at hand at once.
    co_await yieldToEventLoop();
    if (!self || pending->cancelled)
        co_return;
    if (!token || token->isEmpty()) {
        done(QxPanelFailure{.error = QxPanelError::noSession});
        co_return;
    }
    const auto url = address(path, query);
    if (!url) {
        // Nothing was sent; status 0 sets this apart from a status the service answered.
        done(QxPanelFailure{.error = QxPanelError::server, .status = 0});
        co_return;
    }
    QNetworkRequest request(*url);
    request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("Accept-Language", m_options.language().toUtf8());
    // The request carries the session's token, so redirects stay within the first address's
    // origin; even one from http to https on the same host is refused.
    const QUrl origin = *url;
    QNetworkReply* reply =
        start(pending, request, kJsonMaxAnswerBytes, [origin](const QUrl& next) { return sameOrigin(origin, next); });
    const bool present = co_await finishedReply(reply);
    if (!self || !present || pending->cancelled)
        co_return;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The reasons for our own aborts come before the error test below, because an aborted reply
    // also reports an error under 100 and would pass for offline.
    if (pending->stop == Stop::redirectRefused) {
        done(QxPanelFailure{.error = QxPanelError::server, .status = status});
        co_return;
    }
    if (pending->stop == Stop::tooLarge) {
        done(QxPanelFailure{.error = QxPanelError::decoding});
        co_return;
    }
    // Qt numbers the failures of the connection itself below 100: a drop in the middle of an
    // answer is one too, whatever status came before it.
    const QNetworkReply::NetworkError failure = reply->error();
    // Errors from 100 up go on to the status tests, such as Qt's 203 for a 404 answer. The idle
    // timeout sets no stop reason but reports an error under 100, so it ends here as well.
    if (pending->stop == Stop::timedOut || (failure != QNetworkReply::NoError && failure < 100) || status == 0) {
        done(QxPanelFailure{.error = QxPanelError::offline});
        co_return;
    }
    if (status == 401) {
        done(QxPanelFailure{.error = QxPanelError::unauthorized});
        co_return;
    }
    if (status == 404) {
        done(QxPanelFailure{.error = QxPanelError::disabled});
        co_return;
    }
    // Other successes, such as 204, are failures too: only 200 is expected to bring a body.
    if (status != 200) {
        done(QxPanelFailure{.error = QxPanelError::server, .status = status});
        co_return;
    }
    const QByteArray body = reply->readAll();
    Json json = parseJson(body, nullptr, std::size_t(kJsonMaxAnswerBytes));
    // A lone number, string or null is valid JSON but is refused like text that does not parse.
    if (json.is_discarded() || !(json.is_object() || json.is_array())) {
        done(QxPanelFailure{.error = QxPanelError::decoding});
        co_return;
    }
    // Callers get an object in either case: [1,2] arrives as {"items":[1,2]}.
    if (json.is_array()) {
        Json wrapped = Json::object();
        wrapped["items"] = std::move(json);
        done(std::move(wrapped));
        co_return;
    }
    done(std::move(json));
}

// Sends the request and attaches what may end it early: a refused redirect, too many bytes or the
// time limit. The handlers have the reply as context, so they go with it, and each holds a share
// of pending.
QNetworkReply* PanelRestClient::start(const std::shared_ptr<Pending>& pending, QNetworkRequest request, qint64 maxBytes,
                                      std::function<bool(const QUrl&)> follow)
{
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // Limits the time without progress; the timer below limits the whole request, which a slow but
    // steady trickle would otherwise stretch without end.
    request.setTransferTimeout(int(m_options.idleLimit.count()));
    QNetworkReply* reply = m_network->get(request);
    pending->reply = reply;
    if (pending->cancelled)
        reply->abort();
    connect(reply, &QNetworkReply::redirected, reply, [reply, pending, follow](const QUrl& next) {
        if (follow && follow(next)) {
            Q_EMIT reply->redirectAllowed();
            return;
        }
        // The reason is written before the abort, since finished may resume the coroutine that
        // reads it.
        pending->stop = Stop::redirectRefused;
        reply->abort();
    });
    connect(reply, &QNetworkReply::readyRead, reply, [reply, pending, maxBytes] {
        // The body is read only after the reply has finished, so the bytes waiting are all that
        // has come so far. With a limit of 1000, 1000 bytes pass and 1001 abort.
        if (reply->bytesAvailable() > maxBytes) {
            pending->stop = Stop::tooLarge;
            reply->abort();
        }
    });
    auto* limit = new QTimer(reply);
    limit->setSingleShot(true);
    connect(limit, &QTimer::timeout, reply, [reply, pending] {
        pending->stop = Stop::timedOut;
        reply->abort();
    });
    limit->start(m_options.requestLimit);
    // The reply outlives its finish for a while; a timer still running could then record a timeout
    // for a request that had ended.
    connect(reply, &QNetworkReply::finished, limit, &QTimer::stop);
    return reply;
}

std::shared_ptr<QxPanelRequest> PanelRestClient::download(
    const QUrl& url, std::function<void(std::optional<QByteArray> body, QString mimeType)> done)
{
    auto pending = std::make_shared<Pending>();
    launch(runDownload(pending, url, m_options.previewLimit, std::move(done)), u"panel download"_s);
    return std::make_shared<RequestHandle>(pending);
}

// Gives no handle, so these downloads cannot be cancelled by the caller, and the MIME type is
// dropped.
void PanelRestClient::download(const QUrl& url, qint64 maxBytes, std::function<void(std::optional<QByteArray>)> done)
{
    auto pending = std::make_shared<Pending>();
    launch(runDownload(pending, url, maxBytes,
                       [done = std::move(done)](std::optional<QByteArray> body, QString) { done(std::move(body)); }),
           u"panel index download"_s);
}

QCoro::Task<void> PanelRestClient::runDownload(std::shared_ptr<Pending> pending, QUrl url, qint64 maxBytes,
                                               std::function<void(std::optional<QByteArray>, QString)> done)
{
    QPointer<PanelRestClient> self(this);
    co_await yieldToEventLoop();
    if (!self || pending->cancelled)
        co_return;
    // Tested after the yield, so a refusal also reaches the caller later and not from within its
    // call.
    if (!isFetchableAddress(url)) {
        done(std::nullopt, QString());
        co_return;
    }
    // No header of ours: the address is the service's, the file may sit anywhere.
    QNetworkRequest request(url);
    // Unlike get, this follows redirects to other hosts, as no token goes along; each new address
    // must still pass the same test as the first.
    QNetworkReply* reply = start(pending, request, maxBytes, [](const QUrl& next) { return isFetchableAddress(next); });
    const bool present = co_await finishedReply(reply);
    if (!self || !present || pending->cancelled)
        co_return;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString mime = reply->header(QNetworkRequest::ContentTypeHeader).toString();
    if (status != 200 || reply->error() != QNetworkReply::NoError || pending->stop != Stop::none) {
        done(std::nullopt, mime);
        co_return;
    }
    QByteArray body = reply->readAll();
    // Tested again on the complete body, so nothing longer than maxBytes is handed on; exactly
    // maxBytes is accepted.
    if (body.size() > maxBytes) {
        done(std::nullopt, mime);
        co_return;
    }
    done(std::move(body), mime);
}

void PanelRestClient::fetchPage(const DossierToken& dossier, const QString& kind, qint64 after,
                                std::function<void(std::optional<Json>)> done)
{
    const auto segment = qxPanelSegment(dossier.text());
    if (!segment) {
        // Posted, so that this answer comes later like the others; it is dropped if the client is
        // destroyed first.
        QTimer::singleShot(0, this, [done = std::move(done)] { done(std::nullopt); });
        return;
    }
    get(u"companies/"_s + *segment + u"/panel/index"_s, {{u"kind"_s, kind}, {u"after"_s, QString::number(after)}},
        [done = std::move(done)](QxPanelAnswer answer) {
            // Failures of every kind become an empty result, so the receiver cannot tell being
            // offline from a refused session.
            if (auto* json = std::get_if<nlohmann::ordered_json>(&answer))
                done(std::move(*json));
            else
                done(std::nullopt);
        });
}

} // namespace kv::panel
