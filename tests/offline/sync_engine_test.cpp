// The sync engine against a scripted service: which dossiers a run visits and in what order,
// how pushed changes are settled, how pulls move the cursor, the retry ladder, reachability,
// the log and the conflicts, and that a failing store leaves the outbox and the cursor as
// they were.
#include <QDir>
#include <QTemporaryDir>

#include <csignal>
#include <cstdlib>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "models/json_tools.h"
#include "offline/local_store.h"
#include "offline/offline_cache.h"
#include "offline/offline_hub.h"
#include "offline/outbox.h"
#include "offline/sync_engine.h"
#include "services/http/http_client.h"
#include "support/manual_time.h"
#include "support/memory_secret_store.h"
#include "support/offline_contracts.h"
#include "support/run_task.h"
#include "support/scoped_connection.h"
#include "support/wait.h"
#include "util/async.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using kv::HttpError;
using kv::HttpRequest;
using kv::Json;
using kv::LocalStore;
using kv::OfflineHub;
using kv::PendingMutation;
using kv::SyncConflict;
using kv::SyncEngine;
using kv::SyncLogEntry;

namespace {

Json parse(const std::string& text) { return Json::parse(text); }

// What the scripted service answers to one request.
struct Answer {
    // With the defaults, `Answer{404}` is a bare status with an empty object as its body. When the
    // third argument is true, status and body play no part, because onRequest rejects before it
    // builds a response.
    Answer(int status_ = 200, Json body_ = Json::object(), bool unreachable_ = false)
        : status(status_), body(std::move(body_)), unreachable(unreachable_)
    {}
    // An answer whose body comes as this text, as the service's answers do, rather than as a tree.
    static Answer ofText(int status, std::string text)
    {
        // The body stays the default empty object and is not read: onRequest looks at the text
        // first and takes the body just when there is none.
        Answer answer(status);
        answer.text = std::move(text);
        return answer;
    }
    // 200 to 299 resolve the request; other values reject it with the response attached.
    int status;
    Json body;
    std::optional<std::string> text;
    bool unreachable;               // a connection failure without any answer
    // The test keeps its own pointer to the gate so that it can open it. Null means the answer is
    // given at once.
    std::shared_ptr<kv::Gate> hold; // answered once this opens
};

// Answers every request of the client from a script and keeps what it was asked; nothing
// reaches the network.
class ScriptedService : public kv::HttpInterceptor {
public:
    using Script = std::function<std::optional<Answer>(const HttpRequest&)>;

    // Records the request, asks the script, falls back to standard() when the script is empty or
    // answers nullopt, then waits if the answer is held. Both ways out are a settled outcome,
    // resolve or reject, which is how the client gets its result from here.
    QCoro::Task<kv::HookOutcome> onRequest(HttpRequest& request) override
    {
        // Kept before the script runs and before any hold, so a test can wait for `seen` to fill
        // and know that a request is under way while its answer is still held back.
        seen.push_back(request);
        std::optional<Answer> scripted = script ? script(request) : std::nullopt;
        // A value of its own in the coroutine: it stays valid over the wait below even if the test
        // replaces the script meanwhile.
        const Answer answer = scripted ? *scripted : standard(request);
        // The hold comes before the outcome is chosen, so a refusal can be held back as well as a
        // success. The suspend test uses this to let a 401 arrive late.
        if (answer.hold)
            co_await answer.hold->wait(std::chrono::minutes(10));
        // No response goes with this rejection, unlike a bad status further down, so whoever
        // handles it has no status or message to read.
        if (answer.unreachable)
            co_return kv::HookOutcome::reject(HttpError(HttpError::Kind::ConnectionError, request, u"refused"_s));
        kv::HttpResponse response;
        response.status = answer.status;
        if (answer.text) {
            // Checked here so that a slip in a scripted text fails as such, with the text shown,
            // and is not taken for a fault of the engine.
            EXPECT_EQ(response.body.setJsonText(*answer.text), kv::JsonFault::None) << *answer.text;
        } else {
            response.body.kind = kv::HttpBody::Kind::Json;
            response.body.json = answer.body;
        }
        response.request = request;
        // 201 resolves; 404, 405 and 503 are rejected as BadResponse, still carrying their body,
        // which is where the engine finds texts such as "maintenance".
        if (answer.status >= 200 && answer.status < 300)
            co_return kv::HookOutcome::resolve(std::move(response));
        co_return kv::HookOutcome::reject(
            HttpError(HttpError::Kind::BadResponse, request, QString(), std::move(response)));
    }

    // Every mutation applied, pages empty, bootstrap at "c0", no conflicts, ping answered.
    Answer standard(const HttpRequest& request)
    {
        // Starts as a 200 with an empty object, which is what a path matched by none of the
        // branches gets, /ping among them.
        Answer answer;
        if (request.path.endsWith(u"/sync/push"_s)) {
            Json results = Json::array();
            for (const Json& m : request.json->at("mutations")) {
                Json data = m.at("data");
                // Updates and deletions take a number too, not just creations. The first change
                // pushed in a test gets 100, the next 101, across batches.
                const std::int64_t id = nextId++;
                data["id"] = id;
                Json r = Json::object();
                r["client_mutation_id"] = m.at("client_mutation_id");
                r["status"] = "applied";
                r["id"] = id;
                r["data"] = data;
                results.push_back(r);
            }
            answer.body["results"] = results;
        } else if (request.path.endsWith(u"/sync/pull"_s)) {
            answer.body["changes"] = Json::array();
            // The cursor asked for comes back unchanged, so a standard pull leaves the dossier
            // where it stood. The request must carry `since`; at() throws without it.
            answer.body["cursor"] = request.query.at("since");
            answer.body["has_more"] = false;
        } else if (request.path.endsWith(u"/sync/bootstrap"_s)) {
            answer.body["cursor"] = "c0";
        } else if (request.path.endsWith(u"/sync/conflicts"_s)) {
            // A bare array. Other tests script the same list inside an object under "data", so
            // both forms are met.
            answer.body = Json::array();
        }
        return answer;
    }

    // "POST /companies/A/sync/push", ... of the requests whose path contains `part`.
    QStringList asked(const QString& part = u"/sync/"_s) const
    {
        // Keeps the order of the requests, so comparing the list checks the order of the visits as
        // well as their number.
        QStringList out;
        for (const HttpRequest& r : seen)
            if (r.path.contains(part))
                out << r.method + u' ' + r.path;
        return out;
    }

    // Asked anew for each request and free to change between runs. Tests set it to nullptr to
    // return to the standard answers.
    Script script;
    // Grows over the whole test, the first run after attaching included, so tests clear it before
    // the part they want to look at.
    std::vector<HttpRequest> seen;
    std::int64_t nextId = 100;
};

// Nullopt when the request carries no `since`; a value that is not a string throws.
std::optional<QString> sinceOf(const HttpRequest& request)
{
    const Json* since = kv::json::at(request.query, "since");
    return since ? std::optional<QString>(QString::fromStdString(since->get<std::string>())) : std::nullopt;
}

// Lets a run that is under way or about to start (a resolve schedules one) end: the hub
// must not go while its cache is still writing.
void settle(OfflineHub& hub)
{
    // The first drain lets a scheduled run start, the wait sees it end, and the second drain may
    // start the next one. Looking at syncing() just once would miss a run that was still in the
    // event queue.
    do {
        kvtest::drainEvents();
        kvtest::runUntil([&] { return !hub.engine().syncing(); });
        kvtest::drainEvents();
    } while (hub.engine().syncing());
}

// One store in a temporary folder, one hub and one client per test, with a clock that the test
// moves by hand. The hub is left unattached in SetUp, so a test can queue changes and keep
// dossiers before the first run, or attach first and have that run find nothing.
class SyncEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kv::LocalStoreOptions options;
        options.folder = dir.filePath(u"kestravon_offline"_s);
        options.secrets = &secrets;
        options.now = time.clock();
        auto store = kvtest::run(LocalStore::bootstrap(options));
        // If the store does not open, SetUp ends here with no hub. The test body is then skipped
        // but TearDown still runs, hence its check of `hub`.
        ASSERT_TRUE(store.value && (*store.value)->available());
        // Store and hub read the same clock, and the engine's waits go through the sleeper. No
        // wait passes in real time: a retry or a periodic run comes when the test calls advance().
        hub = std::make_unique<OfflineHub>(*store.value, u"device"_s, kvtest::offlineContracts(),
                                           kv::OfflineTime{time.clock(), time.sleeper()});
        QObject::connect(hub.get(), &OfflineHub::statusChanged, [this](const kv::SyncSnapshot& s) {
            // Counts the change from syncing to not syncing, since a status can be announced more
            // than once in the same state. Snapshots of true, true, false, false make one run.
            // Failed runs count like successful ones.
            if (wasSyncing && !s.syncing)
                ++runsEnded;
            wasSyncing = s.syncing;
        });
        client = std::make_unique<kv::HttpClient>(u"http://service.invalid/v1"_s);
        client->addInterceptor(service);
    }

    void TearDown() override
    {
        // The armed failure belongs to the class and not to one store. Without setting it back to
        // 0, one left over could hit the flush below or a later test.
        LocalStore::failJobForTesting(0);
        if (hub) {
            settle(*hub);
            // Pending writes end before the hub goes and before the temporary folder is removed.
            kvtest::run(hub->store().flush());
        }
        hub.reset();
        // The engine's timers wake, find it gone and end.
        time.advance(1h);
        // After the hub, which was given a reference to the client in attach().
        client.reset();
    }

    SyncEngine& engine() { return hub->engine(); }

    // Attaches the client, which starts the engine and its first full run; waits for that run.
    void attach()
    {
        hub->attach(*client);
        // The count is read after attach() has returned, so this relies on the first run ending in
        // the event loop and not inside attach() itself.
        waitRuns(runsEnded + 1);
    }

    // `n` is the total since SetUp, not a number of further runs: after attach(), waitRuns(2)
    // waits for one more. The assertion leaves just this helper, so a test goes on after a
    // timeout, marked as failed.
    void waitRuns(int n)
    {
        ASSERT_TRUE(kvtest::runUntil([&] { return runsEnded >= n; })) << runsEnded;
    }

    // One awaited run. A run that fails still completes here: its failure shows in lastError() and
    // the log, not in the awaited result. No other run may be under way, as exactly one more end
    // is expected. `all` also takes in the dossiers that are merely kept offline.
    void sync(bool all = true)
    {
        const int before = runsEnded;
        ASSERT_TRUE(kvtest::run(engine().syncNow(all)).done);
        EXPECT_EQ(runsEnded, before + 1);
    }

    // Writes the record that makes a dossier one to pull. With nullopt the record has no cursor,
    // so the engine has to bootstrap the dossier before it can pull it.
    void keepOffline(const QString& token, std::optional<QString> cursor = u"c1"_s)
    {
        Json record = Json::object();
        record["prefetched_at"] = "2026-03-01T00:00:00.000Z";
        if (cursor)
            record["cursor"] = cursor->toStdString();
        hub->writeMeta(hub->companyKey(kv::DossierToken{token}), record);
    }

    // Queues one change as the app would. For a creation the number becomes the temporary id, so
    // -1 gives POST /companies/A/third-parties with tempId -1. Otherwise it is the record's id and
    // ends the path: 1 gives PUT /companies/A/third-parties/1, and -1 names a record whose
    // creation is still queued. With nullopt neither is set. The path says third-parties whatever
    // `resource` is.
    kv::Outbox::Change queue(const QString& company, const QString& id, QString op = u"update"_s,
                             std::optional<qint64> recordId = 1, Json data = parse(R"({"name":"x"})"),
                             QString resource = u"third_parties"_s)
    {
        PendingMutation m;
        m.clientMutationId = id;
        m.operationId = u"op-"_s + id;
        m.userScope = hub->userScope();
        m.company = company;
        m.occurredAt = time.now;
        m.resource = resource;
        m.op = op;
        m.id = op == u"create" ? std::nullopt : recordId;
        m.tempId = op == u"create" ? recordId : std::nullopt;
        m.method = op == u"create" ? u"POST"_s : op == u"delete" ? u"DELETE"_s : u"PUT"_s;
        m.path = u"/companies/%1/third-parties"_s.arg(company);
        if (op != u"create" && recordId)
            m.path += u'/' + QString::number(*recordId);
        m.data = std::move(data);
        auto stored = kvtest::run(hub->outbox().enqueue(std::move(m)));
        EXPECT_TRUE(stored.value) << "not queued";
        // The outbox's own shared change, not a snapshot. Tests read its state after a run through
        // this pointer, and some set its status through it and save it.
        return stored.value ? *stored.value : nullptr;
    }

    // A creation handed to the service once: later edits of it queue as changes of their own.
    kv::Outbox::Change queueSentCreation(const QString& company, const QString& id, qint64 tempId)
    {
        auto created = queue(company, id, u"create"_s, tempId);
        EXPECT_TRUE(kvtest::run(hub->outbox().markSent({created})).done);
        return created;
    }

    QStringList outboxIds() const
    {
        QStringList ids;
        for (const auto& c : hub->outbox().all())
            ids << c->clientMutationId;
        return ids;
    }

    QTemporaryDir dir;
    // The store is given this object's address, so it is declared before `hub` and outlives it.
    kvtest::MemorySecretStore secrets;
    kvtest::ManualTime time;
    std::shared_ptr<ScriptedService> service = std::make_shared<ScriptedService>();
    std::unique_ptr<kv::HttpClient> client;
    std::unique_ptr<OfflineHub> hub;
    // Fed by the status handler in SetUp and compared by waitRuns() and sync().
    int runsEnded = 0;
    bool wasSyncing = false;
};

// ---- runs

TEST_F(SyncEngineTest, AFullRunVisitsPushedDossiersFirstThenTheOpenOneThenEveryOfflineOne)
{
    for (const char* token : {"A", "B", "C", "D"})
        keepOffline(QString::fromLatin1(token));
    // B is queued before A and is expected first: pushed dossiers follow the order of their
    // changes, not their names or the order of keepOffline().
    queue(u"B"_s, u"b1"_s);
    queue(u"A"_s, u"a1"_s);
    engine().setActiveCompany(kv::DossierToken{u"C"_s});
    attach();
    EXPECT_EQ(service->asked(), (QStringList{u"POST /companies/B/sync/push"_s, u"GET /companies/B/sync/pull"_s,
                                             u"POST /companies/A/sync/push"_s, u"GET /companies/A/sync/pull"_s,
                                             u"GET /companies/C/sync/pull"_s, u"GET /companies/D/sync/pull"_s}));
    EXPECT_TRUE(hub->outbox().all().empty());
    // The manual clock stands still during a run, so the times can be compared exactly.
    EXPECT_EQ(engine().lastSyncAt(), time.now);

    // The periodic run, 300 s later, leaves out the dossiers that are only kept offline.
    service->seen.clear();
    queue(u"B"_s, u"b2"_s);
    queue(u"A"_s, u"a2"_s);
    time.advance(300s);
    // The first run was the one from attach(), the second is the periodic one.
    waitRuns(2);
    EXPECT_EQ(service->asked(), (QStringList{u"POST /companies/B/sync/push"_s, u"GET /companies/B/sync/pull"_s,
                                             u"POST /companies/A/sync/push"_s, u"GET /companies/A/sync/pull"_s,
                                             u"GET /companies/C/sync/pull"_s}));
}

TEST_F(SyncEngineTest, WithNothingToVisitARunStillRecordsItsTime)
{
    // No change is queued, no dossier has a record and none is open, so the run has nowhere to go.
    attach();
    EXPECT_TRUE(service->seen.empty());
    ASSERT_TRUE(engine().lastSyncAt());
    // No session user was set, hence the scope `anon` in the key. The clock has not moved, so the
    // text is its starting moment.
    EXPECT_EQ(hub->readMeta(u"last_sync_at|anon"_s), Json("2026-03-02T09:00:00.000Z"));
    EXPECT_TRUE(engine().log().empty()); // nothing pushed or pulled: no line
}

TEST_F(SyncEngineTest, RequestsDuringARunAddUpToOneFullRun)
{
    keepOffline(u"A"_s);
    attach();
    auto gate = std::make_shared<kv::Gate>();
    service->script = [&](const HttpRequest& r) -> std::optional<Answer> {
        // Holds back pulls while the gate is closed. Once it is open the standard answers apply,
        // so the added run is not held.
        if (!gate->isOpen() && r.path.endsWith(u"/sync/pull"_s)) {
            Answer held = service->standard(r);
            held.hold = gate;
            return held;
        }
        return std::nullopt;
    };
    engine().setActiveCompany(kv::DossierToken{u"A"_s});
    // D is neither open nor changed, so just a full run visits it. Its pull in the final list is
    // what tells the added run from a short one.
    keepOffline(u"D"_s);
    service->seen.clear();
    // Launched and not awaited: this run cannot end before the gate opens further down.
    kv::launch(engine().syncNow(false), u"test"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return !service->seen.empty(); }));
    // These return although the first run is still held: each leaves a request behind and does not
    // wait. That `seen` stays at one shows that none of them started a run alongside.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(kvtest::run(engine().syncNow(false)).done);
    EXPECT_EQ(service->seen.size(), 1u);
    gate->open();
    // Three in all: the run from attach(), the held one and the one added for the three requests.
    waitRuns(3);
    // Gives a wrongly scheduled fourth run the chance to start before the count is checked.
    kvtest::drainEvents();
    EXPECT_EQ(runsEnded, 3);
    // The second run is a full one, whatever the requests during the first asked for.
    EXPECT_EQ(service->asked(), (QStringList{u"GET /companies/A/sync/pull"_s, u"GET /companies/A/sync/pull"_s,
                                             u"GET /companies/D/sync/pull"_s}));
}

TEST_F(SyncEngineTest, FailedRunsWaitLongerEachTimeUntilOneSucceeds)
{
    keepOffline(u"A"_s);
    attach();
    bool failing = true;
    service->script = [&](const HttpRequest& r) -> std::optional<Answer> {
        if (failing && r.path.endsWith(u"/sync/pull"_s))
            return Answer{503, parse(R"({"message":"maintenance"})")};
        return std::nullopt;
    };
    std::vector<qint64> waits;
    // Seven failures for six different delays: the last one shows that the wait stays at 300 s and
    // grows no further.
    for (int i = 0; i < 7; ++i) {
        sync();
        // `asked` keeps the delays requested from the sleeper. After a failed run the newest one
        // is that of its retry.
        waits.push_back(std::chrono::duration_cast<std::chrono::seconds>(time.asked.back()).count());
    }
    EXPECT_EQ(waits, (std::vector<qint64>{5, 15, 30, 60, 120, 300, 300}));
    EXPECT_EQ(engine().lastError(), u"maintenance"_s);
    const std::vector<SyncLogEntry> log = engine().log();
    ASSERT_FALSE(log.empty());
    // The newest line comes first. It has no dossier, because it stands for the failed run as a
    // whole.
    EXPECT_FALSE(log.front().company);
    EXPECT_EQ(log.front().error, u"maintenance"_s);

    failing = false;
    sync();
    EXPECT_FALSE(engine().lastError());
    failing = true;
    sync();
    // The success in between put the ladder back to its first step; without it this wait would be
    // 300 s again.
    EXPECT_EQ(time.asked.back(), 5s);

    // The pending retry fires after its delay and runs again.
    const std::size_t before = service->seen.size();
    const int runs = runsEnded;
    // One second short of the 5 s, so nothing may go out yet. The next second completes the delay.
    time.advance(4s);
    EXPECT_EQ(service->seen.size(), before);
    time.advance(1s);
    waitRuns(runs + 1);
    EXPECT_GT(service->seen.size(), before);
}

// What the engine was waiting for when the session ended.
enum class Waiting { retry, probes, runUnderWay };

class SyncEngineSuspendTest : public SyncEngineTest, public ::testing::WithParamInterface<Waiting> {};

// Signed out, the engine rests whatever it was waiting for: a retry of a failed run, the
// probes of an unreachable service, a run under way (which the service then refuses). Nothing
// goes out for as long as it rests, and the next session starts it again with a run of its own
// and its periodic schedule.
TEST_P(SyncEngineSuspendTest, NothingGoesOutUntilResumed)
{
    const Waiting waiting = GetParam();
    keepOffline(u"A"_s);
    attach();
    auto hold = std::make_shared<kv::Gate>();
    service->script = [&](const HttpRequest& r) -> std::optional<Answer> {
        // In this case each request gets a 503, so the probe finds the service unreachable. The
        // other two cases refuse just the pulls, with a 401.
        if (waiting == Waiting::probes)
            return Answer{503};
        if (!r.path.endsWith(u"/sync/pull"_s))
            return std::nullopt;
        Answer refused{401, parse(R"({"message":"Unauthenticated."})")};
        // Held just for the run under way. For the retry case the refusal has to come at once, or
        // sync() would never return.
        if (waiting == Waiting::runUnderWay)
            refused.hold = hold;
        return refused;
    };
    switch (waiting) {
    case Waiting::retry:
        sync();
        ASSERT_EQ(time.asked.back(), 5s) << "no retry waits";
        break;
    case Waiting::probes:
        kvtest::run(engine().probe());
        ASSERT_FALSE(engine().online());
        break;
    case Waiting::runUnderWay:
        kv::launch(engine().syncNow(true), u"run"_s);
        // Suspending before the pull is out would test a run that has not begun, so wait until the
        // request is seen.
        ASSERT_TRUE(kvtest::runUntil([&] { return !service->asked(u"/sync/pull"_s).isEmpty(); }));
        break;
    }
    // Before the gate opens: the held 401 must reach an engine that is already at rest. The other
    // way round, the refusal would be handled as that of a running engine.
    engine().suspend();
    hold->open();
    // The run that was held has to end first; otherwise its last steps would fall into the stretch
    // where nothing may happen.
    settle(*hub);
    const std::size_t logLines = engine().log().size();
    service->seen.clear();
    // Longer than any wait seen in these tests, 300 s for the periodic run and the last retry and
    // 20 s for a probe, so a timer still alive would show itself.
    time.advance(30min);
    // Asking outright must send nothing either, not just the engine's own timers.
    kvtest::run(engine().syncNow(true));
    kvtest::run(engine().probe());
    kvtest::drainEvents();
    EXPECT_TRUE(service->seen.empty()) << service->asked(u"/"_s).join(u", "_s).toStdString();
    EXPECT_EQ(engine().log().size(), logLines) << "a refused run was logged after the session ended";

    service->script = nullptr;
    const int runs = runsEnded;
    engine().resume();
    if (waiting == Waiting::probes)
        time.advance(20s); // the next probe finds the service
    waitRuns(runs + 1);
    EXPECT_TRUE(engine().online());
    EXPECT_FALSE(service->asked(u"/sync/pull"_s).isEmpty()) << "no run after resuming";
    // Counting starts from an idle engine. Otherwise the end of a run still under way could be
    // taken for the periodic one.
    settle(*hub);
    const int resumed = runsEnded;
    time.advance(300s);
    waitRuns(resumed + 1); // the periodic run is back on its schedule
}

INSTANTIATE_TEST_SUITE_P(Waiting, SyncEngineSuspendTest,
                         ::testing::Values(Waiting::retry, Waiting::probes, Waiting::runUnderWay));

TEST_F(SyncEngineTest, TheLogKeepsTheFiftyNewestLines)
{
    keepOffline(u"A"_s);
    attach();
    service->script = [&](const HttpRequest& r) -> std::optional<Answer> {
        if (r.path.endsWith(u"/sync/pull"_s))
            return Answer{500};
        return std::nullopt;
    };
    // Each failed run writes at least one line, so 55 of them go past the limit by five or more.
    for (int i = 0; i < 55; ++i)
        sync();
    const std::vector<SyncLogEntry> log = engine().log();
    EXPECT_EQ(log.size(), 50u);
    // The stored copy is trimmed as well as the one in memory.
    EXPECT_EQ(hub->readMeta(u"sync_log|anon"_s)->size(), 50u);
}

TEST(SyncLogEntry, ReadsWhatItWroteAndToleratesDamage)
{
    // Passed to fromJson as the time to use when the stored one cannot be read.
    const QDateTime now(QDate(2026, 1, 2), QTime(3, 4), Qt::UTC);
    SyncLogEntry line;
    // 10 milliseconds on purpose: they must be written as .010, padded to three digits.
    line.at = QDateTime(QDate(2025, 5, 6), QTime(7, 8, 9, 10), Qt::UTC);
    line.company = u"AB"_s;
    line.pushed = 3;
    line.applied = 2;
    line.conflicts = 1;
    line.pulled = 9;
    const SyncLogEntry back = SyncLogEntry::fromJson(line.toJson(), now);
    EXPECT_EQ(back.at, line.at);
    EXPECT_EQ(back.company, line.company);
    EXPECT_EQ(back.pushed, 3);
    EXPECT_EQ(back.pulled, 9);
    EXPECT_FALSE(back.error);
    // Compared as text, which pins the order of the members and shows that a missing error is
    // written as null and not left out.
    EXPECT_EQ(line.toJson().dump(), R"({"at":"2025-05-06T07:08:09.010Z","company":"AB","pushed":3,"applied":2,)"
                                    R"("conflicts":1,"rejected":0,"pulled":9,"error":null})");

    // Each member is damaged in its own way: an unreadable time becomes `now`, a dossier that is
    // no string becomes none, "7" reads as 7, 2.9 is cut to 2, and the missing counts become 0.
    const SyncLogEntry damaged =
        SyncLogEntry::fromJson(parse(R"({"at":"yesterday","company":5,"pushed":"7","applied":2.9,"error":"x"})"), now);
    EXPECT_EQ(damaged.at, now);
    EXPECT_FALSE(damaged.company);
    EXPECT_EQ(damaged.pushed, 7);
    EXPECT_EQ(damaged.applied, 2);
    EXPECT_EQ(damaged.rejected, 0);
    EXPECT_EQ(damaged.error, u"x"_s);
}

// ---- push

TEST_F(SyncEngineTest, EntriesMissingFromThePushAnswerGainAnAttemptAndABatchWithoutAnswerEndsThePush)
{
    // Attached while the outbox is empty, so the first run sends nothing. The first request seen
    // is then the push under test.
    attach();
    queue(u"A"_s, u"a1"_s);
    queue(u"A"_s, u"a2"_s, u"update"_s, 2);
    queue(u"A"_s, u"a3"_s, u"update"_s, 3);
    int pushes = 0;
    int unmarkedWhenPosted = 0;
    service->script = [&](const HttpRequest& r) -> std::optional<Answer> {
        if (!r.path.endsWith(u"/sync/push"_s))
            return std::nullopt;
        ++pushes;
        // Each change is marked as handed over on disk before the service sees it.
        for (const kv::OutboxRow& row : hub->store().readOutboxRows())
            unmarkedWhenPosted += row.sent ? 0 : 1;
        Json results = Json::array();
        // The first answer settles a1 and leaves out a2 and a3, so those two are sent again. The
        // second answer names neither, and the push ends there and does not loop.
        if (pushes == 1)
            results.push_back(parse(R"({"client_mutation_id":"a1","status":"applied","id":1})"));
        // An entry that is not an object has to be passed over without spoiling the ones beside
        // it.
        results.push_back(parse(R"("not an object")"));
        Json body = Json::object();
        body["results"] = results;
        return Answer{200, body};
    };
    sync();
    EXPECT_EQ(pushes, 2);
    EXPECT_EQ(unmarkedWhenPosted, 0);
    EXPECT_EQ(outboxIds(), (QStringList{u"a2"_s, u"a3"_s}));
    for (const auto& c : hub->outbox().all()) {
        // One attempt for each of the two answers that left the change out.
        EXPECT_EQ(c->attempts, 2);
        EXPECT_TRUE(c->isPending());
        EXPECT_TRUE(c->sent);
    }
    ASSERT_FALSE(engine().log().empty());
    const SyncLogEntry line = engine().log().front();
    // Three changes in the first batch and two in the second: 3 + 2 = 5.
    EXPECT_EQ(line.pushed, 5); // an entry sent twice counts twice
    EXPECT_EQ(line.applied, 1);
    // What the push carried.
    const HttpRequest& first = service->seen.front();
    EXPECT_TRUE(first.extra.offlineBypass);
    EXPECT_EQ(first.receiveTimeout, std::chrono::milliseconds(120s));
    EXPECT_EQ(first.json->at("device"),
              parse(R"({"id":"device","name":")" + hub->deviceName().toStdString() + R"(","platform":"macos"})"));
    EXPECT_EQ(first.json->at("mutations").size(), 3u);
}

TEST_F(SyncEngineTest, WithoutAPushEndpointEachChangeIsReplayedAndSettledByItsAnswer)
{
    attach();
    queue(u"A"_s, u"c409"_s);
    queue(u"A"_s, u"c422"_s, u"update"_s, 2);
    queue(u"A"_s, u"cdel"_s, u"delete"_s, 3, Json::object());
    // Queued last, since its 401 ends the run: a change behind it would not be replayed.
    queue(u"A"_s, u"c401"_s, u"update"_s, 4);
    service->script = [&](const HttpRequest& r) -> std::optional<Answer> {
        // A 404 on the push itself means that there is no such endpoint, and the engine turns to
        // sending each change as its own request.
        if (r.path.endsWith(u"/sync/push"_s))
            return Answer{404};
        if (r.extra.clientMutationId == u"c409"_s)
            return Answer{409, parse(R"({"conflict":{"id":7,"server_data":{"name":"S"}}})")};
        if (r.extra.clientMutationId == u"c422"_s)
            return Answer{422, parse(R"({"errors":{"name":["is required","is too short"],"code":"taken"}})")};
        if (r.extra.clientMutationId == u"c401"_s)
            return Answer{401, parse(R"({"message":"signed out"})")};
        return std::nullopt;
    };
    sync();
    // The refused push and then one request per change. So index 1 is c409 and index 3 is the
    // deletion.
    ASSERT_EQ(service->seen.size(), 5u);
    const HttpRequest& replayed = service->seen[1];
    EXPECT_EQ(replayed.method + u' ' + replayed.path, u"PUT /companies/A/third-parties/1"_s);
    EXPECT_EQ(replayed.headers.value(u"X-Operation-Id"_s), u"op-c409"_s);
    EXPECT_TRUE(replayed.extra.offlineBypass);
    EXPECT_EQ(replayed.json, parse(R"({"name":"x"})"));
    EXPECT_EQ(service->seen[3].method, u"DELETE"_s);
    // A deletion is sent without a body, although the queued change holds an empty object.
    EXPECT_FALSE(service->seen[3].json);

    const auto conflict = hub->outbox().byId(u"c409"_s);
    ASSERT_TRUE(conflict);
    EXPECT_TRUE(conflict->isConflict());
    // What is kept is the inner `conflict` object, not the whole body of the 409.
    EXPECT_EQ(conflict->conflict, parse(R"({"id":7,"server_data":{"name":"S"}})"));
    const auto rejected = hub->outbox().byId(u"c422"_s);
    ASSERT_TRUE(rejected);
    EXPECT_TRUE(rejected->isRejected());
    // The texts of all fields, one per line in the order of the answer. A list and a single string
    // are both read: two lines from `name`, one from `code`.
    EXPECT_EQ(rejected->error, u"is required\nis too short\ntaken"_s);
    EXPECT_FALSE(hub->outbox().byId(u"cdel"_s));
    // 401 ends the run: the change stays queued, the run is logged as failed and retried.
    ASSERT_TRUE(hub->outbox().byId(u"c401"_s));
    EXPECT_TRUE(hub->outbox().byId(u"c401"_s)->isPending());
    EXPECT_EQ(engine().lastError(), u"signed out"_s);
    // The first step of the retry ladder.
    EXPECT_EQ(time.asked.back(), 5s);
}

TEST_F(SyncEngineTest, ACreatedRecordsIdReachesItsDependantsBeforeTheyAreSent)
{
    attach();
    // Marked as sent so that the edit below stays a change of its own. It names the record by the
    // temporary id -1 and cannot go out before the creation has its real one.
    queueSentCreation(u"A"_s, u"create"_s, -1);
    queue(u"A"_s, u"edit"_s, u"update"_s, -1, parse(R"({"name":"y"})"));
    // The same pair of changes twice: first through the push endpoint with the standard answers,
    // then with that endpoint refused so that each change is replayed.
    for (const bool replaying : {false, true}) {
        SCOPED_TRACE(replaying ? "replayed" : "pushed");
        if (replaying) {
            // Leaves just the second pass in the list checked at the end. A replayed request has
            // third-parties in its path, a push does not.
            service->seen.clear();
            queueSentCreation(u"A"_s, u"create2"_s, -2);
            queue(u"A"_s, u"edit2"_s, u"update"_s, -2, parse(R"({"name":"z"})"));
            service->script = [&](const HttpRequest& r) -> std::optional<Answer> {
                if (r.path.endsWith(u"/sync/push"_s))
                    return Answer{405};
                // The real id comes with the answer to the creation. The dependant's path has to
                // change from -2 to 555 before it is replayed.
                if (r.method == u"POST"_s && r.path == u"/companies/A/third-parties"_s)
                    return Answer{201, parse(R"({"id":555,"name":"x"})")};
                return std::nullopt;
            };
        }
        sync();
        EXPECT_TRUE(hub->outbox().all().empty());
    }
    // Pushed: the second batch names the real id.
    // Replayed: the later batch is replayed too, on the real id's path.
    EXPECT_EQ(service->asked(u"third-parties"_s),
              (QStringList{u"POST /companies/A/third-parties"_s, u"PUT /companies/A/third-parties/555"_s}));
}

TEST_F(SyncEngineTest, APushedDependantCarriesTheRealId)
{
    attach();
    queueSentCreation(u"A"_s, u"create"_s, -1);
    queue(u"A"_s, u"edit"_s, u"update"_s, -1, parse(R"({"name":"y"})"));
    sync();
    const QStringList pushes = service->asked(u"/sync/push"_s);
    // Two batches for two changes: the dependant is held back until the creation is answered.
    ASSERT_EQ(pushes.size(), 2);
    // A has no record, so no pull comes between the pushes and index 1 is the second batch.
    const Json& second = service->seen[1].json->at("mutations").at(0);
    EXPECT_EQ(second.at("client_mutation_id"), "edit");
    // The first number the scripted service hands out, given to the creation in the first batch.
    EXPECT_EQ(second.at("id"), 100);
}

TEST_F(SyncEngineTest, AcceptedChangesReachTheCacheAndSettingsKeepTheDossiersId)
{
    keepOffline(u"A"_s);
    attach();
    kv::OfflineCache& cache = hub->cache();
    ASSERT_TRUE(kvtest::run(cache.put(u"/companies/A"_s, {}, parse(R"({"id":12,"name":"Old"})"))).done);
    ASSERT_TRUE(kvtest::run(cache.put(u"/companies/A/third-parties"_s, {},
                                      parse(R"({"data":[{"id":1,"name":"x","version":1}],"total":1})")))
                    .done);
    // Settings name no record, so this change has neither an id nor a temporary one.
    queue(u"A"_s, u"settings"_s, u"update"_s, std::nullopt, parse(R"({"name":"New"})"), u"company_settings"_s);
    queue(u"A"_s, u"edit"_s, u"update"_s, 1, parse(R"({"name":"y"})"));
    service->script = [&](const HttpRequest& r) -> std::optional<Answer> {
        if (!r.path.endsWith(u"/sync/push"_s))
            return std::nullopt;
        // The settings answer brings an id of its own, 5, and the edit comes back as `duplicate`,
        // which is settled like `applied`. The version stands beside `data`, not in it.
        return Answer{200, parse(R"({"results":[
            {"client_mutation_id":"settings","status":"applied","id":5,"data":{"name":"New"}},
            {"client_mutation_id":"edit","status":"duplicate","id":1,"data":{"name":"y"},"version":4}]})")};
    };
    sync();
    auto company = kvtest::run(cache.exact(u"/companies/A"_s, {}));
    ASSERT_TRUE(company.value && *company.value);
    // The name is taken over but the id stays 12: the 5 from the answer must not replace the
    // dossier's own.
    EXPECT_EQ((*company.value)->body, parse(R"({"id":12,"name":"New"})"));
    auto list = kvtest::run(cache.exact(u"/companies/A/third-parties"_s, {}));
    ASSERT_TRUE(list.value && *list.value);
    const Json& item = (*list.value)->body.at("data").at(0);
    EXPECT_EQ(item.at("id"), 1);
    EXPECT_EQ(item.at("name"), "y");
    // Taken from the result's `version` and written into the cached item, which had 1.
    EXPECT_EQ(item.at("version"), 4);
    // Answers stored before the changes are no longer clean.
    EXPECT_FALSE(cache.isClean(u"/companies/A/third-parties"_s, time.now.addSecs(-1)));
}

// ---- pull

TEST_F(SyncEngineTest, ADossierIsPulledOnlyOnceItHasARecordAndFirstGetsACursor)
{
    attach();
    queue(u"A"_s, u"a1"_s); // pushed, never pulled: no record
    keepOffline(u"B"_s, std::nullopt);
    engine().setActiveCompany(kv::DossierToken{u"B"_s});
    sync();
    // B gets its cursor in this run and no pull. The pull starts from that cursor in the next run.
    EXPECT_EQ(service->asked(), (QStringList{u"POST /companies/A/sync/push"_s, u"GET /companies/B/sync/bootstrap"_s}));
    EXPECT_EQ(hub->companyMeta(kv::DossierToken{u"B"_s}).at("cursor"), "c0");
    service->seen.clear();
    sync();
    ASSERT_EQ(service->asked(), (QStringList{u"GET /companies/B/sync/pull"_s}));
    EXPECT_EQ(sinceOf(service->seen[0]), u"c0"_s);
    // The size of a page asked for.
    EXPECT_EQ(service->seen[0].query.at("limit"), 500);
}

TEST_F(SyncEngineTest, PulledChangesReachTheCacheAndThePullStopsAfterAHundredPages)
{
    keepOffline(u"A"_s);
    attach();
    kv::OfflineCache& cache = hub->cache();
    ASSERT_TRUE(kvtest::run(cache.put(u"/companies/A/accounts"_s, {},
                                      parse(R"({"data":[{"id":1,"name":"a"},{"id":2,"name":"b"}],"total":2})")))
                    .done);
    int pages = 0;
    service->script = [&](const HttpRequest& r) -> std::optional<Answer> {
        if (!r.path.endsWith(u"/sync/pull"_s))
            return std::nullopt;
        ++pages;
        Json body = Json::object();
        // The id arrives as the text "1" and has to find the cached item with the number 1. The 7
        // is no change at all and must be skipped.
        body["changes"] = pages == 1 ? parse(R"([{"resource":"accounts","id":"1","op":"update",
                                                  "data":{"name":"A1"},"version":3},
                                                 {"resource":"accounts","id":2,"op":"delete"}, 7])")
                                     : Json::array();
        body["cursor"] = "p" + std::to_string(pages);
        // Never says that it is done, so nothing but the engine's own limit ends the pull.
        body["has_more"] = true;
        return Answer{200, body};
    };
    sync();
    EXPECT_EQ(pages, 100);
    EXPECT_EQ(hub->companyMeta(kv::DossierToken{u"A"_s}).at("cursor"), "p100");
    // The update and the deletion; the 7 is not counted.
    EXPECT_EQ(engine().log().front().pulled, 2);
    auto list = kvtest::run(cache.exact(u"/companies/A/accounts"_s, {}));
    ASSERT_TRUE(list.value && *list.value);
    // The update is merged into item 1 together with its version; the deletion takes item 2 out
    // and lowers the total from 2 to 1.
    EXPECT_EQ((*list.value)->body, parse(R"({"data":[{"id":1,"name":"A1","version":3}],"total":1})"));
    service->seen.clear();
    sync();
    // The pull goes on from the last page stored, so stopping at the limit loses nothing.
    EXPECT_EQ(sinceOf(service->seen.front()), u"p100"_s);
}

// Pages and push answers come as text: what reaches the cache and the outbox is each value as
// the tree of that text holds it, whether the text reads in place (dossier A) or, repeating a
// member, through the tree (B): big and negative integers exact, 3 apart from 3.0, -0.0 and
// escapes kept, nulls kept, members in their order.
TEST_F(SyncEngineTest, HardValuesOfAnswersReadFromTheirTextsReachTheCacheAndTheOutboxAsTheTreesHoldThem)
{
    struct Case {
        QString dossier;
        std::string value; // the record as the service writes it
        std::string kept;  // its members as the cache and the outbox keep them
    };
    const Case cases[] = {
        {u"A"_s,
         R"({"s":"caf\u00e9 \"q\" \\ \n","big":18446744073709551615,"neg":-9223372036854775808,"n":3,"f":3.0,"z":null,"e":1e300})",
         R"("s":"café \"q\" \\ \n","big":18446744073709551615,"neg":-9223372036854775808,"n":3,"f":3.0,"z":null,"e":1e+300)"},
        {u"B"_s, R"({"s":"caf\u00e9","n":3,"x":-0.0,"r":1,"r":2,"f":3.0})", R"("s":"café","n":3,"x":-0.0,"r":2,"f":3.0)"},
    };
    attach();
    for (const Case& c : cases) {
        keepOffline(c.dossier);
        // Two bare records: the pull fills record 1 at version 3, the applied change fills record
        // 2 at version 7. Each way into the cache is thus seen by itself.
        ASSERT_TRUE(kvtest::run(hub->cache().put(u"/companies/%1/accounts"_s.arg(c.dossier), {},
                                                 parse(R"({"data":[{"id":1},{"id":2}],"total":2})")))
                        .done);
        // One change for each verdict that the scripted push gives, named after it so that the
        // answers can refer to it.
        for (const char* outcome : {"applied", "conflict", "rejected"})
            queue(c.dossier, c.dossier + u'-' + QString::fromLatin1(outcome), u"update"_s, 2, parse(R"({"name":"x"})"),
                  u"accounts"_s);
    }
    service->script = [&](const HttpRequest& r) -> std::optional<Answer> {
        const Case& c = r.path.startsWith(u"/companies/A/"_s) ? cases[0] : cases[1];
        const std::string id = c.dossier.toStdString();
        if (r.path.endsWith(u"/sync/push"_s))
            return Answer::ofText(200, R"({"results":[
                {"client_mutation_id":")" + id + R"(-applied","status":"applied","id":2,"data":)" + c.value + R"(,"version":7},
                {"client_mutation_id":")" + id + R"(-conflict","status":"conflict","conflict":{"id":9,"server_data":)" + c.value + R"(}},
                {"client_mutation_id":")" + id + R"(-rejected","status":"rejected","errors":{"s":["caf\u00e9 \"q\""],"n":3.0}}]})");
        if (r.path.endsWith(u"/sync/pull"_s))
            return Answer::ofText(200, R"({"changes":[{"resource":"accounts","id":"1","op":"update","data":)" + c.value
                                           + R"(,"version":3}],"cursor":"p1","has_more":false})");
        if (r.path.endsWith(u"/sync/conflicts"_s))
            return Answer::ofText(200, R"({"data":[{"id":9,"resource":"accounts","subject_id":"2","client_mutation_id":")"
                                           + id + R"(-conflict","server_data":)" + c.value
                                           + R"(,"client_data":{"n":3.0,"s":null},"fields":[{"field":"n","server":3,"client":3.0},"s"]}]})");
        return std::nullopt;
    };
    sync();
    // The service's conflicts, listed after the push: one each, its data and fields as their trees.
    ASSERT_EQ(engine().conflicts().size(), 2u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const kv::DossierToken token{c.dossier};
        EXPECT_EQ(hub->companyMeta(token).at("cursor"), "p1");
        auto list = kvtest::run(hub->cache().exact(u"/companies/%1/accounts"_s.arg(c.dossier), {}));
        ASSERT_TRUE(list.value && *list.value);
        // Compared as text and not as trees, since a comparison of trees would take 3 and 3.0 for
        // equal and would hide a changed number.
        EXPECT_EQ(kv::dumpJson((*list.value)->body), R"({"data":[{"id":1,)" + c.kept + R"(,"version":3},{"id":2,)"
                                                          + c.kept + R"(,"version":7}],"total":2})");
        const auto conflict = hub->outbox().byId(c.dossier + u"-conflict"_s);
        ASSERT_TRUE(conflict && conflict->conflict);
        EXPECT_EQ(kv::dumpJson(*conflict->conflict), R"({"id":9,"server_data":{)" + c.kept + "}}");
        const auto rejected = hub->outbox().byId(c.dossier + u"-rejected"_s);
        ASSERT_TRUE(rejected);
        // An error that is no string is written as JSON, so the number keeps its 3.0.
        EXPECT_EQ(rejected->error, u"café \"q\"\n3.0"_s);
        const auto listed = std::find_if(engine().conflicts().begin(), engine().conflicts().end(),
                                         [&](const SyncConflict& s) { return s.company == token; });
        ASSERT_NE(listed, engine().conflicts().end());
        EXPECT_EQ(listed->conflictId, 9);
        // The service sent the id as the text "2".
        EXPECT_EQ(listed->subjectId, 2);
        EXPECT_EQ(kv::dumpJson(listed->serverData), "{" + c.kept + "}");
        std::vector<std::string> fields;
        for (const kv::ConflictField& f : listed->fields)
            fields.push_back(f.field.toStdString() + ": " + kv::dumpJson(f.server) + " / " + kv::dumpJson(f.client));
        // `n` brings its own two values with it. `s` is just a name, so its values are looked up
        // in server_data and client_data, where the second is null.
        EXPECT_EQ(fields, (std::vector<std::string>{"n: 3 / 3.0", "s: " + kv::dumpJson(parse(c.value).at("s")) + " / null"}));
    }
}

TEST_F(SyncEngineTest, AFullResyncEmptiesTheDossiersCacheAndAsksForANewDownload)
{
    keepOffline(u"A"_s);
    attach();
    kv::OfflineCache& cache = hub->cache();
    ASSERT_TRUE(kvtest::run(cache.put(u"/companies/A/accounts"_s, {}, parse(R"({"data":[]})"))).done);
    service->script = [&](const HttpRequest& r) -> std::optional<Answer> {
        if (r.path.endsWith(u"/sync/pull"_s))
            return Answer{200, parse(R"({"full_resync":true,"cursor":"fresh","changes":[]})")};
        return std::nullopt;
    };
    sync();
    auto cached = kvtest::run(cache.exact(u"/companies/A/accounts"_s, {}));
    // Neither an error nor an empty body but no entry at all: the cached list is gone.
    EXPECT_FALSE(cached.value && *cached.value);
    const Json record = hub->companyMeta(kv::DossierToken{u"A"_s});
    // The new cursor is kept although the cache was emptied. The cleared download time below marks
    // the dossier as not downloaded, which keepOffline() had set.
    EXPECT_EQ(record.at("cursor"), "fresh");
    EXPECT_EQ(record.at("needs_prefetch"), true);
    EXPECT_TRUE(record.at("prefetched_at").is_null());
    EXPECT_FALSE(hub->prefetchedAt(kv::DossierToken{u"A"_s}));
}

TEST_F(SyncEngineTest, AForbiddenOrUnknownPullIsSkippedQuietly)
{
    keepOffline(u"A"_s);
    keepOffline(u"B"_s, std::nullopt);
    attach();
    // These statuses leave the run successful, while a 401 or a 503 elsewhere in these tests makes
    // it fail.
    for (const int status : {403, 404, 405}) {
        service->script = [&](const HttpRequest& r) -> std::optional<Answer> {
            if (r.path.contains(u"/sync/"_s))
                return Answer{status};
            return std::nullopt;
        };
        sync();
        EXPECT_FALSE(engine().lastError()) << status;
    }
}

// ---- a failing store

TEST_F(SyncEngineTest, APageWhoseCommitFailsLeavesTheCursorWhereItWas)
{
    keepOffline(u"A"_s);
    attach();
    service->script = [&](const HttpRequest& r) -> std::optional<Answer> {
        if (!r.path.endsWith(u"/sync/pull"_s))
            return std::nullopt;
        // Armed while the answer is given. Set earlier, it could hit some other store job of the
        // run.
        LocalStore::failJobForTesting(1); // the page's commit, the next store job
        return Answer{200, parse(R"({"changes":[],"cursor":"c2","has_more":false})")};
    };
    sync();
    EXPECT_TRUE(engine().lastError());
    // Still the cursor from keepOffline(). Had it moved to c2 without the page being stored, the
    // changes of that page would never be asked for again.
    EXPECT_EQ(hub->companyMeta(kv::DossierToken{u"A"_s}).at("cursor"), "c1");
    service->script = nullptr;
    service->seen.clear();
    sync();
    // The next run asks for the same page once more.
    EXPECT_EQ(sinceOf(service->seen.front()), u"c1"_s);
}

TEST_F(SyncEngineTest, APulledCursorLandsInTheRecordAsItStandsWhenThePageIsStored)
{
    keepOffline(u"A"_s);
    attach();
    bool prefetched = false;
    service->script = [&](const HttpRequest& r) -> std::optional<Answer> {
        if (!r.path.endsWith(u"/sync/pull"_s))
            return std::nullopt;
        // A download of the dossier ends while the page is stored: its last answer holds the
        // cache's turn, then it records its time in the dossier's record.
        kv::launch(
            [this, &prefetched]() -> QCoro::Task<void> {
                co_await hub->cache().upsert(kv::DossierToken{u"A"_s}, u"accounts"_s, parse(R"({"id":5})"));
                Json fields = Json::object();
                fields["prefetched_at"] = "2026-03-02T09:00:00.000Z";
                co_await hub->saveCompanyMeta(kv::DossierToken{u"A"_s}, std::move(fields));
                prefetched = true;
            },
            u"download"_s);
        return Answer{200, parse(R"({"changes":[{"resource":"accounts","id":1,"op":"update","data":{"name":"x"}}],
                                     "cursor":"c2","has_more":false})")};
    };
    sync();
    // The download writes to a local variable of this test through a reference, so it has to end
    // before the test does.
    ASSERT_TRUE(kvtest::runUntil([&] { return prefetched; }));
    kvtest::run(hub->store().flush());
    const Json record = hub->companyMeta(kv::DossierToken{u"A"_s});
    // Both writers must find their value here. If the pull wrote back the record as it was when
    // the page was asked for, the download's time would be lost; the other way round, the cursor
    // would be.
    EXPECT_EQ(record.at("cursor"), "c2");
    EXPECT_EQ(record.at("prefetched_at"), "2026-03-02T09:00:00.000Z");
}

TEST_F(SyncEngineTest, AnAcceptedCreationWhoseCommitFailsStaysQueuedWithItsDependants)
{
    attach();
    queueSentCreation(u"A"_s, u"create"_s, -1);
    queue(u"A"_s, u"edit"_s, u"update"_s, -1, parse(R"({"name":"y"})"));
    bool failOnce = true;
    service->script = [&](const HttpRequest& r) -> std::optional<Answer> {
        if (!r.path.endsWith(u"/sync/push"_s))
            return std::nullopt;
        // On the first push the service applies the creation. Asked again it knows the change
        // already and says so, with the same id 77.
        const std::string status = failOnce ? "applied" : "duplicate";
        // The service has accepted the creation, but the client cannot store that fact.
        if (failOnce)
            LocalStore::failJobForTesting(1); // the settling's commit, the next store job
        failOnce = false;
        // The later batch holds just the dependant and gets the standard answer.
        if (r.json->at("mutations").at(0).at("client_mutation_id") != "create")
            return std::nullopt;
        return Answer{
            200, Json::parse(R"({"results":[{"client_mutation_id":"create","status":")" + status + R"(","id":77}]})")};
    };
    sync();
    EXPECT_TRUE(engine().lastError());
    // Used on the outbox in memory and on one read again from the store, since neither may show
    // half of the settling: the creation is still there, and the dependant still has -1 as its id
    // and in its path.
    const auto unchanged = [&](const kv::Outbox& outbox) {
        ASSERT_EQ(outbox.all().size(), 2u);
        EXPECT_EQ(outbox.all()[0]->clientMutationId, u"create"_s);
        EXPECT_EQ(outbox.all()[1]->id, -1);
        EXPECT_EQ(outbox.all()[1]->path, u"/companies/A/third-parties/-1"_s);
    };
    unchanged(hub->outbox());
    ASSERT_TRUE(kvtest::run(hub->store().flush()).done);
    // A second outbox on the same store, to see what is on disk apart from what the hub holds in
    // memory.
    const kv::Outbox reread(hub->sharedStore(), hub->contracts());
    unchanged(reread);

    // The next run: the service knows it already and the dependant moves to the real id.
    sync();
    EXPECT_FALSE(engine().lastError());
    EXPECT_TRUE(hub->outbox().all().empty());
    // The last request was the dependant's push, now with the real id in place of -1.
    EXPECT_EQ(service->seen.back().json->at("mutations").at(0).at("id"), 77);
}

// ---- reachability

TEST_F(SyncEngineTest, AProbeAnsweredBelow500IsReachableOtherwiseNot)
{
    attach();
    struct Case {
        Answer answer;
        bool reachable;
    };
    // A refusal such as 404 or 401 still proves that something answered; a 503 or a failed
    // connection does not. The expected results alternate, so from the second case on each probe
    // has to turn the state around.
    const std::vector<Case> cases{{Answer{404}, true},
                                  {Answer{503}, false},
                                  {Answer{200}, true},
                                  {Answer{0, Json::object(), true}, false},
                                  {Answer{401}, true}};
    for (const Case& c : cases) {
        service->script = [&](const HttpRequest& r) -> std::optional<Answer> {
            if (r.path == u"/ping"_s)
                return c.answer;
            return std::nullopt;
        };
        const auto online = kvtest::run(engine().probe());
        ASSERT_TRUE(online.value);
        EXPECT_EQ(*online.value, c.reachable) << c.answer.status;
        EXPECT_EQ(engine().online(), c.reachable);
        EXPECT_EQ(hub->status().online, c.reachable);
        // A probe gives up after 5 s, where a push may take 120 s.
        EXPECT_EQ(service->seen.back().receiveTimeout, std::chrono::milliseconds(5s));
        kvtest::drainEvents();
    }
}

TEST_F(SyncEngineTest, WhileUnreachableTheEngineProbesEveryTwentySecondsAndRunsOnceBack)
{
    keepOffline(u"A"_s);
    attach();
    bool down = true;
    service->script = [&](const HttpRequest& r) -> std::optional<Answer> {
        // Just the ping fails, so the state hangs on the probes and not on failed runs.
        if (r.path == u"/ping"_s && down)
            return Answer{503};
        return std::nullopt;
    };
    std::vector<bool> changes;
    // Declared after `changes` and so disconnected before it goes; the handler never writes to a
    // list that is gone.
    const kvtest::ScopedConnection listening =
        QObject::connect(&engine(), &SyncEngine::onlineChanged, [&](bool online) { changes.push_back(online); });
    kvtest::run(engine().probe());
    EXPECT_FALSE(engine().online());
    service->seen.clear();
    // Periodic runs wait while unreachable.
    time.advance(300s);
    EXPECT_EQ(service->asked(u"/sync/"_s).size(), 0);
    EXPECT_EQ(service->asked(u"/ping"_s).size(), 15);
    down = false;
    const int runs = runsEnded;
    time.advance(20s);
    waitRuns(runs + 1);
    // One signal per turn: the repeated failed probes in between announce nothing.
    EXPECT_EQ(changes, (std::vector<bool>{false, true}));
    EXPECT_EQ(service->asked(u"/sync/"_s), (QStringList{u"GET /companies/A/sync/pull"_s}));
    // Reachable again: no more probes.
    service->seen.clear();
    // Room for three more probes if they were still going on.
    time.advance(60s);
    EXPECT_TRUE(service->asked(u"/ping"_s).isEmpty());
}

// ---- conflicts

TEST(SyncConflict, FieldsComeFromTheListOrFromComparingTheData)
{
    struct Case {
        const char* name;
        const char* object;
        std::vector<std::tuple<QString, QString, Json, Json>> fields; // field, label, server, client
    };
    // Case by case: a bare name takes both values from the data, null where one is missing. A
    // value in the list wins even when it is null, so S is not used, and `data` serves when there
    // is no client_data. Without a list, 5 and "5" print alike and are left out, as are objects,
    // lists and a null against nothing, which leaves `b`. Data that is not an object gives no
    // fields.
    const std::vector<Case> cases{
        {"names",
         R"({"fields":["name","vat"],"server_data":{"name":"S","vat":"BE1"},"client_data":{"name":"C"}})",
         {{u"name"_s, u"name"_s, Json("S"), Json("C")}, {u"vat"_s, u"vat"_s, Json("BE1"), Json()}}},
        {"objects with values, null kept",
         R"({"fields":[{"name":"name","label":"Name","server_value":null,"client_value":"C"},{"field":"city"}],
             "server_data":{"name":"S","city":"Gent"},"data":{"name":"X","city":"Luik"}})",
         {{u"name"_s, u"Name"_s, Json(), Json("C")}, {u"city"_s, u"city"_s, Json("Gent"), Json("Luik")}}},
        {"no list: only plain values that print differently",
         R"({"fields":[],"server_data":{"a":5,"b":"x","d":null},
             "client_data":{"a":"5","b":"y","c":{"n":1},"e":[1],"d":null,"f":null}})",
         {{u"b"_s, u"b"_s, Json("x"), Json("y")}}},
        {"unreadable parts", R"({"server_data":"oops","client_data":7})", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SyncConflict conflict = SyncConflict::fromServer(kv::DossierToken{u"A"_s}, parse(c.object));
        // Has to stop the test on a mismatch, because the loop below indexes both lists.
        ASSERT_EQ(conflict.fields.size(), c.fields.size());
        for (std::size_t i = 0; i < c.fields.size(); ++i) {
            EXPECT_EQ(conflict.fields[i].field, std::get<0>(c.fields[i]));
            EXPECT_EQ(conflict.fields[i].label, std::get<1>(c.fields[i]));
            EXPECT_EQ(conflict.fields[i].server, std::get<2>(c.fields[i]));
            EXPECT_EQ(conflict.fields[i].client, std::get<3>(c.fields[i]));
        }
    }
    // Other spellings of the same members: the id as text, subject_type for the resource and
    // resource_id for the record.
    const SyncConflict full = SyncConflict::fromServer(
        kv::DossierToken{u"A"_s},
        parse(R"({"id":"9","subject_type":"accounts","resource_id":4,"label":"Kas","server_version":3,
                         "client_mutation_id":"m1"})"));
    EXPECT_EQ(full.conflictId, 9);
    EXPECT_EQ(full.resource, u"accounts"_s);
    EXPECT_EQ(full.subjectId, 4);
    EXPECT_EQ(full.label, u"Kas"_s);
    EXPECT_EQ(full.serverVersion, 3);
    EXPECT_EQ(full.clientMutationId, u"m1"_s);
}

TEST_F(SyncEngineTest, AConflictKnownOnBothSidesIsListedOnceAndA404KeepsTheList)
{
    keepOffline(u"A"_s);
    keepOffline(u"B"_s);
    attach();
    const auto local = queue(u"A"_s, u"m1"_s);
    const auto other = queue(u"B"_s, u"m2"_s);
    for (const auto& c : {local, other}) {
        // Set by hand through the live change and then saved, so that the conflicts exist without
        // a push that reported them.
        c->status = u"conflict"_s;
        c->conflict = parse(R"({"conflict_id":3,"server_data":{"name":"S"}})");
        ASSERT_TRUE(kvtest::run(hub->outbox().save(c)).done);
    }
    int listCalls = 0;
    // The service's conflict names m1, the local change of A, so the two are one conflict. It is
    // listed with the service's number 9 and not the local 3.
    std::optional<Answer> listAnswer =
        Answer{200, parse(R"({"data":[{"id":9,"resource":"third_parties","client_mutation_id":"m1"}]})")};
    service->script = [&](const HttpRequest& r) -> std::optional<Answer> {
        // Just A is scripted. B gets the standard empty list, so its conflict is known from the
        // outbox alone.
        if (r.path == u"/companies/A/sync/conflicts"_s) {
            ++listCalls;
            EXPECT_EQ(r.query.at("status"), "open");
            return listAnswer;
        }
        return std::nullopt;
    };
    sync();
    ASSERT_EQ(engine().conflicts().size(), 2u);
    EXPECT_EQ(engine().conflicts()[0].conflictId, 9); // from the service, first
    EXPECT_EQ(engine().conflicts()[1].clientMutationId, u"m2"_s);
    EXPECT_EQ(engine().conflicts()[1].conflictId, 3);
    EXPECT_EQ(hub->status().conflicts, 2);

    // No list is not the same as an empty list: conflicts already known must not vanish because
    // the endpoint is missing.
    listAnswer = Answer{404};
    sync();
    EXPECT_EQ(engine().conflicts().size(), 2u);
    EXPECT_EQ(engine().conflicts()[0].conflictId, 9);

    // An empty list drops the dossier's entry; without local conflicts it is not asked again.
    ASSERT_TRUE(kvtest::run(engine().discard(local)).done);
    listAnswer = Answer{200, Json::array()};
    sync();
    EXPECT_EQ(engine().conflicts().size(), 1u);
    // Taken after the run that emptied A's entry, so that one further run shows whether A is still
    // asked.
    const int calls = listCalls;
    sync();
    EXPECT_EQ(listCalls, calls);
}

TEST_F(SyncEngineTest, ResolvingALocalOnlyConflict)
{
    keepOffline(u"A"_s);
    attach();
    kv::OfflineCache& cache = hub->cache();
    const Json cached = parse(R"({"data":[{"id":1,"name":"x"}],"total":1})");
    ASSERT_TRUE(kvtest::run(cache.put(u"/companies/A/third-parties"_s, {}, cached)).done);
    const auto toServer = queue(u"A"_s, u"m1"_s);
    const auto toMerge = queue(u"A"_s, u"m2"_s, u"update"_s, 2);
    toServer->status = toMerge->status = u"conflict"_s;
    // Just a field name and no server_data, so choosing the service's side gives nothing to write
    // into the cache.
    toServer->conflict = parse(R"({"fields":["name"]})");
    toMerge->conflict = parse(R"({"server_version":8,"server_data":{"name":"S"}})");
    for (const auto& c : {toServer, toMerge})
        ASSERT_TRUE(kvtest::run(hub->outbox().save(c)).done);
    // A change in conflict is not pushed: the standard answers would have applied both, yet they
    // are still there after this run.
    sync();
    ASSERT_EQ(engine().conflicts().size(), 2u);
    service->seen.clear();

    // "server" without the service's data: the change goes, the cache stays.
    ASSERT_TRUE(kvtest::run(engine().resolveConflict(engine().conflicts()[0], u"server"_s)).done);
    EXPECT_FALSE(hub->outbox().byId(u"m1"_s));
    auto list = kvtest::run(cache.exact(u"/companies/A/third-parties"_s, {}));
    EXPECT_EQ((*list.value)->body, cached);
    EXPECT_EQ(engine().conflicts().size(), 1u);

    // "merge": the merged data goes back in the queue against the service's version.
    const SyncConflict merge = engine().conflicts()[0];
    const Json merged = parse(R"({"name":"merged"})");
    ASSERT_TRUE(kvtest::run(engine().resolveConflict(merge, u"merge"_s, merged)).done);
    EXPECT_TRUE(toMerge->isPending());
    EXPECT_EQ(toMerge->data, merged);
    // The server_version of the conflict. Sent on its old base, the merged change would not be
    // measured against the state it was merged with.
    EXPECT_EQ(toMerge->baseVersion, 8);
    EXPECT_FALSE(toMerge->conflict);
    EXPECT_TRUE(engine().conflicts().empty());
    EXPECT_TRUE(service->asked(u"/resolve"_s).isEmpty()); // known only here: nothing sent
    // A run follows at once and pushes it.
    EXPECT_TRUE(kvtest::runUntil([&] { return !hub->outbox().byId(u"m2"_s); }));
    EXPECT_EQ(service->asked(u"/sync/push"_s).size(), 1);
}

TEST_F(SyncEngineTest, ResolvingAServiceConflictSendsTheChoiceAndKeepsTheAnswer)
{
    keepOffline(u"A"_s);
    attach();
    const auto local = queue(u"A"_s, u"m1"_s);
    local->status = u"conflict"_s;
    // Queued after attaching and saved as a conflict, so the next run has it to match with the
    // service's entry 9.
    ASSERT_TRUE(kvtest::run(hub->outbox().save(local)).done);
    bool refuse = true;
    service->script = [&](const HttpRequest& r) -> std::optional<Answer> {
        if (r.path == u"/companies/A/sync/conflicts"_s)
            return Answer{200, parse(R"([{"id":9,"resource":"third_parties","subject_id":1,
                                          "client_mutation_id":"m1"}])")};
        if (r.path == u"/companies/A/sync/conflicts/9/resolve"_s) {
            if (refuse)
                return Answer{500};
            return Answer{200, parse(R"({"data":{"name":"chosen"}})")};
        }
        return std::nullopt;
    };
    sync();
    ASSERT_EQ(engine().conflicts().size(), 1u);
    const SyncConflict conflict = engine().conflicts()[0];
    const Json data = parse(R"({"name":"chosen"})");

    // A refused request changes nothing and reaches the caller.
    EXPECT_TRUE(kvtest::run(engine().resolveConflict(conflict, u"merge"_s, data)).error);
    EXPECT_TRUE(hub->outbox().byId(u"m1"_s));
    EXPECT_EQ(engine().conflicts().size(), 1u);

    refuse = false;
    ASSERT_TRUE(kvtest::run(engine().resolveConflict(conflict, u"merge"_s, data)).value);
    // Searched from the newest request back, because the refused attempt sent the same path
    // earlier.
    const auto resolved = std::find_if(service->seen.rbegin(), service->seen.rend(),
                                       [](const HttpRequest& r) { return r.path.endsWith(u"/resolve"_s); });
    ASSERT_NE(resolved, service->seen.rend());
    EXPECT_EQ(resolved->json, parse(R"({"choice":"merge","data":{"name":"chosen"}})"));
    // The change leaves the queue. A merge known just locally is queued again, but here the
    // service has taken the chosen data itself.
    EXPECT_FALSE(hub->outbox().byId(u"m1"_s));
    EXPECT_TRUE(engine().conflicts().empty());
}

TEST_F(SyncEngineTest, AnotherUserNeverSeesTheConflictsListedForTheFirst)
{
    // Set up before attaching, so the first run already lists the conflicts.
    keepOffline(u"A"_s);
    const auto local = queue(u"A"_s, u"m1"_s);
    local->status = u"conflict"_s;
    ASSERT_TRUE(kvtest::run(hub->outbox().save(local)).done);
    service->script = [&](const HttpRequest& r) -> std::optional<Answer> {
        if (r.path == u"/companies/A/sync/conflicts"_s)
            return Answer{200, parse(R"([{"id":9,"resource":"accounts"}])")};
        return std::nullopt;
    };
    attach();
    // The service's entry names no change, so it cannot be matched with m1 and the two stand side
    // by side.
    EXPECT_EQ(engine().conflicts().size(), 2u);
    // Changing the user changes the scope. Neither the list from the service nor the first user's
    // queued change may show under the new one.
    ASSERT_TRUE(kvtest::run(hub->setSessionUser(u"7"_s)).done);
    EXPECT_TRUE(engine().conflicts().empty());
    EXPECT_EQ(hub->status().conflicts, 0);
}

// ---- dropping and retrying changes

TEST_F(SyncEngineTest, DroppingAChangeWhosePushIsUnderWayWaitsForTheVerdict)
{
    attach();
    const auto sent = queue(u"A"_s, u"m1"_s);
    auto gate = std::make_shared<kv::Gate>();
    bool apply = true;
    service->script = [&](const HttpRequest& r) -> std::optional<Answer> {
        if (!r.path.endsWith(u"/sync/push"_s))
            return std::nullopt;
        // In the first pass the service applies the change; in the second its answer does not
        // mention the change, so nothing was decided about it.
        Answer answer = apply ? service->standard(r) : Answer{200, parse(R"({"results":[]})")};
        answer.hold = gate;
        return answer;
    };
    for (const bool applied : {true, false}) {
        SCOPED_TRACE(applied ? "applied" : "not answered");
        apply = applied;
        // A new gate for each pass, as the first one stays open. The script reads the variable by
        // reference and so holds its answer on the new one.
        gate = std::make_shared<kv::Gate>();
        const auto change = applied ? sent : queue(u"A"_s, u"m2"_s);
        const int before = runsEnded;
        kv::launch(engine().syncNow(), u"test"_s);
        // The drop has to come while the push is out, so wait for the request first.
        ASSERT_TRUE(kvtest::runUntil([&] { return !service->asked(u"/sync/push"_s).isEmpty(); }));
        // Empty for as long as discard() has not returned, which is how the test sees it waiting.
        std::optional<SyncEngine::DiscardResult> result;
        kv::launch([&]() -> QCoro::Task<void> { result = co_await engine().discard(change); }, u"test"_s);
        kvtest::drainEvents();
        EXPECT_FALSE(result); // waits while the push is under way
        gate->open();
        // Also waits for the run, so that the next pass starts from an idle engine and the
        // references held by the launched call stay valid.
        ASSERT_TRUE(kvtest::runUntil([&] { return result.has_value() && runsEnded > before; }));
        // An applied change can no longer be taken back, so the caller is told that it was sent.
        // One without a verdict is still in the outbox and can be dropped.
        EXPECT_EQ(*result, applied ? SyncEngine::DiscardResult::Sent : SyncEngine::DiscardResult::Discarded);
        EXPECT_TRUE(hub->outbox().all().empty());
        // Otherwise the wait for the push in the next pass would be met by the request of this
        // one.
        service->seen.clear();
    }
    // Not under way: dropped at once.
    const auto idle = queue(u"A"_s, u"m3"_s);
    const auto dropped = kvtest::run(engine().discard(idle));
    EXPECT_EQ(dropped.value, SyncEngine::DiscardResult::Discarded);
    EXPECT_TRUE(hub->outbox().all().empty());
}

TEST_F(SyncEngineTest, RetryingARejectedChangeSendsItAgain)
{
    attach();
    const auto change = queue(u"A"_s, u"m1"_s);
    service->script = [&](const HttpRequest& r) -> std::optional<Answer> {
        // The status `invalid` is treated as a rejection, and without `errors` the message becomes
        // the text of the error.
        if (r.path.endsWith(u"/sync/push"_s))
            return Answer{200, parse(R"({"results":[{"client_mutation_id":"m1","status":"invalid",
                                         "message":"no such account"}]})")};
        return std::nullopt;
    };
    sync();
    EXPECT_TRUE(change->isRejected());
    EXPECT_EQ(change->error, u"no such account"_s);
    EXPECT_EQ(hub->status().rejected, 1);
    service->script = nullptr;
    ASSERT_TRUE(kvtest::run(engine().retry(change)).done);
    // Empty as soon as retry() returns, so awaiting it covers the push and not just the change
    // back to pending.
    EXPECT_TRUE(hub->outbox().all().empty());
}

// ---- crashes

// A store, hub and scripted service on a folder that outlives the process: the child of a
// death test builds one, runs until its crash point kills it, and the test then builds
// another on the same folder to see what the crash left.
struct CrashRig {
    explicit CrashRig(const QString& folder)
    {
        // The same key in both processes: the keychain of the test is only in memory.
        secrets.items.insert(LocalStore::kKeyName, QString::fromLatin1(QByteArray(32, 'k').toBase64()));
        kv::LocalStoreOptions options;
        options.folder = folder;
        options.secrets = &secrets;
        options.now = time.clock();
        auto opened = kvtest::run(LocalStore::bootstrap(options));
        store = *opened.value;
        hub = std::make_unique<OfflineHub>(store, u"device"_s, kvtest::offlineContracts(),
                                           kv::OfflineTime{time.clock(), time.sleeper()});
        client = std::make_unique<kv::HttpClient>(u"http://service.invalid/v1"_s);
        client->addInterceptor(service);
    }
    // The same order as the fixture's TearDown. In the child it does not run: SIGKILL ends the
    // process without destructors, so the folder stays as the crash left it.
    ~CrashRig()
    {
        settle(*hub);
        kvtest::run(store->flush());
        hub.reset();
        time.advance(std::chrono::hours(1));
    }

    // The short form of the fixture's queue(), for dossier A and third parties. With `sent`, the
    // change is also marked as handed over, so that a later edit of a creation stays separate.
    void queue(const QString& id, QString op, qint64 recordId, bool sent = false)
    {
        PendingMutation m;
        m.clientMutationId = id;
        m.userScope = hub->userScope();
        m.company = u"A"_s;
        m.occurredAt = time.now;
        m.resource = u"third_parties"_s;
        m.op = op;
        m.method = op == u"create" ? u"POST"_s : u"PUT"_s;
        m.path = u"/companies/A/third-parties"_s;
        if (op == u"create") {
            m.tempId = recordId;
        } else {
            m.id = recordId;
            m.path += u'/' + QString::number(recordId);
        }
        m.data = parse(R"({"name":"x"})");
        auto stored = kvtest::run(hub->outbox().enqueue(std::move(m)));
        if (sent)
            kvtest::run(hub->outbox().markSent({*stored.value}));
    }

    // A run, awaited.
    void sync() { kvtest::run(hub->engine().syncNow()); }

    // Declared before the store and the hub, so it is destroyed after both.
    kvtest::MemorySecretStore secrets;
    kvtest::ManualTime time;
    std::shared_ptr<ScriptedService> service = std::make_shared<ScriptedService>();
    std::shared_ptr<LocalStore> store;
    std::unique_ptr<kv::HttpClient> client;
    std::unique_ptr<OfflineHub> hub;
};

// Runs `prepare` and a first run in a child process started with KV_CRASH_AT set to
// `point`, expects it killed there, and answers the folder it left.
void crashAt(const QDir& base, const char* point, const std::function<void(CrashRig&)>& prepare)
{
    // In this style the child starts the program anew and runs the test from its beginning, and
    // does not go on from a fork of a process that already has threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString folder = base.filePath(u"kestravon_offline"_s);
    // The block runs in the child alone, so the variable set there does not reach the parent,
    // whose own rig runs past the same point. If the point is never hit, the child exits with 0
    // and the expectation fails.
    EXPECT_EXIT(
        {
            ::setenv("KV_CRASH_AT", point, 1);
            CrashRig rig(folder);
            prepare(rig);
            rig.hub->attach(*rig.client);
            // Killed at its point long before this ends; a slow child gets the shared cap.
            kvtest::runUntil([] { return false; });
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGKILL), "");
}

// The child's temporary folder is the parent's: the child runs this test again from the start.
class SyncCrashDeathTest : public ::testing::Test {
protected:
    // The parent makes the folder and puts its path in the environment. The child, coming through
    // here again, finds the path and uses the same folder and does not make one that the parent
    // would not know.
    void SetUp() override
    {
        const QByteArray inherited = qgetenv("KV_SYNC_CRASH_DIR");
        if (inherited.isEmpty()) {
            own.emplace();
            base.setPath(own->path());
            qputenv("KV_SYNC_CRASH_DIR", own->path().toUtf8());
        } else {
            base.setPath(QString::fromUtf8(inherited));
        }
    }
    // Without this the next test in the same process would take itself for a child and use a
    // folder that is already gone.
    void TearDown() override { qunsetenv("KV_SYNC_CRASH_DIR"); }

    QString folder() const { return base.filePath(u"kestravon_offline"_s); }

    // Empty in the child, so just the parent removes the folder.
    std::optional<QTemporaryDir> own; // the parent's only
    QDir base;
};

TEST_F(SyncCrashDeathTest, ABatchIsMarkedSentBeforeItIsPosted)
{
    crashAt(base, "push.before_post", [](CrashRig& rig) {
        rig.queue(u"create"_s, u"create"_s, -1);
        rig.queue(u"edit"_s, u"update"_s, 5);
    });
    // Not attached, so no run touches the outbox before it is looked at.
    CrashRig rig(folder());
    ASSERT_EQ(rig.hub->outbox().all().size(), 2u);
    for (const auto& change : rig.hub->outbox().all())
        EXPECT_TRUE(change->sent) << change->clientMutationId.toStdString();
    // An edit of the creation made now queues on its own: the service may have it already.
    rig.queue(u"later"_s, u"update"_s, -1);
    // Had the edit been folded into the creation, there would be two, and the service might never
    // hear of it, having taken the creation as it was first sent.
    EXPECT_EQ(rig.hub->outbox().all().size(), 3u);
}

TEST_F(SyncCrashDeathTest, ACrashAfterTheAnswerIsReadSettlesNothingAndTheNextPushDoes)
{
    crashAt(base, "push.answer_read", [](CrashRig& rig) { rig.queue(u"edit"_s, u"update"_s, 5); });
    CrashRig rig(folder());
    ASSERT_EQ(rig.hub->outbox().all().size(), 1u);
    EXPECT_TRUE(rig.hub->outbox().all()[0]->isPending());
    // The answer was read but nothing from it was stored, not even an attempt.
    EXPECT_EQ(rig.hub->outbox().all()[0]->attempts, 0);
    // The crash point is not set in this process, so the change is pushed again and this time
    // settled.
    rig.hub->attach(*rig.client);
    ASSERT_TRUE(kvtest::runUntil([&] { return rig.hub->outbox().all().empty(); }));
}

TEST_F(SyncCrashDeathTest, ACrashWhileACreationIsSettledLeavesItQueuedWithItsDependants)
{
    crashAt(base, "push.temp_id_rewrite", [](CrashRig& rig) {
        // Marked as sent, so the edit that follows is kept as a dependant with the temporary id.
        rig.queue(u"create"_s, u"create"_s, -1, true);
        rig.queue(u"edit"_s, u"update"_s, -1);
    });
    CrashRig rig(folder());
    ASSERT_EQ(rig.hub->outbox().all().size(), 2u);
    // The dependant still has the temporary id in its path: the rewrite of the id and the removal
    // of the creation are stored together or not at all.
    EXPECT_EQ(rig.hub->outbox().all()[1]->path, u"/companies/A/third-parties/-1"_s);
    // Pushed again, the service knows it already and gives its id once more.
    rig.service->script = [](const HttpRequest& r) -> std::optional<Answer> {
        if (r.path.endsWith(u"/sync/push"_s) && r.json->at("mutations").at(0).at("client_mutation_id") == "create")
            return Answer{200, parse(R"({"results":[{"client_mutation_id":"create","status":"duplicate","id":77}]})")};
        return std::nullopt;
    };
    rig.hub->attach(*rig.client);
    ASSERT_TRUE(kvtest::runUntil([&] { return rig.hub->outbox().all().empty(); }));
    // The last request is the dependant's push. No pull comes after it, as dossier A has no record
    // here.
    EXPECT_EQ(rig.service->seen.back().json->at("mutations").at(0).at("id"), 77);
}

TEST_F(SyncCrashDeathTest, ACrashBeforeAPageIsStoredLeavesTheCursorBeforeIt)
{
    crashAt(base, "pull.page_received", [](CrashRig& rig) {
        rig.hub->writeMeta(rig.hub->companyKey(kv::DossierToken{u"A"_s}), parse(R"({"cursor":"c1"})"));
        // The starting cursor must be on disk before the attached run is killed, or the parent
        // would find no record to check.
        kvtest::run(rig.store->flush());
        rig.service->script = [](const HttpRequest& r) -> std::optional<Answer> {
            if (r.path.endsWith(u"/sync/pull"_s))
                return Answer{200, parse(R"({"changes":[],"cursor":"c2","has_more":false})")};
            return std::nullopt;
        };
    });
    CrashRig rig(folder());
    // The page with c2 had arrived but was not stored, so the next pull would start from c1 again.
    EXPECT_EQ(rig.hub->companyMeta(kv::DossierToken{u"A"_s}).at("cursor"), "c1");
}

} // namespace
