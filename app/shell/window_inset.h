#pragma once
// The room the top of a screen leaves for the window's title bar, and whether this copy
// came from an app store. On Linux the window manager draws the title bar outside the
// window, so the inset is 0 in every state; no installation channel here is a store.
#include <QVariant>

#include "util/notifier.h"

namespace kv {

class WindowInset {
public:
    static WindowInset& instance();

    // Points to leave free at the top of a screen.
    Notifier<int> inset{0};

    // A "state" message of the window channel ({"fullScreen", "titlebarHeight"}); whatever
    // it says, a decorated Linux window keeps its title bar outside the content.
    void apply(const QVariant& state);
};

// Whether the running copy was installed from a store; evaluated once per run.
bool installedFromStore();

} // namespace kv
