/*
 * Qt-backed clock, ticker, debounce and coroutine wait. Each factory call makes a new, independent
 * timer, which needs a running event loop in its thread to fire.
 */
#include "util/clock.h"

#include <qcoro/qcorotimer.h>

namespace kv {

QDateTime nowFrom(const Now& now) { return now ? now() : QDateTime::currentDateTime(); }

QtTicker::QtTicker(QObject* parent) : Ticker(parent) { connect(&m_timer, &QTimer::timeout, this, &Ticker::tick); }

void QtTicker::start(std::chrono::milliseconds interval) { m_timer.start(interval); }

QtDebounceTimer::QtDebounceTimer()
{
    m_timer.setSingleShot(true);
    // Capturing this is sound because m_timer is a member: the connection ends with the object.
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        // Taken out first: the call may start the timer again.
        auto fire = std::move(m_fire);
        // Cleared before the call, not after it, or a callback set by a restart inside fire would
        // be wiped.
        m_fire = nullptr;
        if (fire)
            fire();
    });
}

void QtDebounceTimer::start(std::chrono::milliseconds delay, std::function<void()> fire)
{
    m_fire = std::move(fire);
    m_timer.start(delay);
}

void QtDebounceTimer::cancel()
{
    m_timer.stop();
    m_fire = nullptr;
}

TickerFactory qtTickers()
{
    return [] { return std::make_unique<QtTicker>(); };
}

SleepFor qtSleep()
{
    return [](std::chrono::milliseconds duration) -> QCoro::Task<void> { co_await QCoro::sleepFor(duration); };
}

DebounceFactory qtDebounces()
{
    return [] { return std::make_unique<QtDebounceTimer>(); };
}

} // namespace kv
