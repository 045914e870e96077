#pragma once
// What the export worker computes for one job: a single export (one type in one format,
// through the report generators and a writer, or the flat CSV the service also writes) or the
// full dossier archive. Reads only the job map; touches no store, no network, no interface.
// The same file holds the naming rules the engine also uses.
#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "local_export/data/local_data.h"
#include "local_export/formats/formats.h"
#include "local_export/generators/export_text.h"
#include "local_export/report_files.h"

namespace kv {

class LocalReports;

using ExportProgress = std::function<void(double fraction, const QString& step)>;

// The job's answer map: a file ("bytes" as a byte string), the "missing" map, or the full
// dossier's facts. Raises for a malformed job and for any failure but missing data.
Json executeExport(const Json& job, const ExportProgress& progress);

// company "code" (trimmed, else "name"), "_", type, "_" fiscal-year code; runs of anything but
// ASCII letters, digits, "_" and "-" become "_", outer "_" dropped; "." format.
QString serverFilename(const Json& company, const QString& type, const std::optional<QString>& fiscalYearCode,
                       const QString& format);
// "BE 0123.456.789" for a Belgian dossier (digits only, padded to ten); another country's
// number trimmed as it stands; the empty text without a number.
QString enterpriseNumberOf(const Json& company);
// The value's text, or nothing for an absent or null value (an empty text stays a text).
std::optional<QString> presentText(const Json* value);
// True for true, 1 and "1".
bool flagValue(const Json* value);
// The time as the answers write it: UTC, milliseconds, "Z".
QString utcStamp(const QDateTime& at);

// One export of a job, and the dataset, labels and formats every part of the job shares.
class SingleExport {
public:
    // Raises when the job's "data" is not a map.
    explicit SingleExport(const Json& job);
    ~SingleExport();

    Json build(const ExportProgress& progress);
    // The bytes of `type` in `format` with "final", "data_at", "title" and, for a report,
    // "rows" and "fingerprint"; or {"missing": ...}.
    Json render(const QString& type, const QString& format, const std::optional<QString>& from = std::nullopt,
                const std::optional<QString>& to = std::nullopt, const QMap<QString, QString>& params = {});
    // The generators of this dataset, with the period only where the type takes one.
    std::unique_ptr<LocalReports> reports(const QString& type, const std::optional<QString>& from = std::nullopt,
                                          const std::optional<QString>& to = std::nullopt,
                                          const QMap<QString, QString>& params = {}) const;

    static QStringList sourcesOf(const QString& type, const QString& format);
    // The oldest stamp of the sources, else the dossier's download time, else the job's time.
    QDateTime dataAt(const QStringList& sources) const;

    const LocalDataset& dataset() const { return m_data; }
    const ExportText& text() const { return m_text; }
    const ExportFormats& formats() const { return m_formats; }
    const QString& locale() const { return m_locale; }
    const QDateTime& now() const { return m_now; }
    Json company() const { return m_data.company(); }
    std::optional<QString> fiscalYearCode() const;
    QString userName() const;
    std::optional<QString> firmName() const;
    ReportFileFacts facts(const LocalReports& reports, const Report& report, bool final, const QString& fingerprint,
                          const QDateTime& at) const;

private:
    ReportIdentity identity() const;
    std::optional<QString> periodLabel(const LocalReports& reports) const;
    QString deviceMention(const QDateTime& at, bool final) const;

    Json m_job;
    LocalDataset m_data;
    QString m_locale;
    QDateTime m_now;
    ExportText m_text;
    ExportFormats m_formats;
};

} // namespace kv
