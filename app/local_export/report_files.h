#pragma once
// The one door from generation to the PDF and XLSX writers: what a report file prints
// besides the report itself, and the call that writes it. CSV is written by CsvWriter
// directly. A writer's failure (PdfError, XlsxError) fails the job.
#include <QByteArray>
#include <QString>

#include <optional>

#include "local_export/formats/formats.h"
#include "local_export/generators/export_text.h"
#include "local_export/report/report.h"
#include "local_export/writers/pdf_renderer.h"

namespace kv {

// The dossier as a file's header names it.
using ReportIdentity = PdfIdentity;

// Everything a PDF or a workbook prints around the report: the PDF's page header and footer,
// and the workbook's own lines.
struct ReportFileFacts : PdfMeta {
    QString company;
    QString period;
    QString status;
    QString provenance;
};

// The bytes of the report in "pdf" or "xlsx"; nothing for another format.
std::optional<QByteArray> writeReportFile(const QString& format, const Report& report, const ReportFileFacts& facts,
                                          const ExportFormats& formats, const ExportText& text);

} // namespace kv
