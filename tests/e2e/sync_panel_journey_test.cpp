// A new user opens the synchronisation panel from the account menu inside a dossier, downloads
// the dossier again and watches its progress, loses the service, edits the seeded demo record
// (the dossier's first journal, which the service changes as another device would when it is
// cut) meanwhile, and once the service is back settles that conflict field by field; then
// clears the local data while a change still waits, and sees that change kept and sent later. What the program shows is read from its "kv.ui" lines, what it asks from the
// service's request log and answers.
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

    // Opens the editor of the first journal of the journals tab, replaces its label (and its
    // description when given) and saves; answers the journal's id.
    std::int64_t editFirstJournal(const Program& program, const QString& label, const QString& description = {})
    {
        const qsizetype before = program.logCount();
        EXPECT_TRUE(tabUntilFocused(program, QStringLiteral("journalEdit/"), 80)) << "Tab never reached a journal";
        desktop.key(QStringLiteral("space"));
        const qsizetype editor = lineOf(program, QStringLiteral("kv\\.ui: route opened journalEditor"), before);
        EXPECT_GE(editor, 0) << "no journal editor; log in " << program.logFile().toStdString();
        const qsizetype first = lineOf(program, QStringLiteral("kv\\.ui: focus \\S+/journalEditor/"), editor);
        EXPECT_GE(first, 0);
        const std::int64_t id =
            lastLogCapture(program, QStringLiteral("kv\\.ui: journal editor (\\d+)"), before).toLongLong();
        // The code of a journal in use cannot change: the editor starts in its label.
        if (first < 0 || !program.logLines().at(first).contains(QStringLiteral("focus journalLabel/"))) {
            EXPECT_TRUE(tabUntilFocused(program, QStringLiteral("journalLabel/"), 10));
        }
        desktop.key(QStringLiteral("ctrl+a"));
        desktop.type(label);
        if (!description.isEmpty()) {
            EXPECT_TRUE(tabUntilFocused(program, QStringLiteral("journalDescription/"), 10));
            desktop.key(QStringLiteral("ctrl+a"));
            desktop.type(description);
        }
        EXPECT_TRUE(tabUntilFocused(program, QStringLiteral("save/"), 20));
        desktop.key(QStringLiteral("space"));
        EXPECT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: journal saved %1 ").arg(id), before))
            << "the journal was not saved; log in " << program.logFile().toStdString();
        EXPECT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: route closed journalEditor"), before));
        return id;
    }

    nlohmann::json journalOnTheService(const QString& dossier, std::int64_t id) const
    {
        const nlohmann::json answer = service.getAs(kAdmin.toStdString(), kPassword.toStdString(),
                                                    "/companies/" + dossier.toStdString() + "/journals");
        for (const nlohmann::json& row : listRows(answer))
            if (row.value("id", std::int64_t(0)) == id)
                return row;
        return nullptr;
    }
};

TEST_F(SyncPanelJourney, ADossierIsDownloadedAnOfflineEditSettledFieldByFieldAndTheLocalDataClearedKeepingPending)
{
    auto program = start();
    const QString dossier = signInAndOpen(*program, QStringLiteral("Boulangerie"));
    ASSERT_FALSE(dossier.isEmpty());
    const std::string base = "^/v1/companies/" + dossier.toStdString();
    // Opening the dossier downloads it in the background once.
    ASSERT_TRUE(waitUntil([&] { return service.saw("GET", base + "/sync/bootstrap$"); }))
        << "no background download of the dossier";
    qsizetype before = program->logCount();
    desktop.key(QStringLiteral("ctrl+7"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: journals shown [1-9]"), before))
        << "the journals tab showed no journal";

    // The account menu's "Offline" row opens the panel for this dossier.
    before = program->logCount();
    ASSERT_NO_FATAL_FAILURE(openPanel(*program));
    ASSERT_TRUE(waitForPanel(*program, before, [](const SyncPanelShown& s) { return s.online; }))
        << "the panel does not say the service is reachable";
    const QString availability = QStringLiteral("kv\\.ui: offline availability ") + dossier;
    ASSERT_TRUE(program->waitForLog(availability + QStringLiteral(" downloaded 1 .* button enabled"), before))
        << "the panel does not show the dossier as downloaded";
    desktop.screenshot(QStringLiteral("sync-01-panel"));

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
    desktop.screenshot(QStringLiteral("sync-02-downloaded"));

    // Another device renames the first journal; "synchronise now" brings that change, and its
    // version, to this device.
    const nlohmann::json firstJournal = listRows(service.getAs(kAdmin.toStdString(), kPassword.toStdString(),
                                                               "/companies/" + dossier.toStdString() + "/journals"))
                                            .at(0);
    ASSERT_EQ(service.control("/__control/sync/edit-elsewhere", {{"company", dossier.toStdString()},
                                                                 {"resource", "journals"},
                                                                 {"id", firstJournal.value("id", std::int64_t(0))},
                                                                 {"changes", {{"description", "Vu ailleurs"}}}}),
              200);
    const int pulls = service.count("GET", base + "/sync/pull$");
    before = program->logCount();
    press(*program, QStringLiteral("syncNow"));
    ASSERT_TRUE(waitForPanel(*program, before, [](const SyncPanelShown& s) { return s.online && !s.syncing; }));
    ASSERT_TRUE(program->waitForLog(availability + QStringLiteral(" downloaded 1 running 0 bar none"), before));
    EXPECT_GT(service.count("GET", base + "/sync/pull$"), pulls) << "nothing was pulled";

    // The service goes away; "synchronise now" finds out, and the panel says so. Cut for the
    // first time, the service changes the demo record as another device would.
    const std::int64_t demoJournal = firstJournal.value("id", std::int64_t(0));
    // The version the device now holds: the list's, as the pull above brought it.
    const std::int64_t versionRead = journalOnTheService(dossier, demoJournal).value("version", std::int64_t(0));
    ASSERT_GT(versionRead, 0) << "the journals list carries no version";
    ASSERT_EQ(service.control("/__control/drop", {{"path", "*"}}), 200);
    before = program->logCount();
    press(*program, QStringLiteral("syncNow"));
    ASSERT_TRUE(waitForPanel(*program, before, [](const SyncPanelShown& s) { return !s.online && !s.syncing; }))
        << "the panel never showed the service unreachable; log in " << program->logFile().toStdString();
    EXPECT_TRUE(program->waitForLog(availability + QStringLiteral(" .* button disabled"), before))
        << "the download stays offered without the service";
    desktop.screenshot(QStringLiteral("sync-03-offline"));
    ASSERT_NO_FATAL_FAILURE(closePanel(*program));

    // Offline, the user renames the demo journal and describes it; the change waits on the device.
    const QString localLabel = QStringLiteral("Ventes du comptoir");
    const QString localDescription = QStringLiteral("Saisi hors ligne");
    const std::int64_t journal = editFirstJournal(*program, localLabel, localDescription);
    ASSERT_EQ(journal, demoJournal) << "the first journal of the view is not the demo record";
    before = program->logCount();
    ASSERT_NO_FATAL_FAILURE(openPanel(*program));
    ASSERT_TRUE(waitForPanel(*program, before, [](const SyncPanelShown& s) { return !s.online && s.pending == 1; }))
        << "the offline change does not wait in the panel";
    const QImage pendingShot = desktop.screenshot(QStringLiteral("sync-04-pending"));

    // Back: "synchronise now" probes at once, sends the change made on the version read before
    // the cut and meets the demo record's change.
    ASSERT_EQ(service.control("/__control/clear"), 200);
    const nlohmann::json elsewhere = journalOnTheService(dossier, journal);
    ASSERT_EQ(elsewhere.value("version", std::int64_t(0)), versionRead + 1)
        << "the service did not change the demo record when it was cut";
    const std::string elsewhereLabel = elsewhere.value("label", std::string());
    const std::string elsewhereDescription = elsewhere.value("description", std::string());
    ASSERT_EQ(elsewhereDescription.rfind("Changé sur un autre appareil", 0), 0u) << elsewhereDescription;
    before = program->logCount();
    press(*program, QStringLiteral("syncNow"));
    ASSERT_TRUE(waitForPanel(*program, before,
                             [](const SyncPanelShown& s) { return s.online && !s.syncing && s.conflicts == 1; }))
        << "no conflict shown once the service was back; log in " << program->logFile().toStdString();
    EXPECT_TRUE(service.saw("GET", "^/v1/ping$")) << "no probe";
    const QString card = QStringLiteral("kv\\.ui: sync conflict (\\S+) card journals fields (\\S+)");
    const QString key = lastLogCapture(*program, card, before);
    ASSERT_FALSE(key.isEmpty()) << "no conflict card for the journal";
    const QStringList fields =
        lastLogCapture(*program, QStringLiteral("kv\\.ui: sync conflict \\S+ card journals fields (\\S+)"), before)
            .split(QLatin1Char(','));
    ASSERT_TRUE(fields.contains(QStringLiteral("label")) && fields.contains(QStringLiteral("description")))
        << "the card does not list the label and the description";
    screenshotOnceChanged(pendingShot, QStringLiteral("sync-05-conflict"), 0.005, "the conflict card");

    // Field by field: the other device's description, this device's label, merged.
    before = program->logCount();
    press(*program, QStringLiteral("serverCell_description"));
    ASSERT_TRUE(program->waitForLog(
        QStringLiteral("kv\\.ui: sync conflict %1 field description keeps server").arg(QRegularExpression::escape(key)),
        before));
    press(*program, QStringLiteral("merge"));
    ASSERT_TRUE(program->waitForLog(
        QStringLiteral("kv\\.ui: sync conflict %1 resolved merge").arg(QRegularExpression::escape(key)), before))
        << "the merge was not accepted; log in " << program->logFile().toStdString();
    ASSERT_TRUE(waitForPanel(*program, before, [](const SyncPanelShown& s) {
        return s.conflicts == 0 && s.pending == 0;
    })) << "the conflict stays open";
    const nlohmann::json merged = journalOnTheService(dossier, journal);
    ASSERT_TRUE(merged.is_object()) << "the journal is gone from the service";
    EXPECT_EQ(merged.value("label", std::string()), localLabel.toStdString());
    EXPECT_EQ(merged.value("description", std::string()), elsewhereDescription);
    EXPECT_NE(merged.value("label", std::string()), elsewhereLabel);
    desktop.screenshot(QStringLiteral("sync-06-settled"));
    ASSERT_NO_FATAL_FAILURE(closePanel(*program));

    // Offline again, one more change waits; clearing the local data asks first and keeps it.
    ASSERT_EQ(service.control("/__control/drop", {{"path", "*"}}), 200);
    const QString laterLabel = QStringLiteral("Ventes du samedi");
    ASSERT_EQ(editFirstJournal(*program, laterLabel), journal);
    before = program->logCount();
    ASSERT_NO_FATAL_FAILURE(openPanel(*program));
    ASSERT_TRUE(waitForPanel(*program, before, [](const SyncPanelShown& s) { return s.pending == 1; }))
        << "the second offline change does not wait";
    before = program->logCount();
    press(*program, QStringLiteral("offlineClear"));
    const qsizetype question = lineOf(*program, QStringLiteral("kv\\.ui: route opened clear-local-data"), before);
    ASSERT_GE(question, 0) << "no question before clearing";
    ASSERT_GE(lineOf(*program, QStringLiteral("kv\\.ui: focus .*clearConfirm"), question), 0);
    desktop.screenshot(QStringLiteral("sync-07-clear-question"));
    press(*program, QStringLiteral("yes"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: local data cleared pending 1"), before))
        << "the local data was not cleared, or the waiting change went with it; log in "
        << program->logFile().toStdString();
    EXPECT_TRUE(program->waitForLog(availability + QStringLiteral(" downloaded 0 "), before))
        << "the dossier still shows as downloaded after clearing";
    desktop.screenshot(QStringLiteral("sync-08-cleared"));

    // The kept change reaches the service once it is back.
    ASSERT_EQ(service.control("/__control/clear"), 200);
    before = program->logCount();
    press(*program, QStringLiteral("syncNow"));
    ASSERT_TRUE(waitForPanel(*program, before, [](const SyncPanelShown& s) { return s.online && s.pending == 0; }))
        << "the kept change was never sent";
    EXPECT_TRUE(waitUntil([&] {
        return journalOnTheService(dossier, journal).value("label", std::string()) == laterLabel.toStdString();
    })) << "the service does not hold the kept change";

    ASSERT_NO_FATAL_FAILURE(closePanel(*program));
    program->focus();
    desktop.key(QStringLiteral("ctrl+q"));
    EXPECT_EQ(program->child().waitForExit(), 0);
}

} // namespace
} // namespace kv::e2e
