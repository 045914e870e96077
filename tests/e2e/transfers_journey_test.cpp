// A new user answers the firm's dossier transfers from the dossier list, with the keyboard: the
// header's transfers button opens the dialog, a code received by e-mail claims a request, then
// one request is accepted and another refused, each after its confirmation.
#include "program_test.h"

#include <gtest/gtest.h>

namespace kv::e2e {
namespace {

class TransfersJourney : public ProgramTest {
protected:
    // Tab to the control named `name` in the dialog, press it and answer its confirmation;
    // returns once the dialog has listed the requests again after the answer.
    void pressAndConfirm(const Program& program, const QString& name)
    {
        ASSERT_TRUE(tabUntilFocused(program, name, 40)) << "Tab never reached " << name.toStdString();
        qsizetype before = program.logCount();
        desktop.key(QStringLiteral("space"));
        ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: route opened transfer"), before))
            << "no confirmation; log in " << program.logFile().toStdString();
        ASSERT_TRUE(tabUntilFocused(program, QStringLiteral("confirm"), 10)) << "Tab never reached the answer";
        before = program.logCount();
        desktop.key(QStringLiteral("space"));
        // Until then the next request's buttons are those of the rows about to go.
        ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: transfers listed "), before))
            << "the requests were not listed again; log in " << program.logFile().toStdString();
    }
};

TEST_F(TransfersJourney, ClaimAcceptAndRefuseFromTheDossierList)
{
    auto program = start();
    signInToTheDossierList(*program);
    if (HasFatalFailure())
        return;
    qsizetype before = program->logCount();
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("transfers"), 60)) << "Tab never reached the button";
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened dossier-transfers"), before))
        << "no dialog; log in " << program->logFile().toStdString();
    // The keyboard walks the dialog once its rows are there: a Tab while they are rebuilt
    // lands nowhere.
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: transfers listed "), before))
        << "the requests were never listed; log in " << program->logFile().toStdString();
    EXPECT_TRUE(service.saw("GET", "/v1/firms/[^/]+/dossier-transfers$"));

    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("code"), 40)) << "Tab never reached the code field";
    before = program->logCount();
    desktop.type(QStringLiteral(" KV-4821 "));
    desktop.key(QStringLiteral("Return"));
    ASSERT_TRUE(waitUntil([&] { return service.saw("POST", "/v1/firms/[^/]+/dossier-transfers/claim$"); }))
        << "the code was not sent";
    // The claimed request comes with the list asked again.
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: transfers listed "), before))
        << "the requests were not listed again; log in " << program->logFile().toStdString();
    desktop.screenshot(QStringLiteral("transfers-claimed"));

    ASSERT_NO_FATAL_FAILURE(pressAndConfirm(*program, QStringLiteral("accept")));
    ASSERT_TRUE(waitUntil([&] { return service.saw("POST", "/v1/firms/[^/]+/dossier-transfers/[^/]+/accept$"); }))
        << "nothing was accepted";
    ASSERT_NO_FATAL_FAILURE(pressAndConfirm(*program, QStringLiteral("refuse")));
    ASSERT_TRUE(waitUntil([&] { return service.saw("POST", "/v1/firms/[^/]+/dossier-transfers/[^/]+/refuse$"); }))
        << "nothing was refused";
    desktop.screenshot(QStringLiteral("transfers-answered"));

    before = program->logCount();
    desktop.key(QStringLiteral("Escape"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route closed dossier-transfers"), before))
        << "Escape did not close the dialog; log in " << program->logFile().toStdString();
}

} // namespace
} // namespace kv::e2e
