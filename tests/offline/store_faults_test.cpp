// A scripted offline session (temporary ids, queued creations, a remap, a change naming a
// creation of a class pushed later, creations edited as they are marked sent, cached
// answers, a clearing, provisional numbers) run again and again with one failure each time:
// the n-th store job, the n-th write or sync of the disk, or the power going at the n-th
// sync with part of the unsynced writes landing. After every round the store reopens whole:
// the database passes its integrity check, every change the outbox said it queued is there,
// every edit it said it saved is in its creation or queued, keys are unique and rising, no
// change goes before a creation it names, and no temporary id or provisional number comes
// twice.
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "models/json_tools.h"
#include "offline/local_store.h"
#include "offline/outbox.h"
#include "offline/sealed_vfs.h"
#include "support/fault_vfs.h"
#include "support/memory_secret_store.h"
#include "support/offline_contracts.h"
#include "support/power_loss_vfs.h"
#include "support/run_task.h"
#include "support/sqlite_db.h"

using namespace Qt::StringLiterals;
using kv::Json;
using kv::LocalStore;
using kv::Outbox;
using kv::PendingMutation;

namespace {

// What the script was told had succeeded.
struct Promised {
    std::vector<QString> queued; // client mutation ids, in the order their enqueue completed
    std::vector<qint64> tempIds;
    std::vector<QString> provisional;
    // Edits of creations saved as the creation was being marked sent: (edit, creation).
    std::vector<std::pair<QString, QString>> edits;
};

class StoreFaultsTest : public ::testing::Test {
protected:
    void TearDown() override { LocalStore::failJobForTesting(0); }

    QString newFolder()
    {
        ++m_round;
        return dir.path() + u"/round-%1/kestravon_offline"_s.arg(m_round);
    }

    kv::LocalStoreOptions options(const QString& folder, const char* baseVfs)
    {
        kv::LocalStoreOptions o;
        o.folder = folder;
        o.secrets = &keychain;
        o.baseVfs = baseVfs;
        return o;
    }

    template <typename T>
    static std::optional<T> attempt(QCoro::Task<T> task)
    {
        auto done = kvtest::run(std::move(task));
        if (done.error)
            return std::nullopt;
        return done.value;
    }
    static bool attempt(QCoro::Task<void> task) { return !kvtest::run(std::move(task)).error; }

    // The script; every step may fail, the next ones still run. The store closes at the end.
    Promised script(const kv::LocalStoreOptions& opts)
    {
        Promised promised;
        auto opened = kvtest::run(LocalStore::bootstrap(opts));
        std::shared_ptr<LocalStore> store = opened.value ? *opened.value : LocalStore::unavailable();
        Outbox outbox(store, kvtest::offlineContracts());
        auto queue = [&](PendingMutation m) {
            const QString id = m.clientMutationId;
            if (std::optional<Outbox::Change> c = attempt(outbox.enqueue(std::move(m))); c && *c)
                promised.queued.push_back(id);
        };
        for (int i = 0; i < 4; ++i) {
            std::optional<qint64> temp = attempt(outbox.nextTempId());
            if (temp)
                promised.tempIds.push_back(*temp);
            PendingMutation m = change(u"create"_s, Json{{"code", "J" + std::to_string(i)}});
            m.tempId = temp;
            queue(m);
        }
        PendingMutation entry = change(u"create"_s, Json{{"journal_id", -1}});
        entry.resource = u"entries"_s;
        queue(entry);
        attempt(outbox.remapTempId(u"7"_s, kv::DossierToken{u"t"_s}, u"journals"_s, -1, 101));
        // A party and, in a class that goes first, a recurring entry naming it.
        PendingMutation party = change(u"create"_s, Json{{"name", "Dupont"}});
        party.resource = u"third_parties"_s;
        party.priority = 1;
        party.tempId = attempt(outbox.nextTempId());
        if (party.tempId) {
            promised.tempIds.push_back(*party.tempId);
            PendingMutation rent = change(u"create"_s, Json{{"label", "Rent"}, {"third_party_id", *party.tempId}});
            rent.resource = u"recurring_entries"_s;
            queue(party);
            queue(rent);
        }
        // Creations edited as they are being marked sent, the mark first and the edit first.
        for (const bool markFirst : {true, false}) {
            const std::size_t which = markFirst ? 1 : 2;
            if (promised.tempIds.size() <= which)
                continue;
            const qint64 tempId = promised.tempIds[which];
            const auto made = std::find_if(outbox.all().begin(), outbox.all().end(),
                                           [&](const Outbox::Change& c) { return c->tempId == tempId; });
            if (made == outbox.all().end())
                continue;
            const Outbox::Change creation = *made;
            PendingMutation edit = change(u"update"_s, Json{{"name", "edited"}}, tempId);
            const QString editId = edit.clientMutationId;
            std::optional<QCoro::Task<void>> marking;
            if (markFirst)
                marking.emplace(outbox.markSent({creation}));
            auto editing = outbox.enqueue(std::move(edit));
            if (!markFirst)
                marking.emplace(outbox.markSent({creation}));
            if (std::optional<Outbox::Change> c = attempt(std::move(editing)); c && *c)
                promised.edits.emplace_back(editId, creation->clientMutationId);
            attempt(std::move(*marking));
        }
        for (int i = 0; i < 3; ++i)
            attempt(store->writeCache(
                LocalStore::cacheKey(u"7"_s, u"/companies/t/journals"_s, {{u"page"_s, QString::number(i)}}),
                Json::array({Json{{"id", i}}})));
        store->writeMeta(u"dirty_marks"_s, Json{{"7|/companies/t", 1}});
        attempt(store->clearCachedData());
        queue(change(u"update"_s, Json{{"name", "after clearing"}}, 7));
        for (int i = 0; i < 2; ++i)
            if (std::optional<QString> n = attempt(outbox.nextProvisionalNumber(kv::DossierToken{u"t"_s})))
                promised.provisional.push_back(*n);
        return promised;
    }

    PendingMutation change(const QString& op, Json data, std::optional<qint64> id = {})
    {
        PendingMutation m;
        m.clientMutationId = u"cm-%1"_s.arg(++m_changes);
        m.userScope = u"7"_s;
        m.company = u"t"_s;
        m.resource = u"journals"_s;
        m.op = op;
        m.priority = 0;
        m.id = id;
        m.path = u"/companies/t/journals"_s;
        m.data = std::move(data);
        return m;
    }

    // Reopens on the plain disk and checks what was promised.
    void expectWhole(const QString& folder, const Promised& promised, const std::string& round)
    {
        SCOPED_TRACE(round);
        {
            auto opened = kvtest::run(LocalStore::bootstrap(options(folder, nullptr)));
            ASSERT_TRUE(opened.value);
            std::shared_ptr<LocalStore> store = *opened.value;
            ASSERT_TRUE(store->available()) << "the store did not reopen";
            Outbox outbox(store, kvtest::offlineContracts());
            QStringList keys;
            std::vector<QString> ids;
            for (const auto& c : outbox.all()) {
                keys << c->storeKey;
                ids.push_back(c->clientMutationId);
            }
            QStringList sorted = keys;
            sorted.sort();
            sorted.removeDuplicates();
            EXPECT_EQ(keys, sorted) << "store keys not unique and rising";
            // Every completed enqueue is there, in the order it completed.
            std::vector<QString> found;
            for (const QString& id : ids)
                if (std::find(promised.queued.begin(), promised.queued.end(), id) != promised.queued.end())
                    found.push_back(id);
            EXPECT_EQ(found, promised.queued);

            // A saved edit is in its creation or queued on its own.
            for (const auto& [editId, creationId] : promised.edits) {
                const Outbox::Change own = outbox.byId(editId);
                const Outbox::Change creation = outbox.byId(creationId);
                EXPECT_TRUE((own && own->data.value("name", "") == "edited")
                            || (creation && creation->data.value("name", "") == "edited"))
                    << editId.toStdString();
            }
            // A change never goes before the creation of a temporary id it names.
            std::set<qint64> creations;
            for (const auto& c : outbox.all())
                if (c->tempId)
                    creations.insert(*c->tempId);
            std::set<qint64> sent;
            for (const auto& batch : outbox.batches(u"7"_s, kv::DossierToken{u"t"_s}))
                for (const auto& c : batch) {
                    std::set<qint64> named;
                    if (c->id && *c->id < 0)
                        named.insert(*c->id);
                    for (const char* key : {"journal_id", "third_party_id"})
                        if (const auto id = kv::jsonId(c->data.value(key, Json())); id && *id < 0)
                            named.insert(*id);
                    for (const qint64 id : named)
                        EXPECT_TRUE(!creations.contains(id) || sent.contains(id))
                            << c->clientMutationId.toStdString() << " before the creation of " << id;
                    if (c->tempId)
                        sent.insert(*c->tempId);
                }

            if (!promised.tempIds.empty()) {
                std::optional<qint64> next = attempt(outbox.nextTempId());
                ASSERT_TRUE(next);
                EXPECT_LT(*next, *std::min_element(promised.tempIds.begin(), promised.tempIds.end()));
            }
            if (!promised.provisional.empty()) {
                std::optional<QString> next = attempt(outbox.nextProvisionalNumber(kv::DossierToken{u"t"_s}));
                ASSERT_TRUE(next);
                EXPECT_GT(*next, promised.provisional.back());
            }
        }
        const QByteArray key = QByteArray::fromBase64(keychain.items.value(LocalStore::kKeyName).toLatin1());
        kv::SealedVfs sealed(key);
        kvtest::SqliteDb db(folder + u"/store.db"_s, sealed.name());
        ASSERT_EQ(kv::SealedVfs::prepareConnection(db.handle()), SQLITE_OK);
        EXPECT_EQ(db.text("PRAGMA integrity_check"), u"ok"_s);
    }

    // In memory where the machine has it: the rounds make hundreds of syncs, and the faults
    // and power cuts are injected above the disk anyway.
    QTemporaryDir dir{QDir(u"/dev/shm"_s).exists() ? u"/dev/shm/kv-faults-XXXXXX"_s
                                                   : QDir::tempPath() + u"/kv-faults-XXXXXX"_s};
    kvtest::MemorySecretStore keychain;
    int m_round = 0;
    int m_changes = 0;
};

TEST_F(StoreFaultsTest, TheNthStoreJobFailing)
{
    const QString clean = newFolder();
    LocalStore::failJobForTesting(1000);
    const Promised all = script(options(clean, nullptr));
    const int jobs = 1000 - LocalStore::pendingJobFaultForTesting();
    LocalStore::failJobForTesting(0);
    ASSERT_EQ(all.queued.size(), 8u);
    ASSERT_EQ(all.edits.size(), 2u);
    expectWhole(clean, all, "clean run");
    // The script hands the store some forty jobs; the last round runs clean.
    for (int n = 1; n <= jobs + 1; ++n) {
        const QString folder = newFolder();
        LocalStore::failJobForTesting(n);
        const Promised promised = script(options(folder, nullptr));
        LocalStore::failJobForTesting(0);
        expectWhole(folder, promised, "job " + std::to_string(n));
    }
}

TEST_F(StoreFaultsTest, TheNthWriteOrSyncFailing)
{
    kvtest::FaultVfs faults;
    const Promised all = script(options(newFolder(), faults.name()));
    const int writes = faults.writes();
    const int syncs = faults.syncs();
    ASSERT_GT(writes, 0);
    ASSERT_GT(syncs, 0);
    for (int n = 1; n <= writes; ++n) {
        const QString folder = newFolder();
        faults.reset();
        faults.failWrite(n);
        const Promised promised = script(options(folder, faults.name()));
        faults.reset();
        expectWhole(folder, promised, "write " + std::to_string(n));
    }
    for (int n = 1; n <= syncs; ++n) {
        const QString folder = newFolder();
        faults.reset();
        faults.failSync(n);
        const Promised promised = script(options(folder, faults.name()));
        faults.reset();
        expectWhole(folder, promised, "sync " + std::to_string(n));
    }
}

TEST_F(StoreFaultsTest, PowerLostAtEachSync)
{
    kvtest::PowerLossVfs disk;
    script(options(newFolder(), disk.name()));
    const int syncs = disk.syncs();
    ASSERT_GT(syncs, 0);
    for (int n = 1; n <= syncs; ++n) {
        // What lands of the unsynced writes: none, some, some with the next one torn.
        for (const kvtest::PowerLossVfs::Loss loss :
             {kvtest::PowerLossVfs::Loss{0, 0}, kvtest::PowerLossVfs::Loss{2, 0},
              kvtest::PowerLossVfs::Loss{1, 1000}}) {
            const QString folder = newFolder();
            const int before = disk.syncs();
            disk.cutPowerAtSync(n);
            const Promised promised = script(options(folder, disk.name())); // closes every connection
            disk.restorePower(loss);
            expectWhole(folder, promised,
                        "power at sync " + std::to_string(n) + " keep " + std::to_string(loss.keep) + " tear "
                            + std::to_string(loss.tearBytes));
            if (disk.syncs() - before < n)
                break; // the script made fewer syncs this time: the power never went
        }
    }
}

} // namespace
