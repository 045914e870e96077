#pragma once
// The dock's small line icons, drawn with the painter so they take any role colour and stay
// sharp at every scale.
#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace kv {

enum class DockIcon { webAsset, factCheck, receipt, swapArrows, person, pointOfSale, stickyNote, close, minimize, editNote };

// The chip icon of a sheet kind; unknown kinds get the sticky note.
DockIcon dockIconForKind(const QString& kind);

void paintDockIcon(QPainter& painter, const QRectF& box, DockIcon icon, const QColor& color);

} // namespace kv
