// Remote switches with a fake clock, timer and service: the cached values apply at once,
// the 300 s rule spaces requests after a success only, a forced refresh always asks,
// concurrent refreshes share one request, and no failure ever touches the cached values.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "support/fake_clock.h"
#include "support/scoped_connection.h"
#include "support/wait.h"
#include "util/async.h"
#include "util/preferences.h"
#include "util/remote_app_config.h"

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;
using kv::RemoteAppConfig;

namespace {

// Builds an answer of the service. `enabled` is any JSON value, so that a test can pass a wrong
// type; without `email` the key is left out altogether.
Json document(Json enabled, std::optional<Json> email = std::nullopt)
{
    Json beta = Json::object();
    beta["enabled"] = std::move(enabled);
    if (email)
        beta["feedback_email"] = *email;
    Json doc = Json::object();
    doc["beta_badge"] = beta;
    return doc;
}

// The configuration service: answers at once with `next` (or fails when it is none), or
// holds every call until release() when `hold` is on.
struct FakeConfigService {
    std::optional<Json> next;
    bool hold = false;
    // One entry per request, added before the hold and before a failure, so calls() also counts
    // requests that still wait or have failed.
    std::vector<qint64> minutes;
    std::vector<std::shared_ptr<kv::Gate>> held;

    // Opens the gates still closed, so that waiting coroutines resume while the members they read
    // through `this` still exist.
    ~FakeConfigService() { release(); }

    RemoteAppConfig::Fetch fetch()
    {
        return [this](qint64 minute) -> QCoro::Task<Json> {
            minutes.push_back(minute);
            if (hold) {
                auto gate = std::make_shared<kv::Gate>();
                held.push_back(gate);
                co_await gate->wait(std::chrono::hours(1));
            }
            // Read after the gate has opened: a held call answers with what `next` contains at
            // release, not at the time of the request.
            if (!next)
                throw std::runtime_error("offline");
            co_return Json(*next);
        };
    }
    size_t calls() const { return minutes.size(); }
    void release()
    {
        // The list is moved out first, so a request made while the gates open lands in a fresh
        // list and does not disturb the loop.
        auto gates = std::move(held);
        held.clear();
        for (auto& g : gates)
            g->open();
        kvtest::drainEvents();
    }
};

// Two clocks run apart here: `now` is the time handed to the config, against which the 300 s rule
// is tested, and `clock` drives its repeating timer. advance() moves the first and fireTimer() the
// second, so a test can fire the timer at whatever age of the last success it needs.
struct RemoteAppConfigTest : ::testing::Test {
    QDateTime now = QDateTime(QDate(2026, 3, 2), QTime(9, 0, 30), Qt::UTC);
    FakeConfigService service;
    kv::Preferences prefs; // in memory
    kvtest::FakeClock clock;
    // Declared last because it is built from the members above and must be destroyed before them.
    std::unique_ptr<RemoteAppConfig> config = std::make_unique<RemoteAppConfig>(
        service.fetch(), [this] { return now; }, clock.factory());

    void advance(std::chrono::seconds s) { now = now.addSecs(s.count()); }
    size_t timersStarted() const { return clock.tickers.size(); }
    // Fires the refresh timer once, whatever its period.
    void fireTimer()
    {
        ASSERT_EQ(clock.tickers.size(), 1u);
        // Jumps exactly to the due time of the single timer; `now` stays where it is.
        clock.advance(clock.tickers.front()->m_due - clock.now);
    }
    void foreground()
    {
        config->didChangeAppLifecycleState(Qt::ApplicationActive);
        kvtest::drainEvents();
    }
    void startWith(std::optional<Json> answer)
    {
        // Set before start(), which sends its first request at once. With `hold` on, that request
        // is still waiting when this returns.
        service.next = std::move(answer);
        config->start(prefs);
        kvtest::drainEvents();
    }
};

TEST_F(RemoteAppConfigTest, CachedValuesApplyBeforeTheFirstAnswer)
{
    prefs.setValue(QStringLiteral("qx.remote.beta_badge"), true);
    prefs.setString(QStringLiteral("qx.remote.feedback_email"), QStringLiteral("cached@example.org"));
    // With the answer held back, the values checked next can come only from the preferences.
    service.hold = true;
    startWith(document(false));

    EXPECT_TRUE(config->betaBadge.value());
    EXPECT_EQ(config->feedbackEmail(), QStringLiteral("cached@example.org"));
    EXPECT_EQ(service.calls(), 1u); // the forced refresh at start
    EXPECT_EQ(timersStarted(), 1u);
    EXPECT_EQ(clock.tickers.front()->m_interval, 300s);

    // The held document says false, which replaces the cached true both in memory and in the
    // preferences.
    service.release();
    EXPECT_FALSE(config->betaBadge.value());
    EXPECT_EQ(prefs.value(QStringLiteral("qx.remote.beta_badge")), Json(false));
}

TEST_F(RemoteAppConfigTest, FirstRunOfflineKeepsTheDefaultsAndStoresNothing)
{
    startWith(std::nullopt);
    EXPECT_EQ(service.calls(), 1u);
    EXPECT_FALSE(config->betaBadge.value());
    EXPECT_EQ(config->feedbackEmail(), RemoteAppConfig::builtInFeedbackEmail());
    EXPECT_FALSE(config->lastSuccessfulFetch());
    EXPECT_FALSE(prefs.contains(QStringLiteral("qx.remote.beta_badge")));
    EXPECT_FALSE(prefs.contains(QStringLiteral("qx.remote.feedback_email")));
}

TEST_F(RemoteAppConfigTest, DocumentsAreReadStrictly)
{
    // `stored` tells whether apply() writes the two keys. A document without a usable beta_badge
    // object changes and writes nothing; with one, an `enabled` that is not a boolean counts as
    // false, and an unusable email leaves the previous one in place.
    struct Case {
        const char* name;
        Json doc;
        bool badge;
        QString email;
        bool stored;
    };
    const QString previous = QStringLiteral("previous@example.org");
    const Case cases[] = {
        {"enabled true", document(true, Json("new@example.org")), true, QStringLiteral("new@example.org"), true},
        {"enabled as text", document(Json("true")), false, previous, true},
        {"enabled as number", document(Json(1)), false, previous, true},
        {"email without @ is ignored and the old one stored again", document(true, Json("nobody")), true, previous,
         true},
        {"email not text", document(true, Json(5)), true, previous, true},
        {"no beta_badge", Json{{"other", 1}}, true, previous, false},
        {"beta_badge not an object", Json{{"beta_badge", true}}, true, previous, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kv::Preferences p;
        p.setValue(QStringLiteral("qx.remote.beta_badge"), true);
        p.setString(QStringLiteral("qx.remote.feedback_email"), previous);
        FakeConfigService s;
        s.hold = true; // the start-up fetch stays out of the way
        RemoteAppConfig rc(
            s.fetch(), [this] { return now; }, clock.factory());
        rc.start(p);
        // start() has already loaded both values into memory. With the keys removed, finding them
        // again after apply() proves that it wrote them.
        p.remove(QStringLiteral("qx.remote.beta_badge"));
        p.remove(QStringLiteral("qx.remote.feedback_email"));

        rc.apply(c.doc);
        EXPECT_EQ(rc.betaBadge.value(), c.badge);
        EXPECT_EQ(rc.feedbackEmail(), c.email);
        EXPECT_EQ(p.contains(QStringLiteral("qx.remote.beta_badge")), c.stored);
        if (c.stored) {
            EXPECT_EQ(p.value(QStringLiteral("qx.remote.beta_badge")), Json(c.badge));
            EXPECT_EQ(p.string(QStringLiteral("qx.remote.feedback_email")), c.email);
        }
    }
}

TEST_F(RemoteAppConfigTest, BadgeListenersHearOnlyRealChanges)
{
    startWith(document(true));
    int changes = 0;
    // Connected after the first answer, so the change made by starting is not counted and the
    // badge already stands at true.
    const kvtest::ScopedConnection listening =
        QObject::connect(&config->betaBadge, &kv::NotifierBase::changed, [&] { ++changes; });
    config->apply(document(true));
    EXPECT_EQ(changes, 0);
    config->apply(document(false));
    EXPECT_EQ(changes, 1);
}

TEST_F(RemoteAppConfigTest, TimerAndForegroundAskAtMostOncePer300sAfterASuccess)
{
    startWith(document(true));
    ASSERT_EQ(service.calls(), 1u);

    // Success at 0 s, then attempts at 100, 200 and 299 s, none of which sends a request. The one
    // at exactly 300 s does.
    advance(100s);
    foreground();
    advance(100s);
    foreground();
    advance(99s);
    fireTimer(); // 299 s after the success
    EXPECT_EQ(service.calls(), 1u);

    advance(1s);
    fireTimer(); // 300 s
    EXPECT_EQ(service.calls(), 2u);
    // The second success has restarted the wait, so coming to the foreground right after it asks
    // nothing.
    foreground();
    EXPECT_EQ(service.calls(), 2u);
}

TEST_F(RemoteAppConfigTest, FailedFetchDoesNotStartTheWait)
{
    startWith(document(true));
    advance(300s);
    // Without an answer the fake service throws, as it would offline.
    service.next.reset();
    fireTimer();
    EXPECT_EQ(service.calls(), 2u);
    EXPECT_TRUE(config->betaBadge.value()); // the failure kept the values

    // Only 1 s after the failed attempt but 301 s after the last success: the wait counts from the
    // success, so this asks again.
    advance(1s);
    foreground();
    EXPECT_EQ(service.calls(), 3u);
}

TEST_F(RemoteAppConfigTest, ForcedRefreshAlwaysAsks)
{
    startWith(document(false));
    // Well inside the 300 s, where an unforced refresh would be skipped.
    advance(10s);
    service.next = document(true);
    auto task = config->refresh(true);
    kv::launch(std::move(task), QStringLiteral("test"));
    kvtest::drainEvents();
    EXPECT_EQ(service.calls(), 2u);
    EXPECT_TRUE(config->betaBadge.value());
}

TEST_F(RemoteAppConfigTest, ConcurrentRefreshesShareOneRequest)
{
    service.hold = true;
    startWith(document(true));
    bool ended = false;
    kv::launch(
        [&]() -> QCoro::Task<> {
            // Even a forced refresh joins the request under way, here the one held since start,
            // and ends only when that one does.
            co_await config->refresh(true);
            ended = true;
        },
        QStringLiteral("test"));
    foreground();
    fireTimer();
    EXPECT_EQ(service.calls(), 1u);
    EXPECT_FALSE(ended);

    service.release();
    EXPECT_TRUE(ended);
    EXPECT_FALSE(config->isFetching());
    EXPECT_TRUE(config->betaBadge.value());
}

TEST_F(RemoteAppConfigTest, RequestCarriesTheWholeMinuteOfTheLocalClock)
{
    startWith(document(true));
    ASSERT_EQ(service.minutes.size(), 1u);
    EXPECT_EQ(service.minutes[0], now.toMSecsSinceEpoch() / 60000);
    // The clock stands at 09:00:30, so the remainder of 30,000 ms shows that the minute is cut off
    // and not rounded up.
    EXPECT_EQ(service.minutes[0] * 60000 + 30000, now.toMSecsSinceEpoch());
}

TEST_F(RemoteAppConfigTest, StartingAgainKeepsOneTimer)
{
    startWith(document(true));
    config->start(prefs);
    kvtest::drainEvents();
    // A second timer would double the periodic attempts, and fireTimer() relies on there being
    // exactly one.
    EXPECT_EQ(timersStarted(), 1u);
}

TEST_F(RemoteAppConfigTest, FetchEndingAfterTheConfigIsGoneTouchesNothing)
{
    service.hold = true;
    startWith(document(true));
    // The request is still waiting when its config is destroyed. On release the coroutine resumes
    // with a valid answer, which would have stored the badge had it been applied.
    config.reset();
    service.release();
    EXPECT_FALSE(prefs.contains(QStringLiteral("qx.remote.beta_badge")));
}

} // namespace
