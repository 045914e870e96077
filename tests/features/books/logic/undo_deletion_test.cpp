// The undo of a deletion: a deletion still waiting in the outbox is dropped there instead of
// asking the service to restore a record it never deleted.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

#include "features/books/logic/undo_deletion.h"
#include "offline/local_store.h"
#include "offline/offline_hub.h"
#include "offline/outbox.h"
#include "services/api_exception.h"
#include "support/memory_secret_store.h"
#include "support/offline_contracts.h"
#include "support/run_task.h"
#include "util/async.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

// Runs undoDeletion over an actual outbox kept in a temporary folder. queueDeletion puts a change
// straight into the outbox, refreshStatus brings the hub's count up to date, and undoDeletion then
// either removes the change or calls the restore callback. The tests tell the two apart by
// counting callback runs and the changes still waiting. A last case passes no hub at all.
class UndoDeletionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LocalStoreOptions options;
        options.folder = dir.filePath(u"kestravon_offline"_s);
        options.secrets = &secrets;
        auto store = kvtest::run(LocalStore::bootstrap(options));
        // A fatal failure in SetUp skips the test body, so no test runs with a null hub.
        ASSERT_TRUE(store.value && (*store.value)->available());
        hub = std::make_unique<OfflineHub>(*store.value, u"device"_s, kvtest::offlineContracts());
    }

    void queueDeletion(const QString& company, const QString& resource, qint64 id, const QString& op = u"delete"_s)
    {
        PendingMutation change;
        change.clientMutationId = OfflineHub::newId();
        change.operationId = OfflineHub::newId();
        change.userScope = hub->userScope();
        change.company = company;
        change.occurredAt = QDateTime::currentDateTimeUtc();
        change.resource = resource;
        change.op = op;
        // Keeps the method in line with the operation, so that the "update" case queues a
        // believable edit to the same path, such as /companies/AB/journals/12.
        change.method = op == u"delete" ? u"DELETE"_s : u"PATCH"_s;
        change.path = u"/companies/"_s + company + u"/"_s + resource + u"/"_s + QString::number(id);
        change.id = id;
        ASSERT_TRUE(kvtest::run(hub->outbox().enqueue(change)).value);
    }

    int pendingCount() const { return static_cast<int>(hub->outbox().all().size()); }

    // Members are destroyed in reverse order: the hub goes first, then the secrets that the store
    // was given by pointer, and the folder last.
    QTemporaryDir dir;
    kvtest::MemorySecretStore secrets;
    std::unique_ptr<OfflineHub> hub;
};

TEST_F(UndoDeletionTest, DropsTheWaitingDeletionOrAsksTheService)
{
    struct Case {
        const char* name;
        QString company;
        QString resource;
        qint64 id;
        QString op;
        bool dropped;
    };
    // The undo below asks for dossier AB and id 12 in every case; a case that must not match
    // differs from that in one respect.
    const std::vector<Case> cases = {
        {"the same deletion", u"AB"_s, u"journals"_s, 12, u"delete"_s, true},
        {"the same deletion, path form", u"AB"_s, u"journal-rules"_s, 12, u"delete"_s, true},
        {"another record", u"AB"_s, u"journals"_s, 13, u"delete"_s, false},
        {"another dossier", u"CD"_s, u"journals"_s, 12, u"delete"_s, false},
        {"an edit, not a deletion", u"AB"_s, u"journals"_s, 12, u"update"_s, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hub->outbox().reload();
        // Loops over a copy, because remove changes the outbox's own list during the loop.
        for (const auto& change : std::vector(hub->outbox().all()))
            kvtest::run(hub->outbox().remove(change));
        queueDeletion(c.company, c.resource, c.id, c.op);
        ASSERT_EQ(pendingCount(), 1);
        hub->refreshStatus();
        ASSERT_EQ(hub->status().pending, 1);
        // The change is queued under the hyphenated name while the undo names it with an
        // underscore; both have to be taken as the same resource.
        const QString resource = c.resource.contains(u'-') ? u"journal_rules"_s : c.resource;

        int restores = 0;
        auto done =
            kvtest::run(undoDeletion(hub.get(), DossierToken{u"AB"_s}, 12, resource, [&]() -> QCoro::Task<void> {
                ++restores;
                co_return;
            }));
        ASSERT_TRUE(done.value);
        EXPECT_EQ(restores, c.dropped ? 0 : 1);
        EXPECT_EQ(pendingCount(), c.dropped ? 0 : 1);
        // The status is not refreshed by the test after the undo, so undoDeletion has to see to it
        // that the count follows.
        EXPECT_EQ(hub->status().pending, c.dropped ? 0 : 1);
    }
}

TEST(UndoDeletionWithoutOfflineLayer, AsksTheServiceAndPassesItsRefusalOn)
{
    int restores = 0;
    auto refused =
        kvtest::run(undoDeletion(nullptr, DossierToken{u"AB"_s}, 12, u"journals"_s, [&]() -> QCoro::Task<void> {
            ++restores;
            // Suspends first, so that the exception comes from a resumed coroutine and not from
            // the initial call.
            co_await kv::yieldToEventLoop();
            throw ApiException(u"Introuvable."_s, 404);
        }));
    EXPECT_EQ(restores, 1);
    ASSERT_TRUE(refused.errorAs<ApiException>());
    EXPECT_EQ(refused.errorAs<ApiException>()->message, u"Introuvable."_s);
}

} // namespace
