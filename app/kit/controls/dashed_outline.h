#pragma once
// Dashed outlines of rounded boxes, for the frames that invite a drop: where the dashes lie along
// each contour (dashes of a fixed length every period, shifted back by an offset so that a growing
// offset makes them travel forward, each cut to its contour), and their painting.
#include <QList>
#include <QPolygonF>

class QPainter;
class QPen;
class QRectF;

namespace kv {

struct DashInterval {
    double from = 0;
    double to = 0;
    bool operator==(const DashInterval&) const = default;
};

// The dashes along a contour of `length`: the first starts at -(`offset` modulo `period`), the
// next ones a period apart; each is cut to [0, length] and left out when nothing of it is left.
QList<DashInterval> dashIntervals(double length, double offset, double dash, double period);

// One closed contour of an outline and the length along it at each of its points.
struct DashedContour {
    QPolygonF line;
    QList<double> at;
};

// The contours of the rounded rectangle `box` inset by half of `stroke`: they change only with
// the box, not with the dashes, so a moving frame makes them once per size.
QList<DashedContour> roundedContours(const QRectF& box, double radius, double stroke);

// Strokes the dashes of each contour with `pen`.
void paintDashes(QPainter& p, const QList<DashedContour>& contours, const QPen& pen, double dash, double period,
                 double offset = 0);

} // namespace kv
