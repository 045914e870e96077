// The debounced runner of the lookup fields: an overtaken or reset answer changes nothing, and
// a failure keeps the options last shown.
#include <gtest/gtest.h>

#include <stdexcept>

#include "support/wait.h"
#include "util/async.h"
#include "util/async_options.h"

using namespace kv;
using namespace std::chrono_literals;

namespace {

// A fetch that answers only when the test opens its gate.
QCoro::Task<std::vector<int>> gated(std::shared_ptr<Gate> gate, std::vector<int> answer)
{
    // The coroutine takes the gate and the answer by value, so its frame owns both while it is
    // suspended here and needs nothing from the caller's scope.
    co_await gate->wait(std::chrono::seconds(30));
    co_return answer;
}

} // namespace

TEST(AsyncOptions, AnOvertakenAnswerChangesNothing)
{
    AsyncOptions<int> runner(0ms);
    auto slow = std::make_shared<Gate>();
    auto fast = std::make_shared<Gate>();
    std::vector<std::vector<int>> delivered;
    int done = 0;
    AsyncOptions<int>::Hooks hooks;
    hooks.onDone = [&] { ++done; };
    // The two fetches answer with different contents, {1, 1} and {2}, so the checks can tell which
    // run was delivered.
    runner.run(
        [slow] {
            return gated(slow, {1, 1});
        },
        [&](const std::vector<int>& v) { delivered.push_back(v); }, hooks);
    kvtest::drainEvents(); // the first fetch is under way
    runner.run([fast] { return gated(fast, {2}); }, [&](const std::vector<int>& v) { delivered.push_back(v); }, hooks);
    kvtest::drainEvents();
    fast->open();
    ASSERT_TRUE(kvtest::runUntil([&] { return delivered.size() == 1; }));
    slow->open(); // the older answer arrives last
    kvtest::drainEvents();
    // An answer that must not arrive gives runUntil() no condition to wait for, so the queue is
    // drained twice to let a late delivery show up before the count is checked.
    kvtest::drainEvents();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0], std::vector<int>{2});
    EXPECT_EQ(runner.lastOptions(), std::vector<int>{2});
    // Both runs carry the same hooks, so a count of one shows that the overtaken run does not
    // report its end either.
    EXPECT_EQ(done, 1);
}

TEST(AsyncOptions, ResetDropsTheAnswerUnderWayAndAFailureKeepsTheLastOptions)
{
    AsyncOptions<int> runner(0ms);
    auto gate = std::make_shared<Gate>();
    int delivered = 0;
    runner.run([gate] { return gated(gate, {7}); }, [&](const std::vector<int>&) { ++delivered; });
    kvtest::drainEvents();
    runner.reset();
    gate->open();
    kvtest::drainEvents();
    kvtest::drainEvents();
    EXPECT_EQ(delivered, 0);
    EXPECT_TRUE(runner.lastOptions().empty());

    auto ok = std::make_shared<Gate>();
    // This gate is open before the fetch starts. The run also shows that a runner still works
    // after reset().
    ok->open();
    runner.run([ok] { return gated(ok, {3}); }, [&](const std::vector<int>&) { ++delivered; });
    ASSERT_TRUE(kvtest::runUntil([&] { return delivered == 1; }));
    bool failed = false;
    AsyncOptions<int>::Hooks hooks;
    hooks.onError = [&](std::exception_ptr) { failed = true; };
    std::vector<int> shown;
    // Without a co_ keyword this lambda is a plain function, so it throws when called and never
    // returns a task.
    runner.run([]() -> QCoro::Task<std::vector<int>> { throw std::runtime_error("down"); },
               [&](const std::vector<int>& v) { shown = v; }, hooks);
    ASSERT_TRUE(kvtest::runUntil([&] { return failed; }));
    kvtest::drainEvents();
    // The vector started empty, so {3} can only come from the runner handing the earlier answer to
    // the callback of the failed run.
    EXPECT_EQ(shown, std::vector<int>{3});
}
