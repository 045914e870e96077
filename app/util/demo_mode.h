#pragma once
// The process-wide flag of a running demo session and the count of actions it refused.
#include "util/notifier.h"

namespace kv {

class DemoMode {
public:
    static DemoMode& instance();

    // True while a demo session runs; set only by the client's demo calls.
    Notifier<bool> active{false};
    // How many actions the demo session refused (the demo banner shows it).
    Notifier<int> blocked{0};

    void noteBlocked() { blocked.set(blocked.value() + 1); }
};

} // namespace kv
