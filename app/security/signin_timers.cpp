/*
 * Backs the ticker and sleep seams with real time: QTimer timeouts are passed on as the ticker's
 * tick(), and waits use QCoro's sleep.
 */
#include "security/signin_timers.h"

#include <qcoro/qcorotimer.h>

namespace kv {

QtTicker::QtTicker(QObject* parent) : Ticker(parent)
{
    connect(&m_timer, &QTimer::timeout, this, &Ticker::tick);
}

void QtTicker::start(std::chrono::milliseconds interval)
{
    m_timer.start(interval);
}

TickerFactory qtTickers()
{
    return [] { return std::make_unique<QtTicker>(); };
}

SleepFor qtSleep()
{
    return [](std::chrono::milliseconds duration) -> QCoro::Task<void> { co_await QCoro::sleepFor(duration); };
}

} // namespace kv
