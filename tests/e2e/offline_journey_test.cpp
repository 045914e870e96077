// Working through a lost connection in the real window: with the service gone an entry saved
// waits on the device, the workspace shows the offline strip, the register marks the entry and
// dims the actions that need the service, and once the service answers again the entry is
// sent and the strip leaves. Only keys from xdotool; read from the service's request log, the
// program's "kv.ui" lines and the screenshots (the dimmed export, compared with its look online).
#include "program_test.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include <QRegularExpression>

namespace kv::e2e {
namespace {

const QString kOfflineJourneyLabel = QStringLiteral("Offline journey fuel");

class OfflineJourney : public ProgramTest {
protected:
    // The service stops answering: every connection is closed without an answer, as when
    // the network is gone.
    void stopTheService() { ASSERT_EQ(service.control("/__control/drop", {{"path", "*"}}), 200); }
    void startTheService() { ASSERT_EQ(service.control("/__control/clear"), 200); }

    // A screenshot that shows the register's export where the program last placed it (past
    // `after`), and the box of its label; taken again while the layout still moves it or the
    // screen does not have it as `ready` wants it yet (the program logs before it draws).
    std::pair<QImage, QRect> shotOfTheExport(const Program& program, qsizetype after, const QString& name,
                                             const std::function<bool(const QImage&)>& ready) const
    {
        QImage shot;
        QRect box;
        waitUntil([&] {
            const QPoint centre = placeOf(program, QStringLiteral("entriesExportList"), after);
            if (centre.isNull())
                return false;
            shot = desktop.screenshot(name);
            box = QRect(centre - QPoint(40, 8), QSize(80, 16));
            return placeOf(program, QStringLiteral("entriesExportList"), after) == centre && ready(shot.copy(box));
        });
        return {shot, box};
    }
};

TEST_F(OfflineJourney, AnEntrySavedWithoutTheServiceWaitsThenIsSent)
{
    auto program = start({}, QStringLiteral("offline"));
    ASSERT_NO_FATAL_FAILURE(signInToTheDossierList(*program));
    EXPECT_FALSE(program->logged(QStringLiteral("kv\\.ui: offline banner shown"))) << "a strip while online";
    const QString dossier = openFirstMatch(*program, QStringLiteral("Boulangerie"));
    ASSERT_FALSE(dossier.isEmpty());
    const std::string base = "^/v1/companies/" + dossier.toStdString();

    // Online, the register and the entry form load once, so the device keeps their answers.
    qsizetype before = program->logCount();
    desktop.key(QStringLiteral("ctrl+2"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: workspace tab entries$"), before));
    ASSERT_TRUE(waitUntil([&] { return lastShownOf(*program, QStringLiteral("entries"), before) > 0; }))
        << "the register shows no rows";
    const int rowsOnline = lastShownOf(*program, QStringLiteral("entries"), before);
    // Online, the register's export is offered as any other action.
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: requires connection entriesExportList open"), before))
        << "the register's export is not shown";
    const auto [registerOnline, exportOnline] =
        shotOfTheExport(*program, before, QStringLiteral("offline-00-online"),
                        [](const QImage& label) { return showsSomething(label, label.rect()); });
    ASSERT_FALSE(exportOnline.isEmpty()) << "the register's export was never placed";
    before = program->logCount();
    desktop.key(QStringLiteral("ctrl+shift+d"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: misc entry loaded 2 lines"), before))
        << "the form never loaded";
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: focus miscLabel"), before));

    // The service goes away while the entry is typed; the save finds out, the device keeps
    // the entry and the strip says so.
    stopTheService();
    if (HasFatalFailure())
        return;
    desktop.type(kOfflineJourneyLabel);
    before = program->logCount();
    desktop.key(QStringLiteral("shift+Tab"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: focus .*dateField"), before));
    pickDate(*program, QStringLiteral("17/03/2025"));
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("miscAccount"), 12));
    desktop.type(QStringLiteral("6"));
    desktop.key(QStringLiteral("Return"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("miscDebit"), 12));
    desktop.type(QStringLiteral("61,20"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("miscAccount"), 12));
    desktop.type(QStringLiteral("55"));
    desktop.key(QStringLiteral("Return"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("miscBalanceLast"), 16));
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: misc entry balanced 0\\.00"), before));
    before = program->logCount();
    desktop.key(QStringLiteral("ctrl+s"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: misc entry saved"), before))
        << "the save offline never ended; log in " << program->logFile().toStdString();
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: offline banner shown online 0 pending 1"), before))
        << "no offline strip counting the waiting change";
    desktop.screenshot(QStringLiteral("offline-01-banner"));
    EXPECT_FALSE(service.saw("POST", base + "/sync/push$")) << "sent while the service was away";

    // The register lists it among the rows kept on the device, marked as waiting; the
    // actions that need the service are dimmed.
    before = program->logCount();
    desktop.key(QStringLiteral("ctrl+2"));
    ASSERT_TRUE(waitUntil([&] { return lastShownOf(*program, QStringLiteral("entries"), before) == rowsOnline + 1; }))
        << "the waiting entry is not in the register";
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: requires connection entriesExportList blocked"), before))
        << "the register's export is not dimmed without the service; log in " << program->logFile().toStdString();
    // The register takes the keyboard once it is on screen; the picture waits for that.
    EXPECT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: focus \\S*entries(View|Search)"), before))
        << "the register did not take the keyboard";
    // The strip above the register moves it down: the button is compared where each shot has it.
    const QImage exportShownOnline = registerOnline.copy(exportOnline);
    const auto dimmed = [&](const QImage& label) {
        return changedShare(exportShownOnline, label, label.rect()) > 0.05;
    };
    const auto [registerOffline, exportOffline] =
        shotOfTheExport(*program, before, QStringLiteral("offline-02-pending"), dimmed);
    ASSERT_FALSE(exportOffline.isEmpty()) << "the register's export was never placed";
    EXPECT_TRUE(dimmed(registerOffline.copy(exportOffline))) << "the export looks as it did online";

    // The service is back: the change is sent, and the strip leaves.
    before = program->logCount();
    startTheService();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(waitUntil([&] { return service.saw("POST", base + "/sync/push$"); }))
        << "the waiting change was never sent";
    // The strip keeps saying the rows came from the device until the next view is asked for.
    desktop.key(QStringLiteral("ctrl+shift+d"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: offline banner hidden"), before))
        << "the strip stayed after the service came back";
    const nlohmann::json entries = service.getAs(kAdmin.toStdString(), kPassword.toStdString(),
                                                 "/companies/" + dossier.toStdString() + "/entries");
    bool found = false;
    for (const auto& row : listRows(entries))
        found = found || (row.is_object() && row.value("label", std::string()) == kOfflineJourneyLabel.toStdString());
    EXPECT_TRUE(found) << "the service does not list the entry sent";
    desktop.screenshot(QStringLiteral("offline-03-sent"));
}

} // namespace
} // namespace kv::e2e
