#pragma once
// Runs asynchronous steps one after the other: a coroutine awaits `acquire()` and calls
// `release()` when done; the next waiter resumes from the event loop, never inside release().
#include <QTimer>

#include <coroutine>
#include <deque>

namespace kv {

class AsyncQueue {
public:
    struct Awaiter {
        AsyncQueue* queue;
        bool await_ready() noexcept
        {
            if (queue->m_busy)
                return false;
            queue->m_busy = true;
            return true;
        }
        void await_suspend(std::coroutine_handle<> h) { queue->m_waiters.push_back(h); }
        void await_resume() noexcept {}
    };

    Awaiter acquire() { return Awaiter{this}; }

    // Hands the turn to the next waiter (which then holds it) or frees the queue.
    void release()
    {
        if (m_waiters.empty()) {
            m_busy = false;
            return;
        }
        auto next = m_waiters.front();
        m_waiters.pop_front();
        QTimer::singleShot(0, [next]() { next.resume(); });
    }

    bool busy() const { return m_busy; }

private:
    bool m_busy = false;
    std::deque<std::coroutine_handle<>> m_waiters;
};

} // namespace kv
