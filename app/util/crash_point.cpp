#include "util/crash_point.h"

#include <csignal>
#include <cstdlib>
#include <cstring>

namespace kv {

void crashPoint(const char* name)
{
    // Read each time: a test sets the variable in the child it starts, never in itself.
    const char* at = std::getenv("KV_CRASH_AT");
    if (at == nullptr || name == nullptr || std::strcmp(at, name) != 0)
        return;
    std::raise(SIGKILL);
}

} // namespace kv
