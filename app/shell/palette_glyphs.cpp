/*
 * Picks a small line drawing for a command id and paints it with plain painter strokes. The two
 * steps meet only in the glyph value, so a caller can also paint a glyph that belongs to no
 * command. The shapes share one coordinate grid centred on (12, 12), with y growing downwards, and
 * take their colour from the caller.
 */
#include "shell/palette_glyphs.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

#include "kit/icons/painted_icon.h"

using namespace Qt::StringLiterals;

namespace kv {

// The table is built once, at the first call, and shared afterwards. Several ids may share a
// glyph, as "create" and "create_alt" do, and an id without an entry gets the bolt, so there is
// always something to draw.
PaletteGlyph paletteGlyphFor(const QString& actionId)
{
    static const QHash<QString, PaletteGlyph> glyphs{
        {u"go_dashboard"_s, PaletteGlyph::dashboard},   {u"go_entries"_s, PaletteGlyph::list},
        {u"go_documents"_s, PaletteGlyph::document},    {u"go_bank"_s, PaletteGlyph::bank},
        {u"go_invoice"_s, PaletteGlyph::receipt},       {u"go_misc"_s, PaletteGlyph::swapArrows},
        {u"go_journals"_s, PaletteGlyph::book},         {u"go_fixed_assets"_s, PaletteGlyph::inventory},
        {u"go_balance"_s, PaletteGlyph::scales},        {u"go_vat"_s, PaletteGlyph::percent},
        {u"go_exports"_s, PaletteGlyph::download},      {u"go_third_parties"_s, PaletteGlyph::people},
        {u"go_settings"_s, PaletteGlyph::gear},         {u"create"_s, PaletteGlyph::plusCircle},
        {u"create_alt"_s, PaletteGlyph::plusCircle},    {u"save"_s, PaletteGlyph::floppy},
        {u"validate"_s, PaletteGlyph::checkCircle},     {u"find"_s, PaletteGlyph::magnifier},
        {u"refresh"_s, PaletteGlyph::refresh},          {u"export"_s, PaletteGlyph::share},
        {u"delete"_s, PaletteGlyph::bin},               {u"preview"_s, PaletteGlyph::eye},
        {u"match"_s, PaletteGlyph::link},               {u"letter"_s, PaletteGlyph::doubleCheck},
        {u"vat_grid"_s, PaletteGlyph::grid},            {u"switch_company"_s, PaletteGlyph::openFolder},
        {u"preferences"_s, PaletteGlyph::sliders},      {u"shortcuts_help"_s, PaletteGlyph::keyboard},
        {u"minimize"_s, PaletteGlyph::minus},           {u"restore"_s, PaletteGlyph::restoreWindow},
    };
    return glyphs.value(actionId, PaletteGlyph::bolt);
}

void paintPaletteGlyph(QPainter& p, const QRectF& box, PaletteGlyph glyph, const QColor& colour)
{
    // A named object, so it lives until the drawing is done; an unnamed temporary would be gone
    // before the first stroke.
    IconGrid grid(p, box, colour, 1.8);

    // There is no default branch: a value added to the enum draws nothing until it has a case
    // here.
    switch (glyph) {
    case PaletteGlyph::dashboard:
        // Two columns of tiles with gaps of 2: the left one is split 10 over 6, the right one 6
        // over 10.
        p.drawRoundedRect(QRectF(3, 3, 8, 10), 1.5, 1.5);
        p.drawRoundedRect(QRectF(13, 3, 8, 6), 1.5, 1.5);
        p.drawRoundedRect(QRectF(13, 11, 8, 10), 1.5, 1.5);
        p.drawRoundedRect(QRectF(3, 15, 8, 6), 1.5, 1.5);
        break;
    case PaletteGlyph::list:
        for (int i = 0; i < 3; ++i) {
            // Rows at 6, 12 and 18, each with a dot to the left of its line.
            const double y = 6 + i * 6;
            p.drawLine(QPointF(9, y), QPointF(20, y));
            p.drawPoint(QPointF(4.5, y));
        }
        break;
    case PaletteGlyph::document: {
        // The outline cuts the upper right corner from (14, 3) to (19, 8); the polyline after it
        // draws the folded flap in that cut.
        QPainterPath page;
        page.moveTo(6, 3);
        page.lineTo(14, 3);
        page.lineTo(19, 8);
        page.lineTo(19, 21);
        page.lineTo(6, 21);
        page.closeSubpath();
        p.drawPath(page);
        p.drawPolyline(QPolygonF{QPointF(14, 3), QPointF(14, 8), QPointF(19, 8)});
        p.drawLine(QPointF(9, 13), QPointF(16, 13));
        p.drawLine(QPointF(9, 17), QPointF(16, 17));
        break;
    }
    case PaletteGlyph::bank:
        p.drawPolygon(QPolygonF{QPointF(3, 9), QPointF(12, 3.5), QPointF(21, 9)});
        for (double x : {6.0, 10.0, 14.0, 18.0})
            p.drawLine(QPointF(x, 11), QPointF(x, 17));
        p.drawLine(QPointF(3, 20), QPointF(21, 20));
        break;
    case PaletteGlyph::receipt: {
        QPainterPath r;
        r.moveTo(5, 3);
        r.lineTo(19, 3);
        r.lineTo(19, 21);
        // Draws the torn lower edge from right to left. Each of the four teeth is 3.5 wide,
        // together 14, the width of the slip: the first goes to (17.25, 19) and (15.5, 21), the
        // last to (6.75, 19) and (5, 21), exactly at the left side.
        for (int i = 0; i < 4; ++i) {
            r.lineTo(17.25 - i * 3.5, 19);
            r.lineTo(15.5 - i * 3.5, 21);
        }
        r.lineTo(5, 21);
        r.closeSubpath();
        p.drawPath(r);
        p.drawLine(QPointF(8, 8), QPointF(16, 8));
        p.drawLine(QPointF(8, 12), QPointF(16, 12));
        p.drawLine(QPointF(8, 16), QPointF(13, 16));
        break;
    }
    case PaletteGlyph::swapArrows:
        // The upper arrow points right and the lower one left; the lower is the upper turned half
        // round about (12, 12).
        p.drawLine(QPointF(4, 8), QPointF(19, 8));
        p.drawPolyline(QPolygonF{QPointF(15, 4), QPointF(19, 8), QPointF(15, 12)});
        p.drawLine(QPointF(20, 16), QPointF(5, 16));
        p.drawPolyline(QPolygonF{QPointF(9, 12), QPointF(5, 16), QPointF(9, 20)});
        break;
    case PaletteGlyph::book:
        p.drawRoundedRect(QRectF(5, 3, 14, 18), 1.5, 1.5);
        // The line at 9 sets off the spine; the short one beside it stands for a title.
        p.drawLine(QPointF(9, 3), QPointF(9, 21));
        p.drawLine(QPointF(12, 8), QPointF(16, 8));
        break;
    case PaletteGlyph::inventory:
        p.drawRect(QRectF(3, 4, 18, 5));
        // Left open at the top, where the lower edge of the lid already closes the box.
        p.drawPolyline(QPolygonF{QPointF(5, 9), QPointF(5, 20), QPointF(19, 20), QPointF(19, 9)});
        p.drawLine(QPointF(10, 13), QPointF(14, 13));
        break;
    case PaletteGlyph::scales:
        p.drawLine(QPointF(12, 3), QPointF(12, 20));
        p.drawLine(QPointF(8, 20), QPointF(16, 20));
        p.drawLine(QPointF(4, 7), QPointF(20, 7));
        // Each pan is a triangle 5 wide hung from an end of the beam: the left one spans 4 ± 2.5.
        // The polyline repeats its first point to close the shape.
        p.drawPolyline(QPolygonF{QPointF(4, 7), QPointF(1.5, 14), QPointF(6.5, 14), QPointF(4, 7)});
        p.drawPolyline(QPolygonF{QPointF(20, 7), QPointF(17.5, 14), QPointF(22.5, 14), QPointF(20, 7)});
        break;
    case PaletteGlyph::percent:
        p.drawLine(QPointF(19, 5), QPointF(5, 19));
        p.drawEllipse(QPointF(7, 7), 2.5, 2.5);
        p.drawEllipse(QPointF(17, 17), 2.5, 2.5);
        break;
    case PaletteGlyph::download:
        p.drawLine(QPointF(12, 3), QPointF(12, 15));
        // The head ends at (12, 15), the foot of the shaft, and so stays clear of the tray's floor
        // at 20.
        p.drawPolyline(QPolygonF{QPointF(7, 10), QPointF(12, 15), QPointF(17, 10)});
        p.drawPolyline(QPolygonF{QPointF(4, 16), QPointF(4, 20), QPointF(20, 20), QPointF(20, 16)});
        break;
    case PaletteGlyph::people:
        p.drawEllipse(QPointF(9, 8), 3.5, 3.5);
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. 0
        // to 180 degrees is the upper half only, so the shoulders end at y 20 although the box
        // reaches down to 26.
        p.drawArc(QRectF(2.5, 14, 13, 12), 0, 180 * 16);
        p.drawEllipse(QPointF(17, 9), 2.8, 2.8);
        // Starts at 20 degrees and sweeps 120, ending at 140: a shorter arc for the smaller figure
        // on the right.
        p.drawArc(QRectF(14, 15, 9, 9), 20 * 16, 120 * 16);
        break;
    case PaletteGlyph::gear: {
        p.drawEllipse(QPointF(12, 12), 3, 3);
        QPainterPath g;
        // Sixteen points, 22.5 degrees apart, alternate between radius 9 and 7 and make eight
        // teeth. Point 0 lies at (21, 12), point 1 at about (18.5, 14.7) and point 4 at (12, 21).
        for (int i = 0; i < 16; ++i) {
            const double a = i * std::numbers::pi / 8;
            const double r = (i % 2 == 0) ? 9.0 : 7.0;
            const QPointF pt(12 + r * std::cos(a), 12 + r * std::sin(a));
            // The first point has to open the path; a line added to an empty path would start from
            // (0, 0).
            if (i == 0)
                g.moveTo(pt);
            else
                g.lineTo(pt);
        }
        g.closeSubpath();
        p.drawPath(g);
        break;
    }
    case PaletteGlyph::plusCircle:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(12, 8), QPointF(12, 16));
        p.drawLine(QPointF(8, 12), QPointF(16, 12));
        break;
    case PaletteGlyph::floppy:
        // The upper right corner is cut off; the two rectangles inside are the shutter above and
        // the label below.
        p.drawPolygon(QPolygonF{QPointF(4, 4), QPointF(17, 4), QPointF(20, 7), QPointF(20, 20), QPointF(4, 20)});
        p.drawRect(QRectF(8, 4, 7, 5));
        p.drawRect(QRectF(7, 13, 10, 7));
        break;
    case PaletteGlyph::checkCircle:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawPolyline(QPolygonF{QPointF(8, 12.5), QPointF(11, 15.5), QPointF(16.5, 9)});
        break;
    case PaletteGlyph::magnifier:
        p.drawEllipse(QPointF(10.5, 10.5), 6.5, 6.5);
        // The handle starts about 7.1 from the lens's centre, just beyond its radius of 6.5, so it
        // does not run into the glass.
        p.drawLine(QPointF(15.5, 15.5), QPointF(20.5, 20.5));
        break;
    case PaletteGlyph::refresh:
        // Sweeps 290 degrees from 40 to 330 and leaves a gap of 70 at the right. The arrow head
        // sits by the arc's start, near (18.1, 6.9).
        p.drawArc(QRectF(4, 4, 16, 16), 40 * 16, 290 * 16);
        p.drawPolyline(QPolygonF{QPointF(19.5, 3.5), QPointF(18.5, 8.5), QPointF(13.5, 7.5)});
        break;
    case PaletteGlyph::share:
        p.drawEllipse(QPointF(18, 5.5), 2.5, 2.5);
        p.drawEllipse(QPointF(6, 12), 2.5, 2.5);
        p.drawEllipse(QPointF(18, 18.5), 2.5, 2.5);
        // The ends lie about 2.5 from the centres of the circles, which is their radius, so the
        // lines touch the rims without entering them.
        p.drawLine(QPointF(8.2, 10.8), QPointF(15.8, 6.7));
        p.drawLine(QPointF(8.2, 13.2), QPointF(15.8, 17.3));
        break;
    case PaletteGlyph::bin:
        p.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
        p.drawPolyline(QPolygonF{QPointF(9, 6.5), QPointF(9, 3.5), QPointF(15, 3.5), QPointF(15, 6.5)});
        // The sides lean in from 12 wide at the lid to 10 at the floor; the top stays open because
        // the lid's line closes it.
        p.drawPolyline(QPolygonF{QPointF(6, 6.5), QPointF(7, 20.5), QPointF(17, 20.5), QPointF(18, 6.5)});
        p.drawLine(QPointF(10, 10), QPointF(10, 17));
        p.drawLine(QPointF(14, 10), QPointF(14, 17));
        break;
    case PaletteGlyph::eye: {
        QPainterPath e;
        e.moveTo(2, 12);
        // A quadratic curve reaches only half way to its control point: from y 12 towards 2 it
        // peaks at 7. The eye thus spans 7 to 17, which leaves room for the pupil of radius 3.
        e.quadTo(12, 2, 22, 12);
        e.quadTo(12, 22, 2, 12);
        p.drawPath(e);
        p.drawEllipse(QPointF(12, 12), 3, 3);
        break;
    }
    case PaletteGlyph::link:
        // The links are drawn level around the origin and tilted by 45 degrees as a pair. They
        // overlap by 2, from -1 to 1. Restoring gives back the grid's own transform, which the
        // translation and rotation would otherwise have changed for later strokes.
        p.save();
        p.translate(12, 12);
        p.rotate(-45);
        p.drawRoundedRect(QRectF(-9, -3.5, 10, 7), 3.5, 3.5);
        p.drawRoundedRect(QRectF(-1, -3.5, 10, 7), 3.5, 3.5);
        p.restore();
        break;
    case PaletteGlyph::doubleCheck:
        p.drawPolyline(QPolygonF{QPointF(2, 12.5), QPointF(6.5, 17), QPointF(15, 7)});
        // The second tick is the first moved 6 to the right, with its short arm cut to a stub so
        // that it seems to pass behind the first.
        p.drawPolyline(QPolygonF{QPointF(11.5, 16), QPointF(12.5, 17), QPointF(21, 7)});
        break;
    case PaletteGlyph::grid:
        p.drawRoundedRect(QRectF(3.5, 3.5, 17, 17), 1.5, 1.5);
        // Lines at 9.2 and 14.8 divide the side of 17 into nearly equal thirds: 5.7, 5.6 and 5.7.
        p.drawLine(QPointF(3.5, 9.2), QPointF(20.5, 9.2));
        p.drawLine(QPointF(3.5, 14.8), QPointF(20.5, 14.8));
        p.drawLine(QPointF(9.2, 3.5), QPointF(9.2, 20.5));
        p.drawLine(QPointF(14.8, 3.5), QPointF(14.8, 20.5));
        break;
    case PaletteGlyph::openFolder:
        // The back of the folder stops at (18, 10), just above the slanted front panel that starts
        // at 10.5.
        p.drawPolyline(QPolygonF{QPointF(3, 18), QPointF(3, 5), QPointF(9, 5), QPointF(11, 7.5), QPointF(18, 7.5),
                                 QPointF(18, 10)});
        p.drawPolygon(QPolygonF{QPointF(3, 19), QPointF(6.5, 10.5), QPointF(21.5, 10.5), QPointF(18, 19)});
        break;
    case PaletteGlyph::folder:
        p.drawPolygon(QPolygonF{QPointF(3, 5), QPointF(9, 5), QPointF(11, 7.5), QPointF(21, 7.5), QPointF(21, 19),
                                QPointF(3, 19)});
        break;
    case PaletteGlyph::sliders:
        for (int i = 0; i < 3; ++i) {
            const double y = 6 + i * 6;
            p.drawLine(QPointF(3, y), QPointF(21, y));
        }
        // Fills the knobs, which are drawn after the rails so that they lie on top. Their heights
        // 6, 12 and 18 must match those of the rails above.
        p.setBrush(colour);
        p.drawEllipse(QPointF(8, 6), 1.8, 1.8);
        p.drawEllipse(QPointF(16, 12), 1.8, 1.8);
        p.drawEllipse(QPointF(10, 18), 1.8, 1.8);
        break;
    case PaletteGlyph::keyboard:
        p.drawRoundedRect(QRectF(2.5, 6, 19, 12), 2, 2);
        // Five keys from 6 to 18 and, below, four from 7.5 to 16.5: the second row is shifted by
        // half a step. The line under them is the space bar.
        for (int i = 0; i < 5; ++i)
            p.drawPoint(QPointF(6 + i * 3, 10));
        for (int i = 0; i < 4; ++i)
            p.drawPoint(QPointF(7.5 + i * 3, 12.8));
        p.drawLine(QPointF(8, 15.5), QPointF(16, 15.5));
        break;
    case PaletteGlyph::minus:
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    case PaletteGlyph::restoreWindow:
        p.drawRoundedRect(QRectF(3, 4, 18, 16), 2, 2);
        p.drawLine(QPointF(3, 8), QPointF(21, 8));
        // The shaft is drawn from the bottom up to (12, 11), where the head meets it below the
        // title bar's line at 8.
        p.drawLine(QPointF(12, 18), QPointF(12, 11));
        p.drawPolyline(QPolygonF{QPointF(9, 14), QPointF(12, 11), QPointF(15, 14)});
        break;
    case PaletteGlyph::bolt:
        // The outline looks the same after a half turn about (12, 12): (13.5, 2.5) answers to
        // (10.5, 21.5). Moving one corner means moving its opposite as well.
        p.drawPolygon(QPolygonF{QPointF(13.5, 2.5), QPointF(5, 13.5), QPointF(11.5, 13.5), QPointF(10.5, 21.5),
                                QPointF(19, 10.5), QPointF(12.5, 10.5)});
        break;
    }
}

} // namespace kv
