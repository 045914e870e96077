/*
 * Holds a table of small drawing functions, one per icon name, and wraps the chosen one in a QIcon
 * through paintedIcon. The callback given to paintedIcon sets up an IconGrid first and looks the
 * name up afterwards, so the drawing functions can use plain 24-unit coordinates and leave scale
 * and line style alone. Functions that need a solid area switch the brush themselves and put the
 * painter back before the next outline.
 */
#include "features/dossiers/ui/company_dialog_parts.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <map>

#include "kit/icons/painted_icon.h"

namespace kv::dossierdialogs {

using namespace Qt::StringLiterals;

namespace {

using Draw = void (*)(QPainter&, const QColor&);

// Strokes the padlock body with the painter's current pen and brush, which is what the open lock
// needs. The closed lock uses the same rectangle but fills it, so a change of size has to be made
// in both places.
void lockBody(QPainter& p)
{
    p.drawRoundedRect(QRectF(5.5, 10.5, 13, 10), 2, 2);
}

// The table is built on the first call and then shared. The lambdas capture nothing, which is what
// lets them convert to the plain function pointer type Draw; one that captured a value would not
// compile here.
const std::map<QString, Draw>& glyphs()
{
    static const std::map<QString, Draw> table{
        {u"new_folder"_s,
         [](QPainter& p, const QColor&) {
             QPainterPath folder;
             folder.moveTo(3, 7);
             folder.lineTo(3, 18.5);
             folder.quadTo(3, 20, 4.5, 20);
             folder.lineTo(19.5, 20);
             folder.quadTo(21, 20, 21, 18.5);
             folder.lineTo(21, 9.5);
             folder.quadTo(21, 8, 19.5, 8);
             folder.lineTo(12, 8);
             folder.lineTo(10, 5);
             folder.lineTo(4.5, 5);
             folder.quadTo(3, 5, 3, 6.5);
             p.drawPath(folder);
             p.drawLine(QPointF(12, 11), QPointF(12, 17));
             p.drawLine(QPointF(9, 14), QPointF(15, 14));
         }},
        {u"calendar"_s,
         [](QPainter& p, const QColor&) {
             p.drawRoundedRect(QRectF(3.5, 5, 17, 15.5), 2.5, 2.5);
             p.drawLine(QPointF(3.5, 9.5), QPointF(20.5, 9.5));
             p.drawLine(QPointF(8, 3), QPointF(8, 6.5));
             p.drawLine(QPointF(16, 3), QPointF(16, 6.5));
         }},
        {u"lock"_s,
         [](QPainter& p, const QColor& c) {
             QPainterPath body;
             body.addRoundedRect(QRectF(5.5, 10.5, 13, 10), 2, 2);
             // The solid brush applies to the body alone. Without the restore the shackle below
             // would be filled too, because Qt closes an open path when it fills it.
             p.save();
             p.setBrush(c);
             p.drawPath(body);
             p.restore();
             QPainterPath shackle;
             shackle.moveTo(8.5, 10.5);
             shackle.lineTo(8.5, 7.5);
             // Angles run counter-clockwise from three o'clock, so 180 is the left end (8.5, 7.5)
             // and the negative sweep goes over the top to (15.5, 7.5), where the right leg
             // starts.
             shackle.arcTo(QRectF(8.5, 4, 7, 7), 180, -180);
             shackle.lineTo(15.5, 10.5);
             p.drawPath(shackle);
         }},
        {u"lock_open"_s,
         [](QPainter& p, const QColor&) {
             lockBody(p);
             QPainterPath shackle;
             shackle.moveTo(8.5, 10.5);
             shackle.lineTo(8.5, 7.5);
             // The sweep stops 30 degrees short of the right side, near (15.0, 5.75), and no right
             // leg follows, so the shackle hangs open.
             shackle.arcTo(QRectF(8.5, 4, 7, 7), 180, -150);
             p.drawPath(shackle);
             p.drawEllipse(QPointF(12, 15.5), 1, 1);
         }},
        {u"expand_more"_s,
         [](QPainter& p, const QColor&) {
             p.drawPolyline(QPolygonF({QPointF(7, 10), QPointF(12, 15), QPointF(17, 10)}));
         }},
        {u"check"_s,
         [](QPainter& p, const QColor&) {
             p.drawPolyline(QPolygonF({QPointF(5, 12.5), QPointF(10, 17.5), QPointF(19.5, 7)}));
         }},
        {u"task_done"_s,
         [](QPainter& p, const QColor&) {
             p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
             p.drawPolyline(QPolygonF({QPointF(8, 12.3), QPointF(11, 15.2), QPointF(16.3, 9.3)}));
         }},
        {u"qr_code"_s,
         [](QPainter& p, const QColor& c) {
             // Three corner squares, each with a solid centre 2 units in: the one at (4, 4) spans
             // 4 to 10 and its centre 6 to 8.
             for (const QPointF& at : {QPointF(4, 4), QPointF(14, 4), QPointF(4, 14)}) {
                 p.drawRect(QRectF(at, QSizeF(6, 6)));
                 p.save();
                 p.setPen(Qt::NoPen);
                 p.setBrush(c);
                 p.drawRect(QRectF(at + QPointF(2, 2), QSizeF(2, 2)));
                 p.restore();
             }
             p.save();
             // With a pen, each 2-unit square would grow by half the line width on every side and
             // close the gaps between neighbours.
             p.setPen(Qt::NoPen);
             p.setBrush(c);
             for (const QPointF& at : {QPointF(14, 14), QPointF(18, 14), QPointF(16, 16), QPointF(14, 18),
                                       QPointF(18, 18)})
                 p.drawRect(QRectF(at, QSizeF(2, 2)));
             p.restore();
         }},
        {u"add"_s,
         [](QPainter& p, const QColor&) {
             p.drawLine(QPointF(12, 5), QPointF(12, 19));
             p.drawLine(QPointF(5, 12), QPointF(19, 12));
         }},
        {u"link"_s,
         [](QPainter& p, const QColor&) {
             p.save();
             // The chain is laid out flat around the origin, then tilted. The two links span -9.5
             // to -0.5 and 0.5 to 9.5, and the bar from -3 to 3 bridges the gap between them.
             p.translate(12, 12);
             p.rotate(-45);
             p.drawRoundedRect(QRectF(-9.5, -3.5, 9, 7), 3.5, 3.5);
             p.drawRoundedRect(QRectF(0.5, -3.5, 9, 7), 3.5, 3.5);
             p.drawLine(QPointF(-3, 0), QPointF(3, 0));
             p.restore();
         }},
    };
    return table;
}


} // namespace

QIcon icon(const QString& name, const QColor& colour)
{
    return paintedIcon(
        [name](QPainter& painter, const QRectF& box, const QColor& c) {
            IconGrid grid(painter, box, c);
            // The name was captured by value, so the lookup does not depend on the caller's string
            // still existing when the icon is painted.
            const auto found = glyphs().find(name);
            if (found != glyphs().end())
                found->second(painter, c);
            else
                painter.drawRoundedRect(QRectF(6, 6, 12, 12), 3, 3);
        },
        colour, u"kv-dossier-dialog-icon"_s);
}

} // namespace kv::dossierdialogs
