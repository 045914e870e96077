#pragma once
// Keeps what the program's request hook keeps during an offline download: answers of refreshes
// in the hub's cache, files in its file store, each under the key the request names. For tests
// that download a dossier from the stand-in service over real HTTP.
#include "offline/offline_cache.h"
#include "offline/offline_hub.h"
#include "services/http/http_client.h"

namespace kvtest {

class KeepingHook : public kv::HttpInterceptor {
public:
    explicit KeepingHook(kv::OfflineHub& hub) : m_hub(hub) {}

    QCoro::Task<kv::HookOutcome> onResponse(kv::HttpResponse& response) override
    {
        const kv::HttpRequest& request = response.request;
        if (request.extra.cacheFile && !request.saveTo.isEmpty()) {
            co_await m_hub.store().writeFileFrom(*request.extra.cacheFile, request.saveTo);
        } else if (request.extra.cacheFile) {
            co_await m_hub.store().writeFile(*request.extra.cacheFile, response.body.bytes);
        } else if (request.extra.offlineRefresh && response.body.isJson()) {
            kv::OfflineCache::Query query;
            for (auto it = request.query.begin(); it != request.query.end(); ++it)
                query.insert(QString::fromStdString(it.key()), kv::json::textOf(it.value()));
            co_await m_hub.cache().put(request.path, query, response.body.value());
        }
        co_return kv::HookOutcome::next();
    }

private:
    kv::OfflineHub& m_hub;
};

} // namespace kvtest
