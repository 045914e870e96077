// A whole dossier downloaded from the stand-in service over real HTTP: the lists land in the
// cache, the files in the file store, and a file kept outside the service is fetched through
// a signed link on another host that never sees the bearer token or the device's identity.
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/signed_file_host.h"
#include "models/company.h"
#include "offline/local_store.h"
#include "offline/offline_cache.h"
#include "offline/offline_hub.h"
#include "offline/prefetch.h"
#include "services/http/http_client.h"
#include "support/keeping_hook.h"
#include "support/manual_time.h"
#include "support/memory_secret_store.h"
#include "support/offline_contracts.h"
#include "support/run_task.h"
#include "support/test_service_fixture.h"
#include "util/async.h"

using namespace Qt::StringLiterals;
using kv::Json;
using kv::OfflinePrefetcher;

namespace {

class PrefetchServiceTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        kv::LocalStoreOptions options;
        options.folder = dir.filePath(u"kestravon_offline"_s);
        options.secrets = &secrets;
        auto store = kvtest::run(kv::LocalStore::bootstrap(options));
        ASSERT_TRUE(store.value && (*store.value)->available());
        // Waits pass at once and move the clock by what they waited.
        kv::SleepFor sleep = [this](std::chrono::milliseconds delay) -> QCoro::Task<void> {
            time.now = time.now.addMSecs(delay.count());
            co_await kv::yieldToEventLoop();
        };
        hub = std::make_unique<kv::OfflineHub>(*store.value, u"device-7"_s, kvtest::offlineContracts(),
                                               kv::OfflineTime{time.clock(), sleep});
        client = std::make_unique<kv::HttpClient>(baseUrl());
        client->headers().set(u"Authorization"_s, u"Bearer "_s + adminToken());
        client->headers().set(u"X-Device-Id"_s, u"device-7"_s);
        client->addInterceptor(std::make_shared<kvtest::KeepingHook>(*hub));
        hub->useClientForTesting(client.get());
    }

    void TearDown() override
    {
        ASSERT_TRUE(kvtest::runUntil([&] { return client->inFlight() == 0; }));
    }

    kv::Company company(const QString& token)
    {
        kv::HttpRequest request;
        request.path = u"/companies/"_s + token;
        auto answer = kvtest::run(client->fetch(request));
        EXPECT_TRUE(answer.value);
        return answer.value ? kv::Company::fromJson(answer.value->body.value()) : kv::Company{};
    }

    QTemporaryDir dir;
    kvtest::MemorySecretStore secrets;
    kvtest::ManualTime time;
    std::unique_ptr<kv::OfflineHub> hub;
    std::unique_ptr<kv::HttpClient> client;
};

TEST_F(PrefetchServiceTest, ADossierDownloadsWithItsFilesAndForeignFilesThroughSignedLinks)
{
    const QString token = QString::fromStdString(seed().dossiers.at(0).publicToken);
    const kv::Company dossier = company(token);
    ASSERT_FALSE(dossier.fiscalYears.empty());
    // A list answer kept earlier names a file kept by another storage service.
    const QString foreign = u"https://storage.example.net/scans/doc-1.pdf"_s;
    const Json linked = Json{{"data", Json::array({Json{{"id", 1}, {"pdf_url", foreign.toStdString()}}})}};
    ASSERT_FALSE(
        kvtest::run(hub->cache().put(u"/companies/"_s + token + u"/documents"_s, {{u"q"_s, u"scan"_s}}, linked)).error);

    const auto done = kvtest::run(kv::downloadCompanyForOffline(*hub, dossier));
    ASSERT_TRUE(done.value);
    ASSERT_FALSE(hub->prefetcher().isRunning(kv::DossierToken{token}));

    const Json record = hub->companyMeta(kv::DossierToken{token});
    EXPECT_TRUE(hub->prefetchedAt(kv::DossierToken{token})) << record.dump();
    EXPECT_EQ(record.value("needs_prefetch", true), false);
    EXPECT_EQ(record.value("name", ""), dossier.name.toStdString());
    EXPECT_GE(record.value("total", 0), 42);
    EXPECT_TRUE(record.contains("files_at")) << record.dump();
    EXPECT_EQ(record.value("files_failed", -1), 0) << record.dump();
    EXPECT_FALSE(hub->prefetcher().isStale(kv::DossierToken{token}));

    // The lists are in the cache, every page of the paged ones.
    const std::string entries = "/v1/companies/" + token.toStdString() + "/entries";
    EXPECT_FALSE(service().requestsTo(entries).empty());
    const auto firstPage =
        kvtest::run(hub->cache().exact(u"/companies/"_s + token + u"/accounts"_s, {{u"postable"_s, u"1"_s}}));
    ASSERT_TRUE(firstPage.value);
    EXPECT_TRUE(firstPage.value->has_value());

    // The foreign file: one signed link asked for, fetched from the other host without the
    // token or the device id, kept under the address first given.
    const auto asked = service().requestsTo("/v1/companies/" + token.toStdString() + "/files/preview-url");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].queryValue("url"), foreign.toStdString());
    const auto reached = service().signedFileRequests();
    ASSERT_EQ(reached.size(), 1u);
    EXPECT_FALSE(reached[0].header("Authorization"));
    EXPECT_FALSE(reached[0].header("X-Device-Id"));
    const auto kept = kvtest::run(hub->store().readFile(OfflinePrefetcher::fileKeyOf(foreign)));
    ASSERT_TRUE(kept.value && kept.value->has_value());
    EXPECT_EQ(**kept.value, QByteArray::fromStdString(kvts::SignedFileHost::bytesOf(foreign.toStdString())));

    // Files of the service itself are fetched from it directly, with the session.
    const QStringList imports = hub->store().fileKeys(u"preview|"_s);
    EXPECT_GE(imports.size(), 2) << imports.join(u", "_s).toStdString();
    const QStringList statements = hub->store().fileKeys(u"download|/companies/"_s + token + u"/coda-files/"_s);
    EXPECT_FALSE(statements.isEmpty());
    const QStringList exports = hub->store().fileKeys(u"download|/companies/"_s + token + u"/exports/"_s);
    EXPECT_FALSE(exports.isEmpty());
    for (const auto& r : service().requests()) {
        if (r.path.find("/coda-files/") != std::string::npos
            || r.path.find("/document-imports/") != std::string::npos) {
            EXPECT_TRUE(r.header("Authorization")) << r.path;
        }
    }

    // Again within minutes: nothing of the files is fetched twice.
    service().clearRequests();
    ASSERT_TRUE(
        kvtest::run(hub->prefetcher().run(kv::DossierToken{token}, dossier.fiscalYears.back().id, 2026, dossier.name))
            .value);
    EXPECT_EQ(service().signedFileRequests().size(), 1u);
    EXPECT_TRUE(service().requestsTo("/v1/companies/" + token.toStdString() + "/files/preview-url").empty());
}

// An export past the download's bound (1.5 GB announced, as a service gone wrong may send) is
// refused before it is read, leaves nothing in the store and counts as failed; the others of
// the same dossier, and the files streamed to the store, are kept whole.
TEST_F(PrefetchServiceTest, AnExportPastTheBoundIsRefusedAndNothingOfItIsKept)
{
    const QString token = QString::fromStdString(seed().dossiers.at(0).publicToken);
    const kv::Company dossier = company(token);
    ASSERT_FALSE(dossier.fiscalYears.empty());
    const std::string journals = "/v1/companies/" + token.toStdString() + "/exports/journals";
    service().forceAnswer(journals, {.status = 200, .fillerBytes = 1'500'000'000});

    const auto done = kvtest::run(kv::downloadCompanyForOffline(*hub, dossier));
    ASSERT_TRUE(done.value);
    service().clearFaults();
    EXPECT_FALSE(service().requestsTo(journals).empty());
    const QStringList kept = hub->store().fileKeys(u"download|/companies/"_s + token + u"/exports/"_s);
    EXPECT_FALSE(kept.isEmpty());
    for (const QString& key : kept)
        EXPECT_FALSE(key.contains(u"/exports/journals"_s)) << key.toStdString();
    const Json record = hub->companyMeta(kv::DossierToken{token});
    EXPECT_GE(record.value("files_failed", 0), 1) << record.dump();
    EXPECT_FALSE(record.contains("exports_at")) << record.dump();
    EXPECT_LT(hub->store().filesBytes(), qint64(64) << 20);
    // What was streamed to disk on its way into the store is gone.
    const QStringList left =
        QDir(dir.filePath(u"kestravon_offline/files"_s)).entryList({u".tmp-*"_s}, QDir::Files | QDir::Hidden);
    EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
    for (const QString& key : kept) {
        const auto bytes = kvtest::run(hub->store().readFile(key));
        ASSERT_TRUE(bytes.value && bytes.value->has_value()) << key.toStdString();
        EXPECT_FALSE((*bytes.value)->isEmpty()) << key.toStdString();
    }
}

} // namespace
