#pragma once
// Helpers that let a test drive Qt's event loop without sleeping for real time.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <functional>

namespace kvtest {

// Processes events until `done` holds or `timeoutMs` passes; answers whether it held.
bool runUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// Processes the events that are already queued (posted calls, zero-delay timers).
void drainEvents();

} // namespace kvtest
