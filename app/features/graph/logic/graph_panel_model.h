#pragma once
// What the details panel and the list show of a node, without their widgets: the facts by
// kind, the actions, the type label's key, the links with the node at their other end, and the
// list's order and indent.
#include <QSet>
#include <QString>

#include <functional>
#include <vector>

#include "features/graph/logic/graph_data.h"

namespace kv::graph {

struct Fact {
    QString labelKey;
    QString value;
    bool operator==(const Fact&) const = default;
};

using AmountText = std::function<QString(Decimal)>;

// Only the facts whose value is not empty.
std::vector<Fact> nodeFacts(const GraphNode& node, const AmountText& amountText);

enum class NodeAction : std::uint8_t {
    openSheet,   // a third party's sheet
    openBooking, // the entry that booked a document or a bank transaction (meta journal_entry_id)
    openEntry,   // the entry itself
    centreHere,
};
std::vector<NodeAction> nodeActions(const GraphNode& node);

// "graph.type.<meta type>" when the catalogue has it (`has`), else "graph.one.<kind>".
QString typeLabelKey(const GraphNode& node, const std::function<bool(const QString&)>& has);

struct NodeLink {
    int edge = 0;
    int other = 0;
};
// Every link touching the node, in link order, with the node at the other end (a self-loop
// pairs the node with itself). At most `cap` of them.
std::vector<NodeLink> nodeLinks(const GraphData& data, int node, int cap = 500);

// The list's rows: the visible nodes by depth, kind, then latest date first (undated last).
std::vector<int> listOrder(const GraphData& data, const QSet<QString>& hidden);
// Depth 3 and deeper share one indent.
int listIndent(std::int64_t depth);

} // namespace kv::graph
