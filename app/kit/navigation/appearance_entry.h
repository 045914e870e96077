#pragma once
// The way to the appearance settings from any screen (the theme button's "more" row), found by
// type in the registry: the help provides it.
#include <functional>

class QWidget;

namespace kv {

struct AppearanceEntry {
    std::function<void(QWidget* context)> show;
};

} // namespace kv
