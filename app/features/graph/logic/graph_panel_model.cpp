/*
 * Derives the text and order of the details panel and the list from a node or an answer, holding
 * no state of its own. Facts come from the node's fields and its loosely typed meta, and missing
 * values drop out instead of showing blank rows. Links and list rows are returned as indices into
 * the answer's vectors, so they are valid just for the answer they were made from.
 */
#include "features/graph/logic/graph_panel_model.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kv::graph {

namespace {

// A missing value and one of another type, such as a number written as a string, both give none,
// so the caller leaves the fact out.
std::optional<Decimal> metaAmount(const GraphNode& node, std::string_view key)
{
    const Json* v = json::at(node.meta, key);
    if (!v || !v->is_number())
        return std::nullopt;
    return json::num_(v).toDecimal();
}

// Without an amount the result is empty even if a currency is present, and the fact is dropped.
// Trimming removes the trailing space left when the currency is missing.
QString withCurrency(const GraphNode& node, const AmountText& amountText)
{
    if (!node.amount)
        return {};
    return QString(amountText(*node.amount) + u' ' + node.metaText("currency")).trimmed();
}

} // namespace

std::vector<Fact> nodeFacts(const GraphNode& node, const AmountText& amountText)
{
    std::vector<Fact> facts;
    // Facts appear in the order of these calls, and the empty check here lets the cases below pass
    // values without testing them first.
    const auto add = [&](const char* key, QString value) {
        if (!value.isEmpty())
            facts.push_back(Fact{QString::fromLatin1(key), std::move(value)});
    };
    switch (node.kind) {
    case GraphKind::thirdParty:
        // A count of zero is still shown, as "0"; an absent count gives no row.
        if (const auto count = node.metaInteger("documents_count"))
            add("graph.kind.document", QString::number(*count));
        break;
    case GraphKind::document: {
        add("graph.date", longDate(node.date));
        const Json* due = json::at(node.meta, "due_date");
        add("graph.due_date", due && due->is_string() ? longDate(json::textOf(due)) : QString());
        if (const auto net = metaAmount(node, "amount_net"))
            add("graph.net", amountText(*net));
        if (const auto vat = metaAmount(node, "amount_vat"))
            add("graph.vat", amountText(*vat));
        add("graph.amount", withCurrency(node, amountText));
        break;
    }
    case GraphKind::bankTransaction: {
        add("graph.date", longDate(node.date));
        add("graph.amount", withCurrency(node, amountText));
        add("graph.communication", node.sublabel);
        QStringList account;
        // Joining just the non-empty parts avoids a stray separator when the bank or the account
        // number is missing.
        for (const char* key : {"account_bank", "account_iban"})
            if (const QString part = node.metaText(key); !part.isEmpty())
                account << part;
        add("graph.iban", account.join(u" · "_s));
        add("graph.counterpart_iban", node.metaText("counterpart_iban"));
        break;
    }
    case GraphKind::entry:
        add("graph.date", longDate(node.date));
        add("graph.journal", node.metaText("journal_code"));
        // Unlike the other kinds, an entry's amount is shown without a currency.
        if (node.amount)
            add("graph.amount", amountText(*node.amount));
        break;
    }
    return facts;
}

std::vector<NodeAction> nodeActions(const GraphNode& node)
{
    std::vector<NodeAction> actions;
    switch (node.kind) {
    case GraphKind::thirdParty:
        actions.push_back(NodeAction::openSheet);
        break;
    case GraphKind::document:
    case GraphKind::bankTransaction:
        // A document or transaction that isn't booked has no entry to open and offers centring
        // alone.
        if (node.metaInteger("journal_entry_id"))
            actions.push_back(NodeAction::openBooking);
        break;
    case GraphKind::entry:
        actions.push_back(NodeAction::openEntry);
        break;
    }
    actions.push_back(NodeAction::centreHere);
    return actions;
}

QString typeLabelKey(const GraphNode& node, const std::function<bool(const QString&)>& has)
{
    const Json* type = json::at(node.meta, "type");
    if (node.kind == GraphKind::document && type && type->is_string()) {
        const QString key = u"graph.type."_s + json::textOf(type);
        if (has(key))
            return key;
    }
    return u"graph.one."_s + kindWord(node.kind);
}

// `node` must be a valid index. Links are matched by id, so nodes sharing an id share links, and
// `other` is -1 if the far end isn't among the nodes.
std::vector<NodeLink> nodeLinks(const GraphData& data, int node, int cap)
{
    std::vector<NodeLink> links;
    const QString& id = data.nodes[static_cast<std::size_t>(node)].id;
    for (int e = 0; e < static_cast<int>(data.edges.size()) && static_cast<int>(links.size()) < cap; ++e) {
        const GraphEdge& edge = data.edges[static_cast<std::size_t>(e)];
        if (edge.from != id && edge.to != id)
            continue;
        const int other = data.indexOf(edge.from == id ? edge.to : edge.from);
        links.push_back(NodeLink{e, other});
    }
    return links;
}

std::vector<int> listOrder(const GraphData& data, const QSet<QString>& hidden)
{
    std::vector<int> rows;
    for (int i = 0; i < static_cast<int>(data.nodes.size()); ++i)
        if (!hidden.contains(data.nodes[static_cast<std::size_t>(i)].id))
            rows.push_back(i);
    // A stable sort keeps the answer's order for full ties, so the rows don't shuffle between
    // calls.
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        const GraphNode& x = data.nodes[static_cast<std::size_t>(a)];
        const GraphNode& y = data.nodes[static_cast<std::size_t>(b)];
        if (x.depth != y.depth)
            return x.depth < y.depth;
        if (x.kind != y.kind)
            return x.kind < y.kind;
        // Dates compare as text, which is chronological for year-first dates: "2024-03-15" comes
        // before "2023-12-31" in the list. A missing date becomes the empty text, the smallest,
        // and goes last.
        return x.date.value_or(QString()) > y.date.value_or(QString());
    });
    return rows;
}

// Gives 8, 22, 36 and 50 for depths 0 to 3; negative depths count as 0. Clamping comes before the
// narrowing to int, so a huge depth can't overflow.
int listIndent(std::int64_t depth) { return 8 + static_cast<int>(std::clamp<std::int64_t>(depth, 0, 3)) * 14; }

} // namespace kv::graph
