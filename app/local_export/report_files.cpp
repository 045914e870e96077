/*
 * Chooses the writer by format name and returns the whole file as bytes, with a new writer for
 * each call.
 */
#include "local_export/report_files.h"

#include "local_export/writers/xlsx_writer.h"

using namespace Qt::StringLiterals;

namespace kv {

std::optional<QByteArray> writeReportFile(const QString& format, const Report& report, const ReportFileFacts& facts,
                                          const ExportFormats& formats, const ExportText& text)
{
    if (format == u"pdf"_s)
        return PdfRenderer(formats, text).build(report, facts);
    if (format == u"xlsx"_s) {
        // `fingerprint` is inherited through `PdfMeta`; a fact added later reaches the workbook
        // only if copied here.
        XlsxMeta meta;
        meta.company = facts.company;
        meta.period = facts.period;
        meta.status = facts.status;
        meta.provenance = facts.provenance;
        meta.fingerprint = facts.fingerprint;
        return XlsxWriter(formats).write(report, meta);
    }
    // Names match by exact case, so "PDF" also ends here.
    return std::nullopt;
}

} // namespace kv
