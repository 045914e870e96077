#pragma once
// The plain values a local export travels with: the request naming one export, the result
// that comes back with the file and the facts shown about it, the way the server-first
// decision went, and the typed errors by which the device refuses, gives up or is stopped.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "models/dossier_token.h"
#include "models/json_read.h"
#include "services/downloaded_file.h"

namespace kv {

struct LocalExportRequest {
    DossierToken companyToken;
    QString type;   // a code of the local catalogue: "general-ledger", "bank-statements", ...
    QString format; // "pdf", "xlsx" or "csv"
    std::optional<std::int64_t> fiscalYearId;
    std::optional<QString> from; // yyyy-MM-dd
    std::optional<QString> to;
    QMap<QString, QString> params;
};

enum class LocalExportOrigin { device, serverCopy };
enum class ExportPath { local, server, fallback };

// "LocalExportOrigin.device", "ExportPath.fallback", ...
QString textOf(LocalExportOrigin origin);
QString textOf(ExportPath path);

// A private folder (0700) made for one job's files outside the encrypted store; it goes, with
// everything in it, when its last holder does, whatever way the export ended.
class ExportScratchFolder {
public:
    explicit ExportScratchFolder(QString path) : m_path(std::move(path)) {}
    ~ExportScratchFolder();
    ExportScratchFolder(const ExportScratchFolder&) = delete;
    ExportScratchFolder& operator=(const ExportScratchFolder&) = delete;
    const QString& path() const { return m_path; }

private:
    QString m_path;
};

struct LocalExportResult {
    QString filename;
    // The file; empty when it was written to `file` instead (the full dossier archive).
    QByteArray bytes;
    LocalExportOrigin origin = LocalExportOrigin::device;
    // Of the cached data the file reflects (device), or of the kept copy (server copy).
    std::optional<QDateTime> dataAt;
    int pending = 0;
    // Request parameters a kept server copy was not made with.
    QStringList differences;
    // The full dossier archive: its files, how many came from the server, what was left out
    // ("path", "type", "format", "reason").
    int files = 0;
    int serverCopies = 0;
    std::vector<Json> missing;
    // A private file of the cache folder holding the archive, inside `scratch`; none for a file
    // held in `bytes`.
    std::optional<QString> file;
    // The job's folder around `file`: removed when the last copy of the result goes, saved or
    // not, so no archive outlives the export in the clear.
    std::shared_ptr<const ExportScratchFolder> scratch;
};

struct ExportFlowResult {
    ExportPath path = ExportPath::local;
    std::optional<DownloadedFile> serverFile;     // path server
    std::optional<LocalExportResult> localResult; // paths local and fallback
};

// The user stopped the export, or the screen that asked for it went away.
// The worker made no file: it did not start, crashed, ended without an answer or answered
// with an error. `what()` keeps the detail for the log; the user reads "lx.worker_failed".
// `key` and `args` say it to the user when the worker knew what went wrong (an empty export, a
// corrupt amount, a worker that stopped answering); else "lx.worker_failed".
class LocalExportWorkerFailed : public std::runtime_error {
public:
    explicit LocalExportWorkerFailed(const std::string& what, QString key = {}, QMap<QString, QString> args = {})
        : std::runtime_error(what), key(std::move(key)), args(std::move(args))
    {}
    QString key;
    QMap<QString, QString> args;
};

class LocalExportCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled"; }
};

// The device may not make this export; `reason` is the catalogue key saying why
// ("lx.denied.storage", "lx.denied.unknown", "lx.denied.outside", "lx.denied.former").
class LocalExportDenied : public std::exception {
public:
    explicit LocalExportDenied(QString reason);
    QString reason;
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    std::string m_what;
};

// Neither the device nor a kept server copy can give `type` ("full-dossier" for the archive),
// for `reason` ("not_cached", "bnb_mapping", "intracom_data", "audit_log", "all_years").
class LocalExportUnavailable : public std::exception {
public:
    LocalExportUnavailable(QString type, QString reason);
    QString type;
    QString reason;
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    std::string m_what;
};

} // namespace kv
