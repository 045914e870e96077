/*
 * Joins the monotonic clock's two parts: 12 s and 500,000,000 ns give 12.5.
 */
#include "panel/services/uptime_clock.h"

#include <time.h>

namespace kv::panel {

double systemUptime()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace kv::panel
