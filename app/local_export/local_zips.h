#pragma once
// ZIP archives assembled on this device from what the offline layer kept, for when the service
// cannot be reached: the documents a user selected in the inbox, and the CODA files of a
// period. Only the cached lists and the files downloaded for offline use are read; what the
// device does not hold is named in "missing.txt" instead of being fetched.
#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "models/dossier_token.h"
#include "models/json_read.h"

namespace kv {

class OfflineHub;

// The archive, how many files went in (the index and "missing.txt" aside) and one line per
// file the device does not hold, in the order met.
struct LocalZip {
    QByteArray bytes;
    int count = 0;
    QStringList missing;
};

// One file to put in an archive, or to name as missing when `bytes` is none.
struct LocalZipEntry {
    QString name;
    std::optional<QByteArray> bytes;
};

// The archive of `entries` in their order. Names are cleaned (no folders, no characters a file
// system refuses) and made unique in the archive; "missing.txt" lists, one per line, the names
// of the entries without bytes, and only when there are any.
LocalZip buildLocalZip(const std::vector<LocalZipEntry>& entries);

// Whether a cached CODA file (as the service listed it) overlaps from..to: it is left out only
// when it begins after `to` or ends before `from`; a missing date does not exclude it.
bool codaFileInPeriod(const Json& file, QDate from, QDate to);
// The name a cached CODA file goes in under: the last "/" segment of its "filename", else
// "coda-<id>.cod".
QString codaEntryName(const Json& file);

// The extension of a document file by its first bytes: "pdf", "xml", "jpg", "png", else "bin".
QString documentFileExtension(const QByteArray& bytes);
// Runs of anything but ASCII letters, digits, ".", "_" and "-" as one "_", outer "_" dropped.
QString documentEntryBase(const QString& text);

// The CODA files of the dossier whose period overlaps from..to. Raises LocalExportDenied (the
// scope check for "bank-statements"; "lx.denied.storage" without a hub).
QCoro::Task<LocalZip> localCodaZip(OfflineHub* hub, DossierToken companyToken, QDate from, QDate to);

// The selected documents' files in the mode the inbox passes ("pdf", "xml", "files",
// "accountant"), then "index.csv", then "missing.txt" when something was not on the device.
// Raises LocalExportDenied (the scope check for "documents-zip").
QCoro::Task<LocalZip> localDocumentsZip(OfflineHub* hub, DossierToken companyToken, std::vector<std::int64_t> ids,
                                        QString mode);

} // namespace kv
