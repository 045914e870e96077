#pragma once
// Time for the offline layer's tests: a clock and a sleep that move only when the test says
// so. Coroutines that sleep are resumed by advance(), in the order of their due times, each
// with the work it starts run before the next one wakes.
//
//     kvtest::ManualTime time;
//     kv::OfflineTime offline{time.clock(), time.sleeper()};
//     ...
//     time.advance(std::chrono::seconds(5)); // wakes every sleep due within 5 s
#include <QDateTime>

#include <algorithm>
#include <chrono>
#include <coroutine>
#include <cstdint>
#include <vector>

#include <qcoro/qcorotask.h>

#include "support/wait.h"
#include "util/clock.h"

namespace kvtest {

class ManualTime {
public:
    explicit ManualTime(QDateTime start = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC)) : now(start) {}
    ~ManualTime()
    {
        // Sleepers left when the test ends are never resumed: their frames belong to tasks
        // the test tears down itself.
        m_waiters.clear();
    }
    ManualTime(const ManualTime&) = delete;
    ManualTime& operator=(const ManualTime&) = delete;

    kv::Now clock()
    {
        return [this] { return now; };
    }

    kv::SleepFor sleeper()
    {
        return [this](std::chrono::milliseconds delay) -> QCoro::Task<void> { co_await Sleep{this, delay}; };
    }

    // Moves time forward by `by`, waking each sleep that falls due on the way.
    void advance(std::chrono::milliseconds by)
    {
        const QDateTime end = now.addMSecs(by.count());
        while (true) {
            drainEvents();
            auto next = std::min_element(m_waiters.begin(), m_waiters.end(), [](const Waiter& a, const Waiter& b) {
                return a.due != b.due ? a.due < b.due : a.order < b.order;
            });
            if (next == m_waiters.end() || next->due > end)
                break;
            const Waiter waking = *next;
            m_waiters.erase(next);
            if (waking.due > now)
                now = waking.due;
            waking.handle.resume();
        }
        now = std::max(now, end);
        drainEvents();
    }

    // Wakes every sleep due by the time the next one falls due, once.
    void advanceToNextSleep()
    {
        if (m_waiters.empty())
            return;
        const auto next = std::min_element(m_waiters.begin(), m_waiters.end(),
                                           [](const Waiter& a, const Waiter& b) { return a.due < b.due; });
        advance(std::chrono::milliseconds(std::max<qint64>(0, now.msecsTo(next->due))));
    }

    int sleeping() const { return static_cast<int>(m_waiters.size()); }

    QDateTime now;
    // Every delay asked for, in order.
    std::vector<std::chrono::milliseconds> asked;

private:
    struct Waiter {
        QDateTime due;
        std::uint64_t order = 0;
        std::coroutine_handle<> handle;
    };

    struct Sleep {
        ManualTime* time;
        std::chrono::milliseconds delay;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle)
        {
            time->asked.push_back(delay);
            time->m_waiters.push_back(Waiter{time->now.addMSecs(delay.count()), time->m_order++, handle});
        }
        void await_resume() const noexcept {}
    };

    std::vector<Waiter> m_waiters;
    std::uint64_t m_order = 0;
};

} // namespace kvtest
