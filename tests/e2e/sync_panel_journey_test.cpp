// A new user opens the synchronisation panel from the account menu inside a dossier, downloads
// the dossier again and watches its progress, loses the service and sees the panel say so,
// brings it back with "synchronise now", and clears the local data, which keeps the changes
// still waiting. What the panel shows is read from its "kv.ui" lines, what the program asks
// from the service's request log.
#include "program_test.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace kv::e2e {
namespace {

// The last "sync panel <online|offline> syncing <0|1> pending <n> conflicts <n>" line past `after`.
struct SyncPanelShown {
    bool seen = false;
    bool online = false;
    bool syncing = false;
    int pending = -1;
    int conflicts = -1;
};

SyncPanelShown lastSyncPanelShown(const Program& program, qsizetype after)
{
    static const QRegularExpression shown(
        QStringLiteral("kv\\.ui: sync panel (online|offline) syncing (\\d) pending (\\d+) conflicts (\\d+)"));
    SyncPanelShown out;
    const QStringList lines = program.logLines();
    for (qsizetype i = after; i < lines.size(); ++i)
        if (const auto m = shown.match(lines.at(i)); m.hasMatch()) {
            out.seen = true;
            out.online = m.captured(1) == QStringLiteral("online");
            out.syncing = m.captured(2) == QStringLiteral("1");
            out.pending = m.captured(3).toInt();
            out.conflicts = m.captured(4).toInt();
        }
    return out;
}

class SyncPanelJourney : public ProgramTest {
protected:
    bool waitForPanel(const Program& program, qsizetype after, const std::function<bool(const SyncPanelShown&)>& ready)
    {
        return waitUntil([&] {
            const SyncPanelShown shown = lastSyncPanelShown(program, after);
            return shown.seen && ready(shown);
        });
    }

    // Tabs to a button of the panel and presses it.
    void press(const Program& program, const QString& name)
    {
        ASSERT_TRUE(tabUntilFocused(program, name + QStringLiteral("/"), 60))
            << "Tab never reached " << name.toStdString() << "; log in " << program.logFile().toStdString();
        desktop.key(QStringLiteral("space"));
    }
};

TEST_F(SyncPanelJourney, ANewUserDownloadsADossierFromThePanelGoesOfflineAndBackAndClearsTheLocalData)
{
    auto program = start();
    expectSignInScreen(*program);
    signIn(*program, kAdmin);
    ASSERT_GT(waitForDossierList(*program), 0);
    declineTheExportFolderQuestion(*program, 0);
    const QString dossier = openFirstMatch(*program, QStringLiteral("Boulangerie"));
    ASSERT_FALSE(dossier.isEmpty());
    const std::string base = "^/v1/companies/" + dossier.toStdString();
    // Opening the dossier downloads it in the background once.
    ASSERT_TRUE(waitUntil([&] { return service.saw("GET", base + "/sync/bootstrap$"); }))
        << "no background download of the dossier";

    // The account menu's "Offline" row opens the panel for this dossier.
    qsizetype before = program->logCount();
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("accountMenuButton"), 80))
        << "Tab never reached the account button";
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened accountMenu"), before));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("offline/"), 20)) << "no Offline row in the menu";
    desktop.screenshot(QStringLiteral("sync-01-account-menu"));
    before = program->logCount();
    desktop.key(QStringLiteral("Return"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened sync_panel"), before))
        << "the Offline row opened no panel; log in " << program->logFile().toStdString();
    ASSERT_TRUE(waitForPanel(*program, before, [](const SyncPanelShown& s) { return s.online; }))
        << "the panel does not say the service is reachable";
    const QString availability = QStringLiteral("kv\\.ui: offline availability ") + dossier;
    ASSERT_TRUE(program->waitForLog(availability + QStringLiteral(" downloaded 1 .* button enabled"), before))
        << "the panel does not show the dossier as downloaded";
    desktop.screenshot(QStringLiteral("sync-02-panel"));

    // "Download again": the tile follows the download with its bar, then shows it done.
    const int bootstraps = service.count("GET", base + "/sync/bootstrap$");
    before = program->logCount();
    press(*program, QStringLiteral("offlineDownload"));
    ASSERT_TRUE(
        program->waitForLog(availability + QStringLiteral(" downloaded \\d running 1 bar (busy|value)"), before))
        << "no progress shown while downloading; log in " << program->logFile().toStdString();
    ASSERT_TRUE(program->waitForLog(availability + QStringLiteral(" downloaded 1 running 0 bar none"), before))
        << "the download never ended on the tile";
    EXPECT_GT(service.count("GET", base + "/sync/bootstrap$"), bootstraps) << "nothing was downloaded";
    EXPECT_FALSE(program->logged(availability + QStringLiteral(" .* partial 1"), before))
        << "the download left parts missing";
    desktop.screenshot(QStringLiteral("sync-03-downloaded"));

    // The service goes away; "synchronise now" finds out, and the panel says so.
    ASSERT_EQ(service.control("/__control/drop", {{"path", "*"}}), 200);
    before = program->logCount();
    press(*program, QStringLiteral("syncNow"));
    ASSERT_TRUE(waitForPanel(*program, before, [](const SyncPanelShown& s) { return !s.online && !s.syncing; }))
        << "the panel never showed the service unreachable; log in " << program->logFile().toStdString();
    EXPECT_TRUE(program->waitForLog(availability + QStringLiteral(" .* button disabled"), before))
        << "the download stays offered without the service";
    desktop.screenshot(QStringLiteral("sync-04-offline"));

    // Back: "synchronise now" probes at once instead of waiting for the next probe.
    ASSERT_EQ(service.control("/__control/clear"), 200);
    before = program->logCount();
    press(*program, QStringLiteral("syncNow"));
    ASSERT_TRUE(waitForPanel(*program, before, [](const SyncPanelShown& s) { return s.online && !s.syncing; }))
        << "the panel never showed the service back";
    EXPECT_TRUE(service.saw("GET", "^/v1/ping$")) << "no probe";
    const int pending = lastSyncPanelShown(*program, before).pending;

    // Clearing the local data asks first, then keeps what still waits to be sent.
    before = program->logCount();
    press(*program, QStringLiteral("offlineClear"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened clear-local-data"), before))
        << "no question before clearing";
    desktop.screenshot(QStringLiteral("sync-05-clear-question"));
    press(*program, QStringLiteral("yes"));
    ASSERT_TRUE(
        program->waitForLog(QStringLiteral("kv\\.ui: local data cleared pending ") + QString::number(pending), before))
        << "the local data was not cleared, or the waiting changes went with it; log in "
        << program->logFile().toStdString();
    EXPECT_TRUE(program->waitForLog(availability + QStringLiteral(" downloaded 0 "), before))
        << "the dossier still shows as downloaded after clearing";
    desktop.screenshot(QStringLiteral("sync-06-cleared"));

    desktop.key(QStringLiteral("Escape"));
    program->focus();
    desktop.key(QStringLiteral("ctrl+q"));
    EXPECT_EQ(program->child().waitForExit(), 0);
}

} // namespace
} // namespace kv::e2e
