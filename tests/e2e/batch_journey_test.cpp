// A new user gathers documents into a ZIP on the service without waiting for it: selects the
// page of documents, asks for the archive, keeps working while the batch runs, takes the file
// from the message once it is ready and saves it. What the program
// shows is read from its "kv.ui" lines, what it asks from the service's request log.
#include "program_test.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

namespace kv::e2e {
namespace {

class BatchJourney : public ProgramTest {
protected:
    // The last "documents shown ... selected <n> bar <shown|hidden>" line past `after`.
    static std::pair<int, bool> batchSelection(const Program& program, qsizetype after)
    {
        static const QRegularExpression shown(
            QStringLiteral("kv\\.ui: documents shown (\\d+) .* selected (\\d+) bar (\\S+)"));
        std::pair<int, bool> out{-1, false};
        const QStringList lines = program.logLines();
        for (qsizetype i = after; i < lines.size(); ++i)
            if (const auto m = shown.match(lines.at(i)); m.hasMatch())
                out = {m.captured(2).toInt(), m.captured(3) == QStringLiteral("shown")};
        return out;
    }
};

TEST_F(BatchJourney, ANewUserZipsSelectedDocumentsKeepsWorkingAndSavesTheFileFromTheMessage)
{
    auto program = start();
    const QString dossier = signInAndOpen(*program, QStringLiteral("Vandamme"));
    ASSERT_FALSE(dossier.isEmpty());
    const std::string batches = "^/v1/companies/" + dossier.toStdString() + "/document-batches";

    // The documents tab, then the page selected with Ctrl+A.
    qsizetype before = program->logCount();
    desktop.key(QStringLiteral("ctrl+3"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: documents shown [1-9]"), before))
        << "the documents tab showed no documents; log in " << program->logFile().toStdString();
    leaveTextFields(*program, before);
    before = program->logCount();
    desktop.key(QStringLiteral("ctrl+a"));
    std::pair<int, bool> selected;
    ASSERT_TRUE(waitUntil([&] {
        selected = batchSelection(*program, before);
        return selected.first > 0 && selected.second;
    })) << "Ctrl+A selected nothing";

    // The bar's ZIP button opens the batch dialog, which asks the service for the archive.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("batch-zip"), 400)) << "Tab never reached the ZIP button";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened .*DocumentBatchDialog"), before))
        << "no batch dialog";
    ASSERT_TRUE(waitUntil([&] { return service.saw("POST", batches + "$"); })) << "no batch was asked for";
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: batch dialog: progress"), before));
    desktop.screenshot(QStringLiteral("batch-01-dialog"));

    // "Keep working": the dialog goes, the batch goes on.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("batch-background"), 20)) << "Tab never reached Keep working";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route closed .*DocumentBatchDialog"), before));

    // The message says the file is ready; its action is clicked where the program says it is.
    const QPoint action = waitForPlace(*program, QStringLiteral("batch message ready zip"), before);
    ASSERT_FALSE(action.isNull()) << "no message offered the file; log in " << program->logFile().toStdString();
    EXPECT_GE(service.count("GET", batches + "/[0-9a-f]+$"), 3) << "the batch was not followed";
    desktop.screenshot(QStringLiteral("batch-02-message"));
    before = program->logCount();
    desktop.click(action.x(), action.y());

    // The user declined to choose an export folder: the file goes to the program's own folder.
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: batch file saved"), before))
        << "the file was not saved; log in " << program->logFile().toStdString();
    EXPECT_TRUE(service.saw("GET", batches + "/[0-9a-f]+/download$"));
    QString target;
    QDirIterator files(desktop.folder(), {QStringLiteral("documents-*.zip")}, QDir::Files,
                       QDirIterator::Subdirectories);
    if (files.hasNext())
        target = files.next();
    ASSERT_FALSE(target.isEmpty()) << "no saved archive under " << desktop.folder().toStdString();
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-t"), target});
    ASSERT_TRUE(unzip.waitForFinished(60000));
    EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAll().toStdString();
    desktop.screenshot(QStringLiteral("batch-03-saved"));

    desktop.key(QStringLiteral("ctrl+q"));
    EXPECT_EQ(program->child().waitForExit(), 0);
}

} // namespace
} // namespace kv::e2e
