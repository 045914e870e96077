/*
 * Follows a draft lock from its first request through renewals every sixty seconds to refusal,
 * loss or release. LockService counts the requests and can refuse them or park them, while a fake
 * clock fires the renewals when a test advances it. After each step runUntil lets the event loop
 * deliver what was started, and the counts of takes and releases show what the lock did.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <coroutine>

#include "features/sales/logic/draft_lock.h"
#include "services/api_exception.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "support/wait.h"
#include "util/async.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

// A service whose lock answers the test gives, one by one or all at once.
struct LockService {
    // Counted as a request starts, before it is parked or refused, so those requests are included.
    int takes = 0;
    int releases = 0;
    bool refuse = false;
    bool hold = false; // the answer waits for release()
    std::vector<std::coroutine_handle<>> waiting;

    // Parks the request until answerAll().
    struct Parked {
        LockService* service;
        bool await_ready() const noexcept { return false; }
        // The handle is kept by the service and resumed from answerAll(), so the LockService must
        // outlive the requests parked in it.
        void await_suspend(std::coroutine_handle<> handle) { service->waiting.push_back(handle); }
        void await_resume() const noexcept {}
    };

    DraftLock::Request take()
    {
        return [this]() -> QCoro::Task<void> {
            ++takes;
            if (hold)
                co_await Parked{this};
            // Read after the parking ends: a test can set refuse while requests wait, and those
            // same requests then fail.
            if (refuse)
                throw ApiException(u"Quelqu'un d'autre modifie ce brouillon."_s, 423);
        };
    }
    DraftLock::Request release()
    {
        return [this]() -> QCoro::Task<void> {
            ++releases;
            co_return;
        };
    }
    void answerAll()
    {
        // The list is moved out first, because a resumed request may lead to another one that
        // parks itself; growing the vector being looped over would invalidate the loop.
        auto pending = std::move(waiting);
        for (auto handle : pending)
            handle.resume();
    }
};

TEST(DraftLock, RenewsEverySixtySecondsAndReleasesOnce)
{
    LockService service;
    kvtest::FakeClock clock;
    auto lock = std::make_unique<DraftLock>(service.take(), service.release(), clock.factory());
    ASSERT_TRUE(kvtest::run(lock->start()).value.value_or(false));
    EXPECT_TRUE(lock->held());
    clock.advance(std::chrono::seconds(59));
    EXPECT_EQ(service.takes, 1);
    // 59 + 121 = 180 seconds, so renewals fall at 60, 120 and 180: with the first lock that makes
    // 4 takes.
    clock.advance(std::chrono::seconds(121));
    ASSERT_TRUE(kvtest::runUntil([&] { return service.takes == 4; }));
    // Closing twice and then destroying the lock should cost one release in all, and the clock
    // moving on must bring no further renewal.
    lock->close();
    lock->close();
    lock.reset();
    ASSERT_TRUE(kvtest::runUntil([&] { return service.releases == 1; }));
    clock.advance(std::chrono::seconds(120));
    EXPECT_EQ(service.takes, 4);
}

TEST(DraftLock, RenewalsDoNotWaitForOneAnotherAndAFailureLosesTheLock)
{
    LockService service;
    kvtest::FakeClock clock;
    DraftLock lock(service.take(), service.release(), clock.factory());
    ASSERT_TRUE(kvtest::run(lock.start()).value.value_or(false));
    service.hold = true;
    // Passes the ticks at 60 and 120 while neither request is answered, so the second renewal must
    // start without the first being done.
    clock.advance(std::chrono::seconds(120));
    ASSERT_TRUE(kvtest::runUntil([&] { return service.waiting.size() == 2u; })); // two in flight at once
    service.refuse = true;
    service.answerAll();
    ASSERT_TRUE(kvtest::runUntil([&] { return lock.lost(); }));
    service.hold = false;
    service.refuse = false;
    clock.advance(std::chrono::seconds(60));
    ASSERT_TRUE(kvtest::runUntil([&] { return service.takes == 4; }));
    // The count of takes rises before the request completes, so the loop runs once more to let the
    // success arrive before the state is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(lock.lost()); // a later success does not clear it
    // Lost and held are separate: a failed renewal leaves the lock held.
    EXPECT_TRUE(lock.held());
}

TEST(DraftLock, ARefusedFirstLockIsReadOnlyAndReleasesNothing)
{
    LockService service;
    service.refuse = true;
    kvtest::FakeClock clock;
    auto lock = std::make_unique<DraftLock>(service.take(), service.release(), clock.factory());
    // The fallback is true here, so a start() that gave no value fails the check instead of
    // passing for a refusal.
    EXPECT_FALSE(kvtest::run(lock->start()).value.value_or(true));
    EXPECT_EQ(lock->state(), DraftLock::State::refused);
    EXPECT_EQ(lock->failure(), u"Quelqu'un d'autre modifie ce brouillon."_s);
    lock.reset();
    clock.advance(std::chrono::seconds(120));
    QCoreApplication::processEvents();
    EXPECT_EQ(service.takes, 1);
    EXPECT_EQ(service.releases, 0);
}

TEST(DraftLock, ClosedBeforeTheAnswerStartsNoTimerAndReleasesNothing)
{
    LockService service;
    service.hold = true;
    kvtest::FakeClock clock;
    DraftLock lock(service.take(), service.release(), clock.factory());
    bool finished = false;
    // Launched rather than run to its end, because start() stays parked until answerAll() below.
    launch(
        [&]() -> QCoro::Task<void> {
            co_await lock.start();
            finished = true;
        },
        u"test lock"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return service.waiting.size() == 1u; }));
    lock.close();
    service.answerAll();
    ASSERT_TRUE(kvtest::runUntil([&] { return finished; }));
    EXPECT_EQ(lock.state(), DraftLock::State::closed);
    // The late success completes start() but leaves the state closed, and no ticker was made from
    // the clock.
    EXPECT_TRUE(clock.tickers.empty());
    clock.advance(std::chrono::seconds(120));
    EXPECT_EQ(service.takes, 1);
    EXPECT_EQ(service.releases, 0);
}

} // namespace
