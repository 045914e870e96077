/*
 * Chooses between the service and the device for one ZIP and hands both results back in the same
 * shape. An info line is set only on the device's path, so its presence tells the caller where the
 * archive was made.
 */
#include "features/documents/logic/documents_export_zip.h"

#include <exception>

#include "features/documents/logic/documents_export_rules.h"
#include "local_export/local_export.h"

namespace kv {

namespace {

// The arguments are taken by value so that the coroutine owns them while it is suspended.
QCoro::Task<SelectedZip> zipOnDevice(OfflineHub* hub, DossierToken companyToken, std::vector<std::int64_t> documentIds,
                                     QString format)
{
    const LocalZip zip =
        co_await deviceDocumentsZip(hub, std::move(companyToken), std::move(documentIds), std::move(format));
    SelectedZip out;
    out.bytes = zip.bytes;
    out.infoLine = docexport::localZipInfo(zip);
    co_return out;
}

} // namespace

QCoro::Task<SelectedZip> selectedDocumentsZip(OfflineHub* hub, ServiceDocumentsZip service, DossierToken companyToken,
                                              std::vector<std::int64_t> documentIds, QString format)
{
    if (localExportAvailable(hub) && !localServiceReachable(hub)) {
        SelectedZip local = co_await zipOnDevice(hub, std::move(companyToken), std::move(documentIds), std::move(format));
        co_return local;
    }
    std::exception_ptr failure;
    QByteArray bytes;
    try {
        // The ids and the format are copied here, not moved, because the fallback below may still
        // need them.
        bytes = co_await service(documentIds, format);
    } catch (...) {
        // A handler may not contain co_await, so the failure is kept and dealt with after the
        // catch block.
        failure = std::current_exception();
    }
    if (!failure) {
        SelectedZip served;
        served.bytes = bytes;
        co_return served;
    }
    const bool fallBack = localExportAvailable(hub) && isServerUnavailable(failure);
    if (!fallBack)
        std::rethrow_exception(failure);
    SelectedZip local = co_await zipOnDevice(hub, std::move(companyToken), std::move(documentIds), std::move(format));
    co_return local;
}

} // namespace kv
