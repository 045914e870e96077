#pragma once
// The way to the help panel's home page from a screen outside the help (the phone layout's
// settings), found by type in the registry: the help provides it.
#include <functional>

class QWidget;

namespace kv {

struct HelpHomeEntry {
    // Opens the help of the window `context` lies in on its home page.
    std::function<void(QWidget* context)> open;
};

} // namespace kv
