/*
 * Turns the service's JSON into the graph the views draw, and gives its kinds, statuses and dates
 * their words, sizes, tones and formats. Reading runs in a fixed order: nodes first, then the
 * index by id, then the edges, which are kept only if that index knows both ends, and last the
 * neighbours and end positions derived from them. Texts, nodes and edges are capped on the way, so
 * a huge answer yields a smaller graph marked as truncated.
 */
#include "features/graph/logic/graph_data.h"

#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace kv::graph {

namespace {

// Keeps the first kMaxText characters and drops the rest without a mark.
QString bounded(QString text)
{
    if (text.size() > kMaxText)
        text.truncate(kMaxText);
    return text;
}

// The value as text; absent or null gives the empty text.
QString plainText(const Json& obj, std::string_view key)
{
    const Json* v = json::at(obj, key);
    return json::absent(v) ? QString() : bounded(json::textOf(v));
}

// A number truncated to a whole number; absent gives the fallback; anything else fails.
std::int64_t wholeNumber(const Json& obj, std::string_view key, std::int64_t fallback)
{
    const Json* v = json::at(obj, key);
    if (json::absent(v))
        return fallback;
    if (!v->is_number())
        json::fail(key, "a number");
    return json::num_(v).toInt();
}

// Accepts an amount sent as a number or as text; absent or null gives none, which stays distinct
// from zero.
std::optional<Decimal> decimalOf(const Json* v)
{
    if (json::absent(v))
        return std::nullopt;
    if (v->is_number())
        return json::num_(v).toDecimal();
    return Decimal::parse(json::textOf(v));
}

} // namespace

std::optional<GraphKind> kindFromWord(QStringView word)
{
    // Compares against kindWord, so the words are written down once and reading and writing cannot
    // disagree. The match is exact, case included.
    for (GraphKind kind : kAllKinds)
        if (word == kindWord(kind))
            return kind;
    return std::nullopt;
}

QString kindWord(GraphKind kind)
{
    switch (kind) {
    case GraphKind::thirdParty:
        return u"third_party"_s;
    case GraphKind::document:
        return u"document"_s;
    case GraphKind::bankTransaction:
        return u"bank_transaction"_s;
    case GraphKind::entry:
        return u"entry"_s;
    }
    return {};
}

QSizeF cardSize(GraphKind kind) { return kind == GraphKind::thirdParty ? QSizeF(168, 52) : QSizeF(184, 60); }

// A quarter turn per kind, taken from the enumerator's numeric value: value 1 gives pi / 2, value
// 2 gives pi. Reordering the enum would therefore move the sectors.
double sectorAngle(GraphKind kind) { return static_cast<int>(kind) * std::numbers::pi / 2.0; }

// A kind of link not listed here still gets a tone, other, so a new word from the service needs no
// change to be drawn.
LinkTone linkTone(QStringView kind)
{
    if (kind == u"pays" || kind == u"matched")
        return LinkTone::settled;
    if (kind == u"lettered")
        return LinkTone::lettered;
    if (kind == u"booked_as")
        return LinkTone::booked;
    if (kind == u"concerns")
        return LinkTone::concerns;
    return LinkTone::other;
}

StatusTone statusTone(QStringView status)
{
    if (status == u"paid" || status == u"lettered" || status == u"linked")
        return StatusTone::success;
    if (status == u"partial" || status == u"open")
        return StatusTone::warning;
    if (status == u"unbooked")
        return StatusTone::error;
    return StatusTone::muted;
}

// Gives none when the kind is missing or unknown, and the graph then skips the node. A ref_id or
// depth that is present but not a number is a failure instead, while most other fields fall back
// to an empty value.
std::optional<GraphNode> GraphNode::fromJson(const Json& j)
{
    return json::readRecord("GraphNode", [&]() -> std::optional<GraphNode> {
        const std::optional<QString> word = json::textOrNone(j, "kind");
        const std::optional<GraphKind> kind = word ? kindFromWord(*word) : std::nullopt;
        if (!kind)
            return std::nullopt;
        GraphNode node;
        node.kind = *kind;
        node.id = bounded(json::textOf(json::at(j, "id")));
        node.refId = wholeNumber(j, "ref_id", 0);
        node.label = plainText(j, "label");
        node.sublabel = plainText(j, "sublabel");
        node.amount = decimalOf(json::at(j, "amount"));
        node.date = json::textOrNone(j, "date");
        if (node.date)
            *node.date = bounded(*node.date);
        node.status = plainText(j, "status");
        node.depth = wholeNumber(j, "depth", 0);
        const Json* pdf = json::at(j, "pdf");
        // Only a real JSON true counts; the text "true" or the number 1 leaves it false.
        node.pdf = pdf && pdf->is_boolean() && pdf->get<bool>();
        node.meta = json::mapOrEmpty(j, "meta");
        // The meta lookups below search this value by key, so it is kept an object even when
        // something else was sent.
        if (!node.meta.is_object())
            node.meta = Json::object();
        return node;
    });
}

// The address is returned whole, unlike the other texts: one cut at the limit would no longer lead
// to its target. A missing, empty or non-text value gives none.
std::optional<QString> GraphNode::pdfUrl() const
{
    const Json* v = json::at(meta, "pdf_url");
    if (!v || !v->is_string() || v->get_ref<const std::string&>().empty())
        return std::nullopt;
    return json::textOf(v);
}

std::optional<QString> GraphNode::thumbnailUrl() const
{
    const Json* v = json::at(meta, "thumbnail_url");
    if (!v || !v->is_string() || v->get_ref<const std::string&>().empty())
        return std::nullopt;
    return json::textOf(v);
}

// Text is not converted: a number sent as "12" gives none, though metaText would return it.
std::optional<std::int64_t> GraphNode::metaInteger(std::string_view key) const
{
    const Json* v = json::at(meta, key);
    if (!v || !v->is_number())
        return std::nullopt;
    return json::num_(v).toInt();
}

QString GraphNode::metaText(std::string_view key) const
{
    const Json* v = json::at(meta, key);
    return json::absent(v) ? QString() : bounded(json::textOf(v));
}

QString GraphNode::focusId() const
{
    // A node the service sent without its record's id would otherwise ask for "document:0",
    // another record or none; its own id already has the focus form.
    if (refId == 0)
        return id;
    // A document with record id 12 gives "document:12".
    return kindWord(kind) + u':' + QString::number(refId);
}

GraphEdge GraphEdge::fromJson(const Json& j)
{
    GraphEdge edge;
    edge.from = bounded(json::textOf(json::at(j, "from")));
    edge.to = bounded(json::textOf(json::at(j, "to")));
    edge.kind = bounded(json::textOf(json::at(j, "kind")));
    const Json* amount = json::at(j, "amount");
    // Unlike a node's amount, an edge's is read only from a JSON number; text leaves it unset.
    if (amount && amount->is_number())
        edge.amount = json::num_(amount).toDecimal();
    return edge;
}

GraphData GraphData::fromJson(const Json& j)
{
    return json::readRecord("GraphData", [&] {
        GraphData data;
        bool cut = false;
        if (const Json* list = json::listOrNone(j, "nodes")) {
            for (const Json& e : *list) {
                if (!e.is_object())
                    continue;
                std::optional<GraphNode> node = GraphNode::fromJson(e);
                if (!node)
                    continue;
                // Checked after the node was read, so entries skipped above neither use up the
                // limit nor mark the graph as cut; only a usable node too many does.
                if (static_cast<int>(data.nodes.size()) >= kMaxNodes) {
                    cut = true;
                    break;
                }
                data.nodes.push_back(std::move(*node));
            }
        }
        for (int i = 0; i < static_cast<int>(data.nodes.size()); ++i) {
            // The index holds positions in the list, so it is built once the list is final, and
            // nodes must not be reordered or removed afterwards. With a repeated id the later
            // position wins, though both nodes stay in the list.
            data.byId.insert(data.nodes[i].id, i);
            // Each node gets an entry, even one that no edge will touch.
            data.neighbours.insert(data.nodes[i].id, {});
        }
        if (const Json* list = json::listOrNone(j, "edges")) {
            for (const Json& e : *list) {
                if (!e.is_object())
                    continue;
                GraphEdge edge = GraphEdge::fromJson(e);
                // An end may be unknown because its node was skipped or lay beyond the limit.
                // Dropping the edge here lets the loop below look up both ends without a check.
                if (!data.byId.contains(edge.from) || !data.byId.contains(edge.to))
                    continue;
                if (static_cast<int>(data.edges.size()) >= kMaxEdges) {
                    cut = true;
                    break;
                }
                data.edges.push_back(std::move(edge));
            }
        }
        data.ends.reserve(data.edges.size());
        // Neighbours are recorded in both directions, whichever way the edge points. The ends stay
        // in step with the edges: ends[i] holds the two node positions of edges[i], sparing a
        // lookup by text.
        for (const GraphEdge& edge : data.edges) {
            data.neighbours[edge.from].insert(edge.to);
            data.neighbours[edge.to].insert(edge.from);
            data.ends.emplace_back(data.byId.value(edge.from), data.byId.value(edge.to));
        }
        const Json* truncated = json::at(j, "truncated");
        // True when either limit above was hit or the service itself says it left something out.
        data.truncated = cut || (truncated && truncated->is_boolean() && truncated->get<bool>());
        data.focus = json::textOrNone(j, "focus");
        data.limit = wholeNumber(j, "limit", 400);
        return data;
    });
}

// The pointer leads into the node list, so it lasts only as long as this graph and its list are
// unchanged; an unknown id gives null.
const GraphNode* GraphData::node(const QString& id) const
{
    const int i = indexOf(id);
    return i < 0 ? nullptr : &nodes[static_cast<std::size_t>(i)];
}

int GraphData::neighbourCount(const QString& id) const
{
    const auto it = neighbours.constFind(id);
    return it == neighbours.constEnd() ? 0 : static_cast<int>(it->size());
}

// Cuts by position from a date written year first: "2024-03-07" gives "07/03/24", and anything
// after the tenth character, such as a time, is ignored. The digits are not checked; a missing or
// shorter text gives an empty one.
QString shortDate(const std::optional<QString>& date)
{
    if (!date || date->size() < 10)
        return {};
    return date->mid(8, 2) + u'/' + date->mid(5, 2) + u'/' + date->mid(2, 2);
}

// Cut the same way but with the full year: "2024-03-07" gives "07/03/2024".
QString longDate(const std::optional<QString>& date)
{
    if (!date || date->size() < 10)
        return {};
    return date->mid(8, 2) + u'/' + date->mid(5, 2) + u'/' + date->left(4);
}

} // namespace kv::graph
