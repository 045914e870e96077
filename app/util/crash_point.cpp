#include "util/crash_point.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

namespace kv {

void crashPoint(const char* name)
{
    // Read once: the variable belongs to the process's start.
    static const std::string armed = [] {
        const char* value = std::getenv("KV_CRASH_AT");
        return std::string(value ? value : "");
    }();
    if (!armed.empty() && armed == name)
        std::raise(SIGKILL);
}

} // namespace kv
