#pragma once
// The line icons of the dossier list, its firm bar and its menus, drawn with the painter on a
// 24-unit grid so they take any role colour and stay sharp at every scale.
#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace kv {

enum class ListIcon {
    folder, building, settings, expand, team, transfers, integrations, compliance, fidu, calendar, qrCode, add,
    search, clear, receipt, chevronRight, open, documents, bank, percent, checklist, calendarAdd, copy, edit, more,
    check
};

void paintListIcon(QPainter& painter, const QRectF& box, ListIcon icon, const QColor& colour);
// The icon as a QIcon of `size` logical pixels (sharp on high-density screens too).
QIcon listIcon(ListIcon icon, const QColor& colour, int size = 20);

} // namespace kv
