// A user opens the fixed-asset register of a dossier and books the depreciation of one period
// for every asset: Ctrl+9 shows the register, the period button asks for the period, the
// service is asked to book it and the register comes back fresh. Keys from xdotool; what the
// program shows is read from its "kv.ui" lines, what it asked from the service's request log.
#include "program_test.h"

#include <gtest/gtest.h>

namespace kv::e2e {
namespace {

class FixedAssetsJourney : public ProgramTest {
protected:
    bool shows(const Program& program, const QString& pattern, qsizetype after)
    {
        return program.waitForLog(QStringLiteral("kv\\.ui: fixed assets shown ") + pattern, after);
    }
};

TEST_F(FixedAssetsJourney, ThePeriodIsBookedForEveryAsset)
{
    auto program = start({}, QStringLiteral("fixed-assets"));
    const QString dossier = signInAndOpen(*program, QStringLiteral("Brasserie De Smet"));
    ASSERT_FALSE(dossier.isEmpty()) << "no workspace opened";
    const std::string base = "^/v1/companies/" + dossier.toStdString();

    qsizetype before = program->logCount();
    desktop.key(QStringLiteral("ctrl+9"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: workspace tab fixed_assets$"), before))
        << "Ctrl+9 did not show the register";
    ASSERT_TRUE(shows(*program, QStringLiteral("6 unfolded none"), before))
        << "not the six assets; log in " << program->logFile().toStdString();
    desktop.screenshot(QStringLiteral("fixed-assets-01-register"));

    press(*program, QStringLiteral("assetsBookPeriod"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("periodBook/"), 80)) << "the period dialog did not come";
    desktop.screenshot(QStringLiteral("fixed-assets-02-period"));
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(waitUntil([&] { return service.saw("POST", base + "/fixed-assets/book-period/\\d+$"); }))
        << "the period was never booked";
    ASSERT_TRUE(shows(*program, QStringLiteral("6 unfolded none"), before)) << "the register did not come back";
    desktop.screenshot(QStringLiteral("fixed-assets-03-booked"));
}

} // namespace
} // namespace kv::e2e
