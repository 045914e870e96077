// A new user, as the firm's administrator, opens the team from the dossier list: the page reads
// the firm once and lists its members; the dossier list reads the firm's link requests above its
// dossiers; Escape leads back to the list, which reads its dossiers again. What the program
// shows is read from its "kv.ui" lines ("team shown <n> members <m> dossiers"), what it sent from
// the service's request log.
#include "program_test.h"

#include <gtest/gtest.h>

namespace kv::e2e {
namespace {

class TeamJourney : public ProgramTest {};

TEST_F(TeamJourney, TheTeamOpensFromTheDossierListAndLeadsBack)
{
    auto program = start();
    signInToTheDossierList(*program);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(waitUntil([&] { return service.saw("GET", "^/v1/firms/[^/]+/link-requests$"); }))
        << "the list never read the link requests";
    qsizetype before = program->logCount();
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("team"), 60)) << "Tab never reached the button";
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: team shown \\d+ members \\d+ dossiers"), before))
        << "the team never showed; log in " << program->logFile().toStdString();
    EXPECT_TRUE(service.saw("GET", "^/v1/firms/[^/]+$"));
    screenshotOnceSettled(QStringLiteral("team-members"));
    before = program->logCount();
    desktop.key(QStringLiteral("Escape"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route closed "), before))
        << "Escape did not leave the team; log in " << program->logFile().toStdString();
}

} // namespace
} // namespace kv::e2e
