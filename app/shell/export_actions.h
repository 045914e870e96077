#pragma once
// How a screen turns an export into a file the user keeps or sees, between the service and the
// device's engine: the download of one catalogue export, the PDF preview, the full dossier, and
// the progress dialog over the work the device does. Each takes the caller's offline hub (none:
// online only) and tells the user itself what came of it.
#include <QByteArray>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>

#include "kit/exports/export_request.h"
#include "local_export/engine.h"
#include "local_export/export_flow.h"
#include "local_export/export_values.h"
#include "services/endpoints/exports.h"

namespace kv {

class ApiClient;
class OfflineHub;

// What every export made on the device is given: the interface language, and in tests the
// worker to start.
LocalExportEngineOptions deviceExportOptions();

// A refused or unavailable local export in its own words, anything else as a failed save (red).
void showExportFailure(QWidget* context, std::exception_ptr failure);

// The engine's request for `format` of the catalogue export.
LocalExportRequest localExportRequest(const ExportRequest& request, const QString& format);
// The service's download options of the request.
ExportDownloadOptions exportDownloadOptions(const ExportRequest& request);

// The name a preview copy is written under: the service's name made safe, always ending ".pdf",
// so the desktop opens it with a PDF reader and nothing else.
QString previewFileName(const QString& serviceName);

// The step line of a device export as `language` reads it: a report by its title, the engine's
// own steps ("cache", "zip") by their words, a file of an archive by its name.
QString exportStepText(const QString& language, const QString& step);

// Runs `work` under the progress dialog titled `title`; its cancel kills the worker at once.
// None when cancelled (LocalExportCancelled is swallowed); other failures are raised.
using DeviceExportWork =
    std::function<QCoro::Task<LocalExportResult>(ExportProgress onProgress, ExportCancelToken& token)>;
QCoro::Task<std::optional<LocalExportResult>> withExportProgress(QWidget* context, QString title,
                                                                 DeviceExportWork work);

// One export through the service-first flow, the device's part under the progress dialog;
// none when it failed or was cancelled (the user has been told).
QCoro::Task<std::optional<ExportFlowResult>> produceExport(QWidget* context, OfflineHub* hub,
                                                           LocalExportRequest request, bool forceLocal,
                                                           ServerExportCall server,
                                                           LocalExportEngineOptions options = deviceExportOptions());
// The same, then saved with the note on where a device's file came from. True when saved.
QCoro::Task<bool> exportAndSave(QWidget* context, OfflineHub* hub, LocalExportRequest request, ServerExportCall server,
                                bool forceLocal = false, LocalExportEngineOptions options = deviceExportOptions());
// The full dossier of one fiscal year: the service's archive, or assembled on the device.
QCoro::Task<void> exportDossierAndSave(QWidget* context, OfflineHub* hub, DossierToken companyToken,
                                       std::int64_t fiscalYearId, bool forceLocal, ServerExportCall server,
                                       LocalExportEngineOptions options = deviceExportOptions());

// The direct download of a catalogue export in `format` (no job).
QCoro::Task<void> downloadExportFile(QWidget* context, ApiClient& api, OfflineHub* hub, ExportRequest request,
                                     QString format, bool forceLocal = false);
// The PDF: the service's in the desktop's reader; the device's in the application's preview
// when the service cannot be reached or only its cached copy answered.
QCoro::Task<void> previewExportPdf(QWidget* context, ApiClient& api, OfflineHub* hub, ExportRequest request,
                                   QString subtitle, LocalExportEngineOptions options = deviceExportOptions());

// The two above bound to the client and the hub, for the kit's export controls.
ExportActions exportActions(ApiClient& api, OfflineHub* hub);

} // namespace kv
