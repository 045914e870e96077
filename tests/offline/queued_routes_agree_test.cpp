// The client queues a write only where the service's stand-in takes the same write as a change
// of the same record: one list of writes, classified by both sides, must agree route for route,
// and every queued route must lead back to the request it came from. A route added on one side
// only shows here as the write that differs.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "offline/mutation_routing.h"
#include "sync_routing.h"

namespace {

using namespace Qt::StringLiterals;

struct Write {
    std::string method;
    std::string path;
    kv::Json body; // null: none
};

// Every queued write the client's tables can produce, its near misses (another method, a
// deeper path, an id that is not one), and the collections no queued write changes.
std::vector<Write> writesToCompare()
{
    std::vector<std::string> segments;
    for (const kv::OutboxResource& resource : kv::outboxResources())
        segments.push_back(resource.segment.toStdString());
    for (const char* other : {"documents", "bank-transactions", "entries", "payments", "exports", "fiscal-years",
                              "coda-files", "imports", "users", "invoices"})
        segments.emplace_back(other);

    const std::string company = "/companies/tok-A1";
    std::vector<Write> writes;
    for (const std::string& segment : segments)
        for (const char* method : {"POST", "PATCH", "PUT", "DELETE", "GET"})
            for (const std::string& tail :
                 {std::string(), std::string("/5"), std::string("/-3"), std::string("/5/extra"), std::string("/x5")})
                writes.push_back({method, company + "/" + segment + tail, nullptr});
    const std::vector<Write> special = {
        {"PATCH", company, nullptr},
        {"PUT", company, kv::Json::object()},
        {"DELETE", company, nullptr},
        {"POST", company + "/entries", kv::Json::object()},
        {"POST", company + "/entries/invoice", kv::Json::object()},
        {"POST", company + "/entries/credit-note", kv::Json::object()},
        {"PATCH", company + "/documents/7/lines/9", kv::Json::object()},
        {"PUT", company + "/documents/-7/lines/-9", kv::Json::object()},
        {"POST", company + "/documents/7/lines/9", kv::Json::object()},
        {"POST", company + "/documents/7/ignore", kv::Json::object()},
        {"POST", company + "/documents/7/ignore", kv::Json{{"restore", true}}},
        {"POST", company + "/documents/7/ignore", kv::Json{{"restore", 1}}},
        {"POST", company + "/documents/7/ignore", kv::Json{{"restore", false}}},
        {"POST", company + "/documents/7/book", nullptr},
        {"POST", company + "/documents/7/restore", nullptr},
        {"POST", company + "/bank-transactions/4/ignore", kv::Json{{"restore", true}}},
        {"POST", company + "/bank-transactions/4/book", kv::Json::object()},
        {"POST", company + "/bank-transactions/4/match", kv::Json::object()},
        {"POST", company + "/accounts", kv::Json::array()},
        {"POST", "/accounts", kv::Json::object()},
    };
    writes.insert(writes.end(), special.begin(), special.end());
    return writes;
}

std::string described(const Write& w) { return w.method + " " + w.path + " " + w.body.dump(); }

TEST(QueuedRoutes, TheClientAndTheServiceClassifyEveryWriteAlike)
{
    int queued = 0;
    for (const Write& write : writesToCompare()) {
        SCOPED_TRACE(described(write));
        const std::optional<kv::Json> body = write.body.is_null() ? std::nullopt : std::optional<kv::Json>(write.body);
        const std::optional<kv::OutboxRoute> client =
            kv::classifyMutation(QString::fromStdString(write.method), QString::fromStdString(write.path), body);
        const std::optional<kvts::RoutedWrite> service = kvts::classifyWrite(write.method, write.path, write.body);
        ASSERT_EQ(client.has_value(), service.has_value())
            << (client ? "the client queues a write the service does not take as a change"
                       : "the service takes as a change a write the client does not queue");
        if (!client)
            continue;
        ++queued;
        EXPECT_EQ(client->company.toStdString(), service->company);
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
    EXPECT_GT(queued, 20) << "the list no longer reaches the queued routes";
}

// Where the client caches a resource's lists is where the service lists its records.
TEST(QueuedRoutes, EachQueuedResourceListsUnderTheSameSegmentOnBothSides)
{
    for (const kv::OutboxResource& resource : kv::outboxResources()) {
        SCOPED_TRACE(resource.name.toStdString());
        EXPECT_EQ(kv::segmentOfResource(resource.name), resource.segment);
        EXPECT_EQ(kvts::segmentOfResource(resource.name.toStdString()), resource.segment.toStdString());
        EXPECT_EQ(kvts::resourceOfSegment(resource.segment.toStdString()), std::optional(resource.name.toStdString()));
    }
}

} // namespace
