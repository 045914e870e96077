#pragma once
// Drawing line icons on a 24-unit grid: the shapes that recur in every hand-painted icon set
// of the screens (the painter's pen is set by the caller; `colour` fills dots and shapes).
#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>
#include <initializer_list>

namespace kv {

struct LineGlyph {
    QPainter& p;
    QColor colour;

    void line(double x1, double y1, double x2, double y2) { p.drawLine(QPointF(x1, y1), QPointF(x2, y2)); }
    void poly(std::initializer_list<QPointF> points, bool closed = false)
    {
        QPolygonF polygon;
        for (const QPointF& point : points)
            polygon << point;
        if (closed)
            p.drawPolygon(polygon);
        else
            p.drawPolyline(polygon);
    }
    void rect(double x, double y, double w, double h, double r = 2) { p.drawRoundedRect(QRectF(x, y, w, h), r, r); }
    void circle(double cx, double cy, double r) { p.drawEllipse(QPointF(cx, cy), r, r); }
    void dot(double cx, double cy, double r)
    {
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(QPointF(cx, cy), r, r);
        p.restore();
    }
    void fill(const QPainterPath& path)
    {
        p.save();
        p.setBrush(colour);
        p.drawPath(path);
        p.restore();
    }
    // An arrow head at `tip` pointing along the angle (degrees, 0 = right, clockwise positive).
    void head(QPointF tip, double angleDeg, double size = 4)
    {
        const double a = angleDeg * kPi / 180;
        const QPointF back1(tip.x() - size * std::cos(a - 0.7), tip.y() - size * std::sin(a - 0.7));
        const QPointF back2(tip.x() - size * std::cos(a + 0.7), tip.y() - size * std::sin(a + 0.7));
        poly({back1, tip, back2});
    }
    // An arc around (cx, cy) from `startDeg` sweeping `sweepDeg` (Qt's angles: counter-clockwise).
    void arc(double cx, double cy, double r, double startDeg, double sweepDeg)
    {
        QPainterPath path;
        path.arcMoveTo(QRectF(cx - r, cy - r, 2 * r, 2 * r), startDeg);
        path.arcTo(QRectF(cx - r, cy - r, 2 * r, 2 * r), startDeg, sweepDeg);
        p.drawPath(path);
    }
    static QPointF onCircle(double cx, double cy, double r, double qtDeg)
    {
        const double a = qtDeg * kPi / 180;
        return {cx + r * std::cos(a), cy - r * std::sin(a)};
    }

    // The shield outline shared by the security and compliance icons.
    static QPainterPath shieldPath()
    {
        QPainterPath path;
        path.moveTo(12, 2.8);
        path.lineTo(19.5, 5.8);
        path.lineTo(19.5, 11);
        path.cubicTo(19.5, 15.8, 16.3, 19.5, 12, 21.2);
        path.cubicTo(7.7, 19.5, 4.5, 15.8, 4.5, 11);
        path.lineTo(4.5, 5.8);
        path.closeSubpath();
        return path;
    }

    static constexpr double kPi = 3.14159265358979323846;
};

} // namespace kv
