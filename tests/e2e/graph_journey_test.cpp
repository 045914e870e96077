// A new user opens a dossier's relationship graph from its sidebar entry: the overview of the
// fiscal year comes, then the reload asks again. Clicks on the sidebar entry, keys from xdotool;
// what the program shows is read from its "kv.ui" lines, what it asked from the service's log.
#include "program_test.h"

#include <gtest/gtest.h>

namespace kv::e2e {
namespace {

class GraphJourney : public ProgramTest {};

TEST_F(GraphJourney, ANewUserOpensTheGraphOfADossier)
{
    auto program = start({}, QStringLiteral("graph"));
    const QString dossier = signInAndOpen(*program, QStringLiteral("Boulangerie Martin"));
    ASSERT_FALSE(dossier.isEmpty()) << "no workspace opened";
    const std::string path = "^/v1/companies/" + dossier.toStdString() + "/graph$";

    const qsizetype before = program->logCount();
    ASSERT_TRUE(
        clickWhereShown(*program, QStringLiteral("sidebar entry company\\.tab\\.graph"), 0,
                        [&] { return program->logged(QStringLiteral("kv\\.ui: workspace tab graph$"), before); }))
        << "the sidebar did not open the graph; log in " << program->logFile().toStdString();
    ASSERT_TRUE(
        program->waitForLog(QStringLiteral("kv\\.ui: graph shown [1-9]\\d* nodes \\d+ links focus none"), before))
        << "no graph came; log in " << program->logFile().toStdString();
    // The overview of the year: a range, no focus.
    EXPECT_GE(service.count("GET", path, "^from=\\d{4}-\\d\\d-\\d\\d&to=\\d{4}-\\d\\d-\\d\\d$"), 1);
    screenshotOnceSettled(QStringLiteral("graph-01-overview"));

    // The reload button asks again and shows the graph again.
    const int asked = service.count("GET", path);
    const qsizetype reload = program->logCount();
    press(*program, QStringLiteral("graphReload"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: graph shown [1-9]"), reload))
        << "the reload showed nothing";
    EXPECT_EQ(service.count("GET", path), asked + 1);
}

} // namespace
} // namespace kv::e2e
