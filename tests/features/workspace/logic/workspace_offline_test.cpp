// The open dossier as the offline layer sees it: the engine knows which one is open until
// it closes, the cache notice starts afresh with each view, changed local data rebuilds the
// view, and a stale dossier kept offline starts downloading once it is loaded.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "features/workspace/logic/workspace_offline.h"
#include "offline/local_store.h"
#include "offline/offline_hub.h"
#include "offline/prefetch.h"
#include "offline/sync_engine.h"
#include "services/http/http_client.h"
#include "support/memory_secret_store.h"
#include "support/offline_contracts.h"
#include "support/run_task.h"

using namespace Qt::StringLiterals;
using kv::DossierToken;
using kv::Json;
using kv::workspace::WorkspaceOffline;

namespace {

// Every request answered at once with an empty object.
class EmptyAnswers : public kv::HttpInterceptor {
public:
    int requests = 0;
    QCoro::Task<kv::HookOutcome> onRequest(kv::HttpRequest& request) override
    {
        ++requests;
        kv::HttpResponse response;
        response.status = 200;
        response.request = request;
        response.body.kind =
            request.responseType == kv::ResponseType::Bytes ? kv::HttpBody::Kind::Bytes : kv::HttpBody::Kind::Json;
        response.body.json = Json::object();
        co_return kv::HookOutcome::resolve(std::move(response));
    }
};

class WorkspaceOfflineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kv::LocalStoreOptions options;
        options.folder = dir.filePath(u"kestravon_offline"_s);
        options.secrets = &secrets;
        auto store = kvtest::run(kv::LocalStore::bootstrap(options));
        ASSERT_TRUE(store.value && (*store.value)->available());
        hub = std::make_unique<kv::OfflineHub>(*store.value, u"device"_s, kvtest::offlineContracts());
        answers = std::make_shared<EmptyAnswers>();
        client.addInterceptor(answers);
        hub->useClientForTesting(&client);
        company.publicToken = u"AB"_s;
        company.name = u"Atelier Nord"_s;
    }

    void TearDown() override
    {
        // No download may outlive the hub.
        ASSERT_TRUE(kvtest::runUntil([&] { return !hub->prefetcher().isRunning(kv::DossierToken{u"AB"_s}); }));
    }

    QTemporaryDir dir;
    kvtest::MemorySecretStore secrets;
    kv::HttpClient client{u"https://api.example.com/v1"_s};
    std::shared_ptr<EmptyAnswers> answers;
    std::unique_ptr<kv::OfflineHub> hub;
    kv::Company company;
};

TEST(WorkspaceOfflineRules, ABackgroundDownloadNeedsEveryCondition)
{
    const kv::workspace::BackgroundDownloadInputs due{true, false, true, false, true};
    EXPECT_TRUE(kv::workspace::startsBackgroundDownload(due));
    const std::vector<std::pair<const char*, std::function<void(kv::workspace::BackgroundDownloadInputs&)>>> blockers =
        {
            {"unreachable", [](auto& in) { in.online = false; }},
            {"demo", [](auto& in) { in.demoMode = true; }},
            {"not kept offline", [](auto& in) { in.keptOffline = false; }},
            {"already running", [](auto& in) { in.running = true; }},
            {"fresh", [](auto& in) { in.stale = false; }},
        };
    for (const auto& [name, block] : blockers) {
        auto in = due;
        block(in);
        EXPECT_FALSE(kv::workspace::startsBackgroundDownload(in)) << name;
    }
}

TEST_F(WorkspaceOfflineTest, TheOpenDossierIsKnownUntilItClosesAndItsViewFollowsLocalData)
{
    const QDateTime stored(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    hub->noteServedFromCache(stored);
    int rebuilds = 0;
    auto first = std::make_unique<WorkspaceOffline>(hub.get(), DossierToken{u"AB"_s}, [&] { ++rebuilds; });
    EXPECT_EQ(hub->engine().activeCompany(), DossierToken{u"AB"_s});
    EXPECT_FALSE(hub->cacheNotice());

    hub->bumpLocalDataVersion();
    EXPECT_EQ(rebuilds, 1);
    hub->noteServedFromCache(stored);
    first->tabChanged();
    EXPECT_FALSE(hub->cacheNotice());

    // Another workspace opened meanwhile keeps its dossier when the first one closes.
    int otherRebuilds = 0;
    WorkspaceOffline second(hub.get(), DossierToken{u"CD"_s}, [&] { ++otherRebuilds; });
    hub->noteServedFromCache(stored);
    first->close();
    EXPECT_EQ(hub->engine().activeCompany(), DossierToken{u"CD"_s});
    EXPECT_FALSE(hub->cacheNotice());
    hub->bumpLocalDataVersion();
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(otherRebuilds, 1);
    first.reset(); // closing twice changes nothing
    EXPECT_EQ(hub->engine().activeCompany(), DossierToken{u"CD"_s});

    second.close();
    EXPECT_FALSE(hub->engine().activeCompany());
}

TEST_F(WorkspaceOfflineTest, AStaleDossierKeptOfflineDownloadsOnceLoaded)
{
    WorkspaceOffline open(hub.get(), DossierToken{u"AB"_s}, [] {});
    // Demo mode and a dossier not kept offline start nothing.
    EXPECT_FALSE(open.afterLoad(company, std::nullopt, true, true));
    EXPECT_FALSE(open.afterLoad(company, std::nullopt, false, false));
    EXPECT_EQ(answers->requests, 0);

    EXPECT_TRUE(open.afterLoad(company, std::nullopt, false, true));
    // Not a second one while it runs (on a busy machine it may already have ended here).
    if (hub->prefetcher().isRunning(kv::DossierToken{u"AB"_s})) {
        EXPECT_FALSE(open.afterLoad(company, std::nullopt, false, true));
    }
    ASSERT_TRUE(kvtest::runUntil([&] { return !hub->prefetcher().isRunning(kv::DossierToken{u"AB"_s}); }));
    EXPECT_TRUE(hub->prefetchedAt(kv::DossierToken{u"AB"_s}));
    EXPECT_EQ(hub->companyMeta(kv::DossierToken{u"AB"_s}).value("name", ""), "Atelier Nord");

    // Fresh now: opening it again downloads nothing.
    const int requests = answers->requests;
    EXPECT_FALSE(open.afterLoad(company, std::nullopt, false, true));
    EXPECT_EQ(answers->requests, requests);
}

TEST_F(WorkspaceOfflineTest, NothingStartsWhileUnreachableOrWithoutAHub)
{
    hub->engine().reportUnreachable();
    WorkspaceOffline open(hub.get(), DossierToken{u"AB"_s}, [] {});
    EXPECT_FALSE(open.afterLoad(company, std::nullopt, false, true));
    EXPECT_EQ(answers->requests, 0);

    WorkspaceOffline without(nullptr, DossierToken{u"AB"_s}, [] {});
    without.tabChanged();
    EXPECT_FALSE(without.afterLoad(company, std::nullopt, false, true));
    without.close();
}

} // namespace
