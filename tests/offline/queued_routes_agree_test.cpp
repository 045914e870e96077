// The client queues a write only where the service's stand-in takes the same write as a change
// of the same record. One list of queued routes, the one the features declare in their offline
// contracts, gives the writes: each route as written, with temporary and malformed ids, under
// every method, one segment short and one too deep, with the bodies that change an action.
// Both sides classify every write and must agree route for route, and every queued route must
// lead back to the request it came from. A route added on one side only shows here as the
// write that differs.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "offline/offline_contract.h"
#include "support/offline_contracts.h"
#include "sync/sync_routing.h"

namespace {

using namespace Qt::StringLiterals;

struct Write {
    std::string method;
    std::string path;
    kv::Json body; // null: none
};

// A route's pattern with its record ids written out ("{id}" and "{parent}" as given).
std::string pathOf(const QString& pattern, const std::string& id, const std::string& parent)
{
    std::string path;
    for (const QString& segment : pattern.split(u'/', Qt::SkipEmptyParts)) {
        path += '/';
        if (segment == u"{id}"_s)
            path += id;
        else if (segment == u"{parent}"_s)
            path += parent;
        else
            path += segment.toStdString();
    }
    return path;
}

// Every write the declared routes take, their near misses (another method, a path one segment
// short or deeper, an id that is not one, a body that is no object), and the collections no
// queued write changes.
std::vector<Write> writesToCompare()
{
    const std::string company = "/companies/tok-A1";
    std::set<std::string> tails;
    for (const kv::QueuedRoute& route : kvtest::offlineContracts().queuedRoutes()) {
        for (const auto& [id, parent] : {std::pair<std::string, std::string>{"5", "7"},
                                         {"-3", "-7"},
                                         {"x5", "7"},
                                         {"5", "x7"},
                                         {"+4", "7"},
                                         {"99999999999999999999", "7"}}) {
            const std::string tail = pathOf(route.pattern, id, parent);
            tails.insert(tail);
            tails.insert(tail + "/extra");
            tails.insert(tail + "/5");
            if (const auto cut = tail.rfind('/'); cut != std::string::npos)
                tails.insert(tail.substr(0, cut));
        }
    }
    for (const char* other : {"payments", "exports", "fiscal-years", "coda-files", "imports", "users", "invoices",
                              "third_parties", "uploads"})
        for (const char* tail : {"", "/5", "/-3"})
            tails.insert(std::string("/") + other + tail);

    const std::vector<kv::Json> bodies = {nullptr,
                                          kv::Json::object(),
                                          kv::Json{{"restore", true}},
                                          kv::Json{{"restore", 1}},
                                          kv::Json{{"restore", false}},
                                          kv::Json::array()};
    std::vector<Write> writes;
    for (const std::string& tail : tails)
        for (const char* method : {"POST", "PATCH", "PUT", "DELETE", "GET"})
            for (const kv::Json& body : bodies)
                writes.push_back({method, company + tail, body});
    writes.push_back({"POST", "/accounts", kv::Json::object()});
    writes.push_back({"PATCH", "/companies", kv::Json::object()});
    return writes;
}

std::string described(const Write& w) { return w.method + " " + w.path + " " + w.body.dump(); }

TEST(QueuedRoutes, TheClientAndTheServiceClassifyEveryWriteAlike)
{
    const kv::OfflineContracts contracts = kvtest::offlineContracts();
    int queued = 0;
    std::set<std::string> routesMet;
    for (const Write& write : writesToCompare()) {
        SCOPED_TRACE(described(write));
        const std::optional<kv::Json> body = write.body.is_null() ? std::nullopt : std::optional<kv::Json>(write.body);
        const std::optional<kv::OutboxRoute> client =
            contracts.classify(QString::fromStdString(write.method), QString::fromStdString(write.path), body);
        const std::optional<kvts::RoutedWrite> service = kvts::classifyWrite(write.method, write.path, write.body);
        ASSERT_EQ(client.has_value(), service.has_value())
            << (client ? "the client queues a write the service does not take as a change"
                       : "the service takes as a change a write the client does not queue");
        if (!client)
            continue;
        ++queued;
        routesMet.insert(client->resource.toStdString() + " " + client->op.toStdString() + " "
                         + client->action.value_or(QString()).toStdString());
        EXPECT_EQ(client->company.text().toStdString(), service->company);
        EXPECT_EQ(client->resource.toStdString(), service->resource);
        EXPECT_EQ(client->op.toStdString(), service->op);
        EXPECT_EQ(client->id, service->id);
        EXPECT_EQ(client->parentId, service->parentId);
        EXPECT_EQ(client->action ? std::optional(client->action->toStdString()) : std::nullopt, service->action);

        // A pushed change stands for the request it came from (updates are sent as PATCH).
        const std::optional<kvts::WriteRequest> request = kvts::requestForChange(*service);
        ASSERT_TRUE(request) << "no request for a queued change";
        EXPECT_EQ(request->path, write.path);
        EXPECT_EQ(request->method, write.method == "PUT" ? std::string("PATCH") : write.method);
    }
    EXPECT_GT(queued, 100) << "the list no longer reaches the queued routes";
    // Every declared route was met, with each of its actions ("ignore" and "restore" both).
    EXPECT_GE(routesMet.size(), contracts.queuedRoutes().size());
}

// Where the client caches a resource's lists is where the service lists its records.
TEST(QueuedRoutes, EachQueuedResourceListsUnderTheSameSegmentOnBothSides)
{
    int checked = 0;
    for (const kv::QueuedRoute& route : kvtest::offlineContracts().queuedRoutes()) {
        const QStringList segments = route.pattern.split(u'/', Qt::SkipEmptyParts);
        // The routes on a resource's own collection or one of its records.
        if (segments.isEmpty() || (segments.size() > 1 && segments[1] != u"{id}"_s))
            continue;
        SCOPED_TRACE(route.resource.toStdString() + " " + route.pattern.toStdString());
        const std::string segment = segments[0].toStdString();
        EXPECT_EQ(kv::segmentOfResource(route.resource).toStdString(), segment);
        EXPECT_EQ(kvts::segmentOfResource(route.resource.toStdString()), segment);
        // An entry is made through its collection by kind and changes no record of it.
        if (!(route.op == u"create"_s && route.action)) {
            EXPECT_EQ(kvts::resourceOfSegment(segment), std::optional(route.resource.toStdString()));
        }
        ++checked;
    }
    EXPECT_GT(checked, 20);
}

} // namespace
