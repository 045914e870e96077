#include "support/wait.h"

#include <QTimer>

#include <cstdio>

namespace kvtest {

namespace {
// The longest the loop sleeps before it looks at the condition again.
constexpr int kRecheckMs = 2;
} // namespace

bool runUntil(const std::function<bool()>& done, int timeoutMs, const char* file, unsigned line)
{
    QDeadlineTimer deadline(timeoutMs);
    // Processing events without waiting for them spins a core, and on a loaded machine that
    // core is taken from the test service's threads the test is waiting for. The loop waits for
    // the next event instead; this timer is the one that always comes.
    QTimer recheck;
    recheck.setTimerType(Qt::PreciseTimer);
    recheck.start(kRecheckMs);
    while (!done()) {
        if (deadline.hasExpired()) {
            if (timeoutMs >= kWaitCapMs)
                std::fprintf(stderr, "wait gave up after %d ms at %s:%u\n", timeoutMs, file, line);
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

void drainEvents()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace kvtest
