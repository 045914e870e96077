#pragma once
// The full dossier of one fiscal year as one ZIP, built inside the export worker: every
// statement of the catalogue as a PDF in its numbered folder and as a CSV copy (made on the
// device, else a kept server copy, else recorded as missing with a reason), one PDF per VAT
// declaration, the kept CODA files and document files with an index, a cover and a manifest
// listing every file with its size and SHA-256.
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "local_export/generate.h"
#include "local_export/zip_writer.h"

namespace kv {

class DossierArchive {
public:
    // With "output_dir" in the job the archive goes to a new private file there and the answer
    // names its "path"; without, the answer carries its "bytes".
    DossierArchive(const Json& job, ExportProgress progress);
    Json build();

    // The extension of a document file by its first bytes: "pdf", "xml", "jpg", "png", "bin".
    static QString extensionOf(const QByteArray& bytes);
    // The folder ("08-Pieces"), "/", date "_" number (else id) "_" id, cleaned, "." extension.
    static QString documentPath(const Json& document, std::int64_t id, const QByteArray& bytes,
                                const QString& folder = QStringLiteral("08-Pieces"));
    // The manifest text: four-space indents, letters as they are, whole reals with ".0".
    static QByteArray manifestText(const Json& manifest);

private:
    // Puts one file in and records it; a path already present gets the owner's id and "_" in
    // front of its file name, so no entry replaces another and each record keeps its digest.
    void add(QString path, const QByteArray& bytes, const QString& label, const std::optional<QString>& sourceDate,
             bool fromDevice, const std::optional<std::int64_t>& owner = std::nullopt);
    // A folder (or the cover's file) under its name in the archive's language: the French name
    // the layout gives, in the words of the statements it holds.
    QString folder(const QString& french) const;
    void step(const QString& text);
    void miss(const QString& path, const QString& type, const QString& format, const QString& reason);
    Report cover(const Json& integrity) const;
    Json integrity() const;

    Json m_job;
    ExportProgress m_progress;
    SingleExport m_single;
    std::optional<QString> m_file;
    ZipWriter m_zip;
    std::vector<Json> m_files;
    std::vector<Json> m_missing;
    int m_step = 0;
};

} // namespace kv
