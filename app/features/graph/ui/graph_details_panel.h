#pragma once
// One node of the graph: what it is, its facts, what can be done with it elsewhere (its party's
// sheet, its entry, its PDF) and its links, each of which selects the node at the other end.
// Made anew for every selected node.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "features/graph/logic/graph_data.h"
#include "models/company.h"

class QLabel;
class QPushButton;

namespace kv {
class ApiClient;
}

namespace kv::graph {

class GraphDetailsPanel : public QWidget {
    Q_OBJECT
public:
    GraphDetailsPanel(ApiClient& api, Company company, std::shared_ptr<const GraphData> data, int node,
                      QWidget* parent = nullptr);

    std::function<void(int node)> onRefocus;
    std::function<void(QString id)> onSelect;
    std::function<void()> onClose;

    const GraphNode& node() const { return m_data->nodes[static_cast<std::size_t>(m_node)]; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* header();
    QWidget* pdfPreview();
    QWidget* linkTile(const GraphEdge& edge, int other);
    QCoro::Task<void> loadThumbnail(QString url);
    QCoro::Task<void> openSheet();
    QCoro::Task<void> openEntry(std::int64_t entryId);
    QCoro::Task<void> openInBrowser();
    QCoro::Task<void> enlarge();
    QString title() const;

    ApiClient& m_api;
    Company m_company;
    std::shared_ptr<const GraphData> m_data;
    int m_node = 0;
    QPointer<QLabel> m_thumbnail;
};

} // namespace kv::graph
