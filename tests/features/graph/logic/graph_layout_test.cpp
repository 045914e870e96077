/*
 * Checks how a graph answer becomes card positions: the seeding hash, the random draws, the number
 * of rounds and the places where the cards come to rest. Most cases parse a short JSON answer, run
 * GraphLayout::compute on it and compare points by node index, which follows the order of the
 * nodes in the answer. compute gives two sets of points: startPositions, where the cards begin,
 * and positions, where they rest. The first may depend on what was on show before, the second must
 * not.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "features/graph/logic/graph_layout.h"
#include "graph_fixture.h"

using namespace kv;
using namespace kv::graph;
using namespace Qt::StringLiterals;
using kvtest::graphOf;

namespace {

// A small answer around one document: two parties, a bank line and an entry.
const char* kSmall = R"({"nodes": [
    {"id": "document:1", "kind": "document", "depth": 0},
    {"id": "third_party:1", "kind": "third_party", "depth": 1},
    {"id": "third_party:2", "kind": "third_party", "depth": 1},
    {"id": "bank_transaction:1", "kind": "bank_transaction", "depth": 1},
    {"id": "entry:1", "kind": "entry", "depth": 2}],
  "edges": [{"from": "document:1", "to": "third_party:1"}, {"from": "bank_transaction:1", "to": "document:1"},
            {"from": "entry:1", "to": "document:1"}, {"from": "third_party:2", "to": "bank_transaction:1"}]})";

// Joins n entry nodes in a line with n - 1 links. It goes through JSON so that the nodes pass the
// same reader as a service answer; n = 0 gives two empty arrays.
GraphData chain(int n)
{
    Json nodes = Json::array();
    Json edges = Json::array();
    for (int i = 0; i < n; ++i) {
        nodes.push_back(Json{{"id", "entry:" + std::to_string(i)}, {"kind", "entry"}});
        if (i > 0)
            edges.push_back(Json{{"from", "entry:" + std::to_string(i - 1)}, {"to", "entry:" + std::to_string(i)}});
    }
    return GraphData::fromJson(Json{{"nodes", nodes}, {"edges", edges}});
}

} // namespace

TEST(GraphLayout, HashIsFowlerNollVoOverCodeUnitsWithTheTopBitCleared)
{
    EXPECT_EQ(GraphLayout::hash(u"abc"), 440920331u);
    // An empty text gives back the starting value as it is. 2166136261 lies above 2^31, so its top
    // bit is still set here.
    EXPECT_EQ(GraphLayout::hash(u""), 2166136261u);
}

TEST(GraphLayout, IterationsFallWithTheNodeCount)
{
    // Both sides of each threshold: 79 nodes still get 280 rounds and 80 get 190; 219 still get
    // 190 and 220 get 130.
    const std::pair<int, int> cases[] = {{0, 280}, {79, 280}, {80, 190}, {219, 190}, {220, 130}, {2000, 130}};
    for (auto [nodes, rounds] : cases)
        EXPECT_EQ(GraphLayout::iterationsFor(nodes), rounds) << nodes;
}

TEST(GraphLayout, AnEmptyGraphGivesNoPositions)
{
    const GraphLayout layout = GraphLayout::compute(graphOf("{}"), QPointF(3, 3), u"x"_s, {});
    EXPECT_TRUE(layout.positions.empty());
    EXPECT_TRUE(layout.startPositions.empty());
}

TEST(GraphLayout, OneAnswerRestsAtTheSamePlacesWhateverWasShownBefore)
{
    const GraphData data = graphOf(kSmall);
    for (const std::optional<QString>& focus : {std::optional<QString>(), std::optional<QString>(u"document:1"_s)}) {
        const GraphLayout fresh = GraphLayout::compute(data, std::nullopt, focus, {});
        // entry:1 was on show at (900, 900) and starts from there; document:1 had no earlier place
        // and starts at the given point (40, -20). Neither may leak into the resting places.
        const GraphLayout moved =
            GraphLayout::compute(data, QPointF(40, -20), focus, {{u"entry:1"_s, QPointF(900, 900)}});
        EXPECT_EQ(fresh.positions, moved.positions);
        EXPECT_EQ(moved.startPositions[4], QPointF(900, 900));
        EXPECT_EQ(moved.startPositions[0], QPointF(40, -20));
        EXPECT_NE(fresh.startPositions[0], moved.startPositions[0]);
    }
}

TEST(GraphLayout, ReorderedNodesRestElsewhere)
{
    const GraphData data = graphOf(kSmall);
    Json reordered = Json::parse(kSmall);
    // Swaps third_party:1 with bank_transaction:1. The links name ids, so the graph stays the same
    // and only the order of its nodes differs.
    std::swap(reordered["nodes"][1], reordered["nodes"][3]);
    const GraphData other = GraphData::fromJson(reordered);
    const GraphLayout a = GraphLayout::compute(data, std::nullopt, std::nullopt, {});
    const GraphLayout b = GraphLayout::compute(other, std::nullopt, std::nullopt, {});
    // Looked up by id, because the party's index went from 1 to 3.
    EXPECT_NE(*a.positionOf(data, u"third_party:1"_s), *b.positionOf(other, u"third_party:1"_s));
}

TEST(GraphLayout, TheFocusRestsExactlyAtTheCentreAndAnUnknownFocusIsNone)
{
    const GraphData data = graphOf(kSmall);
    const GraphLayout focused = GraphLayout::compute(data, std::nullopt, u"document:1"_s, {});
    EXPECT_EQ(focused.positions[0], QPointF(0, 0));
    const GraphLayout unknown = GraphLayout::compute(data, std::nullopt, u"document:404"_s, {});
    const GraphLayout none = GraphLayout::compute(data, std::nullopt, std::nullopt, {});
    EXPECT_EQ(unknown.positions, none.positions);
    EXPECT_NE(unknown.positions[0], QPointF(0, 0));
}

TEST(GraphLayout, CardsEndApartWithTheirGap)
{
    const GraphData data = chain(60);
    const GraphLayout layout = GraphLayout::compute(data, std::nullopt, std::nullopt, {});
    for (std::size_t j = 0; j < layout.positions.size(); ++j)
        for (std::size_t k = j + 1; k < layout.positions.size(); ++k) {
            const QPointF d = layout.positions[j] - layout.positions[k];
            // An entry card is 184 by 60 and the gap is 18, so centres must be 202 apart along x
            // or 78 along y. One axis is enough; 1e-6 absorbs rounding.
            const bool apart = std::abs(d.x()) >= 184 + 18 - 1e-6 || std::abs(d.y()) >= 60 + 18 - 1e-6;
            EXPECT_TRUE(apart) << j << " " << k;
        }
}

TEST(GraphLayout, CoincidentSeedsPart)
{
    // Two nodes with the same id seed at the same point; the later takes the id, both are laid.
    const GraphData data = graphOf(R"({"nodes": [{"id": "same", "kind": "entry"}, {"id": "same", "kind": "entry"}]})");
    const GraphLayout layout = GraphLayout::compute(data, std::nullopt, std::nullopt, {});
    const QPointF first = layout.positions[0];
    const QPointF second = layout.positions[1];
    // Two equal points have no direction between them, and dividing by their zero distance would
    // give NaN, which fails both checks.
    EXPECT_GT(std::hypot(first.x() - second.x(), first.y() - second.y()), 60.0);
    EXPECT_TRUE(std::isfinite(first.x()) && std::isfinite(second.y()));
}

TEST(GraphLayout, ALoneNodeIsPulledInByGravityAlone)
{
    const GraphData data = graphOf(R"({"nodes": [{"id": "third_party:9", "kind": "third_party"}]})");
    const GraphLayout layout = GraphLayout::compute(data, std::nullopt, std::nullopt, {});
    // A start is 0.35 of the seed, so the division gives the seed back. With no link and no other
    // card, each of the 280 rounds keeps 0.988 of the distance to the centre, which leaves about
    // 0.034 of it.
    const QPointF seed = layout.startPositions[0] / 0.35;
    const QPointF rest = layout.positions[0];
    EXPECT_NEAR(std::hypot(rest.x(), rest.y()) / std::hypot(seed.x(), seed.y()), std::pow(0.988, 280), 1e-9);
}

TEST(GraphLayout, RandomDrawsStayInTheUnitInterval)
{
    LayoutRandom random(GraphLayout::hash(u"abc"));
    for (int i = 0; i < 10000; ++i) {
        const double u = random.uniform();
        // ASSERT ends the loop at the first bad draw instead of reporting thousands.
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
    }
}

TEST(GraphLayout, OverlapsPartOnTheShorterAxisWithTheFirstOfAPairOnTheGreaterSide)
{
    struct Case {
        QPointF j, k;
        int focus;
        QPointF wantJ, wantK;
    };
    // The third value is the index of the focus within the pair, -1 for none. The push goes along
    // the axis that needs less: 150 apart leaves 202 - 150 = 52 along x against 78 along y, so x
    // wins and each card takes 26.
    const Case cases[] = {
        // Equal centres: along y (78 is below 202), the first of the pair goes down.
        {{0, 0}, {0, 0}, -1, {0, 39}, {0, -39}},
        // Side by side, 150 apart: 52 along x, shared.
        {{0, 0}, {150, 0}, -1, {-26, 0}, {176, 0}},
        // Beside the focus, the other card takes the whole push.
        {{0, 0}, {150, 0}, 0, {0, 0}, {202, 0}},
        {{0, 0}, {150, 0}, 1, {-52, 0}, {150, 0}},
    };
    for (const Case& c : cases) {
        std::vector<double> x{c.j.x(), c.k.x()};
        std::vector<double> y{c.j.y(), c.k.y()};
        GraphLayout::removeOverlaps(x, y, {GraphKind::entry, GraphKind::entry}, c.focus);
        EXPECT_EQ(QPointF(x[0], y[0]), c.wantJ) << c.k.x() << " " << c.focus;
        EXPECT_EQ(QPointF(x[1], y[1]), c.wantK) << c.k.x() << " " << c.focus;
    }
}
