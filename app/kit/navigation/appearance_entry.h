#pragma once
// The way to the appearance settings from any screen (the theme button's "more" row), found by
// type in the registry: the help provides it. The page in turn carries two blocks other features
// own, found the same way: the user's time zone (compliance) and the remembered save folder
// (the exports).
#include <functional>

class QWidget;

namespace kv {

class Session;

struct AppearanceEntry {
    std::function<void(QWidget* context)> show;
};

// The signed-in user's time zone, as a tile that reads and writes it.
struct TimeZoneTileEntry {
    std::function<QWidget*(Session& session, QWidget* parent)> make;
};

// The folder exports are saved to, with its reveal and change buttons.
struct SaveFolderEntry {
    std::function<QWidget*(QWidget* parent)> make;
};

} // namespace kv
