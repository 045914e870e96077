#pragma once
// The small map of the whole world in a corner of the canvas: a dot per visible node at its
// resting place and the frame of what the view shows. A press or drag on it asks the view to
// centre the world point under the pointer.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace kv::graph {

class GraphCanvas;

class GraphMinimap : public QWidget {
    Q_OBJECT
public:
    explicit GraphMinimap(GraphCanvas* canvas, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    // Called with the world point under the pointer.
    std::function<void(QPointF world)> onNavigate;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void navigate(QPointF at);

    QPointer<GraphCanvas> m_canvas;
};

} // namespace kv::graph
