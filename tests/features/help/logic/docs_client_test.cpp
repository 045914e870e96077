// The documentation client against the stand-in site: each answer asked once per run, the
// stored copy when the site fails (offline, an error page, an answer past the bound), and the
// site again once it answers; answers read from their text as from their tree, and stored as
// the bytes the tree was stored as.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "features/help/logic/docs_client.h"
#include "offline/local_store.h"
#include "support/memory_secret_store.h"
#include "support/run_task.h"
#include "support/test_service_fixture.h"
#include "util/json_text.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// One store serves every client a case makes, while answers held in memory belong to a single
// client. Making a second client therefore plays a later run of the application: it starts with
// empty memory but finds the copies the first one stored.
class DocsClientTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        LocalStoreOptions options;
        options.folder = dir.filePath(u"kestravon_offline"_s);
        // The options take the address of the member, so the secrets have to live as long as the
        // store that was opened with them.
        options.secrets = &secrets;
        auto opened = kvtest::run(LocalStore::bootstrap(options));
        // A fatal failure in SetUp keeps the test body from running, so the cases can use the
        // store without checking it again.
        ASSERT_TRUE(opened.value && (*opened.value)->available());
        store = *opened.value;
    }

    QUrl site() const
    {
        // service() is not callable on a const fixture, hence the cast in this const method.
        return QUrl(QString::fromStdString(const_cast<DocsClientTest*>(this)->service().rootUrl()) + u"/docs"_s);
    }

    // With stored set to false the client gets no store source at all, which differs from having a
    // store that holds no copy. The source captures the fixture and reads its store member when
    // called, so a client must not outlive the fixture.
    std::unique_ptr<DocsClient> client(bool stored = true)
    {
        auto made = std::make_unique<DocsClient>(site());
        if (stored)
            made->setStoreSource([this] { return store; });
        return made;
    }

    size_t pageRequests() { return service().requestsTo("/docs/api/page").size(); }

    // Members are destroyed in reverse order: the fixture lets go of the store first, then the
    // secrets it points to, and the folder with its files last. Keep this order when adding
    // members.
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
        // The same Dutch term has to find something in each language's index, not only in the
        // Dutch one.
        EXPECT_FALSE(searchDocs(*index.value, u"btw"_s).empty()) << lang.toStdString();
        auto page = kvtest::run(docs->page(u"bank/reconciliation"_s, lang));
        ASSERT_TRUE(page.value);
        EXPECT_FALSE(page.value->html.isEmpty());
        EXPECT_FALSE(page.value->fromCache);
    }
    const auto logged = service().requestsTo("/docs/api/page");
    // Fatal, because front() on an empty log would be undefined.
    ASSERT_FALSE(logged.empty());
    EXPECT_FALSE(logged.front().header("Authorization"));
    EXPECT_EQ(logged.front().header("Accept"), std::optional<std::string>("application/json"));
}

// Both calls go through the same client, since the first answer is kept in that client's memory.
// The count of 1 shows that the second call never reached the site.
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

    // Two of the three failures come with status 200, so the status alone cannot decide: one has
    // an HTML body, the other 5 << 20 = 5,242,880 bytes of filler.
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
        // A new client for each failure: the previous one ends its round with the live page in
        // memory and would answer from there, without meeting the forced failure.
        auto docs = client();
        // The last argument limits the forced answer to one request, which lets the second call
        // below reach the real page.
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

TEST_F(DocsClientTest, ReadsAndStoresHardAnswersAsTheirTrees)
{
    // Texts simdjson reads otherwise than the tree (a repeated key, -0, an integer past 64 bits)
    // and texts it reads in place alike: spacing, escapes, 3 beside 3.0, nulls, big unsigned.
    const std::string pages[] = {
        R"({"title":"one","title":"two","html":"<p>x</p>","toc":[{"id":"a","level":-0},{"id":"b","level":18446744073709551616}],"updated":-0})",
        R"( { "title" : "caf\u00e9 \"q\" \/ \n" , "html":"<p>\ud83d\ude00</p>", "toc":[{"id":"a","level":3.0},
            {"id":"b","level":9223372036854775808},{"id":"c","level":"4"},{"id":null}], "prev":null,
            "next":{"path":"/n","title":null}, "updated":1e2 } )",
        R"([{"title":"not an object"}])",
    };
    for (const std::string& text : pages) {
        SCOPED_TRACE(text);
        const Json tree = parseJson(text);
        ASSERT_FALSE(tree.is_discarded());
        // The expected page is read from the parsed tree, and both the live and the stored reading
        // are held against it.
        const DocPage expected = DocPage::fromJson(u"vat/declaration"_s, tree, false);
        // Leaves fromCache out of the comparison, because the lambda checks the live page and the
        // stored one, which differ in that flag alone.
        const auto same = [&](const DocPage& page) {
            EXPECT_EQ(page.title, expected.title);
            EXPECT_EQ(page.html, expected.html);
            EXPECT_EQ(page.updated, expected.updated);
            // The sizes must agree before the loop indexes both lists by the same i. A fatal
            // assertion here leaves the lambda, not the whole test.
            ASSERT_EQ(page.toc.size(), expected.toc.size());
            for (size_t i = 0; i < page.toc.size(); ++i) {
                EXPECT_EQ(page.toc[i].id, expected.toc[i].id);
                EXPECT_EQ(page.toc[i].level, expected.toc[i].level);
            }
            EXPECT_EQ(page.prev, expected.prev);
            EXPECT_EQ(page.next, expected.next);
        };

        // The three texts share one path and language, so a client kept from the previous text
        // would answer with that text's page.
        auto docs = client();
        service().forceAnswer("/docs/api/page", {.status = 200, .body = Json(text), .contentType = "application/json"},
                              1);
        auto read = kvtest::run(docs->page(u"vat/declaration"_s, u"fr"_s));
        ASSERT_TRUE(read.value);
        same(*read.value);

        // The store keeps the bytes it kept when it was handed the tree.
        const QString key =
            DocsClient::cacheKey(u"/api/page"_s, {{u"lang"_s, u"fr"_s}, {u"path"_s, u"vat/declaration"_s}});
        // The prefix puts the copy written from the tree under a key of its own, beside the one
        // the client stored during the call above. Without it the client's copy would be
        // overwritten and the comparison would hold for nothing.
        kvtest::run(store->writeCache(u"tree|"_s + key, tree));
        auto kept = kvtest::run(store->readCacheText(key));
        auto asTree = kvtest::run(store->readCacheText(u"tree|"_s + key));
        ASSERT_TRUE(kept.value && *kept.value && asTree.value && *asTree.value);
        EXPECT_EQ((*kept.value)->body, (*asTree.value)->body);
        // The flag kept with the body has to agree as well, since equal bytes alone would not show
        // a difference in how the copy is marked for reading.
        EXPECT_EQ((*kept.value)->readsInPlace, (*asTree.value)->readsInPlace);

        // The stored copy reads as the tree too.
        auto offline = client();
        // The new client has nothing in memory and its one request fails, which leaves the stored
        // copy as the only source.
        service().forceStatus("/docs/api/page", 503, 1);
        auto cached = kvtest::run(offline->page(u"vat/declaration"_s, u"fr"_s));
        ASSERT_TRUE(cached.value);
        EXPECT_TRUE(cached.value->fromCache);
        same(*cached.value);
    }
}

TEST_F(DocsClientTest, FailsWithoutACopy)
{
    // Two ways to have no copy: a store that was never given this page, as each case opens a new
    // one in its own folder, and a client without a store. Both must end in the same
    // DocsUnavailable error.
    for (const bool stored : {true, false}) {
        auto docs = client(stored);
        service().forceStatus("/docs/api/page", 503, 1);
        auto failed = kvtest::run(docs->page(u"api/overview"_s, u"de"_s));
        EXPECT_FALSE(failed.value);
        EXPECT_TRUE(failed.errorAs<DocsUnavailable>());
    }
}

} // namespace
