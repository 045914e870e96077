/*
 * Checks how a scene turns resting places, camera and time into a paint plan, and how a tap is
 * traced back to a card. GraphScene holds the answer, the layout and the focus, hidden, hovered
 * and selected ids; FrameInput brings what changes per frame, such as settle, tilt, camera, flow
 * and animate. plan combines the two into links, halos and cards in painting order, and hitTest
 * reads that same plan. Positions are written by hand, so expected values can be worked out from
 * card sizes and factors.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "features/graph/logic/graph_scene.h"
#include "graph_fixture.h"

using namespace kv;
using namespace kv::graph;
using namespace Qt::StringLiterals;
using kvtest::graphOf;

namespace {

// A scene whose nodes rest and start where the test says, without running the layout.
GraphScene sceneOf(const char* answer, std::vector<QPointF> rest, std::optional<QString> focus = std::nullopt,
                   std::vector<QPointF> start = {})
{
    // rest needs one point per node, in the order of the answer. Without start points the cards
    // begin where they rest, so settle does not move them.
    auto data = std::make_shared<const GraphData>(graphOf(answer));
    GraphLayout layout;
    layout.positions = rest;
    layout.startPositions = start.empty() ? rest : start;
    return GraphScene(data, layout, std::move(focus));
}

const char* kTriangle = R"({"nodes": [
    {"id": "a", "kind": "document", "depth": 0}, {"id": "b", "kind": "entry", "depth": 1},
    {"id": "c", "kind": "third_party", "depth": 5}, {"id": "d", "kind": "entry", "depth": 1}],
  "edges": [{"from": "a", "to": "b", "amount": -5000}, {"from": "b", "to": "c", "kind": "concerns"},
            {"from": "a", "to": "c"}, {"from": "c", "to": "d"}]})";
const std::vector<QPointF> kTriangleRest{{0, 0}, {400, 0}, {0, 400}, {400, 400}};

} // namespace

TEST(GraphScene, TheWorldKeepsAMarginOf700AroundTheCards)
{
    const GraphScene empty = sceneOf("{}", {});
    EXPECT_EQ(empty.bounds(), QRectF());
    EXPECT_EQ(empty.origin(), QPointF(700, 700));
    EXPECT_EQ(empty.worldSize(), QSizeF(1400, 1400));

    const GraphScene one = sceneOf(R"({"nodes": [{"id": "p", "kind": "third_party"}]})", {{0, 0}});
    // A third party's card is 168 by 52, so around (0, 0) it spans 84 and 26 to each side. The
    // origin adds the margin to that: 700 + 84 = 784 and 700 + 26 = 726. The world is 168 + 1400
    // by 52 + 1400.
    EXPECT_EQ(one.bounds(), QRectF(QPointF(-84, -26), QPointF(84, 26)));
    EXPECT_EQ(one.origin(), QPointF(784, 726));
    EXPECT_EQ(one.worldSize(), QSizeF(1568, 1452));
}

TEST(GraphScene, PositionsGlideWithTheSettleClampedAndShiftByDepthWhileTilted)
{
    const GraphScene scene = sceneOf(kTriangle, kTriangleRest, u"a"_s, {{0, 0}, {0, 0}, {0, 0}, {0, 0}});
    const QPointF origin = scene.origin();
    FrameInput frame;
    // Values past either end count as 1 and 0, so a card neither overshoots its place nor runs
    // back behind its start.
    frame.settle = 1.7;
    EXPECT_EQ(scene.pos(1, frame), QPointF(400, 0) + origin);
    frame.settle = -0.5;
    EXPECT_EQ(scene.pos(1, frame), origin);

    frame.settle = 1;
    frame.camera = Camera{.scale = 1, .translation = QPointF(1000, -1000)};
    frame.tilt = 0;
    EXPECT_EQ(scene.pos(1, frame), QPointF(400, 0) + origin);
    frame.tilt = 1;
    // Depth 0 never moves; depth 1 moves by 0.045 of the pan; depth 5 as depth 3, clamped to 90.
    EXPECT_EQ(scene.pos(0, frame), origin);
    // The shift runs against the pan: 0.045 of (1000, -1000) is (45, -45), which is subtracted.
    EXPECT_EQ(scene.pos(1, frame), QPointF(400 - 45, 45) + origin);
    // Three times 0.045 of 1000 would be 135, so the clamp at 90 applies; with the pan of 100
    // below, the same factor gives 13.5 and stays under it.
    EXPECT_EQ(scene.pos(2, frame), QPointF(-90, 400 + 90) + origin);
    frame.camera.translation = QPointF(100, 0);
    EXPECT_NEAR(scene.pos(2, frame).x() - origin.x(), -13.5, 1e-9);
}

TEST(GraphScene, HoverTakesPrecedenceOverTheSelection)
{
    GraphScene scene = sceneOf(kTriangle, kTriangleRest);
    EXPECT_FALSE(scene.highlight());
    scene.setSelected(u"d"_s);
    // The highlight is the node with its direct neighbours: d is linked to c alone. Clearing the
    // hover below brings this set back, so hovering must not overwrite the selection.
    EXPECT_EQ(*scene.highlight(), (QSet<QString>{u"d"_s, u"c"_s}));
    scene.setHovered(u"a"_s);
    EXPECT_EQ(*scene.highlight(), (QSet<QString>{u"a"_s, u"b"_s, u"c"_s}));
    scene.setHovered(std::nullopt);
    EXPECT_EQ(*scene.highlight(), (QSet<QString>{u"d"_s, u"c"_s}));
}

TEST(GraphScene, LinksWaitForTheFirstQuarterOfTheSettle)
{
    const GraphScene scene = sceneOf(kTriangle, kTriangleRest, u"a"_s);
    FrameInput frame;
    // Exactly a quarter still shows no links and no halos; the cards are there from the start.
    frame.settle = 0.25;
    const PaintPlan early = scene.plan(frame);
    EXPECT_TRUE(early.links.empty());
    EXPECT_TRUE(early.halos.empty());
    EXPECT_FALSE(early.cards.empty());
    frame.settle = 0.3;
    EXPECT_EQ(scene.plan(frame).links.size(), 4u);
}

TEST(GraphScene, HiddenEndsHideTheirLinksAndHighlightDimsTheRest)
{
    GraphScene scene = sceneOf(kTriangle, kTriangleRest);
    scene.setHidden({u"d"_s});
    FrameInput frame;
    PaintPlan plan = scene.plan(frame);
    // Hiding d takes the link from c to d with it, which leaves three of the four links, in the
    // order of the answer.
    EXPECT_EQ(plan.links.size(), 3u);
    EXPECT_EQ(plan.cards.size(), 3u);

    // Selecting b lights a-b and b-c; a-c joins two highlighted nodes without b: dimmed.
    scene.setSelected(u"b"_s);
    plan = scene.plan(frame);
    ASSERT_EQ(plan.links.size(), 3u);
    EXPECT_TRUE(plan.links[0].lit);
    EXPECT_TRUE(plan.links[1].lit);
    EXPECT_FALSE(plan.links[2].lit);
    EXPECT_EQ(plan.links[2].alpha, nearest(0.06 * 255));
    EXPECT_EQ(plan.links[0].alpha, nearest(0.95 * 255));
    // The selected card comes last, a little larger.
    EXPECT_EQ(plan.cards.back().node, 1);
    // Without a focus the card's base scale is 0.95, and the selection multiplies it by 1.06.
    EXPECT_NEAR(plan.cards.back().scale, 0.95 * 1.06, 1e-9);
}

TEST(GraphScene, CardsScaleByDepthAroundAFocus)
{
    const GraphScene scene = sceneOf(kTriangle, kTriangleRest, u"a"_s);
    EXPECT_EQ(scene.baseScale(0), 1.12);
    EXPECT_EQ(scene.baseScale(1), 1.0);
    EXPECT_EQ(scene.baseScale(2), 0.82);
    FrameInput frame;
    const PaintPlan plan = scene.plan(frame);
    // Deepest first; the deep card is faded.
    EXPECT_EQ(plan.cards.front().node, 2);
    EXPECT_NEAR(plan.cards.front().opacity, 0.78, 1e-9);
}

TEST(GraphScene, LinkWidthsAndHashes)
{
    // Starts at 7 and multiplies by 31 for each code unit: 7, 314, 9832, 304891. Two texts hash
    // like their concatenation, so a pair needs no joined string.
    EXPECT_EQ(linkHash(u"abc"), 304891u);
    EXPECT_EQ(linkHash(u"ab", u"c"), 304891u);
    // The sign of the amount is ignored and 1 is added before the logarithm. A zero or missing
    // amount gives 1.1. Ten thousand million would come to about 7 and is capped at 4.2.
    EXPECT_NEAR(linkWidth(Decimal(-5000)), 1 + 0.6 * std::log10(5001.0), 1e-12);
    EXPECT_NEAR(linkWidth(Decimal(-5000)), 3.22, 0.005);
    EXPECT_EQ(linkWidth(Decimal(0)), 1.1);
    EXPECT_EQ(linkWidth(std::nullopt), 1.1);
    EXPECT_EQ(linkWidth(Decimal(10'000'000'000LL)), 4.2);
}

namespace {

// `links` links between two far nodes, all of one kind.
GraphScene manyLinks(int links)
{
    Json edges = Json::array();
    // Directions alternate between a and b, and c keeps no link. Every link touches a, so
    // selecting a lights all of them.
    for (int i = 0; i < links; ++i)
        edges.push_back(Json{{"from", i % 2 ? "a" : "b"}, {"to", i % 2 ? "b" : "a"}});
    Json answer{{"nodes", Json::array({Json{{"id", "a"}, {"kind", "entry"}}, Json{{"id", "b"}, {"kind", "entry"}},
                                       Json{{"id", "c"}, {"kind", "entry"}}})},
                {"edges", edges}};
    auto data = std::make_shared<const GraphData>(GraphData::fromJson(answer));
    GraphLayout layout;
    layout.positions = layout.startPositions = {{0, 0}, {500, 0}, {0, 500}};
    return GraphScene(data, layout, std::nullopt);
}

} // namespace

TEST(GraphScene, DotsTravelOnEveryLinkUpTo260AndOnlyOnLitOnesBeyond)
{
    FrameInput frame;
    for (auto [count, withDots] : {std::pair{260, 260}, std::pair{261, 0}}) {
        GraphScene scene = manyLinks(count);
        int dotted = 0;
        // Adds 1 for a link that has dots, however many it has.
        for (const LinkPaint& link : scene.plan(frame).links)
            dotted += link.dots > 0;
        EXPECT_EQ(dotted, withDots) << count;
        scene.setSelected(u"a"_s);
        dotted = 0;
        for (const LinkPaint& link : scene.plan(frame).links)
            dotted += link.dots > 0;
        EXPECT_EQ(dotted, count) << count;
        // Two dots on a link longer than 420.
        EXPECT_EQ(scene.plan(frame).links.front().dots, 2);
    }
    frame.animate = false;
    for (const LinkPaint& link : manyLinks(3).plan(frame).links)
        EXPECT_EQ(link.dots, 0);
}

TEST(GraphScene, HalosPulseOnlyWhileAnimating)
{
    GraphScene scene = sceneOf(kTriangle, kTriangleRest, u"a"_s);
    FrameInput frame;
    // The pulse swings between two alphas with flow; at its top the alpha is 0.22 + 0.14 = 0.36 of
    // 255.
    frame.flow = 0.125; // sin(pi / 2): the pulse at its top
    ASSERT_EQ(scene.plan(frame).halos.size(), 1u);
    EXPECT_EQ(scene.plan(frame).halos[0].alpha, nearest(255 * 0.36));
    frame.animate = false;
    // Without animation the pulse stands still at 0.6 of its swing, so the halo keeps a steady
    // alpha instead of vanishing.
    EXPECT_EQ(scene.plan(frame).halos[0].alpha, nearest(255 * (0.22 + 0.14 * 0.6)));
    scene.setSelected(u"b"_s);
    const PaintPlan plan = scene.plan(frame);
    ASSERT_EQ(plan.halos.size(), 2u);
    // The selected node's halo comes before that of the focus, with a fixed alpha, and is 26 wider
    // and higher than the 184 by 60 card.
    EXPECT_EQ(plan.halos[0].node, 1);
    EXPECT_EQ(plan.halos[0].alpha, nearest(255 * 0.42));
    EXPECT_EQ(plan.halos[0].size, QSizeF(184 + 26, 60 + 26));
}

TEST(GraphScene, HitsFindTheTopCardUnderThePoint)
{
    GraphScene scene = sceneOf(kTriangle, {{0, 0}, {50, 0}, {0, 400}, {400, 400}});
    const PaintPlan plan = scene.plan(FrameInput{});
    const QPointF o = scene.origin();
    // Where two cards overlap, the shallower one is painted over the deeper one and takes the tap.
    EXPECT_EQ(scene.hitTest(plan, o + QPointF(60, 0)), 0);
    // Card b is centred on x = 50 and at most 92 wide to each side, so 130 lies on it and -80 does
    // not. Points are in world coordinates, hence the origin; -1 means that no card was hit.
    EXPECT_EQ(scene.hitTest(plan, o + QPointF(130, 0)), 1);
    EXPECT_EQ(scene.hitTest(plan, o + QPointF(-80, 0)), 0);
    EXPECT_EQ(scene.hitTest(plan, o + QPointF(200, 200)), -1);
}
