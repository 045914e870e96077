#pragma once
// A report as a PDF document: A4 pages laid out by PdfLayout, each with the dossier's header
// and a footer holding the edition line, the final or provisional status, the start of the
// report's fingerprint and "Page n / N". Written with libharu in the standard Helvetica fonts
// (WinAnsiEncoding, not embedded), streams compressed. A library error fails the build with
// PdfError: the library reports it to a handler that only records it, and the renderer checks
// after each step (the library is never left through a long jump).
#include <QByteArray>
#include <QString>

#include <optional>
#include <stdexcept>

#include "local_export/formats/formats.h"
#include "local_export/generators/export_text.h"
#include "local_export/report/report.h"
#include "local_export/writers/cell_reading.h"
#include "local_export/writers/pdf_safe.h"

namespace kv {

// The dossier printed in every page header.
struct PdfIdentity {
    QString name;
    std::optional<QString> legalForm;
    QString address; // one line
    QString enterpriseNumber;
    std::optional<QString> vatNumber;
    QString registerLine; // register abbreviation and court district
    QString currency = QStringLiteral("EUR");
};

// Everything printed besides the report's body.
struct PdfMeta {
    PdfIdentity identity;
    QString title;
    QString subtitle;
    std::optional<QString> fiscalYearCode;
    std::optional<QString> periodLabel;
    QString editedLine;
    std::optional<QString> firmName;
    bool isFinal = false;
    QString fingerprint;   // 64 hexadecimal digits
    QString deviceMention; // may be empty
};

class PdfError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PdfRenderer {
public:
    PdfRenderer(ExportFormats formats, ExportText text);

    // The bytes of the saved document. Raises PdfError when the PDF library fails.
    QByteArray build(const Report& report, const PdfMeta& meta, const WriterYield& yield = {}) const;

private:
    ExportFormats m_formats;
    ExportText m_text;
};

// The bytes the standard fonts print for a text that went through pdfSafe: Latin-1 as
// WinAnsi, the C1 controls U+0080-U+009F (which WinAnsi gives other glyphs) and every other
// control as "?", a tab as a space.
QByteArray winAnsiBytes(const QString& text);
// The same bytes into `out`, whose room is kept from one text to the next.
void winAnsiBytesInto(QByteArray& out, const QString& text);

// A number written into a page's content at `at` as libharu's HPDF_FToA writes it, to the
// byte, without its costs; the end of what was written (no terminating zero). Up to 12 bytes.
char* pdfNumber(char* at, float value);

} // namespace kv
