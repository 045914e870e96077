#pragma once
// Marks a widget as a place the guided tour may point at, by an id. Several widgets may carry
// one id (a screen being replaced and its successor): the one marked last that is still shown in
// its window wins. A widget hidden with its page (a tab not on show) is not found, so the tour
// falls back on what it names next.
#include <QString>

class QWidget;

namespace kv {

void setTourAnchor(QWidget* widget, const QString& id);
// The anchor shown in `window` under `id` marked last; null when none is.
QWidget* findTourAnchor(const QWidget* window, const QString& id);

} // namespace kv
