#pragma once
// Seconds the system has run (CLOCK_MONOTONIC): a change of the wall clock never moves it.

namespace kv::panel {

double systemUptime();

} // namespace kv::panel
