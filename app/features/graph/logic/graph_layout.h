#pragma once
// Where each node of one answer comes to rest, by a force method with fixed constants and its
// own generator, so that the same answer in the same order always gives the same picture,
// whatever was on show before; what was on show only decides where each node starts its glide.
#include <QHash>
#include <QPointF>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "features/graph/logic/graph_data.h"

namespace kv::graph {

// SplitMix64 and our own conversion to [0, 1): a standard distribution may change its output
// between library versions, and the picture must not.
class LayoutRandom {
public:
    explicit LayoutRandom(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next();
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

private:
    std::uint64_t m_state;
};

struct GraphLayout {
    // In node order, one point per node (index as in GraphData::nodes).
    std::vector<QPointF> startPositions;
    std::vector<QPointF> positions;

    // The final position of a node by id, none when absent.
    std::optional<QPointF> positionOf(const GraphData& data, const QString& id) const;
    // Final positions by id, for the next layout's `previous`.
    QHash<QString, QPointF> byId(const GraphData& data) const;

    static GraphLayout compute(const GraphData& data, std::optional<QPointF> spawn, std::optional<QString> focus,
                               const QHash<QString, QPointF>& previous);

    // Pushes overlapping cards apart, pair by pair, up to 14 passes; the focus `f` (-1: none)
    // stays put and its neighbour takes the whole push.
    static void removeOverlaps(std::vector<double>& x, std::vector<double>& y, const std::vector<GraphKind>& kinds,
                               int f);
    // 32-bit FNV-1a over UTF-16 code units, top bit cleared after each step.
    static std::uint32_t hash(QStringView id);
    // 280 below 80 nodes, 190 below 220, 130 beyond.
    static int iterationsFor(int nodes);
};

} // namespace kv::graph
