// A new user takes a dossier along for offline use and exports from it with the service gone:
// downloads it from the synchronisation panel, loses the service, then zips the selected
// documents in the documents tab, and in the bank tab the period's CODA files and its bank
// statements as PDF. Each file is made on the device, saved with the note that says so, and
// accepted by the usual outside tools. What the program shows is read from its "kv.ui" lines.
#include "program_test.h"

#include <gtest/gtest.h>

namespace kv::e2e {
namespace {

class OfflineExportJourney : public ProgramTest {
protected:
    // The CODA card's export dialog, opened from its button.
    void openCodaExport(const Program& program)
    {
        ASSERT_TRUE(tabUntilFocused(program, QStringLiteral("bankCodaExport"), 400)) << "Tab never reached Export";
        const qsizetype before = program.logCount();
        desktop.key(QStringLiteral("space"));
        ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: route opened codaExportDialog"), before))
            << "no export dialog; log in " << program.logFile().toStdString();
    }
};

TEST_F(OfflineExportJourney, ADownloadedDossierZipsDocumentsCodaAndStatementsWithoutTheService)
{
    auto program = start({}, QStringLiteral("offline-export"));
    const QString dossier = signInAndOpen(*program, QStringLiteral("Van den Berg"));
    ASSERT_FALSE(dossier.isEmpty());

    // The year the dossier's CODA files fall in, chosen while the service answers; the panel's
    // download takes the whole dossier onto the device.
    ASSERT_NO_FATAL_FAILURE(takeTheYearAlong(*program, dossier, "2015"));

    // The service stops answering.
    ASSERT_EQ(service.control("/__control/drop", {{"path", "*"}}), 200);

    // Documents tab: the page selected, then "other formats", the files as they are.
    qsizetype before = program->logCount();
    desktop.key(QStringLiteral("ctrl+3"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: documents shown [1-9]"), before))
        << "the documents tab showed no documents offline; log in " << program->logFile().toStdString();
    leaveTextFields(*program, before);
    before = program->logCount();
    desktop.key(QStringLiteral("ctrl+a"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: documents shown .* selected [1-9]"), before))
        << "Ctrl+A selected nothing";
    const QSet<QString> documentZips = filesNamed(QStringLiteral("documents_*.zip"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("otherFormats"), 400)) << "Tab never reached other formats";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened selectedZipExport"), before))
        << "no format choice";
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("exportFormat_files"), 20)) << "Tab never reached the files";
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: documents zip files \\S+ note"), before))
        << "the archive never ended; log in " << program->logFile().toStdString();
    EXPECT_TRUE(program->logged(QStringLiteral("kv\\.ui: documents zip files saved note 1"), before))
        << "not saved with the device's note; log in " << program->logFile().toStdString();
    desktop.screenshot(QStringLiteral("offline-export-01-documents"));
    if (const QString zip = addedFile(QStringLiteral("documents_*.zip"), documentZips); !zip.isEmpty()) {
        const auto [code, words] = checkWithTool(QStringLiteral("unzip"), {QStringLiteral("-t"), zip});
        EXPECT_EQ(code, 0) << words;
    }

    // Bank tab: the CODA card lists the year's files from the device. The button that had the
    // keyboard went with the selection, so the window is given the keyboard first.
    program->focus();
    before = program->logCount();
    desktop.key(QStringLiteral("ctrl+4"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: workspace tab bank$"), before)) << "no bank tab";
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: coda shown [1-9]\\d* \\S+ ready"), before))
        << "the CODA card lists no file offline; log in " << program->logFile().toStdString();

    // The period's CODA files as one ZIP.
    const QSet<QString> codaZips = filesNamed(QStringLiteral("CODA_*.zip"));
    ASSERT_NO_FATAL_FAILURE(openCodaExport(*program));
    before = program->logCount();
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("codaExportGo"), 30)) << "Tab never reached the answer";
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: coda export (saved|not saved|failed) "), before));
    EXPECT_TRUE(program->logged(QStringLiteral("kv\\.ui: coda export saved device"), before))
        << "no CODA ZIP from the device; log in " << program->logFile().toStdString();
    desktop.screenshot(QStringLiteral("offline-export-02-coda"));
    if (const QString zip = addedFile(QStringLiteral("CODA_*.zip"), codaZips); !zip.isEmpty()) {
        const auto [code, words] = checkWithTool(QStringLiteral("unzip"), {QStringLiteral("-t"), zip});
        EXPECT_EQ(code, 0) << words;
    }

    // The same period's bank statements as PDF: the format after CODA, picked with Right. The
    // tab is opened afresh to walk it from its top again.
    before = program->logCount();
    desktop.key(QStringLiteral("ctrl+3"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: workspace tab documents$"), before));
    desktop.key(QStringLiteral("ctrl+4"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: coda shown [1-9]\\d* \\S+ ready"), before));
    const QSet<QString> pdfs = filesNamed(QStringLiteral("*.pdf"));
    ASSERT_NO_FATAL_FAILURE(openCodaExport(*program));
    before = program->logCount();
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("codaExportFormat"), 30)) << "Tab never reached the format";
    desktop.key(QStringLiteral("Right"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("codaExportGo"), 30)) << "Tab never reached the answer";
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: export( failed)? bank-statements pdf"), before))
        << "the statements never ended; log in " << program->logFile().toStdString();
    EXPECT_TRUE(program->logged(QStringLiteral("kv\\.ui: export bank-statements pdf saved device"), before))
        << "no statements from the device; log in " << program->logFile().toStdString();
    desktop.screenshot(QStringLiteral("offline-export-03-statements"));
    if (const QString pdf = addedFile(QStringLiteral("*.pdf"), pdfs); !pdf.isEmpty()) {
        const auto [code, words] = checkWithTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
        EXPECT_EQ(code, 0) << words;
    }

    desktop.key(QStringLiteral("ctrl+q"));
    EXPECT_EQ(program->child().waitForExit(), 0);
}

} // namespace
} // namespace kv::e2e
