// Changes made offline pushed to the test service through the real store, request hook and
// sync engine: an edit of a record created offline saved while that record is being sent
// reaches the service, whenever it comes; a change that names a record created offline
// reaches it after that record, whatever their classes.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

#include "offline/local_store.h"
#include "offline/mutation_routing.h"
#include "offline/offline_hub.h"
#include "offline/optimistic.h"
#include "offline/outbox.h"
#include "offline/sync_engine.h"
#include "services/http/http_client.h"
#include "support/fault_vfs.h"
#include "support/manual_time.h"
#include "support/memory_secret_store.h"
#include "support/offline_contracts.h"
#include "support/run_task.h"
#include "support/test_service_fixture.h"
#include "util/async.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using kv::HttpRequest;
using kv::Json;

namespace {

// Runs the store, the hub with its sync engine and the HTTP client against a test service, and
// lets a test stop the work at two points: at the disk, by holding the store's syncs, and at the
// service, by holding the answer to a push. Writes enter through the request hook with queued(),
// or straight into the queueing step with queueNow() when a test has to hit such a gap. The
// service's ledger and lists then show what arrived, in which order and how often.
class OutboxPushTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        token = QString::fromStdString(seed().dossiers.at(0).publicToken);
        kv::LocalStoreOptions options;
        options.folder = dir.filePath(u"kestravon_offline"_s);
        options.secrets = &secrets;
        options.now = time.clock();
        // The store writes through the fault layer, which is what lets holdSyncs() stop it in the
        // middle of a write.
        options.baseVfs = disk.name();
        auto opened = kvtest::run(kv::LocalStore::bootstrap(options));
        ASSERT_TRUE(opened.value && (*opened.value)->available());
        hub = std::make_unique<kv::OfflineHub>(*opened.value, u"device-7"_s, kvtest::offlineContracts(),
                                               kv::OfflineTime{time.clock(), time.sleeper()});
        http = std::make_unique<kv::HttpClient>(baseUrl());
        // The client needs its authorization before it is attached, as attaching already sends
        // requests.
        http->headers().set(u"Authorization"_s, u"Bearer "_s + adminToken());
        hub->attach(*http); // starts the engine and its first run
        // The first run has to be over, or it could mix with the run a test starts and watches.
        settle();
    }

    void TearDown() override
    {
        // A test that stopped at an assertion may have left syncs held, connections dropped or
        // answers delayed. These are lifted first, because the waiting below could not finish
        // otherwise.
        disk.releaseSyncs();
        service().clearFaults();
        service().releaseDelays();
        if (hub) {
            settle();
            // The engine stops before the flush, so that it adds no store writes after it.
            kvtest::run(hub->engine().stop());
            kvtest::run(hub->store().flush());
        }
        // Requests still under way use the client, so it may go only once none is left; the hub
        // attached to it goes just before.
        kvtest::runUntil([this] { return !http || http->inFlight() == 0; });
        hub.reset();
        http.reset();
    }

    void settle()
    {
        // A run may be waiting in the event queue without showing in syncing() yet, so events are
        // handled before the wait. Those handled after it may start another run, which sends the
        // loop round again.
        do {
            kvtest::drainEvents();
            ASSERT_TRUE(kvtest::runUntil([&] { return !hub->engine().syncing(); }));
            kvtest::drainEvents();
        } while (hub->engine().syncing());
    }

    // The service cannot be reached: writes are queued, nothing goes out.
    void goOffline()
    {
        // Both sides are set: the engine takes the service for unreachable, and connections to it
        // are really dropped. clearFaults() lifts the second part alone, so the engine keeps its
        // belief until a test calls syncNow() or reportReachable().
        hub->engine().reportUnreachable();
        service().dropConnections("/v1/*");
    }

    // A new record made while the service is out of reach, through the request hook.
    kv::Outbox::Change queued(const QString& method, const QString& path, Json body)
    {
        HttpRequest request;
        request.method = method;
        request.path = u"/companies/"_s + token + path;
        request.json = std::move(body);
        auto out = kvtest::run(http->fetch(std::move(request)));
        // 202 is the hook's own answer for a write it has queued.
        EXPECT_TRUE(out.value && out.value->status == 202) << "not queued";
        if (!out.value || !out.value->extra.clientMutationId)
            return nullptr;
        // This is the outbox's own entry, not a snapshot, so later checks through it see what has
        // become of the change. It is null when nothing was queued.
        return hub->outbox().byId(*out.value->extra.clientMutationId);
    }

    // The same write handed to the hook's queueing step as it stands: it starts at once,
    // where a request would first go through the client.
    QCoro::Task<kv::QueuedMutation> queueNow(QString method, QString path, Json body)
    {
        // Method, path and body are taken by value because the coroutine may still need them after
        // the caller's statement has ended.
        const QString full = u"/companies/"_s + token + path;
        std::optional<kv::OutboxRoute> route = hub->contracts().classify(method, full, body);
        // Thrown inside the coroutine, this reaches the caller as the outcome's error.
        if (!route)
            throw std::runtime_error("not a write that may be queued");
        kv::QueuedMutation queuedChange =
            co_await hub->optimistic().queue(std::move(*route), method, full, std::move(body), std::nullopt);
        co_return queuedChange;
    }

    // A list of the dossier as the service answers it now.
    Json serviceList(const QString& path)
    {
        HttpRequest request;
        request.path = u"/companies/"_s + token + path;
        // Without the bypass the offline layer could answer from what it knows locally, and the
        // test would not be checking the service.
        request.extra.offlineBypass = true;
        auto out = kvtest::run(http->fetch(std::move(request)));
        // A failed request gives an empty list, which byField() turns into "not found".
        if (!out.value)
            return Json::array();
        const Json& body = out.value->body.value();
        // Paged lists have their rows under "data"; others are the array itself.
        if (body.is_object() && body.contains("data"))
            return body["data"];
        return body;
    }

    // Returns the first match, or JSON null when the list is no array or holds none, so callers
    // test the result with is_object(). A row without the field compares as null and does not
    // match.
    static Json byField(const Json& list, const char* field, const std::string& value)
    {
        if (list.is_array())
            for (const Json& item : list)
                if (item.is_object() && item.value(field, Json()) == value)
                    return item;
        return Json();
    }

    // The ledger position of a change, or -1 when the service never applied it.
    std::ptrdiff_t appliedAt(const QString& clientMutationId)
    {
        // The state is kept in a local so that the iterators and the position computed from them
        // belong to one ledger.
        const kvts::SyncState state = service().syncState();
        const auto row = std::find_if(state.ledger.begin(), state.ledger.end(), [&](const kvts::SyncLedgerRow& r) {
            return r.clientMutationId == clientMutationId.toStdString();
        });
        // A row that was recorded with another status counts as not applied. For two applied
        // changes, the smaller position is the earlier one.
        if (row == state.ledger.end() || row->status != "applied")
            return -1;
        return row - state.ledger.begin();
    }

    // The path as the service sees it, with the /v1 prefix that the paths given to the client
    // leave out.
    QString pushPath() const { return u"/v1/companies/"_s + token + u"/sync/push"_s; }

    QString token;
    QTemporaryDir dir;
    kvtest::MemorySecretStore secrets;
    kvtest::ManualTime time;
    kvtest::FaultVfs disk; // outlives the store
    std::unique_ptr<kv::OfflineHub> hub;
    std::unique_ptr<kv::HttpClient> http;
};

TEST_F(OutboxPushTest, AnEditOfARecordCreatedOfflineReachesTheServiceWhileThatRecordIsBeingSent)
{
    // The moments at which an edit can meet its creation: still unsent, with the sent mark on its
    // way to disk, and with the POST received but not answered.
    enum class When { BeforeThePush, WhileTheMarkIsStored, WhileThePostIsAnswered };
    // Each round makes a journal with its own code, as the service keeps those of the earlier
    // rounds.
    const struct {
        When when;
        const char* code;
    } cases[] = {
        {When::BeforeThePush, "OFA"},
        {When::WhileTheMarkIsStored, "OFB"},
        {When::WhileThePostIsAnswered, "OFC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // The checks on push requests below must see this round's alone.
        service().clearRequests();
        goOffline();
        const kv::Outbox::Change creation =
            queued(u"POST"_s, u"/journals"_s, Json{{"code", c.code}, {"label", "Offline"}, {"type", "purchase"}});
        ASSERT_TRUE(creation && creation->tempId);
        const QString journal = u"/journals/"_s + QString::number(*creation->tempId);
        const Json edit = Json{{"label", "Edited while sent"}};
        service().clearFaults(); // reachable again; the engine does not know yet

        std::optional<kvtest::Outcome<kv::QueuedMutation>> edited;
        // The creation is not marked sent, so this edit can still fold into it, and one push
        // carries both.
        if (c.when == When::BeforeThePush)
            edited = kvtest::run(queueNow(u"PATCH"_s, journal, edit));
        if (c.when == When::WhileTheMarkIsStored) {
            // Earlier writes are brought to disk first. Otherwise the sync that gets held could be
            // the creation's own, and the edit would come too early.
            ASSERT_FALSE(kvtest::run(hub->store().flush()).error);
            disk.holdSyncs(); // the store stops at the batch's sent mark
        }
        // Holds one answer for at most a minute: the service has the creation, but the engine does
        // not know its result.
        if (c.when == When::WhileThePostIsAnswered)
            service().holdAnswers(pushPath().toStdString(), 1min, 1);

        // Launched rather than waited for, since the run has to stay unfinished while the edit is
        // made.
        kv::launch(hub->engine().syncNow(true), u"test sync"_s);
        if (c.when == When::WhileTheMarkIsStored) {
            ASSERT_TRUE(kvtest::runUntil([&] { return disk.heldSyncs() > 0; }));
            // The mark must be on disk before anything is posted. If the program ended after a
            // POST without a mark, a later edit would fold into a creation the service may already
            // have.
            EXPECT_TRUE(service().requestsTo(pushPath().toStdString()).empty());
            kvtest::Outcome<kv::QueuedMutation> outcome;
            // Waiting for the edit here could block: its own store write may be behind the held
            // sync. So it is started, the disk is released, and then its end is awaited.
            kv::launch(
                [&]() -> QCoro::Task<void> {
                    try {
                        outcome.value = co_await queueNow(u"PATCH"_s, journal, edit);
                    } catch (...) {
                        outcome.error = std::current_exception();
                    }
                    // Set after success and failure alike, or the wait below would run to its time
                    // limit on an error.
                    outcome.done = true;
                },
                u"test edit"_s);
            disk.releaseSyncs();
            ASSERT_TRUE(kvtest::runUntil([&] { return outcome.done; }));
            edited = outcome;
        }
        if (c.when == When::WhileThePostIsAnswered) {
            // A recorded request shows that the POST has arrived; its answer is still being held
            // when the edit is queued.
            ASSERT_TRUE(kvtest::runUntil([&] { return !service().requestsTo(pushPath().toStdString()).empty(); }));
            edited = kvtest::run(queueNow(u"PATCH"_s, journal, edit));
            service().releaseDelays();
        }
        ASSERT_TRUE(edited && !edited->error && edited->value);
        settle();
        // An edit queued as a change of its own needs the journal's real id, which the first run
        // may have learned too late to send it.
        kv::launch(hub->engine().syncNow(true), u"test sync"_s); // whatever the first run left
        settle();

        // The message reads front() of the queue, which is fine as it is evaluated only when the
        // queue is not empty.
        EXPECT_TRUE(hub->outbox().all().empty()) << hub->outbox().all().front()->clientMutationId.toStdString();
        const Json onService = byField(serviceList(u"/journals"_s), "code", c.code);
        ASSERT_TRUE(onService.is_object()) << "the journal never reached the service";
        EXPECT_EQ(onService.value("label", ""), "Edited while sent");
        EXPECT_GE(appliedAt(creation->clientMutationId), 0);
        // A negative key at the service would mean that a temporary id went out without being
        // replaced.
        EXPECT_EQ(service().syncState().negativeKeysSeen, 0);
        const auto counts = service().syncState().appliedCountById;
        // The ledger spans the rounds so far; a count of 2 would mean that a change was sent again
        // and applied again.
        for (const auto& [id, count] : counts)
            EXPECT_EQ(count, 1) << id;
    }
}

TEST_F(OutboxPushTest, AChangeNamingAPartyCreatedOfflineReachesTheServiceAfterThatParty)
{
    const kvts::DossierBooks books = this->books();
    goOffline();
    const kv::Outbox::Change party =
        queued(u"POST"_s, u"/third-parties"_s, Json{{"name", "Offline supplier"}, {"type", "supplier"}});
    ASSERT_TRUE(party && party->tempId);
    // A recurring entry's class goes before a third party's.
    Json template_ = Json{{"journal_id", books.purchaseJournal},
                          {"label", "Offline rent"},
                          {"third_party_id", *party->tempId},
                          {"frequency", "monthly"},
                          {"next_date", "2031-01-01"},
                          {"lines", Json::array({Json{{"account_id", books.expenseAccount}, {"debit", "100.00"}},
                                                 Json{{"account_id", books.payableAccount},
                                                      {"third_party_id", *party->tempId},
                                                      {"credit", "100.00"}}})}};
    const kv::Outbox::Change recurring = queued(u"POST"_s, u"/recurring-entries"_s, template_);
    ASSERT_TRUE(recurring);
    // Guards the test's premise: by priority alone the recurring entry would go out first, so a
    // correct order must come from the reference to the party.
    ASSERT_LT(recurring->priority, party->priority);

    // Connections have to work again before the engine hears of it, because the report starts a
    // run at once.
    service().clearFaults();
    hub->engine().reportReachable(); // and a run starts
    // Without this wait, settle() could find the engine idle before the run has begun and return
    // too early.
    ASSERT_TRUE(kvtest::runUntil([&] { return hub->engine().syncing(); }));
    settle();

    for (const auto& left : hub->outbox().all())
        ADD_FAILURE() << "left queued: " << left->resource.toStdString() << " " << left->status.toStdString() << " "
                      << left->error.value_or(QString()).toStdString();
    EXPECT_EQ(service().syncState().negativeKeysSeen, 0);
    const std::ptrdiff_t partyAt = appliedAt(party->clientMutationId);
    const std::ptrdiff_t recurringAt = appliedAt(recurring->clientMutationId);
    ASSERT_GE(partyAt, 0);
    ASSERT_GE(recurringAt, 0);
    // Being applied is not enough: the party's row must come before the entry's in the ledger.
    EXPECT_LT(partyAt, recurringAt);

    const Json partyOnService = byField(serviceList(u"/third-parties"_s), "name", "Offline supplier");
    ASSERT_TRUE(partyOnService.is_object());
    const Json made = byField(serviceList(u"/recurring-entries"_s), "label", "Offline rent");
    ASSERT_TRUE(made.is_object());
    EXPECT_EQ(made.value("third_party_id", Json()), partyOnService.value("id", Json()));
    ASSERT_TRUE(made.value("lines", Json()).is_array());
    // The nested reference must have become the same real id as the one on the entry itself.
    EXPECT_EQ(made["lines"][1].value("third_party_id", Json()), partyOnService.value("id", Json()));
}

TEST_F(OutboxPushTest, AnEditOfARecordNamingAnotherLandsWhileThatOtherIsSettled)
{
    // When the party is accepted, the recurring entry that names it moves to its real id; an
    // edit of the recurring entry saved meanwhile must neither be overwritten by that move
    // nor keep the party's temporary id.
    const kvts::DossierBooks books = this->books();
    goOffline();
    const kv::Outbox::Change party =
        queued(u"POST"_s, u"/third-parties"_s, Json{{"name", "Settled supplier"}, {"type", "supplier"}});
    ASSERT_TRUE(party && party->tempId);
    const kv::Outbox::Change recurring =
        queued(u"POST"_s, u"/recurring-entries"_s,
               Json{{"journal_id", books.purchaseJournal},
                    {"label", "Rent"},
                    {"third_party_id", *party->tempId},
                    {"next_date", "2031-01-01"},
                    {"lines", Json::array({Json{{"account_id", books.expenseAccount}, {"debit", "10.00"}}})}});
    ASSERT_TRUE(recurring && recurring->tempId);

    service().clearFaults();
    // One answer is held. The entry names the party's temporary id, so it goes in a later push
    // than the party.
    service().holdAnswers(pushPath().toStdString(), 1min, 1); // the party's push
    kv::launch(hub->engine().syncNow(true), u"test sync"_s);
    // The ledger shows the party as applied, while the client still waits for the answer that says
    // so.
    ASSERT_TRUE(kvtest::runUntil([&] { return appliedAt(party->clientMutationId) >= 0; }));
    // With the older writes on disk, the next sync to be held belongs to the settling of the
    // party.
    ASSERT_FALSE(kvtest::run(hub->store().flush()).error);
    disk.holdSyncs();
    service().releaseDelays(); // the answer comes back and the party is being settled
    // The settling has now reached the disk and stands still there, which is the gap the edit has
    // to fall into.
    ASSERT_TRUE(kvtest::runUntil([&] { return disk.heldSyncs() > 0; }));
    std::optional<kvtest::Outcome<kv::QueuedMutation>> edited;
    kv::launch(
        [&]() -> QCoro::Task<void> {
            kvtest::Outcome<kv::QueuedMutation> outcome;
            const QString path = u"/recurring-entries/"_s + QString::number(*recurring->tempId);
            Json edit = Json::object();
            edit["label"] = "Rent, edited";
            try {
                outcome.value = co_await queueNow(u"PATCH"_s, path, std::move(edit));
            } catch (...) {
                outcome.error = std::current_exception();
            }
            outcome.done = true;
            // Assigned last and in one piece, so has_value() means that the edit has finished,
            // with or without an error.
            edited = outcome;
        },
        u"test edit"_s);
    // Lets the edit get as far as it can while the disk is still held; releasing first could let
    // the settling finish before it.
    kvtest::drainEvents();
    disk.releaseSyncs();
    ASSERT_TRUE(kvtest::runUntil([&] { return edited.has_value(); }));
    ASSERT_FALSE(edited->error);
    settle();
    // The edit may have become a change of its own that waits for the recurring entry's real id; a
    // second run gives it the chance to go out.
    kv::launch(hub->engine().syncNow(true), u"test sync"_s);
    settle();

    EXPECT_TRUE(hub->outbox().all().empty());
    EXPECT_EQ(service().syncState().negativeKeysSeen, 0);
    const Json partyOnService = byField(serviceList(u"/third-parties"_s), "name", "Settled supplier");
    // Searched by the edited label, so a row is found only if the edit arrived. The party's id
    // below then shows that the edit did not bring the temporary one back.
    const Json made = byField(serviceList(u"/recurring-entries"_s), "label", "Rent, edited");
    ASSERT_TRUE(partyOnService.is_object());
    ASSERT_TRUE(made.is_object()) << "the edit never reached the service";
    EXPECT_EQ(made.value("third_party_id", Json()), partyOnService.value("id", Json()));
}

} // namespace
