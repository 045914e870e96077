// The list runner: only the newest run's answer is accepted, typing is debounced, a local
// set wins over a run in flight, failures keep the rows, and nothing happens after dispose.
// Every wait is a gate the test opens, so no test waits for real time.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <vector>

#include "support/fake_rows.h"
#include "support/wait.h"
#include "util/async.h"
#include "util/live_query.h"

using namespace std::chrono_literals;
using kv::Gate;
using kv::LiveQuery;

namespace {

// Sleeps that end only when the test says so.
class FakeSleeper {
public:
    // Opens the gates still shut, so runs left sleeping at the end of a test finish instead of
    // staying suspended.
    ~FakeSleeper() { elapse(); }

    // The returned function keeps a pointer to this sleeper and must not be called after it is
    // gone. A sleep already under way needs only its gate.
    kv::SleepFor sleep()
    {
        return [this](std::chrono::milliseconds delay) -> QCoro::Task<void> {
            // The gate is shared between the suspended coroutine and m_pending, so it stays alive
            // for the waiter after elapse() has dropped the list.
            auto gate = std::make_shared<Gate>();
            m_pending.push_back({delay, gate});
            co_await gate->wait(std::chrono::hours(1));
        };
    }
    std::vector<std::chrono::milliseconds> pendingDelays() const
    {
        std::vector<std::chrono::milliseconds> out;
        for (const auto& p : m_pending)
            out.push_back(p.delay);
        return out;
    }
    // Every pending sleep ends now.
    void elapse()
    {
        // The list is taken out before a gate opens, so a sleep started by a resumed run lands in
        // m_pending and waits for the next elapse() instead of growing the vector being walked.
        auto pending = std::move(m_pending);
        m_pending.clear();
        for (auto& p : pending)
            p.gate->open();
        // Lets the woken runs go on before elapse() returns, so a test can check their effects on
        // its next line.
        kvtest::drainEvents();
    }

private:
    struct Pending {
        std::chrono::milliseconds delay;
        std::shared_ptr<Gate> gate;
    };
    std::vector<Pending> m_pending;
};

using kvtest::FakeRows;

struct LiveQueryTest : ::testing::Test {
    // The order of the members matters: query is built from the two fakes above it and is
    // destroyed before them, so the sleeper's destructor releases leftover sleeps when the query
    // is already gone.
    FakeSleeper sleeper;
    FakeRows rows;
    std::unique_ptr<LiveQuery<int>> query = std::make_unique<LiveQuery<int>>(rows.fetch(), sleeper.sleep());
    int notified = 0;

    void SetUp() override
    {
        QObject::connect(query.get(), &kv::LiveQueryBase::changed, [this] { ++notified; });
    }
};

TEST_F(LiveQueryTest, StartsIdleAndDoesNotRunByItself)
{
    EXPECT_FALSE(query->value());
    EXPECT_FALSE(query->error());
    EXPECT_FALSE(query->loading());
    EXPECT_EQ(query->generation(), 0);
    EXPECT_EQ(rows.calls(), 0u);
}

TEST_F(LiveQueryTest, OnlyTheNewestRunIsAcceptedWhateverTheOrderOfAnswers)
{
    // firstToAnswer is the index of the fetch that is answered first. Fetch 0 belongs to the
    // superseded run and gives 10, fetch 1 to the newest and gives 20, so both orders must end at
    // 20.
    struct Case {
        const char* name;
        size_t firstToAnswer;
    };
    for (const Case c : {Case{"older answers last", 1}, Case{"older answers first", 0}}) {
        SCOPED_TRACE(c.name);
        // Fresh fakes for each case, so that the fetches are again numbered from 0.
        FakeSleeper s;
        FakeRows r;
        LiveQuery<int> q(r.fetch(), s.sleep());
        q.run();
        q.run();
        ASSERT_EQ(r.calls(), 2u);
        EXPECT_TRUE(q.loading());

        // The index of the other fetch: 1 - 1 = 0 when the newest answers first, 1 - 0 = 1 when
        // the older one does.
        const size_t second = 1 - c.firstToAnswer;
        const int firstRows = c.firstToAnswer == 0 ? 10 : 20;
        r.answer(c.firstToAnswer, firstRows);
        if (c.firstToAnswer == 0) {
            // The superseded answer changes nothing: still loading, no value.
            EXPECT_FALSE(q.value());
            EXPECT_TRUE(q.loading());
        } else {
            EXPECT_EQ(q.value(), 20);
            EXPECT_FALSE(q.loading());
        }
        r.answer(second, second == 1 ? 20 : 10);
        EXPECT_EQ(q.value(), 20);
        EXPECT_FALSE(q.loading());
    }
}

TEST_F(LiveQueryTest, SupersededAnswerNotifiesNobody)
{
    query->run();
    query->run();
    rows.answer(1, 2);
    // Counted after the accepted answer, so only the late one could raise the number.
    const int before = notified;
    rows.answer(0, 1);
    EXPECT_EQ(notified, before);
    EXPECT_EQ(query->value(), 2);
}

TEST_F(LiveQueryTest, DebouncedRunsCollapseIntoOneCallAfterTheLastKeystroke)
{
    query->run(true);
    query->run(true);
    query->run(true);
    EXPECT_EQ(rows.calls(), 0u);
    // Each debounced run starts its own 250 ms sleep; an earlier one is not cut short. All three
    // sleeps end below, yet only the newest run goes on to fetch.
    EXPECT_EQ(sleeper.pendingDelays(), std::vector<std::chrono::milliseconds>(3, 250ms));

    sleeper.elapse();
    ASSERT_EQ(rows.calls(), 1u);
    rows.answer(0, 7);
    EXPECT_EQ(query->value(), 7);
}

TEST_F(LiveQueryTest, ImmediateRunCancelsThePendingDebouncedOne)
{
    query->run(true);
    query->run();
    EXPECT_EQ(rows.calls(), 1u);
    // The debounced run's sleep still ends, but the immediate run has superseded it, so it wakes
    // without making a second fetch.
    sleeper.elapse();
    EXPECT_EQ(rows.calls(), 1u);
}

TEST_F(LiveQueryTest, SetShowsTheValueAtOnceAndDropsTheLateAnswer)
{
    query->run();
    query->set(42);
    EXPECT_EQ(query->value(), 42);
    EXPECT_FALSE(query->loading());
    rows.answer(0, 1);
    EXPECT_EQ(query->value(), 42);
    EXPECT_FALSE(query->loading());

    // A pending debounced run is cancelled too.
    query->run(true);
    query->setter()(43);
    sleeper.elapse();
    // The one call is the run at the top of the test; the debounced run never got as far as
    // fetching.
    EXPECT_EQ(rows.calls(), 1u);
    EXPECT_EQ(query->value(), 43);
}

TEST_F(LiveQueryTest, FailuresAreKeptBesideTheRowsAlreadyShown)
{
    query->run();
    rows.fail(0);
    EXPECT_FALSE(query->value());
    EXPECT_TRUE(query->error());
    EXPECT_EQ(query->errorText(), QString::fromUtf8(FakeRows::kFailure));
    EXPECT_FALSE(query->loading());

    // runner() hands out run() as a callable whose argument is the debounce flag, so false fetches
    // at once.
    query->runner()(false);
    EXPECT_TRUE(query->loading());
    rows.answer(1, 5);
    EXPECT_EQ(query->value(), 5);
    EXPECT_FALSE(query->error());

    query->run();
    rows.fail(2);
    // A failure after a success leaves 5 in place and sets the error beside it; the success before
    // had cleared the first error.
    EXPECT_EQ(query->value(), 5);
    EXPECT_TRUE(query->error());
    EXPECT_FALSE(query->loading());
}

TEST_F(LiveQueryTest, SupersededFailureIsDropped)
{
    query->run();
    query->run();
    rows.fail(0);
    EXPECT_FALSE(query->error());
    rows.answer(1, 3);
    EXPECT_EQ(query->value(), 3);
    EXPECT_FALSE(query->error());
}

TEST_F(LiveQueryTest, RunEndingAfterDisposeHasNoEffect)
{
    query->run();
    // One run waits for its answer and another is still in its debounce sleep, so dispose() meets
    // both kinds of unfinished work.
    query->run(true);
    query->dispose();
    const int before = notified;
    // Read after dispose(): run() and set() below must leave the number alone, which shows that
    // they stop before starting a new generation.
    const auto generation = query->generation();

    rows.answer(0, 9);
    sleeper.elapse();
    EXPECT_FALSE(query->value());
    EXPECT_EQ(notified, before);
    EXPECT_EQ(rows.calls(), 1u);

    query->run();
    query->set(1);
    EXPECT_EQ(rows.calls(), 1u);
    EXPECT_EQ(query->generation(), generation);
    EXPECT_FALSE(query->value());
}

TEST_F(LiveQueryTest, RunEndingAfterTheQueryIsGoneTouchesNothing)
{
    query->run();
    query->run(true);
    // Taken while the query exists, because the pointer is null after reset().
    auto run = query->runner();
    query.reset();
    rows.answer(0, 9); // must neither crash nor resurrect anything
    sleeper.elapse();
    run(false); // a callback handed to a control outlives the query harmlessly
    EXPECT_EQ(rows.calls(), 1u);
}

} // namespace
