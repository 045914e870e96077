/*
 * Checks how a JSON answer becomes GraphData: which values are converted, which are dropped, which
 * reject the whole answer, and how links turn into neighbour sets. Most tests go through graphOf,
 * while GraphNode::fromJson is called directly where a single node is enough. The later tests
 * cover the helpers that format dates, build focus ids and pick tones.
 */
#include <gtest/gtest.h>

#include "graph_fixture.h"
#include "models/json_read.h"

using namespace kv;
using namespace Qt::StringLiterals;
using namespace kv::graph;
using kvtest::graphOf;

TEST(GraphData, AnEmptyAnswerIsAnEmptyGraphWithTheDefaultLimit)
{
    const GraphData data = graphOf("{}");
    EXPECT_TRUE(data.nodes.empty());
    EXPECT_TRUE(data.edges.empty());
    EXPECT_FALSE(data.truncated);
    EXPECT_FALSE(data.focus);
    EXPECT_EQ(data.limit, 400);
}

TEST(GraphData, UnknownKindsLeaveWithTheirLinks)
{
    // Only the first node survives: "invoice" is no known kind and 7 is no object. An edge needs
    // both ends among the kept nodes, so the links to "i" and "gone" go too.
    const GraphData data = graphOf(R"({"nodes": [{"id": "a", "kind": "document"}, {"id": "i", "kind": "invoice"}, 7],
        "edges": [{"from": "a", "to": "i"}, {"from": "a", "to": "gone"}, {"from": "a", "to": "a", "kind": "pays"}]})");
    ASSERT_EQ(data.nodes.size(), 1u);
    ASSERT_EQ(data.edges.size(), 1u);
    // The self-loop is the one link left and puts the node among its own neighbours.
    EXPECT_EQ(data.neighbours.value(u"a"_s), QSet<QString>{u"a"_s});
    EXPECT_FALSE(data.neighbours.contains(u"i"_s));
}

TEST(GraphData, ALaterNodeOfTheSameIdWinsAndStartsWithoutNeighbours)
{
    const GraphData data = graphOf(R"({"nodes": [{"id": "a", "kind": "document", "label": "first"},
        {"id": "b", "kind": "entry"}, {"id": "a", "kind": "entry", "label": "second"}],
        "edges": [{"from": "a", "to": "b"}]})");
    // The list keeps both nodes called "a"; only the lookup by id settles on the later one. Code
    // that walks nodes can therefore meet the same id twice.
    EXPECT_EQ(data.nodes.size(), 3u);
    EXPECT_EQ(data.node(u"a"_s)->label, u"second"_s);
    EXPECT_EQ(data.neighbourCount(u"a"_s), 1);
}

TEST(GraphData, ReadsFieldsTheWayTheServiceSendsThem)
{
    struct Case {
        const char* node;
        std::optional<Decimal> amount;
        QString id;
        std::int64_t refId;
        std::int64_t depth;
        bool pdf;
    };
    // The first row shows the conversions: a numeric id becomes text, 12.9 loses its fraction, and
    // "12.50" equals 12.5 as a decimal. The second shows the fallbacks: a comma amount is no
    // amount, a missing id reads as the text "null", and the string "true" is not true.
    const Case cases[] = {
        {R"({"kind": "document", "id": 12, "amount": "12.50", "ref_id": 12.9, "depth": 2, "pdf": true})",
         Decimal::parse(u"12.5"_s), u"12"_s, 12, 2, true},
        {R"({"kind": "document", "amount": "12,50", "pdf": "true"})", std::nullopt, u"null"_s, 0, 0, false},
        {R"({"kind": "document", "id": "d", "amount": -3.25, "ref_id": null})", Decimal::parse(u"-3.25"_s), u"d"_s, 0,
         0, false},
    };
    for (const Case& c : cases) {
        const auto node = GraphNode::fromJson(Json::parse(c.node));
        ASSERT_TRUE(node) << c.node;
        EXPECT_EQ(node->amount, c.amount) << c.node;
        EXPECT_EQ(node->id, c.id) << c.node;
        EXPECT_EQ(node->refId, c.refId) << c.node;
        EXPECT_EQ(node->depth, c.depth) << c.node;
        EXPECT_EQ(node->pdf, c.pdf) << c.node;
        // No row sends meta, yet it must still be an object, so readers can look up keys without
        // testing for null first.
        EXPECT_TRUE(node->meta.is_object());
    }
}

TEST(GraphData, EdgeAmountsCountOnlyAsNumbersAndTruncatedOnlyAsTrue)
{
    const GraphData data = graphOf(R"({"truncated": "true", "limit": 250.7, "focus": "document:1",
        "nodes": [{"id": "a", "kind": "document"}, {"id": "b", "kind": "third_party"}],
        "edges": [{"from": "a", "to": "b", "amount": "12.50"}, {"from": "b", "to": "a", "amount": 12.5}]})");
    // Only a JSON true counts, so the string "true" reads as false instead of failing.
    EXPECT_FALSE(data.truncated);
    EXPECT_EQ(data.limit, 250);
    EXPECT_EQ(data.focus, u"document:1"_s);
    // Guards the indexing below. Both edges stay in the list even though they join the same pair.
    ASSERT_EQ(data.edges.size(), 2u);
    // The same text "12.50" would be read as an amount on a node; on an edge it leaves the amount
    // empty.
    EXPECT_FALSE(data.edges[0].amount);
    EXPECT_EQ(data.edges[1].amount, Decimal::parse(u"12.5"_s));
    // Two links between the same two nodes make one neighbour.
    EXPECT_EQ(data.neighbourCount(u"a"_s), 1);
}

TEST(GraphData, AValueOfTheWrongKindFailsTheWholeAnswer)
{
    // Each answer holds one value of the wrong JSON type. Compare the neighbouring cases: an
    // unknown kind in text drops just its node, but a numeric kind throws, and a null ref_id reads
    // as 0 while the text "4" throws.
    const char* answers[] = {
        R"({"nodes": {}})",
        R"({"edges": "none"})",
        R"({"focus": 12})",
        R"({"limit": "400"})",
        R"({"nodes": [{"kind": "document", "date": 20240315}]})",
        R"({"nodes": [{"kind": 1}]})",
        R"({"nodes": [{"kind": "entry", "ref_id": "4"}]})",
        R"({"nodes": [{"kind": "entry", "depth": true}]})",
    };
    for (const char* answer : answers)
        EXPECT_THROW(graphOf(answer), RecordReadError) << answer;
}

TEST(GraphData, AnAnswerPastItsBoundsIsCutAndCountsAsTruncated)
{
    Json nodes = Json::array();
    // Goes five nodes past the bound, with labels of 5,000 characters, to reach the node limit and
    // the text limit in one answer.
    for (int i = 0; i < kMaxNodes + 5; ++i)
        nodes.push_back(Json{{"id", std::to_string(i)}, {"kind", "entry"}, {"label", std::string(5000, 'x')}});
    const GraphData data = GraphData::fromJson(Json{{"nodes", nodes}});
    EXPECT_EQ(static_cast<int>(data.nodes.size()), kMaxNodes);
    // The answer carries no truncated field, so the flag has to come from the cutting itself.
    EXPECT_TRUE(data.truncated);
    EXPECT_EQ(data.nodes.front().label.size(), kMaxText);
}

TEST(GraphData, DatesShowTheDayWritten)
{
    EXPECT_EQ(shortDate(u"2024-03-15"_s), u"15/03/24"_s);
    // A date without its day gives an empty string, not a partial date.
    EXPECT_EQ(shortDate(u"2024-03"_s), QString());
    EXPECT_EQ(longDate(u"2024-03-15T10:00:00"_s), u"15/03/2024"_s);
    // The day is taken as written, with no time zone conversion. This moment is 21:30 UTC, so
    // converting it to a zone three hours ahead would show 1 April.
    EXPECT_EQ(longDate(u"2024-03-31T23:30:00+02:00"_s), u"31/03/2024"_s);
    EXPECT_EQ(longDate(std::nullopt), QString());
}

TEST(GraphData, ANodeWithoutItsRecordIdFocusesOnItsOwnId)
{
    const auto bare = GraphNode::fromJson(Json::parse(R"({"kind": "document", "id": "document:77"})"));
    const auto full = GraphNode::fromJson(Json::parse(R"({"kind": "bank_transaction", "id": "x", "ref_id": 5})"));
    // With no ref_id the number reads as 0, and the node's own id is used instead of "document:0".
    EXPECT_EQ(bare->focusId(), u"document:77"_s);
    // When ref_id is there, the kind and the number form the focus id and the node id "x" plays no
    // part.
    EXPECT_EQ(full->focusId(), u"bank_transaction:5"_s);
}

TEST(GraphData, StatusesAndLinkKindsTakeTheirTones)
{
    // Paid and linked share one tone, so the tone alone cannot tell the two statuses apart.
    EXPECT_EQ(statusTone(u"paid"), StatusTone::success);
    EXPECT_EQ(statusTone(u"linked"), StatusTone::success);
    EXPECT_EQ(statusTone(u"partial"), StatusTone::warning);
    EXPECT_EQ(statusTone(u"unbooked"), StatusTone::error);
    EXPECT_EQ(statusTone(u"customer"), StatusTone::muted);
    EXPECT_EQ(linkTone(u"matched"), LinkTone::settled);
    EXPECT_EQ(linkTone(u"issued_by"), LinkTone::other);
}
