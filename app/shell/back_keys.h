#pragma once
// The ways a page is left besides its own back arrow: Escape (the "close" shortcut), Alt+Left
// and the mouse's back button, pressed anywhere in the page. Every page that stands for a
// screen not there yet takes them from here, so none of them ignores one of the three.
#include <functional>

class QWidget;

namespace kv {

// `leave` runs for each of the three while `page` lives and no other route covers it.
void leaveOnBackKeys(QWidget* page, std::function<void()> leave);

} // namespace kv
