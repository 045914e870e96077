// launch(): coroutines started from slots and callbacks run to their end, are freed,
// and their failures become one log line instead of vanishing or crossing the loop.
#include <gtest/gtest.h>

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <memory>
#include <stdexcept>

#include "support/wait.h"
#include "util/async.h"

namespace {

// Lives in a coroutine frame; counts its destruction.
struct Probe {
    explicit Probe(int* destroyed) : m_destroyed(destroyed) {}
    // Copying is ruled out so that one count stands for exactly one object.
    Probe(const Probe&) = delete;
    ~Probe() { ++*m_destroyed; }
    int* m_destroyed;
};

// Collects the warnings written while it exists.
class LogCapture {
public:
    // The handler is a plain function pointer, so its lambda cannot capture this object and has to
    // write to a static list. The list outlives each capture, hence the clearing here. Two
    // captures alive at once would share and clear the same lines.
    LogCapture()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { s_lines.append(text); });
    }
    // The previous handler goes back in place even when an ASSERT leaves the test early.
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    const QStringList& lines() const { return s_lines; }

private:
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

QCoro::Task<> throwAfterSuspending(bool* resumed)
{
    co_await kv::yieldToEventLoop();
    *resumed = true;
    throw std::runtime_error("the reply was not JSON");
}

// The unreachable co_return makes this a coroutine. Without it the function would throw at the
// call itself, before launch() had a task to run.
QCoro::Task<> throwAtOnce()
{
    throw std::runtime_error("refused before the first step");
    co_return;
}

// An int does not derive from std::exception and has no what() text, which is why the expected
// line ends in "unknown failure". The task also has a value type, unlike the two above.
QCoro::Task<int> throwSomethingElse()
{
    co_await kv::yieldToEventLoop();
    throw 42;
}

// The probe is a local of the coroutine and lives across both suspensions, so its destruction
// marks the end of the body. Both pointers must outlive the run.
QCoro::Task<> runWithProbe(int* destroyed, bool* finished)
{
    Probe probe(destroyed);
    co_await kv::yieldToEventLoop();
    co_await kv::yieldToEventLoop();
    *finished = true;
}

} // namespace

TEST(Launch, FailuresBecomeOneLogLine)
{
    LogCapture log;
    bool resumed = false;
    kv::launch(throwAfterSuspending(&resumed), QStringLiteral("documents refresh"));
    kv::launch(throwAtOnce(), QStringLiteral("first step"));
    kv::launch(throwSomethingElse(), QStringLiteral("odd failure"));

    ASSERT_TRUE(kvtest::runUntil([&] { return log.lines().size() == 3; }));
    EXPECT_TRUE(resumed);
    // The lines follow the order of failure, not of launch. The second coroutine fails before it
    // suspends, so it logs first; the other two suspend once and fail in the order they were
    // launched.
    EXPECT_EQ(log.lines().at(0), QStringLiteral("first step: refused before the first step"));
    EXPECT_EQ(log.lines().at(1), QStringLiteral("documents refresh: the reply was not JSON"));
    EXPECT_EQ(log.lines().at(2), QStringLiteral("odd failure: unknown failure"));
}

TEST(Launch, RunsToTheEndAndFreesTheFrame)
{
    int destroyed = 0;
    bool finished = false;
    kv::launch(runWithProbe(&destroyed, &finished), QStringLiteral("probe"));
    // launch() returned at the first yield, so neither the flag nor the destruction count may have
    // moved yet.
    EXPECT_FALSE(finished);
    EXPECT_EQ(destroyed, 0);
    ASSERT_TRUE(kvtest::runUntil([&] { return finished; }));
    // No extra drain is needed: the flag is set and the probe destroyed in the same resumption,
    // before the waiting loop can look at the flag again.
    EXPECT_EQ(destroyed, 1);
}

TEST(Launch, CallableKeepsItsCapturesUntilTheEnd)
{
    int destroyed = 0;
    QString seen;
    {
        // The block's own share ends at its closing brace. From then on only the captured copy can
        // keep the probe alive.
        auto probe = std::make_shared<Probe>(&destroyed);
        const QString text = QStringLiteral("captured");
        kv::launch(
            [probe, text, &seen]() -> QCoro::Task<> {
                co_await kv::yieldToEventLoop();
                seen = text; // read after the caller's scope (and the lambda temporary) ended
            },
            QStringLiteral("capture"));
    }
    // Zero here means that the callable, and not only the coroutine frame, was kept: a lambda
    // coroutine reaches its captures through the closure object, which would dangle if the
    // temporary were gone.
    EXPECT_EQ(destroyed, 0);
    ASSERT_TRUE(kvtest::runUntil([&] { return !seen.isEmpty(); }));
    EXPECT_EQ(seen, QStringLiteral("captured"));
    // The text is set inside the coroutine, before its captures are released, so the loop gets
    // another turn before the count is checked.
    kvtest::drainEvents();
    EXPECT_EQ(destroyed, 1);
}

TEST(Launch, CallableThatThrowsWhenCalledIsLogged)
{
    LogCapture log;
    // This lambda has no co_ keyword, so the exception leaves the call itself and no task exists
    // to carry it. launch() has to cover the call as well as the awaiting.
    kv::launch([]() -> QCoro::Task<> { throw std::logic_error("bad set-up"); }, QStringLiteral("set-up"));
    ASSERT_TRUE(kvtest::runUntil([&] { return !log.lines().isEmpty(); }));
    EXPECT_EQ(log.lines().first(), QStringLiteral("set-up: bad set-up"));
}

// What launch() builds on: a QCoro task nobody awaits keeps running, frees itself at its
// end, and silently drops a failure (hence launch()).
TEST(Launch, UnawaitedQCoroTaskRunsAndDropsItsFailureSilently)
{
    LogCapture log;
    int destroyed = 0;
    bool finished = false;
    runWithProbe(&destroyed, &finished); // the Task is discarded at once
    ASSERT_TRUE(kvtest::runUntil([&] { return finished; }));
    EXPECT_EQ(destroyed, 1);

    bool resumed = false;
    throwAfterSuspending(&resumed);
    ASSERT_TRUE(kvtest::runUntil([&] { return resumed; }));
    // The flag is set just before the throw. Draining gives a log line the chance to appear, so
    // the empty list means something.
    kvtest::drainEvents();
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST(Launch, ViewDestroyedWhileAwaitingIsLeftAlone)
{
    auto* view = new QObject();
    view->setObjectName(QStringLiteral("before"));
    bool finished = false;
    bool touchedAfter = false;
    kv::launch(
        [guard = QPointer<QObject>(view), &finished, &touchedAfter]() -> QCoro::Task<> {
            co_await kv::yieldToEventLoop();
            if (guard) {
                guard->setObjectName(QStringLiteral("after"));
                touchedAfter = true;
            }
            finished = true;
        },
        QStringLiteral("view work"));
    // The coroutine is suspended at its yield at this point, and the loop has not run since the
    // launch, so the view is gone before the body resumes.
    delete view;
    ASSERT_TRUE(kvtest::runUntil([&] { return finished; }));
    EXPECT_FALSE(touchedAfter);
}

TEST(YieldToEventLoop, ResumesAfterEventsAlreadyQueued)
{
    QStringList order;
    // This event is posted before the launch, so it stands ahead of the coroutine's resumption in
    // the queue. The coroutine itself runs at once up to its yield, which puts "started" before
    // "caller continues".
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { order << QStringLiteral("queued first"); }, Qt::QueuedConnection);
    kv::launch(
        [&order]() -> QCoro::Task<> {
            order << QStringLiteral("started");
            co_await kv::yieldToEventLoop();
            order << QStringLiteral("resumed");
        },
        QStringLiteral("order"));
    order << QStringLiteral("caller continues");
    ASSERT_TRUE(kvtest::runUntil([&] { return order.size() == 4; }));
    EXPECT_EQ(order, (QStringList{QStringLiteral("started"), QStringLiteral("caller continues"),
                                  QStringLiteral("queued first"), QStringLiteral("resumed")}));
}

// A step that waits on the outside world: its value within the limit, nothing past it (the
// late answer dropped), and a failure within the limit thrown on.
TEST(WithTimeLimit, ValueFailureOrNothing)
{
    auto gate = std::make_shared<kv::Gate>();
    // The gate is a parameter and not a capture, so it is copied into the coroutine frame. Its own
    // limit of an hour keeps the inner wait from ending before the limits tried below.
    auto answerWhenOpened = [](std::shared_ptr<kv::Gate> g, bool fail) -> QCoro::Task<int> {
        co_await g->wait(std::chrono::hours(1));
        if (fail)
            throw std::runtime_error("refused");
        co_return 7;
    };

    // The outer optional tells whether the coroutine has stored a result, the inner one what the
    // result was. After a timeout got.has_value() is true while *got is std::nullopt.
    std::optional<std::optional<int>> got;
    kv::launch(
        [&]() -> QCoro::Task<void> {
            got = co_await kv::withTimeLimit(answerWhenOpened(gate, false), std::chrono::hours(1));
        },
        QStringLiteral("test"));
    gate->open();
    ASSERT_TRUE(kvtest::runUntil([&] { return got.has_value(); }));
    EXPECT_EQ(*got, std::optional<int>(7));

    auto never = std::make_shared<kv::Gate>();
    // Clears the outer level; otherwise the next wait would end at once on the 7 of the first
    // part.
    got.reset();
    kv::launch(
        [&]() -> QCoro::Task<void> {
            got = co_await kv::withTimeLimit(answerWhenOpened(never, false), std::chrono::milliseconds(10));
        },
        QStringLiteral("test"));
    ASSERT_TRUE(kvtest::runUntil([&] { return got.has_value(); }));
    EXPECT_EQ(*got, std::nullopt);
    never->open(); // the late answer goes nowhere

    auto refusing = std::make_shared<kv::Gate>();
    bool threw = false;
    bool done = false;
    kv::launch(
        [&]() -> QCoro::Task<void> {
            try {
                co_await kv::withTimeLimit(answerWhenOpened(refusing, true), std::chrono::hours(1));
            } catch (const std::runtime_error&) {
                threw = true;
            }
            // Set on both paths, so a failure that was swallowed shows up as a failed check on
            // threw and not as a wait that runs out.
            done = true;
        },
        QStringLiteral("test"));
    refusing->open();
    ASSERT_TRUE(kvtest::runUntil([&] { return done; }));
    EXPECT_TRUE(threw);

    // Starts as true so that the false checked below can only come from the await. A task without
    // a value answers with a bool here, false once the limit has passed.
    bool finished = true;
    done = false;
    auto stuck = std::make_shared<kv::Gate>();
    kv::launch(
        [&]() -> QCoro::Task<void> {
            auto wait = [](std::shared_ptr<kv::Gate> g) -> QCoro::Task<void> {
                co_await g->wait(std::chrono::hours(1));
            };
            finished = co_await kv::withTimeLimit(wait(stuck), std::chrono::milliseconds(10));
            done = true;
        },
        QStringLiteral("test"));
    ASSERT_TRUE(kvtest::runUntil([&] { return done; }));
    EXPECT_FALSE(finished);
    // Opening the gate ends the inner wait now and not after its hour.
    stuck->open();
}
