#pragma once
// The offline layer's hook on the service's HTTP client, last in its chain: it stamps the
// device and operation headers, answers reads from the cache while they are fresh or while
// the service cannot be reached, queues the writes that may wait, lays pending changes over
// what it returns and tells the sync engine whether the service answered.
#include <QSet>
#include <QString>

#include "services/http/http_client.h"

namespace kv {

class OfflineHub;

class OfflineInterceptor : public HttpInterceptor {
public:
    explicit OfflineInterceptor(OfflineHub& hub);

    QCoro::Task<HookOutcome> onRequest(HttpRequest& request) override;
    QCoro::Task<HookOutcome> onResponse(HttpResponse& response) override;
    QCoro::Task<HookOutcome> onError(HttpError& error) override;

    // Whether a failure means the service cannot be reached (by the failure's kind).
    static bool isNetworkFailure(const HttpError& error);
    // Characters 32-126 stay; every other one is percent-encoded as UTF-8.
    static QString headerSafe(const QString& text);

private:
    OfflineHub& m_hub;
    QSet<QString> m_revalidating;
};

} // namespace kv
