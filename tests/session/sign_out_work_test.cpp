// The work a sign-out waits for: the wait ends when the last tracked work ends, or at its bound
// when one hangs, even when the session that tracked it went meanwhile.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include <QObject>

#include "session/sign_out_work.h"
#include "support/manual_time.h"
#include "util/async.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

struct Case {
    const char* name;
    // When each tracked work ends on the test's clock (a negative time: it fails then).
    std::vector<std::chrono::milliseconds> works;
    bool dropWhileWaiting;
    std::chrono::milliseconds answeredAt;
    bool allEnded;
};

TEST(SignOutWork, WaitsForTheLastWorkOrItsBound)
{
    const std::vector<Case> cases{
        {"nothing tracked", {}, false, 0ms, true},
        {"one work", {500ms}, false, 500ms, true},
        {"the later of two", {300ms, 1500ms}, false, 1500ms, true},
        {"a failing work ends the wait too", {-100ms}, false, 100ms, true},
        {"a hanging work", {300ms, 1h}, false, kv::SignOutWork::kBound, false},
        {"the session gone while it waits", {1h}, true, kv::SignOutWork::kBound, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kvtest::ManualTime time;
        const QDateTime start = time.now;
        auto work = std::make_unique<kv::SignOutWork>(time.sleeper());
        const kv::SleepFor sleep = time.sleeper();
        for (const std::chrono::milliseconds end : c.works)
            work->track(
                [](kv::SleepFor sleep, std::chrono::milliseconds end) -> QCoro::Task<void> {
                    co_await sleep(end < 0ms ? -end : end);
                    if (end < 0ms)
                        throw std::runtime_error("refused");
                }(sleep, end),
                u"test work"_s);
        EXPECT_EQ(work->pending(), static_cast<int>(c.works.size()));
        std::optional<bool> ended;
        std::optional<qint64> at;
        kv::launch(
            [&ended, &at, &time, start, wait = work->finish()]() mutable -> QCoro::Task<void> {
                const bool result = co_await std::move(wait);
                ended = result;
                at = start.msecsTo(time.now);
            },
            u"test wait"_s);
        if (c.dropWhileWaiting)
            work.reset();
        time.advance(c.answeredAt - 1ms > 0ms ? c.answeredAt - 1ms : 0ms);
        if (c.answeredAt > 0ms) {
            EXPECT_FALSE(ended.has_value()) << "answered before its time";
            time.advance(1ms);
        }
        ASSERT_TRUE(ended.has_value());
        EXPECT_EQ(*ended, c.allEnded);
        EXPECT_EQ(*at, c.answeredAt.count());
        // What still sleeps wakes and ends within the case.
        time.advance(2h);
    }
}

// An open form hands over what it holds when the sign-out begins, and that is waited for; an
// owner already gone is not asked, and none is asked twice.
TEST(SignOutWork, HandsOverWhatLivingOwnersHoldBeforeItWaits)
{
    kvtest::ManualTime time;
    const QDateTime start = time.now;
    kv::SignOutWork work(time.sleeper());
    const kv::SleepFor sleep = time.sleeper();
    auto open = std::make_unique<QObject>();
    auto closed = std::make_unique<QObject>();
    int handedOver = 0;
    int askedOfTheClosed = 0;
    work.beforeSignOut(open.get(), [&] {
        ++handedOver;
        work.track([](kv::SleepFor sleep) -> QCoro::Task<void> { co_await sleep(500ms); }(sleep), u"give back"_s);
    });
    work.beforeSignOut(closed.get(), [&] { ++askedOfTheClosed; });
    closed.reset();
    EXPECT_EQ(work.pending(), 0) << "handed over before the sign-out";
    EXPECT_FALSE(work.idle()) << "the program's end would not wait for what the open form holds";

    std::optional<bool> ended;
    std::optional<qint64> at;
    kv::launch(
        [&ended, &at, &time, start, wait = work.finish()]() mutable -> QCoro::Task<void> {
            ended = co_await std::move(wait);
            at = start.msecsTo(time.now);
        },
        u"test wait"_s);
    EXPECT_EQ(handedOver, 1);
    EXPECT_EQ(askedOfTheClosed, 0);
    EXPECT_EQ(work.pending(), 1);
    time.advance(500ms);
    ASSERT_TRUE(ended.has_value());
    EXPECT_TRUE(*ended);
    EXPECT_EQ(*at, 500);

    std::optional<bool> again;
    kv::launch([&again, wait = work.finish()]() mutable -> QCoro::Task<void> { again = co_await std::move(wait); },
               u"test second wait"_s);
    EXPECT_EQ(again, std::optional<bool>(true));
    EXPECT_EQ(handedOver, 1);
    EXPECT_TRUE(work.idle());
    // The first wait's bound still sleeps: it wakes and ends within the case.
    time.advance(2h);
}

} // namespace
