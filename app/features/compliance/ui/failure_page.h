#pragma once
// The page a compliance screen shows in place of its content when a load failed: the kit's
// failure notice with its retry, put anew on each failure.
#include <QString>

#include <functional>

class QWidget;

namespace kv {

// Puts the failure notice of `message` on `page` (which has a layout), in place of what it held.
void showFailureOn(QWidget* page, const QString& message, std::function<void()> retry);

} // namespace kv
