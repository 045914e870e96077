#pragma once
// The small cards over the canvas: the legend of kinds, links and statuses (a tap folds it), and
// the notice pill (the graph cut at the service's limit).
#include <QWidget>

namespace kv::graph {

class GraphLegend : public QWidget {
    Q_OBJECT
public:
    explicit GraphLegend(QWidget* parent = nullptr);
    bool isOpen() const { return m_open; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_open = true;
};

class GraphPill : public QWidget {
    Q_OBJECT
public:
    explicit GraphPill(QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

} // namespace kv::graph
