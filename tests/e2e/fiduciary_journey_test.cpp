// A new user opens the firm's tools on a Belgian dossier from the sidebar and with the keyboard: the data and
// security tab, where the integrity chain is verified on its own tab, then the cabinet, where a
// mandate is recorded. What the panes show is read from their "kv.ui: fidu" lines; what they
// sent, from the service's request log.
#include "program_test.h"

#include <gtest/gtest.h>

namespace kv::e2e {
namespace {

class FiduciaryJourney : public ProgramTest {
protected:
    // Opens a workspace tab from its sidebar entry (the fiduciary entries follow the VAT's).
    void openFromSidebar(Program& program, const QString& tab)
    {
        const qsizetype before = program.logCount();
        ASSERT_NO_FATAL_FAILURE(clickSidebarEntry(program, tab));
        ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: workspace tab ") + tab + u'$', before))
            << "no " << tab.toStdString() << " tab; log in " << program.logFile().toStdString();
    }
};

TEST_F(FiduciaryJourney, VerifyTheChainThenRecordAMandate)
{
    auto program = start();
    const QString dossier = signInAndOpen(*program, QStringLiteral("Boulangerie Martin"));
    ASSERT_FALSE(dossier.isEmpty());
    const std::string companies = "^/v1/companies/" + dossier.toStdString();

    // The data and security tab opens on the bank statements; the segments move to integrity.
    qsizetype before = program->logCount();
    ASSERT_NO_FATAL_FAILURE(openFromSidebar(*program, QStringLiteral("data_security")));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: fidu tab bank$"), before));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("fiduTabs"), 60)) << "the tabs never took the keyboard";
    desktop.key(QStringLiteral("Right"));
    desktop.key(QStringLiteral("Right"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: fidu tab integrity$"), before));
    EXPECT_FALSE(service.saw("GET", companies + "/integrity/chain$")); // nothing before the user asks
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("integrity-verify"), 20));
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: fidu integrity ok$"), before))
        << "no verdict; log in " << program->logFile().toStdString();
    EXPECT_TRUE(service.saw("GET", companies + "/integrity/chain$"));
    desktop.screenshot(QStringLiteral("fidu-01-integrity"));

    // The cabinet opens on its mandates; a new one is recorded as the dialog offers it.
    before = program->logCount();
    ASSERT_NO_FATAL_FAILURE(openFromSidebar(*program, QStringLiteral("cabinet")));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: fidu loaded fiduMandates$"), before));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("mandate-add"), 60))
        << "the add button never took the keyboard";
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened fiduMandateDialog"), before))
        << "no mandate dialog";
    desktop.screenshot(QStringLiteral("fidu-02-mandate"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("confirm"), 30)) << "Tab never reached the save";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: fidu mandate saved new$"), before))
        << "the mandate was not saved; log in " << program->logFile().toStdString();
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: fidu loaded fiduMandates$"), before));
    EXPECT_TRUE(service.saw("POST", companies + "/mandates$"));
    desktop.screenshot(QStringLiteral("fidu-03-saved"));
}

} // namespace
} // namespace kv::e2e
