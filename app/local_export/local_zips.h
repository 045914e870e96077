#pragma once
// ZIP archives assembled on this device from what the offline layer kept, for when the service
// cannot be reached: today the CODA files of a period, from the dossier's cached lists of CODA
// files and the raw files kept when they were downloaded.
#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <utility>
#include <vector>

#include "models/json_read.h"

namespace kv {

class OfflineHub;

// A ZIP of files made on the device: the archive, how many files went in and the names of those
// the device does not hold (also listed in the archive's "missing.txt").
struct LocalFilesZip {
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
LocalFilesZip buildLocalZip(const std::vector<LocalZipEntry>& entries);

// Whether a cached CODA file (as the service listed it) overlaps from..to: it is left out only
// when it begins after `to` or ends before `from`; a missing date does not exclude it.
bool codaFileInPeriod(const Json& file, QDate from, QDate to);
// The name a cached CODA file goes in under: the last "/" segment of its "filename", else
// "coda-<id>.cod".
QString codaEntryName(const Json& file);

// The CODA files of the dossier whose period overlaps from..to, from the lists of CODA files the
// device cached and the raw files it kept. Raises LocalExportRefused when the device holds no
// open store ("lx.denied.storage") or knows nothing of the dossier ("lx.denied.outside"), and
// LocalExportUnavailable("bank-statements", "not_cached") when no list of CODA files was kept.
QCoro::Task<LocalFilesZip> localCodaZip(OfflineHub* hub, QString companyToken, QDate from, QDate to);

} // namespace kv
