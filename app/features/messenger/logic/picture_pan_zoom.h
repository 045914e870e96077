#pragma once
// Where a picture shown large is drawn: fitted inside its view at first, then zoomed about a
// point (the pointer, or the view's centre) up to five times the fitted size and moved by
// dragging. A picture smaller than its view in one direction stays centred in it; a larger one
// never leaves an empty strip at an edge.
#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace kv::messenger {

class PicturePanZoom {
public:
    static constexpr double kMaxZoom = 5.0;

    // A new picture or view size. The zoom stays; the picture keeps the point at the view's
    // centre where it was, as far as the edges allow.
    void setSizes(QSizeF picture, QSizeF view);
    // Multiplies the zoom by `factor` (kept between the fitted size and kMaxZoom), keeping the
    // picture's point under `at` where it is.
    void zoomAt(QPointF at, double factor);
    void panBy(QPointF delta);
    // Back to the fitted picture.
    void reset();

    double zoom() const { return m_zoom; } // 1 when fitted
    bool zoomed() const { return m_zoom > 1.0; }
    // The scale from the picture's pixels to the view's.
    double scale() const;
    QRectF pictureRect() const;

private:
    double fitScale() const;
    void clamp();

    QSizeF m_picture;
    QSizeF m_view;
    double m_zoom = 1.0;
    QPointF m_origin; // the picture's top left corner in the view
};

} // namespace kv::messenger
