/*
 * Draws the sign-in icons from code: a table maps a name to a function that strokes its shape.
 * paintGlyph() looks the name up and runs that function on the given painter, and glyph() wraps
 * the same call in a QIcon. Shapes share one coordinate grid and carry no colour of their own, so
 * the colour comes in with the call.
 */
#include "features/signin/ui/signin_glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "kit/icons/line_glyph.h"
#include "kit/icons/painted_icon.h"

#include <functional>
#include <map>

namespace kv::signin {

namespace {

using Pen = LineGlyph;

QPainterPath shieldPath() { return LineGlyph::shieldPath(); }

using Painter = std::function<void(Pen&)>;

// Built on the first call and kept for the rest of the run, so repeated painting only pays for the
// lookup. A new glyph needs just one more entry here, under the name its callers use.
const std::map<QString, Painter>& painters()
{
    static const std::map<QString, Painter> table{
        {QStringLiteral("arrow_back"),
         [](Pen& g) {
             g.line(19.5, 12, 5, 12);
             g.poly({{11, 6}, {5, 12}, {11, 18}});
         }},
        {QStringLiteral("place"),
         [](Pen& g) {
             // The outline is one continuous path, so the pieces must keep their order. It climbs
             // from the tip at (12, 21.5) to (5.5, 9.5), where the arc begins at 180 degrees; the
             // sweep of -180 runs clockwise over the top to (18.5, 9.5), and the last curve
             // returns to the tip.
             QPainterPath pin;
             pin.moveTo(12, 21.5);
             pin.cubicTo(7.5, 16.5, 5.5, 13, 5.5, 9.5);
             pin.arcTo(QRectF(5.5, 3, 13, 13), 180, -180);
             pin.cubicTo(18.5, 13, 16.5, 16.5, 12, 21.5);
             g.p.drawPath(pin);
             // Centred on the middle of the head's arc: 5.5 + 13 / 2 = 12 and 3 + 13 / 2 = 9.5.
             g.circle(12, 9.5, 2.4);
         }},
        {QStringLiteral("ip"),
         [](Pen& g) {
             g.rect(9, 3, 6, 5, 1);
             g.rect(3, 16, 6, 5, 1);
             g.rect(15, 16, 6, 5, 1);
             g.line(12, 8, 12, 12);
             g.poly({{6, 16}, {6, 12}, {18, 12}, {18, 16}});
         }},
        {QStringLiteral("isp"),
         [](Pen& g) {
             g.arc(12, 17, 13, 50, 80);
             g.arc(12, 17, 8.5, 50, 80);
             g.arc(12, 17, 4, 50, 80);
             g.dot(12, 18.5, 1.7);
         }},
        {QStringLiteral("device"),
         [](Pen& g) {
             g.rect(3, 4.5, 18, 12, 1.5);
             g.line(12, 16.5, 12, 19.5);
             g.line(8, 19.5, 16, 19.5);
         }},
        {QStringLiteral("browser"),
         [](Pen& g) {
             g.rect(3, 4.5, 18, 15, 2);
             g.line(3, 9, 21, 9);
             g.dot(6, 6.8, 0.9);
             g.dot(8.8, 6.8, 0.9);
         }},
        {QStringLiteral("time"),
         [](Pen& g) {
             g.circle(12, 12, 8.5);
             g.poly({{12, 7}, {12, 12}, {15.5, 14}});
         }},
        {QStringLiteral("globe"),
         [](Pen& g) {
             g.circle(12, 12, 8.5);
             // The meridian touches the outer circle at top and bottom: its height of 17 is twice
             // the radius of 8.5, and 8.3 + 7.4 / 2 = 12 centres it.
             g.p.drawEllipse(QRectF(8.3, 3.5, 7.4, 17));
             g.line(3.5, 12, 20.5, 12);
             g.arc(12, 21, 13.5, 60, 60);
         }},
        {QStringLiteral("check"), [](Pen& g) { g.poly({{5, 12.5}, {10, 17.5}, {19.5, 7}}); }},
        {QStringLiteral("shield_x"),
         [](Pen& g) {
             g.p.drawPath(shieldPath());
             g.line(9.5, 9, 14.5, 14);
             g.line(14.5, 9, 9.5, 14);
         }},
        {QStringLiteral("business"),
         [](Pen& g) {
             g.rect(4, 4, 10, 16.5, 1);
             g.poly({{14, 9.5}, {20, 9.5}, {20, 20.5}, {3, 20.5}});
             // Three rows of two windows, six dots, inside the taller block; the two dots after
             // the loop belong to the lower annex.
             for (double y : {7.5, 11.0, 14.5})
                 for (double x : {7.0, 11.0})
                     g.dot(x, y, 0.9);
             g.dot(17, 13, 0.9);
             g.dot(17, 16.5, 0.9);
         }},
        {QStringLiteral("search"),
         [](Pen& g) {
             g.circle(10.5, 10.5, 6);
             g.line(15, 15, 20, 20);
         }},
        {QStringLiteral("send"),
         [](Pen& g) {
             g.poly({{3.5, 4.5}, {21, 12}, {3.5, 19.5}, {6.5, 12}}, true);
             g.line(6.5, 12, 13, 12);
         }},
        {QStringLiteral("delete"),
         [](Pen& g) {
             g.line(4.5, 6.5, 19.5, 6.5);
             g.poly({{9.5, 6.5}, {9.5, 4}, {14.5, 4}, {14.5, 6.5}});
             g.poly({{6.5, 6.5}, {7.5, 20}, {16.5, 20}, {17.5, 6.5}});
             g.line(10.3, 10, 10.5, 16.5);
             g.line(13.7, 10, 13.5, 16.5);
         }},
        {QStringLiteral("progress"), [](Pen& g) { g.arc(12, 12, 8, 90, -270); }},
        {QStringLiteral("check_circle"),
         [](Pen& g) {
             g.circle(12, 12, 9);
             g.poly({{7.5, 12.5}, {10.7, 15.5}, {16.5, 9}});
         }},
    };
    return table;
}


} // namespace

void paintGlyph(QPainter& painter, const QRectF& box, const QString& name, const QColor& colour)
{
    // A named local, so it lives until the function returns and spans the strokes made below.
    IconGrid grid(painter, box, colour);
    Pen g{painter, colour};
    const auto found = painters().find(name);
    // An unknown name is not an error: it falls through to the placeholder square, which spans 6
    // to 18 on both axes.
    if (found != painters().end())
        found->second(g);
    else
        g.rect(6, 6, 12, 12, 3);
}

QIcon glyph(const QString& name, const QColor& colour)
{
    // The name is captured by value because the painting function can run after glyph() has
    // returned. The colour is taken from its own parameter, so it can differ from one paint to the
    // next.
    return paintedIcon([name](QPainter& p, const QRectF& box, const QColor& c) { paintGlyph(p, box, name, c); }, colour,
                       QStringLiteral("kv-signin-glyph"));
}

} // namespace kv::signin
