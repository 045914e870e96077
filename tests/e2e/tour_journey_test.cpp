// A new user and the guided tour offered at the top of the dossier list: declined for good,
// resumed from the card where another device left it and walked to its end on the user's own
// dossiers, hidden by a finished tour pulled from the service, and taken on the user's own
// dossiers when the demonstration cannot be reached. What the program shows is read from its
// "kv.ui" lines ("tour offer shown|hidden", "tour step <n>", "tour message <key>", "tour
// removed"), what it stored from what it pushed with the user's preferences.
#include "tour_journey.h"

#include <gtest/gtest.h>

namespace kv::e2e {
namespace {

// Another device left Jan's tour postponed at its fifth step (the service's seed).
const QString kJan = QStringLiteral("jan.peeters@fidu-delvaux.test");
// Thomas finished the tour on another device long ago.
const QString kThomas = QStringLiteral("thomas.leroy@bureau-leroy.test");

class TourJourney : public TourJourneyTest {
protected:
    // The card's last word on itself: 1 shown, 0 hidden, -1 none yet.
    static int offerShown(const Program& program, qsizetype after)
    {
        const QStringList last = lastMatch(program, QStringLiteral("kv\\.ui: tour offer (shown|hidden)$"), after);
        return last.size() < 2 ? -1 : int(last.at(1) == u"shown");
    }
};

// "Decline" on the card hides it and stores the refusal, which reaches the service.
TEST_F(TourJourney, TheCardsDeclineHidesItAndReachesTheService)
{
    auto program = start({}, QStringLiteral("tour-decline"));
    ASSERT_NO_FATAL_FAILURE(signInToTheDossierList(*program));
    program->focus();
    ASSERT_TRUE(waitUntil([&] { return offerShown(*program, 0) == 1; }))
        << "a new user was offered no tour; log in " << program->logFile().toStdString();
    screenshotOnceSettled(QStringLiteral("tour-offer-01-card"));
    const qsizetype before = program->logCount();
    ASSERT_TRUE(clickWhereShown(*program, QStringLiteral("tour offer decline"), 0,
                                [&] { return offerShown(*program, before) == 0; }))
        << "the card stayed after its decline; log in " << program->logFile().toStdString();
    EXPECT_TRUE(pushesTour("declined", 0)) << "the refusal never reached the service";
    EXPECT_FALSE(program->logged(QStringLiteral("kv\\.ui: tour (shown|step)"), 0)) << "a declined tour started";
}

// Jan's card offers to resume at step 5 of 18; its button takes the tour there at once, into
// the first dossier, without asking where to take it. Walked to its end with the arrow key,
// it ends on the user's own dossiers (no demonstration to leave) and the service keeps it done.
TEST_F(TourJourney, ResumedFromTheCardItGoesOnWhereAnotherDeviceLeftItToItsEnd)
{
    auto program = start({}, QStringLiteral("tour-resume-card"));
    ASSERT_NO_FATAL_FAILURE(signInToTheDossierList(*program, kJan));
    program->focus();
    ASSERT_TRUE(waitUntil([&] { return offerShown(*program, 0) == 1; }))
        << "the postponed tour was not offered; log in " << program->logFile().toStdString();
    const qsizetype asked = program->logCount();
    ASSERT_TRUE(clickWhereShown(*program, QStringLiteral("tour offer start"), 0,
                                [&] { return program->logged(QStringLiteral("kv\\.ui: tour step \\d+$"), asked); }))
        << "the card did not resume the tour; log in " << program->logFile().toStdString();
    EXPECT_TRUE(program->logged(QStringLiteral("kv\\.ui: tour step 5$"), asked))
        << "the tour did not resume where the other device left it; log in " << program->logFile().toStdString();
    EXPECT_FALSE(program->logged(QStringLiteral("kv\\.ui: route opened tour scope"), asked))
        << "resuming asked the question again";
    EXPECT_TRUE(program->logged(QStringLiteral("kv\\.ui: workspace tab "), asked)) << "no dossier opened";
    screenshotOnceTourSettled(*program, QStringLiteral("tour-resume-01-step-5"));

    for (int step = 6; step <= 18; ++step) {
        const qsizetype before = program->logCount();
        desktop.key(QStringLiteral("Right"));
        ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: tour step %1$").arg(step), before))
            << "no step " << step << "; log in " << program->logFile().toStdString();
        if (step == 18)
            screenshotOnceTourSettled(*program, QStringLiteral("tour-resume-02-ready"));
    }
    const qsizetype finished = program->logCount();
    desktop.key(QStringLiteral("Right"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: tour removed"), finished))
        << "the last step did not end the tour; log in " << program->logFile().toStdString();
    EXPECT_TRUE(pushesTour("done", 0)) << "the finished tour never reached the service";
    EXPECT_FALSE(program->logged(QStringLiteral("kv\\.ui: tour message "), asked))
        << "a tour on the user's own dossiers told of a demonstration";
    EXPECT_EQ(service.count("POST", "^/v1/auth/demo$"), 0);
}

// Thomas finished the tour elsewhere: the state pulled at sign-in is newer than this device's
// untouched one, and the card is not offered.
TEST_F(TourJourney, AFinishedTourPulledFromTheServiceHidesTheCard)
{
    auto program = start({}, QStringLiteral("tour-pulled"));
    ASSERT_NO_FATAL_FAILURE(signInToTheDossierList(*program, kThomas));
    ASSERT_TRUE(waitUntil([&] { return service.saw("GET", "^/v1/me/ui-preferences$"); }))
        << "the preferences were never pulled";
    EXPECT_TRUE(waitUntil([&] { return offerShown(*program, 0) == 0; }))
        << "the card is offered though the tour is done; log in " << program->logFile().toStdString();
    screenshotOnceSettled(QStringLiteral("tour-pulled-01-no-card"));
    EXPECT_EQ(offerShown(*program, 0), 0);
}

// The demonstration out of reach: the user is told, and the tour runs on their own dossiers
// from its first step; ended there with Escape, nothing is left to leave.
TEST_F(TourJourney, TheDemonstrationOutOfReachTheTourRunsOnTheOwnDossiers)
{
    auto program = start({}, QStringLiteral("tour-no-demo"));
    ASSERT_NO_FATAL_FAILURE(signInToTheDossierList(*program));
    program->focus();
    ASSERT_EQ(service.control("/__control/drop", {{"path", "/v1/auth/demo"}}), 200);
    const qsizetype asked = program->logCount();
    ASSERT_TRUE(
        clickWhereShown(*program, QStringLiteral("tour offer start"), 0,
                        [&] { return program->logged(QStringLiteral("kv\\.ui: route shown tour scope"), asked); }))
        << "the offer's start button asked nothing; log in " << program->logFile().toStdString();
    ASSERT_TRUE(clickWhereShown(*program, QStringLiteral("tour scope demo"), asked,
                                [&] { return program->logged(QStringLiteral("kv\\.ui: tour step 1$"), asked); }))
        << "the tour did not start; log in " << program->logFile().toStdString();
    EXPECT_TRUE(program->logged(QStringLiteral("kv\\.ui: tour message tour2\\.demo_failed$"), asked))
        << "the user was not told the demonstration could not open";
    EXPECT_GE(service.count("POST", "^/v1/auth/demo$"), 1);
    screenshotOnceTourSettled(*program, QStringLiteral("tour-no-demo-01-own-list"));

    const qsizetype before = program->logCount();
    desktop.key(QStringLiteral("Escape"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: tour removed"), before)) << "Escape did not skip";
    EXPECT_TRUE(pushesTour("later", 0)) << "the skip never reached the service";
    EXPECT_FALSE(program->logged(QStringLiteral("kv\\.ui: tour message tour2\\.back"), asked));
}

} // namespace
} // namespace kv::e2e
