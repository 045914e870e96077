#pragma once
// The flag of a running demo and the count of actions it refused; each session has its own.
#include "util/notifier.h"

namespace kv {

class DemoMode {
public:
    // True while a demo session runs; set only by the client's demo calls.
    Notifier<bool> active{false};
    // How many actions the demo session refused (the demo banner shows it).
    Notifier<int> blocked{0};

    void noteBlocked() { blocked.set(blocked.value() + 1); }
};

} // namespace kv
