#pragma once
// The offline layer's hook on the service's HTTP client, last in its chain: it stamps the
// device and operation headers, answers reads from the cache while they are fresh or while
// the service cannot be reached, queues the writes that may wait, lays pending changes over
// what it returns and tells the sync engine whether the service answered.
//
// Only requests to the service's own origin (scheme, host and port of the client's base
// address) are the hook's business: another host never sees this device's identity, its
// answers are never cached or overlaid, and its failures say nothing about the service. A
// GET of another host that names a "cache_file" still keeps its bytes and is answered from
// them while the service cannot be reached (signed file addresses live elsewhere).
#include <QMap>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

#include "offline/mutation_routing.h"
#include "services/http/http_client.h"

namespace kv {

class OfflineException;
class OfflineHub;
struct CacheTextHit;

class OfflineInterceptor : public HttpInterceptor {
public:
    using Query = QMap<QString, QString>;

    explicit OfflineInterceptor(OfflineHub& hub);

    QCoro::Task<HookOutcome> onRequest(HttpRequest& request) override;
    QCoro::Task<HookOutcome> onResponse(HttpResponse& response) override;
    QCoro::Task<HookOutcome> onError(HttpError& error) override;

    // Whether a failure means the service cannot be reached (by the failure's kind).
    static bool isNetworkFailure(const HttpError& error);
    // Characters 32-126 stay; every other one is percent-encoded as UTF-8.
    static QString headerSafe(const QString& text);
    // The request's path below the service root: the base address's path ("/v1") taken off
    // the front; "/" when nothing is left. Percent-encoding stays as the request wrote it.
    static QString pathOf(const HttpRequest& request, const QString& baseUrl);
    // The request's query as texts (a null value as the empty text, a list joined by ",").
    static Query queryOf(const HttpRequest& request);
    // The body of the answer a cached text makes, its text taken from the hit; none when it
    // makes no answer (a text that is no JSON, or null), as the tree's reading has it.
    static std::optional<HttpBody> cachedBody(CacheTextHit& hit);

private:
    bool ownOrigin(const HttpRequest& request) const;
    QString pathOf(const HttpRequest& request) const;

    QCoro::Task<std::optional<HookOutcome>> takeOverRequest(HttpRequest& request);
    QCoro::Task<void> keepAnswer(HttpResponse& response);
    QCoro::Task<void> keepFile(const HttpResponse& response);
    QCoro::Task<std::optional<HookOutcome>> takeOverFailure(HttpError& error);

    // A cached or derived answer with the pending changes laid over it, while unreachable.
    QCoro::Task<std::optional<HttpResponse>> fromCache(HttpRequest request);
    HttpResponse cached(const HttpRequest& request, Json body, const QDateTime& storedAt, bool offline);
    HttpResponse cached(const HttpRequest& request, HttpBody body, const QDateTime& storedAt, bool offline);
    // The stored bytes of the request's "cache_file", as an answer.
    QCoro::Task<std::optional<HttpResponse>> storedFile(HttpRequest request);
    QCoro::Task<HttpResponse> queue(HttpRequest request, OutboxRoute route);
    void revalidate(const HttpRequest& request, const QString& path, const Query& query);
    static HttpError offlineError(const HttpRequest& request, const OfflineException& refusal,
                                  const HttpError* incoming = nullptr);

    OfflineHub& m_hub;
    // Cache keys whose background refresh runs; shared with the refreshes themselves, which
    // may end after the hook is gone.
    std::shared_ptr<QSet<QString>> m_revalidating = std::make_shared<QSet<QString>>();
};

} // namespace kv
