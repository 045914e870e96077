// A new user looks at the CODA files of the dossier that receives them: picks the year they
// fall in, opens the bank tab, unfolds the CODA card, reads a file's PDF, downloads the raw file
// (byte for byte the bank's) and exports the period's files as one ZIP, then again with the service
// unreachable, made on the device from the files it kept. What the program shows is read from its
// "kv.ui" lines; what it asked, from the service's request log.
#include "program_test.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace kv::e2e {
namespace {

// The files the service holds for the dossier come from this folder of the source tree.
QString codaSampleFolder() { return sourceRoot() + QStringLiteral("/tools/test-service/data/coda"); }

class CodaJourney : public ProgramTest {
protected:
    static QByteArray contentOf(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Whether a "kv.ui: coda shown ..." line past `after` matches `pattern`.
    static bool codaShown(const Program& program, const QString& pattern, qsizetype after)
    {
        return lastLogMatch(program, QRegularExpression(QStringLiteral("kv\\.ui: coda shown ") + pattern), after)
            .hasMatch();
    }
};

TEST_F(CodaJourney, PickTheYearReadAFileDownloadItAndExportThePeriod)
{
    auto program = start({}, QStringLiteral("coda"));
    const QString dossier = signInAndOpen(*program, QStringLiteral("Van den Berg"));
    ASSERT_FALSE(dossier.isEmpty());
    const std::string companies = "/v1/companies/" + dossier.toStdString();

    // The service's view of the samples: the 2015 year and the two files in it.
    const nlohmann::json yearId = fiscalYearId(dossier, "2015");
    ASSERT_TRUE(yearId.is_number_integer()) << "the dossier has no 2015 year";
    const nlohmann::json files =
        listRows(service.getAs(kAdmin.toStdString(), kPassword.toStdString(),
                               "/companies/" + dossier.toStdString() + "/coda-files?from=2015-01-01&to=2015-12-31"));
    ASSERT_EQ(files.size(), 2u);
    nlohmann::json readable;
    for (const auto& file : files)
        if (readable.is_null() && file.value("pdf_ready", true))
            readable = file;
    ASSERT_TRUE(readable.is_object()) << "no sample has its PDF";
    const QString id = QString::number(readable["id"].get<long long>());
    const QString fileName = QString::fromStdString(readable["filename"].get<std::string>());
    const QByteArray sample = contentOf(codaSampleFolder() + QLatin1Char('/') + fileName);
    ASSERT_FALSE(sample.isEmpty()) << "no sample " << fileName.toStdString();

    ASSERT_NO_FATAL_FAILURE(pickFiscalYear(*program, yearId.get<std::int64_t>()));

    // Ctrl+4 shows the bank tab; its CODA card lists the year's two files, folded.
    qsizetype before = program->logCount();
    desktop.key(QStringLiteral("ctrl+4"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: workspace tab bank$"), before)) << "no bank tab";
    ASSERT_TRUE(waitUntil([&] { return codaShown(*program, QStringLiteral("2 collapsed ready"), before); }))
        << "the CODA card does not list the two 2015 files; log in " << program->logFile().toStdString();
    EXPECT_GE(service.count("GET", "^" + companies + "/coda-files$", "from=2015-01-01.*to=2015-12-31"), 1);

    // A click on the card's header unfolds it. The header moves while the tab's other parts
    // load (the lines, the cards), so the click waits for them and follows it if it moves.
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: bank shown .* ready$"), before));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: cards shown .* ready "), before));
    const qsizetype unfolded = program->logCount();
    ASSERT_TRUE(clickWhereShown(*program, QStringLiteral("bankCodaHeader"), before, [&] {
        return codaShown(*program, QStringLiteral("2 expanded ready"), unfolded);
    })) << "the click did not unfold the card";
    desktop.screenshot(QStringLiteral("coda-01-card"));

    // The eye of the readable file shows its PDF; Escape closes it.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("codaPreview_") + id + QStringLiteral("/"), 400))
        << "Tab never reached the file's preview";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened document_preview"), before))
        << "no PDF preview; log in " << program->logFile().toStdString();
    EXPECT_TRUE(service.saw("GET", "^" + companies + "/coda-files/" + id.toStdString() + "/pdf$"));
    desktop.screenshot(QStringLiteral("coda-02-preview"));
    desktop.key(QStringLiteral("Escape"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route closed document_preview"), before));

    // The download button saves the raw file into the program's folder, byte for byte.
    const QSet<QString> earlier = filesNamed(fileName);
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("codaDownload_") + id + QStringLiteral("/"), 400))
        << "Tab never reached the file's download";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: coda download saved ") + id, before))
        << "the file was not saved; log in " << program->logFile().toStdString();
    QSet<QString> added = filesNamed(fileName) - earlier;
    ASSERT_EQ(added.size(), 1) << "no new " << fileName.toStdString() << " under " << desktop.folder().toStdString();
    EXPECT_EQ(contentOf(*added.begin()), sample) << "the saved file differs from the bank's";

    // Export: the dialog opens on the files' dates; the ZIP the service builds is saved and sound.
    const QSet<QString> zipsBefore = filesNamed(QStringLiteral("CODA_*.zip"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("bankCodaExport"), 400)) << "Tab never reached Export";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened codaExportDialog"), before))
        << "no export dialog";
    desktop.screenshot(QStringLiteral("coda-03-export"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("codaExportGo"), 30)) << "Tab never reached the answer";
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: coda export saved service"), before))
        << "the ZIP was not saved; log in " << program->logFile().toStdString();
    EXPECT_TRUE(service.saw("GET", "^" + companies + "/coda-files/export-zip$"));
    const QSet<QString> zips = filesNamed(QStringLiteral("CODA_*.zip")) - zipsBefore;
    ASSERT_EQ(zips.size(), 1) << "no new CODA ZIP under " << desktop.folder().toStdString();
    EXPECT_TRUE(QFileInfo(*zips.begin()).fileName().startsWith(QStringLiteral("CODA_2015-")));
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-t"), *zips.begin()});
    ASSERT_TRUE(unzip.waitForFinished(60000));
    EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAll().toStdString();
    desktop.screenshot(QStringLiteral("coda-04-saved"));

    // The service stops answering: the same export is made on the device from the kept files.
    ASSERT_EQ(service.control("/__control/drop", {{"path", "*"}}), 200);
    const QSet<QString> zipsOnline = filesNamed(QStringLiteral("CODA_*.zip"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("bankCodaExport"), 400)) << "Tab never reached Export";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened codaExportDialog"), before));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("codaExportGo"), 30)) << "Tab never reached the answer";
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: coda export (saved|failed) "), before));
    ASSERT_TRUE(program->logged(QStringLiteral("kv\\.ui: coda export saved device"), before))
        << "no ZIP from the device; log in " << program->logFile().toStdString();
    const QSet<QString> offline = filesNamed(QStringLiteral("CODA_*.zip")) - zipsOnline;
    ASSERT_EQ(offline.size(), 1) << "no ZIP made on the device";
    QProcess unzipOffline;
    unzipOffline.start(QStringLiteral("unzip"), {QStringLiteral("-t"), *offline.begin()});
    ASSERT_TRUE(unzipOffline.waitForFinished(60000));
    EXPECT_EQ(unzipOffline.exitCode(), 0) << unzipOffline.readAll().toStdString();
    desktop.screenshot(QStringLiteral("coda-05-offline"));

    desktop.key(QStringLiteral("ctrl+q"));
    EXPECT_EQ(program->child().waitForExit(), 0);
}

} // namespace
} // namespace kv::e2e
