// What a person does with the shipped program, through its real window: keys and clicks
// from xdotool, the program's answers read from the service's request log, its debug lines
// and screenshots.
#include "program_test.h"

#include <gtest/gtest.h>

#include <functional>

#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace kv::e2e {
namespace {

TEST_F(ProgramTest, ANewUserSignsInSearchesOpensADossierSwitchesTabsAndSignsOut)
{
    auto program = start();
    expectSignInScreen(*program);
    // The window paints after the field takes the keyboard: on a loaded machine the first
    // picture can come before that paint, so the screen is looked at until it shows.
    QImage signInShot;
    EXPECT_TRUE(waitUntil([&] {
        signInShot = desktop.screenshot(QStringLiteral("01-sign-in"));
        return showsSomething(signInShot, QRect(400, 200, 800, 600));
    })) << "the sign-in screen is blank";

    signIn(*program, kAdmin);
    const int all = waitForDossierList(*program);
    ASSERT_GT(all, 1);
    declineTheExportFolderQuestion(*program, 0);
    const QImage listShot = desktop.screenshot(QStringLiteral("02-dossier-list"));
    EXPECT_GT(changedShare(signInShot, listShot, signInShot.rect()), 0.05) << "the screen did not change after sign-in";

    // Search narrows the list as the user types.
    const qsizetype beforeSearch = program->logCount();
    desktop.key(QStringLiteral("ctrl+f"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: focus .*search"), beforeSearch));
    desktop.type(QStringLiteral("Boulangerie"));
    ASSERT_TRUE(waitUntil([&] {
        const int shown = lastShownCount(*program, beforeSearch);
        return shown > 0 && shown < all;
    })) << "the search did not narrow the list";
    desktop.screenshot(QStringLiteral("03-search"));

    // Out of the search field, down to the first row, Enter opens its workspace.
    const qsizetype beforeOpen = program->logCount();
    service.clearRequests();
    desktop.key(QStringLiteral("Tab"));
    desktop.key(QStringLiteral("Down"));
    desktop.key(QStringLiteral("Return"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: workspace open "), beforeOpen)) << "no workspace opened";
    ASSERT_TRUE(waitUntil([&] { return service.saw("GET", "^/v1/companies/[^/]+$"); }))
        << "the workspace never asked for its dossier";
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: workspace tab "), beforeOpen));
    desktop.screenshot(QStringLiteral("04-workspace"));

    // The tab shortcuts switch the workspace's view.
    for (const auto& [keys, tab] :
         std::vector<std::pair<QString, QString>>{{QStringLiteral("ctrl+3"), QStringLiteral("documents")},
                                                  {QStringLiteral("ctrl+4"), QStringLiteral("bank")},
                                                  {QStringLiteral("ctrl+2"), QStringLiteral("entries")}}) {
        const qsizetype before = program->logCount();
        desktop.key(keys);
        EXPECT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: workspace tab ") + tab + u'$', before))
            << keys.toStdString() << " did not show " << tab.toStdString();
    }
    desktop.screenshot(QStringLiteral("05-tab"));

    // Back to the list ("switch dossier"), then sign out through the account menu, with the keyboard.
    const qsizetype beforeBack = program->logCount();
    desktop.key(QStringLiteral("ctrl+o"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: workspace closed"), beforeBack));
    const qsizetype beforeSignOut = program->logCount();
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("accountMenuButton"), 40))
        << "Tab never reached the account button";
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened accountMenu"), beforeSignOut));
    desktop.screenshot(QStringLiteral("06-account-menu"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("logout"), 20)) << "Tab never reached the sign-out entry";
    desktop.key(QStringLiteral("Return"));
    ASSERT_TRUE(waitUntil([&] { return service.saw("POST", "^/v1/auth/logout$"); })) << "no sign-out";
    expectSignInScreen(*program, beforeSignOut);

    // Ctrl+Q ends the program.
    desktop.key(QStringLiteral("ctrl+q"));
    EXPECT_EQ(program->child().waitForExit(), 0);
}

TEST_F(ProgramTest, TheAuthenticatorAccountAsksForItsCode)
{
    auto program = start();
    expectSignInScreen(*program);
    const qsizetype before = program->logCount();
    signIn(*program, kAuthenticatorUser);
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: focus .*(code|otp)"), before))
        << "no field for the second factor took the keyboard";
    desktop.screenshot(QStringLiteral("01-second-factor"));
    desktop.type(QStringLiteral("123456"));
    desktop.key(QStringLiteral("Return"));
    EXPECT_GT(waitForDossierList(*program, before), 0);
    declineTheExportFolderQuestion(*program, before);
    desktop.screenshot(QStringLiteral("02-dossier-list"));
}

TEST_F(ProgramTest, QuitAndStartAgainRestoresTheSessionFromTheKeyring)
{
    signInAndQuit(QStringLiteral("first"));
    service.clearRequests();
    auto second = start({}, QStringLiteral("second"));
    EXPECT_GT(waitForDossierList(*second), 0);
    EXPECT_FALSE(second->logged(QStringLiteral("kv\\.ui: home login")));
    EXPECT_FALSE(service.saw("POST", "^/v1/auth/login$"));
    desktop.screenshot(QStringLiteral("restored"));
}

// The offline store appears at the first start, and nothing in its folder can be read
// without the key in the keyring: not the tables, not the signed-in user's record. A quit
// writes its log back: the next start opens the database, not a session's log to replay.
TEST_F(ProgramTest, TheOfflineStoreOnDiskIsSealed)
{
    signInAndQuit(QStringLiteral("kestravon"), [](const Program& program) {
        EXPECT_TRUE(program.waitForLog(QStringLiteral("kv\\.startup: offline store open")))
            << "the offline store did not open; log in " << program.logFile().toStdString();
    });
    const QString folder = desktop.folder() + QStringLiteral("/data/kestravon_offline");
    ASSERT_TRUE(QFileInfo::exists(folder + QStringLiteral("/store.db")));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/store.db-wal"))) << "the log was not written back";
    EXPECT_GT(QFileInfo(folder + QStringLiteral("/store.db")).size(), 4096);
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    int seen = 0;
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        const QByteArray bytes = file.readAll();
        ++seen;
        for (const char* plain : {"http_cache", "outbox_sequence", "user_id", "SQLite format 3"})
            EXPECT_FALSE(bytes.contains(plain)) << plain << " readable in " << file.fileName().toStdString();
    }
    EXPECT_GT(seen, 0);
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"),
                {folder + QStringLiteral("/store.db"), QStringLiteral("SELECT count(*) FROM meta;")});
    ASSERT_TRUE(shell.waitForFinished(60000));
    EXPECT_NE(shell.exitCode(), 0) << "the sqlite3 shell read the store: "
                                   << shell.readAllStandardOutput().toStdString();
}

// With the service gone, the dossier list and the workspace still load from the offline copy,
// also after a restart; once the service is back the program finds it within its 20 s probe,
// and the open dossier shows what changed there meanwhile.
TEST_F(ProgramTest, WithoutTheServiceTheDossierStillOpensAndCatchesUpWhenItComesBack)
{
    auto program = start({}, QStringLiteral("offline-first"));
    const QString dossier = signInAndOpen(*program, QStringLiteral("Boulangerie"));
    ASSERT_FALSE(dossier.isEmpty());
    const std::string base = "^/v1/companies/" + dossier.toStdString();
    // Opening a dossier downloads it in the background, its last list included.
    ASSERT_TRUE(waitUntil([&] { return service.saw("GET", base + "/sync/bootstrap$"); }))
        << "no background download of the dossier";
    ASSERT_TRUE(waitUntil([&] { return service.saw("GET", base + "/activity$"); }));
    const nlohmann::json journals = service.getAs(kAdmin.toStdString(), kPassword.toStdString(),
                                                  "/companies/" + dossier.toStdString() + "/journals");
    const nlohmann::json* rows = journals.is_array()         ? &journals
                                 : journals.contains("data") ? &journals["data"]
                                                             : nullptr;
    ASSERT_TRUE(rows && !rows->empty());
    const std::int64_t journal = rows->front().value("id", std::int64_t(0));

    // The service goes away: every connection to it is cut.
    ASSERT_EQ(service.control("/__control/drop", {{"path", "*"}}), 200);
    qsizetype before = program->logCount();
    desktop.key(QStringLiteral("ctrl+o"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: workspace closed"), before));
    // The list says what it shows once it is made, after the workspace went: waited for.
    EXPECT_TRUE(waitUntil([&] { return lastShownCount(*program, before) > 0; }))
        << "the dossier list is gone without the service";
    EXPECT_EQ(openFirstMatch(*program, QStringLiteral("Boulangerie")), dossier);
    desktop.screenshot(QStringLiteral("offline-workspace"));

    // Quit and start again, still without the service: the session and the dossier come back.
    desktop.key(QStringLiteral("ctrl+q"));
    ASSERT_EQ(program->child().waitForExit(), 0);
    program = start({}, QStringLiteral("offline-second"));
    EXPECT_GT(waitForDossierList(*program), 0) << "no dossier list after a restart without the service";
    EXPECT_FALSE(program->logged(QStringLiteral("kv\\.ui: home login")));
    program->focus();
    EXPECT_EQ(openFirstMatch(*program, QStringLiteral("Boulangerie")), dossier);
    // The journals tab, where the renamed journal is to show, from the device's copy.
    const QString journalRow = QStringLiteral("kv\\.ui: journal row %1 ").arg(journal);
    before = program->logCount();
    desktop.key(QStringLiteral("ctrl+7"));
    EXPECT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: workspace tab journals$"), before));
    EXPECT_TRUE(program->waitForLog(journalRow, before)) << "the journal is not listed without the service";
    EXPECT_FALSE(program->logged(journalRow + QStringLiteral("Renamed on the service$")));
    const QImage beforeRename = desktop.screenshot(QStringLiteral("offline-after-restart"));

    // Meanwhile someone renames a journal on the service; then the service comes back.
    ASSERT_EQ(service.control("/__control/sync/edit-elsewhere", {{"company", dossier.toStdString()},
                                                                 {"resource", "journals"},
                                                                 {"id", journal},
                                                                 {"changes", {{"label", "Renamed on the service"}}}}),
              200);
    before = program->logCount();
    service.clearRequests();
    ASSERT_EQ(service.control("/__control/clear"), 200);
    // The program finds it again by its probe (every 20 s while the service is away) or by
    // the first of its own requests that goes through, whichever comes first.
    EXPECT_TRUE(program->waitForLog(QStringLiteral("kv\\.offline\\.sync: service reachable"), before))
        << "the program never found the service again";
    EXPECT_TRUE(waitUntil([&] { return service.saw("GET", base + "/sync/pull$"); }))
        << "the open dossier was not brought up to date";
    EXPECT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: workspace tab journals$"), before))
        << "the open view was not rebuilt on what the service sent";
    EXPECT_TRUE(program->waitForLog(journalRow + QStringLiteral("Renamed on the service$"), before))
        << "the open view does not show the journal's new name; log in " << program->logFile().toStdString();
    screenshotOnceChanged(beforeRename, QStringLiteral("back-online"), 0.001, "the rebuilt view");
}

TEST_F(ProgramTest, ASecondLaunchHandsItsLinkToTheRunningProgram)
{
    auto program = start();
    ASSERT_NO_FATAL_FAILURE(signInToTheDossierList(*program));

    const std::vector<std::string> tokens = service.dossierTokens(kAdmin.toStdString(), kPassword.toStdString());
    ASSERT_FALSE(tokens.empty());
    const QString dossier = QString::fromStdString(tokens.back());
    const qsizetype before = program->logCount();
    Program second(desktop, service, {QStringLiteral("kestravon://open/company/%1?tab=bank").arg(dossier)},
                   QStringLiteral("second-launch"));
    EXPECT_EQ(second.child().waitForExit(), 0) << "the second launch did not hand over and exit";
    EXPECT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: workspace open ") + dossier, before))
        << "the running program did not open the linked dossier";
    EXPECT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: workspace tab bank$"), before));
    desktop.screenshot(QStringLiteral("linked-dossier"));
}

// With a tray on the desktop (trayer), the command a desktop shortcut runs,
// `kestravon --toggle-panel`, reaches the running program over its socket: the panel opens,
// and closes again at the next one.
TEST_F(ProgramTest, TheToggleCommandOpensAndClosesThePanelOfTheRunningProgram)
{
    ASSERT_NO_FATAL_FAILURE(startTray(desktop, tray));
    auto program = start();
    ASSERT_NO_FATAL_FAILURE(signInToTheDossierList(*program));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: tray shown")))
        << "the program put no icon in the tray; log in " << program->logFile().toStdString();
    for (const QString& expected : {QStringLiteral("shown"), QStringLiteral("closed")}) {
        SCOPED_TRACE(expected.toStdString());
        ASSERT_NO_FATAL_FAILURE(togglePanel(*program, expected));
        desktop.screenshot(QStringLiteral("toggle-panel-") + expected);
    }
}

// The panel opened by the toggle command finds a dossier by its name as the user types it,
// and Ctrl+Return opens that dossier in the program's window.
TEST_F(ProgramTest, ThePanelOpensATypedDossierInTheProgram)
{
    std::unique_ptr<Program> program;
    ASSERT_NO_FATAL_FAILURE(startWithThePanelOpen(program));
    qsizetype before = program->logCount();
    desktop.type(QStringLiteral("Garage"));
    desktop.screenshot(QStringLiteral("panel-typed"));
    desktop.key(QStringLiteral("ctrl+Return"));
    EXPECT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: workspace open "), before))
        << "the typed dossier did not open in the program; log in " << program->logFile().toStdString();
    EXPECT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: panel closed"), before));
    EXPECT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: workspace tab "), before));
    desktop.screenshot(QStringLiteral("panel-opened-dossier"));
}

// In the panel opened by the toggle command, a dossier opened from its name is searched for a
// document's number; Return previews the hit's PDF, and its download button saves it in the
// export folder: the file on disk is the one the service serves.
TEST_F(ProgramTest, ThePanelPreviewsAndSavesASearchedDocument)
{
    const auto served = service.bytesAs(kAdmin.toStdString(), kPassword.toStdString(), "/panel-files/facture.pdf");
    ASSERT_TRUE(served.has_value()) << "the service serves no document";
    std::unique_ptr<Program> program;
    ASSERT_NO_FATAL_FAILURE(startWithThePanelOpen(program));
    qsizetype before = program->logCount();
    desktop.type(QStringLiteral("Garage"));
    desktop.key(QStringLiteral("Return"));
    desktop.type(QStringLiteral("F2024/0001"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: panel hits F2024/0001 \\d+ done$"), before))
        << "the dossier's search showed no hit; log in " << program->logFile().toStdString();
    desktop.screenshot(QStringLiteral("panel-hits"));

    before = program->logCount();
    desktop.key(QStringLiteral("Return"));
    ASSERT_TRUE(program->waitForLog(
        QStringLiteral("kv\\.ui: panel preview pdf ") + QString::number(served->size()) + u'$', before))
        << "the hit's PDF was not previewed; log in " << program->logFile().toStdString();
    desktop.screenshot(QStringLiteral("panel-preview"));

    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("panelDownload"), 30))
        << "the download button never took the keyboard";
    // A new user keeps the program's own export folder and its always-save: the file goes
    // there under the hit's cleaned title, without a dialog.
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: panel saved F2024-0001\\.pdf$"), before))
        << "the document was not saved; log in " << program->logFile().toStdString();
    const QSet<QString> files = filesNamed(QStringLiteral("F2024-0001.pdf"));
    ASSERT_EQ(files.size(), 1) << "the saved file is not in one place";
    const QString saved = *files.begin();
    desktop.screenshot(QStringLiteral("panel-saved"));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "no file at " << saved.toStdString();
    EXPECT_EQ(file.readAll().toStdString(), *served) << "the saved file is not the served one";
    const auto [status, words] = checkWithTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), saved});
    EXPECT_EQ(status, 0) << words;
}

// A desktop without a session bus (so without a keyring): the start-up goes on without a
// stored session and the user can still sign in.
TEST(ProgramWithoutSessionBus, StartsOnTheSignInScreenAndSignsIn)
{
    Desktop desktop(Desktop::Bus::none);
    TestService service;
    Program program(desktop, service);
    ASSERT_FALSE(program.waitForWindow().isEmpty());
    ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: home login")))
        << "no sign-in screen; log in " << program.logFile().toStdString();
    program.focus();
    ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: focus .*email")));
    desktop.type(kAdmin);
    desktop.key(QStringLiteral("Tab"));
    desktop.type(kPassword);
    desktop.key(QStringLiteral("Return"));
    EXPECT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: home companies")));
    desktop.screenshot(QStringLiteral("dossier-list"));
}

} // namespace
} // namespace kv::e2e
