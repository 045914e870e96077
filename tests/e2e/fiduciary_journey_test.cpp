// A new user opens the firm's tools on a Belgian dossier from the sidebar and with the keyboard: the data and
// security tab, where the integrity chain is verified on its own tab, then the cabinet, where a
// mandate is recorded; and from the dossier list the firm's tools, where the letter template is
// saved and a deadline opens its dossier on the obligations. What the panes show is read from their "kv.ui: fidu" lines; what they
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

TEST_F(FiduciaryJourney, FromTheFirmToolsSaveTheTemplateThenOpenADossierFromItsDeadline)
{
    auto program = start();
    signInToTheDossierList(*program);
    if (HasFatalFailure())
        return;
    qsizetype before = program->logCount();
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("fidu"), 60)) << "Tab never reached the firm's tools";
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: fidu loaded fiduFirmDeadlines$"), before))
        << "no firm deadlines; log in " << program->logFile().toStdString();
    EXPECT_EQ(service.count("GET", "^/v1/firms/[^/]+/deadlines$", "(^|&)days=60(&|$)"), 1);
    desktop.screenshot(QStringLiteral("fidu-04-firm-deadlines"));

    // The letter template is the last of the five tabs; the text typed is saved as the firm's.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("fiduTabs"), 30)) << "the tabs never took the keyboard";
    before = program->logCount();
    // One tab at a time: each pane has its answer before the next press.
    for (const auto& [tab, loader] :
         {std::pair{"batch", "fiduVatBatch"}, std::pair{"aml", "fiduFirmAml"}, std::pair{"atypical", "fiduAtypical"},
          std::pair{"letter", "fiduLetterTemplate"}}) {
        before = program->logCount();
        desktop.key(QStringLiteral("Right"));
        ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: fidu tab ") + QString::fromLatin1(tab) + u'$', before))
            << "no " << tab << " tab; log in " << program->logFile().toStdString();
        ASSERT_TRUE(
            program->waitForLog(QStringLiteral("kv\\.ui: fidu loaded ") + QString::fromLatin1(loader) + u'$', before));
    }
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: fidu loaded fiduLetterTemplate$"), before));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("fiduLetterTemplateText"), 20)) << "no template field";
    desktop.type(QStringLiteral("Madame, Monsieur, {client_name} confie a {firm_name} la tenue de sa comptabilite."));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("fiduLetterTemplateSave"), 10)) << "no save";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: fidu letter template saved$"), before))
        << "the template was not saved; log in " << program->logFile().toStdString();
    EXPECT_TRUE(service.saw("PATCH", "^/v1/firms/[^/]+$"));
    desktop.screenshot(QStringLiteral("fidu-05-letter-template"));

    // Back on the deadlines, Enter on the first row opens that dossier on its obligations.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("fiduTabs"), 30));
    before = program->logCount();
    for (const auto& [tab, loader] :
         {std::pair{"atypical", "fiduAtypical"}, std::pair{"aml", "fiduFirmAml"}, std::pair{"batch", "fiduVatBatch"},
          std::pair{"deadlines", "fiduFirmDeadlines"}}) {
        before = program->logCount();
        desktop.key(QStringLiteral("Left"));
        ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: fidu tab ") + QString::fromLatin1(tab) + u'$', before))
            << "no " << tab << " tab; log in " << program->logFile().toStdString();
        ASSERT_TRUE(
            program->waitForLog(QStringLiteral("kv\\.ui: fidu loaded ") + QString::fromLatin1(loader) + u'$', before));
    }
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: fidu loaded fiduFirmDeadlines$"), before));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("deadlineGrid"), 20)) << "the table never took the keyboard";
    before = program->logCount();
    desktop.key(QStringLiteral("Down"));
    desktop.key(QStringLiteral("Return"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: workspace tab obligations$"), before))
        << "no workspace on its obligations; log in " << program->logFile().toStdString();
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: fidu loaded fiduDeadlines$"), before));
    EXPECT_TRUE(service.saw("GET", "^/v1/companies/[^/]+/deadlines$"));
    desktop.screenshot(QStringLiteral("fidu-06-dossier-obligations"));
}

} // namespace
} // namespace kv::e2e
