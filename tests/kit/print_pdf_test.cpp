// Printing a service-made PDF: the bytes reach the print system, or the chosen file, exactly as
// they came. The print-system case runs against a cupsd of its own (configuration, spool and a
// socket in a temporary folder, one raw queue on a file device), so it behaves the same on a
// workstation, under scripts/test and in CI.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cups/cups.h>

#include "kit/platform/print_pdf.h"
#include "support/log_capture.h"
#include "support/wait.h"
#include "util/async.h"
#include "util/file_names.h"
#include "util/file_saver.h"
#include "util/loadable_module.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

// A real PDF of `pages` pages, each naming its number.
QByteArray printTestPdf(int pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setTitle(u"Lot"_s);
        QPainter painter(&writer);
        for (int n = 1; n <= pages; ++n) {
            if (n > 1)
                writer.newPage();
            painter.drawText(QPointF(200, 400), u"Page %1"_s.arg(n));
        }
    }
    return bytes;
}

QByteArray printTestRead(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs a tool to its end (a tool that hangs is stopped at the cap of the waits); its exit code
// and what it printed.
std::pair<int, QString> printTestTool(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForStarted(kvtest::kWaitCapMs) || !p.waitForFinished(kvtest::kWaitCapMs))
        return {-1, p.errorString()};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

int printTestPages(const QString& path)
{
    const auto [code, out] = printTestTool(u"pdfinfo"_s, {path});
    const auto match = QRegularExpression(u"^Pages:\\s+(\\d+)"_s, QRegularExpression::MultilineOption).match(out);
    return code == 0 && match.hasMatch() ? match.captured(1).toInt() : -1;
}

TEST(PrintPdf, TheDialogsChoiceInThePrintSystemsWords)
{
    // Without a printer of the machine's own Qt's printer writes PDF files, so each case prints
    // to a file; two-sided printing only exists on a real queue and is not seen here.
    const struct {
        const char* name;
        std::function<void(QPrinter&)> set;
        int copies;
        const char* ranges;
    } cases[] = {
        {"defaults", [](QPrinter&) {}, 1, ""},
        {"three copies", [](QPrinter& p) { p.setCopyCount(3); }, 3, ""},
        {"pages 2 to 3",
         [](QPrinter& p) {
             p.setPrintRange(QPrinter::PageRange);
             p.setFromTo(2, 3);
         },
         1, "2-3"},
        {"a range left empty", [](QPrinter& p) { p.setPrintRange(QPrinter::PageRange); }, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QPrinter printer;
        printer.setOutputFileName(u"/tmp/kv-lot.pdf"_s);
        c.set(printer);
        const PrintChoice choice = printChoiceOf(printer);
        EXPECT_EQ(choice.copies, c.copies);
        EXPECT_EQ(choice.pageRanges, QString::fromLatin1(c.ranges));
        EXPECT_EQ(choice.sides, u"one-sided"_s);
        EXPECT_EQ(choice.toFile, u"/tmp/kv-lot.pdf"_s);
    }
}

TEST(PrintPdf, PrintToFileWritesTheBytesUnchanged)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray pdf = printTestPdf(3);
    // Bytes a re-encoding would touch: line ends, a NUL, bytes above 127.
    const QByteArray raw = QByteArray("%PDF-1.7\r\n%\xE2\xE3\xCF\xD3\r\n\0binary\n", 28) + pdf;
    for (const QByteArray& bytes : {pdf, raw}) {
        PrintChoice choice;
        choice.toFile = dir.filePath(u"out.pdf"_s);
        EXPECT_EQ(submitPdfPrint(choice, u"lot.pdf"_s, bytes), 0);
        EXPECT_EQ(printTestRead(*choice.toFile), bytes);
    }
    PrintChoice nowhere;
    nowhere.toFile = dir.filePath(u"missing/folder/out.pdf"_s);
    EXPECT_THROW(submitPdfPrint(nowhere, u"lot.pdf"_s, pdf), FileSystemError);
}

// libcups lives in a module loaded when the first job goes to the print system. Without it a job
// is refused, with the log naming the module and no spool copy left behind; printing to a file
// never needed it.
TEST(PrintPdf, WithoutThePrintSystemModuleAJobIsRefusedAndAFileStillWritten)
{
    QTemporaryDir dir;
    QTemporaryDir empty;
    ASSERT_TRUE(dir.isValid() && empty.isValid());
    const QByteArray pdf = printTestPdf(1);
    const auto spoolCopies = [] {
        return QDir(QDir::tempPath()).entryList({u"kestravon-print-*"_s}, QDir::Files | QDir::Hidden).size();
    };
    const qsizetype copiesBefore = spoolCopies();
    const ModuleFolderOverride elsewhere(empty.path());
    const kvtest::LogCapture log;
    for (const char* printer : {"kvtest", ""}) {
        SCOPED_TRACE(*printer ? "a named queue" : "the default queue");
        PrintChoice choice;
        choice.printer = QString::fromLatin1(printer);
        EXPECT_THROW(submitPdfPrint(choice, u"lot.pdf"_s, pdf), std::runtime_error);
    }
    EXPECT_TRUE(log.contains(u"print_system.so"_s));
    EXPECT_EQ(spoolCopies(), copiesBefore);

    PrintChoice toFile;
    toFile.toFile = dir.filePath(u"out.pdf"_s);
    EXPECT_EQ(submitPdfPrint(toFile, u"lot.pdf"_s, pdf), 0);
    EXPECT_EQ(printTestRead(*toFile.toFile), pdf);
}

// ---- through a cupsd of the test's own -------------------------------------------------------

class PrivateCups {
public:
    ~PrivateCups()
    {
        cupsSetServer(nullptr);
        if (m_cupsd.state() != QProcess::NotRunning) {
            m_cupsd.terminate();
            m_cupsd.waitForFinished(kvtest::kWaitCapMs);
        }
    }

    // Starts cupsd and makes the queue "kvtest"; a failure says what went wrong.
    std::optional<QString> start()
    {
        if (!m_dir.isValid())
            return u"no temporary folder"_s;
        const QString cupsd = QStandardPaths::findExecutable(u"cupsd"_s, {u"/usr/sbin"_s, u"/sbin"_s});
        const QString lpadmin = QStandardPaths::findExecutable(u"lpadmin"_s, {u"/usr/sbin"_s, u"/sbin"_s});
        if (cupsd.isEmpty() || lpadmin.isEmpty())
            return u"cupsd or lpadmin is not installed (scripts/install-deps)"_s;
        const QString root = m_dir.path();
        for (const char* sub : {"spool", "tmp", "cache", "state", "log"})
            QDir(root).mkpath(QString::fromLatin1(sub));
        socket = root + u"/cups.sock"_s;
        writeFile(u"cups-files.conf"_s, u"ServerRoot %1\nRequestRoot %1/spool\nTempDir %1/tmp\nCacheDir %1/cache\n"
                                        u"StateDir %1/state\nErrorLog %1/log/error_log\nAccessLog %1/log/access_log\n"
                                        u"PageLog %1/log/page_log\nFileDevice Yes\n"_s.arg(root));
        // Only the socket: nothing of the machine's own print system is touched or reached.
        writeFile(u"cupsd.conf"_s, u"Listen %1\nLogLevel info\nWebInterface No\nBrowsing No\nPreserveJobFiles Yes\n"
                                   u"DefaultAuthType None\n<Location />\n  Order allow,deny\n  Allow all\n"
                                   u"</Location>\n"_s.arg(socket));
        m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
        m_cupsd.start(cupsd, {u"-f"_s, u"-c"_s, root + u"/cupsd.conf"_s, u"-s"_s, root + u"/cups-files.conf"_s});
        if (!m_cupsd.waitForStarted(kvtest::kWaitCapMs))
            return u"cupsd did not start: "_s + m_cupsd.errorString();
        if (!kvtest::runUntil([&] { return QFile::exists(socket) || m_cupsd.state() == QProcess::NotRunning; })
            || !QFile::exists(socket))
            return u"cupsd gave no socket: "_s + QString::fromUtf8(m_cupsd.readAll());
        // A raw queue passes the document on untouched; its device is a file of the folder.
        const auto [code, out] = printTestTool(lpadmin, {u"-h"_s, socket, u"-p"_s, u"kvtest"_s, u"-E"_s, u"-v"_s,
                                                         u"file:"_s + root + u"/device.out"_s, u"-m"_s, u"raw"_s});
        if (code != 0)
            return u"lpadmin failed: "_s + out;
        cupsSetServer(socket.toUtf8().constData());
        return std::nullopt;
    }

    // The job's title once the print system has finished it; empty until then.
    QString completedTitle(int job) const
    {
        cups_job_t* jobs = nullptr;
        const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, "kvtest", 0, CUPS_WHICHJOBS_ALL);
        QString title;
        for (int i = 0; i < count; ++i)
            if (jobs[i].id == job && jobs[i].state == IPP_JSTATE_COMPLETED)
                title = QString::fromUtf8(jobs[i].title);
        cupsFreeJobs(count, jobs);
        return title;
    }

    // The document as the print system spooled it.
    QString spooled(int job) const { return m_dir.path() + u"/spool/d%1-001"_s.arg(job, 5, 10, QLatin1Char('0')); }

    QString socket;

private:
    void writeFile(const QString& name, const QString& text)
    {
        QFile f(m_dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(text.toUtf8());
    }

    QTemporaryDir m_dir;
    QProcess m_cupsd;
};

TEST(PrintPdf, AJobReachesThePrintSystemUnchangedUnderTheCleanedTitle)
{
    PrivateCups cups;
    const auto failure = cups.start();
    ASSERT_FALSE(failure) << failure->toStdString();

    const QByteArray pdf = printTestPdf(4);
    const QString serviceName = u"../../lots/mars\n2026:*?.pdf"_s;
    PrintChoice choice;
    choice.printer = u"kvtest"_s;
    choice.copies = 2;
    const int job = submitPdfPrint(choice, serviceName, pdf);
    ASSERT_GT(job, 0);

    QString title;
    ASSERT_TRUE(kvtest::runUntil([&] {
        title = cups.completedTitle(job);
        return !title.isEmpty() && QFile::exists(cups.spooled(job));
    }));
    EXPECT_EQ(title, safeFilename(serviceName));
    EXPECT_FALSE(title.contains(u'/'));
    EXPECT_FALSE(title.contains(u'\n'));
    EXPECT_FALSE(title.startsWith(u'.'));

    const QString spooled = cups.spooled(job);
    EXPECT_EQ(printTestRead(spooled), pdf);
    EXPECT_EQ(printTestPages(spooled), 4);
    const auto [checkCode, checkOut] = printTestTool(u"qpdf"_s, {u"--check"_s, spooled});
    EXPECT_EQ(checkCode, 0) << checkOut.toStdString();
}

} // namespace

namespace {

// The print dialog once it is shown over `window`.
QPrintDialog* shownPrintDialog(QWidget* window)
{
    QPrintDialog* dialog = nullptr;
    kvtest::runUntil([&] {
        dialog = window->window()->findChild<QPrintDialog*>(u"print-dialog"_s);
        return dialog && dialog->isVisible();
    });
    return dialog;
}

} // namespace

// The dialog is answered as a person would: cancelled, nothing is printed and the call ends;
// printed to a file, the file holds the bytes. Either way the page that asked gets its answer back.
TEST(PrintPdf, TheDialogsAnswerEndsTheCallCancelledOrPrintedToAFile)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    const QByteArray pdf = printTestPdf(2);

    struct Case {
        const char* what;
        bool accept;
    };
    for (const Case c : {Case{"cancelled", false}, Case{"printed to a file", true}}) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString target = folder.filePath(u"out.pdf"_s);
        bool done = false;
        QString failure;
        const QString name = u"Déclaration"_s;
        launch(
            [&]() -> QCoro::Task<void> {
                try {
                    co_await printPdfNatively(&window, name, pdf);
                } catch (const std::exception& e) {
                    failure = QString::fromUtf8(e.what());
                }
                done = true;
            },
            u"print test"_s);
        QPrintDialog* dialog = shownPrintDialog(&window);
        ASSERT_NE(dialog, nullptr);
        if (c.accept) {
            // The dialog sets the printer from its own fields when accepted: the file is typed there.
            auto* file = dialog->findChild<QLineEdit*>(u"filename"_s);
            ASSERT_NE(file, nullptr);
            file->setText(target);
            dialog->accept();
        } else {
            dialog->reject();
        }
        ASSERT_TRUE(kvtest::runUntil([&] { return done; }));
        EXPECT_EQ(failure, QString());
        EXPECT_EQ(QFile::exists(target), c.accept);
        if (c.accept) {
            EXPECT_EQ(printTestRead(target), pdf);
        }
        kvtest::drainEvents();
    }
}
