// Pulls from the stand-in service over real HTTP when a page is an answer no service should
// give (nested past the reader's bound, or past the size bound of an answer): the page is
// refused unread, the dossier's cursor stays before it and the run goes on with the others.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "offline/local_store.h"
#include "offline/offline_hub.h"
#include "offline/sync_engine.h"
#include "services/http/http_client.h"
#include "support/hostile_json.h"
#include "support/manual_time.h"
#include "support/memory_secret_store.h"
#include "support/offline_contracts.h"
#include "support/run_task.h"
#include "support/test_service_fixture.h"

using namespace Qt::StringLiterals;
using kv::Json;

namespace {

class SyncRefusedPageTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        kv::LocalStoreOptions options;
        options.folder = dir.filePath(u"kestravon_offline"_s);
        options.secrets = &secrets;
        options.now = time.clock();
        auto store = kvtest::run(kv::LocalStore::bootstrap(options));
        ASSERT_TRUE(store.value && (*store.value)->available());
        hub = std::make_unique<kv::OfflineHub>(*store.value, u"device-7"_s, kvtest::offlineContracts(),
                                               kv::OfflineTime{time.clock(), time.sleeper()});
        client = std::make_unique<kv::HttpClient>(baseUrl());
        client->headers().set(u"Authorization"_s, u"Bearer "_s + adminToken());
        hub->useClientForTesting(client.get());
    }

    void TearDown() override
    {
        if (hub)
            kvtest::run(hub->store().flush());
        hub.reset();
    }

    QString dossier(std::size_t n) const { return QString::fromStdString(seed().dossiers.at(n).publicToken); }
    std::string pullPath(std::size_t n) const
    {
        return "/v1/companies/" + seed().dossiers.at(n).publicToken + "/sync/pull";
    }

    void sync()
    {
        ASSERT_TRUE(kvtest::run(hub->engine().syncNow(true)).done);
        ASSERT_FALSE(hub->engine().syncing());
    }

    QString cursorOf(std::size_t n) const
    {
        const Json record = hub->companyMeta(kv::DossierToken{dossier(n)});
        const Json* cursor = kv::json::at(record, "cursor");
        return cursor && cursor->is_string() ? QString::fromStdString(cursor->get<std::string>()) : QString();
    }

    QTemporaryDir dir;
    kvtest::MemorySecretStore secrets;
    kvtest::ManualTime time;
    std::unique_ptr<kv::OfflineHub> hub;
    std::unique_ptr<kv::HttpClient> client;
};

// A page whose cursor would move the dossier past it, around what makes it refused.
std::string pageAround(const std::string& data)
{
    return R"({"cursor":"past-it","has_more":false,"changes":[{"resource":"accounts","id":1,"op":"update","data":)"
           + data + "}]}";
}

} // namespace

TEST_F(SyncRefusedPageTest, ARefusedPageIsSkippedWithoutMovingTheCursorAndTheRunGoesOn)
{
    for (const std::size_t n : {0u, 1u})
        hub->writeMeta(hub->companyKey(kv::DossierToken{dossier(n)}),
                       Json{{"prefetched_at", "2026-03-01T00:00:00.000Z"}});
    sync(); // each dossier gets its cursor
    const QString placed = cursorOf(0);
    ASSERT_FALSE(placed.isEmpty());

    for (const kvtest::HostileAnswer& hostile : kvtest::kHostileAnswers) {
        service().clearFaults();
        service().clearRequests();
        service().forceAnswer(pullPath(0), kvtest::jsonAnswer(pageAround(hostile.text())));
        sync();
        EXPECT_FALSE(hub->engine().lastError()) << hostile.name;
        EXPECT_EQ(cursorOf(0), placed) << hostile.name;
        EXPECT_EQ(service().requestsTo(pullPath(0)).size(), 1u) << hostile.name;
        // The run did not end there: the other dossier is pulled too.
        EXPECT_EQ(service().requestsTo(pullPath(1)).size(), 1u) << hostile.name;
    }

    // Once the service answers again, the pull starts from where it stood.
    service().clearFaults();
    service().clearRequests();
    sync();
    const auto pulls = service().requestsTo(pullPath(0));
    ASSERT_EQ(pulls.size(), 1u);
    EXPECT_EQ(pulls[0].queryValue("since"), std::optional<std::string>(placed.toStdString()));
    EXPECT_FALSE(hub->engine().lastError());
}
