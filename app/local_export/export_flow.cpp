/*
 * Decides whether an export comes from the server or the device. Forced or offline, only the local
 * call runs and its errors pass through. Otherwise the server goes first; a cached answer or an
 * unavailable server leads to the local call, and a cached answer is used if that fails.
 */
#include "local_export/export_flow.h"

#include "services/api_exception.h"
#include "services/http/http_client.h"
#include "services/offline_access.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

bool causedByOfflineLayer(const std::exception_ptr& cause)
{
    // Rethrowing a null exception_ptr is undefined, hence the test first.
    if (!cause)
        return false;
    try {
        std::rethrow_exception(cause);
    } catch (const OfflineException&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

QCoro::Task<ExportFlowResult> resolveExport(bool forceLocal, LocalExportCall local, bool online,
                                            ServerExportCall server)
{
    if (forceLocal || !online) {
        LocalExportResult made = co_await local();
        ExportFlowResult direct;
        direct.path = ExportPath::local;
        direct.localResult = std::move(made);
        co_return direct;
    }
    std::optional<DownloadedFile> cached;
    std::exception_ptr failure;
    try {
        DownloadedFile file = co_await server();
        if (!file.fromCache) {
            ExportFlowResult served;
            served.path = ExportPath::server;
            served.serverFile = std::move(file);
            co_return served;
        }
        cached = std::move(file);
    } catch (...) {
        // The exception is kept for later because co_await is not allowed inside a handler.
        failure = std::current_exception();
    }
    // A refusal, such as a 403, goes straight to the caller: making the file locally would
    // sidestep the server's decision.
    if (failure && !isServerUnavailable(failure))
        std::rethrow_exception(failure);

    std::exception_ptr localFailure;
    try {
        LocalExportResult made = co_await local();
        ExportFlowResult fallback;
        fallback.path = ExportPath::fallback;
        fallback.localResult = std::move(made);
        co_return fallback;
    } catch (...) {
        localFailure = std::current_exception();
    }
    // With nothing cached, the caller sees the local failure, not the server's.
    if (!cached)
        std::rethrow_exception(localFailure);
    ExportFlowResult kept;
    kept.path = ExportPath::server;
    kept.serverFile = std::move(cached);
    co_return kept;
}

bool isServerUnavailable(std::exception_ptr failure)
{
    if (!failure)
        return false;
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& e) {
        if (e.code == u"offline"_s || e.code == u"requires_connection"_s)
            return true;
        // No status means that no answer came. So 503 or none counts as unavailable, 404 does not.
        return !e.statusCode || *e.statusCode >= 500;
    } catch (const OfflineException&) {
        return true;
    } catch (const HttpError& e) {
        switch (e.kind) {
        case HttpError::Kind::ConnectionError:
        case HttpError::Kind::ConnectionTimeout:
        case HttpError::Kind::SendTimeout:
        case HttpError::Kind::ReceiveTimeout:
            return true;
        default:
            break;
        }
        if (e.response && e.response->status >= 500)
            return true;
        // What remains counts only if the offline layer raised the underlying error.
        return causedByOfflineLayer(e.cause);
    } catch (...) {
        return false;
    }
}

} // namespace kv
