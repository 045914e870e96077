#pragma once
// The list form of the graph: the same visible nodes as the canvas, ordered by distance from the
// focus, kind and latest date, indented by depth; a row made only as it is shown.
#include <QListView>

#include <functional>
#include <memory>

#include "features/graph/logic/graph_scene.h"

namespace kv::graph {

class GraphListModel;

class GraphList : public QListView {
    Q_OBJECT
public:
    explicit GraphList(QWidget* parent = nullptr);

    // Rows of the scene's visible nodes; again after every change of the hidden set.
    void setScene(std::shared_ptr<GraphScene> scene);
    void setLoading(bool on);
    // The row's node index.
    int nodeAtRow(int row) const;
    int rowCount() const;

    std::function<void(int node)> onTap;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    GraphListModel* m_model = nullptr;
    bool m_loading = false;
};

} // namespace kv::graph
