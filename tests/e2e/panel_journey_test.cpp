// The quick panel's offline index and its lock in the real program, opened beside the tray by
// `kestravon --toggle-panel`. Read from the service's request log, the program's "kv.ui" lines,
// the files under the user's cache folder, the desktop keyring through secret-tool, and for the
// lock the requests the program makes of polkit on the desktop's own system bus.
#include "program_test.h"

#include <gtest/gtest.h>

#include <optional>

#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <sys/stat.h>

namespace kv::e2e {
namespace {

// The keychain item of the index's master key as the program's keyring library stores it
// (the item's name as "user", the program's service name as "server").
const QStringList kIndexKeyAttributes{QStringLiteral("user"), QStringLiteral("rwfeyySpt.e4"), QStringLiteral("server"),
                                      QStringLiteral("Kestravon")};

// Texts of the dossier's documents that the index holds, none of which may be read from its
// files: the PDF's own words, a subject, a party, and what a plain file would begin with.
const std::vector<QByteArray> kIndexedTexts{
    QByteArrayLiteral("CANARY-PANEL-WORDS"),       QByteArrayLiteral("zythologie"),
    QByteArrayLiteral("Livraison de fournitures"), QByteArrayLiteral("Garage Lambert"),
    QByteArrayLiteral("SQLite format 3"),          QByteArrayLiteral("%PDF-")};

// The same word as UTF-16 (little-endian), as a text engine may keep it.
QByteArray utf16(const QByteArray& text)
{
    const QString wide = QString::fromUtf8(text);
    return QByteArray(reinterpret_cast<const char*>(wide.utf16()), wide.size() * 2);
}

int modeOf(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

class PanelJourney : public ProgramTest {
protected:
    QString indexFolder() const { return desktop.folder() + QStringLiteral("/cache/kestravon/panel-index"); }

    // The index's master key as the keyring holds it; none when there is no such item.
    std::optional<QString> indexKey() const
    {
        QProcess tool;
        tool.setProcessEnvironment(desktop.environment());
        tool.start(QStringLiteral("secret-tool"), QStringList{QStringLiteral("lookup")} + kIndexKeyAttributes);
        if (!tool.waitForFinished(int(kPatience.count())) || tool.exitStatus() != QProcess::NormalExit
            || tool.exitCode() != 0)
            return std::nullopt;
        return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    }

    // The gear of the panel's bar, reached with Tab, shows its settings.
    void openPanelSettings(const Program& program)
    {
        ASSERT_TRUE(tabUntilFocused(program, QStringLiteral("panelSettingsButton"), 30))
            << "Tab never reached the panel's settings button";
        const qsizetype before = program.logCount();
        desktop.key(QStringLiteral("space"));
        ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: panel screen settings$"), before))
            << "the panel showed no settings; log in " << program.logFile().toStdString();
    }

    // Tab to one of the settings' switches and Space on it.
    void pressSwitch(const Program& program, const QString& name)
    {
        ASSERT_TRUE(tabUntilFocused(program, name, 20)) << "Tab never reached " << name.toStdString();
        desktop.key(QStringLiteral("space"));
    }

    // The offline switch turned on: the index fills from the service until its run ends.
    void switchTheIndexOnAndWaitForItsRun(const Program& program)
    {
        const qsizetype before = program.logCount();
        pressSwitch(program, QStringLiteral("panelOfflineSwitch"));
        waitForTheIndexRun(program, before);
    }

    // With the settings shown, a run of the index past `before` ends with stored documents and
    // none waiting.
    void waitForTheIndexRun(const Program& program, qsizetype before)
    {
        const qsizetype running = program.waitForLogLine(
            QStringLiteral("kv\\.ui: panel offline on records \\d+ files \\d+ pending \\d+ running 1$"), before);
        ASSERT_GE(running, 0) << "the index never ran; log in " << program.logFile().toStdString();
        // Every dossier's pages and documents, the largest the index keeps among them: longer
        // than one of the program's usual steps.
        EXPECT_TRUE(program.waitForLog(
            QStringLiteral("kv\\.ui: panel offline on records [1-9]\\d* files [1-9]\\d* pending 0 running 0$"), running,
            std::chrono::minutes(6)))
            << "the index's run never ended with stored documents; log in " << program.logFile().toStdString();
    }

    // Without the service, the word of the stored PDF is found in a dossier opened from the
    // panel's home, and Return shows the document from the sealed copy; the service is back after.
    void searchTheStoredDocumentWithoutTheService(const Program& program, const std::string& served)
    {
        ASSERT_EQ(service.control("/__control/drop", {{"path", "*"}}), 200);
        qsizetype before = program.logCount();
        desktop.key(QStringLiteral("Escape"));
        ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: panel screen main$"), before));
        ASSERT_TRUE(tabUntil(
            program, [](const QString& focus) { return focus.startsWith(QStringLiteral("panelSearch/")); }, before, 30))
            << "the panel's search field never took the keyboard";
        desktop.type(QStringLiteral("Garage"));
        desktop.key(QStringLiteral("Return"));
        desktop.type(QStringLiteral("zythologie"));
        ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: panel hits zythologie [1-9]\\d* done$"), before))
            << "the dossier's search found nothing without the service; log in " << program.logFile().toStdString();
        before = program.logCount();
        desktop.key(QStringLiteral("Return"));
        EXPECT_TRUE(program.waitForLog(
            QStringLiteral("kv\\.ui: panel preview pdf ") + QString::number(served.size()) + u'$', before))
            << "the stored document did not show without the service; log in " << program.logFile().toStdString();
        ASSERT_EQ(service.control("/__control/clear"), 200);
    }

    // No plain copy of the stored PDF lies anywhere under the user's folders or in the
    // program's temporary folder.
    void expectNoPlainCopyOfTheDocument() const
    {
        QDirIterator it(desktop.folder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray bytes = file.readAll();
            for (const QByteArray& text : {QByteArrayLiteral("CANARY-PANEL-WORDS"), QByteArrayLiteral("zythologie")}) {
                EXPECT_FALSE(bytes.contains(text))
                    << text.constData() << " readable in " << file.fileName().toStdString();
                EXPECT_FALSE(bytes.contains(utf16(text)))
                    << text.constData() << " (UTF-16) in " << file.fileName().toStdString();
            }
        }
    }

    // Nothing under the index's folder is readable without the key, and every file and folder
    // there is the user's alone.
    void expectSealedAtRest(const QString& masterKey)
    {
        EXPECT_EQ(modeOf(indexFolder()), 0700);
        EXPECT_EQ(modeOf(indexFolder() + QStringLiteral("/files")), 0700);
        int files = 0;
        QDirIterator it(indexFolder(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QFileInfo info(path);
            if (info.isDir()) {
                EXPECT_EQ(modeOf(path), 0700) << path.toStdString();
                continue;
            }
            ++files;
            EXPECT_EQ(modeOf(path), 0600) << path.toStdString();
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            const QByteArray bytes = file.readAll();
            for (const QByteArray& text : kIndexedTexts) {
                EXPECT_FALSE(bytes.contains(text)) << text.constData() << " readable in " << path.toStdString();
                EXPECT_FALSE(bytes.contains(utf16(text))) << text.constData() << " (UTF-16) in " << path.toStdString();
            }
            EXPECT_FALSE(bytes.contains(masterKey.toLatin1())) << "the master key lies in " << path.toStdString();
        }
        EXPECT_GT(files, 2) << "the index holds no sealed documents";
        // Not a database to the SQLite shell either.
        QProcess shell;
        shell.start(QStringLiteral("sqlite3"), {indexFolder() + QStringLiteral("/index.db"),
                                                QStringLiteral("SELECT count(*) FROM sqlite_master;")});
        ASSERT_TRUE(shell.waitForFinished(60000));
        EXPECT_NE(shell.exitCode(), 0) << "the sqlite3 shell read the index: "
                                       << shell.readAllStandardOutput().toStdString();
    }

    // The index is gone with its key: no folder, no keyring item.
    void expectPurged(const char* when)
    {
        EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(indexFolder()) && !indexKey(); }))
            << when << ": the index's folder or its key stayed (folder "
            << (QFileInfo::exists(indexFolder()) ? "there" : "gone") << ")";
    }
};

// Switched on in the panel's settings, the offline index fills from the service, sealed in a
// private folder of the user's cache with its key in the keyring; the dossier's search finds a
// word of a stored PDF without the service and shows the document from the sealed copy.
// Switching it off leaves no file and no key; on again it starts with a new key, and signing
// out of the program removes it all once more.
TEST_F(PanelJourney, TheOfflineIndexIsSealedOnDiskAnswersWithoutTheServiceAndGoesWithItsKey)
{
    const auto served = service.bytesAs(kAdmin.toStdString(), kPassword.toStdString(), "/panel-files/facture.pdf");
    ASSERT_TRUE(served.has_value()) << "the service serves no document";
    std::unique_ptr<Program> program;
    ASSERT_NO_FATAL_FAILURE(startWithThePanelOpen(program));
    EXPECT_FALSE(QFileInfo::exists(indexFolder())) << "an index before it was switched on";
    EXPECT_FALSE(indexKey()) << "an index key before the index was switched on";

    ASSERT_NO_FATAL_FAILURE(openPanelSettings(*program));
    ASSERT_NO_FATAL_FAILURE(switchTheIndexOnAndWaitForItsRun(*program));
    desktop.screenshot(QStringLiteral("panel-index-01-filled"));
    const std::vector<std::string> dossiers = service.dossierTokens(kAdmin.toStdString(), kPassword.toStdString());
    ASSERT_FALSE(dossiers.empty());
    for (const std::string& dossier : dossiers)
        EXPECT_EQ(service.count("GET", "^/v1/companies/" + dossier + "/panel/index$",
                                "^(?=(.*&)?kind=documents(&|$))(?=(.*&)?after=0(&|$))"),
                  1)
            << "the documents of " << dossier << " were not asked once";
    EXPECT_GT(service.count("GET", "^/v1/panel-files/facture\\.pdf$"), 0) << "no document was downloaded";

    const std::optional<QString> key = indexKey();
    ASSERT_TRUE(key.has_value()) << "the index's key is not in the keyring";
    EXPECT_EQ(QByteArray::fromBase64(key->toLatin1()).size(), 32) << "the keyring item is not a 32-byte key";
    ASSERT_NO_FATAL_FAILURE(expectSealedAtRest(*key));

    // Without the service: the word of the PDF is found in the dossier, and its document shows.
    ASSERT_NO_FATAL_FAILURE(searchTheStoredDocumentWithoutTheService(*program, *served));
    screenshotOnceSettled(QStringLiteral("panel-index-02-offline-preview"));
    expectNoPlainCopyOfTheDocument();

    // A new start keeps the index and its key: the new process opens it with the key the keyring
    // holds, and finds and shows the document again without the service.
    program->focus();
    desktop.key(QStringLiteral("ctrl+q"));
    ASSERT_EQ(program->child().waitForExit(), 0);
    program = start({}, QStringLiteral("restarted"));
    ASSERT_GT(waitForDossierList(*program), 0);
    ASSERT_NO_FATAL_FAILURE(togglePanel(*program, QStringLiteral("shown")));
    qsizetype before = program->logCount();
    ASSERT_NO_FATAL_FAILURE(openPanelSettings(*program));
    // The index as the last run left it (the new start's own run may follow meanwhile).
    ASSERT_TRUE(program->waitForLog(
        QStringLiteral("kv\\.ui: panel offline on records [1-9]\\d* files [1-9]\\d* pending 0 running 0$"), before))
        << "the new start shows no stored index; log in " << program->logFile().toStdString();
    EXPECT_EQ(indexKey(), key) << "the keyring's key changed with the new start";
    EXPECT_FALSE(program->logged(QStringLiteral("QX index : "))) << "the new start could not open the index";
    ASSERT_NO_FATAL_FAILURE(searchTheStoredDocumentWithoutTheService(*program, *served));
    screenshotOnceSettled(QStringLiteral("panel-index-03-offline-preview-after-a-restart"));

    // Switched off: no file and no key stay.
    before = program->logCount();
    ASSERT_NO_FATAL_FAILURE(openPanelSettings(*program));
    pressSwitch(*program, QStringLiteral("panelOfflineSwitch"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: panel offline off "), before));
    expectPurged("switched off");

    // On again: a new key, a new index; the program's sign-out takes both away.
    ASSERT_NO_FATAL_FAILURE(switchTheIndexOnAndWaitForItsRun(*program));
    const std::optional<QString> second = indexKey();
    ASSERT_TRUE(second.has_value()) << "no new key for the index switched on again";
    EXPECT_NE(*second, *key) << "the index came back under the key it had before";
    // The panel, beside the tray, covers the account button: the tray's toggle closes it.
    ASSERT_NO_FATAL_FAILURE(togglePanel(*program, QStringLiteral("closed")));
    program->focus();
    const QPoint account = waitForPlace(*program, QStringLiteral("account button \\S+"), 0);
    ASSERT_FALSE(account.isNull()) << "the program shows no account button";
    before = program->logCount();
    desktop.click(account.x(), account.y());
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened accountMenu"), before));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("logout"), 20)) << "Tab never reached the sign-out entry";
    desktop.key(QStringLiteral("Return"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: home login"), before)) << "no sign-in screen";
    expectPurged("signed out");
    desktop.screenshot(QStringLiteral("panel-index-04-signed-out"));
}

// What the stand-in for polkit's authority said so far, line by line.
class OwnerAuthority {
public:
    explicit OwnerAuthority(const Desktop& desktop)
    {
        m_child.start(ownerAuthorityBinary(), {QStringLiteral("eu.kestravon.client.verify-owner")},
                      desktop.environment());
    }
    // Waits until its lines past the first `after` hold one matching `pattern`; answers the
    // count of lines up to it, -1 when none came.
    qsizetype waitFor(const QString& pattern, qsizetype after = 0)
    {
        const QRegularExpression expression(pattern);
        qsizetype found = -1;
        waitUntil([&] {
            m_child.process().waitForReadyRead(100);
            m_said += QString::fromUtf8(m_child.process().readAllStandardOutput());
            const QStringList lines = this->lines();
            for (qsizetype i = after; i < lines.size() && found < 0; ++i)
                if (expression.match(lines.at(i)).hasMatch())
                    found = i + 1;
            return found >= 0 || !m_child.running();
        });
        return found;
    }
    QStringList lines() const { return m_said.split(u'\n', Qt::SkipEmptyParts); }
    // The owner's answer to the dialog the oldest waiting check stands for.
    void answer(const char* word) { m_child.process().write(QByteArray(word) + '\n'); }

private:
    Child m_child;
    QString m_said;
};

// The panel's own protection switched on in its settings asks nobody and keeps the panel open;
// the screen saver coming on locks it. Its unlock button asks polkit for the owner with the
// program's action, interactively: a refusal leaves it locked and the button asks again; a
// pass opens it and the dossiers load again; its quit then ends the program. This desktop has no polkit and no agent: a
// stand-in on its own system bus answers as polkit does once its agent's dialog is done.
TEST_F(PanelJourney, TheLockedPanelOpensOnlyForTheOwnerThatPolkitAccepts)
{
    desktop.startSystemBus();
    OwnerAuthority polkit(desktop);
    ASSERT_GE(polkit.waitFor(QStringLiteral("^ready$")), 0) << "the stand-in for polkit never stood up";
    std::unique_ptr<Program> program;
    ASSERT_NO_FATAL_FAILURE(startWithThePanelOpen(program));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: panel screen main$")));

    ASSERT_NO_FATAL_FAILURE(openPanelSettings(*program));
    qsizetype before = program->logCount();
    pressSwitch(*program, QStringLiteral("panelProtectSwitch"));
    ASSERT_TRUE(waitUntil([&] { return service.count("GET", "^/v1/panel/overview$") >= 2; }))
        << "protection switched on did not load the panel again";
    EXPECT_FALSE(program->logged(QStringLiteral("kv\\.ui: panel screen locked$"), before))
        << "switching protection on locked the panel";
    EXPECT_TRUE(polkit.lines().filter(QStringLiteral("interactive")).isEmpty())
        << "switching protection on asked for the owner";

    // The screen saver comes on: the panel locks and shows nothing of the user's.
    QProcess signal;
    signal.setProcessEnvironment(desktop.environment());
    signal.start(QStringLiteral("dbus-send"),
                 {QStringLiteral("--session"), QStringLiteral("--type=signal"),
                  QStringLiteral("/org/freedesktop/ScreenSaver"),
                  QStringLiteral("org.freedesktop.ScreenSaver.ActiveChanged"), QStringLiteral("boolean:true")});
    ASSERT_TRUE(signal.waitForFinished(60000));
    const qsizetype locked = program->waitForLogLine(QStringLiteral("kv\\.ui: panel screen locked$"), before);
    ASSERT_GE(locked, 0) << "the screen saver did not lock the panel; log in " << program->logFile().toStdString();
    desktop.screenshot(QStringLiteral("panel-lock-01-locked"));

    // The unlock button asks polkit; the owner refuses.
    ASSERT_TRUE(tabUntil(
        *program, [](const QString& focus) { return focus.startsWith(QStringLiteral("panelMessageButton/")); }, locked,
        20))
        << "Tab never reached the unlock button";
    desktop.key(QStringLiteral("space"));
    qsizetype said = polkit.waitFor(QStringLiteral("^asked eu\\.kestravon\\.client\\.verify-owner interactive "
                                                   "system-bus-name$"));
    ASSERT_GE(said, 0) << "the unlock button did not ask polkit for the owner";
    EXPECT_GE(polkit.waitFor(QStringLiteral("^asked \\S+ probe "), 0), 0)
        << "polkit was not asked first whether it can ask";
    desktop.screenshot(QStringLiteral("panel-lock-02-asking"));
    polkit.answer("refuse");
    ASSERT_GE(polkit.waitFor(QStringLiteral("^answered refuse$"), said), 0);

    // Still locked; once the refusal is back the button asks again (a press while a check waits
    // is dropped).
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: panel owner refused$"), locked))
        << "the program never heard the refusal; log in " << program->logFile().toStdString();
    desktop.key(QStringLiteral("space"));
    ASSERT_GT(polkit.waitFor(QStringLiteral(" interactive "), said), said)
        << "the unlock button did not ask again after a refusal";
    EXPECT_FALSE(program->logged(QStringLiteral("kv\\.ui: panel screen (?!locked$)"), locked))
        << "the panel opened without the owner";

    // The owner passes: the panel opens and loads the user's dossiers again.
    const int loads = service.count("GET", "^/v1/panel/overview$");
    before = program->logCount();
    polkit.answer("pass");
    // It opens where it locked: on its settings.
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: panel screen settings$"), before))
        << "the owner's pass did not open the panel; log in " << program->logFile().toStdString();
    EXPECT_TRUE(waitUntil([&] { return service.count("GET", "^/v1/panel/overview$") > loads; }))
        << "the unlocked panel did not load again";
    desktop.screenshot(QStringLiteral("panel-lock-03-unlocked"));

    // The settings' quit ends the program, its window beside the tray included.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("panelQuit"), 20)) << "Tab never reached the quit button";
    desktop.key(QStringLiteral("space"));
    EXPECT_EQ(program->child().waitForExit(), 0) << "the panel's quit did not end the program";
}

} // namespace
} // namespace kv::e2e
