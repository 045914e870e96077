#pragma once
// The graph drawn: one painted widget over the whole canvas area. Each frame it asks the scene
// for its plan (cards, links, dots, halos) and draws it through the camera and the tilt: cards
// from pictures drawn once per node, theme and zoom step, halos and glows from pre-blurred
// sprites, only what falls inside the view. A frame where nothing but the halo's pulse changed
// reuses the layer of links and cards. Presses on cards are taps (a double-click is a second
// one), a drag pans, the wheel zooms.
#include <QCache>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QTransform>
#include <QWidget>

#include <memory>
#include <optional>

#include "features/graph/logic/graph_scene.h"
#include "features/graph/ui/graph_motion.h"

namespace kv::graph {

class GraphCanvas : public QWidget {
    Q_OBJECT
public:
    GraphCanvas(GraphMotion* motion, QWidget* parent = nullptr);

    void setScene(std::shared_ptr<GraphScene> scene);
    GraphScene* scene() const { return m_scene.get(); }
    void setAnimate(bool on);
    const Camera& camera() const { return m_motion->camera(); }
    // Where a screen point falls on the world, through the tilt and the camera.
    QPointF toWorld(QPointF screen) const;
    QPointF toScreen(QPointF world) const;
    // The node under a point of the widget, -1 for none.
    int nodeAt(QPointF screen) const;
    // The whole transform from world to widget of the frame in force.
    QTransform worldTransform() const;
    // The last frame's plan (for tests and the benchmark).
    const PaintPlan& lastPlan() const { return m_plan; }
    // Cards and link layers drawn since the start (for the benchmark's checks).
    int cardPictures() const { return m_cardPictures; }
    void dropPictures();

Q_SIGNALS:
    void nodeTapped(int node);
    void backgroundTapped();
    // A pan or zoom the user started: a camera move under way stops.
    void gestureStarted();
    void hoverChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    FrameInput frameInput() const;
    const QPixmap& cardPicture(int node, double zoom);
    const QImage& haloSprite(QSizeF size);
    const QImage& glowSprite(const QColor& colour, double radius);
    void paintGrid(QPainter& p, const QRectF& visibleWorld, const QTransform& world);
    void paintLayer(QPainter& p, const QRectF& visibleWorld, const QTransform& world);
    QRectF visibleWorld() const;
    void updateHover(QPointF screen);
    // A press or the second press of a double-click: a tap on the card under it, or a pan's start.
    void press(QMouseEvent* event);

    QPointer<GraphMotion> m_motion;
    std::shared_ptr<GraphScene> m_scene;
    bool m_animate = true;
    PaintPlan m_plan;
    // The cards' pictures by node and zoom step; cost in kilobytes.
    QCache<quint64, QPixmap> m_cards;
    QHash<quint64, QImage> m_halos;
    QHash<quint64, QImage> m_glows;
    int m_cardPictures = 0;
    bool m_cardsDark = false;
    // The layer of links and cards, kept while only the halo pulses.
    QPixmap m_layer;
    QString m_layerKey;
    bool m_layerHasDots = false;
    // Pointer.
    std::optional<QPointF> m_pressAt;
    Camera m_pressCamera;
    bool m_dragging = false;
};

} // namespace kv::graph
