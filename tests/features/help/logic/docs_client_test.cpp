// The documentation client against the stand-in site: each answer asked once per run, the
// stored copy when the site fails (offline, an error page, an answer past the bound), and the
// site again once it answers.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "features/help/logic/docs_client.h"
#include "offline/local_store.h"
#include "support/memory_secret_store.h"
#include "support/run_task.h"
#include "support/test_service_fixture.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

class DocsClientTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        LocalStoreOptions options;
        options.folder = dir.filePath(u"kestravon_offline"_s);
        options.secrets = &secrets;
        auto opened = kvtest::run(LocalStore::bootstrap(options));
        ASSERT_TRUE(opened.value && (*opened.value)->available());
        store = *opened.value;
    }

    QUrl site() const
    {
        return QUrl(QString::fromStdString(const_cast<DocsClientTest*>(this)->service().rootUrl()) + u"/docs"_s);
    }

    std::unique_ptr<DocsClient> client(bool stored = true)
    {
        auto made = std::make_unique<DocsClient>(site());
        if (stored)
            made->setStoreSource([this] { return store; });
        return made;
    }

    size_t pageRequests() { return service().requestsTo("/docs/api/page").size(); }

    QTemporaryDir dir;
    kvtest::MemorySecretStore secrets;
    std::shared_ptr<LocalStore> store;
};

TEST_F(DocsClientTest, ReadsTheTreeTheIndexAndPagesInFourLanguages)
{
    auto docs = client();
    for (const QString& lang : {u"fr"_s, u"nl"_s, u"en"_s, u"de"_s}) {
        auto tree = kvtest::run(docs->sections(lang));
        ASSERT_TRUE(tree.value) << lang.toStdString();
        EXPECT_GE(tree.value->size(), 10u);
        auto index = kvtest::run(docs->searchIndex(lang));
        ASSERT_TRUE(index.value);
        EXPECT_FALSE(searchDocs(*index.value, u"btw"_s).empty()) << lang.toStdString();
        auto page = kvtest::run(docs->page(u"bank/reconciliation"_s, lang));
        ASSERT_TRUE(page.value);
        EXPECT_FALSE(page.value->html.isEmpty());
        EXPECT_FALSE(page.value->fromCache);
    }
    const auto logged = service().requestsTo("/docs/api/page");
    ASSERT_FALSE(logged.empty());
    EXPECT_FALSE(logged.front().header("Authorization"));
    EXPECT_EQ(logged.front().header("Accept"), std::optional<std::string>("application/json"));
}

TEST_F(DocsClientTest, AsksForAPageOnceInARun)
{
    auto docs = client();
    ASSERT_TRUE(kvtest::run(docs->page(u"vat/declaration"_s, u"fr"_s)).value);
    ASSERT_TRUE(kvtest::run(docs->page(u"vat/declaration"_s, u"fr"_s)).value);
    EXPECT_EQ(pageRequests(), 1u);
}

TEST_F(DocsClientTest, ServesTheStoredCopyWhenTheSiteFails)
{
    // A copy from an earlier run.
    ASSERT_TRUE(kvtest::run(client()->page(u"vat/declaration"_s, u"fr"_s)).value);

    const struct {
        const char* what;
        kvts::ForcedAnswer answer;
    } failures[] = {
        {"unavailable", {.status = 503}},
        {"an error page",
         {.status = 200, .body = Json("<html><body>Maintenance</body></html>"), .contentType = "text/html"}},
        {"past the bound", {.status = 200, .fillerBytes = 5u << 20}},
    };
    for (const auto& failure : failures) {
        auto docs = client();
        service().forceAnswer("/docs/api/page", failure.answer, 1);
        auto offline = kvtest::run(docs->page(u"vat/declaration"_s, u"fr"_s));
        ASSERT_TRUE(offline.value) << failure.what;
        EXPECT_TRUE(offline.value->fromCache) << failure.what;
        EXPECT_FALSE(offline.value->html.isEmpty());
        // The failure left nothing in memory: the site answers the next request.
        auto again = kvtest::run(docs->page(u"vat/declaration"_s, u"fr"_s));
        ASSERT_TRUE(again.value);
        EXPECT_FALSE(again.value->fromCache) << failure.what;
    }
}

TEST_F(DocsClientTest, FailsWithoutACopy)
{
    for (const bool stored : {true, false}) {
        auto docs = client(stored);
        service().forceStatus("/docs/api/page", 503, 1);
        auto failed = kvtest::run(docs->page(u"api/overview"_s, u"de"_s));
        EXPECT_FALSE(failed.value);
        EXPECT_TRUE(failed.errorAs<DocsUnavailable>());
    }
}

} // namespace
