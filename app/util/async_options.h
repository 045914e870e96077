#pragma once
// The debounced runner behind every searching lookup field. Each keystroke hands it a fetch;
// the fetch starts once the text has been quiet for the debounce, and every later request
// (or a reset) makes an earlier one stale: a stale answer changes nothing, neither the options
// nor the callbacks, so an overtaken search can never overwrite the newer one's list.
//
// Callback form rather than a future: the field only cares about the answer of the request
// that is still current, and a superseded request has nothing to tell it.
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "util/async.h"

namespace kv {

template <typename T>
class AsyncOptions {
public:
    using Fetch = std::function<QCoro::Task<std::vector<T>>()>;
    using Deliver = std::function<void(const std::vector<T>&)>;
    struct Hooks {
        std::function<void()> onDone;                    // after success or failure, current only
        std::function<void(std::exception_ptr)> onError; // current only, before onDone
    };

    explicit AsyncOptions(std::chrono::milliseconds debounce = std::chrono::milliseconds(250))
        : m_state(std::make_shared<State>())
    {
        m_state->timer.setSingleShot(true);
        m_state->timer.setInterval(debounce);
    }
    ~AsyncOptions() { reset(); }
    AsyncOptions(const AsyncOptions&) = delete;
    AsyncOptions& operator=(const AsyncOptions&) = delete;

    void setDebounce(std::chrono::milliseconds d) { m_state->timer.setInterval(d); }

    // `fetch` must not be a coroutine lambda with captures: it should call a coroutine
    // function that takes its inputs by value, so the running fetch owns what it reads.
    void run(Fetch fetch, Deliver deliver, Hooks hooks = {})
    {
        State& s = *m_state;
        s.timer.stop();
        QObject::disconnect(s.fire);
        const int generation = ++s.generation;
        std::weak_ptr<State> weak = m_state;
        s.fire = QObject::connect(&s.timer, &QTimer::timeout, &s.timer,
                                  [weak, generation, fetch = std::move(fetch), deliver = std::move(deliver),
                                   hooks = std::move(hooks)]() { start(weak, generation, fetch, deliver, hooks); });
        s.timer.start();
    }

    // Drops the waiting request and every answer still under way, and forgets the options.
    void reset()
    {
        State& s = *m_state;
        s.timer.stop();
        QObject::disconnect(s.fire);
        ++s.generation;
        s.last.clear();
    }

    int generation() const { return m_state->generation; }
    const std::vector<T>& lastOptions() const { return m_state->last; }
    bool isWaiting() const { return m_state->timer.isActive(); }

private:
    struct State {
        QTimer timer;
        QMetaObject::Connection fire;
        int generation = 0;
        std::vector<T> last;
    };

    static void start(std::weak_ptr<State> weak, int generation, Fetch fetch, Deliver deliver, Hooks hooks)
    {
        launch(
            [weak, generation, fetch, deliver, hooks]() -> QCoro::Task<void> {
                std::vector<T> result;
                std::exception_ptr failure;
                try {
                    result = co_await fetch();
                } catch (...) {
                    failure = std::current_exception();
                }
                const auto state = weak.lock();
                if (!state || state->generation != generation)
                    co_return; // overtaken, reset or the field is gone
                if (failure) {
                    if (hooks.onError)
                        hooks.onError(failure);
                } else {
                    state->last = std::move(result);
                }
                if (hooks.onDone)
                    hooks.onDone();
                // The callbacks above may have started a newer request.
                if (deliver && state->generation == generation)
                    deliver(std::vector<T>(state->last));
            },
            QStringLiteral("lookup options"));
    }

    std::shared_ptr<State> m_state;
};

} // namespace kv
