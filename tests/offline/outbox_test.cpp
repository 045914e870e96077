// The outbox on a real store: queue order and keys, folding into offline creations, push
// batches, temporary id remapping, the counters, and that a write it reports done is on disk.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "offline/local_store.h"
#include "offline/outbox.h"
#include "support/memory_secret_store.h"
#include "support/offline_contracts.h"
#include "support/run_task.h"
#include "support/scoped_connection.h"

using namespace Qt::StringLiterals;
using kv::Json;
using kv::Outbox;
using kv::PendingMutation;

namespace {

// Runs an outbox on a real store and reopens both on the same folder, so a test can check a result
// first in memory and then as it was stored. The builders make changes for user "7" and dossier
// "t" with priority 0 and a fixed time; tests alter what matters to them and pass the change to
// enqueue(). The entry that comes back is the outbox's own, so writing to its status or sent field
// changes what batches() sees next, without storing it.
class OutboxTest : public ::testing::Test {
protected:
    void SetUp() override { open(); }

    void open()
    {
        // The old outbox and store are let go before the folder is opened again, the outbox first
        // as it was built on the store. Entries a test still holds from before belong to the old
        // outbox.
        outbox.reset();
        store.reset();
        kv::LocalStoreOptions options;
        options.folder = dir.filePath(u"kestravon_offline"_s);
        // The secrets outlive a reopening, so the second store finds those the first one left.
        options.secrets = &secrets;
        auto opened = kvtest::run(kv::LocalStore::bootstrap(options));
        ASSERT_TRUE(opened.value);
        store = *opened.value;
        ASSERT_TRUE(store->available());
        outbox = std::make_unique<Outbox>(store, kvtest::offlineContracts());
    }

    static PendingMutation change(const QString& resource, const QString& op, std::optional<qint64> id = {},
                                  Json data = Json::object(), const QString& company = u"t"_s)
    {
        // Counts across the tests of one process, so no two changes built here share a mutation
        // id.
        static int n = 0;
        PendingMutation m;
        m.clientMutationId = u"cm-%1"_s.arg(++n);
        m.userScope = u"7"_s;
        m.company = company;
        m.occurredAt = QDateTime(QDate(2026, 3, 1), QTime(9, 30), Qt::UTC);
        m.resource = resource;
        m.op = op;
        m.priority = 0;
        // The method follows the operation: create posts, delete deletes, and anything else is a
        // PATCH.
        m.method = op == u"create" ? u"POST"_s : op == u"delete" ? u"DELETE"_s : u"PATCH"_s;
        m.path = u"/companies/"_s + company + u"/"_s + resource;
        m.id = id;
        m.data = std::move(data);
        return m;
    }

    PendingMutation creation(qint64 tempId, Json data)
    {
        PendingMutation m = change(u"journals"_s, u"create"_s, {}, std::move(data));
        m.tempId = tempId;
        // The reference mirrors the number without its sign: -1 gives "tmp-1".
        m.clientTempId = u"tmp-%1"_s.arg(-tempId);
        // The shown record has its own code and temporary id whatever the data says, so a test can
        // tell which of the two was changed.
        m.optimistic = Json{{"id", tempId}, {"code", "VEN"}};
        return m;
    }

    Outbox::Change enqueue(PendingMutation m)
    {
        auto done = kvtest::run(outbox->enqueue(std::move(m)));
        // An error is thrown again here, so a failed write ends the test at once instead of
        // returning an empty entry.
        if (done.error)
            std::rethrow_exception(done.error);
        return *done.value;
    }

    QStringList keys() const
    {
        QStringList out;
        for (const auto& c : outbox->all())
            out << c->storeKey;
        return out;
    }

    QTemporaryDir dir;
    kvtest::MemorySecretStore secrets;
    std::shared_ptr<kv::LocalStore> store;
    std::unique_ptr<Outbox> outbox;
};

TEST_F(OutboxTest, ChangesGetRisingTwelveDigitKeysAndReloadInQueueOrder)
{
    enqueue(change(u"accounts"_s, u"create"_s));
    enqueue(change(u"journals"_s, u"create"_s));
    enqueue(change(u"third_parties"_s, u"create"_s));
    // With leading zeros the keys sort as text in the order of their numbers; without them "10"
    // would come before "9".
    const QStringList expected{u"000000000001"_s, u"000000000002"_s, u"000000000003"_s};
    EXPECT_EQ(keys(), expected);

    open(); // a new run on the same folder
    EXPECT_EQ(keys(), expected);
    EXPECT_EQ(outbox->all()[1]->resource, u"journals"_s);
    // The counter goes on from the stored keys after a reopening: a second "000000000001" would
    // collide with the first change.
    enqueue(change(u"accounts"_s, u"update"_s, 4));
    EXPECT_EQ(outbox->all().back()->storeKey, u"000000000004"_s);
}

TEST_F(OutboxTest, EditsOfAnUnsentOfflineCreationFoldIntoIt)
{
    Outbox::Change created = enqueue(creation(-1, Json{{"code", "VEN"}, {"name", "Ventes"}}));
    // The edit names its target by the creation's temporary id, -1, which is how the outbox finds
    // what to fold it into.
    PendingMutation edit = change(u"journals"_s, u"update"_s, -1, Json{{"name", "Ventes BE"}});
    edit.subject = u"VEN"_s;
    Outbox::Change folded = enqueue(edit);

    ASSERT_EQ(outbox->all().size(), 1u);
    // The same entry comes back, not a new one: the name is replaced, the code stays, and the
    // shown record takes the new name but keeps its id -1.
    EXPECT_EQ(folded, created);
    EXPECT_EQ(folded->data, (Json{{"code", "VEN"}, {"name", "Ventes BE"}}));
    EXPECT_EQ(folded->optimistic->value("name", ""), "Ventes BE");
    EXPECT_EQ(folded->optimistic->value("id", 0), -1);
    // The creation had no subject, so this one came with the edit.
    EXPECT_EQ(folded->subject, u"VEN"_s);

    open(); // the folded data is what was stored
    ASSERT_EQ(outbox->all().size(), 1u);
    EXPECT_EQ(outbox->all()[0]->data.value("name", ""), "Ventes BE");

    // The service knows nothing of the record, so the deletion removes the creation and is not
    // queued itself; the reopening shows that the stored copy is gone too.
    enqueue(change(u"journals"_s, u"delete"_s, -1));
    EXPECT_TRUE(outbox->all().empty());
    open();
    EXPECT_TRUE(outbox->all().empty());
}

TEST_F(OutboxTest, EditsOfASentCreationQueueAsChangesOfTheirOwn)
{
    // The service may already have created the record: a fold would lose the edit when the
    // creation's result removes it, and a folded deletion would leave the record alive.
    Outbox::Change created = enqueue(creation(-2, Json{{"code", "ACH"}}));
    // From this mark on the creation is closed to folding, whether or not the service has
    // answered.
    ASSERT_FALSE(kvtest::run(outbox->markSent({created})).error);
    enqueue(change(u"journals"_s, u"update"_s, -2, Json{{"name", "Achats"}}));
    enqueue(change(u"journals"_s, u"delete"_s, -2));
    ASSERT_EQ(outbox->all().size(), 3u);
    // What was sent must stay as it was sent.
    EXPECT_EQ(created->data, (Json{{"code", "ACH"}}));

    open(); // the mark survives a restart
    ASSERT_EQ(outbox->all().size(), 3u);
    EXPECT_TRUE(outbox->all()[0]->sent);
    EXPECT_FALSE(outbox->all()[1]->sent);
    // Both wait for the creation's real id.
    EXPECT_EQ(outbox->batches(u"7"_s, kv::DossierToken{u"t"_s}).size(), 3u);
}

TEST_F(OutboxTest, AnEditSavedWhileItsCreationIsBeingMarkedSentIsPostedOrQueuedAndUndoesNothing)
{
    // The engine marks a batch sent and, once the mark is on disk, posts what the changes
    // hold then and settles them in place; an edit saved in between must be in what was
    // posted or queue as a change of its own, and nothing of the settling may be undone.
    Outbox::Change created = enqueue(creation(-1, Json{{"code", "VEN"}, {"name", "Ventes"}}));
    std::optional<Json> posted;
    bool pushed = false;
    // Plays the engine's part: mark, post, then settle the same entry. It works on the test's
    // locals by reference, so the test has to wait for pushed before it ends.
    auto push = [&]() -> QCoro::Task<void> {
        std::vector<Outbox::Change> batch{created};
        co_await outbox->markSent(std::move(batch));
        // Taken after the mark is stored, not before: an edit that folded in while the mark was
        // being written is then part of the post.
        posted = created->toPushJson();
        ++created->attempts; // its answer carried no result
        co_await outbox->save(created);
        pushed = true;
    };
    // The task starts running when called and stops where it first has to wait, so the edit below
    // is queued while the mark is still being written.
    auto pushing = push(); // the mark is on its way to the disk
    PendingMutation edit = change(u"journals"_s, u"update"_s, -1, Json{{"name", "Ventes BE"}});
    const QString editId = edit.clientMutationId;
    // Awaiting the edit also lets the push move on, so either may finish first; the checks below
    // accept both outcomes.
    auto edited = kvtest::run(outbox->enqueue(edit));
    ASSERT_FALSE(edited.error);
    ASSERT_TRUE(kvtest::runUntil([&] { return pushed; }));

    const auto holdsTheEdit = [&] {
        SCOPED_TRACE("the edit");
        const bool inPost = posted && (*posted)["data"].value("name", "") == "Ventes BE";
        // Null when the edit was folded, since it then has no entry of its own.
        const Outbox::Change own = outbox->byId(editId);
        const bool queued = own && own->isPending() && own->data.value("name", "") == "Ventes BE";
        EXPECT_TRUE(inPost || queued) << "posted " << (posted ? posted->dump() : "nothing");
        // Exactly one of the two must hold: neither means a lost edit, both mean one that is
        // applied twice.
        EXPECT_FALSE(inPost && queued) << "applied twice";
    };
    holdsTheEdit();
    ASSERT_TRUE(outbox->byId(created->clientMutationId));
    // An edit that saved an older copy of the creation over the settled one would reset this mark
    // or the count of attempts.
    EXPECT_TRUE(created->sent);
    EXPECT_EQ(created->attempts, 1);

    open(); // and so it is on disk
    holdsTheEdit();
    // Read again by its id, because created still points to an entry of the outbox before the
    // reopening.
    const Outbox::Change reread = outbox->byId(created->clientMutationId);
    ASSERT_TRUE(reread);
    EXPECT_TRUE(reread->sent);
    EXPECT_EQ(reread->attempts, 1);
}

TEST_F(OutboxTest, AChangeNamingATemporaryIdGoesAfterItsCreationWhateverItsPriority)
{
    PendingMutation party = change(u"third_parties"_s, u"create"_s, {}, Json{{"name", "Dupont"}});
    // Its class comes after the recurring entry's 0, so sorting by priority alone would send the
    // party too late.
    party.priority = 1;
    party.tempId = -1;
    Outbox::Change partyCreation = enqueue(party);
    PendingMutation recurring =
        change(u"recurring_entries"_s, u"create"_s, {},
               Json{{"label", "Rent"}, {"third_party_id", -1}, {"lines", Json::array({Json{{"account_id", 5}}})}});
    recurring.tempId = -2; // priority 0: before any third party by its class
    enqueue(recurring);
    enqueue(change(u"recurring_entries"_s, u"update"_s, 9, Json{{"label", "Lease"}}));
    // An edit of the recurring entry made after it was sent waits for it in turn.
    Outbox::Change recurringCreation = outbox->all()[1];
    recurringCreation->sent = true;
    enqueue(change(u"recurring_entries"_s, u"update"_s, -2, Json{{"label", "Rent 2"}}));

    // "resource op, ..." per batch, the batches joined by " | ".
    const auto order = [&] {
        QStringList out;
        for (const auto& batch : outbox->batches(u"7"_s, kv::DossierToken{u"t"_s})) {
            QStringList names;
            for (const auto& c : batch)
                names << c->resource + u' ' + c->op;
            out << names.join(u", "_s);
        }
        return out.join(u" | "_s).toStdString();
    };
    // The update of record 9 names nothing temporary and has priority 0, so it leads, and the
    // party with priority 1 joins it. The recurring creation names -1 and opens the next batch;
    // its own edit names -2 and needs a third.
    EXPECT_EQ(order(), "recurring_entries update, third_parties create | recurring_entries create"
                       " | recurring_entries update");

    // A creation that waits for the user holds back what names it.
    partyCreation->status = u"conflict"_s;
    EXPECT_EQ(order(), "recurring_entries update");
    partyCreation->status = u"pending"_s;

    // Once the service made it, the rest goes in its own order.
    ASSERT_FALSE(kvtest::run(outbox->remapTempId(u"7"_s, kv::DossierToken{u"t"_s}, u"third_parties"_s, -1, 77)).error);
    ASSERT_FALSE(kvtest::run(outbox->remove(partyCreation)).error);
    EXPECT_EQ(order(), "recurring_entries create, recurring_entries update | recurring_entries update");
}

TEST_F(OutboxTest, AnEditOfAnUnknownTemporaryRecordIsStoredAndPushedAlone)
{
    enqueue(change(u"accounts"_s, u"update"_s, 3));
    // No queued creation has the id -5, so there is nothing to fold into. The edit is neither
    // dropped nor held back, as no creation in the queue could release it.
    enqueue(change(u"journals"_s, u"update"_s, -5, Json{{"name", "x"}}));
    enqueue(change(u"accounts"_s, u"update"_s, 4));
    ASSERT_EQ(outbox->all().size(), 3u);
    const auto batches = outbox->batches(u"7"_s, kv::DossierToken{u"t"_s});
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].size(), 1u);
    EXPECT_EQ(batches[1].size(), 2u); // the dependent change opens a batch; the next one joins it
    EXPECT_EQ(batches[1][0]->id, -5);
}

TEST_F(OutboxTest, BatchesFollowPriorityThenQueueOrderAndSkipSettledChanges)
{
    // 120 changes with a limit of 50 per batch give 50, 50 and 20.
    for (int i = 0; i < 120; ++i)
        enqueue(change(u"accounts"_s, u"update"_s, i + 1));
    auto conflicted = enqueue(change(u"accounts"_s, u"update"_s, 500));
    // Set on the live entry, which is enough for batches() to pass over it; these two and the
    // change of the other dossier would otherwise make the last batch 23.
    conflicted->status = u"conflict"_s;
    auto rejected = enqueue(change(u"accounts"_s, u"update"_s, 501));
    rejected->status = u"rejected"_s;
    enqueue(change(u"accounts"_s, u"update"_s, 502, Json::object(), u"other"_s));

    const auto batches = outbox->batches(u"7"_s, kv::DossierToken{u"t"_s});
    ASSERT_EQ(batches.size(), 3u);
    EXPECT_EQ(batches[0].size(), 50u);
    EXPECT_EQ(batches[1].size(), 50u);
    EXPECT_EQ(batches[2].size(), 20u);
    EXPECT_EQ(batches[0][0]->id, 1);
    EXPECT_EQ(batches[2].back()->id, 120);
}

TEST_F(OutboxTest, PrioritiesComeOutInOrderAndAnUnclassifiedChangeLast)
{
    // Queued as 2, 0, 1, so an order taken from the queue would show.
    for (qint64 p : {2, 0, 1}) {
        PendingMutation m = change(u"accounts"_s, u"update"_s, p + 10);
        m.priority = p;
        enqueue(m);
    }
    // A record stored without "priority" reads back with 9.
    Json raw = change(u"accounts"_s, u"update"_s, 99).toJson();
    raw.erase("priority");
    PendingMutation unclassified = PendingMutation::fromJson(raw, {});
    // The default lies above the priorities used here, so a change without a class cannot push
    // ahead of classified ones.
    EXPECT_EQ(unclassified.priority, 9);
    enqueue(unclassified);

    const auto batches = outbox->batches(u"7"_s, kv::DossierToken{u"t"_s});
    ASSERT_EQ(batches.size(), 1u);
    std::vector<qint64> order;
    for (const auto& c : batches[0])
        order.push_back(c->priority);
    EXPECT_EQ(order, (std::vector<qint64>{0, 1, 2, 9}));
}

TEST_F(OutboxTest, DependenceOnATemporaryIdIsFoundInNestedData)
{
    struct Case {
        const char* name;
        Json data;
        std::optional<qint64> id;
        bool depends;
    };
    // The search goes into nested lines and reads numbers written as text, but looks only at the
    // change's own id and at foreign keys: -1 under "note" is ordinary data. An id counts as
    // temporary below zero, not at zero.
    const std::vector<Case> cases = {
        {"account in a line", Json{{"lines", Json::array({Json{{"account_id", -2}}})}}, 5, true},
        {"journal as text", Json{{"journal_id", "-2"}}, 5, true},
        {"own negative id", Json::object(), -4, true},
        {"zero is no temporary id", Json{{"lines", Json::array({Json{{"account_id", 0}}})}}, 5, false},
        {"not a foreign key", Json{{"note", -1}}, 5, false},
    };
    for (const Case& c : cases) {
        PendingMutation m = change(u"entries"_s, u"update"_s, c.id, c.data);
        // The changes are not queued: the answer depends on the change alone, not on whether a
        // creation with that id exists.
        EXPECT_EQ(outbox->dependsOnTempId(m), c.depends) << c.name;
    }
}

TEST_F(OutboxTest, RemappingReplacesOnlyTheWholeTemporaryId)
{
    // The id stands here as a number, as text inside a line, and next to -31, which begins with
    // the same characters and would be damaged by a plain text replacement.
    PendingMutation entry = change(u"entries"_s, u"create"_s, {},
                                   Json{{"journal_id", -3},
                                        {"other_journal", Json{{"journal_id", -31}}},
                                        {"lines", Json::array({Json{{"journal_id", "-3"}, {"amount", "10.00"}}})}});
    entry.optimistic = Json{{"journal_id", -3}};
    PendingMutation lines = change(u"journals"_s, u"update"_s, -3);
    // In the path the id sits in the middle, so a whole segment has to be replaced, not just the
    // end.
    lines.path = u"/companies/t/journals/-3/lines"_s;
    PendingMutation longer = change(u"journals"_s, u"update"_s, -31);
    longer.path = u"/companies/t/journals/-31"_s;
    // Temporary ids are remapped for one dossier: the same -3 under "u" names something else.
    PendingMutation otherDossier = change(u"journals"_s, u"update"_s, -3, Json::object(), u"u"_s);
    for (auto* m : {&entry, &lines, &longer, &otherDossier})
        enqueue(*m);

    int notices = 0;
    // Connected after the changes are queued, so only the remapping is counted. It touches several
    // entries but announces itself once.
    const kvtest::ScopedConnection listening = QObject::connect(outbox.get(), &Outbox::changed, [&] { ++notices; });
    ASSERT_FALSE(kvtest::run(outbox->remapTempId(u"7"_s, kv::DossierToken{u"t"_s}, u"journals"_s, -3, 57)).error);
    EXPECT_EQ(notices, 1);

    auto check = [&] {
        const auto& all = outbox->all();
        ASSERT_EQ(all.size(), 4u);
        EXPECT_EQ(all[0]->data["journal_id"], 57);
        EXPECT_EQ(all[0]->data["other_journal"]["journal_id"], -31);
        // The text "-3" comes back as the number 57, not as text.
        EXPECT_EQ(all[0]->data["lines"][0]["journal_id"], 57);
        EXPECT_EQ(all[0]->data["lines"][0]["amount"], "10.00");
        EXPECT_EQ((*all[0]->optimistic)["journal_id"], 57);
        EXPECT_EQ(all[1]->id, 57);
        EXPECT_EQ(all[1]->path, u"/companies/t/journals/57/lines"_s);
        EXPECT_EQ(all[2]->id, -31);
        EXPECT_EQ(all[2]->path, u"/companies/t/journals/-31"_s);
        EXPECT_EQ(all[3]->id, -3); // another dossier's change keeps its id
    };
    check();
    // The same checks after a reopening show that the replaced ids were stored, not just changed
    // in memory.
    open();
    check();
}

TEST_F(OutboxTest, CountersNeverRepeatAndSurviveARestart)
{
    // Temporary ids count down from -1, so they cannot meet the positive ids used for the
    // service's records.
    auto a = kvtest::run(outbox->nextTempId());
    auto b = kvtest::run(outbox->nextTempId());
    EXPECT_EQ(*a.value, -1);
    EXPECT_EQ(*b.value, -2);
    EXPECT_EQ(*kvtest::run(outbox->nextProvisionalNumber(kv::DossierToken{u"AB"_s})).value, u"HL-0001"_s);
    EXPECT_EQ(*kvtest::run(outbox->nextProvisionalNumber(kv::DossierToken{u"AB"_s})).value, u"HL-0002"_s);
    // Provisional numbers are counted per dossier, so "CD" starts at 1 again.
    EXPECT_EQ(*kvtest::run(outbox->nextProvisionalNumber(kv::DossierToken{u"CD"_s})).value, u"HL-0001"_s);

    // Two handed out back to back, before either is on disk, still differ.
    auto first = outbox->nextTempId();
    auto second = outbox->nextTempId();
    EXPECT_EQ(*kvtest::run(std::move(first)).value, -3);
    EXPECT_EQ(*kvtest::run(std::move(second)).value, -4);

    open();
    EXPECT_EQ(*kvtest::run(outbox->nextTempId()).value, -5);
    EXPECT_EQ(*kvtest::run(outbox->nextProvisionalNumber(kv::DossierToken{u"AB"_s})).value, u"HL-0003"_s);
    // Sets the stored counter directly to reach the end of four digits. The next number grows to
    // five instead of being cut or starting again.
    store->writeMeta(u"provisional_seq|AB"_s, Json(9999));
    EXPECT_EQ(*kvtest::run(outbox->nextProvisionalNumber(kv::DossierToken{u"AB"_s})).value, u"HL-10000"_s);
}

TEST(PendingMutationTest, StoredAndPushFormsKeepTheirKeysAndOrder)
{
    // The fields are set by hand, with the milliseconds of the time included, so that both written
    // forms can be compared to the letter.
    PendingMutation m;
    m.clientMutationId = u"cm"_s;
    m.operationId = u"op"_s;
    m.userScope = u"7"_s;
    m.company = u"t"_s;
    m.occurredAt = QDateTime(QDate(2026, 3, 1), QTime(9, 30, 5, 120), Qt::UTC);
    m.resource = u"journals"_s;
    m.op = u"create"_s;
    m.priority = 0;
    m.method = u"POST"_s;
    m.path = u"/companies/t/journals"_s;
    m.tempId = -1;
    m.clientTempId = u"tmp-1"_s;
    m.data = Json{{"code", "VEN"}};
    m.optimistic = Json{{"id", -1}};
    m.subject = u"VEN"_s;

    const Json stored = m.toJson();
    std::vector<std::string> names;
    for (auto it = stored.begin(); it != stored.end(); ++it)
        names.push_back(it.key());
    // The order is part of the check: keys are expected as written, not sorted. Fields without a
    // value, such as id and parent_id here, still have their key, while an unsent change has no
    // "sent" key.
    const std::vector<std::string> expected = {"client_mutation_id",
                                               "operation_id",
                                               "user_scope",
                                               "company",
                                               "occurred_at",
                                               "resource",
                                               "op",
                                               "priority",
                                               "method",
                                               "path",
                                               "id",
                                               "parent_id",
                                               "temp_id",
                                               "client_temp_id",
                                               "base_version",
                                               "data",
                                               "action",
                                               "optimistic",
                                               "subject",
                                               "status",
                                               "attempts",
                                               "error",
                                               "conflict"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(stored["occurred_at"], "2026-03-01T09:30:05.120Z");
    // Reading a stored record and writing it again must change nothing, or a record would drift a
    // little with each restart.
    EXPECT_EQ(PendingMutation::fromJson(stored, u"000000000001"_s).toJson(), stored);

    // A creation is pushed with its temporary reference and no id.
    EXPECT_EQ(
        m.toPushJson().dump(),
        R"({"client_mutation_id":"cm","operation_id":"op","occurred_at":"2026-03-01T09:30:05.120Z","resource":"journals","op":"create","client_temp_id":"tmp-1","data":{"code":"VEN"}})");
    // As an update the same change is pushed with id, base version and action. Its temporary id is
    // still set but is not written, and the user, dossier, path, priority and shown record stay
    // out of both pushed forms.
    m.op = u"update"_s;
    m.clientTempId.reset();
    m.id = 12;
    m.baseVersion = 3;
    m.action = u"book"_s;
    EXPECT_EQ(
        m.toPushJson().dump(),
        R"({"client_mutation_id":"cm","operation_id":"op","occurred_at":"2026-03-01T09:30:05.120Z","resource":"journals","op":"update","id":12,"base_version":3,"data":{"code":"VEN"},"action":"book"})");
}

TEST(PendingMutationTest, PartialOrMistypedRecordsReadWithDefaults)
{
    const QDateTime now(QDate(2026, 5, 1), QTime(8, 0), Qt::UTC);
    // Numbers in text are read ("3" gives 3), fractions are cut (12.7 gives 12), and a number
    // serves as text (42 gives "42"). What cannot be read falls back: "x" to no temporary id, the
    // array to an empty object, the bad date to the clock's time.
    const Json raw = Json{{"priority", "3"},       {"id", 12.7},      {"temp_id", "x"},
                          {"data", Json::array()}, {"attempts", "2"}, {"occurred_at", "yesterday"},
                          {"subject", 42}};
    // The clock is passed in so that the fallback for the unreadable date can be compared exactly.
    const PendingMutation m = PendingMutation::fromJson(raw, u"000000000009"_s, [&] { return now; });
    EXPECT_EQ(m.priority, 3);
    EXPECT_EQ(m.id, 12);
    EXPECT_EQ(m.tempId, std::nullopt);
    EXPECT_EQ(m.data, Json::object());
    EXPECT_EQ(m.attempts, 2);
    EXPECT_EQ(m.occurredAt, now);
    // The operation, method and status are missing from the record altogether; the defaults make
    // it a pending update that batches can still pick up.
    EXPECT_EQ(m.op, u"update"_s);
    EXPECT_EQ(m.method, u"POST"_s);
    EXPECT_EQ(m.status, u"pending"_s);
    EXPECT_EQ(m.subject, u"42"_s);
    EXPECT_EQ(m.storeKey, u"000000000009"_s);
}

} // namespace
