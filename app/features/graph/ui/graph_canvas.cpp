/*
 * Paints the scene's plan and turns mouse input into camera moves, hover changes and tap signals.
 * A frame signal from the motion object requests a repaint; paintEvent() then reads the motion's
 * values, gets a plan from the scene, and draws ground, grid, halos, links and cards in that
 * order. Links and cards without travelling dots are kept in a pixmap and reused while its key
 * stays the same. Hit tests read the plan of the last paint, so the pointer meets the cards as
 * they were drawn. Card pictures are cached by node index and must be dropped when the scene
 * changes.
 */
#include "features/graph/ui/graph_canvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "features/graph/ui/graph_paint.h"
#include "kit/controls/backdrop_blur.h"
#include "kit/controls/kit_style.h"
#include "theme/palette.h"

namespace kv::graph {

namespace {

// The pictures of the cards stay within this many kilobytes.
constexpr int kCardCacheKb = 48 * 1024;
constexpr double kHaloSigma = 18;
constexpr double kGlowSigma = 4;
constexpr double kDragSlop = 4;
constexpr double kGridStep = 48;
constexpr double kGridStart = 24;
constexpr double kGridDot = 2.2;
// Below this on-screen spacing the grid's dots would only blur into a tint.
constexpr double kGridMinSpacing = 9;

// The zoom step a card is drawn at: half powers of two, so a picture serves a range of zooms.
int zoomStep(double devicePixels)
{
    // A value of 1.5 gives log2 0.585, doubled 1.17, so step 1 and a picture at 1.41. The clamp
    // keeps pictures between 1/16 and about 2.83 pixels per unit.
    return std::clamp(static_cast<int>(std::lround(std::log2(devicePixels) * 2)), -8, 3);
}

QImage blurredSprite(QSizeF box, double radius, const QColor& colour, double sigma)
{
    // The blur spreads past the box, so three sigmas of room are left on each side: 54 pixels for
    // the halo, 12 for the glow. Callers centre the whole sprite, padding included.
    const double pad = std::ceil(sigma * 3);
    QImage image(QSize(static_cast<int>(box.width() + 2 * pad), static_cast<int>(box.height() + 2 * pad)),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The painter lives in its own block because it must be finished before the image is read
        // for blurring.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawRoundedRect(QRectF(QPointF(pad, pad), box), radius, radius);
    }
    return blurImage(image, sigma);
}

} // namespace

GraphCanvas::GraphCanvas(GraphMotion* motion, QWidget* parent) : QWidget(parent), m_motion(motion)
{
    setObjectName(QStringLiteral("graphCanvas"));
    // Move events are needed with no button held, as they drive the hover.
    setMouseTracking(true);
    // Qt skips clearing the widget, which holds only as long as paintEvent() fills the whole
    // rectangle first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_cards.setMaxCost(kCardCacheKb);
    connect(motion, &GraphMotion::frame, this, qOverload<>(&QWidget::update));
}

void GraphCanvas::setScene(std::shared_ptr<GraphScene> scene)
{
    m_scene = std::move(scene);
    // Card keys hold a node index, which names another card in another scene. Halo and glow
    // sprites can stay, being keyed by colour and size.
    dropPictures();
    update();
}

void GraphCanvas::dropPictures()
{
    m_cards.clear();
    m_layer = QPixmap();
    m_layerKey.clear();
}

void GraphCanvas::setAnimate(bool on)
{
    m_animate = on;
    // A hidden canvas keeps the flow stopped; showEvent() starts it later if animation is still
    // on.
    m_motion->setFlowing(on && isVisible());
    update();
}

void GraphCanvas::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_motion->setFlowing(m_animate);
}

void GraphCanvas::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_motion->setFlowing(false);
}

FrameInput GraphCanvas::frameInput() const
{
    return FrameInput{.settle = m_motion->settle(),
                      .tilt = m_motion->tilt(),
                      .flow = m_motion->flow(),
                      .camera = m_motion->camera(),
                      .animate = m_animate};
}

QTransform GraphCanvas::worldTransform() const
{
    const Camera& camera = m_motion->camera();
    const QTransform cam(camera.scale, 0, 0, camera.scale, camera.translation.x(), camera.translation.y());
    const Tilt t = tiltAt(m_motion->tilt());
    const QPointF c(width() / 2.0, height() / 2.0);
    const QTransform tilt(t.sx, 0, 0, 0, t.sy, t.py, 0, 0, 1);
    // Qt applies the leftmost matrix first: camera, then the widget's centre moved to the origin,
    // tilt, and the centre moved back. Another order would tilt around the corner. The py entry
    // makes the divisor 1 + py * y, so widths change with the distance above or below the centre.
    return cam * QTransform::fromTranslate(-c.x(), -c.y()) * tilt * QTransform::fromTranslate(c.x(), c.y());
}

QPointF GraphCanvas::toWorld(QPointF screen) const { return worldTransform().inverted().map(screen); }
QPointF GraphCanvas::toScreen(QPointF world) const { return worldTransform().map(world); }

QRectF GraphCanvas::visibleWorld() const
{
    const QTransform back = worldTransform().inverted();
    const QRectF area = rect();
    // Under tilt the widget's corners map to a trapezoid. Its bounding box may take in a little
    // too much, which costs some drawing but drops nothing in view.
    const QPolygonF corners = back.map(QPolygonF(area));
    return corners.boundingRect();
}

int GraphCanvas::nodeAt(QPointF screen) const
{
    if (!m_scene)
        return -1;
    return m_scene->hitTest(m_plan, toWorld(screen));
}

const QPixmap& GraphCanvas::cardPicture(int node, double zoom)
{
    const bool dark = darkTheme();
    // The theme is not part of the key, so pictures of the other theme have to go before the
    // lookup.
    if (dark != m_cardsDark) {
        m_cards.clear();
        m_cardsDark = dark;
    }
    const int step = zoomStep(zoom);
    const bool focus = node == m_scene->focusIndex();
    // The step runs from -8 to 3, so adding 16 keeps it positive and within the low 8 bits: node 5
    // at step 0 gives 5 * 256 + 16 = 1296.
    const quint64 key = (static_cast<quint64>(node) << 8) | static_cast<quint64>(step + 16);
    if (QPixmap* kept = m_cards.object(key))
        return *kept;
    const double pixelScale = std::pow(2.0, step / 2.0);
    const QImage image = renderCard(m_scene->data().nodes[static_cast<std::size_t>(node)], focus, dark, pixelScale);
    auto* picture = new QPixmap(QPixmap::fromImage(image));
    ++m_cardPictures;
    // Counted in kilobytes to match the cache's limit, and at least 1 so that tiny pictures still
    // count towards it.
    const int cost = std::max(1, static_cast<int>(image.sizeInBytes() / 1024));
    // The cache owns the picture from here and may delete older ones to make room, so a returned
    // reference is good only until the next insert or clear.
    m_cards.insert(key, picture, cost);
    return *m_cards.object(key);
}

const QImage& GraphCanvas::haloSprite(QSizeF size)
{
    const QColor accent = ThemeHub::instance().palette().accent();
    // The accent is in the key, so a theme change gets a new sprite without clearing the old ones.
    // Width and height have 12 bits each and stay apart below 4096.
    const quint64 key = (static_cast<quint64>(accent.rgba()) << 24)
                        ^ (static_cast<quint64>(std::lround(size.width())) << 12)
                        ^ static_cast<quint64>(std::lround(size.height()));
    auto it = m_halos.find(key);
    if (it == m_halos.end())
        it = m_halos.insert(key, blurredSprite(size, 24, accent, kHaloSigma));
    return *it;
}

const QImage& GraphCanvas::glowSprite(const QColor& colour, double radius)
{
    // Radii are rounded to half units so that near sizes share a sprite: 4.8 becomes 10 halves, a
    // radius of 5, and with the padding a sprite 34 pixels wide.
    const int half = static_cast<int>(std::lround(radius * 2));
    const quint64 key = (static_cast<quint64>(colour.rgb()) << 16) | static_cast<quint64>(half);
    auto it = m_glows.find(key);
    if (it == m_glows.end()) {
        const double r = half / 2.0;
        it = m_glows.insert(key, blurredSprite(QSizeF(2 * r, 2 * r), r, colour, kGlowSigma));
    }
    return *it;
}

void GraphCanvas::paintGrid(QPainter& p, const QRectF& visibleWorld, const QTransform& world)
{
    const double scale = m_motion->camera().scale;
    // At 48 units a step, the grid disappears below a camera scale of 0.1875.
    if (kGridStep * scale < kGridMinSpacing)
        return;
    const QSizeF size = m_scene->worldSize();
    const QRectF area = visibleWorld.intersected(QRectF(QPointF(0, 0), size));
    if (area.isEmpty())
        return;
    const Palette& palette = ThemeHub::instance().palette();
    QPolygonF points;
    // Snaps to the first grid line inside the area, so dots stay fixed to the world while panning:
    // a left edge at 100 gives 24 + 2 * 48 = 120.
    const double firstX = kGridStart + std::ceil((area.left() - kGridStart) / kGridStep) * kGridStep;
    const double firstY = kGridStart + std::ceil((area.top() - kGridStart) / kGridStep) * kGridStep;
    for (double y = std::max(kGridStart, firstY); y < area.bottom() && y < size.height(); y += kGridStep)
        for (double x = std::max(kGridStart, firstX); x < area.right() && x < size.width(); x += kGridStep)
            points << world.map(QPointF(x, y));
    QPen pen(kit::withAlpha(palette.ink(), palette.roles.dark ? 0.07 : 0.08), kGridDot * scale);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.drawPoints(points);
}

void GraphCanvas::paintLayer(QPainter& p, const QRectF& visibleWorld, const QTransform& world)
{
    const bool dark = darkTheme();
    p.setTransform(world);
    for (const LinkPaint& link : m_plan.links) {
        QRectF box = QRectF(link.p0, link.p2).normalized();
        // A quadratic curve stays within the hull of its ends and control point, so this box
        // covers the bend. The size of 1 matters: united() ignores a null rectangle, and a level
        // link would otherwise have no height and fail the intersection test.
        box = box.united(QRectF(link.p1, QSizeF(1, 1)));
        if (!box.intersects(visibleWorld))
            continue;
        QColor colour = linkColour(link.tone, dark);
        colour.setAlpha(std::clamp(link.alpha, 0, 255));
        QPen pen(colour, link.width);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        QPainterPath path(link.p0);
        path.quadTo(link.p1, link.p2);
        p.drawPath(path);
        // Taken afresh because the link's own colour now carries its alpha, while glow and dot
        // have their own.
        const QColor base = linkColour(link.tone, dark);
        for (int m = 0; m < link.dots; ++m) {
            const DotPaint& dot = link.dot[static_cast<std::size_t>(m)];
            const QImage& glow = glowSprite(base, dot.radius * 2.4);
            const QSizeF glowSize(glow.width(), glow.height());
            p.setOpacity(dot.glowAlpha / 255.0);
            p.drawImage(QRectF(dot.at - QPointF(glowSize.width() / 2, glowSize.height() / 2), glowSize), glow);
            // The dot's alpha is in its fill, so the glow's opacity must be undone or it would
            // fade the dot as well.
            p.setOpacity(1);
            QColor fill = base;
            fill.setAlpha(std::clamp(dot.alpha, 0, 255));
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawEllipse(dot.at, dot.radius, dot.radius);
        }
    }
    // Device pixels per world unit. A camera scale of 0.8 on a ratio 2 screen with a tilt factor
    // of 1 gives 1.6; a card at scale 1.1 then asks for 1.76 and gets the picture rendered at 2.
    const double zoom = m_motion->camera().scale * devicePixelRatioF() * tiltAt(m_motion->tilt()).sx;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Cards come after the links, covering the link ends that run beneath them, and keep the
    // plan's order so that overlaps match hitTest().
    for (const CardPaint& card : m_plan.cards) {
        const QSizeF size = cardSize(m_scene->data().nodes[static_cast<std::size_t>(card.node)].kind) * card.scale;
        const QRectF target(card.centre - QPointF(size.width() / 2, size.height() / 2), size);
        if (!target.intersects(visibleWorld))
            continue;
        const QPixmap& picture = cardPicture(card.node, zoom * card.scale);
        p.setOpacity(card.opacity);
        p.drawPixmap(target, picture, QRectF(QPointF(0, 0), QSizeF(picture.size())));
    }
    p.setOpacity(1);
}

void GraphCanvas::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const Palette& palette = ThemeHub::instance().palette();
    QRadialGradient ground(QPointF(width() / 2.0, height() * 0.4), std::max(width(), height()) * 0.55);
    ground.setColorAt(0, kit::mix(palette.background(), palette.accent(), palette.roles.dark ? 0.10 : 0.05));
    ground.setColorAt(1, palette.background());
    p.fillRect(rect(), ground);
    if (!m_scene)
        return;
    p.setRenderHint(QPainter::Antialiasing);
    const FrameInput frame = frameInput();
    const Camera& camera = frame.camera;
    const std::optional<QString>& hovered = m_scene->hovered();
    const std::optional<QString>& selected = m_scene->selected();
    // Everything but the flow: while it alone moves and no dot travels, links and cards stay.
    const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
                            .arg(frame.settle)
                            .arg(frame.tilt)
                            .arg(camera.scale)
                            .arg(camera.translation.x())
                            .arg(camera.translation.y())
                            .arg(m_scene->hiddenVersion())
                            .arg(hovered.value_or(QString()) + u'/' + selected.value_or(QString()))
                            .arg(width() * 10000 + height())
                            .arg(palette.roles.dark ? 1 : 0);
    const bool keep = key == m_layerKey && !m_layer.isNull() && !m_layerHasDots;
    // Links and cards of the earlier plan are left in place, both for the pixmap and for hit
    // tests; the halos alone are worked out again.
    if (keep)
        m_plan.halos = m_scene->halos(frame);
    else
        m_plan = m_scene->plan(frame);
    const QTransform world = worldTransform();
    const QRectF visible = visibleWorld();
    paintGrid(p, visible, world);

    p.setTransform(world);
    for (const HaloPaint& halo : m_plan.halos) {
        const QImage& sprite = haloSprite(halo.size);
        const QSizeF spriteSize(sprite.width(), sprite.height());
        p.setOpacity(std::clamp(halo.alpha, 0, 255) / 255.0);
        p.drawImage(QRectF(halo.centre - QPointF(spriteSize.width() / 2, spriteSize.height() / 2), spriteSize), sprite);
    }
    p.setOpacity(1);
    // The kept pixmap is already in widget coordinates, and the world transform would apply the
    // camera twice.
    p.resetTransform();
    if (keep) {
        p.drawPixmap(0, 0, m_layer);
        return;
    }
    m_layerHasDots = false;
    for (const LinkPaint& link : m_plan.links)
        m_layerHasDots = m_layerHasDots || link.dots > 0;
    if (m_layerHasDots) {
        // Dots move with the flow, so a pixmap would be out of date by the next frame. Clearing
        // the key stops an older one from being reused.
        m_layerKey.clear();
        paintLayer(p, visible, world);
        return;
    }
    // Allocated in physical pixels and then given the ratio, so painting still uses widget
    // coordinates: 1280 by 800 at ratio 2 holds 2560 by 1600.
    m_layer = QPixmap(size() * devicePixelRatioF());
    m_layer.setDevicePixelRatio(devicePixelRatioF());
    // A new pixmap has undefined contents, and the grid and halos beneath must show through.
    m_layer.fill(Qt::transparent);
    {
        QPainter layer(&m_layer);
        layer.setRenderHint(QPainter::Antialiasing);
        paintLayer(layer, visible, world);
    }
    m_layerKey = key;
    p.drawPixmap(0, 0, m_layer);
}

void GraphCanvas::updateHover(QPointF screen)
{
    if (!m_scene)
        return;
    const int node = nodeAt(screen);
    setCursor(node >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    std::optional<QString> id;
    if (node >= 0)
        id = m_scene->data().nodes[static_cast<std::size_t>(node)].id;
    // Moves within one card change nothing, so they cause neither a repaint nor a signal.
    if (m_scene->setHovered(id)) {
        update();
        Q_EMIT hoverChanged();
    }
}

void GraphCanvas::press(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressAt = event->position();
    // A drag is measured from this camera and the press point, so rounding does not add up over
    // many moves.
    m_pressCamera = m_motion->camera();
    m_dragging = false;
    // A card is tapped on the press, not the release, so a drag that begins on a card has already
    // sent its tap.
    if (const int node = nodeAt(event->position()); node >= 0)
        Q_EMIT nodeTapped(node);
}

void GraphCanvas::mousePressEvent(QMouseEvent* event) { press(event); }

// The second press of a double-click comes as this event alone: it is the second tap.
void GraphCanvas::mouseDoubleClickEvent(QMouseEvent* event) { press(event); }

void GraphCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressAt || !(event->buttons() & Qt::LeftButton)) {
        updateHover(event->position());
        return;
    }
    const QPointF delta = event->position() - *m_pressAt;
    // A move of (3, 2) is 3.6 long and still a tap; (3, 3) is 4.24 and starts the drag. Once
    // started, coming back near the press point does not end it.
    if (!m_dragging && std::hypot(delta.x(), delta.y()) < kDragSlop)
        return;
    if (!m_dragging) {
        m_dragging = true;
        Q_EMIT gestureStarted();
    }
    Camera camera = m_pressCamera;
    camera.translation += delta;
    m_motion->setCamera(camera);
}

void GraphCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Both answers need the press point and the drag flag, so they are read before the reset
    // below. A release with no recorded press gives neither.
    const bool tapped = m_pressAt && !m_dragging;
    const bool onCard = m_pressAt && nodeAt(*m_pressAt) >= 0;
    m_pressAt.reset();
    m_dragging = false;
    if (tapped && !onCard)
        Q_EMIT backgroundTapped();
}

void GraphCanvas::wheelEvent(QWheelEvent* event)
{
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0)
        return;
    // Sent before the camera is read, so the zoom starts from whatever the listeners leave.
    Q_EMIT gestureStarted();
    const Camera camera = m_motion->camera();
    const double scale = std::clamp(camera.scale * std::pow(1.15, steps), kMinScale, kMaxScale);
    const QPointF at = event->position();
    // Keeps the point under the pointer in place while untilted: with the pointer at 400,
    // translation 100 and scale 1 to 1.15, the new translation is 400 - 300 * 1.15 = 55. At a
    // scale limit the ratio is 1 and nothing moves.
    m_motion->setCamera(Camera{.scale = scale, .translation = at + (camera.translation - at) * (scale / camera.scale)});
    event->accept();
}

void GraphCanvas::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // No more moves arrive once the pointer has left, so the hover has to be cleared here or the
    // card would stay lit.
    if (m_scene && m_scene->setHovered(std::nullopt)) {
        update();
        Q_EMIT hoverChanged();
    }
}

} // namespace kv::graph
