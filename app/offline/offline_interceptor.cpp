#include "offline/offline_interceptor.h"

#include "offline/offline_hub.h"

namespace kv {

OfflineInterceptor::OfflineInterceptor(OfflineHub& hub) : m_hub(hub) {}

QCoro::Task<HookOutcome> OfflineInterceptor::onRequest(HttpRequest&) { co_return HookOutcome::next(); }
QCoro::Task<HookOutcome> OfflineInterceptor::onResponse(HttpResponse&) { co_return HookOutcome::next(); }
QCoro::Task<HookOutcome> OfflineInterceptor::onError(HttpError&) { co_return HookOutcome::next(); }

bool OfflineInterceptor::isNetworkFailure(const HttpError&) { return false; }

QString OfflineInterceptor::headerSafe(const QString& text) { return text; }

} // namespace kv
