#include "util/crash_point.h"

#include <csignal>
#include <cstdlib>
#include <cstring>

namespace kv {

void crashPoint(const char* name)
{
    // Read once: the crash tests set it before the program starts.
    static const char* const target = std::getenv("KV_CRASH_AT");
    if (target && name && std::strcmp(target, name) == 0)
        std::raise(SIGKILL);
}

} // namespace kv
