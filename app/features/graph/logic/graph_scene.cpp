/*
 * Holds one laid-out answer with its hover, selection and hidden nodes, and works out what to
 * paint for a given frame. The constructor does the work that doesn't change between frames:
 * bounds, paint order, link hashes and end indices. Each frame then goes through the plan, which
 * blends start and final positions, fades links and cards in, and applies the highlight. Hit
 * testing reads the finished plan, so it answers for the cards as they were placed in that frame.
 * Layout coordinates are shifted by a fixed origin into world coordinates.
 */
#include "features/graph/logic/graph_scene.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kv::graph {

namespace {

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

QRectF cardRect(QPointF centre, GraphKind kind)
{
    const QSizeF size = cardSize(kind);
    return QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height());
}

// Depths past this are painted in one layer: the service sends two or three.
constexpr std::int64_t kDeepestOrdered = 64;

// A negative depth counts as 0 here, so scale, delay and tilt never see one.
double depthOf(const GraphNode& node) { return static_cast<double>(std::max<std::int64_t>(node.depth, 0)); }

} // namespace

// The mask keeps 20 bits after each step, so the next multiplication by 31 can't overflow. A
// single "A" gives 7 * 31 + 65 = 282. The texts run on without a separator, so only their joined
// characters matter.
std::uint32_t linkHash(QStringView text, QStringView more)
{
    std::uint32_t h = 7;
    for (QChar c : text)
        h = (h * 31 + c.unicode()) & 0xFFFFFu;
    for (QChar c : more)
        h = (h * 31 + c.unicode()) & 0xFFFFFu;
    return h;
}

// Width grows with the logarithm of the size, whatever the sign: 999 gives 3 * 0.6 + 1 = 2.8.
// Adding 1 keeps the logarithm from going negative for small amounts, and the upper limit is
// reached at about 215,000.
double linkWidth(const std::optional<Decimal>& amount)
{
    if (!amount || amount->isZero())
        return 1.1;
    return std::clamp(std::log10(std::abs(amount->toDouble()) + 1) * 0.6 + 1, 1.0, 4.2);
}

// Halves round away from zero, so an alpha of 127.5 becomes 128.
int nearest(double value) { return static_cast<int>(std::lround(value)); }

// The data must not be null, and the layout must hold a position for each of its nodes, since both
// are read by index without a check.
GraphScene::GraphScene(std::shared_ptr<const GraphData> data, GraphLayout layout, std::optional<QString> focus)
    : m_data(std::move(data)), m_layout(std::move(layout)), m_focus(std::move(focus))
{
    const GraphData& d = *m_data;
    const int n = static_cast<int>(d.nodes.size());
    m_focusIndex = m_focus ? d.indexOf(*m_focus) : -1;
    for (int i = 0; i < n; ++i) {
        const QRectF r =
            cardRect(m_layout.positions[static_cast<std::size_t>(i)], d.nodes[static_cast<std::size_t>(i)].kind);
        m_bounds = i == 0 ? r : m_bounds.united(r);
    }
    // Leaves 700 free on each side of the cards: with a left bound of -300 the origin's x is 1000,
    // which puts the leftmost edge at 700.
    m_origin = QPointF(700 - m_bounds.left(), 700 - m_bounds.top());
    m_worldSize = QSizeF(m_bounds.width() + 1400, m_bounds.height() + 1400);
    m_hiddenByIndex.assign(static_cast<std::size_t>(n), 0);
    // Deepest first, node order within a depth: a count by depth keeps it linear.
    std::int64_t deepest = 0;
    for (const GraphNode& node : d.nodes)
        deepest = std::max<std::int64_t>(deepest, std::clamp<std::int64_t>(node.depth, 0, kDeepestOrdered));
    // Slot i + 1 first counts the nodes of the i-th deepest layer; the running sum then turns the
    // slots into start places. Depths 0, 1, 1, 2 give counts 0, 1, 2, 1 and starts 0, 1, 3, 4, so
    // the paint order is nodes 3, 1, 2, 0. The depth limit also bounds the size of this table.
    std::vector<int> starts(static_cast<std::size_t>(deepest) + 2, 0);
    for (const GraphNode& node : d.nodes)
        ++starts[static_cast<std::size_t>(deepest - std::clamp<std::int64_t>(node.depth, 0, deepest)) + 1];
    for (std::size_t i = 1; i < starts.size(); ++i)
        starts[i] += starts[i - 1];
    m_depthOrder.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const std::int64_t depth = std::clamp<std::int64_t>(d.nodes[static_cast<std::size_t>(i)].depth, 0, deepest);
        m_depthOrder[static_cast<std::size_t>(starts[static_cast<std::size_t>(deepest - depth)]++)] = i;
    }
    m_linkHash.reserve(d.edges.size());
    m_edgeFrom.reserve(d.edges.size());
    m_edgeTo.reserve(d.edges.size());
    for (std::size_t e = 0; e < d.edges.size(); ++e) {
        m_linkHash.push_back(linkHash(d.edges[e].from, d.edges[e].to));
        // Read with the answer: the ends' indices cost the interface no look-up.
        const auto [from, to] =
            e < d.ends.size() ? d.ends[e] : std::pair(d.indexOf(d.edges[e].from), d.indexOf(d.edges[e].to));
        m_edgeFrom.push_back(from);
        m_edgeTo.push_back(to);
    }
}

// The index must be valid; -1 from a failed look-up has to be ruled out before calling.
bool GraphScene::isHidden(int node) const { return m_hiddenByIndex[static_cast<std::size_t>(node)] != 0; }

// The result tells whether anything changed, so setting the same id again reports false.
bool GraphScene::setHovered(std::optional<QString> id)
{
    if (m_hovered == id)
        return false;
    m_hovered = std::move(id);
    return true;
}

bool GraphScene::setSelected(std::optional<QString> id)
{
    if (m_selected == id)
        return false;
    m_selected = std::move(id);
    return true;
}

// The set is flattened to one flag per node so that painting needs no look-up by id. The version
// rises on each call, even when the new set equals the old.
void GraphScene::setHidden(QSet<QString> hidden)
{
    m_hidden = std::move(hidden);
    for (std::size_t i = 0; i < m_hiddenByIndex.size(); ++i)
        m_hiddenByIndex[i] = m_hidden.contains(m_data->nodes[i].id) ? 1 : 0;
    ++m_hiddenVersion;
}

// Where the node rests once settled, without glide or tilt.
QPointF GraphScene::finalWorld(int node) const { return m_layout.positions[static_cast<std::size_t>(node)] + m_origin; }

QPointF GraphScene::pos(int node, const FrameInput& frame) const
{
    const std::size_t i = static_cast<std::size_t>(node);
    // Settle is held to 0..1 and eased, then moves the node along a straight line from its start
    // to its final point.
    const double t = cubicCurve(0.16, 1.0, 0.3, 1.0, clamp01(frame.settle));
    const QPointF start = m_layout.startPositions[i];
    QPointF p = start + (m_layout.positions[i] - start) * t + m_origin;
    const double depth = depthOf(m_data->nodes[i]);
    if (frame.tilt > 0 && depth > 0) {
        const QPointF pan = frame.camera.translation - m_cameraRest;
        // Deeper nodes shift against the pan, growing up to depth 3. A pan of 200 at depth 2, tilt
        // 1 and scale 1 gives k = -0.09 and a shift of -18; the limit is 90 either way. The scale
        // must not be zero.
        const double k = -0.045 * std::min(depth, 3.0) * frame.tilt / frame.camera.scale;
        p += QPointF(std::clamp(pan.x() * k, -90.0, 90.0), std::clamp(pan.y() * k, -90.0, 90.0));
    }
    return p;
}

// Hover takes precedence over the selection. None means nothing is dimmed, whereas a node without
// neighbours gives a set holding just itself and dims the rest.
std::optional<QSet<QString>> GraphScene::highlight() const
{
    const std::optional<QString>& id = m_hovered ? m_hovered : m_selected;
    if (!id)
        return std::nullopt;
    QSet<QString> out = m_data->neighbours.value(*id);
    out.insert(*id);
    return out;
}

// Uses the resting places and unscaled cards, so the result doesn't change during the glide. With
// no visible node it is an empty rectangle.
QRectF GraphScene::visibleBounds() const
{
    QRectF out;
    bool any = false;
    for (int i = 0; i < static_cast<int>(m_data->nodes.size()); ++i) {
        if (isHidden(i))
            continue;
        const QRectF r = cardRect(finalWorld(i), m_data->nodes[static_cast<std::size_t>(i)].kind);
        out = any ? out.united(r) : r;
        any = true;
    }
    return out;
}

int GraphScene::visibleCount() const
{
    int count = 0;
    for (int i = 0; i < static_cast<int>(m_data->nodes.size()); ++i)
        count += isHidden(i) ? 0 : 1;
    return count;
}

double GraphScene::baseScale(int node) const
{
    const double depth = depthOf(m_data->nodes[static_cast<std::size_t>(node)]);
    if (m_focus) {
        if (depth <= 0)
            return 1.12;
        if (depth <= 1)
            return 1.0;
        if (depth <= 2)
            return 0.9;
        return 0.82;
    }
    if (depth <= 0)
        return 1.0;
    if (depth <= 1)
        return 0.95;
    return 0.9;
}

PaintPlan GraphScene::plan(const FrameInput& frame) const
{
    const GraphData& d = *m_data;
    const int n = static_cast<int>(d.nodes.size());
    PaintPlan out;
    const std::optional<QSet<QString>> lit = highlight();
    const double s = frame.settle;

    // Positions are computed once per frame and shared, so link ends and card centres agree.
    std::vector<QPointF> at(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        at[static_cast<std::size_t>(i)] = pos(i, frame);
    // The highlighted ids become flags by index, which spares two set look-ups per link. Ids
    // without a node are passed over.
    std::vector<char> inHighlight;
    if (lit) {
        inHighlight.assign(static_cast<std::size_t>(n), 0);
        for (const QString& id : *lit)
            if (const int i = d.indexOf(id); i >= 0)
                inHighlight[static_cast<std::size_t>(i)] = 1;
    }
    const int selectedIndex = m_selected ? d.indexOf(*m_selected) : -1;
    const std::optional<QString>& activeId = m_hovered ? m_hovered : m_selected;
    const int activeIndex = activeId ? d.indexOf(*activeId) : -1;

    // Links and halos wait for the first quarter of the glide: up to settle 0.25 the curve's input
    // is 0, and at 0.625 it is 0.5.
    const double v = cubicCurve(0.25, 0.1, 0.25, 1.0, clamp01((s - 0.25) / 0.75));
    if (v > 0) {
        out.halos = halos(frame);

        const bool dotsEverywhere = static_cast<int>(d.edges.size()) <= kDotsOnEveryLink;
        out.links.reserve(d.edges.size());
        for (int e = 0; e < static_cast<int>(d.edges.size()); ++e) {
            const int a = m_edgeFrom[static_cast<std::size_t>(e)];
            const int b = m_edgeTo[static_cast<std::size_t>(e)];
            if (isHidden(a) || isHidden(b))
                continue;
            const QPointF p0 = at[static_cast<std::size_t>(a)];
            const QPointF p2 = at[static_cast<std::size_t>(b)];
            const QPointF delta = p2 - p0;
            const double dist = std::hypot(delta.x(), delta.y());
            // Skips links whose ends nearly coincide, self-loops included, as they have no
            // direction to bend across.
            if (dist < 1)
                continue;
            const GraphEdge& edge = d.edges[static_cast<std::size_t>(e)];
            const std::uint32_t h = m_linkHash[static_cast<std::size_t>(e)];
            // The hash gives each link a steady phase, so its curve doesn't change between frames:
            // 282 gives 0.282 and a bend of -0.109. Links with the same ends in the same direction
            // share a hash; the extra 0.22 sets a lettered one apart from the others.
            const double phase = static_cast<double>(h % 1000) / 1000.0;
            double bend = (phase - 0.5) * 0.5;
            if (edge.kind == u"lettered")
                bend += 0.22;
            LinkPaint link;
            link.edge = e;
            link.p0 = p0;
            link.p2 = p2;
            // The control point lies off the middle, at right angles to the link, by length times
            // bend. The curve itself reaches half as far: length 400 and bend 0.2 put the point 80
            // away and the curve 40.
            link.p1 = (p0 + p2) / 2 + QPointF(-delta.y(), delta.x()) * bend;
            link.tone = linkTone(edge.kind);
            // One end must be the active node itself, so a link between two of its neighbours
            // stays dim although both are highlighted.
            link.lit = !lit
                       || (inHighlight[static_cast<std::size_t>(a)] && inHighlight[static_cast<std::size_t>(b)]
                           && (a == activeIndex || b == activeIndex));
            const double width = linkWidth(edge.amount);
            double strength = 0;
            if (lit)
                strength = link.lit ? 0.95 : 0.06;
            else
                strength = link.tone == LinkTone::concerns ? 0.28 : 0.5;
            const double level = strength * v;
            link.alpha = nearest(level * 255);
            link.width = lit && link.lit ? width + 0.8 : width;
            const bool eligible = dotsEverywhere || (lit && link.lit);
            // The threshold keeps dots off dimmed links (0.06) and off links still fading in; a
            // "concerns" link at 0.28 gets them once the fade passes about 0.71.
            if (frame.animate && eligible && level >= 0.2) {
                // Rounding to a whole number puts a dot at the same place for flow 0 and flow 1,
                // so a repeating flow shows no jump. Short links get more trips: length 120 gives
                // 7, length 400 gives 2.
                const double speed = std::max(1, nearest(780 / std::max(dist, 120.0)));
                const double radius = width * 0.45 + 1.8;
                link.dots = dist > 420 ? 2 : 1;
                for (int m = 0; m < link.dots; ++m) {
                    // A second dot runs half a path behind the first. `fmod` keeps the sign of its
                    // input, so a negative flow is brought back into 0..1.
                    double u = std::fmod(frame.flow * speed + phase + 0.5 * m, 1.0);
                    if (u < 0)
                        u += 1;
                    const QPointF point = p0 * ((1 - u) * (1 - u)) + link.p1 * (2 * (1 - u) * u) + p2 * (u * u);
                    link.dot[static_cast<std::size_t>(m)] =
                        DotPaint{.at = point,
                                 .radius = radius,
                                 .alpha = nearest(std::min(level + 0.25, 1.0) * 255),
                                 .glowAlpha = nearest(level * 0.35 * 255)};
                }
            }
            out.links.push_back(link);
        }
    }

    out.cards.reserve(static_cast<std::size_t>(n));
    const auto card = [&](int b) {
        if (isHidden(b))
            return;
        const GraphNode& node = d.nodes[static_cast<std::size_t>(b)];
        const double depth = depthOf(node);
        // Cards appear by depth, with a small stagger by index. Node 10 at depth 2 waits 0.24 +
        // 0.08 = 0.32, so at settle 0.66 it is at 0.34 / 0.68 = 0.5. The limit of 0.45 keeps the
        // divisor well above zero, and each card is complete at settle 1.
        const double delay = std::min(depth * 0.12 + (b % 24) * 0.008, 0.45);
        const double a = clamp01((s - delay) / (1 - delay));
        double opacity = a;
        if (m_focus && depth >= 3)
            opacity *= 0.78;
        if (lit && !inHighlight[static_cast<std::size_t>(b)])
            opacity *= 0.2;
        // A card left out here can't be hit either, since hit testing walks the planned cards.
        if (!(opacity > 0.01))
            return;
        if (opacity >= 0.99)
            opacity = 1;
        // The curve is bypassed at both ends, so a finished card has exactly its base scale.
        const double eased = a > 0 && a < 1 ? cubicCurve(0.175, 0.885, 0.32, 1.275, a) : a;
        double scale = baseScale(b) * (0.55 + 0.45 * eased);
        if (b == selectedIndex)
            scale *= 1.06;
        out.cards.push_back(
            CardPaint{.node = b, .centre = at[static_cast<std::size_t>(b)], .scale = scale, .opacity = opacity});
    };
    for (int b : m_depthOrder)
        if (b != selectedIndex)
            card(b);
    // The selected card is added last, which paints it over the others and makes it the first one
    // hit.
    if (selectedIndex >= 0)
        card(selectedIndex);
    return out;
}

std::vector<HaloPaint> GraphScene::halos(const FrameInput& frame) const
{
    std::vector<HaloPaint> out;
    const double v = cubicCurve(0.25, 0.1, 0.25, 1.0, clamp01((frame.settle - 0.25) / 0.75));
    if (!(v > 0))
        return out;
    const GraphData& d = *m_data;
    const int selectedIndex = m_selected ? d.indexOf(*m_selected) : -1;
    // The selection, then the focus; one halo for a node that is both.
    int done = -1;
    for (int index : {selectedIndex, m_focusIndex}) {
        if (index < 0 || index == done || isHidden(index))
            continue;
        // Remembers the first halo drawn, so a focus that is also selected is skipped on the
        // second turn.
        done = done < 0 ? index : done;
        const double t = baseScale(index);
        const QSizeF card = cardSize(d.nodes[static_cast<std::size_t>(index)].kind);
        double strength = 0.42;
        if (index != selectedIndex) {
            // The focus halo beats twice per unit of flow, with strength between 0.22 and 0.36;
            // without animation it rests at 0.304.
            const double pulse = frame.animate ? (std::sin(frame.flow * 4 * std::numbers::pi) + 1) / 2 : 0.6;
            strength = 0.22 + 0.14 * pulse;
        }
        out.push_back(HaloPaint{.node = index,
                                .centre = pos(index, frame),
                                .size = QSizeF(card.width() * t + 26, card.height() * t + 26),
                                .alpha = nearest(255 * v * strength)});
    }
    return out;
}

// Walks backwards from the card painted last, so the topmost one wins where cards overlap. The
// plan must come from this scene, as its node indices are looked up here, and the point must be in
// world coordinates. A miss gives -1.
int GraphScene::hitTest(const PaintPlan& plan, QPointF world) const
{
    for (auto it = plan.cards.rbegin(); it != plan.cards.rend(); ++it) {
        const QSizeF size = cardSize(m_data->nodes[static_cast<std::size_t>(it->node)].kind) * it->scale;
        const QRectF r(it->centre.x() - size.width() / 2, it->centre.y() - size.height() / 2, size.width(),
                       size.height());
        if (r.contains(world))
            return it->node;
    }
    return -1;
}

} // namespace kv::graph
