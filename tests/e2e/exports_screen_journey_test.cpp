// A new user works through a dossier's exports tab: chooses a period, downloads the general
// ledger as Excel through a job of the service that the dock follows (saved once, then shown
// downloaded), previews a PDF in the desktop's reader; then takes the dossier along for offline
// use, loses the service and assembles the full dossier on the device: the progress shows, a
// cancel stops it, and the next one is saved with its note on where it came from. The service
// then comes back. What the program shows is read from its "kv.ui" lines; what it asked, from
// the service's request log; the desktop's reader is a stand-in that notes what it was given.
#include "program_test.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace kv::e2e {
namespace {

class ExportsScreenJourney : public ProgramTest {
protected:
    // The desktop's opener (xdg-open) replaced by a script that notes each address it is given:
    // the program finds it first on its search path. And the program started from a folder of
    // its own, where the export worker beside it is a stand-in that holds the device's work
    // until the journey lets it go, then becomes the real worker: the cancel always finds the
    // dossier under way, however fast the machine.
    void SetUp() override
    {
        const QString bin = desktop.folder() + QStringLiteral("/bin");
        ASSERT_TRUE(QDir().mkpath(bin));
        ASSERT_NO_FATAL_FAILURE(writeScript(bin + QStringLiteral("/xdg-open"),
                                            "printf '%s\\n' \"$1\" >> \"" + openedList().toUtf8() + "\"\n"));
        m_path = qgetenv("PATH");
        qputenv("PATH", bin.toUtf8() + ':' + m_path);

        const QString app = desktop.folder() + QStringLiteral("/app");
        ASSERT_TRUE(QDir().mkpath(app));
        m_binary = app + QStringLiteral("/kestravon");
        ASSERT_TRUE(QFile::copy(programBinary(), m_binary));
        const QString worker = QFileInfo(programBinary()).absolutePath() + QStringLiteral("/kestravon-export-worker");
        const QByteArray hold = "while [ ! -e \"" + letGo().toUtf8() + "\" ]; do sleep 0.05; done\n";
        const QByteArray become = "exec \"" + worker.toUtf8() + "\" \"$@\"\n";
        ASSERT_NO_FATAL_FAILURE(writeScript(app + QStringLiteral("/kestravon-export-worker"), hold + become));
    }
    void TearDown() override { qputenv("PATH", m_path); }

    static void writeScript(const QString& path, const QByteArray& body)
    {
        QFile script(path);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n" + body);
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // Once this file exists the held worker goes on.
    QString letGo() const { return desktop.folder() + QStringLiteral("/app/go"); }

    QString openedList() const { return desktop.folder() + QStringLiteral("/opened.txt"); }

    // The local files the stand-in reader was given.
    QStringList opened() const
    {
        QFile list(openedList());
        if (!list.open(QIODevice::ReadOnly))
            return {};
        QStringList files;
        for (const QByteArray& line : list.readAll().split('\n'))
            if (!line.isEmpty())
                files << QUrl::fromEncoded(line).toLocalFile();
        return files;
    }

    // The period picker from the tab's period button: both dates typed, each confirmed with Return.
    void choosePeriod(const Program& program, const QString& from, const QString& to)
    {
        ASSERT_TRUE(tabUntilFocused(program, QStringLiteral("exportsPeriod/"), 300)) << "Tab never reached the period";
        qsizetype before = program.logCount();
        desktop.key(QStringLiteral("space"));
        const qsizetype opened =
            program.waitForLogLine(QStringLiteral("kv\\.ui: route opened date_range_picker"), before);
        ASSERT_GE(opened, 0) << "no period picker";
        // The first line edit of the picker is its start date; its shortcuts come before it.
        const auto inEdit = [](const QString& focus) { return focus.endsWith(QStringLiteral("QLineEdit")); };
        program.waitForLog(QStringLiteral("kv\\.ui: focus "), opened, std::chrono::seconds(10));
        ASSERT_TRUE(tabUntil(program, inEdit, opened, 60)) << "the picker's start date never took the keyboard";
        desktop.key(QStringLiteral("ctrl+a"));
        desktop.type(from);
        before = program.logCount();
        desktop.key(QStringLiteral("Return"));
        // Return moves on to the end date.
        ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: focus .*QLineEdit"), before))
            << "the end date never took the keyboard";
        desktop.key(QStringLiteral("ctrl+a"));
        desktop.type(to);
        before = program.logCount();
        desktop.key(QStringLiteral("Return"));
        ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: route closed date_range_picker"), before))
            << "the picker stayed open";
    }

    // Tabs to the full dossier's button of the banner and presses it; the device's progress
    // dialog opens (the service is gone) with the keyboard on its cancel button once it has slid
    // in. A worker let go may end before that, on a slow machine: `held` says it is held back.
    void startTheDossierOnTheDevice(const Program& program, bool held = true)
    {
        program.focus();
        ASSERT_TRUE(tabUntilFocused(program, QStringLiteral("exportsDossierButton/"), 300))
            << "Tab never reached the full dossier";
        const qsizetype before = program.logCount();
        desktop.key(QStringLiteral("space"));
        const qsizetype opened =
            program.waitForLogLine(QStringLiteral("kv\\.ui: route opened exportProgressDialog"), before);
        ASSERT_GE(opened, 0) << "no progress on the device; log in " << program.logFile().toStdString();
        if (!held)
            return;
        ASSERT_GE(lineOf(program, QStringLiteral("kv\\.ui: focus exportProgressCancel/"), opened), 0)
            << "the progress dialog's cancel never took the keyboard";
    }

    QByteArray m_path;
    QString m_binary;
};

TEST_F(ExportsScreenJourney, ALedgerByJobAPreviewAndTheFullDossierOnTheDeviceWithoutTheService)
{
    auto program = start({}, QStringLiteral("exports-screen"), m_binary);
    const QString dossier = signInAndOpen(*program, QStringLiteral("Van den Berg"));
    ASSERT_FALSE(dossier.isEmpty());
    const std::string company = "^/v1/companies/" + dossier.toStdString();

    qsizetype before = program->logCount();
    desktop.key(QStringLiteral("ctrl+0"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: workspace tab exports$"), before)) << "no exports tab";
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: exports catalogue [1-9]\\d* service"), before))
        << "the tab listed no exports; log in " << program->logFile().toStdString();
    ASSERT_NO_FATAL_FAILURE(choosePeriod(*program, QStringLiteral("01/01/2025"), QStringLiteral("31/03/2025")));
    desktop.screenshot(QStringLiteral("exports-screen-01-period"));

    // The general ledger's formats: Down walks the menu to Excel, Return asks for it.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("exportRowFormats/exportRow_general-ledger/"), 400))
        << "Tab never reached the ledger's formats";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    const QString excel = QStringLiteral("kv\\.ui: exports format general-ledger exportFormat_xlsx$");
    ASSERT_TRUE(waitUntil([&] {
        if (program->logged(excel, before))
            return true;
        const qsizetype moved = program->logCount();
        desktop.key(QStringLiteral("Down"));
        program->waitForLog(QStringLiteral("kv\\.ui: exports format general-ledger "), moved, std::chrono::seconds(2));
        return program->logged(excel, before);
    })) << "the formats menu never reached Excel";
    desktop.screenshot(QStringLiteral("exports-screen-02-formats"));
    const QSet<QString> ledgers = filesNamed(QStringLiteral("general-ledger-*.xlsx"));
    before = program->logCount();
    desktop.key(QStringLiteral("Return"));
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", company + "/export-jobs$") == 1; }))
        << "no job was asked of the service";

    // The dock opens on the job and follows it to its end; its file is saved once and the job
    // reads as downloaded.
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: export dock panel \\d+:running$"), before))
        << "the dock never showed the job running; log in " << program->logFile().toStdString();
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: export dock panel \\d+:downloaded$"), before))
        << "the dock never showed the file downloaded; log in " << program->logFile().toStdString();
    desktop.screenshot(QStringLiteral("exports-screen-03-dock-downloaded"));
    const QSet<QString> added = filesNamed(QStringLiteral("general-ledger-*.xlsx")) - ledgers;
    ASSERT_EQ(added.size(), 1) << "no single new ledger under " << desktop.folder().toStdString();
    EXPECT_EQ(fileHead(*added.begin(), 4), QByteArray("PK\x03\x04"));
    EXPECT_EQ(service.count("GET", "^/v1/export-files/\\d+$"), 1);
    EXPECT_EQ(service.count("POST", "^/v1/me/export-jobs/\\d+/downloaded$"), 1);

    // The ledger's PDF preview goes to the desktop's reader, as a private file ending in ".pdf".
    program->focus();
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("exportRowPreview/exportRow_general-ledger/"), 400))
        << "Tab never reached the ledger's preview";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: export preview general-ledger opened"), before))
        << "the preview was not handed to the desktop; log in " << program->logFile().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !opened().isEmpty(); })) << "the reader was never started";
    const QString preview = opened().constLast();
    EXPECT_TRUE(preview.endsWith(QStringLiteral(".pdf"))) << preview.toStdString();
    EXPECT_EQ(fileHead(preview, 5), QByteArray("%PDF-")) << preview.toStdString();
    // Once, for the chosen period: the background download that opening the dossier started
    // may keep the year's copy of the same export meanwhile.
    EXPECT_EQ(service.count("GET", company + "/exports/general-ledger$",
                            "^(?=(.*&)?format=pdf(&|$))(?=(.*&)?from=2025-01-01(&|$))"),
              1);

    // The dossier taken along for offline use, from the synchronisation panel.
    ASSERT_NO_FATAL_FAILURE(downloadForOffline(*program, dossier));

    // The service stops answering: the full dossier is assembled on the device, first cancelled
    // while its progress shows.
    ASSERT_EQ(service.control("/__control/drop", {{"path", "*"}}), 200);
    const QSet<QString> zips = filesNamed(QStringLiteral("*.zip"));
    before = program->logCount();
    ASSERT_NO_FATAL_FAILURE(startTheDossierOnTheDevice(*program));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: export progress [1-9]\\d* "), before))
        << "the progress never showed";
    const QImage progress = desktop.screenshot(QStringLiteral("exports-screen-04-progress"));
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: export cancelled"), before))
        << "the cancel did not stop the dossier; log in " << program->logFile().toStdString();
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route closed exportProgressDialog"), before));
    EXPECT_FALSE(program->logged(QStringLiteral("kv\\.ui: export full-dossier saved"), before))
        << "the dossier ended before the cancel reached it";
    EXPECT_TRUE(filesNamed(QStringLiteral("*.zip")) == zips) << "a cancelled dossier left a file";
    desktop.screenshot(QStringLiteral("exports-screen-05-cancelled"));

    // Again, to its end: saved with the device's note.
    QFile go(letGo());
    ASSERT_TRUE(go.open(QIODevice::WriteOnly));
    go.close();
    before = program->logCount();
    ASSERT_NO_FATAL_FAILURE(startTheDossierOnTheDevice(*program, false));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: export progress [1-9]\\d* \\d\\d-"), before))
        << "the worker's progress never showed";
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: export full-dossier (saved|not-saved) "), before,
                                    std::chrono::minutes(5)))
        << "the dossier never ended; log in " << program->logFile().toStdString();
    EXPECT_TRUE(program->logged(QStringLiteral("kv\\.ui: export full-dossier saved device"), before))
        << "not saved from the device; log in " << program->logFile().toStdString();
    // The dialog gone (where its hint showed, in the middle of the screen, the tab shows again),
    // the note on the archive's origin shows.
    const QRect hint(progress.width() * 42 / 100, progress.height() * 54 / 100, progress.width() * 16 / 100,
                     progress.height() * 4 / 100);
    screenshotOnceChanged(progress, QStringLiteral("exports-screen-06-dossier-saved"), 0.2, "the saved dossier", hint);
    const QSet<QString> dossiers = filesNamed(QStringLiteral("*.zip")) - zips;
    ASSERT_EQ(dossiers.size(), 1) << "no single new archive under " << desktop.folder().toStdString();
    const auto [code, words] = checkWithTool(QStringLiteral("unzip"), {QStringLiteral("-t"), *dossiers.begin()});
    EXPECT_EQ(code, 0) << words;

    // The service is back. The ledger's file was fetched once in the whole run, its job kept
    // with the period and marked downloaded.
    ASSERT_EQ(service.control("/__control/clear"), 200);
    EXPECT_EQ(service.count("GET", "^/v1/export-files/\\d+$"), 1);
    const nlohmann::json kept = service.getAs(kAdmin.toStdString(), kPassword.toStdString(), "/me/export-jobs");
    ASSERT_TRUE(kept.is_object() && kept["data"].size() == 1) << kept.dump();
    const nlohmann::json& job = kept["data"][0];
    EXPECT_EQ(job.value("type", std::string()), "general-ledger");
    EXPECT_EQ(job.value("format", std::string()), "xlsx");
    EXPECT_TRUE(job.value("downloaded", false));
    EXPECT_EQ(job["params"].value("from", std::string()), "2025-01-01") << job.dump();
    EXPECT_EQ(job["params"].value("to", std::string()), "2025-03-31") << job.dump();

    program->focus();
    desktop.key(QStringLiteral("ctrl+q"));
    EXPECT_EQ(program->child().waitForExit(), 0);
}

} // namespace
} // namespace kv::e2e
