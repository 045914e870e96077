#pragma once
// What the two exports of the documents tab decide without a widget: the formats each offers,
// the names their files are saved under, the filters the filtered export sends (the same ones
// the list asks with), the count its dialog speaks of, and the text of a refusal.
#include <QDate>
#include <QString>

#include <cstdint>
#include <exception>
#include <optional>
#include <vector>

#include "local_export/local_export.h"
#include "services/endpoints/documents.h"

namespace kv {

class DocumentsState;

namespace docexport {

// One choice of an export dialog: the service's format code, its icon and its two texts.
struct ExportFormat {
    QString code;
    QString icon;
    QString titleKey;
    QString hintKey;
};

// The six formats of the filtered export, in the dialog's order.
const std::vector<ExportFormat>& filteredFormats();
// The four formats of the ZIP of selected documents, in the dialog's order.
const std::vector<ExportFormat>& selectedZipFormats();

// "csv" and "xlsx" keep their own extension; every other format arrives as a ZIP.
QString extensionOf(const QString& format);
// "documents_<from>_<to>.<extension>", dates as YYYY-MM-DD.
QString filteredFileName(QDate from, QDate to, const QString& format);
// "documents_<today>.zip".
QString selectedZipFileName(QDate today);

// The filtered export's request: the list's filters (no sort, no paging), the status left out
// in "to_validate", the search trimmed.
DocumentExportFilter exportFilter(const DocumentsState& state, const QString& format);
// The documents the export would hold: the last answer's total, else what the list counted.
std::int64_t matchCount(DocumentsState& state);

// The text of a service refusal of an export: its message, or "flt.export_too_many" for a 422
// without one. None for a failure that is not the service's (the save error shows those).
std::optional<QString> serviceFailureText(std::exception_ptr failure);

// The extra line of a ZIP made on the device: how many documents went in, how many are missing.
QString localZipInfo(const LocalZip& zip);

} // namespace docexport
} // namespace kv
