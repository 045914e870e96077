// The tour engine: one tour at a time, each controller ending once, and what the overlay is told
// and when; the offer rule.
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "features/help/logic/tour_engine.h"
#include "features/help/logic/tour_runner.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Checks the engine that runs one tour at a time, the controller that moves through a tour's
// steps, and the rule for offering a tour. The engine calls a function to show the overlay and
// keeps the function that one returns, to remove it when the tour ends. The tests record these
// calls and the end callbacks in lists, so their order is checked as well as their number. Three
// steps are enough to tell the first, a middle and the last one apart.
std::vector<TourStep> threeSteps()
{
    return {TourStep{.titleKey = u"a"_s}, TourStep{.titleKey = u"b"_s}, TourStep{.titleKey = u"c"_s}};
}

TEST(TourEngine, ASecondStartEndsTheFirstBeforeItsOverlayShows)
{
    QStringList events;
    TourEngine* enginePtr = nullptr;
    TourEngine engine([&](TourController* c) {
        events << u"show %1"_s.arg(c->steps().front().titleKey);
        // The title is copied into the returned function, so removing the overlay does not need
        // the controller any more.
        return [&events, c = c->steps().front().titleKey, &enginePtr] {
            events << u"remove %1 running %2"_s.arg(c).arg(enginePtr->isRunning());
        };
    });
    // Must be set before the first start, because the removal function reads the engine through
    // this pointer.
    enginePtr = &engine;
    auto steps = threeSteps();
    engine.start(steps, 0, [&](bool done) { events << u"end a %1 running %2"_s.arg(done).arg(engine.isRunning()); },
                 {});
    // Renames the first step so that the events of the second tour can be told from those of the
    // first.
    steps.front().titleKey = u"z"_s;
    engine.start(steps, 0, [&](bool done) { events << u"end z %1"_s.arg(done); }, {});
    // The first tour is wholly over before the second shows: its overlay goes, then its end
    // callback hears done as false, and isRunning() is already false in both calls.
    EXPECT_EQ(events, QStringList({u"show a"_s, u"remove a running 0"_s, u"end a 0 running 0"_s, u"show z"_s}));
    EXPECT_TRUE(engine.isRunning());
    engine.stop();
    // The second stop finds no tour and adds nothing: the four events above plus the removal and
    // the end of z make six.
    engine.stop();
    EXPECT_EQ(events.last(), u"end z 0"_s);
    EXPECT_EQ(events.size(), 6);
    EXPECT_FALSE(engine.isRunning());
}

TEST(TourController, MovesWithinItsStepsAndEndsOnce)
{
    // Three steps allow the indexes 0 to 2, so -4 is raised to 0 and 9 lowered to 2.
    const struct {
        int initial;
        int expected;
    } clamps[] = {{-4, 0}, {1, 1}, {9, 2}};
    for (const auto& c : clamps) {
        TourController controller(threeSteps(), c.initial, {}, {});
        EXPECT_EQ(controller.index(), c.expected) << c.initial;
    }

    QList<int> stepped;
    QList<bool> ended;
    TourController controller(
        threeSteps(), 0, [&](bool done) { ended << done; }, [&](int i) { stepped << i; });
    QSignalSpy changes(&controller, &TourController::changed);
    controller.previous(); // on the first: nothing, no one told
    EXPECT_EQ(changes.count(), 0);
    controller.next();
    controller.next();
    controller.previous();
    controller.next();
    EXPECT_EQ(stepped, QList<int>({1, 2, 1, 2}));
    // On the last step next() ends the tour with done true and reports no further step. The calls
    // after it change nothing: there is still one end, four reported steps and the index 2.
    controller.next(); // the last step confirmed
    controller.next();
    controller.skip();
    EXPECT_EQ(ended, QList<bool>({true}));
    EXPECT_EQ(stepped.size(), 4);
    EXPECT_FALSE(controller.active());
    EXPECT_EQ(controller.index(), 2);
}

TEST(TourOffer, FollowsTheStatusAndTheDay)
{
    const QDateTime runStart(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    // One hour into the run, so that both 23 and 24 hours ago lie before its start and only the
    // waiting time decides.
    const QDateTime now = runStart.addSecs(3600);
    const auto later = [](QDateTime at) { return TourState{TourStatus::later, 4, at}; };
    // A tour put off comes back once a full 24 hours have passed, the limit included. One put off
    // during this run does not, even though about two days have gone by in the last case.
    const struct {
        const char* what;
        TourState state;
        QDateTime at;
        bool offered;
    } cases[] = {
        {"pending", TourState{}, now, true},
        {"declined", TourState{TourStatus::declined, 0, {}}, now, false},
        {"done", TourState{TourStatus::done, 0, {}}, now, false},
        {"later without a time", TourState{TourStatus::later, 2, {}}, now, true},
        {"later 23 hours ago", later(now.addSecs(-23 * 3600)), now, false},
        {"later 24 hours ago", later(now.addSecs(-24 * 3600)), now, true},
        {"later in this run", later(runStart.addSecs(60)), now.addDays(2), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shouldOfferTour(c.state, c.at, runStart), c.offered) << c.what;
    EXPECT_TRUE(isUnfinishedTour(later({})));
    EXPECT_FALSE(isUnfinishedTour(TourState{TourStatus::pending, 0, {}}));
    // The number alone does not make a tour unfinished: a declined one with 5 does not count.
    EXPECT_FALSE(isUnfinishedTour(TourState{TourStatus::declined, 5, {}}));
}

} // namespace
