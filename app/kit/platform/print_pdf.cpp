/*
 * Asks the user how to print with Qt's dialog, reduces the answered QPrinter to a plain
 * PrintChoice, and delivers the PDF bytes unchanged to a file or to CUPS. printPdfNatively drives
 * this; its QPrinter only carries settings, and nothing is painted on it. Delivery starts once the
 * dialog is accepted, and its failures are thrown, so they reach whoever awaits the task.
 */
#include "kit/platform/print_pdf.h"

#include <QDir>
#include <QFile>
#include <QPageRanges>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QTemporaryFile>

#include <QCoro/QCoroSignal>

#include <memory>
#include <stdexcept>
#include <vector>

#include "kit/dialogs/dialog_answer.h"
#include "kit/platform/print_system_table.h"
#include "util/loadable_module.h"
#include "util/file_names.h"
#include "util/file_saver.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// libcups is loaded the first time something is printed, not at start.
const PrintSystemTable* printSystem()
{
    static const LoadableModule module(kPrintSystemModuleFile, kPrintSystemModuleEntry, kPrintSystemTableVersion);
    return static_cast<const PrintSystemTable*>(module.table());
}

} // namespace

PrintChoice printChoiceOf(const QPrinter& printer)
{
    PrintChoice c;
    c.printer = printer.printerName();
    // A `toFile` that is set but empty still means printing to a file: submitPdfPrint rejects it
    // instead of sending the job to a printer.
    if (printer.outputFormat() == QPrinter::PdfFormat || !printer.outputFileName().isEmpty())
        c.toFile = printer.outputFileName();
    c.copies = std::max(1, printer.copyCount());
    if (printer.printRange() == QPrinter::PageRange) {
        // Without a chosen range the string stays empty and no page-ranges option is sent. Pages 2
        // to 4 and 7 become "2-4,7".
        const QPageRanges ranges = printer.pageRanges();
        if (!ranges.isEmpty())
            c.pageRanges = ranges.toString();
    }
    switch (printer.duplex()) {
    case QPrinter::DuplexLongSide:
    case QPrinter::DuplexAuto:
        c.sides = u"two-sided-long-edge"_s;
        break;
    case QPrinter::DuplexShortSide:
        c.sides = u"two-sided-short-edge"_s;
        break;
    case QPrinter::DuplexNone:
        c.sides = u"one-sided"_s;
        break;
    }
    return c;
}

QString printJobTitle(const QString& name) { return safeFilename(name); }

int submitPdfPrint(const PrintChoice& choice, const QString& name, const QByteArray& pdf)
{
    if (choice.toFile) {
        if (choice.toFile->isEmpty())
            throw FileSystemError(u"no file chosen"_s, QString());
        // The PDF as the service made it: Qt's own PDF printer would draw a new one.
        QSaveFile out(*choice.toFile);
        // QSaveFile replaces the target only in commit(), so a failed or short write leaves an
        // existing file as it was.
        if (!out.open(QIODevice::WriteOnly) || out.write(pdf) != pdf.size() || !out.commit())
            throw FileSystemError(out.errorString(), *choice.toFile);
        // 0 stands for "no print job"; it cannot be mistaken for a job number, because a 0 from
        // printFile throws below.
        return 0;
    }

    const PrintSystemTable* cups = printSystem();
    if (!cups)
        throw std::runtime_error("the print system cannot be reached");
    // libcups prints files: a private copy (0600) that lives as long as the call.
    QTemporaryFile spool;
    spool.setFileTemplate(QDir::tempPath() + u"/kestravon-print-XXXXXX.pdf"_s);
    // flush() hands over the buffered bytes before libcups opens the file by name; without it the
    // job could read a truncated PDF.
    if (!spool.open() || spool.write(pdf) != pdf.size() || !spool.flush())
        throw FileSystemError(spool.errorString(), spool.fileName());

    QByteArray printer = choice.printer.toUtf8();
    if (printer.isEmpty()) {
        const char* fallback = cups->defaultPrinter();
        if (!fallback)
            throw std::runtime_error("no printer is set up");
        printer = fallback;
    }
    // These arrays must stay named locals: the options hold bare pointers into them until
    // printFile returns.
    const QByteArray copies = QByteArray::number(choice.copies);
    const QByteArray ranges = choice.pageRanges.toUtf8();
    const QByteArray sides = choice.sides.toUtf8();
    std::vector<PrintSystemOption> options{{"copies", copies.constData()}};
    if (!ranges.isEmpty())
        options.push_back({"page-ranges", ranges.constData()});
    options.push_back({"sides", sides.constData()});
    options.push_back({"document-format", "application/pdf"});
    const QByteArray file = QFile::encodeName(spool.fileName());
    const QByteArray title = printJobTitle(name).toUtf8();
    const int job =
        cups->printFile(printer.constData(), file.constData(), title.constData(), options.data(), int(options.size()));
    if (job == 0)
        throw std::runtime_error(std::string("the print system refused the job: ")
                                 + (cups->lastError() ? cups->lastError() : "no reason given"));
    return job;
}

// `name` and `pdf` are taken by value so that the coroutine owns them across the wait; `context`
// is used only before it.
QCoro::Task<void> printPdfNatively(QWidget* context, QString name, QByteArray pdf)
{
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(printJobTitle(name));
    // The dialog deletes itself on close, so nothing touches it after the await; the printer is
    // held by the coroutine and still carries the answers.
    QPointer<QPrintDialog> dialog = new QPrintDialog(printer.get(), context ? context->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(printJobTitle(name));
    dialog->setObjectName(u"print-dialog"_s);
    dialog->setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog->setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog->setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    dialog->setMinMax(1, 9999);
    const bool accepted = co_await openUntilAnswered(dialog.data());
    if (!accepted)
        co_return;
    const PrintChoice choice = printChoiceOf(*printer);
    submitPdfPrint(choice, name, pdf);
}

} // namespace kv
