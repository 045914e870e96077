/*
 * Chooses between the service and the device for one export and returns a single kind of result
 * for both. The device goes first when forced or when the offline layer is usable but offline;
 * otherwise the service is called and the device is tried only if the service was unavailable.
 */
#include "local_export/local_export_request.h"

#include "local_export/local_export.h"
#include "offline/local_store.h"
#include "offline/offline_hub.h"
#include "offline/sync_engine.h"
#include "services/api_client.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// The offline layer of this run exists and its store is open.
bool requestDeviceCanAnswer()
{
    OfflineHub* hub = OfflineHub::instance();
    return hub && hub->store().available();
}

} // namespace

QCoro::Task<ProducedExport> localExport(LocalExportRequest request)
{
    if (!requestDeviceCanAnswer())
        throw LocalExportRefused(u"lx.denied.storage"_s);
    // Storage is tested first, so a device without an open store reports that reason and not the
    // unsupported type.
    throw LocalExportUnavailable(request.type, u"service_only"_s);
    // The co_return makes this function a coroutine, so both exceptions reach the caller through
    // the awaited task.
    co_return ProducedExport{};
}

QCoro::Task<ProducedExport> produceExport(LocalExportRequest request,
                                          std::function<QCoro::Task<DownloadedFile>()> serviceCall, bool forceLocal)
{
    const bool device = requestDeviceCanAnswer();
    if (forceLocal || (device && !OfflineHub::instance()->engine().online())) {
        ProducedExport local = co_await localExport(std::move(request));
        co_return local;
    }
    // C++ does not allow co_await inside a catch handler, so the exception is kept here and the
    // device is tried after the block.
    std::exception_ptr failure;
    try {
        DownloadedFile file = co_await serviceCall();
        co_return ProducedExport{file.fileName, file.bytes, std::nullopt};
    } catch (...) {
        failure = std::current_exception();
    }
    if (!device || !isServerUnavailable(failure))
        std::rethrow_exception(failure);
    ProducedExport local = co_await localExport(std::move(request));
    co_return local;
}

} // namespace kv
