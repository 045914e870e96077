/*
 * Turns the nodes and links of one answer into resting points by a force simulation run to its end
 * in a single call. Each node is first placed by numbers drawn from a hash of its id, then rounds
 * of repulsion, link pull and a weak pull to the origin move the points under a shrinking step
 * limit. A last pass pushes the cards apart, because the forces treat nodes as points without
 * size. Results are indexed like the answer's nodes, so the look-ups by id need the same answer
 * that was laid out.
 */
#include "features/graph/logic/graph_layout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kv::graph {

// The state advances before the mixing, so successive calls give a fixed sequence per seed.
// Unsigned overflow wraps by definition in C++, which the additions and multiplications here rely
// on.
std::uint64_t LayoutRandom::next()
{
    std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

std::uint32_t GraphLayout::hash(QStringView id)
{
    std::uint32_t h = 2166136261u;
    for (QChar c : id) {
        h ^= c.unicode();
        h *= 16777619u;
        h &= 0x7FFFFFFFu;
    }
    return h;
}

int GraphLayout::iterationsFor(int nodes)
{
    if (nodes < 80)
        return 280;
    if (nodes < 220)
        return 190;
    return 130;
}

// An unknown id gives index -1 and so no position. The upper bound covers a layout holding fewer
// points than the answer has nodes.
std::optional<QPointF> GraphLayout::positionOf(const GraphData& data, const QString& id) const
{
    const int i = data.indexOf(id);
    if (i < 0 || i >= static_cast<int>(positions.size()))
        return std::nullopt;
    return positions[static_cast<std::size_t>(i)];
}

// Stops at the shorter of the two lists. When two nodes share an id the later insert replaces the
// earlier, which agrees with the answer's own index by id.
QHash<QString, QPointF> GraphLayout::byId(const GraphData& data) const
{
    QHash<QString, QPointF> out;
    out.reserve(static_cast<qsizetype>(positions.size()));
    for (std::size_t i = 0; i < positions.size() && i < data.nodes.size(); ++i)
        out.insert(data.nodes[i].id, positions[i]);
    return out;
}

void GraphLayout::removeOverlaps(std::vector<double>& x, std::vector<double>& y, const std::vector<GraphKind>& kinds,
                                 int f)
{
    const int n = static_cast<int>(x.size());
    std::vector<double> cardW(n), cardH(n);
    for (int i = 0; i < n; ++i) {
        const QSizeF size = cardSize(kinds[static_cast<std::size_t>(i)]);
        cardW[i] = size.width();
        cardH[i] = size.height();
    }
    // Parting one pair can push a card into another already checked, hence the repeated passes. A
    // pass without a move ends the work early; after the last pass some overlap may remain in a
    // crowded picture.
    for (int pass = 0; pass < 14; ++pass) {
        bool moved = false;
        for (int j = 0; j < n; ++j) {
            for (int k = j + 1; k < n; ++k) {
                // Overlap counts a gap of 18 between cards: two cards 200 wide with centres 100
                // apart give 200 + 18 - 100 = 118, so without a focus among them each moves 59.
                const double ox = (cardW[j] + cardW[k]) / 2.0 + 18 - std::abs(x[j] - x[k]);
                if (!(ox > 0))
                    continue;
                const double oy = (cardH[j] + cardH[k]) / 2.0 + 18 - std::abs(y[j] - y[k]);
                if (!(oy > 0))
                    continue;
                const double share = j == f ? 0.0 : (k == f ? 1.0 : 0.5);
                // The push goes along the axis with the smaller overlap, which is the shortest way
                // out. Equal coordinates count as j being on the positive side, so cards on the
                // same spot still separate.
                if (ox <= oy) {
                    const double sign = x[j] >= x[k] ? 1.0 : -1.0;
                    x[j] += sign * ox * share;
                    x[k] -= sign * ox * (1 - share);
                } else {
                    const double sign = y[j] >= y[k] ? 1.0 : -1.0;
                    y[j] += sign * oy * share;
                    y[k] -= sign * oy * (1 - share);
                }
                moved = true;
            }
        }
        if (!moved)
            break;
    }
}

GraphLayout GraphLayout::compute(const GraphData& data, std::optional<QPointF> spawn, std::optional<QString> focus,
                                 const QHash<QString, QPointF>& previous)
{
    const int n = static_cast<int>(data.nodes.size());
    GraphLayout out;
    out.startPositions.resize(static_cast<std::size_t>(n));
    out.positions.resize(static_cast<std::size_t>(n));
    if (n == 0)
        return out;

    // Ids map to their index; the later of two equal ids wins, as in the answer's own map.
    const int f = focus ? data.indexOf(*focus) : -1;
    std::vector<double> x(n), y(n), fx(n), fy(n), degree(n, 0.0);

    for (int i = 0; i < n; ++i) {
        const GraphNode& node = data.nodes[static_cast<std::size_t>(i)];
        LayoutRandom random(hash(node.id));
        double angle = 0;
        double radius = 0;
        if (f < 0) {
            // The two draws are separate statements to fix their order; swapping them would change
            // the picture. The node lands within 0.95 radians of its kind's angle, at a radius
            // from 220 to below 740.
            const double r1 = random.uniform();
            const double r2 = random.uniform();
            angle = sectorAngle(node.kind) + (r1 - 0.5) * 1.9;
            radius = 220 + r2 * 520;
        } else {
            angle = random.uniform() * 2 * std::numbers::pi;
            // With a focus, depth sets the ring: depth 1 falls between 390 and 510, depth 2
            // between 630 and 750. Depth 0 keeps radius 0 and starts at the origin.
            if (node.depth != 0)
                radius = 150 + static_cast<double>(node.depth) * 240 + random.uniform() * 120;
        }
        x[i] = std::cos(angle) * radius;
        y[i] = std::sin(angle) * radius;
        // The glide starts from the node's earlier place, else from the spawn point, else from 35%
        // of its seeded place. This choice never feeds into x and y, so the final positions don't
        // depend on it.
        if (const auto it = previous.constFind(node.id); it != previous.constEnd())
            out.startPositions[static_cast<std::size_t>(i)] = *it;
        else if (spawn)
            out.startPositions[static_cast<std::size_t>(i)] = *spawn;
        else
            out.startPositions[static_cast<std::size_t>(i)] = QPointF(0.35 * x[i], 0.35 * y[i]);
    }
    if (f >= 0)
        x[f] = y[f] = 0;

    const int m = static_cast<int>(data.edges.size());
    std::vector<std::int32_t> ea(m), eb(m);
    for (int e = 0; e < m; ++e) {
        // Needs one pair in `ends` for each link, with both indices valid, since they address the
        // arrays below unchecked.
        ea[e] = data.ends[static_cast<std::size_t>(e)].first;
        eb[e] = data.ends[static_cast<std::size_t>(e)].second;
        degree[ea[e]] += 1;
        degree[eb[e]] += 1;
    }
    // The degree factor of each node, taken once instead of per pair.
    std::vector<double> weight(n);
    for (int i = 0; i < n; ++i)
        weight[i] = 1 + 0.04 * std::min(degree[i], 20.0);

    const int rounds = iterationsFor(n);
    for (int r = 0; r < rounds; ++r) {
        // The longest allowed step shrinks from 142 in the first round to a little over 2 in the
        // last, so early rounds rearrange and late ones settle.
        const double cap = 140.0 * (1.0 - static_cast<double>(r) / rounds) + 2;
        std::fill(fx.begin(), fx.end(), 0.0);
        std::fill(fy.begin(), fy.end(), 0.0);
        for (int j = 0; j < n; ++j) {
            const double xj = x[j];
            const double yj = y[j];
            // Repulsion has strength 44100 / distance at weight 1, and a link pulls with about
            // distance squared / 210. The two balance at 210, where both are 210; higher weights
            // lengthen that.
            const double wj = 44100.0 * weight[j];
            double fxj = 0;
            double fyj = 0;
            for (int k = j + 1; k < n; ++k) {
                double dx = xj - x[k];
                double dy = yj - y[k];
                double d2 = dx * dx + dy * dy;
                // Points less than 1 apart have no usable direction and would give a huge push.
                // The substitute comes from the indices, so it is repeatable and never zero: j =
                // 0, k = 1 gives (-0.2, 0.8).
                if (d2 < 1) {
                    dx = (((7 * j + k) % 5) - 2) * 0.5 + 0.3;
                    dy = (((j + 3 * k) % 5) - 2) * 0.5 + 0.3;
                    d2 = dx * dx + dy * dy;
                }
                // Pairs more than 840 apart (840 squared is 705600) don't repel.
                if (d2 > 705600.0)
                    continue;
                const double push = wj * weight[k] / d2;
                fxj += dx * push;
                fyj += dy * push;
                fx[k] -= dx * push;
                fy[k] -= dy * push;
            }
            fx[j] += fxj;
            fy[j] += fyj;
        }
        for (int e = 0; e < m; ++e) {
            const int a = ea[e];
            const int b = eb[e];
            const double dx = x[a] - x[b];
            const double dy = y[a] - y[b];
            const double s = (std::sqrt(dx * dx + dy * dy) + 0.01) / 210.0;
            fx[a] -= dx * s;
            fy[a] -= dy * s;
            fx[b] += dx * s;
            fy[b] += dy * s;
        }
        // Forces were summed from the positions of the whole round before any node moves here. The
        // weak pull to the origin keeps unlinked groups from drifting away; the focus is skipped
        // and so stays at (0, 0).
        for (int j = 0; j < n; ++j) {
            fx[j] -= 0.012 * x[j];
            fy[j] -= 0.012 * y[j];
            if (j == f)
                continue;
            const double length = std::sqrt(fx[j] * fx[j] + fy[j] * fy[j]);
            if (length > 0) {
                const double step = std::min(length, cap) / length;
                x[j] += fx[j] * step;
                y[j] += fy[j] * step;
            }
        }
    }

    std::vector<GraphKind> kinds(n);
    for (int i = 0; i < n; ++i)
        kinds[i] = data.nodes[static_cast<std::size_t>(i)].kind;
    removeOverlaps(x, y, kinds, f);

    for (int i = 0; i < n; ++i)
        out.positions[static_cast<std::size_t>(i)] = QPointF(x[i], y[i]);
    return out;
}

} // namespace kv::graph
