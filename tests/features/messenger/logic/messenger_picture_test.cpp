// The picture viewer's pan and zoom: fitted and centred at first, zoomed about the pointer
// within its limits, dragged no further than the picture's edges, and its place kept when the
// view changes size.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "features/messenger/logic/picture_pan_zoom.h"

using namespace kv::messenger;

namespace {

// A 400 x 200 picture in a 200 x 200 view: fitted at half its size, 50 px above and below.
PicturePanZoom wide()
{
    PicturePanZoom view;
    view.setSizes(QSizeF(400, 200), QSizeF(200, 200));
    return view;
}

} // namespace

TEST(MessengerPicturePanZoom, ZoomAndPan)
{
    struct Case {
        const char* what;
        std::function<void(PicturePanZoom&)> act;
        QRectF drawn;
        double zoom;
    };
    const std::vector<Case> cases{
        {"fitted and centred", [](PicturePanZoom&) {}, QRectF(0, 50, 200, 100), 1},
        {"twice about the centre", [](PicturePanZoom& v) { v.zoomAt(QPointF(100, 100), 2); }, QRectF(-100, 0, 400, 200),
         2},
        // The point under the pointer stays, but the picture's height still fits: it stays centred.
        {"twice about the top left", [](PicturePanZoom& v) { v.zoomAt(QPointF(0, 0), 2); }, QRectF(0, 0, 400, 200), 2},
        {"about the right edge", [](PicturePanZoom& v) { v.zoomAt(QPointF(200, 100), 2); }, QRectF(-200, 0, 400, 200),
         2},
        {"no further than five times", [](PicturePanZoom& v) { v.zoomAt(QPointF(100, 100), 100); },
         QRectF(-400, -150, 1000, 500), 5},
        {"never smaller than fitted", [](PicturePanZoom& v) { v.zoomAt(QPointF(10, 10), 0.1); },
         QRectF(0, 50, 200, 100), 1},
        {"dragged past the left edge stops there",
         [](PicturePanZoom& v) {
             v.zoomAt(QPointF(100, 100), 2);
             v.panBy(QPointF(500, 500));
         },
         QRectF(0, 0, 400, 200), 2},
        {"dragged past the right edge stops there",
         [](PicturePanZoom& v) {
             v.zoomAt(QPointF(100, 100), 2);
             v.panBy(QPointF(-500, 0));
         },
         QRectF(-200, 0, 400, 200), 2},
        {"a fitted picture does not move", [](PicturePanZoom& v) { v.panBy(QPointF(30, -30)); },
         QRectF(0, 50, 200, 100), 1},
        {"back to fitted",
         [](PicturePanZoom& v) {
             v.zoomAt(QPointF(0, 0), 4);
             v.reset();
         },
         QRectF(0, 50, 200, 100), 1},
        // The picture's point at the centre stays at the centre of the larger view.
        {"a wider view keeps the centre",
         [](PicturePanZoom& v) {
             v.zoomAt(QPointF(150, 100), 2);
             v.setSizes(QSizeF(400, 200), QSizeF(300, 200));
         },
         QRectF(-225, -50, 600, 300), 2},
        {"another picture comes fitted",
         [](PicturePanZoom& v) {
             v.zoomAt(QPointF(100, 100), 3);
             v.setSizes(QSizeF(100, 400), QSizeF(200, 200));
         },
         QRectF(75, 0, 50, 200), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PicturePanZoom view = wide();
        c.act(view);
        const QRectF drawn = view.pictureRect();
        EXPECT_DOUBLE_EQ(view.zoom(), c.zoom);
        EXPECT_NEAR(drawn.x(), c.drawn.x(), 1e-9);
        EXPECT_NEAR(drawn.y(), c.drawn.y(), 1e-9);
        EXPECT_NEAR(drawn.width(), c.drawn.width(), 1e-9);
        EXPECT_NEAR(drawn.height(), c.drawn.height(), 1e-9);
    }
}

TEST(MessengerPicturePanZoom, NothingToShowYet)
{
    // Before the picture has come, or in a view of no size, nothing divides by zero.
    PicturePanZoom view;
    view.zoomAt(QPointF(5, 5), 2);
    view.panBy(QPointF(3, 3));
    EXPECT_TRUE(view.pictureRect().isEmpty());
    view.setSizes(QSizeF(100, 100), QSizeF(0, 0));
    view.zoomAt(QPointF(0, 0), 2);
    const QRectF drawn = view.pictureRect();
    EXPECT_TRUE(std::isfinite(drawn.x()) && std::isfinite(drawn.y()) && std::isfinite(drawn.width()));
}
