/*
 * Draws the mark as vector shapes scaled from a 512-unit tile, so one set of outlines serves any
 * side length. The painter keeps no state of its own: the widget stores the latest state, asks for
 * a repaint when it differs, and hands it over in its paint event.
 */
#include "kit/icons/brand_mark.h"

#include <QAccessible>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "theme/palette.h"

namespace kv {

namespace {
struct Cubic {
    QPointF c1, c2, end;
};
struct Stroke {
    QPointF start;
    Cubic first;
    QPointF lineTo;
    Cubic second;
};
// Outlines in the mark's design space.
const Stroke strokes[3] = {
    {{434.1, 129.3},
     {{315.3, 108.3}, {199.9, 176.9}, {176.2, 282.7}},
     {44.8, 870.7},
     {{163.6, 891.7}, {279.0, 823.1}, {302.7, 717.3}}},
    {{434.2, 129.3},
     {{323.7, 173.3}, {274.0, 288.8}, {323.4, 387.2}},
     {565.9, 870.7},
     {{676.4, 826.7}, {726.1, 711.2}, {676.7, 612.8}}},
    {{955.2, 129.3},
     {{836.4, 108.3}, {721.0, 176.9}, {697.3, 282.7}},
     {565.9, 870.7},
     {{684.7, 891.7}, {800.1, 823.1}, {823.8, 717.3}}},
};
// Where each stroke starts from, as a fraction of the tile's side, relative to its resting place.
const QPointF entry[3] = {{0, -0.14}, {-0.12, -0.12}, {0, 0.14}};
} // namespace

void BrandMarkPainter::paint(QPainter& p, QPointF origin, double w, const BrandMarkState& st)
{
    const double s = w / 512.0;
    // Centres the 1000-unit outlines in the tile: 500 maps to 256 of 512, which is 32 in a mark of
    // side 64.
    auto u = [s](double v) { return (80.25 + 0.3515 * v) * s; };
    auto map = [&](QPointF pt) { return QPointF(u(pt.x()), u(pt.y())); };

    p.save();
    p.translate(origin);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath tile;
    tile.addRoundedRect(QRectF(0, 0, w, w), 96 * s, 96 * s);
    QLinearGradient g(0, 0, w, w);
    g.setColorAt(0, QColor::fromRgba(brand::kSky));
    g.setColorAt(1, QColor::fromRgba(brand::kViolet));
    p.fillPath(tile, g);
    // Keeps sliding strokes and the shine inside the rounded corners.
    p.setClipPath(tile);

    const double progress[3] = {st.stroke1, st.stroke2, st.stroke3};
    for (int i = 0; i < 3; ++i) {
        const double pr = progress[i];
        if (pr <= 0)
            continue;
        const Stroke& k = strokes[i];
        QPainterPath path(map(k.start));
        path.cubicTo(map(k.first.c1), map(k.first.c2), map(k.first.end));
        path.lineTo(map(k.lineTo));
        path.cubicTo(map(k.second.c1), map(k.second.c2), map(k.second.end));
        path.closeSubpath();
        p.save();
        // At progress 0.5 and side 64 the first stroke sits 4.48 above its place. Progress over 1
        // carries it past that place, while the alpha below stays capped.
        p.translate(entry[i].x() * (1 - pr) * w, entry[i].y() * (1 - pr) * w);
        QColor white(Qt::white);
        white.setAlphaF(float(std::clamp(pr, 0.0, 1.0)));
        p.fillPath(path, white);
        p.restore();
    }

    if (st.shine > 0 && st.shine < 1) {
        // The 200-unit band runs from -240 to 560, so it is wholly outside the tile at both ends.
        const double x = -240 * s + (560 * s - -240 * s) * st.shine;
        const QRectF band(x, -40 * s, 200 * s, 600 * s);
        QLinearGradient sg(band.left(), 0, band.right(), 0);
        sg.setColorAt(0, QColor(255, 255, 255, 0));
        sg.setColorAt(0.5, QColor(255, 255, 255, int(0.26 * 255)));
        sg.setColorAt(1, QColor(255, 255, 255, 0));
        p.fillRect(band, sg);
    }
    p.restore(); // drops the clip too
}

BrandMark::BrandMark(int size, QWidget* parent) : QWidget(parent), m_size(size)
{
    setFixedSize(size, size);
    setAccessibleName(QStringLiteral("Kestravon"));
}

void BrandMark::setState(const BrandMarkState& state)
{
    if (!BrandMarkPainter::shouldRepaint(m_state, state))
        return;
    m_state = state;
    update();
}

void BrandMark::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    BrandMarkPainter::paint(p, QPointF(0, 0), std::min(width(), height()), m_state);
}

} // namespace kv
