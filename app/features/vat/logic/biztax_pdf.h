#pragma once
// The corporate-tax preparation printed on A4 pages by the local exports' PDF renderer: every
// section and every field whatever the page's filter, with this device's done marks, the
// values as the page shows them and a footer with the print date. Made from the answer the
// page already holds; the service is not asked again.
#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include "features/vat/logic/biztax_preparation.h"
#include "local_export/report/report.h"

namespace kv {

struct BiztaxPdfSettings {
    QString language;                                            // texts, dates and page numbers
    NumberFormatStyle numberStyle = NumberFormatStyle::language; // the amounts, as the page shows them
    QDate today;                                                 // the print date of the footer
};

// The report the renderer lays out: one table per section (a section without fields keeps its
// heading row). Open for the tests, which read what is printed without a PDF reader.
Report biztaxReport(const BiztaxPreparation& preparation, const QStringList& done, const BiztaxPdfSettings& settings);

// A value cell's printed text: an amount formatted (empty for none), a flag's yes or no (the
// to-decide text when it is no boolean), any other type the field's "value" (empty for none).
QString biztaxPdfValue(const BiztaxField& field, const Json& value, const BiztaxPdfSettings& settings);

// The document's bytes. Raises PdfError when the PDF library fails.
QByteArray buildBiztaxPdf(const BiztaxPreparation& preparation, const QStringList& done,
                          const BiztaxPdfSettings& settings);

} // namespace kv
