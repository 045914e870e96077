// The trash bar and the undo of a deletion: the bar's undo awaits the restore, then refreshes
// the view and says so, or says why it failed; a deletion still waiting in the outbox is dropped
// there instead of asking the service to restore a record it never deleted.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

#include "kit/controls/message_bar.h"
#include "kit/controls/offline_marks.h"
#include "kit/controls/save_feedback.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "offline/local_store.h"
#include "offline/offline_hub.h"
#include "offline/outbox.h"
#include "services/api_exception.h"
#include "support/memory_secret_store.h"
#include "support/run_task.h"
#include "support/wait.h"
#include "util/async.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

class TrashSnackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppLocale::instance().code.set(u"fr"_s);
        window = std::make_unique<QWidget>();
        window->resize(800, 600);
        window->show();
    }
    void TearDown() override
    {
        window.reset();
        kvtest::drainEvents();
    }
    std::unique_ptr<QWidget> window;
};

TEST_F(TrashSnackTest, TheUndoRestoresThenRefreshesOrSaysWhyNot)
{
    struct Case {
        const char* name;
        std::function<void()> failWith; // none: the restore succeeds
        QString shown;
        QColor colour;
        int refreshes;
    };
    const std::vector<Case> cases = {
        {"accepted", {}, u"Élément restauré."_s, kSavedBarColour, 1},
        {"refused by the service", [] { throw ApiException(u"  Journal déjà utilisé. "_s, 409); },
         u"Restauration impossible. Journal déjà utilisé."_s, kErrorBarColour, 0},
        {"refused without a word", [] { throw ApiException(QString(), 500); }, u"Restauration impossible."_s,
         kErrorBarColour, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int undos = 0;
        int refreshes = 0;
        MessageBar* bar = showTrashSnack(
            window.get(), [&] { ++refreshes; },
            [&, fail = c.failWith]() -> QCoro::Task<void> {
                ++undos;
                co_await kv::yieldToEventLoop();
                if (fail)
                    fail();
            });
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->text(), u"Déplacé dans la corbeille"_s);
        EXPECT_EQ(bar->timer().interval(), 8000);
        ASSERT_TRUE(bar->actionButton());
        EXPECT_EQ(bar->actionButton()->text(), u"Annuler"_s);
        EXPECT_EQ(refreshes, 0);
        bar->actionButton()->click();
        ASSERT_TRUE(kvtest::runUntil([&] {
            MessageBar* now = MessageBar::current(window.get());
            return now && now->text() == c.shown;
        }));
        EXPECT_EQ(MessageBar::current(window.get())->colour(), c.colour);
        EXPECT_EQ(undos, 1);
        EXPECT_EQ(refreshes, c.refreshes);
        MessageBar::hideCurrent(window.get());
        kvtest::drainEvents();
    }
}

TEST_F(TrashSnackTest, ThePendingBadgeExplainsItself)
{
    PendingSyncBadge badge;
    EXPECT_EQ(badge.label(), Strings::of(u"offline.pending_badge"_s));
    EXPECT_EQ(badge.toolTip(), Strings::of(u"offline.pending_badge_hint"_s));
    EXPECT_NE(badge.label(), u"offline.pending_badge"_s) << "the catalogue holds the text";
}

TEST_F(TrashSnackTest, NothingWithoutAWindow)
{
    EXPECT_EQ(showTrashSnack(nullptr, {}, []() -> QCoro::Task<void> { co_return; }), nullptr);
}

class UndoDeletionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LocalStoreOptions options;
        options.folder = dir.filePath(u"kestravon_offline"_s);
        options.secrets = &secrets;
        auto store = kvtest::run(LocalStore::bootstrap(options));
        ASSERT_TRUE(store.value && (*store.value)->available());
        hub = std::make_unique<OfflineHub>(*store.value, u"device"_s);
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
        change.method = op == u"delete" ? u"DELETE"_s : u"PATCH"_s;
        change.path = u"/companies/"_s + company + u"/"_s + resource + u"/"_s + QString::number(id);
        change.id = id;
        ASSERT_TRUE(kvtest::run(hub->outbox().enqueue(change)).value);
    }

    int pendingCount() const { return static_cast<int>(hub->outbox().all().size()); }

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
        for (const auto& change : std::vector(hub->outbox().all()))
            kvtest::run(hub->outbox().remove(change));
        queueDeletion(c.company, c.resource, c.id, c.op);
        ASSERT_EQ(pendingCount(), 1);
        hub->refreshStatus();
        ASSERT_EQ(hub->status().pending, 1);
        const QString resource = c.resource.contains(u'-') ? u"journal_rules"_s : c.resource;

        int restores = 0;
        auto done = kvtest::run(undoDeletion(hub.get(), u"AB"_s, 12, resource, [&]() -> QCoro::Task<void> {
            ++restores;
            co_return;
        }));
        ASSERT_TRUE(done.value);
        EXPECT_EQ(restores, c.dropped ? 0 : 1);
        EXPECT_EQ(pendingCount(), c.dropped ? 0 : 1);
        EXPECT_EQ(hub->status().pending, c.dropped ? 0 : 1);
    }
}

TEST(UndoDeletionWithoutOfflineLayer, AsksTheServiceAndPassesItsRefusalOn)
{
    int restores = 0;
    auto refused = kvtest::run(undoDeletion(nullptr, u"AB"_s, 12, u"journals"_s, [&]() -> QCoro::Task<void> {
        ++restores;
        co_await kv::yieldToEventLoop();
        throw ApiException(u"Introuvable."_s, 404);
    }));
    EXPECT_EQ(restores, 1);
    ASSERT_TRUE(refused.errorAs<ApiException>());
    EXPECT_EQ(refused.errorAs<ApiException>()->message, u"Introuvable."_s);
}

} // namespace
