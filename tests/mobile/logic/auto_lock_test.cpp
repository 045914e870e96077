// Coming back from the background: the delay decides, a stay only under a system sheet never
// locks, the cover follows the hiding choice, and the native side's absence changes nothing.
#include <gtest/gtest.h>

#include "mobile/logic/auto_lock.h"
#include "mobile/logic/mobile_security.h"
#include "support/memory_secret_store.h"
#include "support/run_task.h"
#include "support/wait.h"

using namespace Qt::StringLiterals;
using namespace kv;
using namespace std::chrono_literals;

namespace {

// The limit is inclusive and compared in milliseconds, not rounded seconds: with a delay of 60, an
// absence of 59'999 ms stays open and 60'000 ms locks. A delay of 0 locks even after 0 ms, while
// -1 stays open after 99'000'000 ms, more than a day.
TEST(MobileLockAuto, TheDelayDecidesFromTheWholeMillisecond)
{
    struct Case {
        int delay;
        qint64 elapsedMs;
        bool locks;
    } cases[] = {{60, 59'999, false}, {60, 60'000, true},      {0, 0, true},
                 {0, 5, true},        {-1, 99'000'000, false}, {3600, 3'600'000, true}};
    for (const Case& c : cases)
        EXPECT_EQ(shouldLock(c.delay, std::chrono::milliseconds(c.elapsedMs)), c.locks)
            << c.delay << " " << c.elapsedMs;
    // A number alone is not enough: "45" parses but still falls back to 60, like the unreadable
    // "soon" and the missing value below. "-1" must come through unchanged, or the choice not to
    // lock would turn into a delay.
    const std::pair<const char*, int> stored[] = {{"0", 0}, {"900", 900}, {"-1", -1}, {"45", 60}, {"soon", 60}};
    for (const auto& [text, seconds] : stored)
        EXPECT_EQ(MobileSecurity::delayFrom(QString::fromLatin1(text)), seconds) << text;
    EXPECT_EQ(MobileSecurity::delayFrom(std::nullopt), 60);
}

class MobileLockAutoTest : public ::testing::Test {
protected:
    // The lambda plays the native side. It notes the method and the first argument's value before
    // it throws, so a test can still read which calls were made although each one fails. It needs
    // a non-empty argument map, as first() has no value to give otherwise.
    MobileLockAutoTest()
        : security(lock(), [this](QString method, QVariantMap arguments) -> QCoro::Task<void> {
              calls << method + u' ' + arguments.values().first().toString();
              if (unserved)
                  throw std::runtime_error("no handler");
              // Makes the lambda a coroutine, so the error above is carried by the returned task
              // to whoever awaits it instead of escaping from the call itself.
              co_return;
          })
    {
        scope.set(u"7"_s);
        QObject::connect(&security.relock(), &NotifierBase::changed, [this] { ++relocks; });
    }
    // Each call builds a new AppLock over the same store and scope, so what one writes, the one
    // inside `security` can read.
    AppLock lock()
    {
        AppLock::Services services;
        services.store = &store;
        services.iterations = 2;
        services.scope = &scope;
        return AppLock(services);
    }
    // The delay goes in as text, the form delayFrom reads. A failed ASSERT only leaves this
    // helper, and the calling test goes on without the delay written.
    void lockOn(const QString& delay)
    {
        AppLock l = lock();
        ASSERT_TRUE(*kvtest::run(l.setPin(u"2468"_s)).value);
        ASSERT_TRUE(*kvtest::run(l.setEnabled()).value);
        (void)kvtest::run(l.writeSetting(u"delay"_s, delay));
    }
    // Away in `states`, back after `away`: whether it locked.
    bool comeBack(AutoLockObserver& observer, std::vector<AppLifecycle> states, std::chrono::milliseconds away)
    {
        for (AppLifecycle state : states)
            observer.handle(state);
        // The clock moves after the last away state and before the return, so `away` is the whole
        // measured stay and no real time passes.
        mono += away;
        std::optional<bool> judged;
        auto connection = QObject::connect(&observer, &AutoLockObserver::judged, [&](bool locked) { judged = locked; });
        observer.handle(AppLifecycle::resumed);
        const bool backgrounded = std::any_of(states.cbegin(), states.cend(), [](AppLifecycle s) {
            return s == AppLifecycle::hidden || s == AppLifecycle::paused;
        });
        // The verdict may come after handle() has returned, so it is awaited, but only for a stay
        // that was hidden or paused. After inactive alone nothing is awaited and the answer is
        // false.
        if (backgrounded)
            kvtest::runUntil([&] { return judged.has_value(); });
        // The slot writes to a local of this call, and the same observer is used for the next one.
        QObject::disconnect(connection);
        return judged.value_or(false);
    }

    // Members are built in this order: lock() runs while `security` is initialised and hands out
    // pointers to `store` and `scope`, so both stay above it.
    kvtest::MemorySecretStore store;
    AppLockScope scope;
    MobileSecurity security;
    std::chrono::milliseconds mono{5'000'000};
    QStringList calls;
    bool unserved = true;
    int relocks = 0;
};

TEST_F(MobileLockAutoTest, AStayInTheBackgroundLocksByTheDelayAndAStayOnlyInactiveNever)
{
    lockOn(u"0"_s);
    AutoLockObserver observer(security, [this] { return mono; });
    EXPECT_TRUE(comeBack(observer, {AppLifecycle::inactive, AppLifecycle::hidden, AppLifecycle::paused}, 1ms));
    EXPECT_FALSE(comeBack(observer, {AppLifecycle::inactive}, 10min)) << "a system sheet over the window";
    EXPECT_EQ(relocks, 1);

    // The observer is kept while the stored delay changes, so the delay must be read anew for each
    // stay.
    lockOn(u"60"_s);
    EXPECT_FALSE(comeBack(observer, {AppLifecycle::hidden}, 59'999ms));
    EXPECT_TRUE(comeBack(observer, {AppLifecycle::hidden, AppLifecycle::paused, AppLifecycle::hidden}, 60s))
        << "the stopwatch runs through the whole stay";
    lockOn(u"-1"_s);
    EXPECT_FALSE(comeBack(observer, {AppLifecycle::hidden}, 24h));

    AppLock l = lock();
    ASSERT_TRUE(*kvtest::run(l.disable()).value);
    EXPECT_FALSE(comeBack(observer, {AppLifecycle::hidden}, 24h)) << "no lock, nothing raised";
    EXPECT_EQ(relocks, 2);
}

TEST_F(MobileLockAutoTest, TheCoverFollowsTheHidingChoiceAndTheNativeSideMayBeAbsent)
{
    struct Case {
        const char* name;
        std::optional<QString> stored;
        bool covered;
    } cases[] = {{"never chosen", std::nullopt, true}, {"on", u"1"_s, true}, {"off", u"0"_s, false}};
    for (const Case& c : cases) {
        AppLock l = lock();
        (void)kvtest::run(l.writeSetting(u"hide_switcher"_s, c.stored));
        calls.clear();
        kvtest::run(security.applyPrivacy());
        // One call is expected per applyPrivacy(), recorded just before the handler throws; the
        // error must not reach this test.
        EXPECT_EQ(calls, QStringList{u"setEnabled "_s + (c.covered ? u"true"_s : u"false"_s)}) << c.name;
        AutoLockObserver observer(security, [this] { return mono; });
        observer.handle(AppLifecycle::inactive);
        // Inactive is enough to raise the cover, unlike the lock, which needs a hidden or paused
        // state.
        EXPECT_EQ(security.privacyCover().value(), c.covered) << c.name;
        observer.handle(AppLifecycle::resumed);
        EXPECT_FALSE(security.privacyCover().value()) << c.name;
    }
    calls.clear();
    kvtest::run(security.setBadge(-3));
    // A negative count is raised to 0 before it is sent.
    EXPECT_EQ(calls, QStringList{u"setBadge 0"_s});
}

TEST_F(MobileLockAutoTest, StartingTwiceFollowsTheLifecycleOnce)
{
    lockOn(u"0"_s);
    LifecycleSource lifecycle;
    AutoLockObserver observer(security, [this] { return mono; });
    observer.start(lifecycle);
    observer.start(lifecycle);
    int judged = 0;
    QObject::connect(&observer, &AutoLockObserver::judged, [&](bool) { ++judged; });
    lifecycle.report(AppLifecycle::hidden);
    lifecycle.report(AppLifecycle::resumed);
    kvtest::runUntil([&] { return judged > 0; });
    // The wait above ends at the first verdict. Draining lets a second one, from a doubled
    // connection, arrive before the count is checked.
    kvtest::drainEvents();
    EXPECT_EQ(judged, 1);
    EXPECT_EQ(relocks, 1);
}

} // namespace
