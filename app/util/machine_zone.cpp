#include "util/machine_zone.h"

#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace kv {

void readMachineZoneOnce()
{
    if (std::getenv("TZ") != nullptr)
        return;
    // Qt reads this very value as "the system's zone" and finds its name through the link.
    if (::access("/etc/localtime", R_OK) != 0)
        return;
    ::setenv("TZ", ":/etc/localtime", 0);
    ::tzset();
}

} // namespace kv
