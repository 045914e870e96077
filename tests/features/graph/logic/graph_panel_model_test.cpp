/*
 * Checks what the details panel and the list show for a node: its facts, its actions, its type
 * label, its links, and the order and indent of the rows. The functions under test are free
 * functions over parsed records, so each case is a line of JSON and an expected value, with no
 * widget involved. Number formatting and the lookup of translation keys are passed in as
 * callables, which keeps the results independent of the language.
 */
#include <gtest/gtest.h>

#include "features/graph/logic/graph_panel_model.h"
#include "graph_fixture.h"

using namespace kv;
using namespace kv::graph;
using namespace Qt::StringLiterals;
using kvtest::graphOf;

namespace {

QString plain(Decimal d) { return d.toString(2); }

// Dereferences the result of the reader without a check, so the text must describe a node that the
// reader accepts.
GraphNode nodeOf(const char* text) { return *GraphNode::fromJson(Json::parse(text)); }

} // namespace

TEST(GraphPanelModel, FactsByKindLeaveOutWhatIsEmpty)
{
    struct Case {
        const char* node;
        std::vector<Fact> facts;
    };
    // The order of the facts counts, since whole vectors are compared. A count sent as the string
    // "4" is left out, while a numeric journal code 700 is shown as text. An amount of 0 is a fact
    // and reads "0.00". For a bank line the bank's name stands under the IBAN key, and an empty
    // name gives way to the IBAN itself.
    const Case cases[] = {
        {R"({"kind": "third_party", "meta": {"documents_count": 4}})", {{u"graph.kind.document"_s, u"4"_s}}},
        {R"({"kind": "third_party", "meta": {"documents_count": "4"}})", {}},
        {R"({"kind": "document", "date": "2024-03-15", "amount": 121, "meta": {"due_date": "2024-04-14",
            "amount_net": 100, "amount_vat": 21, "currency": "EUR"}})",
         {{u"graph.date"_s, u"15/03/2024"_s},
          {u"graph.due_date"_s, u"14/04/2024"_s},
          {u"graph.net"_s, u"100.00"_s},
          {u"graph.vat"_s, u"21.00"_s},
          {u"graph.amount"_s, u"121.00 EUR"_s}}},
        {R"({"kind": "bank_transaction", "sublabel": "+++090/9337/55493+++", "meta": {"account_bank": "KBC"}})",
         {{u"graph.communication"_s, u"+++090/9337/55493+++"_s}, {u"graph.iban"_s, u"KBC"_s}}},
        {R"({"kind": "bank_transaction", "meta": {"account_bank": "", "account_iban": "BE71 0961"}})",
         {{u"graph.iban"_s, u"BE71 0961"_s}}},
        {R"({"kind": "bank_transaction", "meta": {}})", {}},
        {R"({"kind": "entry", "amount": 0, "meta": {"journal_code": 700}})",
         {{u"graph.journal"_s, u"700"_s}, {u"graph.amount"_s, u"0.00"_s}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nodeFacts(nodeOf(c.node), plain), c.facts) << c.node;
}

TEST(GraphPanelModel, ActionsAndTypeLabels)
{
    using A = NodeAction;
    EXPECT_EQ(nodeActions(nodeOf(R"({"kind": "third_party"})")), (std::vector{A::openSheet, A::centreHere}));
    EXPECT_EQ(nodeActions(nodeOf(R"({"kind": "document"})")), (std::vector{A::centreHere}));
    // The document's entry id is the string "4" and adds no action; the bank line below carries
    // the number 4 and gains openBooking.
    EXPECT_EQ(nodeActions(nodeOf(R"({"kind": "document", "meta": {"journal_entry_id": "4"}})")),
              (std::vector{A::centreHere}));
    EXPECT_EQ(nodeActions(nodeOf(R"({"kind": "bank_transaction", "meta": {"journal_entry_id": 4}})")),
              (std::vector{A::openBooking, A::centreHere}));
    EXPECT_EQ(nodeActions(nodeOf(R"({"kind": "entry"})")), (std::vector{A::openEntry, A::centreHere}));

    // Plays the translation table with a single known key. A document of type "receipts" therefore
    // falls back to the label of its kind, and an entry ignores its type even when the key exists.
    const auto has = [](const QString& key) { return key == u"graph.type.invoices"_s; };
    EXPECT_EQ(typeLabelKey(nodeOf(R"({"kind": "document", "meta": {"type": "invoices"}})"), has),
              u"graph.type.invoices"_s);
    EXPECT_EQ(typeLabelKey(nodeOf(R"({"kind": "document", "meta": {"type": "receipts"}})"), has),
              u"graph.one.document"_s);
    EXPECT_EQ(typeLabelKey(nodeOf(R"({"kind": "entry", "meta": {"type": "invoices"}})"), has), u"graph.one.entry"_s);
}

TEST(GraphPanelModel, LinksPairTheOtherEndAndASelfLoopItself)
{
    const GraphData data = graphOf(R"({"nodes": [{"id": "a", "kind": "document"}, {"id": "b", "kind": "entry"},
        {"id": "c", "kind": "entry"}], "edges": [{"from": "b", "to": "a"}, {"from": "b", "to": "c"},
        {"from": "a", "to": "a"}, {"from": "a", "to": "b"}]})");
    // Links come in the order of the answer: b to a, the loop on a, then a to b. The link from b
    // to c does not touch a and is left out.
    const std::vector<NodeLink> links = nodeLinks(data, 0);
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(links[0].other, 1);
    EXPECT_EQ(links[1].other, 0);
    EXPECT_EQ(links[2].other, 1);
    // The third argument caps the number of links returned.
    EXPECT_EQ(nodeLinks(data, 0, 2).size(), 2u);
    // Two links to b count once among the neighbours.
    EXPECT_EQ(data.neighbourCount(u"a"_s), 2);
    EXPECT_TRUE(nodeLinks(graphOf(R"({"nodes": [{"id": "x", "kind": "entry"}]})"), 0).empty());
}

TEST(GraphPanelModel, TheListGoesByDepthKindThenLatestDate)
{
    const GraphData data = graphOf(R"({"nodes": [
        {"id": "e", "kind": "entry", "depth": 1, "date": "2024-05-01"},
        {"id": "d-old", "kind": "document", "depth": 1, "date": "2024-01-10"},
        {"id": "d-none", "kind": "document", "depth": 1},
        {"id": "d-new", "kind": "document", "depth": 1, "date": "2024-03-31"},
        {"id": "focus", "kind": "bank_transaction", "depth": 0},
        {"id": "gone", "kind": "third_party", "depth": 1}]})");
    // Node e has the latest date of all but comes last, because kind is compared before date. A
    // document without a date follows the dated ones, and the hidden id gets no row.
    const std::vector<int> rows = listOrder(data, {u"gone"_s});
    QStringList ids;
    for (int row : rows)
        ids << data.nodes[static_cast<std::size_t>(row)].id;
    EXPECT_EQ(ids, (QStringList{u"focus"_s, u"d-new"_s, u"d-old"_s, u"d-none"_s, u"e"_s}));
    EXPECT_EQ(listIndent(0), 8);
    // The indent grows from 8 at depth 0 to 50 at depth 3 and stops there, so depth 7 gives 50
    // too.
    EXPECT_EQ(listIndent(3), 50);
    EXPECT_EQ(listIndent(7), 50);
}
