/*
 * Turns lifecycle reports into a privacy cover and, after a return, into a decision whether to ask
 * for a relock. Going out of sight stamps a monotonic time; the return reads and clears it and
 * hands the elapsed time to a coroutine, which reads the lock's state and delay before it judges.
 * The verdict goes out as a signal whether or not it locks.
 */
#include "mobile/logic/auto_lock.h"

#include <QPointer>

#include "mobile/logic/mobile_security.h"
#include "util/async.h"

namespace kv {

bool shouldLock(int delaySeconds, std::chrono::milliseconds elapsed)
{
    // Must come before the comparison: a delay of -1 would give -1000 ms, which any stay exceeds.
    // With 60, a stay of 59999 ms does not lock and 60000 does; 0 locks on each return.
    if (delaySeconds == MobileSecurity::kOnlyAtStart)
        return false;
    return elapsed.count() >= qint64(delaySeconds) * 1000;
}

AutoLockObserver::AutoLockObserver(MobileSecurity& security, MonotonicNow monotonic, QObject* parent)
    : QObject(parent), m_security(security), m_monotonic(monotonic ? std::move(monotonic) : steadyClock())
{}

void AutoLockObserver::start(LifecycleSource& lifecycle)
{
    if (m_started)
        return;
    m_started = true;
    connect(&lifecycle, &LifecycleSource::changed, this, &AutoLockObserver::handle);
    launch(m_security.applyPrivacy(), QStringLiteral("privacy choice"));
}

void AutoLockObserver::handle(AppLifecycle state)
{
    switch (state) {
    case AppLifecycle::inactive:
        if (m_security.hideChoice())
            m_security.privacyCover().set(true);
        break;
    case AppLifecycle::hidden:
    case AppLifecycle::paused:
        if (m_security.hideChoice())
            m_security.privacyCover().set(true);
        // Hidden and paused can follow each other: the first stamp is kept, so the whole stay
        // counts.
        if (!m_leftAt)
            m_leftAt = m_monotonic();
        break;
    case AppLifecycle::resumed: {
        m_security.privacyCover().set(false);
        if (m_leftAt) {
            const std::chrono::milliseconds elapsed = m_monotonic() - *m_leftAt;
            m_leftAt.reset();
            launch(maybeLock(elapsed), QStringLiteral("auto-lock"));
        }
        break;
    }
    case AppLifecycle::detached:
        break;
    }
}

QCoro::Task<void> AutoLockObserver::maybeLock(std::chrono::milliseconds elapsed)
{
    // The observer may be destroyed during either wait, so this is checked after each before a
    // member is touched.
    QPointer<AutoLockObserver> self(this);
    const LockState state = co_await m_security.lock().state();
    if (!self)
        co_return;
    if (state != LockState::on) {
        Q_EMIT judged(false);
        co_return;
    }
    const int delay = co_await m_security.lockDelay();
    if (!self)
        co_return;
    const bool lock = shouldLock(delay, elapsed);
    if (lock)
        m_security.requestRelock();
    Q_EMIT judged(lock);
}

} // namespace kv
