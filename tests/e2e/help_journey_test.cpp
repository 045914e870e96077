// A new user asks for help inside a dossier: F1 opens the help beside the workspace on the
// page of the tab shown, read from the documentation site; F1 again closes it; Ctrl+/ opens
// the keyboard shortcuts over the whole window, and Escape closes them. What the program shows
// is read from its "kv.ui" lines ("help opened", "help page shown <path> <lang> site", "help
// closed", the shortcuts' route), and what it asked the site for from the service's log.
#include "program_test.h"

#include <gtest/gtest.h>

namespace kv::e2e {
namespace {

class HelpJourney : public ProgramTest {};

TEST_F(HelpJourney, F1ReadsTheTabsPageAndTheShortcutsOpenOverTheWindow)
{
    auto program = start({}, QStringLiteral("help"));
    const QString dossier = signInAndOpen(*program, QStringLiteral("Brasserie De Smet"));
    ASSERT_FALSE(dossier.isEmpty()) << "no workspace opened";
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: workspace tab dashboard$")));

    qsizetype before = program->logCount();
    desktop.key(QStringLiteral("F1"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: help opened"), before))
        << "F1 opened no help; log in " << program->logFile().toStdString();
    ASSERT_TRUE(
        program->waitForLog(QStringLiteral("kv\\.ui: help page shown getting-started/dashboard fr site"), before))
        << "the dashboard's page was not shown; log in " << program->logFile().toStdString();
    EXPECT_GE(service.count("GET", "^/docs/api/page$", "^path=getting-started%2Fdashboard&lang=fr$")
                  + service.count("GET", "^/docs/api/page$", "^path=getting-started/dashboard&lang=fr$"),
              1);
    screenshotOnceSettled(QStringLiteral("help-01-dashboard-page"));

    before = program->logCount();
    desktop.key(QStringLiteral("F1"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: help closed"), before)) << "F1 did not close the help";

    before = program->logCount();
    desktop.key(QStringLiteral("ctrl+slash"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened shortcuts"), before))
        << "Ctrl+/ opened no shortcuts; log in " << program->logFile().toStdString();
    screenshotOnceSettled(QStringLiteral("help-02-shortcuts"));
    before = program->logCount();
    desktop.key(QStringLiteral("Escape"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route closed shortcuts"), before));
}

} // namespace
} // namespace kv::e2e
