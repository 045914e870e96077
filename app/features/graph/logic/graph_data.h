#pragma once
// One answer of the dossier's relationship graph: its nodes (third parties, documents, bank
// transactions, journal entries), the links between them and the words that name, colour and
// date them. Nothing here draws: the kinds and links are named by tone-like enums that the
// screens turn into colours (theme/graph_tones.h).
#include <QHash>
#include <QSet>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "models/json_read.h"
#include "util/decimal.h"

namespace kv::graph {

// The order counts: the list sorts by it, the toolbar and legend show the kinds in it.
enum class GraphKind : std::uint8_t { thirdParty, document, bankTransaction, entry };
inline constexpr GraphKind kAllKinds[] = {GraphKind::thirdParty, GraphKind::document, GraphKind::bankTransaction,
                                          GraphKind::entry};

std::optional<GraphKind> kindFromWord(QStringView word);
// The wire name ("third_party", "document", "bank_transaction", "entry").
QString kindWord(GraphKind kind);
// The card's size in logical pixels at scale 1.
QSizeF cardSize(GraphKind kind);
// Where the kind's nodes gather when nothing is in focus.
double sectorAngle(GraphKind kind);

// How a link is coloured; the theme gives each its light and dark colour.
enum class LinkTone : std::uint8_t { settled, lettered, booked, concerns, other };
LinkTone linkTone(QStringView kind);

// How a status is coloured from the palette's roles.
enum class StatusTone : std::uint8_t { success, warning, error, muted };
StatusTone statusTone(QStringView status);

// Bounds on what one answer may hold: the layout is quadratic in the nodes, so a service that
// sends far more than it promised is cut here and the answer counts as truncated.
inline constexpr int kMaxNodes = 4000;
inline constexpr int kMaxEdges = 16000;
// Texts longer than this are cut; a card or a row shows one line anyway.
inline constexpr int kMaxText = 400;

struct GraphNode {
    GraphKind kind = GraphKind::document;
    QString id;
    std::int64_t refId = 0;
    QString label;
    QString sublabel;
    std::optional<Decimal> amount;
    std::optional<QString> date;
    QString status;
    std::int64_t depth = 0;
    bool pdf = false;
    Json meta = Json::object();

    // None for a kind that is not one of the four: such a node is left out of the answer.
    static std::optional<GraphNode> fromJson(const Json& j);

    std::optional<QString> pdfUrl() const;
    std::optional<QString> thumbnailUrl() const;
    // A whole number under `key` of the meta, none when it is not a number.
    std::optional<std::int64_t> metaInteger(std::string_view key) const;
    // The meta's value as text, empty when absent.
    QString metaText(std::string_view key) const;
    // The id the graph is asked to focus on for this node: the kind's wire name, a colon and the
    // record's id; the node's own id when it came without a record id (its id has that form).
    QString focusId() const;
};

struct GraphEdge {
    QString from;
    QString to;
    QString kind;
    std::optional<Decimal> amount;

    static GraphEdge fromJson(const Json& j);
};

struct GraphData {
    std::vector<GraphNode> nodes;
    std::vector<GraphEdge> edges;
    bool truncated = false;
    std::optional<QString> focus;
    std::int64_t limit = 400;
    // Index in `nodes` by id; the later of two nodes with one id wins.
    QHash<QString, int> byId;
    QHash<QString, QSet<QString>> neighbours;
    // Each link's two ends as indices in `nodes`, in link order.
    std::vector<std::pair<int, int>> ends;

    // Throws RecordReadError on a value of the wrong kind ("nodes" not a list, a node's "date"
    // a number, ...).
    static GraphData fromJson(const Json& j);

    const GraphNode* node(const QString& id) const;
    int indexOf(const QString& id) const { return byId.value(id, -1); }
    int neighbourCount(const QString& id) const;
};

// "2024-03-15" gives 15/03/24 and 15/03/2024; anything shorter than ten characters gives the
// empty text. The day shown is the one written, whatever the zone.
QString shortDate(const std::optional<QString>& date);
QString longDate(const std::optional<QString>& date);

} // namespace kv::graph
