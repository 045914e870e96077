/*
 * Keeps a zoom factor relative to the fitted size and the picture's top left corner in the view,
 * and derives the drawn rectangle from both. Changes of size, zoom or position end in clamp(),
 * which settles centring and edges.
 */
#include "features/messenger/logic/picture_pan_zoom.h"

#include <algorithm>

namespace kv::messenger {

double PicturePanZoom::fitScale() const
{
    // An empty size would divide by zero or give a useless scale.
    if (m_picture.isEmpty() || m_view.isEmpty())
        return 1.0;
    return std::min(m_view.width() / m_picture.width(), m_view.height() / m_picture.height());
}

double PicturePanZoom::scale() const { return fitScale() * m_zoom; }

QRectF PicturePanZoom::pictureRect() const { return {m_origin, m_picture * scale()}; }

void PicturePanZoom::clamp()
{
    const QSizeF drawn = m_picture * scale();
    const auto axis = [](double origin, double drawnLength, double viewLength) {
        if (drawnLength <= viewLength)
            return (viewLength - drawnLength) / 2;
        // A drawing 1000 wide in a view 800 wide may start anywhere from -200 to 0.
        return std::clamp(origin, viewLength - drawnLength, 0.0);
    };
    m_origin =
        QPointF(axis(m_origin.x(), drawn.width(), m_view.width()), axis(m_origin.y(), drawn.height(), m_view.height()));
}

void PicturePanZoom::setSizes(QSizeF picture, QSizeF view)
{
    // The picture's point at the view's centre, in the picture's pixels.
    const double before = scale();
    const QPointF centre = before > 0 && !m_view.isEmpty()
                               ? (QPointF(m_view.width() / 2, m_view.height() / 2) - m_origin) / before
                               : QPointF(picture.width() / 2, picture.height() / 2);
    const bool samePicture = picture == m_picture;
    m_picture = picture;
    m_view = view;
    if (!samePicture)
        m_zoom = 1.0;
    const QPointF keep = samePicture ? centre : QPointF(picture.width() / 2, picture.height() / 2);
    m_origin = QPointF(view.width() / 2, view.height() / 2) - keep * scale();
    clamp();
}

void PicturePanZoom::zoomAt(QPointF at, double factor)
{
    const double before = scale();
    if (before <= 0 || factor <= 0)
        return;
    // Taken at the old scale. With origin 0, scale 1 and `at` 100, a factor of 2 moves the origin
    // to -100, so point 100 stays under the pointer unless clamp() shifts it.
    const QPointF point = (at - m_origin) / before;
    m_zoom = std::clamp(m_zoom * factor, 1.0, kMaxZoom);
    m_origin = at - point * scale();
    clamp();
}

void PicturePanZoom::panBy(QPointF delta)
{
    m_origin += delta;
    clamp();
}

void PicturePanZoom::reset()
{
    m_zoom = 1.0;
    // The fitted picture does not exceed the view, so the old origin drops out and both axes are
    // centred.
    clamp();
}

} // namespace kv::messenger
