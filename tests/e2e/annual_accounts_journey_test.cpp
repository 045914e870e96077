// A new user goes through a dossier's annual accounts, reached from the sidebar: the
// statements at a chosen date, the balance by period exported to a file, the consistency checks
// and the entry behind a finding, and the closing of the fiscal year, after which the workspace
// shows the next one. Keys from xdotool, clicks on the sidebar entry and a finding's card; what
// the program shows is read from its "kv.ui" lines, what it asked from the service's request log.
#include "program_test.h"

#include <gtest/gtest.h>

namespace kv::e2e {
namespace {

class AnnualAccountsJourney : public ProgramTest {
protected:
    // The annual accounts of the dossier, through their sidebar entry; the statements of the
    // whole year come first.
    void openAnnualAccounts(const Program& program)
    {
        const qsizetype before = program.logCount();
        ASSERT_TRUE(clickWhereShown(program, QStringLiteral("sidebar entry company\\.tab\\.annual_accounts"), 0, [&] {
            return program.logged(QStringLiteral("kv\\.ui: workspace tab annual_accounts$"), before);
        })) << "the sidebar did not open the annual accounts; log in " << program.logFile().toStdString();
        ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: annual statements shown to year "), before))
            << "the statements never came";
    }

    // From the tab bar, Right moves one tab on, up to `tab` (as the view names it).
    void showTab(const Program& program, const QString& tab, int steps)
    {
        ASSERT_TRUE(tabUntilFocused(program, QStringLiteral("annualTabs/.*QTabBar"), 80))
            << "Tab never reached the tab bar";
        qsizetype before = program.logCount();
        for (int i = 0; i < steps; ++i) {
            before = program.logCount();
            desktop.key(QStringLiteral("Right"));
            ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: annual accounts tab "), before))
                << "Right did not change the tab";
        }
        ASSERT_TRUE(program.logged(QStringLiteral("kv\\.ui: annual accounts tab ") + tab + u'$', before))
            << "not the " << tab.toStdString() << " tab";
    }
};

TEST_F(AnnualAccountsJourney, StatementsAtADateAndTheBalanceByPeriodExported)
{
    auto program = start({}, QStringLiteral("annual-accounts"));
    const QString dossier = signInAndOpen(*program, QStringLiteral("Brasserie De Smet"));
    ASSERT_FALSE(dossier.isEmpty()) << "no workspace opened";
    const std::string base = "^/v1/companies/" + dossier.toStdString();
    ASSERT_NO_FATAL_FAILURE(openAnnualAccounts(*program));
    screenshotOnceSettled(QStringLiteral("annual-accounts-01-statements"));

    // The statements up to 30 June.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("annualAsOf/"), 80)) << "Tab never reached the date";
    qsizetype before = program->logCount();
    ASSERT_NO_FATAL_FAILURE(pickDate(*program, QStringLiteral("30/06/2025"), QStringLiteral("space")));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: annual statements shown to 2025-06-30 "), before))
        << "the statements at the date never came";
    EXPECT_GE(service.count("GET", base + "/fiscal-years/\\d+/financial-statements$", "(^|&)to=2025-06-30(&|$)"), 1);
    screenshotOnceSettled(QStringLiteral("annual-accounts-02-at-a-date"));

    // The balance by period, exported with its button.
    ASSERT_NO_FATAL_FAILURE(showTab(*program, QStringLiteral("periods"), 1));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: annual periods shown [1-9]\\d* accounts [1-9]\\d* periods")))
        << "no balance by period";
    screenshotOnceSettled(QStringLiteral("annual-accounts-03-periods"));
    before = program->logCount();
    press(*program, QStringLiteral("annualExportButton/annualExport-balance-by-period"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: export balance-by-period \\S+ saved service"), before))
        << "the balance by period was not saved; log in " << program->logFile().toStdString();
    EXPECT_TRUE(service.saw("GET", base + "/exports/balance-by-period$"));
    screenshotOnceSettled(QStringLiteral("annual-accounts-04-exported"));
}

TEST_F(AnnualAccountsJourney, AFindingOfTheChecksOpensItsEntry)
{
    auto program = start({}, QStringLiteral("annual-consistency"));
    const QString dossier = signInAndOpen(*program, QStringLiteral("Brasserie De Smet"));
    ASSERT_FALSE(dossier.isEmpty()) << "no workspace opened";
    // The year holds what an untidy year holds: a numbering gap, an entry of the next year,
    // one booked in the wrong period.
    ASSERT_EQ(service.control("/__control/year-end-findings", {{"company", dossier.toStdString()}}), 200);
    ASSERT_NO_FATAL_FAILURE(openAnnualAccounts(*program));

    qsizetype before = program->logCount();
    ASSERT_NO_FATAL_FAILURE(showTab(*program, QStringLiteral("consistency"), 3));
    ASSERT_TRUE(program->waitForLog(
        QStringLiteral("kv\\.ui: annual consistency shown inconsistent gaps [1-9]\\d* mismatches [1-9]"), 0))
        << "the checks found nothing";
    const QImage findings = screenshotOnceSettled(QStringLiteral("annual-consistency-01-findings"));

    // A click on the entry booked in the wrong period opens it.
    ASSERT_TRUE(clickWhereShown(*program, QStringLiteral("annual first mismatch"), before, [&] {
        return program->logged(QStringLiteral("kv\\.ui: route opened entry_zoom"), before);
    })) << "the finding opened no entry; log in " << program->logFile().toStdString();
    EXPECT_TRUE(service.saw("GET", "^/v1/companies/" + dossier.toStdString() + "/entries/\\d+$"));
    // The entry slides in after its route says it is open.
    screenshotOnceChanged(findings, QStringLiteral("annual-consistency-02-entry"), 0.1, "the entry");
    screenshotOnceSettled(QStringLiteral("annual-consistency-02-entry"));
    before = program->logCount();
    desktop.key(QStringLiteral("Escape"));
    EXPECT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route closed entry_zoom"), before));
}

TEST_F(AnnualAccountsJourney, TheClosedYearGivesWayToTheNextOne)
{
    auto program = start({}, QStringLiteral("year-end"));
    const QString dossier = signInAndOpen(*program, QStringLiteral("Brasserie De Smet"));
    ASSERT_FALSE(dossier.isEmpty()) << "no workspace opened";
    ASSERT_NO_FATAL_FAILURE(openAnnualAccounts(*program));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: annual accounts year 2025 open")));

    ASSERT_NO_FATAL_FAILURE(showTab(*program, QStringLiteral("year_end"), 2));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: annual year end 2025 closing offered")))
        << "the closing is not offered";
    screenshotOnceSettled(QStringLiteral("year-end-01-tab"));

    // The closing asks first; the user confirms.
    qsizetype before = program->logCount();
    press(*program, QStringLiteral("annualCloseYear"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened annualCloseConfirm"), before))
        << "the closing asked nothing";
    EXPECT_FALSE(service.saw("POST", "/year-end$")) << "nothing is closed before the answer";
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("confirm/"), 10))
        << "Tab never reached the confirmation";
    screenshotOnceSettled(QStringLiteral("year-end-02-confirm"));
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: annual year closed 2025 next 2026"), before))
        << "the year was not closed; log in " << program->logFile().toStdString();
    EXPECT_TRUE(service.saw("POST", "^/v1/companies/" + dossier.toStdString() + "/fiscal-years/\\d+/year-end$"));
    const QImage closed = desktop.screenshot(QStringLiteral("year-end-03-closed"));

    // The workspace lands in the next year, still on the annual accounts.
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: annual accounts year 2026 open"), before))
        << "the workspace did not move to 2026";
    EXPECT_TRUE(program->logged(QStringLiteral("kv\\.ui: workspace tab annual_accounts$"), before));
    // The new year's view takes the old one's place in a cross-fade.
    screenshotOnceChanged(closed, QStringLiteral("year-end-04-next-year"), 0.1, "the next year");
    screenshotOnceSettled(QStringLiteral("year-end-04-next-year"));
}

} // namespace
} // namespace kv::e2e
