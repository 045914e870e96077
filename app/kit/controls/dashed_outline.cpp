#include "kit/controls/dashed_outline.h"

#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace kv {

namespace {

// The cumulative length at each point of a polyline.
QList<double> lengthsAlong(const QPolygonF& line)
{
    QList<double> at;
    at.reserve(line.size());
    double total = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (i > 0)
            total += QLineF(line[i - 1], line[i]).length();
        at.append(total);
    }
    return at;
}

// The part of `line` between the lengths `from` and `to` along it.
QPolygonF pieceOf(const QPolygonF& line, const QList<double>& at, double from, double to)
{
    QPolygonF piece;
    for (qsizetype i = 1; i < line.size(); ++i) {
        const double a = at[i - 1];
        const double b = at[i];
        if (b < from)
            continue;
        if (a > to)
            break;
        const auto point = [&](double s) {
            return b > a ? line[i - 1] + (line[i] - line[i - 1]) * ((s - a) / (b - a)) : line[i];
        };
        if (piece.isEmpty())
            piece << point(std::max(from, a));
        piece << point(std::min(to, b));
    }
    return piece;
}

} // namespace

QList<DashInterval> dashIntervals(double length, double offset, double dash, double period)
{
    QList<DashInterval> out;
    if (!(length > 0) || !(period > 0) || !(dash > 0) || !std::isfinite(offset))
        return out;
    double phase = std::fmod(offset, period);
    if (phase < 0)
        phase += period;
    // Each start from its index rather than by adding up periods, so that a long contour does
    // not gather rounding drift.
    for (int i = 0;; ++i) {
        const double start = -phase + i * period;
        if (start >= length)
            break;
        const double from = std::max(start, 0.0);
        const double to = std::min(start + dash, length);
        if (to > from)
            out.append({from, to});
    }
    return out;
}

QList<DashedContour> roundedContours(const QRectF& box, double radius, double stroke)
{
    const double inset = stroke / 2;
    QPainterPath outline;
    outline.addRoundedRect(box.adjusted(inset, inset, -inset, -inset), radius, radius);
    // Flattened four times finer than a point, so that the corners stay round on dense screens.
    constexpr double fine = 4;
    QList<DashedContour> out;
    for (QPolygonF contour : outline.toSubpathPolygons(QTransform::fromScale(fine, fine))) {
        contour = QTransform::fromScale(1 / fine, 1 / fine).map(contour);
        if (contour.size() > 1 && contour.constFirst() != contour.constLast())
            contour << contour.constFirst();
        out.append({contour, lengthsAlong(contour)});
    }
    return out;
}

void paintDashes(QPainter& p, const QList<DashedContour>& contours, const QPen& pen, double dash, double period,
                 double offset)
{
    p.save();
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    for (const DashedContour& contour : contours)
        if (!contour.at.isEmpty())
            for (const DashInterval& d : dashIntervals(contour.at.constLast(), offset, dash, period))
                p.drawPolyline(pieceOf(contour.line, contour.at, d.from, d.to));
    p.restore();
}

} // namespace kv
