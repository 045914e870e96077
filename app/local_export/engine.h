#pragma once
// The interface side of a local export: the scope check, the dossier's data from the offline
// store, the job run in the worker, and a kept server copy when the device cannot generate the
// file. For the full dossier it also gathers what only the store holds (server copies, CODA
// files, document files) before the worker starts. One engine per action; it keeps no state.
#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "local_export/cached_exports.h"
#include "local_export/export_values.h"
#include "local_export/runner.h"

namespace kv {

class OfflineHub;

struct LocalExportEngineOptions {
    // The interface language; none reads as French.
    std::function<QString()> interfaceLanguage;
    // The signed-in user's zone, in which the files tell their times; empty: the default zone.
    QString zone;
    // Whether a demonstration runs; none trusts the hub's own scope.
    std::function<bool()> demoActive;
    // The worker to start; none is the one beside the program.
    QString workerProgram;
    // Where the full dossier's archive is written; none is "exports" in the cache folder.
    QString archiveFolder;
    // How long the worker may stay silent; none is the job kind's (`exportRunLimitsOf`).
    std::optional<std::chrono::milliseconds> workerInactivity;
};

class LocalExportEngine {
public:
    explicit LocalExportEngine(OfflineHub& hub, LocalExportEngineOptions options = {});

    // One export; origin device, or serverCopy when the device lacks the data or never makes
    // the type. Raises LocalExportDenied, LocalExportUnavailable, LocalExportCancelled or the
    // worker's failure.
    QCoro::Task<LocalExportResult> produce(LocalExportRequest request, ExportCancelToken& token,
                                           ExportProgress onProgress);
    // The archive of one fiscal year, written to a private file (`LocalExportResult::file`).
    QCoro::Task<LocalExportResult> fullDossier(DossierToken companyToken, std::optional<std::int64_t> fiscalYearId,
                                               ExportCancelToken& token, ExportProgress onProgress);
    // The best kept server copy of an export, or nothing.
    QCoro::Task<std::optional<CachedServerFile>> serverCopy(DossierToken companyToken, QString type, QString format,
                                                            Json data, std::optional<std::int64_t> fiscalYearId,
                                                            std::optional<QString> from, std::optional<QString> to,
                                                            QMap<QString, QString> params = {});

    // The company's own "locale" when it is one of the four, else the interface's, else "fr".
    static QString localeOf(const Json& company, const QString& interfaceLanguage);
    // When the dossier's server exports were last fetched, else its last full download.
    std::optional<QDateTime> exportsAt(const DossierToken& companyToken) const;
    // The private folder of the archives (0700), made when missing.
    QString archiveFolder() const;

private:
    bool demoActive() const;
    QString interfaceLanguage() const;

    OfflineHub& m_hub;
    LocalExportEngineOptions m_options;
};

} // namespace kv
