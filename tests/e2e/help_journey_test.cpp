// A new user asks for help inside a dossier: F1 opens the help beside the workspace on the
// page of the tab shown, read from the documentation site; F1 again closes it; Ctrl+/ opens
// the keyboard shortcuts over the whole window, and Escape closes them. What the program shows
// is read from its "kv.ui" lines ("help opened", "help page shown <path> <lang> site", "help
// closed", the shortcuts' route), and what it asked the site for from the service's log. The
// same F1 answers on the sign-in screen, before anyone signs in.
#include "tour_journey.h"

#include <gtest/gtest.h>

namespace kv::e2e {
namespace {

class HelpJourney : public TourJourneyTest {
protected:
    // Signed in on the dossier list, the offer's start button asks where to take the tour;
    // `asked` is where the log stood before the press.
    void askTheTourFromItsOffer(Program& program, qsizetype& asked)
    {
        ASSERT_NO_FATAL_FAILURE(signInToTheDossierList(program));
        program.focus();
        asked = program.logCount();
        ASSERT_TRUE(
            clickWhereShown(program, QStringLiteral("tour offer start"), 0,
                            [&] { return program.logged(QStringLiteral("kv\\.ui: route opened tour scope"), asked); }))
            << "the offer's start button asked nothing; log in " << program.logFile().toStdString();
        ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: route shown tour scope"), asked));
    }
};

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

// Before signing in: F1 on the sign-in screen opens the help on the first steps' page, read
// from the site like any other, and F1 again closes it.
TEST_F(HelpJourney, F1OnTheSignInScreenReadsTheFirstStepsPage)
{
    auto program = start({}, QStringLiteral("help-signin"));
    ASSERT_NO_FATAL_FAILURE(expectSignInScreen(*program));
    qsizetype before = program->logCount();
    desktop.key(QStringLiteral("F1"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: help opened"), before))
        << "F1 opened no help on the sign-in screen; log in " << program->logFile().toStdString();
    ASSERT_TRUE(
        program->waitForLog(QStringLiteral("kv\\.ui: help page shown getting-started/companies fr site"), before))
        << "the first steps' page was not shown; log in " << program->logFile().toStdString();
    screenshotOnceSettled(QStringLiteral("help-03-sign-in"));
    before = program->logCount();
    desktop.key(QStringLiteral("F1"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: help closed"), before)) << "F1 did not close the help";
    EXPECT_FALSE(service.saw("POST", "^/v1/auth/login$"));
}

// The appearance page over the dossier list: Ctrl+, opens it, a click on the "Encre" card
// turns the whole program dark, one on "Aérée" spreads it out, each at once and each pushed to
// the service's copy of the user's preferences.
TEST_F(HelpJourney, TheAppearancePageChangesTheThemeAndTheDensity)
{
    auto program = start({}, QStringLiteral("appearance"));
    ASSERT_NO_FATAL_FAILURE(signInToTheDossierList(*program));
    program->focus();
    qsizetype before = program->logCount();
    desktop.key(QStringLiteral("ctrl+comma"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened appearance"), before))
        << "Ctrl+, opened no appearance page; log in " << program->logFile().toStdString();
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: appearance shows theme \\S+ density compact"), before));

    const int pushed = service.count("PUT", "^/v1/me/ui-preferences$");
    before = program->logCount();
    ASSERT_TRUE(clickWhereShown(
        *program, QStringLiteral("appearance theme encre"), before,
        [&] {
            return program->logged(QStringLiteral("kv\\.ui: appearance shows theme encre density compact"), before);
        }))
        << "the Encre card did not take; log in " << program->logFile().toStdString();
    screenshotOnceSettled(QStringLiteral("appearance-01-encre"));

    // The density lies below the theme grid: the wheel brings it up.
    before = program->logCount();
    const QString comfortable = QStringLiteral("appearance density comfortable");
    for (int turn = 0; turn < 30 && placeOf(*program, comfortable, before).isNull(); ++turn)
        ASSERT_TRUE(turnTheWheel(*program, 800, 600)) << "the appearance page took no turn of the wheel";
    ASSERT_FALSE(placeOf(*program, comfortable, before).isNull()) << "the density never came into view";
    ASSERT_TRUE(clickWhereShown(
        *program, comfortable, before,
        [&] {
            return program->logged(QStringLiteral("kv\\.ui: appearance shows theme encre density comfortable"), before);
        }))
        << "the density did not change; log in " << program->logFile().toStdString();
    screenshotOnceSettled(QStringLiteral("appearance-02-comfortable"));
    EXPECT_TRUE(waitUntil([&] { return service.count("PUT", "^/v1/me/ui-preferences$") > pushed; }))
        << "the new look never reached the service";
}

// The guided tour on the user's own dossiers: offered at the top of the dossier list, taken
// over the list's first steps and into the first dossier, then skipped with Escape there; the
// dossier's sidebar offers to resume it at once, and resumes it where it stopped without the
// question again.
TEST_F(HelpJourney, ATourSkippedInADossierResumesFromItsSidebar)
{
    auto program = start({}, QStringLiteral("tour"));
    qsizetype asked = 0;
    ASSERT_NO_FATAL_FAILURE(askTheTourFromItsOffer(*program, asked));
    screenshotOnceSettled(QStringLiteral("tour-01-scope"));
    // The question's buttons were placed as it opened.
    ASSERT_TRUE(clickWhereShown(*program, QStringLiteral("tour scope own"), asked,
                                [&] { return program->logged(QStringLiteral("kv\\.ui: tour step 1$"), asked); }))
        << "the tour did not start on the user's dossiers; log in " << program->logFile().toStdString();
    // Two steps on the list, then the first dossier opens for the next.
    for (const int step : {2, 3, 4}) {
        const qsizetype before = program->logCount();
        desktop.key(QStringLiteral("Right"));
        ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: tour step %1$").arg(step), before))
            << "no step " << step << "; log in " << program->logFile().toStdString();
    }
    ASSERT_TRUE(program->logged(QStringLiteral("kv\\.ui: workspace tab "), asked)) << "no dossier opened";
    screenshotOnceTourSettled(*program, QStringLiteral("tour-02-in-the-dossier"));

    qsizetype before = program->logCount();
    desktop.key(QStringLiteral("Escape"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: tour removed"), before)) << "Escape did not skip";
    screenshotOnceSettled(QStringLiteral("tour-03-resume-offered"));
    const qsizetype resumed = program->logCount();
    ASSERT_TRUE(clickWhereShown(*program, QStringLiteral("tour resume"), before,
                                [&] { return program->logged(QStringLiteral("kv\\.ui: tour step \\d+$"), resumed); }))
        << "the sidebar did not resume the tour; log in " << program->logFile().toStdString();
    EXPECT_FALSE(program->logged(QStringLiteral("kv\\.ui: route opened tour scope"), resumed))
        << "resuming asked the question again";
    EXPECT_TRUE(program->logged(QStringLiteral("kv\\.ui: tour step 4$"), resumed))
        << "the tour did not resume where it stopped; log in " << program->logFile().toStdString();
}

// The whole tour on the demonstration: the question's first answer opens the demonstration
// firm, the tour walks its 18 steps from the list through one of its dossiers with the arrow
// key, and its last step ends it: the finished state reaches the service, the demonstration is
// left, and the user is told they are back in their own firm, on their own dossier list.
TEST_F(HelpJourney, TheWholeTourOnTheDemonstrationEndsBackInTheFirm)
{
    auto program = start({}, QStringLiteral("tour-demo"));
    qsizetype asked = 0;
    ASSERT_NO_FATAL_FAILURE(askTheTourFromItsOffer(*program, asked));
    ASSERT_TRUE(clickWhereShown(*program, QStringLiteral("tour scope demo"), asked,
                                [&] { return program->logged(QStringLiteral("kv\\.ui: tour step 1$"), asked); }))
        << "the tour did not start on the demonstration; log in " << program->logFile().toStdString();
    EXPECT_EQ(service.count("POST", "^/v1/auth/demo$"), 1) << "no demonstration was opened";
    screenshotOnceTourSettled(*program, QStringLiteral("tour-demo-01-on-the-list"));

    for (int step = 2; step <= 18; ++step) {
        const qsizetype before = program->logCount();
        desktop.key(QStringLiteral("Right"));
        ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: tour step %1$").arg(step), before))
            << "no step " << step << "; log in " << program->logFile().toStdString();
        if (step == 5) {
            ASSERT_TRUE(program->logged(QStringLiteral("kv\\.ui: workspace tab "), asked))
                << "no dossier of the demonstration opened";
        }
        if (step == 8 || step == 13)
            screenshotOnceTourSettled(*program, QStringLiteral("tour-demo-%1-step").arg(step, 2, 10, QLatin1Char('0')));
    }
    const int pushedBefore = service.count("PUT", "^/v1/me/ui-preferences$");
    const qsizetype finished = program->logCount();
    desktop.key(QStringLiteral("Right"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: tour removed"), finished))
        << "the last step did not end the tour; log in " << program->logFile().toStdString();
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: tour message tour2\\.back$"), finished))
        << "the user was not told they left the demonstration; log in " << program->logFile().toStdString();
    EXPECT_FALSE(program->logged(QStringLiteral("kv\\.ui: tour message tour2\\.demo_failed"), asked));
    EXPECT_GE(service.count("POST", "^/v1/auth/logout$"), 1) << "the demonstration's session was not ended";
    EXPECT_TRUE(waitUntil([&] {
        if (service.count("PUT", "^/v1/me/ui-preferences$") <= pushedBefore)
            return false;
        const std::vector<LoggedRequest> all = service.requests();
        for (auto r = all.rbegin(); r != all.rend(); ++r)
            if (r->method == "PUT" && r->path == "/v1/me/ui-preferences") {
                const nlohmann::json body = nlohmann::json::parse(r->raw.value("body", std::string()), nullptr, false);
                const nlohmann::json preferences =
                    body.is_object() ? body.value("preferences", nlohmann::json()) : nlohmann::json();
                const nlohmann::json tour =
                    preferences.is_object() ? preferences.value("tour_state", nlohmann::json()) : nlohmann::json();
                return tour.is_object() && tour.value("status", std::string()) == "done" && tour.value("step", -1) == 0;
            }
        return false;
    })) << "the finished tour never reached the service";
    screenshotOnceSettled(QStringLiteral("tour-demo-19-back-in-the-firm"));
}

} // namespace
} // namespace kv::e2e
