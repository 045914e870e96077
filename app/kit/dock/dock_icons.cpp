/*
 * Picks an icon for a sheet kind and draws it as strokes in the units of an IconGrid laid over the
 * target box. The strokes of all icons lie between 3 and 22 on both axes, so a new icon should
 * keep to that range to match the others in size.
 */
#include "kit/dock/dock_icons.h"

#include <QPainter>
#include <QPainterPath>

#include "kit/dock/docked_sheet.h"
#include "kit/icons/painted_icon.h"

namespace kv {

DockIcon dockIconForKind(const QString& kind)
{
    if (kind == SheetKind::importReview())
        return DockIcon::factCheck;
    if (kind == SheetKind::invoiceEntry())
        return DockIcon::receipt;
    if (kind == SheetKind::miscEntry())
        return DockIcon::swapArrows;
    if (kind == SheetKind::thirdParty())
        return DockIcon::person;
    if (kind == SheetKind::customerInvoice())
        return DockIcon::pointOfSale;
    // An empty kind ends here too, so a caller gets a drawable icon for any string.
    return DockIcon::stickyNote;
}

void paintDockIcon(QPainter& p, const QRectF& box, DockIcon icon, const QColor& color)
{
    IconGrid grid(p, box, color, 2.0);
    // There is no default case, so a compiler that warns about unhandled enum values can point to
    // an icon added without a drawing.
    switch (icon) {
    case DockIcon::webAsset:
        p.drawRoundedRect(QRectF(3, 4, 18, 16), 2, 2);
        p.drawLine(QPointF(3, 8.5), QPointF(21, 8.5));
        break;
    case DockIcon::factCheck:
        p.drawRoundedRect(QRectF(3, 4, 18, 16), 2, 2);
        p.drawLine(QPointF(6.5, 9), QPointF(11, 9));
        p.drawLine(QPointF(6.5, 14), QPointF(11, 14));
        // The tick fills the right half, beside the two text rows that end at x = 11.
        p.drawPolyline(QPolygonF({QPointF(13.5, 12.5), QPointF(15.5, 14.5), QPointF(18.5, 10.5)}));
        break;
    case DockIcon::receipt: {
        QPainterPath path;
        path.moveTo(5, 3);
        path.lineTo(19, 3);
        path.lineTo(19, 21);
        // The torn lower edge: going left in six nearly equal steps, y alternates between 19.5 and
        // 21, and closeSubpath() draws the left side.
        path.lineTo(16.7, 19.5);
        path.lineTo(14.3, 21);
        path.lineTo(12, 19.5);
        path.lineTo(9.7, 21);
        path.lineTo(7.3, 19.5);
        path.lineTo(5, 21);
        path.closeSubpath();
        p.drawPath(path);
        p.drawLine(QPointF(8.5, 8), QPointF(15.5, 8));
        p.drawLine(QPointF(8.5, 12), QPointF(15.5, 12));
        break;
    }
    case DockIcon::swapArrows:
        p.drawLine(QPointF(4, 8), QPointF(19, 8));
        // Each arrow head is one polyline through the tip of its shaft, reaching 3.5 units back
        // and 3.5 to either side.
        p.drawPolyline(QPolygonF({QPointF(15.5, 4.5), QPointF(19, 8), QPointF(15.5, 11.5)}));
        p.drawLine(QPointF(20, 16), QPointF(5, 16));
        p.drawPolyline(QPolygonF({QPointF(8.5, 12.5), QPointF(5, 16), QPointF(8.5, 19.5)}));
        break;
    case DockIcon::person:
        p.drawEllipse(QPointF(12, 8), 3.8, 3.8);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. 180 *
        // 16 is therefore the upper half of the ellipse: the shoulders, from (19.5, 20) over (12,
        // 13.5) to (4.5, 20).
        p.drawArc(QRectF(4.5, 13.5, 15, 13), 0, 180 * 16);
        break;
    case DockIcon::pointOfSale:
        p.drawRoundedRect(QRectF(6, 3, 12, 7), 1.5, 1.5);
        p.drawRoundedRect(QRectF(3, 12, 18, 9), 2, 2);
        // The short post bridges the gap between the display, which ends at y = 10, and the base,
        // which starts at 12.
        p.drawLine(QPointF(12, 10), QPointF(12, 12));
        p.drawLine(QPointF(7, 16.5), QPointF(9, 16.5));
        p.drawLine(QPointF(11, 16.5), QPointF(13, 16.5));
        p.drawLine(QPointF(15, 16.5), QPointF(17, 16.5));
        break;
    case DockIcon::stickyNote: {
        QPainterPath path;
        path.moveTo(4, 4);
        path.lineTo(20, 4);
        path.lineTo(20, 14);
        path.lineTo(14, 20);
        path.lineTo(4, 20);
        path.closeSubpath();
        p.drawPath(path);
        // The outline cuts the lower right corner from (20, 14) to (14, 20); these two strokes add
        // the folded flap.
        p.drawPolyline(QPolygonF({QPointF(20, 14), QPointF(14, 14), QPointF(14, 20)}));
        break;
    }
    case DockIcon::close:
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    case DockIcon::minimize:
        p.drawLine(QPointF(6, 18), QPointF(18, 18));
        break;
    case DockIcon::editNote:
        p.drawLine(QPointF(3, 6), QPointF(15, 6));
        p.drawLine(QPointF(3, 10.5), QPointF(15, 10.5));
        // The last row is shorter and leaves the lower right to the pencil, whose five strokes run
        // round and end where they began.
        p.drawLine(QPointF(3, 15), QPointF(9, 15));
        p.drawLine(QPointF(12.5, 20.5), QPointF(20, 13));
        p.drawLine(QPointF(20, 13), QPointF(21.5, 14.5));
        p.drawLine(QPointF(21.5, 14.5), QPointF(14, 22));
        p.drawLine(QPointF(14, 22), QPointF(12.5, 22));
        p.drawLine(QPointF(12.5, 22), QPointF(12.5, 20.5));
        break;
    }
}

} // namespace kv
