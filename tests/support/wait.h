#pragma once
// Helpers that let a test drive Qt's event loop without sleeping for real time.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <functional>

namespace kvtest {

// How long a wait may last before the test gives up on it. It only ends a hang: a wait that
// holds returns as soon as it holds, so a busy or slow machine costs time, never a failure.
inline constexpr int kWaitCapMs = 60000;

// Processes events until `done` holds or `timeoutMs` passes; answers whether it held. The
// thread sleeps while nothing happens (waking every few milliseconds for conditions that
// other threads change, such as the test service's request log) instead of spinning. A wait
// that reaches the cap names its place on stderr: it cost a minute and hid what it waited for.
// (The caller's place comes from the compiler's builtins: the fuzzing build's clang has no
// std::source_location over this standard library.)
bool runUntil(const std::function<bool()>& done, int timeoutMs = kWaitCapMs, const char* file = __builtin_FILE(),
              unsigned line = __builtin_LINE());

// Processes the events that are already queued (posted calls, zero-delay timers).
void drainEvents();

} // namespace kvtest
