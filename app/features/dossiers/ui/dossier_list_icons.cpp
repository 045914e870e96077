/*
 * Draws the list icons as vector paths on a 24-unit grid, either straight onto a painter or into a
 * QIcon. build() sorts the shapes of an icon into an outline path and a filled path, and
 * paintListIcon() strokes the first and fills the second in the same colour. listIcon() calls that
 * painter for two pixel densities. No state is kept between calls, so each call draws from
 * scratch.
 */
#include "features/dossiers/ui/dossier_list_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

#include "kit/icons/painted_icon.h"

namespace kv {

namespace {

// Both radii are equal, so the corners are quarter circles.
void roundRect(QPainterPath& path, double x, double y, double w, double h, double r)
{
    path.addRoundedRect(QRectF(x, y, w, h), r, r);
}

// Starts with moveTo, so the stroke is not joined to what the path held before.
void line(QPainterPath& path, double x1, double y1, double x2, double y2)
{
    path.moveTo(x1, y1);
    path.lineTo(x2, y2);
}

// Moves to the first point and draws to the others. The shape closes only if the caller repeats
// the first point at the end, and an empty list adds nothing. The path is left at the last point,
// from where a following cubicTo continues.
void polyline(QPainterPath& path, std::initializer_list<QPointF> points)
{
    bool first = true;
    for (const QPointF& p : points) {
        if (first)
            path.moveTo(p);
        else
            path.lineTo(p);
        first = false;
    }
}

void circle(QPainterPath& path, double cx, double cy, double r) { path.addEllipse(QPointF(cx, cy), r, r); }

// Outline on the 24-unit grid; `filled` receives shapes drawn solid.
void build(ListIcon icon, QPainterPath& p, QPainterPath& filled)
{
    // Each case appends to one or both paths. There is no default, so a value without a case
    // leaves both empty and nothing is drawn.
    switch (icon) {
    case ListIcon::folder:
        polyline(p, {{3, 7}, {3, 18.5}, {21, 18.5}, {21, 8.5}, {12, 8.5}, {10, 5.5}, {3, 5.5}, {3, 7}});
        break;
    case ListIcon::building:
        roundRect(p, 5, 3.5, 10, 17, 1);
        polyline(p, {{15, 9.5}, {19, 9.5}, {19, 20.5}, {15, 20.5}});
        // The windows are strokes only 0.01 long, so what shows is the width of the pen: a dot.
        for (double y : {7.5, 11.5, 15.5}) {
            line(p, 8, y, 8.01, y);
            line(p, 12, y, 12.01, y);
        }
        line(p, 3, 20.5, 21, 20.5);
        break;
    case ListIcon::settings: {
        circle(p, 12, 12, 3);
        // Eight teeth, 45 degrees apart, each from radius 6 to 8.5. For i = 0 the tooth runs from
        // (18, 12) to (20.5, 12); for i = 2 it points down, from (12, 18) to (12, 20.5), because y
        // grows downwards. The circle of radius 6 joins their inner ends.
        for (int i = 0; i < 8; ++i) {
            const double a = i * M_PI / 4;
            line(p, 12 + 6 * std::cos(a), 12 + 6 * std::sin(a), 12 + 8.5 * std::cos(a), 12 + 8.5 * std::sin(a));
        }
        circle(p, 12, 12, 6);
        break;
    }
    case ListIcon::expand:
        polyline(p, {{7, 10}, {12, 15}, {17, 10}});
        break;
    case ListIcon::team:
        circle(p, 9, 8, 3.2);
        // cubicTo starts at the current position, which the circle has just moved, so the
        // shoulders need their own starting point.
        p.moveTo(3.5, 19.5);
        p.cubicTo(3.5, 14.5, 14.5, 14.5, 14.5, 19.5);
        circle(p, 16.5, 9, 2.6);
        p.moveTo(16, 14);
        p.cubicTo(19, 13.8, 21, 15.5, 21, 18.5);
        break;
    case ListIcon::transfers:
        polyline(p, {{4, 8}, {19, 8}});
        polyline(p, {{15.5, 4.5}, {19, 8}, {15.5, 11.5}});
        polyline(p, {{20, 16}, {5, 16}});
        polyline(p, {{8.5, 12.5}, {5, 16}, {8.5, 19.5}});
        break;
    case ListIcon::integrations:
        roundRect(p, 6, 9, 12, 8, 2.5);
        line(p, 9.5, 9, 9.5, 4.5);
        line(p, 14.5, 9, 14.5, 4.5);
        line(p, 12, 17, 12, 21);
        break;
    case ListIcon::compliance:
        polyline(p, {{12, 3}, {19.5, 6}, {19.5, 11.5}});
        // Continues from (19.5, 11.5), where the polyline ended, down to the tip at (12, 21), and
        // the next curve climbs to (4.5, 11.5). A shape added between these calls would move the
        // starting point and tear the shield.
        p.cubicTo(19.5, 16.5, 16, 19.5, 12, 21);
        p.cubicTo(8, 19.5, 4.5, 16.5, 4.5, 11.5);
        polyline(p, {{4.5, 11.5}, {4.5, 6}, {12, 3}});
        polyline(p, {{8.5, 12}, {11, 14.5}, {15.5, 9.5}});
        break;
    case ListIcon::fidu:
        roundRect(p, 3.5, 7.5, 17, 12, 2);
        polyline(p, {{9, 7.5}, {9, 5}, {15, 5}, {15, 7.5}});
        line(p, 3.5, 12.5, 20.5, 12.5);
        break;
    case ListIcon::calendar:
        roundRect(p, 4, 5.5, 16, 15, 2);
        line(p, 4, 10, 20, 10);
        line(p, 8.5, 3.5, 8.5, 7);
        line(p, 15.5, 3.5, 15.5, 7);
        break;
    case ListIcon::calendarAdd:
        roundRect(p, 4, 5.5, 16, 15, 2);
        line(p, 4, 10, 20, 10);
        line(p, 8.5, 3.5, 8.5, 7);
        line(p, 15.5, 3.5, 15.5, 7);
        // The plus sign is centred on (12, 15.25) with arms of 2.75, which places it in the area
        // below the header line at y = 10.
        line(p, 12, 12.5, 12, 18);
        line(p, 9.25, 15.25, 14.75, 15.25);
        break;
    case ListIcon::qrCode:
        roundRect(p, 4, 4, 6.5, 6.5, 1);
        roundRect(p, 13.5, 4, 6.5, 6.5, 1);
        roundRect(p, 4, 13.5, 6.5, 6.5, 1);
        // The solid centres sit in the middle of their squares: 4 + 6.5 / 2 = 7.25, and 6.25 + 2 /
        // 2 = 7.25. Moving a square means moving its centre as well.
        filled.addRect(QRectF(6.25, 6.25, 2, 2));
        filled.addRect(QRectF(15.75, 6.25, 2, 2));
        filled.addRect(QRectF(6.25, 15.75, 2, 2));
        filled.addRect(QRectF(13.5, 13.5, 2.5, 2.5));
        filled.addRect(QRectF(17.5, 13.5, 2.5, 2.5));
        filled.addRect(QRectF(15.5, 15.75, 2.5, 2.5));
        filled.addRect(QRectF(13.5, 17.5, 2.5, 2.5));
        filled.addRect(QRectF(17.5, 17.5, 2.5, 2.5));
        break;
    case ListIcon::add:
        line(p, 12, 5, 12, 19);
        line(p, 5, 12, 19, 12);
        break;
    case ListIcon::search:
        circle(p, 10.5, 10.5, 6);
        line(p, 15, 15, 20, 20);
        break;
    case ListIcon::clear:
        line(p, 7, 7, 17, 17);
        line(p, 17, 7, 7, 17);
        break;
    case ListIcon::receipt:
        // The lower edge alternates between 20.5 and 19 in steps of 2, which gives the torn paper
        // edge.
        polyline(p, {{6, 3.5}, {18, 3.5}, {18, 20.5}, {16, 19}, {14, 20.5}, {12, 19}, {10, 20.5}, {8, 19}, {6, 20.5},
                     {6, 3.5}});
        line(p, 9, 8.5, 15, 8.5);
        line(p, 9, 12, 15, 12);
        line(p, 9, 15.5, 13, 15.5);
        break;
    case ListIcon::chevronRight:
        polyline(p, {{9.5, 6}, {15.5, 12}, {9.5, 18}});
        break;
    case ListIcon::open:
        polyline(p, {{13, 4}, {20, 4}, {20, 11}});
        line(p, 20, 4, 11, 13);
        polyline(p, {{17, 14}, {17, 20}, {4, 20}, {4, 7}, {10, 7}});
        break;
    case ListIcon::documents:
        polyline(p, {{6, 3.5}, {14, 3.5}, {19, 8.5}, {19, 20.5}, {6, 20.5}, {6, 3.5}});
        polyline(p, {{14, 3.5}, {14, 8.5}, {19, 8.5}});
        line(p, 9, 13, 16, 13);
        line(p, 9, 16.5, 16, 16.5);
        break;
    case ListIcon::bank:
        polyline(p, {{3.5, 9}, {12, 4}, {20.5, 9}, {3.5, 9}});
        for (double x : {6.5, 10.5, 13.5, 17.5})
            line(p, x, 11, x, 17);
        line(p, 3.5, 20, 20.5, 20);
        break;
    case ListIcon::percent:
        line(p, 18, 6, 6, 18);
        circle(p, 7.5, 7.5, 2.3);
        circle(p, 16.5, 16.5, 2.3);
        break;
    case ListIcon::checklist:
        polyline(p, {{4, 6.5}, {5.5, 8}, {8, 5}});
        polyline(p, {{4, 12.5}, {5.5, 14}, {8, 11}});
        polyline(p, {{4, 18.5}, {5.5, 20}, {8, 17}});
        line(p, 11, 7, 20, 7);
        line(p, 11, 13, 20, 13);
        line(p, 11, 19, 20, 19);
        break;
    case ListIcon::copy:
        roundRect(p, 8.5, 8.5, 11.5, 11.5, 2);
        // The rear sheet is left open where the front one, starting at 8.5, covers it, so no line
        // crosses the front sheet.
        polyline(p, {{15.5, 8.5}, {15.5, 4}, {4, 4}, {4, 15.5}, {8.5, 15.5}});
        break;
    case ListIcon::edit:
        polyline(p, {{4, 20}, {4.8, 15.8}, {15.5, 5}, {19, 8.5}, {8.2, 19.2}, {4, 20}});
        line(p, 13, 7.5, 16.5, 11);
        break;
    case ListIcon::more:
        // Only the filled path is used here; the outline stays empty.
        filled.addEllipse(QPointF(6, 12), 1.7, 1.7);
        filled.addEllipse(QPointF(12, 12), 1.7, 1.7);
        filled.addEllipse(QPointF(18, 12), 1.7, 1.7);
        break;
    case ListIcon::check:
        polyline(p, {{5, 12.5}, {10, 17.5}, {19, 7}});
        break;
    }
}

} // namespace

// The outline has to be drawn first, while the grid's pen is still set. The solid shapes then
// switch the pen off, so they keep their exact size, and use the colour as brush; in the reverse
// order the outline would have no pen.
void paintListIcon(QPainter& painter, const QRectF& box, ListIcon icon, const QColor& colour)
{
    QPainterPath outline;
    QPainterPath filled;
    build(icon, outline, filled);
    IconGrid grid(painter, box, colour);
    painter.drawPath(outline);
    if (!filled.isEmpty()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawPath(filled);
    }
}

// Makes one pixmap for normal and one for double density: a size of 16 gives 16 and 32 pixels, and
// Qt picks the one that suits the screen.
QIcon listIcon(ListIcon icon, const QColor& colour, int size)
{
    QIcon out;
    for (const double ratio : {1.0, 2.0}) {
        QPixmap pixmap(QSize(size, size) * ratio);
        // Set before the painter is opened, so that drawing is in logical units and the same box
        // of size by size fills both pixmaps.
        pixmap.setDevicePixelRatio(ratio);
        // A new pixmap has undefined content, so it is cleared before anything is drawn.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paintListIcon(painter, QRectF(0, 0, size, size), icon, colour);
        // The painter must release the pixmap before it is copied into the icon.
        painter.end();
        out.addPixmap(pixmap);
    }
    return out;
}

} // namespace kv
