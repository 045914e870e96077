// A new user opens the firm agenda from the dossier list: the week's page comes with its
// events, and Escape leads back to the list.
#include "program_test.h"

#include <gtest/gtest.h>

namespace kv::e2e {
namespace {

class AgendaJourney : public ProgramTest {};

TEST_F(AgendaJourney, TheDossierListOpensTheAgendaAndEscapeLeavesIt)
{
    auto program = start();
    signInToTheDossierList(*program);
    if (HasFatalFailure())
        return;
    qsizetype before = program->logCount();
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("agenda"), 60)) << "Tab never reached the agenda button";
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened "), before)) << "no page opened";
    ASSERT_TRUE(waitUntil([&] { return service.saw("GET", "/v1/firms/[^/]+/calendar$"); }))
        << "the agenda asked for nothing";
    desktop.screenshot(QStringLiteral("agenda-week"));
    before = program->logCount();
    desktop.key(QStringLiteral("Escape"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route closed "), before))
        << "Escape did not leave the agenda; log in " << program->logFile().toStdString();
}

} // namespace
} // namespace kv::e2e
