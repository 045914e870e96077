#pragma once
// Printing a PDF the service made, exactly as it made it. Qt's print dialog picks the printer,
// the copies, the pages and two-sided printing; the bytes then go unchanged to the print system
// (CUPS), which renders them itself, so nothing is rasterised or laid out again here. "Print to
// file" writes the same bytes, unchanged, to the chosen file.
#include <QByteArray>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class QPrinter;

namespace kv {

// What the print dialog chose, in the print system's words.
struct PrintChoice {
    QString printer;               // the queue; empty for the default one
    std::optional<QString> toFile; // "print to file": the file to write
    int copies = 1;
    QString pageRanges;                          // "1-3,5"; empty for every page
    QString sides = QStringLiteral("one-sided"); // or "two-sided-long-edge", "two-sided-short-edge"
};

// The choice a (closed) print dialog left on its printer.
PrintChoice printChoiceOf(const QPrinter& printer);

// The title a print job carries: the name cleaned like a file name (no separators, no control
// characters, no leading dots, bounded length).
QString printJobTitle(const QString& name);

// Sends the PDF to the print system under the cleaned `name`, or writes it to the chosen file;
// the job's id (0 for a file). Raises on a refused job or a file that could not be written.
int submitPdfPrint(const PrintChoice& choice, const QString& name, const QByteArray& pdf);

// Opens the print dialog in the window of `context` (never a nested event loop) and prints the
// bytes as chosen; completes when the dialog is done. A cancelled dialog prints nothing.
// Raises what submitPdfPrint raises.
QCoro::Task<void> printPdfNatively(QWidget* context, QString name, QByteArray pdf);

} // namespace kv
