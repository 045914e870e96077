// The response cache on a real store in a temporary folder: answers found exactly or derived
// from cached lists, records written into and taken out of cached answers (one batched pass
// equal to the calls one by one), dirty marks and dropped dossiers.
#include <QTemporaryDir>

#include <map>

#include <gtest/gtest.h>

#include "offline/local_store.h"
#include "offline/offline_cache.h"
#include "support/fake_clock.h"
#include "support/memory_secret_store.h"
#include "support/offline_contracts.h"
#include "support/run_task.h"
#include "util/json_text.h"
#include "util/json_view.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using kv::CacheChange;
using kv::CacheHit;
using kv::Json;
using kv::LocalStore;
using kv::OfflineCache;
using Query = OfflineCache::Query;

namespace {

// The fake clock counts from zero; adding this base gives the store and the cache real UTC dates,
// and lets the tests write expected times as offsets, such as at(0) or at(10000).
constexpr qint64 kStartMs = 1797500000000; // the fake clock's zero

Json parsedJson(const char* text) { return Json::parse(text); }

// An item without a usable id counts as 0 instead of being skipped, so the result keeps the list's
// length and such an item shows up in a comparison.
std::vector<std::int64_t> idsOf(const Json& list)
{
    std::vector<std::int64_t> ids;
    for (const Json& item : list)
        ids.push_back(kv::jsonId(kv::json::at(item, "id")).value_or(0));
    return ids;
}

// Gives each test a store in its own temporary folder with a cache over it. The helpers run each
// task to its end before returning, so a test reads as plain sequential steps; a test that needs
// tasks to overlap calls the cache directly.
class OfflineCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = openStore(u"a"_s);
        // A failed assertion here makes gtest skip the test's body but still run TearDown, which
        // is why TearDown checks the store for null.
        ASSERT_TRUE(store && store->available());
        cache = makeCache(store);
    }
    void TearDown() override
    {
        // The cache shares ownership of the store, so it is released first; the flush then
        // completes while the folder still exists.
        cache.reset();
        if (store)
            kvtest::run(store->flush());
    }

    QDateTime at(qint64 ms) const { return QDateTime::fromMSecsSinceEpoch(kStartMs + ms, Qt::UTC); }
    // The clock is read at each call, so adding to clock.now also moves time for stores and caches
    // that were built earlier.
    kv::Now clockNow()
    {
        return [this] { return at(clock.now.count()); };
    }
    // Each name is a folder of its own under the temporary one, so two stores can live side by
    // side in a test; they share the keychain and the clock. Returns null when the store cannot be
    // opened.
    std::shared_ptr<LocalStore> openStore(const QString& name)
    {
        kv::LocalStoreOptions options;
        options.folder = dir.path() + u'/' + name;
        options.secrets = &keychain;
        options.now = clockNow();
        auto opened = kvtest::run(LocalStore::bootstrap(options));
        return opened.value ? *opened.value : nullptr;
    }
    std::unique_ptr<OfflineCache> makeCache(std::shared_ptr<LocalStore> on)
    {
        // The scope is handed over as a function, not a value: a test switches user by assigning
        // the scope member, without building a new cache.
        return std::make_unique<OfflineCache>(
            std::move(on), kvtest::offlineContracts(), [this] { return scope; }, clockNow());
    }

    void put(const QString& path, const Query& query, const char* body, std::optional<QString> etag = std::nullopt)
    {
        kvtest::run(cache->put(path, query, parsedJson(body), std::move(etag)));
    }
    std::optional<CacheHit> resolve(const QString& path, const Query& query)
    {
        // A store error and a plain miss both come back as nullopt. Tests that must tell them
        // apart call derive or findItem and check the outer value first.
        auto out = kvtest::run(cache->resolve(path, query));
        return out.value ? *out.value : std::nullopt;
    }
    std::optional<kv::CacheEntry> stored(const QString& path, const Query& query = {})
    {
        // Reads the store under the exact key and so bypasses derivation: it shows what was really
        // written, where resolve could answer from a list.
        auto out = kvtest::run(store->readCache(cache->key(path, query)));
        return out.value ? *out.value : std::nullopt;
    }
    Json body(const QString& path, const Query& query = {})
    {
        auto entry = stored(path, query);
        // A missing answer gives a JSON null, which equals neither {} nor [], so it cannot pass
        // for an empty list.
        return entry ? entry->body : Json();
    }

    // One dossier's answers: lists with pages and filters, details, the dossier itself.
    void seedDossier()
    {
        // Third party 1 lies on both pages and has a detail, so one change to it touches three
        // answers. Id 3 is a third party as well as a journal, so a change that ignored the
        // resource would hit the wrong record.
        const QString tp = u"/companies/AB/third-parties"_s;
        put(tp, {{u"page"_s, u"1"_s}}, R"({"data": [{"id": 1, "name": "One"}, {"id": 2}], "total": 30})", u"t1"_s);
        put(tp, {{u"page"_s, u"2"_s}}, R"({"data": [{"id": 3}, {"id": 1, "name": "One"}], "total": 30})");
        put(tp, {{u"kind"_s, u"supplier"_s}}, R"([{"id": 2, "kind": "supplier"}])");
        put(tp + u"/1"_s, {}, R"({"id": 1, "name": "One", "vat": "BE1"})");
        put(tp + u"/2"_s, {}, R"({"id": 2})");
        const QString journals = u"/companies/AB/journals"_s;
        put(journals, {}, R"({"data": [{"id": 3}, {"id": 4, "name": "J"}], "total": 2})");
        put(journals + u"/3"_s, {}, R"({"id": 3})");
        put(u"/companies/AB/documents"_s, {{u"status"_s, u"open"_s}},
            R"({"data": [{"id": 40, "lines": [{"id": 70, "amount": "1.00"}, {"id": 71}]}, {"id": 41}], "total": 2})");
        put(u"/companies/AB"_s, {}, R"({"name": "AB", "settings": {"vat": false, "lang": "fr"}})", u"c"_s);
        // This dossier's token begins with AB and it has a journal 3 too, so matching paths by
        // bare prefix would reach into it.
        put(u"/companies/ABC/journals"_s, {}, R"([{"id": 3}])");
    }

    // Members are destroyed in reverse order, so the folder, declared first, outlives the store
    // and the cache that use it, as do the keychain and the clock.
    QTemporaryDir dir;
    kvtest::MemorySecretStore keychain;
    kvtest::FakeClock clock;
    // The user part that begins each cache key, as in "7|GET|/companies/ABC|".
    QString scope = u"7"_s;
    std::shared_ptr<LocalStore> store;
    std::unique_ptr<OfflineCache> cache;
};

TEST(OfflineCacheFamilies, FamilyOfAPath)
{
    // The whole path has to fit: a trailing slash or a further segment leaves the family. An id
    // after the list is accepted for fiscal-years only, and only when it is a number, while
    // reference covers whatever lies below it, at the root or inside a dossier.
    const std::pair<QString, std::optional<QString>> cases[] = {
        {u"/companies/AB/accounts"_s, u"accounts"_s},
        {u"/companies/AB/accounts/7"_s, std::nullopt},
        {u"/companies/AB/accounts/"_s, std::nullopt},
        {u"/companies/AB/vat-codes"_s, u"vat-codes"_s},
        {u"/companies/AB/journals"_s, u"journals"_s},
        {u"/companies/AB/fiscal-years"_s, u"fiscal-years"_s},
        {u"/companies/AB/fiscal-years/12"_s, u"fiscal-years"_s},
        {u"/companies/AB/fiscal-years/12/periods"_s, std::nullopt},
        {u"/companies/AB/fiscal-years/x"_s, std::nullopt},
        {u"/reference/nace/codes"_s, u"reference"_s},
        {u"/companies/AB/reference/banks"_s, u"reference"_s},
        {u"/country-packs"_s, u"country-packs"_s},
        {u"/country-packs/be"_s, std::nullopt},
        {u"/accounts"_s, std::nullopt},
    };
    const kv::OfflineContracts contracts = kvtest::offlineContracts();
    for (const auto& [path, family] : cases) {
        const auto found = contracts.cacheFamilyOf(path);
        EXPECT_EQ(found ? std::optional<QString>(found->name) : std::nullopt, family) << path.toStdString();
    }
    const auto accounts = contracts.cacheFamilyOf(u"/companies/AB/accounts"_s);
    ASSERT_TRUE(accounts);
    // The two limits are separate: a lifetime of 15 minutes and a stale limit of five hours, here
    // 20 times as long.
    EXPECT_EQ(accounts->ttl, 900s);
    EXPECT_EQ(accounts->maxStale(), 18000s);
}

TEST_F(OfflineCacheTest, DerivesAnotherSearchAndPageFromTheCachedFirstPage)
{
    const QString path = u"/companies/AB/documents"_s;
    // 50 open documents, the odd ones from Acme; the service's "open" includes late ones.
    Json data = Json::array();
    // Each third document is "late" although the list was cached under status=open. The late ones
    // must survive derivation, because a filter the service has already applied is not applied
    // again here.
    for (int id = 1; id <= 50; ++id)
        data.push_back({{"id", id},
                        {"name", (id % 2 ? "Acme n°" : "Other n°") + std::to_string(id)},
                        {"status", id % 3 == 0 ? "late" : "open"}});
    Json firstPage = {{"current_page", 1}, {"data", data},   {"total", 50},
                      {"per_page", 50},    {"last_page", 1}, {"meta", {{"sum", "10.00"}}}};
    kvtest::run(cache->put(path, {{u"status"_s, u"open"_s}, {u"page"_s, u"1"_s}, {u"per_page"_s, u"50"_s}}, firstPage));
    // Time moves on before the other answers are stored, so the storedAt checked below tells which
    // of them was used.
    clock.now += 5000ms;
    // Fewer filters: a candidate, but not the closest one.
    put(path, {{u"page"_s, u"1"_s}}, R"({"data": [{"id": 999, "name": "Acme elsewhere"}], "total": 1})");
    // Another status: not a candidate.
    put(path, {{u"status"_s, u"paid"_s}}, R"([{"id": 500, "name": "Acme paid"}])");

    auto hit =
        resolve(path, {{u"status"_s, u"open"_s}, {u"q"_s, u"acme"_s}, {u"page"_s, u"2"_s}, {u"per_page"_s, u"10"_s}});
    ASSERT_TRUE(hit);
    // The search ignores case and keeps the 25 odd ids; page 2 of 10 skips 1 to 19 and takes 21 to
    // 39. Ids 21, 27, 33 and 39 are late ones, kept because the source already answers for
    // status=open. The total becomes 25, not the cached 50, and the last page is 25 / 10 rounded
    // up, 3.
    EXPECT_EQ(idsOf(hit->body["data"]), (std::vector<std::int64_t>{21, 23, 25, 27, 29, 31, 33, 35, 37, 39}));
    EXPECT_EQ(hit->body["total"], 25);
    EXPECT_EQ(hit->body["current_page"], 2);
    EXPECT_EQ(hit->body["last_page"], 3);
    EXPECT_EQ(hit->body["per_page"], 10);
    EXPECT_EQ(hit->body["meta"], firstPage["meta"]);
    std::vector<std::string> members;
    for (auto it = hit->body.begin(); it != hit->body.end(); ++it)
        members.push_back(it.key());
    // The paging members are rewritten in place, so the answer keeps the member order of the
    // cached page.
    EXPECT_EQ(members, (std::vector<std::string>{"current_page", "data", "total", "per_page", "last_page", "meta"}));
    // A derived answer is as old as its source: at(0), not the 5 s at which it was derived.
    EXPECT_EQ(hit->storedAt, at(0));

    // Beyond the end: no items, the true total and last page.
    auto beyond =
        resolve(path, {{u"status"_s, u"open"_s}, {u"q"_s, u"acme"_s}, {u"page"_s, u"9"_s}, {u"per_page"_s, u"10"_s}});
    ASSERT_TRUE(beyond);
    EXPECT_EQ(beyond->body["data"], Json::array());
    EXPECT_EQ(beyond->body["total"], 25);
    EXPECT_EQ(beyond->body["last_page"], 3);
    // No page size asked: the cached page's.
    auto whole = resolve(path, {{u"status"_s, u"open"_s}, {u"q"_s, u"acme"_s}});
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->body["data"].size(), 25u);
    EXPECT_EQ(whole->body["per_page"], 50);
    // All 25 matches fit on one page of the cached size, 50.
    EXPECT_EQ(whole->body["last_page"], 1);
}

TEST_F(OfflineCacheTest, DerivedListsTakePagesInOrderOnceEachAndOnlyFromSubsetFilters)
{
    const QString accounts = u"/companies/AB/accounts"_s;
    // Page 10 is stored first, and as text "10" also sorts before "2", so only ordering the pages
    // by number puts page 2 first.
    put(accounts, {{u"page"_s, u"10"_s}}, R"([{"id": "7", "v": "second copy"}, {"id": 8}, {"name": "no id"}])");
    clock.now += 1000ms;
    put(accounts, {{u"page"_s, u"2"_s}}, R"([{"id": 5}, {"id": 7, "v": "first copy"}, {"name": "no id"}, 3])");

    const auto hit = resolve(accounts, {});
    ASSERT_TRUE(hit);
    // Ids 7 and "7" are the same record, and the copy on the lower page wins. Items without an id
    // cannot be compared, so both stay, and the bare 3 is dropped because it is not an object.
    EXPECT_EQ(hit->body, parsedJson(R"([{"id": 5}, {"id": 7, "v": "first copy"}, {"name": "no id"},
                                       {"id": 8}, {"name": "no id"}])"));
    EXPECT_EQ(hit->storedAt, at(0)); // the oldest of the pages used

    // A list filtered by the service is no source for a wider request.
    const QString invoices = u"/companies/AB/invoices"_s;
    // Unpaid invoices are missing from this list, so it cannot answer a request without the
    // filter. The same filter plus a search only narrows it and can be answered.
    put(invoices, {{u"status"_s, u"paid"_s}}, R"([{"id": 1, "status": "paid"}])");
    EXPECT_FALSE(resolve(invoices, {}));
    EXPECT_TRUE(resolve(invoices, {{u"status"_s, u"paid"_s}, {u"q"_s, u"1"_s}}));
    // Another scope sees nothing of it.
    scope = u"8"_s;
    EXPECT_FALSE(resolve(invoices, {{u"status"_s, u"paid"_s}, {u"q"_s, u"1"_s}}));
}

// Pages are derived from lists read in place, with a page the text reader leaves to the tree
// (it repeats a member) among them: the answer is the one the trees give, byte for byte.
TEST_F(OfflineCacheTest, DerivedPagesOfListsReadInPlaceAreTheTreesAnswerToTheByte)
{
    const QString path = u"/companies/AB/journals"_s;
    // Record 2 is on both pages and this page's copy wins, so its -0.0 must come through and the
    // other page's "again" must not.
    put(path, {{u"page"_s, u"1"_s}},
        R"({"current_page": 1, "data": [{"id": 1, "name": "caf\u00e9 \"x\"", "n": 1.0, "big": 18446744073709551615},
            {"id": 2, "x": -0.0}, "not an object"], "meta": {"k": [1, 2.5e3]}, "per_page": 2, "total": 3})");
    kv::StoreBatch second; // stored as written, the repeated member kept
    // The text goes straight to the store because put takes a parsed body, and parsing would
    // already have merged the repeated member.
    second.cacheTextPuts.push_back(
        {cache->key(path, {{u"page"_s, u"2"_s}}),
         R"({"data":[{"id":2,"again":true},{"id":3,"a":1,"a":2}],"per_page":1,"per_page":2})", at(0), std::nullopt});
    ASSERT_FALSE(kvtest::run(store->commit(second)).error);
    struct Case {
        Query query;
        const char* answer;
    };
    // Three records remain once the string and the second copy of 2 are dropped, so pages of two
    // give a last page of 2, appended because the source has none. Number forms follow dumpJson:
    // 2.5e3 becomes 2500.0, 1.0 keeps its fraction and the 64-bit integer its digits. Of the
    // repeated "a" the last value counts.
    const Case cases[] = {
        {{{u"page"_s, u"1"_s}, {u"per_page"_s, u"2"_s}},
         R"({"current_page":1,"data":[{"id":1,"name":"café \"x\"","n":1.0,"big":18446744073709551615},{"id":2,"x":-0.0}],"meta":{"k":[1,2500.0]},"per_page":2,"total":3,"last_page":2})"},
        {{{u"page"_s, u"2"_s}, {u"per_page"_s, u"2"_s}},
         R"({"current_page":2,"data":[{"id":3,"a":2}],"meta":{"k":[1,2500.0]},"per_page":2,"total":3,"last_page":2})"},
    };
    for (const Case& c : cases) {
        const auto hit = resolve(path, c.query);
        ASSERT_TRUE(hit) << c.answer;
        EXPECT_EQ(kv::dumpJson(hit->body), c.answer);
    }
}

// The answers derived from cached lists are made as text, from the lists' texts: each is the
// text dumpJson writes of the answer the trees gave, byte for byte, whatever the lists hold
// (escapes, big and negative integers, -0 and 1.0, members around the list or missing,
// filters applied here, a page read as a tree, items found by id).
TEST_F(OfflineCacheTest, DerivedAnswersAreTheTextsOfTheTreesAnswers)
{
    const QString journals = u"/companies/AB/journals"_s;
    put(journals, {{u"page"_s, u"1"_s}},
        R"({"meta": {"k": [1, 2.5e3, -0.0]}, "data": [{"id": 1, "name": "caf\u00e9 \"x\" \\ \n", "n": 1.0,
            "big": 18446744073709551615, "neg": -9223372036854775808, "kind": "a"}, {"id": 2, "x": -0.0, "kind": "b"},
            "not an object", {"id": "3", "kind": "a", "deep": [[{"a": [null, true]}]]}], "per_page": 2, "note": "\ud83d\ude00"})");
    // The members around the list come from the first page, so this total of 9 never shows: the
    // total is counted from the records found, and record 1 counts once, with the first page's
    // copy.
    put(journals, {{u"page"_s, u"2"_s}},
        R"({"data": [{"id": 4, "kind": "a"}, {"id": 1, "name": "again"}], "total": 9})");
    const QString accounts = u"/companies/AB/accounts"_s;
    put(accounts, {{u"page"_s, u"2"_s}}, R"([{"id": 5, "label": "\u00e9"}, {"id": 7, "v": 1e300}, 3, [4]])");
    kv::StoreBatch repeated; // stored as written, the repeated member kept: read as a tree
    repeated.cacheTextPuts.push_back({cache->key(u"/companies/AB/parties"_s, {}),
                                      R"({"total":1,"total":2,"data":[{"id":8,"n":-0.0}],"last_page":7})", at(0),
                                      std::nullopt});
    ASSERT_FALSE(kvtest::run(store->commit(repeated)).error);
    struct Case {
        QString path;
        Query query;
        const char* answer; // nullptr: none
    };
    // With three per page, the four journals 1, 2, "3" and 4 give a last page of 2. With kind=a
    // three remain, and page 2 of the cached size 2 holds only record 4. No match at all still
    // gives last page 1, not 0. Members the source lacks are appended, while those it has keep
    // their place. A bare list stays bare, and the search folds case beyond ASCII, É finding é.
    const Case cases[] = {
        {journals,
         {{u"per_page"_s, u"3"_s}},
         R"({"meta":{"k":[1,2500.0,-0.0]},"data":[{"id":1,"name":"café \"x\" \\ \n","n":1.0,"big":18446744073709551615,"neg":-9223372036854775808,"kind":"a"},{"id":2,"x":-0.0,"kind":"b"},{"id":"3","kind":"a","deep":[[{"a":[null,true]}]]}],"per_page":3,"note":"😀","total":4,"current_page":1,"last_page":2})"},
        {journals,
         {{u"kind"_s, u"a"_s}, {u"page"_s, u"2"_s}},
         R"({"meta":{"k":[1,2500.0,-0.0]},"data":[{"id":4,"kind":"a"}],"per_page":2,"note":"😀","total":3,"current_page":2,"last_page":2})"},
        {journals,
         {{u"kind"_s, u"none"_s}},
         R"({"meta":{"k":[1,2500.0,-0.0]},"data":[],"per_page":2,"note":"😀","total":0,"current_page":1,"last_page":1})"},
        {accounts, {}, R"([{"id":5,"label":"é"},{"id":7,"v":1e+300}])"},
        {accounts, {{u"q"_s, u"É"_s}}, R"([{"id":5,"label":"é"}])"},
        {u"/companies/AB/parties"_s,
         {{u"page"_s, u"3"_s}, {u"per_page"_s, u"1"_s}},
         R"({"total":1,"data":[],"last_page":1,"current_page":3,"per_page":1})"},
        {journals + u"/1"_s,
         {},
         R"({"id":1,"name":"café \"x\" \\ \n","n":1.0,"big":18446744073709551615,"neg":-9223372036854775808,"kind":"a"})"},
        {journals + u"/3"_s, {}, R"({"id":"3","kind":"a","deep":[[{"a":[null,true]}]]})"},
        {u"/companies/AB/parties/8"_s, {}, R"({"id":8,"n":-0.0})"},
        {journals + u"/9"_s, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        auto derived = kvtest::run(cache->derive(c.path, c.query));
        // The outer value says the store could be read, the inner one whether anything was found:
        // journal 9 gives a value that holds no answer, not an error.
        ASSERT_TRUE(derived.value);
        ASSERT_EQ(derived.value->has_value(), c.answer != nullptr);
        if (!c.answer)
            continue;
        const std::string& text = (*derived.value)->body;
        EXPECT_EQ(text, c.answer);
        // The tree resolve gives is the one of that text.
        const auto hit = resolve(c.path, c.query);
        // Both entry points must agree, so the tree from resolve is written out again and compared
        // with the derived text.
        ASSERT_TRUE(hit);
        EXPECT_EQ(kv::dumpJson(hit->body), text);
    }
}

// A list filtered here compares each candidate's own value as the tree holds it, whether the
// candidate is read where it lies or (its text repeats a member) built: 3 is not 3.0,
// integers past a double's precision and at 64 bits' ends stay exact, escapes are undone, a null
// member is the empty text, true and "true" are the same. What passes goes on byte for byte.
TEST_F(OfflineCacheTest, AListFilteredHereComparesEachCandidatesValueAsTheTreeHoldsIt)
{
    const QString path = u"/companies/AB/journals"_s;
    // Keyed by id and starting at 1: the map's order is the order of the list, and the cases below
    // look up the expected items by the same id.
    const std::map<std::int64_t, std::string> items{
        {1, R"({"id":1,"v":3})"},
        {2, R"({"id":2,"v":3.0})"},
        {3, R"({"id":3,"v":-9223372036854775808})"},
        {4, R"({"id":4,"v":9007199254740993})"},
        {5, R"({"id":5,"v":18446744073709551615})"},
        {6, R"({"id":6,"v":null,"w":"café \"q\" \\"})"},
        {7, R"({"id":7,"v":"café \"q\" \\"})"},
        {8, R"({"id":8,"v":true})"},
        {9, R"({"id":9,"v":"true"})"},
        {10, R"({"id":10,"v":-0.0})"},
        {11, R"({"id":11,"v":1,"v":5})"},
        {12, R"({"id":12,"v":{"id":4},"journal":{"id":4}})"},
    };
    std::string list = "[";
    // Id 1 comes first in the map, so each later item, and only those, gets a comma before it.
    for (const auto& [id, text] : items)
        list += (id > 1 ? "," : "") + text;
    list += "]";
    // Stored as written, as dumpJson writes its items: the candidate that repeats a member is
    // read as a tree, the others in place.
    kv::StoreBatch batch;
    batch.cacheTextPuts.push_back({cache->key(path, {}), list, at(0), std::nullopt});
    ASSERT_FALSE(kvtest::run(store->commit(batch)).error);

    struct Case {
        Query query;
        std::vector<std::int64_t> ids;
    };
    // The filter "1" finds true and "true" but not item 11, whose repeated v counts as its last
    // value, 5. The filter journal_id has no such member in item 12 and looks at the id of its
    // journal object; an object as a value compares as its compact text. The search works on
    // values, not on stored text: É "Q" finds café "q" although the quotes are escaped there, and
    // part of a number's digits is enough.
    const Case cases[] = {
        {{{u"v"_s, u"3"_s}}, {1}},
        {{{u"v"_s, u"3.0"_s}}, {2}},
        {{{u"v"_s, u"-9223372036854775808"_s}}, {3}},
        {{{u"v"_s, u"9007199254740993"_s}}, {4}},
        {{{u"v"_s, u"18446744073709551615"_s}}, {5}},
        {{{u"v"_s, QString()}}, {6}},
        {{{u"v"_s, u"café \"q\" \\"_s}}, {7}},
        {{{u"v"_s, u"true"_s}}, {8, 9}},
        {{{u"v"_s, u"1"_s}}, {8, 9}},
        {{{u"v"_s, u"-0.0"_s}}, {10}},
        {{{u"v"_s, u"5"_s}}, {11}},
        {{{u"journal_id"_s, u"4"_s}, {u"v"_s, u"{\"id\":4}"_s}}, {12}},
        {{{u"q"_s, u"É \"Q\""_s}}, {6, 7}},
        {{{u"q"_s, u"900719925474099"_s}}, {4}},
        {{{u"q"_s, u"22337203685477580"_s}}, {3}},
        {{{u"q"_s, u"3.0"_s}}, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query.first().toStdString());
        auto derived = kvtest::run(cache->derive(path, c.query));
        ASSERT_TRUE(derived.value && *derived.value);
        std::string expected = "[";
        // Parsing and writing the item again gives the form expected of a tree: it changes only
        // item 11, where {"id":11,"v":1,"v":5} becomes {"id":11,"v":5}.
        for (std::size_t i = 0; i < c.ids.size(); ++i)
            expected += (i > 0 ? "," : "") + kv::dumpJson(parsedJson(items.at(c.ids[i]).c_str()));
        expected += "]";
        EXPECT_EQ((*derived.value)->body, expected);
    }
}

TEST_F(OfflineCacheTest, FindsRecordsCachedThemselvesOrInAList)
{
    put(u"/companies/AB/accounts"_s, {}, R"({"data": [{"id": 7, "code": "400"}, {"id": -2, "code": "401"}]})");
    clock.now += 1000ms;
    // Stored a second after the list, so a record taken from the list can be told by its age:
    // at(0), not at(1000).
    put(u"/companies/AB/accounts/5"_s, {}, R"({"id": 5, "code": "detail"})");

    const auto derived = resolve(u"/companies/AB/accounts/7"_s, {});
    ASSERT_TRUE(derived);
    EXPECT_EQ(derived->body, parsedJson(R"({"id": 7, "code": "400"})"));
    EXPECT_EQ(derived->storedAt, at(0));

    struct Case {
        std::optional<std::int64_t> id;
        const char* record; // nullptr: none
    };
    // Record 5 is only cached by itself and -2 only in the list, so both sources are searched; a
    // negative id is matched like any other. No id finds nothing and is not an error.
    const Case cases[] = {
        {5, R"({"id": 5, "code": "detail"})"},
        {-2, R"({"id": -2, "code": "401"})"},
        {8, nullptr},
        {std::nullopt, nullptr},
    };
    for (const Case& c : cases) {
        auto found = kvtest::run(cache->findItem(kv::DossierToken{u"AB"_s}, u"accounts"_s, c.id));
        ASSERT_TRUE(found.value);
        EXPECT_EQ(*found.value, c.record ? std::optional<Json>(parsedJson(c.record)) : std::nullopt)
            << (c.id ? *c.id : 0);
    }
}

// A record is found in its lists read in place: whatever those lists hold around it, the one
// found is the first with its id, as the tree would give it.
TEST_F(OfflineCacheTest, FindsARecordInListsOfEveryShape)
{
    const QString path = u"/companies/AB/journals"_s;
    // Id 4 appears twice before the real match, in the list under "meta" and in an array inside
    // the data. Neither is an item of the outer list, so the first match is the one with the text
    // id "4", and "second" is never reached.
    put(path, {{u"page"_s, u"1"_s}},
        R"({"meta": {"data": [{"id": 4}]}, "data": ["x", [{"id": 4}], {"id": "4", "name": "as text \u00e9", "n": 1.0}, {"id": 4, "name": "second"}]})");
    put(path, {{u"page"_s, u"2"_s}},
        R"([{"id": 5, "tags": ["a", {"id": 6}], "big": 18446744073709551615, "x": -0.0}])");
    put(path, {{u"page"_s, u"3"_s}}, R"({"data": {"id": 7}})");
    struct Case {
        std::int64_t id;
        const char* record; // nullptr: none
    };
    const Case cases[] = {
        {4, R"({"id": "4", "name": "as text \u00e9", "n": 1.0})"},
        {5, R"({"id": 5, "tags": ["a", {"id": 6}], "big": 18446744073709551615, "x": -0.0})"},
        {6, nullptr}, // nested in an item, not an item
        {7, nullptr}, // a "data" that is no list
    };
    for (const Case& c : cases) {
        auto found = kvtest::run(cache->findItem(kv::DossierToken{u"AB"_s}, u"journals"_s, c.id));
        ASSERT_TRUE(found.value) << c.id;
        ASSERT_EQ(found.value->has_value(), c.record != nullptr) << c.id;
        if (c.record) {
            // The dumps are compared because JSON equality takes 1.0 and 1 as the same number,
            // while the text shows a lost fraction.
            EXPECT_EQ(kv::dumpJson(**found.value), kv::dumpJson(parsedJson(c.record))) << c.id;
        }
    }
}

TEST_F(OfflineCacheTest, UpsertPatchesRecordsAndPutsNewOnesOnFirstPagesTheyBelongTo)
{
    const QString path = u"/companies/AB/third-parties"_s;
    const Query firstPage = {{u"page"_s, u"1"_s}};
    const Query secondPage = {{u"page"_s, u"2"_s}};
    const Query suppliers = {{u"kind"_s, u"supplier"_s}};
    const Query customers = {{u"kind"_s, u"customer"_s}};
    const Query inNamur = {{u"city"_s, u"Namur"_s}};
    const Query longQuery = {{u"kind"_s, u"supplier"_s}, {u"note"_s, QString(300, u'x')}};
    put(path, firstPage, R"({"data": [{"id": 1, "name": "Old", "kind": "customer"}], "total": 1})", u"W/\"p1\""_s);
    put(path, secondPage, R"({"data": [{"id": 9}], "total": 21})");
    put(path, suppliers, R"([{"id": 2, "kind": "supplier"}])");
    put(path, customers, R"([{"id": 1, "name": "Old", "kind": "customer"}])");
    put(path, inNamur, R"({"data": [], "total": 0})");
    put(path, longQuery, "[]");
    put(path + u"/1"_s, {}, R"({"id": 1, "name": "Old", "kind": "customer", "vat": "BE1"})", u"e1"_s);
    clock.now += 60s;

    // The new record goes to the front of the unfiltered first page, whose total grows from 1 to
    // 2, and of the supplier list, whose filter its kind meets. The second page and the customers
    // stay as they are.
    kvtest::run(cache->upsert(kv::DossierToken{u"AB"_s}, u"third-parties"_s,
                              parsedJson(R"({"id": -4, "name": "New", "kind": "supplier"})")));
    // The resource may be spelled with an underscore or a hyphen and reaches the same answers.
    // This record has no kind, yet it stays among the customers: members it does not bring are
    // kept from the cached copy.
    kvtest::run(cache->upsert(kv::DossierToken{u"AB"_s}, u"third_parties"_s,
                              parsedJson(R"({"id": 1, "name": "Renamed", "email": "a@b"})")));

    // Comparing dumps also checks the order: a patched member keeps its place and a new one, here
    // email, goes to the end.
    EXPECT_EQ(body(path, firstPage).dump(), parsedJson(R"({"data": [{"id": -4, "name": "New", "kind": "supplier"},
                                      {"id": 1, "name": "Renamed", "kind": "customer", "email": "a@b"}],
                             "total": 2})")
                                                .dump());
    EXPECT_EQ(body(path, secondPage), parsedJson(R"({"data": [{"id": 9}], "total": 21})"));
    EXPECT_EQ(body(path, suppliers).dump(),
              parsedJson(R"([{"id": -4, "name": "New", "kind": "supplier"}, {"id": 2, "kind": "supplier"}])").dump());
    EXPECT_EQ(body(path, customers).dump(),
              parsedJson(R"([{"id": 1, "name": "Renamed", "kind": "customer", "email": "a@b"}])").dump());
    EXPECT_EQ(body(path, inNamur), parsedJson(R"({"data": [], "total": 0})")); // cannot show it has that city
    EXPECT_EQ(body(path, longQuery), Json::array());                           // its filters cannot be read back
    const auto detail = stored(path + u"/1"_s);
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->body.dump(),
              parsedJson(R"({"id": 1, "name": "Renamed", "kind": "customer", "vat": "BE1", "email": "a@b"})").dump());
    EXPECT_EQ(detail->etag, std::optional<QString>(u"e1"_s));
    // The clock has moved 60 s, but a patch changes neither the stored time nor the etag, so a
    // locally edited answer does not pass for a fresh one from the service.
    EXPECT_EQ(detail->storedAt, at(0));
    EXPECT_EQ(stored(path, firstPage)->etag, std::optional<QString>(u"W/\"p1\""_s));
    EXPECT_EQ(stored(path, firstPage)->storedAt, at(0));
}

TEST_F(OfflineCacheTest, NewRecordsOnAFullFirstPagePushItsLastItemsToTheNext)
{
    // The page size is the one asked for, else the one the answer states, else there is no limit.
    // In the third case 9, 10 and 11 each go to the front, giving 11, 10, 9, 1, 2, of which two
    // stay. The total counts records, not items on the page, so it rises by all three, from 5 to
    // 8.
    const struct {
        const char* name;
        Query query;
        const char* cached;
        std::vector<std::int64_t> added;
        const char* expected;
    } cases[] = {
        {"asked for two",
         {{u"page"_s, u"1"_s}, {u"per_page"_s, u"2"_s}},
         R"({"data":[{"id":1},{"id":2}],"total":5})",
         {9},
         R"({"data":[{"id":9},{"id":1}],"total":6})"},
        {"stated in the answer",
         {{u"page"_s, u"1"_s}},
         R"({"data":[{"id":1},{"id":2}],"total":5,"per_page":2})",
         {9},
         R"({"data":[{"id":9},{"id":1}],"total":6,"per_page":2})"},
        {"three on a page of two",
         {{u"per_page"_s, u"2"_s}},
         R"({"data":[{"id":1},{"id":2}],"total":5})",
         {9, 10, 11},
         R"({"data":[{"id":11},{"id":10}],"total":8})"},
        {"room left",
         {{u"page"_s, u"1"_s}, {u"per_page"_s, u"3"_s}},
         R"({"data":[{"id":1}],"total":1})",
         {9},
         R"({"data":[{"id":9},{"id":1}],"total":2})"},
        {"not paged", {}, R"([{"id":1},{"id":2}])", {9}, R"([{"id":9},{"id":1},{"id":2}])"},
    };
    int dossier = 0;
    for (const auto& c : cases) {
        // Each case has a dossier of its own, D1 to D5, so the lists of earlier cases are out of
        // reach of its changes.
        const QString token = u"D"_s + QString::number(++dossier);
        const QString path = u"/companies/"_s + token + u"/third-parties"_s;
        put(path, c.query, c.cached);
        std::vector<CacheChange> changes;
        for (const std::int64_t id : c.added)
            changes.push_back(CacheChange::upsert(u"third_parties"_s, Json{{"id", id}}));
        kvtest::run(cache->applyChanges(kv::DossierToken{token}, std::move(changes)));
        EXPECT_EQ(body(path, c.query).dump(), parsedJson(c.expected).dump()) << c.name;
    }
}

TEST_F(OfflineCacheTest, RemovalLowersTotalsAndDeletesTheRecordsAnswers)
{
    const QString path = u"/companies/AB/journals"_s;
    // Ids 3 and "3" are both taken out, so the total falls by two, from 12 to 10.
    put(path, {}, R"({"data": [{"id": 3}, {"id": 4}, {"id": "3"}], "total": 12})");
    put(path, {{u"type"_s, u"sale"_s}}, R"([{"id": 3}])");
    // This page does not hold the record, so nothing on it changes: its total stays 12.0, fraction
    // included.
    put(path, {{u"page"_s, u"2"_s}}, R"({"data": [{"id": 5}], "total": 12.0})");
    put(path + u"/3"_s, {}, R"({"id": 3})");
    put(path + u"/3"_s, {{u"include"_s, u"lines"_s}}, R"({"id": 3})");
    // The path begins with that of record 3, but the id has to end there, so this detail stays.
    // The details of 3 go whatever their query.
    put(path + u"/30"_s, {}, R"({"id": 30})");

    kvtest::run(cache->removeItem(kv::DossierToken{u"AB"_s}, u"journals"_s, 3));

    EXPECT_EQ(body(path).dump(), parsedJson(R"({"data": [{"id": 4}], "total": 10})").dump());
    EXPECT_EQ(body(path, {{u"type"_s, u"sale"_s}}), Json::array());
    EXPECT_EQ(body(path, {{u"page"_s, u"2"_s}}).dump(), parsedJson(R"({"data": [{"id": 5}], "total": 12.0})").dump());
    EXPECT_FALSE(stored(path + u"/3"_s));
    EXPECT_FALSE(stored(path + u"/3"_s, {{u"include"_s, u"lines"_s}}));
    EXPECT_TRUE(stored(path + u"/30"_s));
}

TEST_F(OfflineCacheTest, ConcurrentChangesToOneListAreAllKept)
{
    const QString path = u"/companies/AB/journals"_s;
    put(path, {}, R"({"data": [{"id": 3}, {"id": 4}], "total": 12})");
    // All three start before any has finished; each reads the list after the last wrote it.
    auto first = cache->upsert(kv::DossierToken{u"AB"_s}, u"journals"_s, parsedJson(R"({"id": -1})"));
    auto second = cache->upsert(kv::DossierToken{u"AB"_s}, u"journals"_s, parsedJson(R"({"id": -2})"));
    auto third = cache->removeItem(kv::DossierToken{u"AB"_s}, u"journals"_s, 4);
    kvtest::run(std::move(first));
    kvtest::run(std::move(second));
    kvtest::run(std::move(third));
    EXPECT_EQ(body(path).dump(), parsedJson(R"({"data": [{"id": -2}, {"id": -1}, {"id": 3}], "total": 13})").dump());
}

std::vector<CacheChange> dossierChanges()
{
    return {
        CacheChange::upsert(u"third-parties"_s, parsedJson(R"({"id": -4, "name": "New", "kind": "supplier"})")),
        CacheChange::upsert(u"third_parties"_s, parsedJson(R"({"id": 1, "name": "Renamed"})")),
        CacheChange::remove(u"third-parties"_s, 1),
        CacheChange::upsert(u"third_parties"_s, parsedJson(R"({"id": 1, "name": "Back"})")),
        CacheChange::remove(u"journals"_s, 3),
        CacheChange::upsert(u"document_lines"_s, parsedJson(R"({"id": 70, "amount": "12.50", "note": "x"})")),
        CacheChange::upsert(u"company_settings"_s, parsedJson(R"({"settings": {"vat": true}})")),
        CacheChange::upsert(u"accounts"_s, parsedJson(R"({"code": "no id"})")),
        CacheChange::remove(u"third-parties"_s, -4),
        CacheChange::upsert(u"journals"_s, parsedJson(R"({"id": 4, "name": "J4"})")),
        CacheChange::upsert(u"third-parties"_s, parsedJson(R"({"id": 2, "kind": "customer"})")),
    };
}

// The body is kept as text, so the comparison also sees member order and number form, besides key,
// time and etag.
struct StoredAnswer {
    QString key;
    std::string body;
    QDateTime storedAt;
    std::optional<QString> etag;
    bool operator==(const StoredAnswer&) const = default;
};

std::vector<StoredAnswer> everyAnswer(LocalStore& store)
{
    const auto keys = kvtest::run(store.cacheKeys(QString()));
    auto entries = kvtest::run(store.readCacheMany(*keys.value));
    std::vector<StoredAnswer> out;
    // The key is stored with each answer, so an answer missing from one store, or added to it,
    // shows as a difference too.
    for (const auto& [key, entry] : *entries.value)
        out.push_back({key, entry.body.dump(), entry.storedAt, entry.etag});
    return out;
}

TEST_F(OfflineCacheTest, ABatchOfChangesEqualsTheChangesOneByOne)
{
    auto batchStore = openStore(u"b"_s);
    ASSERT_TRUE(batchStore && batchStore->available());
    // seedDossier writes through the cache member, so that member points at the second store for
    // one round of seeding and is then put back. Both rounds run before the clock moves, which
    // gives the two stores equal times.
    auto oneByOne = std::move(cache);
    cache = makeCache(batchStore);
    seedDossier();
    const std::vector<StoredAnswer> before = everyAnswer(*batchStore);
    cache = std::move(oneByOne);
    seedDossier();
    clock.now += 60s;

    for (const CacheChange& change : dossierChanges()) {
        if (change.kind == CacheChange::Kind::Upsert)
            kvtest::run(cache->upsert(kv::DossierToken{u"AB"_s}, change.resource, change.record));
        else
            kvtest::run(cache->removeItem(kv::DossierToken{u"AB"_s}, change.resource, change.id));
    }
    // The cache that seeded this store was destroyed when the first one was put back, so the batch
    // runs through a new one on the same store.
    auto batchCache = makeCache(batchStore);
    kvtest::run(batchCache->applyChanges(kv::DossierToken{u"AB"_s}, dossierChanges()));

    const std::vector<StoredAnswer> expected = everyAnswer(*store);
    const std::vector<StoredAnswer> batched = everyAnswer(*batchStore);
    EXPECT_EQ(batched, expected);
    // The changes did reach the answers: details deleted, lists and the dossier rewritten.
    ASSERT_NE(before, expected);
    // The two answers gone are the details of third party 1 and journal 3. Putting record 1 back
    // restores it in lists only, not as a detail.
    EXPECT_EQ(expected.size(), before.size() - 2);
    // The list goes from 1, 2 to -4, 1, 2, then -4, 2, then 1, -4, 2 and ends as 1, 2. The total
    // follows from 30 to 31, 30, 31 and back to 30.
    EXPECT_EQ(
        body(u"/companies/AB/third-parties"_s, {{u"page"_s, u"1"_s}}).dump(),
        parsedJson(R"({"data": [{"id": 1, "name": "Back"}, {"id": 2, "kind": "customer"}], "total": 30})").dump());
    // The settings are merged member by member: vat changes and lang, which the change does not
    // mention, stays.
    EXPECT_EQ(body(u"/companies/AB"_s).dump(),
              parsedJson(R"({"name": "AB", "settings": {"vat": true, "lang": "fr"}})").dump());
    batchCache.reset();
    kvtest::run(batchStore->flush());
}

// A list patched in its text is marked as one that reads in place from what the patch wrote
// anew, without the store walking the page again: the mark must be what that walk gives, for
// records that keep it so and for those that do not (nested past the bound, a key repeated).
TEST_F(OfflineCacheTest, APatchedListIsMarkedToReadInPlaceExactlyWhenItsTextDoes)
{
    seedDossier();
    Json deep = 1;
    // The page, its data list and the record take three levels and the arrays the other
    // kJsonMaxDepth - 2, so kJsonMaxDepth + 1 in all. In the supplier list, a bare array, the same
    // record sits one level higher and just keeps within the bound.
    for (int i = 0; i < kv::kJsonMaxDepth - 2; ++i) // three deep on its page: one past the bound
        deep = Json::array({std::move(deep)});
    Json repeated = parsedJson(R"({"id": 9, "name": "J9"})"); // a new journal, put first
    // Json's object keeps its members in a vector, and emplace_back on it goes past the check for
    // an existing key; assigning by name would overwrite the first "name".
    repeated.get_ref<Json::object_t&>().emplace_back("name", "again");
    kvtest::run(cache->applyChanges(
        kv::DossierToken{u"AB"_s},
        {CacheChange::upsert(u"third_parties"_s, Json{{"id", 2}, {"deep", deep}}),
         CacheChange::upsert(u"third_parties"_s, parsedJson(R"({"id": 3, "name": "Three", "zero": 0, "neg": -0.0})")),
         CacheChange::upsert(u"journals"_s, repeated),
         CacheChange::upsert(u"document_lines"_s, parsedJson(R"({"id": 71, "amount": "2.00"})"))}));

    const auto keys = kvtest::run(store->cacheKeys(QString()));
    const auto entries = kvtest::run(store->readCacheTexts(*keys.value));
    int marked = 0;
    for (const auto& [key, entry] : *entries.value) {
        // The right side walks the whole text again, so each mark is checked against the full
        // answer, on patched and untouched entries alike.
        EXPECT_EQ(entry.readsInPlace, kv::jsonReadsInPlace(entry.body)) << qPrintable(key);
        marked += entry.readsInPlace ? 1 : 0;
    }
    // The patched pages went both ways: the first page of third parties holds the deep record,
    // the second the plain one; the journals' list the new one with its key repeated.
    const auto mark = [&](const QString& path, const Query& query) {
        const auto entry = kvtest::run(store->readCacheText(cache->key(path, query)));
        return entry.value && *entry.value && (*entry.value)->readsInPlace;
    };
    EXPECT_FALSE(mark(u"/companies/AB/third-parties"_s, {{u"page"_s, u"1"_s}}));
    EXPECT_TRUE(mark(u"/companies/AB/third-parties"_s, {{u"page"_s, u"2"_s}}));
    EXPECT_FALSE(mark(u"/companies/AB/journals"_s, {}));
    // Keeps the loop from passing on false marks alone: plain answers must still be marked.
    EXPECT_GT(marked, 3);
}

TEST_F(OfflineCacheTest, AnAnswerStoredAtTheMillisecondOfAMarkIsNotClean)
{
    // Marks of an earlier run, one written as text, another user's among them.
    store->writeMeta(u"dirty_marks"_s, parsedJson(R"({"7|/companies/OLD": "5000", "8|/companies/XY": 9999999999999})"));
    // Built anew after the marks are written, so it has to take them from the store, as after a
    // restart.
    cache = makeCache(store);
    clock.now += 10s;
    cache->markDirty(u"/companies/AB"_s);
    const QDateTime marked = at(10000);

    struct Case {
        QString path;
        QDateTime storedAt;
        bool clean;
    };
    // An answer counts as clean only when stored later than the mark: at the same millisecond it
    // might predate the change. A mark covers its path and what lies below it, so ABC is untouched
    // by AB's. For OLD the mark is 5000, so 4999 is dirty and 5001 clean. The mark on XY belongs
    // to user 8 and does not concern user 7.
    const Case cases[] = {
        {u"/companies/AB/accounts"_s, marked, false},
        {u"/companies/AB"_s, marked, false},
        {u"/companies/AB/accounts"_s, marked.addMSecs(-1), false},
        {u"/companies/AB/accounts"_s, marked.addMSecs(1), true},
        {u"/companies/ABC/accounts"_s, marked, true},
        {u"/companies/OLD/x"_s, QDateTime::fromMSecsSinceEpoch(4999, Qt::UTC), false},
        {u"/companies/OLD/x"_s, QDateTime::fromMSecsSinceEpoch(5001, Qt::UTC), true},
        {u"/companies/XY"_s, marked, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cache->isClean(c.path, c.storedAt), c.clean) << c.path.toStdString();

    const auto kept = store->readMeta(u"dirty_marks"_s);
    // The new mark is written to the store at once, under the current user's key and as a number,
    // so a later run finds it.
    const Json* mark = kept ? kv::json::at(*kept, "7|/companies/AB") : nullptr;
    ASSERT_TRUE(mark);
    EXPECT_EQ(*mark, marked.toMSecsSinceEpoch());
}

TEST_F(OfflineCacheTest, DroppingADossierKeepsTheDossiersWhoseTokenItBegins)
{
    put(u"/companies/AB"_s, {}, R"({"name": "AB"})");
    put(u"/companies/AB/accounts"_s, {}, "[]");
    // The query value is the same character that separates the parts of a key, and the entry still
    // has to go with its dossier.
    put(u"/companies/AB/accounts/7"_s, {{u"x"_s, u"|"_s}}, "{}");
    put(u"/companies/ABC"_s, {}, R"({"name": "ABC"})");
    put(u"/companies/ABC/accounts"_s, {}, "[]");
    scope = u"8"_s;
    put(u"/companies/AB/accounts"_s, {}, "[]");
    scope = u"7"_s;

    kvtest::run(cache->dropCompany(kv::DossierToken{u"AB"_s}));

    const auto keys = kvtest::run(store->cacheKeys(QString()));
    ASSERT_TRUE(keys.value);
    // Only user 7's AB is gone; user 8's answer for the same dossier stays. The keys come sorted
    // as text, which puts "/companies/ABC/accounts" before "/companies/ABC|" because a slash sorts
    // before a bar.
    EXPECT_EQ(keys.value->join(u'\n').toStdString(),
              "7|GET|/companies/ABC/accounts|\n7|GET|/companies/ABC|\n8|GET|/companies/AB/accounts|");
}

} // namespace
