// A new user reads a dossier's figures: the dashboard the dossier opens on, narrowed to the last
// month and widened to every year, its chart switched from bars to the area, then the trial
// balance of the year. Keys from xdotool; what the program shows is read from its "kv.ui" lines,
// what it asked from the service's request log.
#include "program_test.h"

#include <gtest/gtest.h>

#include <QDate>

namespace kv::e2e {
namespace {

class DashboardJourney : public ProgramTest {
protected:
    bool shows(const Program& program, const QString& pattern, qsizetype after)
    {
        return program.waitForLog(QStringLiteral("kv\\.ui: dashboard shown ") + pattern, after);
    }
};

TEST_F(DashboardJourney, PeriodsAndChartTypesSwitch)
{
    auto program = start({}, QStringLiteral("dashboard"));
    const QString dossier = signInAndOpen(*program, QStringLiteral("Brasserie De Smet"));
    ASSERT_FALSE(dossier.isEmpty()) << "no workspace opened";
    const std::string path = "^/v1/companies/" + dossier.toStdString() + "/fiscal-years/\\d+/dashboard$";

    // The dossier opens on its dashboard: the fiscal year, as bars.
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: workspace tab dashboard$")))
        << "the dossier did not open on its dashboard";
    ASSERT_TRUE(shows(*program, QStringLiteral("fiscalYear bars months [1-9]"), 0))
        << "no chart of the year; log in " << program->logFile().toStdString();
    screenshotOnceSettled(QStringLiteral("dashboard-01-year"));

    // The last month: the service is asked for the month up to today, from the day after
    // today's number in the month before (both days are asked for in case midnight passes).
    const auto lastMonth = [] {
        const QDate today = QDate::currentDate();
        const QDate from = QDate(today.year(), today.month(), 1).addMonths(-1).addDays(today.day());
        return "^from=" + from.toString(Qt::ISODate).toStdString() + "&to=" + today.toString(Qt::ISODate).toStdString()
               + "$";
    };
    const std::string monthAtPress = lastMonth();
    qsizetype before = program->logCount();
    press(*program, QStringLiteral("dash-period-month"));
    ASSERT_TRUE(shows(*program, QStringLiteral("month bars "), before)) << "the month chip showed nothing";
    EXPECT_GE(service.count("GET", path, monthAtPress) + service.count("GET", path, lastMonth()), 1)
        << "not asked for " << monthAtPress;

    // Every year: asked as one range.
    before = program->logCount();
    press(*program, QStringLiteral("dash-period-all"));
    ASSERT_TRUE(shows(*program, QStringLiteral("all bars months [1-9]"), before)) << "the all chip showed nothing";
    EXPECT_GE(service.count("GET", path, "^range=all$"), 1);
    screenshotOnceSettled(QStringLiteral("dashboard-02-all"));

    // The area chart, then bars again, over the same answer.
    const int asked = service.count("GET", path);
    before = program->logCount();
    press(*program, QStringLiteral("dash-chart-area"));
    ASSERT_TRUE(shows(*program, QStringLiteral("all area months [1-9]"), before)) << "the area chart never came";
    screenshotOnceSettled(QStringLiteral("dashboard-03-area"));
    before = program->logCount();
    press(*program, QStringLiteral("dash-chart-bars"));
    ASSERT_TRUE(shows(*program, QStringLiteral("all bars "), before)) << "the bars did not come back";
    EXPECT_EQ(service.count("GET", path), asked) << "a chart type is drawn from the answer at hand";
}

TEST_F(DashboardJourney, TheTrialBalanceListsEveryAccount)
{
    auto program = start({}, QStringLiteral("trial-balance"));
    const QString dossier = signInAndOpen(*program, QStringLiteral("Brasserie De Smet"));
    ASSERT_FALSE(dossier.isEmpty()) << "no workspace opened";

    const qsizetype before = program->logCount();
    desktop.key(QStringLiteral("ctrl+8"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: workspace tab balance$"), before))
        << "Ctrl+8 did not show the trial balance";
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: trial balance shown \\d+ lines balanced table"), before))
        << "no balanced trial balance; log in " << program->logFile().toStdString();
    const QStringList shown =
        lastMatch(*program, QStringLiteral("kv\\.ui: trial balance shown (\\d+) lines"), before);
    // The lines are the service's, one per account the year's entries use.
    const nlohmann::json year = fiscalYearId(dossier, "2025");
    ASSERT_TRUE(year.is_number_integer());
    const nlohmann::json balance =
        service.getAs(kAdmin.toStdString(), kPassword.toStdString(),
                      "/companies/" + dossier.toStdString() + "/fiscal-years/"
                          + std::to_string(year.get<std::int64_t>()) + "/trial-balance");
    ASSERT_TRUE(balance.contains("lines"));
    EXPECT_EQ(shown.value(1).toInt(), int(balance["lines"].size()));
    EXPECT_GT(shown.value(1).toInt(), 0);
    screenshotOnceSettled(QStringLiteral("trial-balance-01-table"));
}

} // namespace
} // namespace kv::e2e
