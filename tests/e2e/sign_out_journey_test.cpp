// Signing out from inside a dossier: the half-typed invoice waits in the dock and the account
// menu is open over the workspace when the user signs out. The sign-in screen shows at once
// with nothing of the dossier left on it, the program sends nothing more while nobody is signed
// in, and its synchronisation starts again with the next sign-in.
#include "program_test.h"

#include <gtest/gtest.h>

#include <thread>

namespace kv::e2e {
namespace {

class SignOutJourney : public ProgramTest {
protected:
    // Clicks the account button where the workspace's bar shows it; the menu opens with the
    // keyboard on its first row.
    void openAccountMenu(const Program& program)
    {
        const QPoint button = waitForPlace(program, QStringLiteral("account button workspace\\S*"), 0);
        ASSERT_FALSE(button.isNull()) << "the workspace shows no account button";
        const qsizetype before = program.logCount();
        desktop.click(button.x(), button.y());
        ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: route opened accountMenu"), before))
            << "the account button opened no menu";
        ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: focus \\S*accountMenu/"), before));
    }
};

TEST_F(SignOutJourney, SigningOutInsideADossierLeavesNothingOfItAndTheProgramFallsSilent)
{
    auto program = start();
    expectSignInScreen(*program);
    const QImage freshSignIn = screenshotOnceSettled(QStringLiteral("sign-out-01-sign-in"));
    signIn(*program, kAdmin);
    ASSERT_GT(waitForDossierList(*program), 0);
    ASSERT_NO_FATAL_FAILURE(declineTheExportFolderQuestion(*program, 0));
    const QString dossier = openFirstMatch(*program, QStringLiteral("Boulangerie"));
    ASSERT_FALSE(dossier.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return service.saw("GET", "^/v1/companies/" + dossier.toStdString() + "/sync/"); }))
        << "the dossier was never synchronised";

    // A half-typed invoice goes to the dock.
    qsizetype before = program->logCount();
    desktop.key(QStringLiteral("ctrl+shift+i"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: invoice form shown lines 1"), before));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: focus invoiceParty"), before));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("invoiceTotal"), 60));
    desktop.type(QStringLiteral("121"));
    desktop.key(QStringLiteral("Tab"));
    before = program->logCount();
    desktop.key(QStringLiteral("ctrl+shift+m"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: invoice minimised"), before));

    // The account menu over the workspace; its sign-out entry.
    ASSERT_NO_FATAL_FAILURE(openAccountMenu(*program));
    desktop.screenshot(QStringLiteral("sign-out-02-menu-over-the-dossier"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("logout"), 20)) << "Tab never reached the sign-out entry";
    before = program->logCount();
    desktop.key(QStringLiteral("Return"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: home login"), before)) << "no sign-in screen";
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route closed company"), before))
        << "the dossier's workspace stayed open; log in " << program->logFile().toStdString();
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.offline\\.sync: sync suspended"), before))
        << "the synchronisation did not stop with the session";
    ASSERT_TRUE(waitUntil([&] { return service.saw("POST", "^/v1/auth/logout$"); }));
    program->focus();
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: focus .*email"), before));

    // The screen is the sign-in screen as it showed at the start: no workspace, no dock chip, no
    // menu, no avatar of the previous user (a loose comparison: the caret may blink). The program
    // logs the sign-in screen before the window has drawn it and faded the workspace out, so
    // the picture is taken again until it matches or the wait gives up.
    QImage afterSignOut;
    waitUntil([&] {
        afterSignOut = desktop.screenshot(QStringLiteral("sign-out-03-sign-in-again"));
        return changedShare(freshSignIn, afterSignOut, freshSignIn.rect()) < 0.02;
    }, std::chrono::seconds(20));
    EXPECT_LT(changedShare(freshSignIn, afterSignOut, freshSignIn.rect()), 0.02)
        << "the screen after the sign-out is not the bare sign-in screen";

    // Nothing goes out while nobody is signed in. The engine's schedules are checked over half an
    // hour by the unit tests on their clock; here the program is watched past its shortest
    // wait (a retry comes 5 s after a failed run), which is as long as this check needs.
    service.clearRequests();
    std::this_thread::sleep_for(std::chrono::seconds(6));
    const std::vector<LoggedRequest> sent = service.requests();
    for (const LoggedRequest& request : sent)
        ADD_FAILURE() << "sent while signed out: " << request.method << ' ' << request.path;
    EXPECT_FALSE(program->logged(QStringLiteral("sync run failed"), before));

    // The next sign-in starts the synchronisation again.
    before = program->logCount();
    signIn(*program, kAdmin);
    ASSERT_GT(waitForDossierList(*program, before), 0);
    EXPECT_TRUE(program->waitForLog(QStringLiteral("kv\\.offline\\.sync: sync resumed"), before));
    EXPECT_TRUE(waitUntil([&] { return service.saw("GET", "^/v1/companies/[^/]+/sync/"); }))
        << "no synchronisation after the next sign-in";
}

} // namespace
} // namespace kv::e2e
