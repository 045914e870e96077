#pragma once
// Starting coroutines from slots, timers and callbacks.
//
// A QCoro::Task that nobody awaits keeps running: its frame frees itself when the
// coroutine ends (the Task's destructor only marks it detached). What it does with a
// failure, though, is keep the exception in the frame and drop it silently. Every
// coroutine started from outside another coroutine therefore goes through launch(),
// which awaits it, catches whatever it throws and turns that into one log line
// "what: message", so that no exception ever reaches the event loop or goes unseen.
//
// Prefer the callable form when the coroutine is a lambda with captures: the lambda
// object is then kept alive in launch()'s own frame until the coroutine ends, whereas
// `launch([x] () -> QCoro::Task<> {...}(), ...)` would leave the running coroutine
// reading the captures of a destroyed temporary.
//
// Compiler and library pitfalls met with g++ 12 and QCoro 0.8 (each cost a crash):
//  - never `throw co_await f()` nor `if (co_await f())`: await into a named local first;
//  - never pass a braced temporary (`Json{{...}}`, `{a, b}`, `Struct{.x = 1}`) as an
//    argument inside a co_await expression: build it into a named local first;
//  - `co_return member;` moves out of the member: return a copy (`co_return T(member);`).
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <concepts>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace kv {

namespace detail {

void logLaunchFailure(const QString& what, const QString& message);

template <typename T>
QCoro::Task<> awaitGuarded(QCoro::Task<T> task, QString what)
{
    try {
        co_await task;
    } catch (const std::exception& e) {
        logLaunchFailure(what, QString::fromUtf8(e.what()));
    } catch (...) {
        logLaunchFailure(what, QStringLiteral("unknown failure"));
    }
}

template <typename F>
QCoro::Task<> invokeGuarded(F callable, QString what)
{
    try {
        co_await std::invoke(callable);
    } catch (const std::exception& e) {
        logLaunchFailure(what, QString::fromUtf8(e.what()));
    } catch (...) {
        logLaunchFailure(what, QStringLiteral("unknown failure"));
    }
}

template <typename T>
struct IsTask : std::false_type {};
template <typename T>
struct IsTask<QCoro::Task<T>> : std::true_type {};

} // namespace detail

// Runs `task` to its end without anyone awaiting it. `what` names the work in the log
// line written when it fails; it must never hold a secret.
template <typename T>
void launch(QCoro::Task<T> task, QString what)
{
    detail::awaitGuarded(std::move(task), std::move(what));
}

// Calls `callable` (which returns a QCoro::Task) and runs the coroutine to its end;
// the callable, with its captures, lives until then. A failure thrown by the call
// itself is logged the same way.
template <typename F>
requires std::invocable<F&> && detail::IsTask<std::invoke_result_t<F&>>::value void launch(F callable, QString what)
{
    detail::invokeGuarded(std::move(callable), std::move(what));
}

// co_await yieldToEventLoop(): resumes the coroutine from the event loop, after the
// events already queued. Used wherever a step must not run inside its caller's stack.
class yieldToEventLoop {
public:
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const
    {
        // The application object lives as long as the event loop, so the posted call is
        // never dropped with a receiver that went away.
        QCoreApplication* app = QCoreApplication::instance();
        Q_ASSERT(app);
        if (!app) {
            handle.resume();
            return;
        }
        QMetaObject::invokeMethod(
            app, [handle]() { handle.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const noexcept {}
};

// A one-shot gate that a coroutine waits at until someone opens it or a time limit passes.
// Awaiting QTimer::timeout directly is not an option: its private-signal argument reaches
// QCoro's signal awaiter as a null reference (undefined behaviour flagged by UBSan).
// Keep it in a shared_ptr when the opener may outlive the waiter.
class Gate : public QObject {
    Q_OBJECT
public:
    bool isOpen() const { return m_open; }
    // Idempotent; resumes the waiter, if any.
    void open();
    // Returns at once when already open.
    QCoro::Task<void> wait(std::chrono::milliseconds limit);

Q_SIGNALS:
    void opened();

private:
    bool m_open = false;
};

// Awaits `task` for at most `limit`. Answers its value, or nothing when the limit passed
// first; a failure of the task within the limit is thrown on. A task that overruns keeps
// running on its own and its late result is dropped, so it must not refer to anything
// the caller may destroy meanwhile. For steps that wait on something outside the process
// (keyring, host, service) where a hang must become a known outcome.
template <typename T>
QCoro::Task<std::optional<T>> withTimeLimit(QCoro::Task<T> task, std::chrono::milliseconds limit)
{
    struct State {
        std::optional<T> value;
        std::exception_ptr failure;
        bool finished = false;
        Gate gate;
    };
    auto state = std::make_shared<State>();
    launch(
        [state, task = std::move(task)]() mutable -> QCoro::Task<void> {
            try {
                state->value.emplace(co_await std::move(task));
            } catch (...) {
                state->failure = std::current_exception();
            }
            state->finished = true;
            state->gate.open();
        },
        QStringLiteral("time-limited step"));
    co_await state->gate.wait(limit);
    if (!state->finished)
        co_return std::nullopt;
    if (state->failure)
        std::rethrow_exception(state->failure);
    co_return std::move(state->value);
}

// The same for a task without a value: answers whether it finished within `limit`.
QCoro::Task<bool> withTimeLimit(QCoro::Task<void> task, std::chrono::milliseconds limit);

} // namespace kv
