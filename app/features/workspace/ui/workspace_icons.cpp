/*
 * Draws the workspace's icons from a table that maps an icon name to a small painter function.
 * paintWorkspaceIcon sets up the grid, looks the name up in glyphs() and runs the painter found,
 * or draws a plain rounded square when the name is absent; workspaceIcon wraps that same call in a
 * QIcon. Painters work in units of a 24 by 24 grid with y growing downwards, so they need not know
 * the final size. The table is the only thing kept between calls, and its painters capture
 * nothing. A new icon needs one new entry, which both the painting and hasWorkspaceIcon then find.
 */
#include "features/workspace/ui/workspace_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "kit/icons/line_glyph.h"
#include "kit/icons/painted_icon.h"

#include <cmath>
#include <functional>
#include <map>

namespace kv {

namespace {

using Glyph = LineGlyph;

// Shared by the policy, verified_user and shield icons so that their outlines stay alike. The
// magnifier and the tick drawn inside it have fixed coordinates, so a changed path means checking
// those two as well.
QPainterPath shieldPath() { return LineGlyph::shieldPath(); }

using Painter = std::function<void(Glyph&, bool outlined)>;

const std::map<QString, Painter>& glyphs()
{
    // Built on the first call and reused afterwards, so the returned reference stays good while
    // the program runs. Names are matched exactly, including case. Two entries with the same name
    // would compile, but the map would keep just one of them. The flag passed to a painter is
    // `outlined`; only the lock reads it, the others leave it unnamed.
    static const std::map<QString, Painter> table{
        {QStringLiteral("list_alt"),
         [](Glyph& g, bool) {
             g.rect(3.5, 3.5, 17, 17, 2);
             // The values are all written as doubles on purpose: a plain 12 among them would mix
             // int and double, and the list would no longer compile. The same holds for the other
             // loops over such lists.
             for (double y : {8.5, 12.0, 15.5}) {
                 g.dot(7.6, y, 1.05);
                 g.line(10.5, y, 16.8, y);
             }
         }},
        {QStringLiteral("description"),
         [](Glyph& g, bool) {
             g.poly({{6, 3}, {14, 3}, {19, 8}, {19, 21}, {6, 21}}, true);
             g.poly({{14, 3}, {14, 8}, {19, 8}});
             g.line(9, 13, 16, 13);
             g.line(9, 16.8, 16, 16.8);
         }},
        {QStringLiteral("account_balance"),
         [](Glyph& g, bool) {
             g.poly({{3.5, 9}, {12, 4}, {20.5, 9}}, true);
             for (double x : {6.5, 12.0, 17.5})
                 g.line(x, 11.5, x, 17);
             g.line(3.5, 20, 20.5, 20);
         }},
        {QStringLiteral("receipt"),
         [](Glyph& g, bool) {
             g.poly({{5.5, 3}, {18.5, 3}, {18.5, 21}, {16.3, 19.5}, {14.2, 21}, {12, 19.5}, {9.8, 21}, {7.7, 19.5},
                     {5.5, 21}},
                    true);
             g.line(9, 8, 15, 8);
             g.line(9, 11.5, 15, 11.5);
             g.line(9, 15, 13, 15);
         }},
        {QStringLiteral("swap_horiz"),
         [](Glyph& g, bool) {
             // The shaft stops at 19, half a unit short of the arrow head's tip at 19.5, so its
             // end does not poke through the point. The lower arrow mirrors this with 5 and 4.5.
             g.line(4, 8.5, 19, 8.5);
             g.head({19.5, 8.5}, 0, 4);
             g.line(20, 15.5, 5, 15.5);
             g.head({4.5, 15.5}, 180, 4);
         }},
        {QStringLiteral("menu_book"),
         [](Glyph& g, bool) {
             // Both pages are left open and run from (12, 7) to (12, 20.5); the spine between
             // those points is drawn once, by the line below them.
             g.poly({{12, 7}, {9.5, 5}, {3, 5}, {3, 18.5}, {9.5, 18.5}, {12, 20.5}});
             g.poly({{12, 7}, {14.5, 5}, {21, 5}, {21, 18.5}, {14.5, 18.5}, {12, 20.5}});
             g.line(12, 7, 12, 20.5);
         }},
        {QStringLiteral("inventory_2"),
         [](Glyph& g, bool) {
             // The lid covers y from 3.5 to 8.5, and the box starts at 8.5, so the two share one
             // edge.
             g.rect(3, 3.5, 18, 5, 1.5);
             g.rect(4.5, 8.5, 15, 12, 1.5);
             g.line(10, 12.5, 14, 12.5);
         }},
        {QStringLiteral("balance"),
         [](Glyph& g, bool) {
             g.line(12, 4, 12, 20);
             g.line(7.5, 20, 16.5, 20);
             g.line(4.5, 7, 19.5, 7);
             // The two pans are the same drawing around x = 4.5 and x = 19.5, the ends of the
             // beam. The cords spread 2.5 to each side and the pan 2.8, so the pan reaches
             // slightly past them; closing the subpath draws its flat rim.
             for (double x : {4.5, 19.5}) {
                 g.poly({{x - 2.5, 13.5}, {x, 7}, {x + 2.5, 13.5}});
                 QPainterPath pan;
                 pan.moveTo(x - 2.8, 13.5);
                 pan.cubicTo(x - 2.8, 16, x + 2.8, 16, x + 2.8, 13.5);
                 pan.closeSubpath();
                 g.p.drawPath(pan);
             }
         }},
        {QStringLiteral("percent"),
         [](Glyph& g, bool) {
             g.circle(7.2, 7.2, 2.4);
             g.circle(16.8, 16.8, 2.4);
             g.line(18.5, 5.5, 5.5, 18.5);
         }},
        {QStringLiteral("download"),
         [](Glyph& g, bool) {
             g.line(12, 4, 12, 15);
             g.poly({{7.5, 10.5}, {12, 15}, {16.5, 10.5}});
             g.line(5, 19.5, 19, 19.5);
         }},
        {QStringLiteral("people_outline"),
         [](Glyph& g, bool) {
             g.circle(9, 8, 3.2);
             QPainterPath body;
             body.moveTo(2.8, 19.5);
             body.cubicTo(2.8, 15.2, 15.2, 15.2, 15.2, 19.5);
             g.p.drawPath(body);
             g.circle(16.5, 8.6, 2.6);
             QPainterPath other;
             other.moveTo(17.2, 14.6);
             other.cubicTo(19.6, 14.9, 21.2, 16.6, 21.2, 19.5);
             g.p.drawPath(other);
         }},
        {QStringLiteral("verified"),
         [](Glyph& g, bool) {
             QPolygonF badge;
             // Twenty-four points, 15 degrees apart, alternate between radius 9.2 and 7.8, which
             // gives a badge with twelve tips. The count has to stay even, or two outer points
             // would meet where the polygon closes.
             for (int i = 0; i < 24; ++i) {
                 const double r = i % 2 == 0 ? 9.2 : 7.8;
                 badge << Glyph::onCircle(12, 12, r, i * 15.0);
             }
             g.p.drawPolygon(badge);
             g.poly({{8.5, 12.2}, {11, 14.6}, {15.6, 9.6}});
         }},
        {QStringLiteral("history"),
         [](Glyph& g, bool) {
             // The arc begins at 200 degrees and sweeps 290, leaving a gap of 70. The arrow head
             // sits at the beginning of the arc, not at its end, so centre, radius and start angle
             // must match in both calls.
             g.arc(13, 12, 8, 200, -290);
             const QPointF start = Glyph::onCircle(13, 12, 8, 200);
             g.head(start, 70, 3.6);
             g.poly({{13, 8}, {13, 12.5}, {16, 14.5}});
         }},
        {QStringLiteral("extension"),
         [](Glyph& g, bool) {
             QPainterPath piece;
             piece.addRoundedRect(QRectF(3.5, 7.5, 13, 13), 1.5, 1.5);
             QPainterPath knobTop;
             knobTop.addEllipse(QPointF(10, 6.2), 2.4, 2.4);
             QPainterPath knobSide;
             knobSide.addEllipse(QPointF(17.8, 14), 2.4, 2.4);
             // Uniting the shapes leaves one outline around the whole piece. Drawn separately, the
             // knobs would show their full circles across the body's edges. Each knob overlaps the
             // body: the side one starts at 17.8 - 2.4 = 15.4, inside the right edge at 16.5.
             g.p.drawPath(piece.united(knobTop).united(knobSide));
         }},
        {QStringLiteral("hub"),
         [](Glyph& g, bool) {
             g.circle(12, 12, 2.6);
             for (int i = 0; i < 6; ++i) {
                 // Six spokes, 60 degrees apart, the first at 90. A spoke runs from the hub's rim
                 // at 2.6 to 6.6, exactly where its node begins: the node's centre is at 8.3 and
                 // its radius is 1.7. Changing one of these numbers opens a gap or makes the lines
                 // overlap.
                 const double angle = 90 + i * 60.0;
                 const QPointF from = Glyph::onCircle(12, 12, 2.6, angle);
                 const QPointF to = Glyph::onCircle(12, 12, 6.6, angle);
                 g.line(from.x(), from.y(), to.x(), to.y());
                 const QPointF node = Glyph::onCircle(12, 12, 8.3, angle);
                 g.circle(node.x(), node.y(), 1.7);
             }
         }},
        {QStringLiteral("settings"),
         [](Glyph& g, bool) {
             g.circle(12, 12, 3);
             g.circle(12, 12, 6.6);
             // The teeth use a copy of the current pen, 1.6 times as wide, with flat caps so that
             // they end squarely at radius 9.4. Save and restore keep that wider pen from
             // outlasting the loop.
             QPen teeth = g.p.pen();
             teeth.setWidthF(teeth.widthF() * 1.6);
             teeth.setCapStyle(Qt::FlatCap);
             g.p.save();
             g.p.setPen(teeth);
             for (int i = 0; i < 8; ++i) {
                 const QPointF from = Glyph::onCircle(12, 12, 6.6, i * 45.0);
                 const QPointF to = Glyph::onCircle(12, 12, 9.4, i * 45.0);
                 g.line(from.x(), from.y(), to.x(), to.y());
             }
             g.p.restore();
         }},
        {QStringLiteral("space_dashboard"),
         [](Glyph& g, bool) {
             g.rect(3.5, 3.5, 7.5, 17, 1.5);
             // The tiles share the outer edges 3.5 and 20.5 and are 2 units apart: the left one
             // ends at 3.5 + 7.5 = 11 and the right ones start at 13, and the same holds between
             // the upper and lower tile.
             g.rect(13, 3.5, 7.5, 7.5, 1.5);
             g.rect(13, 13, 7.5, 7.5, 1.5);
         }},
        {QStringLiteral("edit_note"),
         [](Glyph& g, bool) {
             g.line(3.5, 7, 14, 7);
             g.line(3.5, 11, 14, 11);
             g.line(3.5, 15, 9, 15);
             g.poly({{12.5, 20.5}, {12.5, 18}, {19, 11.5}, {21.5, 14}, {15, 20.5}}, true);
         }},
        {QStringLiteral("forum"),
         [](Glyph& g, bool) {
             g.poly({{3, 4}, {15, 4}, {15, 13}, {7.5, 13}, {4.5, 16}, {4.5, 13}, {3, 13}}, true);
             // Left open where the front bubble covers it, so the rear one seems to pass behind
             // without any clipping.
             g.poly({{17.5, 8}, {21, 8}, {21, 17}, {19.5, 17}, {19.5, 20}, {16.5, 17}, {9, 17}, {9, 15.5}});
         }},
        {QStringLiteral("cloud"),
         [](Glyph& g, bool) {
             QPainterPath a;
             a.addEllipse(QPointF(8.2, 14), 4.2, 4.2);
             QPainterPath b;
             b.addEllipse(QPointF(13, 10.5), 5.2, 5.2);
             QPainterPath c;
             c.addEllipse(QPointF(17.3, 14.5), 3.7, 3.7);
             QPainterPath base;
             // Closes the underside between the outer circles. Its bottom, 13 + 5.2 = 18.2, is
             // also the lowest point of both (14 + 4.2 and 14.5 + 3.7), so the united outline gets
             // a flat base.
             base.addRect(QRectF(8.2, 13, 9.1, 5.2));
             g.p.drawPath(a.united(b).united(c).united(base));
         }},
        {QStringLiteral("policy"),
         [](Glyph& g, bool) {
             g.p.drawPath(shieldPath());
             g.circle(11.3, 11, 2.6);
             g.line(13.2, 12.9, 15.4, 15.1);
         }},
        {QStringLiteral("warehouse"),
         [](Glyph& g, bool) {
             g.poly({{3, 20.5}, {3, 8.5}, {12, 4}, {21, 8.5}, {21, 20.5}});
             g.poly({{7, 20.5}, {7, 12}, {17, 12}, {17, 20.5}});
             g.line(7, 15, 17, 15);
             g.line(7, 18, 17, 18);
         }},
        {QStringLiteral("payments"),
         [](Glyph& g, bool) {
             g.rect(2.5, 5.5, 15.5, 10, 1.5);
             g.circle(10.25, 10.5, 2.3);
             g.poly({{6, 18.5}, {21.5, 18.5}, {21.5, 9}});
         }},
        {QStringLiteral("verified_user"),
         [](Glyph& g, bool) {
             g.p.drawPath(shieldPath());
             g.poly({{8.8, 12}, {11.2, 14.4}, {15.4, 9.8}});
         }},
        {QStringLiteral("event_note"),
         [](Glyph& g, bool) {
             g.rect(4, 5, 16, 16, 2);
             g.line(4, 9.5, 20, 9.5);
             g.line(8, 3, 8, 6.5);
             g.line(16, 3, 16, 6.5);
             g.line(8, 13.5, 16, 13.5);
             g.line(8, 17, 13, 17);
         }},
        {QStringLiteral("work_outline"),
         [](Glyph& g, bool) {
             g.rect(3, 7, 18, 13, 2);
             g.poly({{9, 7}, {9, 4.5}, {15, 4.5}, {15, 7}});
         }},
        {QStringLiteral("shield"), [](Glyph& g, bool) { g.p.drawPath(shieldPath()); }},
        {QStringLiteral("lock"),
         [](Glyph& g, bool outlined) {
             QPainterPath body;
             body.addRoundedRect(QRectF(5.5, 10.5, 13, 10), 2, 2);
             // The one place where the flag matters: outlined strokes the body and adds a keyhole,
             // otherwise the body is filled and has none. The shackle below is the same for both.
             if (outlined) {
                 g.p.drawPath(body);
                 g.dot(12, 15.5, 1.3);
             } else {
                 g.fill(body);
             }
             g.poly({{8.5, 10.5}, {8.5, 7.5}});
             // The half circle has radius 3.5 around x = 12, so it meets the two straight legs at
             // 8.5 and 15.5.
             g.arc(12, 7.5, 3.5, 180, -180);
             g.poly({{15.5, 7.5}, {15.5, 10.5}});
         }},
        {QStringLiteral("sync"),
         [](Glyph& g, bool) {
             // Two arcs of 160 degrees leave a gap between them for the arrow heads. Each head
             // sits where its arc ends: 200 - 160 = 40, and 20 - 160 = -140, which is 220.
             g.arc(12, 12, 7.5, 200, -160);
             g.head(Glyph::onCircle(12, 12, 7.5, 40), 60, 3.6);
             g.arc(12, 12, 7.5, 20, -160);
             g.head(Glyph::onCircle(12, 12, 7.5, 220), 240, 3.6);
         }},
        {QStringLiteral("outgoing_mail"),
         [](Glyph& g, bool) {
             // The envelope stays open at its lower right corner to leave room for the arrow.
             g.poly({{15, 17}, {3, 17}, {3, 5}, {19, 5}, {19, 12}});
             g.poly({{3, 5}, {11, 11}, {19, 5}});
             g.line(15, 19, 21.5, 19);
             g.head({21.5, 19}, 0, 3);
         }},
        {QStringLiteral("help_outline"),
         [](Glyph& g, bool) {
             g.circle(12, 12, 9);
             QPainterPath mark;
             mark.moveTo(9.4, 9.6);
             mark.cubicTo(9.4, 6.6, 14.6, 6.6, 14.6, 9.6);
             mark.cubicTo(14.6, 11.6, 12, 11.8, 12, 14.2);
             g.p.drawPath(mark);
             g.dot(12, 17, 1.15);
         }},
        {QStringLiteral("keyboard_control"),
         [](Glyph& g, bool) {
             for (double x : {5.5, 12.0, 18.5})
                 g.dot(x, 12, 1.9);
         }},
        {QStringLiteral("arrow_back"),
         [](Glyph& g, bool) {
             g.line(19.5, 12, 5, 12);
             g.poly({{11, 6}, {5, 12}, {11, 18}});
         }},
    };
    return table;
}


} // namespace

bool hasWorkspaceIcon(const QString& name) { return glyphs().count(name) > 0; }

void paintWorkspaceIcon(QPainter& painter, const QRectF& box, const QString& name, const QColor& colour,
                        bool outlined)
{
    // Set up before the painter runs, because the glyph's coordinates mean nothing without the
    // grid.
    IconGrid grid(painter, box, colour);
    Glyph glyph{painter, colour};
    const auto found = glyphs().find(name);
    if (found != glyphs().end())
        found->second(glyph, outlined);
    else
        glyph.rect(6, 6, 12, 12, 3);
}

QIcon workspaceIcon(const QString& name, const QColor& colour, bool outlined)
{
    return paintedIcon([name, outlined](QPainter& p, const QRectF& box,
                                        const QColor& c) { paintWorkspaceIcon(p, box, name, c, outlined); },
                       colour, QStringLiteral("kv-workspace-icon"));
}

} // namespace kv
