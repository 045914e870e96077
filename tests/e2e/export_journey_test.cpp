// A new user exports the documents of the large seeded dossier: the whole year is too much for
// one export and the program says so; narrowed by a search, the list is exported in every
// format through the export dialog with the keyboard, and each file lands in the program's
// export folder. What the program shows is read from its "kv.ui" lines; what it asked, from
// the service's request log.
#include "program_test.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace kv::e2e {
namespace {

class ExportJourney : public ProgramTest {
protected:
    // The newest file under the desktop's folders named documents_*.<extension>; empty when none.
    QString newestExport(const QString& extension) const
    {
        QString newest;
        QDateTime newestTime;
        QDirIterator it(desktop.folder(), {QStringLiteral("documents_*.") + extension}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QDateTime modified = QFileInfo(path).lastModified();
            if (newest.isEmpty() || modified >= newestTime) {
                newest = path;
                newestTime = modified;
            }
        }
        return newest;
    }

    // The widget the keyboard is in, as the last focus line names it.
    static QString lastFocus(const Program& program)
    {
        static const QRegularExpression focus(QStringLiteral("kv\\.ui: focus (\\S+)"));
        QString last;
        for (const QString& line : program.logLines())
            if (const auto m = focus.match(line); m.hasMatch())
                last = m.captured(1);
        return last;
    }

    // From wherever the keyboard is (back on the export button after a dialog, or elsewhere):
    // Tab to the export button, Space, the dialog opens.
    void openExportDialog(const Program& program)
    {
        if (!lastFocus(program).startsWith(QStringLiteral("exportButton/"))) {
            ASSERT_TRUE(tabUntilFocused(program, QStringLiteral("exportButton"), 300)) << "Tab never reached Export";
        }
        const qsizetype before = program.logCount();
        desktop.key(QStringLiteral("space"));
        ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: route opened documentsExport"), before))
            << "the export dialog did not open";
    }

    // In the open dialog: Tab to the format's row and press Space; answers how the export ended.
    QString chooseFormat(const Program& program, const QString& format)
    {
        if (!tabUntilFocused(program, QStringLiteral("exportFormat_") + format, 20))
            return QStringLiteral("format row never focused");
        const qsizetype before = program.logCount();
        desktop.key(QStringLiteral("space"));
        static const QRegularExpression ended(QStringLiteral("kv\\.ui: documents export (\\S+) (\\S+)"));
        QString outcome;
        waitUntil([&] {
            const QStringList lines = program.logLines();
            for (qsizetype i = before; i < lines.size(); ++i)
                if (const auto m = ended.match(lines.at(i)); m.hasMatch() && m.captured(1) == format)
                    outcome = m.captured(2);
            return !outcome.isEmpty();
        });
        return outcome;
    }
};

TEST_F(ExportJourney, ANewUserExportsTheFilteredListInEveryFormatAndFindsTheFiles)
{
    auto program = start();
    const QString dossier = signInAndOpen(*program, QStringLiteral("Vandamme"));
    ASSERT_FALSE(dossier.isEmpty());
    const std::string exportPath = "^/v1/companies/" + dossier.toStdString() + "/documents/export$";

    qsizetype before = program->logCount();
    desktop.key(QStringLiteral("ctrl+3"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: documents shown [1-9]"), before))
        << "the documents tab showed no documents";

    // The whole year (1,200 documents) is more than one export holds: the service refuses
    // without a message and the program says why.
    openExportDialog(*program);
    desktop.screenshot(QStringLiteral("export-01-dialog"));
    EXPECT_EQ(chooseFormat(*program, QStringLiteral("csv")), QStringLiteral("failed"));
    EXPECT_EQ(service.count("POST", exportPath), 1);
    desktop.screenshot(QStringLiteral("export-02-too-many"));

    // A search narrows the list; then every format, one after the other.
    before = program->logCount();
    ASSERT_TRUE(findWithCtrlF(*program, QStringLiteral("documentsSearch")));
    desktop.type(QStringLiteral("Tilleuls"));
    ASSERT_TRUE(waitUntil([&] {
        return service.count("GET", "^/v1/companies/" + dossier.toStdString() + "/documents$", "(^|&)q=Tilleuls(&|$)")
               > 0;
    }));
    struct Format {
        QString code;
        QString extension;
        QByteArray magic;
    };
    const Format formats[] = {
        {QStringLiteral("accountant"), QStringLiteral("zip"), "PK\x03\x04"},
        {QStringLiteral("files"), QStringLiteral("zip"), "PK\x03\x04"},
        {QStringLiteral("pdf"), QStringLiteral("zip"), "PK\x03\x04"},
        {QStringLiteral("xml"), QStringLiteral("zip"), "PK\x03\x04"},
        {QStringLiteral("csv"), QStringLiteral("csv"), "id;type;"},
        {QStringLiteral("xlsx"), QStringLiteral("xlsx"), "PK\x03\x04"},
    };
    int asked = service.count("POST", exportPath);
    for (const Format& f : formats) {
        SCOPED_TRACE(f.code.toStdString());
        openExportDialog(*program);
        ASSERT_EQ(chooseFormat(*program, f.code), QStringLiteral("saved"));
        EXPECT_EQ(service.count("POST", exportPath), ++asked);
        const QString file = newestExport(f.extension);
        ASSERT_FALSE(file.isEmpty()) << "no saved ." << f.extension.toStdString() << " file";
        EXPECT_TRUE(fileHead(file, f.magic.size()) == f.magic) << file.toStdString();
        EXPECT_GT(QFileInfo(file).size(), 0);
    }
    desktop.screenshot(QStringLiteral("export-03-saved"));
}

} // namespace
} // namespace kv::e2e
