#pragma once
// The graph on show: one answer, its layout, the world it is drawn in (the cards' bounds with a
// margin of 700 on every side), the hovered, selected and hidden nodes, and what one frame
// paints, as values: which cards in which order at which opacity and scale, which links with
// which bend, width and strength, the travelling dots and the halos. The canvas turns the plan
// into paint calls; nothing here draws.
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "features/graph/logic/graph_camera.h"
#include "features/graph/logic/graph_data.h"
#include "features/graph/logic/graph_layout.h"

namespace kv::graph {

// The moment a frame shows: the controllers' values and the camera.
struct FrameInput {
    double settle = 1;
    double tilt = 0;
    double flow = 0;
    Camera camera;
    bool animate = true;
};

struct CardPaint {
    int node = 0;
    QPointF centre;
    double scale = 1;
    double opacity = 1;
};

struct HaloPaint {
    int node = 0;
    QPointF centre;
    QSizeF size;
    int alpha = 0;
};

struct DotPaint {
    QPointF at;
    double radius = 0;
    int alpha = 0;
    int glowAlpha = 0;
};

struct LinkPaint {
    int edge = 0;
    QPointF p0, p1, p2;
    double width = 1.1;
    int alpha = 0;
    bool lit = true;
    LinkTone tone = LinkTone::other;
    int dots = 0;
    std::array<DotPaint, 2> dot{};
};

struct PaintPlan {
    std::vector<HaloPaint> halos;
    std::vector<LinkPaint> links;
    std::vector<CardPaint> cards;
};

// At most this many links in an answer get travelling dots on all of them; beyond, only the lit
// links of a hover or selection do.
inline constexpr int kDotsOnEveryLink = 260;

class GraphScene {
public:
    GraphScene(std::shared_ptr<const GraphData> data, GraphLayout layout, std::optional<QString> focus);

    const GraphData& data() const { return *m_data; }
    std::shared_ptr<const GraphData> sharedData() const { return m_data; }
    const GraphLayout& layout() const { return m_layout; }
    const std::optional<QString>& focus() const { return m_focus; }
    // The focus node's index, -1 when the focus is not a node of the answer.
    int focusIndex() const { return m_focusIndex; }
    QRectF bounds() const { return m_bounds; }
    QPointF origin() const { return m_origin; }
    QSizeF worldSize() const { return m_worldSize; }

    const std::optional<QString>& hovered() const { return m_hovered; }
    const std::optional<QString>& selected() const { return m_selected; }
    const QSet<QString>& hidden() const { return m_hidden; }
    int hiddenVersion() const { return m_hiddenVersion; }
    QPointF cameraRest() const { return m_cameraRest; }
    bool isHidden(int node) const;

    // Each answers whether something changed.
    bool setHovered(std::optional<QString> id);
    bool setSelected(std::optional<QString> id);
    void setHidden(QSet<QString> hidden);
    void setCameraRest(QPointF rest) { m_cameraRest = rest; }

    // The node's final position in world points (layout plus origin).
    QPointF finalWorld(int node) const;
    // Where a node's centre is drawn now: gliding from start to rest, shifted by depth while
    // tilted and panned.
    QPointF pos(int node, const FrameInput& frame) const;
    // The hovered node (else the selected one) and its neighbours; none without either.
    std::optional<QSet<QString>> highlight() const;
    // The union of the visible cards at rest, in world points; null when none is visible.
    QRectF visibleBounds() const;
    int visibleCount() const;

    PaintPlan plan(const FrameInput& frame) const;
    // The halos alone: what changes while the focus's halo pulses and nothing else moves.
    std::vector<HaloPaint> halos(const FrameInput& frame) const;
    // The card under a world point, in reverse paint order; -1 for none.
    int hitTest(const PaintPlan& plan, QPointF world) const;

    // A card's base scale: by depth, larger around a focus.
    double baseScale(int node) const;

private:
    std::shared_ptr<const GraphData> m_data;
    GraphLayout m_layout;
    std::optional<QString> m_focus;
    int m_focusIndex = -1;
    QRectF m_bounds;
    QPointF m_origin;
    QSizeF m_worldSize;
    std::optional<QString> m_hovered;
    std::optional<QString> m_selected;
    QSet<QString> m_hidden;
    std::vector<char> m_hiddenByIndex;
    int m_hiddenVersion = 0;
    QPointF m_cameraRest;
    // Node indices deepest first: shallower cards are painted over deeper ones.
    std::vector<int> m_depthOrder;
    // Each link's bend number, from the hash of its two ends.
    std::vector<std::uint32_t> m_linkHash;
    std::vector<int> m_edgeFrom;
    std::vector<int> m_edgeTo;
};

// The hash a link's bend and dots start from: 7, then h * 31 + unit over `text` followed by
// `more`, kept to 20 bits.
std::uint32_t linkHash(QStringView text, QStringView more = {});
// A link's stroke width from its amount.
double linkWidth(const std::optional<Decimal>& amount);
// Half away from zero.
int nearest(double value);

} // namespace kv::graph
