/*
 * Builds one DemoMode on first use and returns it thereafter.
 */
#include "util/demo_mode.h"

namespace kv {

DemoMode& DemoMode::instance()
{
    static DemoMode mode;
    return mode;
}

} // namespace kv
