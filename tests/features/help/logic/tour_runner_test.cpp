// The application's tour over a fake window: the scope question, the demonstration, resuming,
// pausing, the moves between the list and a dossier, and what is recorded.
#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include "features/help/logic/tour_runner.h"
#include "features/help/logic/tour_script.h"
#include "features/workspace/logic/workspace_rules.h"
#include "l10n/strings.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace kv;

namespace {

// Logs the moves it is asked to make in `calls` and the message keys in `told`, in order, so a
// test can compare whole sequences. Its coroutines finish without suspending, so what the runner
// awaits from this window is ready at once.
class FakeWindow : public TourWorld {
public:
    bool phone = false;
    bool demo = false;
    bool demoReachable = true;
    // An empty answer plays the user who closes the question without choosing.
    std::optional<TourScope> answer = TourScope::own;
    int questions = 0;
    QStringList told;
    QStringList calls;
    bool open = false;
    bool fills = true;                                            // the list has a dossier to open
    QStringList tabs{u"entries"_s, u"documents"_s, u"history"_s}; // the open dossier's sidebar
    std::function<void()> onClose;                                // the workspace going away

    bool isPhone() const override { return phone; }
    bool demoActive() const override { return demo; }
    QCoro::Task<std::optional<TourScope>> askScope() override
    {
        ++questions;
        co_return answer;
    }
    void closeHelp() override { calls << u"closeHelp"_s; }
    void popToFirst() override { calls << u"popToFirst"_s; }
    QCoro::Task<void> startDemo() override
    {
        // Logged before the throw, so a failed attempt still shows in `calls` while `demo` stays
        // false.
        calls << u"startDemo"_s;
        if (!demoReachable)
            throw std::runtime_error("unreachable");
        demo = true;
        co_return;
    }
    QCoro::Task<void> exitDemo() override
    {
        calls << u"exitDemo"_s;
        demo = false;
        co_return;
    }
    void notify(const QString& key) override { told << key; }
    bool dossierOpen() const override { return open; }
    QCoro::Task<void> openFirstCompany() override
    {
        calls << u"open"_s;
        // With `fills` false the call ends normally and yet no dossier is open, so the caller can
        // learn it only from `dossierOpen`.
        open = fills;
        co_return;
    }
    QCoro::Task<void> closeCompany() override
    {
        calls << u"close"_s;
        open = false;
        // Runs after `open` has turned false and before this coroutine ends, so the runner hears
        // of the closing while its own call to close may still be under way.
        if (onClose)
            onClose();
        co_return;
    }
    QCoro::Task<bool> selectTab(const QString& tab) override
    {
        calls << u"tab "_s + tab;
        // False without an open dossier or for a tab it lacks: of the default tabs, "history" is
        // found and "audit" is not.
        co_return open&& tabs.contains(tab);
    }
};

class TourRunnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The preferences and the runner read the same fake `time`, so what one stores agrees with
        // what the other measures.
        prefs.clock = [this] { return time.toUTC(); };
        runner.setTime(
            [this](std::chrono::milliseconds ms) -> QCoro::Task<void> {
                // A wait moves the fake clock forward and returns at once, so time limits are
                // reached without real waiting.
                slept << int(ms.count());
                time = time.addMSecs(ms.count());
                co_return;
            },
            [this] { return time; });
        window.onClose = [this] { runner.onCompanyClosed(); };
    }

    void start() { QCoro::waitFor(runner.start()); }
    // Runs what the overlay runs when the current step is shown.
    void enter()
    {
        // The assertion leaves only this function, and a step without an action of its own passes
        // through with nothing done.
        ASSERT_TRUE(runner.controller());
        if (const auto& action = runner.controller()->current().onEnter)
            QCoro::waitFor(action());
    }
    // Lets work queued on the event loop finish before a test looks at the outcome, for instance
    // after the last step or a pause.
    void drain() { QCoreApplication::processEvents(); }

    QDateTime time{QDate(2026, 3, 2), QTime(9, 0), Qt::UTC};
    QList<int> slept;
    AppPreferences prefs;
    FakeWindow window;
    int overlays = 0;
    int removed = 0;
    // Plays the overlay: the factory counts each one put up, and the function it hands back counts
    // its removal.
    TourEngine engine{[this](TourController*) {
        ++overlays;
        return [this] { ++removed; };
    }};
    // Declared last because it is built from the engine, the window and the preferences; it is
    // also destroyed first, while they still exist.
    TourRunner runner{engine, window, prefs};
};

// Steps are stored counting from zero, so the step 9 of the second case is index 8. Only the
// `later` state resumes where it stopped; a finished or declined tour asks again and begins at 0.
TEST_F(TourRunnerTest, AsksOnceAndStartsAtTheFirstStepOrResumesWithoutAsking)
{
    const struct {
        const char* what;
        TourState stored;
        bool asked;
        int index;
    } cases[] = {
        {"fresh", TourState{}, true, 0},
        {"skipped at step 9", TourState{TourStatus::later, 8, {}}, false, 8},
        {"finished", TourState{TourStatus::done, 0, {}}, true, 0},
        {"declined at step 5", TourState{TourStatus::declined, 4, {}}, true, 0},
    };
    for (const auto& c : cases) {
        // The tour of the previous case must be over before the next start, which would otherwise
        // do nothing.
        engine.stop();
        drain();
        prefs.setTourState(c.stored);
        window.questions = 0;
        start();
        EXPECT_EQ(window.questions, c.asked ? 1 : 0) << c.what;
        ASSERT_TRUE(runner.controller()) << c.what;
        EXPECT_EQ(runner.controller()->index(), c.index) << c.what;
        EXPECT_EQ(prefs.tourState().status, TourStatus::pending) << c.what;
        EXPECT_EQ(prefs.tourState().step, c.index) << c.what;
    }
    // A start while one runs does nothing.
    TourController* running = runner.controller();
    start();
    EXPECT_EQ(runner.controller(), running);
    // One overlay for each of the four cases, and none for the start that was ignored.
    EXPECT_EQ(overlays, 4);
}

TEST_F(TourRunnerTest, CancelledOrNarrowStartsNothing)
{
    window.answer = std::nullopt;
    start();
    EXPECT_FALSE(runner.running.value());
    window.phone = true;
    start();
    EXPECT_EQ(window.told, QStringList{u"tour2.phone"_s});
    // The one question comes from the first start: a phone is turned away before anything is
    // asked.
    EXPECT_EQ(window.questions, 1);
    EXPECT_EQ(overlays, 0);
    EXPECT_EQ(prefs.tourState(), TourState{});
}

TEST_F(TourRunnerTest, TheWholeTourOnTheDemonstrationLeavesItAtTheEnd)
{
    window.answer = TourScope::demo;
    start();
    EXPECT_EQ(window.calls, QStringList({u"closeHelp"_s, u"popToFirst"_s, u"startDemo"_s}));
    EXPECT_TRUE(slept.contains(600));
    window.calls.clear();
    // As many moves forward as there are steps, so the last `next` goes past the final step and
    // ends the tour.
    for (int i = 0; i < runner.length(); ++i) {
        enter();
        runner.controller()->next();
        drain();
    }
    EXPECT_FALSE(runner.running.value());
    EXPECT_EQ(prefs.tourState().status, TourStatus::done);
    // A finished tour goes back to step 0 instead of keeping the last index.
    EXPECT_EQ(prefs.tourState().step, 0);
    EXPECT_TRUE(window.calls.contains(u"exitDemo"_s));
    EXPECT_EQ(window.told, QStringList{u"tour2.back"_s});
    EXPECT_EQ(removed, 1);
}

// The failure is told once and the tour still begins at its first step. As the demonstration never
// became active, the end has none to leave.
TEST_F(TourRunnerTest, AnUnreachableDemonstrationRunsOnTheUsersOwnDossiers)
{
    window.answer = TourScope::demo;
    window.demoReachable = false;
    start();
    EXPECT_EQ(window.told, QStringList{u"tour2.demo_failed"_s});
    ASSERT_TRUE(runner.running.value());
    EXPECT_EQ(runner.controller()->index(), 0);
    runner.controller()->skip();
    drain();
    EXPECT_EQ(window.told, QStringList{u"tour2.demo_failed"_s}); // no "back"
    EXPECT_FALSE(window.calls.contains(u"exitDemo"_s));
    EXPECT_EQ(prefs.tourState().status, TourStatus::later);
}

TEST_F(TourRunnerTest, LeavingTheDossierMidwayPausesButTheTourOwnMoveBackDoesNot)
{
    // Index 3 is the fourth step, whose action opens the dossier.
    prefs.setTourState(TourState{TourStatus::later, 3, {}});
    start();
    enter(); // step 4: into the first dossier
    EXPECT_TRUE(window.open);
    runner.controller()->previous();
    enter(); // step 3: back to the list, the workspace closes
    EXPECT_FALSE(window.open);
    // The closing was reported to the runner here too, but it came from the tour's own step and
    // must not count as the user leaving.
    ASSERT_TRUE(runner.running.value());
    EXPECT_EQ(runner.controller()->index(), 2);

    // Moves from index 2 to 6 without running the actions in between; only that of the step
    // reached runs.
    for (int i = 0; i < 4; ++i)
        runner.controller()->next();
    enter();
    EXPECT_EQ(runner.controller()->index(), 6);
    const TourState reached = prefs.tourState();
    QCoro::waitFor(window.closeCompany()); // the user leaves the dossier at step 7
    drain();
    EXPECT_FALSE(runner.running.value());
    EXPECT_EQ(prefs.tourState(), reached); // pending at step 7, nothing postponed
    EXPECT_EQ(reached.status, TourStatus::pending);
    EXPECT_EQ(reached.step, 6);
    EXPECT_EQ(removed, 1);
}

TEST_F(TourRunnerTest, ASessionEndingMidTourRemovesTheOverlayAndRecordsNothing)
{
    start();
    runner.controller()->next();
    const TourState reached = prefs.tourState();
    // Puts the pause at another moment than the last recorded step.
    time = time.addSecs(30);
    runner.pause(); // the sign-out at step 2
    drain();
    EXPECT_EQ(removed, 1);
    EXPECT_FALSE(runner.running.value());
    EXPECT_EQ(prefs.tourState(), reached);
}

TEST_F(TourRunnerTest, TheHistoryStepFallsBackToTheHistoryTab)
{
    // Index 13 asks for the "audit" tab first; the fake dossier has none, so the step tries
    // "history" and points its fallback at that row of the sidebar.
    prefs.setTourState(TourState{TourStatus::later, 13, {}});
    start();
    enter();
    EXPECT_EQ(window.calls, QStringList({u"open"_s, u"tab audit"_s, u"tab history"_s}));
    EXPECT_EQ(runner.controller()->current().fallback, workspace::sidebarRowKey(u"history"_s));
    EXPECT_TRUE(slept.contains(450));
}

TEST_F(TourRunnerTest, StartsByItselfOnceInADemonstrationDossier)
{
    window.demo = true;
    window.open = true;
    QCoro::waitFor(runner.offerInCompany());
    EXPECT_EQ(slept, QList<int>{500});
    ASSERT_TRUE(runner.running.value());
    // The dossier is already open, so the tour joins at its fourth step, past those on the list,
    // and without the scope question.
    EXPECT_EQ(runner.controller()->index(), 3);
    EXPECT_EQ(window.questions, 0);
    runner.pause();
    drain();
    // With the stored state fresh again, it cannot be what holds the second offer back: that the
    // tour was already offered is remembered outside the preferences.
    prefs.setTourState(TourState{});
    QCoro::waitFor(runner.offerInCompany()); // a second dossier in the same run
    EXPECT_FALSE(runner.running.value());
}

TEST_F(TourRunnerTest, AWaitForADossierThatNeverOpensEndsAtItsLimit)
{
    prefs.setTourState(TourState{TourStatus::later, 5, {}});
    window.fills = false;
    start();
    const QDateTime before = time;
    enter();
    EXPECT_FALSE(window.open);
    // The clock moves only through the recorded waits, so the sum is independent of the machine:
    // 4000 ms of waiting for the dossier, then 450 ms, with less than 60 ms of overshoot allowed.
    EXPECT_GE(before.msecsTo(time), 4000 + 450);
    EXPECT_LT(before.msecsTo(time), 4000 + 450 + 60);
    EXPECT_TRUE(runner.running.value()); // shown all the same, on whatever it finds
}

} // namespace

// Every step of the tour says its title and its text in each language: a step whose key the
// catalogues do not hold shows the key itself in its bubble (the dossier bar's step once read
// "company_bar.title").
TEST(TourScript, EveryStepsTextsAreInEveryLanguage)
{
    // An empty list would let the loops below pass without checking a single text.
    ASSERT_FALSE(tour_script::steps().empty());
    for (const QString& language : Strings::languages())
        for (const tour_script::Step& step : tour_script::steps())
            for (const QString& key : {step.titleKey, step.bodyKey})
                EXPECT_TRUE(Strings::has(language, key)) << key.toStdString() << " in " << language.toStdString();
}
