// Downloading a dossier ahead: what is fetched, in which order and how often, what the
// dossier's offline record says afterwards, and the waits between file requests. The service
// is a hook that answers every request at once (and stores what the request hook would), and
// time moves only when the test moves it.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "models/json_tools.h"
#include "offline/local_store.h"
#include "offline/offline_cache.h"
#include "offline/offline_hub.h"
#include "offline/prefetch.h"
#include "offline/sync_engine.h"
#include "services/http/http_client.h"
#include "support/manual_time.h"
#include "support/memory_secret_store.h"
#include "support/offline_contracts.h"
#include "support/run_task.h"
#include "util/async.h"
#include "util/json_text.h"
#include "util/json_view.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using kv::HttpRequest;
using kv::Json;
using kv::OfflinePrefetcher;

namespace {

constexpr auto kBase = "https://api.example.com/v1";

// Every constructor argument has a default, so a test names only what differs: FakeAnswer{} is a
// 200 with an empty object, FakeAnswer{500} a bare failure.
struct FakeAnswer {
    FakeAnswer(int status_ = 200, Json json_ = Json::object(), std::optional<QString> retryAfter_ = std::nullopt)
        : status(status_), json(std::move(json_)), retryAfter(std::move(retryAfter_))
    {}
    int status;
    Json json;
    // Without a value the header is left out altogether, which is another case than a header that
    // says "0".
    std::optional<QString> retryAfter;
};

// The service and the request hook in one: answers at once, keeps each JSON answer of a
// refresh in the cache and each file in the file store, and notes when each request came.
class InstantService : public kv::HttpInterceptor {
public:
    // Only references are kept, so the hub and the manual time must outlive the last request this
    // hook answers.
    InstantService(kv::OfflineHub& hub, kvtest::ManualTime& time) : m_hub(hub), m_time(time) {}

    // The request is copied as it arrived, and the time is the manual clock's, so two requests
    // have the same time unless the test moved the clock between them.
    struct Seen {
        HttpRequest request;
        QDateTime at;
    };
    // In order of arrival. A request is added before its answer is worked out, so an answer
    // function that finds a size of 10 is answering the tenth request.
    std::vector<Seen> seen;
    // None: 200 with an empty object (or a few bytes for a file).
    std::function<std::optional<FakeAnswer>(const HttpRequest&)> answer;
    // Off: files are answered without being kept, so a file request ends where it starts.
    bool keepFiles = true;
    // On: the sync engine's reachability probe finds no service, so "offline" lasts.
    bool unreachable = false;

    // Every path ends in resolve or reject, so no request reaches the network. Lists and files are
    // written and awaited before the answer is given: the file phase reads the cached lists to
    // learn which files exist, and must find them there once the data phase is over.
    QCoro::Task<kv::HookOutcome> onRequest(HttpRequest& request) override
    {
        // The probe returns before it is noted, so attempts to find the service again do not add
        // to the request counts the offline tests compare.
        if (unreachable && request.path == u"/ping"_s)
            co_return kv::HookOutcome::reject(
                kv::HttpError(kv::HttpError::Kind::ConnectionError, request, u"no route to the service"_s));
        seen.push_back(Seen{request, m_time.now});
        // Both an unset function and a function that returns nothing lead to the default answer,
        // so a test's function handles its own paths and returns nullopt for the rest.
        const std::optional<FakeAnswer> given = answer ? answer(request) : std::nullopt;
        const FakeAnswer a = given.value_or(FakeAnswer{});
        kv::HttpResponse response;
        response.status = a.status;
        response.request = request;
        if (a.retryAfter)
            response.headers.set(u"Retry-After"_s, *a.retryAfter);
        // The refusal carries the response along, because the wait after a 429 is read from its
        // Retry-After header. Leaving here also keeps a refused answer out of the cache and the
        // file store.
        if (a.status >= 300) {
            kv::HttpError refused(kv::HttpError::Kind::BadResponse, request, u"refused"_s, response);
            co_return kv::HookOutcome::reject(std::move(refused));
        }
        if (request.responseType == kv::ResponseType::Bytes) {
            response.body.kind = kv::HttpBody::Kind::Bytes;
            // The path is part of the content, so files fetched from different paths differ and
            // none is empty.
            response.body.bytes = "%PDF file of " + request.path.toUtf8();
        } else {
            response.body.kind = kv::HttpBody::Kind::Json;
            response.body.json = a.json;
        }
        // This is asked before offlineRefresh because file requests carry both marks; the other
        // way round, a file request with a relative path would put an empty JSON answer into the
        // list cache. With keepFiles off nothing is written, and the request still does not fall
        // through to the list branch.
        if (request.extra.cacheFile) {
            if (keepFiles)
                co_await m_hub.store().writeFile(*request.extra.cacheFile, response.body.bytes);
        } else if (request.extra.offlineRefresh && !request.path.startsWith(u"http"_s)) {
            // The request holds its query as JSON values and the cache as texts, so the number in
            // {"page": 3} becomes "3". Each page of a list thus gets an entry of its own under the
            // same path.
            kv::OfflineCache::Query query;
            for (auto it = request.query.begin(); it != request.query.end(); ++it)
                query.insert(QString::fromStdString(it.key()), kv::json::textOf(it.value()));
            co_await m_hub.cache().put(request.path, query, a.json);
        }
        co_return kv::HookOutcome::resolve(std::move(response));
    }

    // Only the path is compared, so all pages of a list come back together, in the order they were
    // asked for; tests tell them apart by the query.
    std::vector<Seen> to(const QString& path) const
    {
        std::vector<Seen> found;
        for (const Seen& s : seen)
            if (s.request.path == path)
                found.push_back(s);
        return found;
    }
    // Files are told by their cache key and not by their path, so downloads from signed addresses
    // count, while the requests that ask for a signed address do not.
    std::vector<Seen> files() const
    {
        std::vector<Seen> found;
        for (const Seen& s : seen)
            if (s.request.extra.cacheFile)
                found.push_back(s);
        return found;
    }

private:
    kv::OfflineHub& m_hub;
    kvtest::ManualTime& m_time;
};

class PrefetchTest : public ::testing::Test {
protected:
    // The order matters: the hub needs the opened store, the fake service needs the hub, and the
    // client gets the fake service before the hub gets the client, so no request of the hub can go
    // past the hook.
    void SetUp() override
    {
        kv::LocalStoreOptions options;
        options.folder = dir.filePath(u"kestravon_offline"_s);
        options.secrets = &secrets;
        auto store = kvtest::run(kv::LocalStore::bootstrap(options));
        ASSERT_TRUE(store.value && (*store.value)->available());
        // Clock and waits come from the same manual time. A wait inside the hub ends only when the
        // test moves that time, which makes the moments noted in Seen exact.
        hub = std::make_unique<kv::OfflineHub>(*store.value, u"device"_s, kvtest::offlineContracts(),
                                               kv::OfflineTime{time.clock(), time.sleeper()});
        service = std::make_shared<InstantService>(*hub, time);
        client.addInterceptor(service);
        hub->useClientForTesting(&client);
        // Each signal stores a copy of the progress at that moment. Tests read the last one with
        // back(), and an empty vector shows that nothing was published.
        QObject::connect(&hub->prefetcher(), &OfflinePrefetcher::progressChanged, &client,
                         [this] { progress.push_back(*hub->prefetcher().progress()); });
    }

    // Writes still pending must end without an error while the store's folder and the secrets
    // still exist; the members are destroyed only after this.
    void TearDown() override { ASSERT_FALSE(kvtest::run(hub->store().flush()).error); }

    // Runs a download to its end, moving time whenever every worker waits for it.
    void download(const QString& token, std::optional<qint64> fiscalYearId = 3, bool manual = false)
    {
        bool done = false;
        // The coroutine refers to locals of this function, among them done, so it has to finish
        // before the function returns. The loop below drives it to that point.
        kv::launch(
            [&]() -> QCoro::Task<void> {
                co_await hub->prefetcher().run(kv::DossierToken{token}, fiscalYearId, 2026, u"Atelier Nord"_s, manual);
                done = true;
            },
            u"test download"_s);
        // The bound turns a download that never ends into a failed assertion instead of a hanging
        // test. Each round passes at most one wait.
        for (int i = 0; i < 10000 && !done; ++i) {
            // Time moves only once somebody is waiting for it, so work that needs no wait is
            // finished at the current time. A failed assertion here leaves only this function; the
            // calling test goes on with its own checks.
            ASSERT_TRUE(kvtest::runUntil([&] { return done || time.sleeping() > 0; }));
            // The run may have ended while the loop was waiting. Time is then left alone, so the
            // clock stays where the download ended.
            if (!done)
                time.advanceToNextSleep();
        }
        ASSERT_TRUE(done);
    }

    Json record(const QString& token) { return hub->companyMeta(kv::DossierToken{token}); }

    // Places a list in the cache without a request, for tests that call a single step of the
    // prefetcher. Without a query the entry is the one for the bare path.
    void put(const QString& path, const Json& body, kv::OfflineCache::Query query = {})
    {
        ASSERT_FALSE(kvtest::run(hub->cache().put(path, query, body)).error);
    }

    // Members are destroyed from the last to the first, so the hub goes before the client, the
    // clock, the secrets and the folder it was given. Keep that order when adding members.
    QTemporaryDir dir;
    kvtest::MemorySecretStore secrets;
    kvtest::ManualTime time;
    kv::HttpClient client{QString::fromLatin1(kBase)};
    std::unique_ptr<kv::OfflineHub> hub;
    std::shared_ptr<InstantService> service;
    std::vector<kv::PrefetchProgress> progress;
};

// The shape of one page of a list. The further pages are derived from last_page: with 3 on the
// first page, pages 2 and 3 follow.
Json page(Json rows, int lastPage) { return Json{{"data", std::move(rows)}, {"last_page", lastPage}}; }

// A dossier is fresh only if its data is recent, its files were completed and nobody asked for it
// again. Each case breaks one of these, except the one at ten minutes, which meets them all.
TEST_F(PrefetchTest, ADossierIsFreshOnlyWhileRecentlyAndCompletelyDownloaded)
{
    const QString tenMinutesAgo = time.now.addSecs(-600).toString(Qt::ISODateWithMs);
    // 600 seconds must still count as fresh and 960 as stale, so the limit lies somewhere between
    // ten and sixteen minutes; the exact second is not pinned down here.
    const QString sixteenMinutesAgo = time.now.addSecs(-960).toString(Qt::ISODateWithMs);
    const QString filesAt = time.now.toString(Qt::ISODateWithMs);
    struct Case {
        const char* name;
        Json record;
        bool stale;
    };
    const std::vector<Case> cases = {
        {"never downloaded", Json::object(), true},
        {"ten minutes ago",
         {{"prefetched_at", tenMinutesAgo.toStdString()}, {"files_at", filesAt.toStdString()}},
         false},
        {"sixteen minutes ago",
         {{"prefetched_at", sixteenMinutesAgo.toStdString()}, {"files_at", filesAt.toStdString()}},
         true},
        {"asked for again",
         {{"prefetched_at", tenMinutesAgo.toStdString()},
          {"files_at", filesAt.toStdString()},
          {"needs_prefetch", true}},
         true},
        {"files never fetched", {{"prefetched_at", tenMinutesAgo.toStdString()}}, true},
        {"unreadable time", {{"prefetched_at", "yesterday"}, {"files_at", filesAt.toStdString()}}, true},
    };
    for (const Case& c : cases) {
        // Each case gets a dossier of its own, "ten minutes ago" becoming the token
        // ten-minutes-ago, so no case sees what an earlier one saved.
        const QString token = QString::fromLatin1(c.name).replace(u' ', u'-');
        ASSERT_FALSE(kvtest::run(hub->saveCompanyMeta(kv::DossierToken{token}, c.record)).error);
        EXPECT_EQ(hub->prefetcher().isStale(kv::DossierToken{token}), c.stale) << c.name;
    }
}

// Leaving out the fiscal year drops the jobs that have it in their path, 42 becoming 38. Lists
// such as the entries stay and only lose fiscal_year_id from their query. A job added to or
// removed from the list changes both counts, and the totals in the tests below with them.
TEST_F(PrefetchTest, TheJobListFollowsTheFiscalYear)
{
    const auto withYear = hub->prefetcher().jobsFor(kv::DossierToken{u"AB"_s}, 3, 2026);
    const auto withoutYear = hub->prefetcher().jobsFor(kv::DossierToken{u"AB"_s}, std::nullopt, 2026);
    EXPECT_EQ(withYear.size(), 42u);
    EXPECT_EQ(withoutYear.size(), 38u);
    const auto find = [](const std::vector<kv::PrefetchJob>& jobs, const QString& path) {
        return std::find_if(jobs.begin(), jobs.end(), [&](const kv::PrefetchJob& j) { return j.path == path; });
    };
    const auto entries = find(withYear, u"/companies/AB/entries"_s);
    ASSERT_NE(entries, withYear.end());
    EXPECT_TRUE(entries->paged);
    EXPECT_EQ(entries->query, (Json{{"fiscal_year_id", 3}, {"page", 1}, {"per_page", 100}}));
    EXPECT_EQ(find(withoutYear, u"/companies/AB/entries"_s)->query, (Json{{"page", 1}, {"per_page", 100}}));
    EXPECT_NE(find(withYear, u"/companies/AB/fiscal-years/3/consistency"_s), withYear.end());
    for (const auto& job : withoutYear)
        EXPECT_FALSE(job.path.contains(u"/fiscal-years/"_s)) << job.path.toStdString();
    // This path takes the calendar year, the third argument, and not the fiscal year's id 3. It
    // also has a longer time limit than a plain list might need, which the next check holds to two
    // minutes.
    const auto listing = find(withYear, u"/companies/AB/vat-declarations/client-listing/2026"_s);
    ASSERT_NE(listing, withYear.end());
    EXPECT_EQ(listing->receiveTimeout, std::chrono::milliseconds(120s));
    // The order of the jobs is part of the contract: the dossier itself comes first and its
    // activity last.
    EXPECT_EQ(withYear.front().path, u"/companies/AB"_s);
    EXPECT_EQ(withYear.back().path, u"/companies/AB/activity"_s);
}

TEST(PrefetchKeys, KeysOfDownloadsAndFiles)
{
    EXPECT_EQ(OfflinePrefetcher::downloadKeyOf(u"/companies/AB/coda-files/4/download"_s),
              u"download|/companies/AB/coda-files/4/download"_s);
    // The query is given with format first, yet the key has fiscal_year_id first. Names are
    // sorted, so the same export has one key however its query was put together.
    EXPECT_EQ(OfflinePrefetcher::downloadKeyOf(u"/companies/AB/exports/ledger"_s,
                                               Json{{"format", "pdf"}, {"fiscal_year_id", 3}}),
              u"download|/companies/AB/exports/ledger?fiscal_year_id=3&format=pdf"_s);
    // A freshly signed address of the same file finds the stored one.
    EXPECT_EQ(OfflinePrefetcher::fileKeyOf(u"https://files.example.net/a.pdf?signature=1&expires=2"_s),
              OfflinePrefetcher::fileKeyOf(u"https://files.example.net/a.pdf?signature=9"_s));
}

// Values above the upper bound are cut to it, 300 becoming 120. Zero, negative numbers and text
// that is no number are not raised to 1 but replaced by the default of 15, as is a missing header.
// Spaces around a number are ignored.
TEST(PrefetchRetryAfter, TheWaitIsTheServicesWithinBounds)
{
    const std::vector<std::pair<std::optional<QString>, int>> cases = {
        {u"300"_s, 120}, {u"120"_s, 120}, {u"7"_s, 7},   {u"1"_s, 1},        {u"0"_s, 15},
        {u"-3"_s, 15},   {u"soon"_s, 15}, {u" 4 "_s, 4}, {std::nullopt, 15},
    };
    for (const auto& [header, seconds] : cases) {
        kv::HttpResponse answer;
        answer.status = 429;
        // Written in lower case here and as Retry-After by InstantService; the header has to be
        // found under both spellings.
        if (header)
            answer.headers.set(u"retry-after"_s, *header);
        const kv::HttpError refused(kv::HttpError::Kind::BadResponse, HttpRequest{}, QString(), answer);
        EXPECT_EQ(OfflinePrefetcher::retryAfter(refused).count(), seconds) << header.value_or(u"none"_s).toStdString();
    }
    // A connection error has no response and so no header to read; the default wait must come out
    // of that too.
    const kv::HttpError unanswered(kv::HttpError::Kind::ConnectionError, HttpRequest{}, QString());
    EXPECT_EQ(OfflinePrefetcher::retryAfter(unanswered).count(), 15);
}

// In the data phase the ratio is done over total, and in the file phase filesDone over filesTotal.
// The bar therefore starts again: 42 of 42 lists with no file counted yet gives 0 and not 1. A
// total of zero gives 0 instead of a division by zero, and 50 of 42 is held at 1.
TEST(PrefetchProgressRatio, StaysWithinZeroAndOne)
{
    EXPECT_EQ((kv::PrefetchProgress{kv::DossierToken{u"AB"_s}, 0, 0}).ratio(), 0.0);
    EXPECT_EQ((kv::PrefetchProgress{kv::DossierToken{u"AB"_s}, 21, 42}).ratio(), 0.5);
    EXPECT_EQ((kv::PrefetchProgress{kv::DossierToken{u"AB"_s}, 50, 42}).ratio(), 1.0);
    EXPECT_EQ((kv::PrefetchProgress{kv::DossierToken{u"AB"_s}, 42, 42, true, 0, 0}).ratio(), 0.0);
    EXPECT_EQ((kv::PrefetchProgress{kv::DossierToken{u"AB"_s}, 42, 42, true, 1, 4}).ratio(), 0.25);
}

// The first page belongs to the 42 jobs, so three pages of entries add 2 and 500 pages of
// documents add 499, a total of 543. Of the 900 pages named, those after 500 are not asked for.
TEST_F(PrefetchTest, PagedListsAddTheirFurtherPagesUpToPageFiveHundred)
{
    // The function looks at the path alone, so every page repeats the same last_page. The rows are
    // empty, so no file downloads follow from these lists.
    service->answer = [](const HttpRequest& r) -> std::optional<FakeAnswer> {
        if (r.path == u"/companies/AB/entries"_s)
            return FakeAnswer{200, page(Json::array(), 3)};
        if (r.path == u"/companies/AB/documents"_s)
            return FakeAnswer{200, page(Json::array(), 900)};
        return std::nullopt;
    };
    download(u"AB"_s);

    const auto entries = service->to(u"/companies/AB/entries"_s);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[2].request.query, (Json{{"fiscal_year_id", 3}, {"page", 3}, {"per_page", 100}}));
    const auto documents = service->to(u"/companies/AB/documents"_s);
    ASSERT_EQ(documents.size(), 500u);
    EXPECT_EQ(documents.back().request.query.value("page", 0), 500);
    // Further pages are not paged themselves: a page 2 that names 900 pages adds nothing.
    EXPECT_EQ(record(u"AB"_s).value("total", 0), 42 + 2 + 499);
    // The last progress is looked at after the file phase, so the counts of the data phase must
    // still stand there unchanged.
    EXPECT_EQ(progress.back().total, 42 + 2 + 499);
    EXPECT_EQ(progress.back().done, 42 + 2 + 499);
    // Data requests have to carry offlineRefresh, since InstantService stores only such answers in
    // the cache. The cursor request is left out because it is sent with offlineBypass instead.
    for (const auto& s : service->seen) {
        if (!s.request.path.contains(u"/sync/"_s)) {
            EXPECT_TRUE(s.request.extra.offlineRefresh) << s.request.path.toStdString();
        }
    }
}

// One list fails here and the download still counts as complete: the failure is noted as failed 1,
// while prefetched_at is set and needs_prefetch cleared. The lists also hold rows that must not
// give a file, the statement whose id is the text "5" and the VAT period without a declaration.
TEST_F(PrefetchTest, ACompleteDownloadRecordsWhatItAchieved)
{
    service->answer = [](const HttpRequest& r) -> std::optional<FakeAnswer> {
        if (r.path.endsWith(u"/sync/bootstrap"_s))
            return FakeAnswer{200, Json{{"cursor", "c-9"}}};
        if (r.path == u"/companies/AB/quality"_s)
            return FakeAnswer{500};
        if (r.path == u"/companies/AB/coda-files"_s)
            return FakeAnswer{200, page(Json::array({Json{{"id", 4}}, Json{{"id", "5"}}}), 1)};
        if (r.path == u"/companies/AB/vat-declarations"_s) // a year of periods, one with its return
            return FakeAnswer{200, Json{{"year", 2026},
                                        {"periods", Json::array({Json{{"period", 1}, {"declaration", {{"id", 8}}}},
                                                                 Json{{"period", 2}, {"declaration", nullptr}}})}}};
        if (r.path == u"/companies/AB/exports"_s)
            return FakeAnswer{200, Json{{"catalog", Json::array({Json{{"code", "ledger"}}})}}};
        return std::nullopt;
    };
    // The file phase moves the clock, as its requests are spaced out. That prefetched_at equals
    // this earlier moment shows that it tells the age of the data and not the end of the download.
    const std::string started = time.now.toString(Qt::ISODateWithMs).toStdString();
    download(u"AB"_s);

    const Json r = record(u"AB"_s);
    EXPECT_EQ(r.value("name", ""), "Atelier Nord");
    EXPECT_EQ(r.value("cursor", ""), "c-9");
    EXPECT_EQ(r.value("total", 0), 42);
    EXPECT_EQ(r.value("failed", 0), 1);
    // The fallback given to value() is on purpose not the expected value, here and in the counts
    // with -1 below, so a member missing from the record fails the check.
    EXPECT_EQ(r.value("needs_prefetch", true), false);
    EXPECT_EQ(r.value("prefetched_at", ""), started);
    EXPECT_TRUE(hub->prefetchedAt(kv::DossierToken{u"AB"_s}));
    EXPECT_EQ(r.value("files_failed", -1), 0);
    EXPECT_EQ(r.value("files_missing", -1), 0);
    EXPECT_TRUE(r.contains("files_at"));
    EXPECT_TRUE(r.contains("exports_at"));
    EXPECT_FALSE(hub->prefetcher().isStale(kv::DossierToken{u"AB"_s}));
    EXPECT_FALSE(hub->prefetcher().isRunning(kv::DossierToken{u"AB"_s}));
    // The local data is the service's as of now: the last synchronisation the panel and the
    // banner show follows at once.
    ASSERT_TRUE(hub->status().lastSyncAt);
    EXPECT_EQ(hub->status().lastSyncAt->toString(Qt::ISODateWithMs).toStdString(), started);

    // Statement and VAT files by their integer ids, the export in its one format.
    std::vector<QString> files;
    for (const auto& s : service->files())
        files.push_back(*s.request.extra.cacheFile);
    // The exact list also fixes the order, statements before VAT returns before exports. The
    // catalogue row names no formats and still gives one download, as pdf.
    EXPECT_EQ(files, (std::vector<QString>{u"download|/companies/AB/coda-files/4/download"_s,
                                           u"download|/companies/AB/vat-declarations/8/xml"_s,
                                           u"download|/companies/AB/exports/ledger?fiscal_year_id=3&format=pdf"_s}));
    EXPECT_TRUE(hub->store().hasFile(files[0]));
    ASSERT_FALSE(service->files().empty());
    EXPECT_EQ(service->files().back().request.receiveTimeout, std::chrono::milliseconds(180s));
    // The cursor is asked for once per download and with offlineBypass.
    const auto cursor = service->to(u"/companies/AB/sync/bootstrap"_s);
    ASSERT_EQ(cursor.size(), 1u);
    EXPECT_TRUE(cursor[0].request.extra.offlineBypass);
    // The cursor is asked for before any data.
    EXPECT_EQ(service->seen.front().request.path, u"/companies/AB/sync/bootstrap"_s);

    // A second download within twelve hours fetches neither stored files nor exports again,
    // unless the user asks for it.
    service->seen.clear();
    download(u"AB"_s);
    EXPECT_TRUE(service->files().empty());
    service->seen.clear();
    download(u"AB"_s, 3, true);
    // The manual run fetches the export again although it is recent, but not the statement and VAT
    // files, which are found in the store by their keys. That leaves one request out of three.
    ASSERT_EQ(service->files().size(), 1u);
    EXPECT_TRUE(service->files()[0].request.path.endsWith(u"/exports/ledger"_s));
}

// In both cases run() ends without an error, a request or a progress signal, so a caller need not
// check either condition before calling it.
TEST_F(PrefetchTest, NothingHappensOfflineOrWhileTheDossierDownloads)
{
    hub->engine().reportUnreachable();
    download(u"AB"_s);
    EXPECT_TRUE(service->seen.empty());
    EXPECT_TRUE(progress.empty());

    hub->engine().reportReachable();
    bool first = false;
    // The coroutine runs up to its first suspension within this call, which is why isRunning can
    // be checked directly after it. It sets a local variable, so the test waits for it before it
    // ends.
    kv::launch(
        [&]() -> QCoro::Task<void> {
            co_await hub->prefetcher().run(kv::DossierToken{u"AB"_s}, 3, 2026, u"Atelier Nord"_s);
            first = true;
        },
        u"test download"_s);
    ASSERT_TRUE(hub->prefetcher().isRunning(kv::DossierToken{u"AB"_s}));
    // Counts taken while the first download is suspended. If the second call started anything for
    // the same dossier, one of them would grow.
    const std::size_t requests = service->seen.size();
    const std::size_t published = progress.size();
    ASSERT_FALSE(kvtest::run(hub->prefetcher().run(kv::DossierToken{u"AB"_s}, 3, 2026, u"Atelier Nord"_s)).error);
    EXPECT_EQ(progress.size(), published);
    EXPECT_EQ(service->seen.size(), requests);
    ASSERT_TRUE(kvtest::runUntil([&] { return first; }));
    EXPECT_FALSE(hub->prefetcher().isRunning(kv::DossierToken{u"AB"_s}));
}

// An interrupted data phase keeps the earlier prefetched_at, since that is still the last complete
// download, and sets needs_prefetch so that the dossier is taken up again. The file phase is not
// entered, so there is neither files_at nor a file request.
TEST_F(PrefetchTest, GoingOfflineDuringTheDataPhaseLeavesTheDossierToDownloadAgain)
{
    const QString earlier = time.now.addDays(-1).toString(Qt::ISODateWithMs);
    ASSERT_FALSE(
        kvtest::run(hub->saveCompanyMeta(kv::DossierToken{u"AB"_s}, Json{{"prefetched_at", earlier.toStdString()}}))
            .error);
    service->answer = [this](const HttpRequest&) -> std::optional<FakeAnswer> {
        if (service->seen.size() == 10) {
            // Set before the engine is told, so that a probe started by the report already fails.
            // Were a probe answered, the engine could find the service reachable and the download
            // would run on.
            service->unreachable = true;
            hub->engine().reportUnreachable();
        }
        return std::nullopt;
    };
    download(u"AB"_s);

    const Json r = record(u"AB"_s);
    EXPECT_EQ(r.value("needs_prefetch", false), true);
    EXPECT_EQ(r.value("prefetched_at", ""), earlier.toStdString());
    EXPECT_FALSE(r.contains("files_at"));
    // The limit leaves room for a few requests that other workers send around the tenth, but stays
    // far below the 42 of a full data phase.
    EXPECT_LT(service->seen.size(), 15u);
    EXPECT_TRUE(service->files().empty());
    EXPECT_FALSE(progress.back().files);
    EXPECT_FALSE(hub->prefetcher().isRunning(kv::DossierToken{u"AB"_s}));
}

// The catalogue offers a ledger export, but exports here are for a fiscal year and none is given.
// An empty queue of files counts as completed, so files_at is written all the same.
TEST_F(PrefetchTest, WithoutAFiscalYearNoExportIsFetched)
{
    service->answer = [](const HttpRequest& r) -> std::optional<FakeAnswer> {
        if (r.path == u"/companies/AB/exports"_s)
            return FakeAnswer{200, Json{{"catalog", Json::array({Json{{"code", "ledger"}}})}}};
        return std::nullopt;
    };
    download(u"AB"_s, std::nullopt);
    EXPECT_TRUE(service->files().empty());
    EXPECT_TRUE(service->to(u"/companies/AB/fiscal-years/3/trial-balance"_s).empty());
    EXPECT_EQ(service->to(u"/companies/AB/entries"_s).at(0).request.query, (Json{{"page", 1}, {"per_page", 100}}));
    // No export was due to fail: the files are all there.
    EXPECT_TRUE(record(u"AB"_s).contains("files_at"));
}

// Seven catalogue rows give three downloads. The journal is not bound to a fiscal year,
// vat-declaration and third-party-ledger are passed over by code, and a row without a code or with
// ".." as its code gives no path. A row with only a type is named by it, no formats means pdf, and
// two formats mean two downloads.
TEST_F(PrefetchTest, TheExportCatalogueGivesOneDownloadPerDatedFormat)
{
    put(u"/companies/AB/exports"_s,
        Json{{"catalog", Json::array({
                             Json{{"code", "journal"}, {"fiscal_year", false}, {"formats", {"pdf"}}},
                             Json{{"code", "vat-declaration"}},
                             Json{{"code", "third-party-ledger"}},
                             Json{{"type", "balance"}},
                             Json{{"code", "ledger"}, {"formats", {"pdf", "xlsx"}}},
                             Json{{"label", "no code"}},
                             Json{{"code", ".."}},
                         })}});
    // Another query of the same path is not the catalogue.
    put(u"/companies/AB/exports"_s, Json{{"catalog", Json::array({Json{{"code", "other"}}})}}, {{u"page"_s, u"2"_s}});
    const auto jobs = kvtest::run(hub->prefetcher().exportJobs(kv::DossierToken{u"AB"_s}, 3));
    ASSERT_TRUE(jobs.value);
    std::vector<QString> keys;
    for (const auto& job : *jobs.value) {
        keys.push_back(job.key);
        EXPECT_EQ(job.receiveTimeout, std::chrono::milliseconds(180s));
    }
    EXPECT_EQ(keys, (std::vector<QString>{u"download|/companies/AB/exports/balance?fiscal_year_id=3&format=pdf"_s,
                                          u"download|/companies/AB/exports/ledger?fiscal_year_id=3&format=pdf"_s,
                                          u"download|/companies/AB/exports/ledger?fiscal_year_id=3&format=xlsx"_s}));
    // Without a fiscal year the same catalogue gives an empty list, not an error.
    EXPECT_TRUE(kvtest::run(hub->prefetcher().exportJobs(kv::DossierToken{u"AB"_s}, std::nullopt)).value->empty());
}

// The rows' ids are read where the cached lists lie; a list the text reader leaves to the tree
// (it repeats a member) names the same files as the tree does.
TEST_F(PrefetchTest, DownloadsAreNamedByTheIntegerIdsOfTheCachedRows)
{
    const QString path = u"/companies/AB/coda-files"_s;
    // Only integer ids of object rows count, so 4 and -7 are taken. The text "5", the fraction
    // form 6.0, null, an object, a row without an id, an array and a bare number give nothing, and
    // the second row with id 4 adds no second download.
    put(path,
        Json::parse(R"({"data": [{"id": 4}, {"id": "5"}, {"id": 6.0}, {"id": -7}, {"id": null}, {"name": "no id"},
                                 [{"id": 9}], {"id": {"n": 1}}, 10, {"id": 4, "again": true}]})"),
        {{u"page"_s, u"1"_s}});
    kv::StoreBatch raw;
    // Stored as raw text, because a Json tree holds each member name once and could not carry the
    // repeated data. The last one counts, so 12 is expected and 11 is not.
    raw.cacheTextPuts.push_back({hub->cache().key(path, {{u"page"_s, u"2"_s}}),
                                 R"({"data":[{"id":11}],"data":[{"id":12}]})", time.now, std::nullopt});
    ASSERT_FALSE(kvtest::run(hub->store().commit(raw)).error);

    const auto jobs = kvtest::run(hub->prefetcher().downloadJobs(kv::DossierToken{u"AB"_s}));
    ASSERT_TRUE(jobs.value);
    std::vector<QString> files;
    for (const kv::PrefetchDownload& job : *jobs.value)
        files.push_back(job.path);
    EXPECT_EQ(files, (std::vector<QString>{u"/companies/AB/coda-files/4/download"_s,
                                           u"/companies/AB/coda-files/-7/download"_s,
                                           u"/companies/AB/coda-files/12/download"_s}));
}

// The documents' addresses are read where the cached lists lie, escapes undone; a list the
// text reader leaves to the tree (a repeated member) names the addresses the tree holds.
TEST_F(PrefetchTest, DocumentAddressesAreTheTextsTheCachedRowsHold)
{
    const QString path = u"/companies/AB/documents"_s;
    kv::StoreBatch raw;
    raw.cacheTextPuts.push_back(
        {hub->cache().key(path, {{u"page"_s, u"1"_s}}),
         R"({"data":[{"id":1,"pdf_url":"https://f.example.net/caf\u00e9 \"1\".pdf","xml_url":null},)"
         R"({"id":2,"pdf_url":5,"files":[{"file_url":"https://f.example.net/a\/2.pdf"},{"file_url":null},"x"]},)"
         R"("not a row",{"thumbnail_url":"http://f.example.net/t\\3.png"}],"total":3})",
         time.now, std::nullopt});
    // The address occurs twice in one row and the last one counts, as it does in the tree.
    raw.cacheTextPuts.push_back({hub->cache().key(path, {{u"page"_s, u"2"_s}}),
                                 R"({"data":[{"pdf_url":"https://f.example.net/first.pdf","n":-0.0,)"
                                 R"("pdf_url":"https://f.example.net/last.pdf"}]})",
                                 time.now, std::nullopt});
    ASSERT_FALSE(kvtest::run(hub->store().commit(raw)).error);
    const auto addresses = kvtest::run(hub->prefetcher().documentFileUrls(kv::DossierToken{u"AB"_s}));
    ASSERT_TRUE(addresses.value);
    // Addresses keep the order of pages, rows and members, including those nested under files.
    EXPECT_EQ(*addresses.value, (QStringList{u"https://f.example.net/café \"1\".pdf"_s,
                                             u"https://f.example.net/a/2.pdf"_s, u"http://f.example.net/t\\3.png"_s,
                                             u"https://f.example.net/last.pdf"_s}));
}

// Five different files come out of the list. The one on the service's host is fetched directly,
// three need a signed address and one is already stored, which makes three questions for an
// address and four downloads.
TEST_F(PrefetchTest, DocumentFilesComeFromTheServiceOrThroughASignedAddress)
{
    const QString own = u"https://api.example.com/v1/companies/AB/documents/1/pdf"_s;
    const QString lookalike = u"https://api.example.com.evil.net/v1/companies/AB/documents/2/pdf"_s;
    const QString elsewhere = u"https://files.example.net/doc-3.pdf?signature=a&expires=1"_s;
    // Differs from the address before it only in its query, which is not part of the file key, so
    // the two are one file and only the first is asked for.
    const QString sameFile = u"https://files.example.net/doc-3.pdf?signature=b"_s;
    const QString attached = u"https://files.example.net/attachment-4.pdf"_s;
    const QString stored = u"https://files.example.net/already-5.pdf"_s;
    service->answer = [&](const HttpRequest& r) -> std::optional<FakeAnswer> {
        if (r.path == u"/companies/AB/documents"_s)
            return FakeAnswer{
                200,
                page(Json::array({Json{{"pdf_url", own.toStdString()}, {"xml_url", "/relative.xml"}},
                                  Json{{"file_url", lookalike.toStdString()}},
                                  Json{{"pdf_url", elsewhere.toStdString()}, {"thumbnail_url", sameFile.toStdString()}},
                                  Json{{"files", Json::array({Json{{"file_url", attached.toStdString()}}})}},
                                  Json{{"pdf_url", stored.toStdString()}}}),
                     1)};
        if (r.path == u"/companies/AB/files/preview-url"_s)
            return FakeAnswer{
                200, Json{{"url", "https://signed.example.org/" + r.query.value("url", "").substr(8) + "?sig=1"}}};
        return std::nullopt;
    };
    // Stored under the key the prefetcher works out itself, so the file is found there and not
    // requested. Its content does not matter.
    ASSERT_FALSE(kvtest::run(hub->store().writeFile(OfflinePrefetcher::fileKeyOf(stored), "kept")).error);
    download(u"AB"_s);

    std::vector<QString> asked;
    for (const auto& s : service->to(u"/companies/AB/files/preview-url"_s)) {
        asked.push_back(QString::fromStdString(s.request.query.value("url", "")));
        EXPECT_TRUE(s.request.extra.offlineBypass);
    }
    // The look-alike host is not the service's: it gets no direct request.
    EXPECT_EQ(asked, (std::vector<QString>{lookalike, elsewhere, attached}));
    std::vector<std::pair<QString, QString>> fetched; // address, file key
    for (const auto& s : service->files())
        fetched.emplace_back(s.request.path, *s.request.extra.cacheFile);
    ASSERT_EQ(fetched.size(), 4u);
    EXPECT_EQ(fetched[0], std::make_pair(own, OfflinePrefetcher::fileKeyOf(own)));
    EXPECT_EQ(fetched[1].first,
              u"https://signed.example.org/api.example.com.evil.net/v1/companies/AB/documents/2/pdf?sig=1"_s);
    // Kept under the address first given, not the signed one.
    EXPECT_EQ(fetched[1].second, OfflinePrefetcher::fileKeyOf(lookalike));
    EXPECT_EQ(fetched[2].second, OfflinePrefetcher::fileKeyOf(elsewhere));
    EXPECT_EQ(fetched[3].second, OfflinePrefetcher::fileKeyOf(attached));
    for (const auto& s : service->files()) {
        EXPECT_EQ(s.request.responseType, kv::ResponseType::Bytes);
        EXPECT_TRUE(s.request.extra.offlineRefresh);
    }
    const Json r = record(u"AB"_s);
    EXPECT_EQ(r.value("files_total", 0), 5); // the stored one counts, the repeated one does not
    EXPECT_EQ(r.value("files_missing", -1), 0);
}

// Two workers share one pace. Eight files start at 0, 600, 1200 and so on up to 4200 milliseconds;
// if each worker kept a pace of its own, two requests would fall on the same moment and the gap
// between them would be 0.
TEST_F(PrefetchTest, FileRequestsStartSixHundredMillisecondsApart)
{
    service->answer = [](const HttpRequest& r) -> std::optional<FakeAnswer> {
        if (r.path == u"/companies/AB/documents"_s) {
            Json rows = Json::array();
            for (int i = 1; i <= 4; ++i)
                rows.push_back(Json{{"pdf_url", "https://api.example.com/f/" + std::to_string(i) + ".pdf"}});
            return FakeAnswer{200, page(rows, 1)};
        }
        // A bare array without a data member; the rows of a list are found in this form as well.
        if (r.path == u"/companies/AB/coda-files"_s)
            return FakeAnswer{200, Json::array({Json{{"id", 1}}, Json{{"id", 2}}})};
        if (r.path == u"/companies/AB/exports"_s)
            return FakeAnswer{200,
                              Json{{"catalog", Json::array({Json{{"code", "ledger"}, {"formats", {"pdf", "csv"}}}})}}};
        return std::nullopt;
    };
    // Requests that end at once let both file workers ask for their next start together.
    service->keepFiles = false;
    download(u"AB"_s);

    const auto files = service->files();
    ASSERT_EQ(files.size(), 8u);
    for (std::size_t i = 1; i < files.size(); ++i)
        EXPECT_EQ(files[i - 1].at.msecsTo(files[i].at), 600) << i;
    // Both workers took documents first, then the statement files; exports came last.
    EXPECT_TRUE(files[3].request.path.startsWith(u"https://"_s));
    // Four documents take places 0 to 3, two statements 4 and 5, and two exports 6 and 7, so these
    // checks look at the last file of each group.
    EXPECT_TRUE(files[5].request.path.endsWith(u"/download"_s));
    EXPECT_TRUE(files[7].request.path.endsWith(u"/exports/ledger"_s));
    EXPECT_EQ(progress.back().filesDone, 8);
    EXPECT_EQ(progress.back().filesTotal, 8);
}

// The first refusal leads to a wait and a second try, the second refusal to a failed file. A
// failed file counts as missing too, yet files_at is still written.
TEST_F(PrefetchTest, ARefusedFileWaitsForTheServiceAndIsTriedOnceMore)
{
    struct Case {
        std::optional<QString> retryAfter;
        int refusals;
        std::chrono::milliseconds wait;
        int failed;
    };
    const std::vector<Case> cases = {
        {u"300"_s, 1, 120s, 0},
        {u"0"_s, 1, 15s, 0},
        {std::nullopt, 1, 15s, 0},
        {u"3"_s, 2, 3s, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A new token for each case, D1 to D4, so that neither a stored file nor an earlier record
        // spares the request that is to be refused.
        const QString token = u"D"_s + QString::number(++n);
        int refused = 0;
        service->answer = [&](const HttpRequest& r) -> std::optional<FakeAnswer> {
            if (r.path == u"/companies/"_s + token + u"/coda-files"_s)
                return FakeAnswer{200, Json::array({Json{{"id", 1}}})};
            // Refuses the first requests up to the case's number and answers 200 afterwards. With
            // two refusals a third try would succeed, so a failed count of 1 shows that it was not
            // made.
            if (r.path.endsWith(u"/coda-files/1/download"_s) && refused < c.refusals) {
                ++refused;
                return FakeAnswer{429, Json::object(), c.retryAfter};
            }
            return std::nullopt;
        };
        time.asked.clear();
        download(token);
        // The wait is searched for among all waits of this run, because the pauses between file
        // requests are noted there as well. The list was cleared before the run, so an earlier
        // case cannot supply it.
        EXPECT_NE(std::find(time.asked.begin(), time.asked.end(), c.wait), time.asked.end()) << n;
        EXPECT_EQ(refused, c.refusals) << n;
        EXPECT_EQ(record(token).value("files_failed", -1), c.failed) << n;
        EXPECT_EQ(record(token).contains("files_at"), true) << n; // the queue was emptied
        EXPECT_EQ(record(token).value("files_missing", -1), c.failed) << n;
    }
}

// Unlike a statement file, an export is not tried a second time in the same run, though the wait
// the service asked for is still kept. exports_at stays unset, so the exports are not taken for
// recent ones at the next download.
TEST_F(PrefetchTest, ARefusedExportWaitsButIsLeftForTheNextDownload)
{
    int exportRequests = 0;
    service->answer = [&](const HttpRequest& r) -> std::optional<FakeAnswer> {
        if (r.path == u"/companies/AB/exports"_s)
            return FakeAnswer{200, Json{{"catalog", Json::array({Json{{"code", "ledger"}}})}}};
        if (r.path == u"/companies/AB/exports/ledger"_s) {
            ++exportRequests;
            return FakeAnswer{429, Json::object(), u"40"_s};
        }
        return std::nullopt;
    };
    download(u"AB"_s);
    EXPECT_EQ(exportRequests, 1);
    EXPECT_NE(std::find(time.asked.begin(), time.asked.end(), std::chrono::milliseconds(40s)), time.asked.end());
    const Json r = record(u"AB"_s);
    EXPECT_EQ(r.value("files_failed", 0), 1);
    EXPECT_TRUE(r.contains("files_at"));
    EXPECT_FALSE(r.contains("exports_at"));
}

// Files not reached are missing but not failed, and files_at stays unset, so the dossier remains
// stale. prefetched_at is there because the data phase had already ended.
TEST_F(PrefetchTest, GoingOfflineDuringTheFilePhaseLeavesFilesMissing)
{
    service->answer = [this](const HttpRequest& r) -> std::optional<FakeAnswer> {
        if (r.path == u"/companies/AB/coda-files"_s)
            return FakeAnswer{200, Json::array({Json{{"id", 1}}, Json{{"id", 2}}, Json{{"id", 3}}, Json{{"id", 4}}})};
        if (r.path.endsWith(u"/coda-files/1/download"_s)) {
            service->unreachable = true;
            hub->engine().reportUnreachable();
        }
        return std::nullopt;
    };
    download(u"AB"_s);
    const Json r = record(u"AB"_s);
    EXPECT_FALSE(r.contains("files_at"));
    // Of four files the first is being answered when the service goes away, and the other worker
    // may have one more under way. That leaves at least two.
    EXPECT_GE(r.value("files_missing", 0), 2);
    EXPECT_EQ(r.value("files_failed", -1), 0);
    EXPECT_TRUE(r.contains("prefetched_at"));
}

// A sign-out rests the sync engine: a download does not start, and one under way sends nothing
// more, in its data phase as in its file phase.
TEST_F(PrefetchTest, NothingIsFetchedOnceNobodyIsSignedIn)
{
    struct Case {
        const char* what;
        std::function<bool(const HttpRequest&)> signOutAt; // none: signed out before the start
    };
    const std::vector<Case> cases{
        {"before the start", nullptr},
        {"in the data phase", [this](const HttpRequest&) { return service->seen.size() == 10; }},
        {"in the file phase", [](const HttpRequest& r) { return r.path.endsWith(u"/coda-files/1/download"_s); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        service->seen.clear();
        // The case before left the engine suspended, and a download would then send nothing at
        // all.
        hub->engine().resume();
        std::size_t sentBefore = 0;
        if (!c.signOutAt)
            hub->engine().suspend();
        service->answer = [&](const HttpRequest& r) -> std::optional<FakeAnswer> {
            // Acts once per case: as soon as the engine is suspended, later requests can no longer
            // move sentBefore and hide themselves from the count.
            if (c.signOutAt && !hub->engine().suspended() && c.signOutAt(r)) {
                hub->engine().suspend();
                // Includes the request now being answered, as it was noted before this function
                // ran. The check after the download therefore allows not one request more, where
                // the offline test leaves some room.
                sentBefore = service->seen.size();
            }
            if (r.path == u"/companies/AB/coda-files"_s)
                return FakeAnswer{200, Json::array({Json{{"id", 1}}, Json{{"id", 2}}, Json{{"id", 3}}})};
            return std::nullopt;
        };
        download(u"AB"_s);
        EXPECT_EQ(service->seen.size(), sentBefore) << "requests went out after the sign-out";
        EXPECT_FALSE(hub->prefetcher().isRunning(kv::DossierToken{u"AB"_s}));
    }
    hub->engine().resume();
}

// The features' readings of a cached catalogue and of the lists with rows of their own read the
// answer's text in place as they read its tree: the same downloads and ids, in order, for values
// a text and a tree could read apart; a text simdjson reads otherwise is read as its tree.
TEST(PrefetchReadings, CataloguesAndRowListsReadTheTextAsTheTree)
{
    const kv::OfflineContracts contracts = kvtest::offlineContracts();
    const kv::PrefetchScope scope{kv::DossierToken{u"AB"_s}, 3, 0};
    // The rows vary what decides on a download: missing, empty or wrongly typed codes, fiscal_year
    // as false, 0, null or true, and formats that are null or an object. The short texts after
    // them have no usable catalogue, or hold a repeated member or a number that may be read
    // differently.
    const std::vector<std::string> catalogues = {
        R"({"catalog":[{"code":"journal","fiscal_year":false},{"code":"ledger","formats":["pdf","xlsx",3,null]},)"
        R"({"type":"b\u00e9\"q"},{"code":3,"type":"x"},{"code":"","type":"y"},{"code":"vat-declaration"},)"
        R"({"code":"a","fiscal_year":0},{"code":"b","fiscal_year":null},{"code":"c","formats":null},)"
        R"({"code":".."},7,{"code":"d","formats":{"x":"pdf"}},{"code":"e","fiscal_year":true,"big":-1.5e-300}]})",
        R"({"catalog":{"code":"x"}})",
        R"({"data":[{"code":"x"}]})",
        R"([])",
        R"({"catalog":[{"code":"a","code":"b"}]})",
        R"({"catalog":[{"code":"a","n":-0}]})",
        R"({"catalog":[{"code":"a","n":123456789012345678901234567890}]})",
    };
    // The ids include the largest signed 64-bit number and the largest unsigned one, which no
    // signed id can hold. Lists with periods keep the id one level deeper, under declaration.
    const std::vector<std::string> lists = {
        R"({"data":[{"id":4},{"id":"5"},{"id":6.0},{"id":-7},{"id":9223372036854775807},)"
        R"({"id":18446744073709551615},{"id":null},[{"id":9}],10]})",
        R"([{"id":1},{"id":2}])",
        R"({"periods":[{"declaration":{"id":3}},{"declaration":[{"id":4}]},{"declaration":{"id":5.0}},{},7,)"
        R"({"declaration":{"id":6}}]})",
        R"({"periods":{"declaration":{"id":3}}})",
        R"({"data":{"id":1},"periods":[{"declaration":{"id":2}}]})",
        R"({"data":[{"id":1,"id":2}]})",
        R"({"data":[{"id":-0},{"id":1}]})",
    };
    int catalogueReadings = 0;
    int listReadings = 0;
    for (const kv::PrefetchCatalogue& catalogue : contracts.catalogues()) {
        for (const std::string& text : catalogues) {
            SCOPED_TRACE(catalogue.path.toStdString() + " " + text);
            bool viewed = false;
            // The function is generic because readJsonText hands it either a view of the text or a
            // parsed tree. The type it is called with shows which way was taken, and both must
            // lead to the same downloads.
            const auto read = kv::readJsonText(text, [&](const auto& answer) {
                viewed = std::is_same_v<std::decay_t<decltype(answer)>, kv::JsonView>;
                return catalogue.downloads(answer, scope);
            });
            ASSERT_TRUE(read);
            EXPECT_EQ(*read, catalogue.downloads(kv::parseJson(text), scope));
            // Without this check a text that always fell back to the tree would compare the tree
            // with itself and prove nothing about the reading in place.
            EXPECT_EQ(viewed, kv::jsonReadsInPlace(text));
            ++catalogueReadings;
        }
    }
    for (const kv::PrefetchFileList& list : contracts.fileLists()) {
        // A file list without its own reading of rows has nothing to compare here.
        if (!list.rowIds)
            continue;
        for (const std::string& text : lists) {
            SCOPED_TRACE(list.list.toStdString() + " " + text);
            bool viewed = false;
            const auto read = kv::readJsonText(text, [&](const auto& answer) {
                viewed = std::is_same_v<std::decay_t<decltype(answer)>, kv::JsonView>;
                return list.rowIds(answer);
            });
            ASSERT_TRUE(read);
            EXPECT_EQ(*read, list.rowIds(kv::parseJson(text)));
            EXPECT_EQ(viewed, kv::jsonReadsInPlace(text));
            ++listReadings;
        }
    }
    // The readings this holds to the tree's are there at all.
    EXPECT_GT(catalogueReadings, 0);
    EXPECT_GT(listReadings, 0);
}

TEST(PrefetchTarget, TheYearShownElseTheLastOpenElseTheLast)
{
    const auto year = [](std::int64_t id, int endYear, bool closed) {
        kv::FiscalYear y;
        y.id = id;
        // The calendar year of the target is taken from this end date, so a fiscal year ending on
        // 31 December 2024 gives 2024.
        y.endsOn = QDateTime(QDate(endYear, 12, 31), QTime(0, 0));
        y.isClosed = closed;
        return y;
    };
    kv::Company company;
    const QDate today(2026, 5, 4);
    // A company without fiscal years still gets a calendar year, that of the given day.
    EXPECT_FALSE(kv::prefetchTargetOf(company, std::nullopt, today).fiscalYear);
    EXPECT_EQ(kv::prefetchTargetOf(company, std::nullopt, today).year, 2026);
    company.fiscalYears = {year(1, 2023, false), year(2, 2024, false), year(3, 2025, true)};
    // Year 3 is the last but closed, so the choice goes back to year 2, the last one still open.
    // The calendar year follows that choice and is 2024, not the current 2026.
    EXPECT_EQ(kv::prefetchTargetOf(company, std::nullopt, today).fiscalYear->id, 2);
    EXPECT_EQ(kv::prefetchTargetOf(company, std::nullopt, today).year, 2024);
    // The year on show wins even though a later one is open.
    EXPECT_EQ(kv::prefetchTargetOf(company, year(1, 2023, false), today).year, 2023);
    // With every year closed the last in the list is taken, so a company with any fiscal year gets
    // one as its target.
    company.fiscalYears = {year(1, 2023, true), year(3, 2025, true)};
    EXPECT_EQ(kv::prefetchTargetOf(company, std::nullopt, today).fiscalYear->id, 3);
}

} // namespace
