#pragma once
// Locks the phone layout again when it comes back after a stay in the background longer than the
// account's delay, and lays the privacy cover over it while it is out of the foreground. It
// locks nothing itself: it raises the relock counter, which the lock gate follows.
#include <QObject>

#include <chrono>

#include "mobile/logic/app_lifecycle.h"
#include "mobile/logic/mobile_lock.h"

namespace kv {

class MobileSecurity;

// Whether a stay of `elapsed` in the background locks under `delaySeconds` (-1: never).
bool shouldLock(int delaySeconds, std::chrono::milliseconds elapsed);

class AutoLockObserver : public QObject {
    Q_OBJECT
public:
    AutoLockObserver(MobileSecurity& security, MonotonicNow monotonic, QObject* parent = nullptr);

    // Follows `lifecycle` from now on (once: a second start does nothing) and applies the
    // hiding choice.
    void start(LifecycleSource& lifecycle);
    bool started() const { return m_started; }
    void handle(AppLifecycle state);

Q_SIGNALS:
    // A return from the background has been judged (tests wait for it).
    void judged(bool locked);

private:
    QCoro::Task<void> maybeLock(std::chrono::milliseconds elapsed);

    MobileSecurity& m_security;
    MonotonicNow m_monotonic;
    bool m_started = false;
    std::optional<std::chrono::milliseconds> m_leftAt; // the stopwatch: running while set
};

} // namespace kv
