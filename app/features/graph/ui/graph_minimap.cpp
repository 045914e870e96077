/*
 * Paints a scaled-down world and turns pointer positions on it back into world points. Painting
 * and navigation both build their fit from the scene's world size, so a press lands on the spot
 * that was drawn there. The widget keeps no copy of scene or camera and reads both from the canvas
 * at each paint, so it must be updated when either changes.
 */
#include "features/graph/ui/graph_minimap.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "features/graph/ui/graph_canvas.h"
#include "features/graph/ui/graph_paint.h"
#include "kit/controls/kit_style.h"
#include "theme/palette.h"

namespace kv::graph {

namespace {
constexpr double kBoxRadius = 12;
constexpr double kFrameRadius = 4;
constexpr double kSelectedDot = 3.4;
constexpr double kDot = 1.9;
} // namespace

GraphMinimap::GraphMinimap(GraphCanvas* canvas, QWidget* parent) : QWidget(parent), m_canvas(canvas)
{
    setObjectName(QStringLiteral("graphMinimap"));
    setFixedSize(sizeHint());
    setCursor(Qt::CrossCursor);
}

QSize GraphMinimap::sizeHint() const { return kMinimapSize.toSize(); }

void GraphMinimap::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Palette& palette = ThemeHub::instance().palette();
    // The half-pixel inset puts the 1 px border on whole pixels and keeps it inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath clip;
    clip.addRoundedRect(box, kBoxRadius, kBoxRadius);
    p.setPen(QPen(palette.border(), 1));
    p.setBrush(kit::withAlpha(palette.surface(), 0.92));
    p.drawPath(clip);
    // The empty box is still painted when the canvas is gone or has no scene.
    if (!m_canvas || !m_canvas->scene())
        return;
    p.setClipPath(clip);
    const GraphScene& scene = *m_canvas->scene();
    const MinimapFit fit = minimapFit(scene.worldSize());
    const bool dark = darkTheme();
    const int selected = scene.selected() ? scene.data().indexOf(*scene.selected()) : -1;
    p.setPen(Qt::NoPen);
    for (int i = 0; i < static_cast<int>(scene.data().nodes.size()); ++i) {
        // The selected node is left for after the loop, so that no other dot covers it.
        if (scene.isHidden(i) || i == selected)
            continue;
        p.setBrush(kit::withAlpha(kindColour(scene.data().nodes[static_cast<std::size_t>(i)].kind, dark), 191 / 255.0));
        p.drawEllipse(fit.map(scene.finalWorld(i)), kDot, kDot);
    }
    if (selected >= 0 && !scene.isHidden(selected)) {
        p.setBrush(kindColour(scene.data().nodes[static_cast<std::size_t>(selected)].kind, dark));
        p.drawEllipse(fit.map(scene.finalWorld(selected)), kSelectedDot, kSelectedDot);
    }
    // What the view shows, through the camera alone.
    const Camera& camera = m_canvas->camera();
    // The canvas corners go from view to world through the camera, then from world to map through
    // the fit. The clip set above cuts the frame off where the view reaches beyond the map.
    const QPointF topLeft = camera.unmap(QPointF(0, 0));
    const QPointF bottomRight = camera.unmap(QPointF(m_canvas->width(), m_canvas->height()));
    const QRectF frame = QRectF(fit.map(topLeft), fit.map(bottomRight)).normalized();
    p.setPen(QPen(palette.accent(), 1.5));
    p.setBrush(kit::withAlpha(palette.accent(), 0.08));
    p.drawRoundedRect(frame, kFrameRadius, kFrameRadius);
}

void GraphMinimap::navigate(QPointF at)
{
    // The QPointer turns null when the canvas is destroyed, so this check also covers a map that
    // outlives it.
    if (!m_canvas || !m_canvas->scene() || !onNavigate)
        return;
    onNavigate(minimapFit(m_canvas->scene()->worldSize()).unmap(at));
}

void GraphMinimap::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        navigate(event->position());
}

void GraphMinimap::mouseMoveEvent(QMouseEvent* event)
{
    // A move event carries no single button, so the held buttons are tested here, unlike in the
    // press handler.
    if (event->buttons() & Qt::LeftButton)
        navigate(event->position());
}

} // namespace kv::graph
