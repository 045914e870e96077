// The sync panel and the offline settings card on a real local store, with a stand-in service
// that answers every synchronisation request and keeps what it was asked.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFuture>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPromise>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

#include <QCoro/QCoroFuture>

#include "features/sync/ui/offline_settings_card.h"
#include "features/sync/ui/sync_panel.h"
#include "kit/controls/kv_switch.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/spinner.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "offline/local_store.h"
#include "offline/offline_hub.h"
#include "offline/outbox.h"
#include "offline/pending_mutation.h"
#include "offline/prefetch.h"
#include "services/http/http_client.h"
#include "support/fault_vfs.h"
#include "support/kept_colours.h"
#include "support/manual_time.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/offline_contracts.h"
#include "support/run_task.h"
#include "support/save_picture.h"
#include "support/screen_theme.h"
#include "support/wait.h"
#include "util/app_preferences.h"
#include "util/async.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using kv::Json;
using kv::OfflineHub;
using kv::PendingMutation;

namespace {

// Answers every request with an empty success ("[]" for the lists of conflicts). Once
// `hold` is called, the requests after that many wait until `release`.
class SyncPanelService : public kv::HttpInterceptor {
public:
    // Lets requests still waiting at the gate go on with their answer. A QPromise destroyed
    // unfinished cancels its future instead.
    ~SyncPanelService() override { release(); }
    // Opens the former gate, so nobody is left waiting on it, and sets up a new one, because a
    // finished promise can't be used again. The count is compared with the length of `seen`, so
    // `seen` has to be cleared first if the count is to start from now: after clear() and hold(5)
    // the first five requests are answered and the sixth waits.
    void hold(std::size_t count)
    {
        release();
        m_gate = QPromise<void>();
        m_gate.start();
        answered = count;
    }
    // Clears the limit before it opens the gate, so requests sent by whatever resumes are answered
    // at once. The checks on the future allow a call when no gate was ever started, or when it's
    // already open; the destructor and hold() rely on that.
    void release()
    {
        answered.reset();
        if (m_gate.future().isStarted() && !m_gate.future().isFinished())
            m_gate.finish();
    }

    QCoro::Task<kv::HookOutcome> onRequest(kv::HttpRequest& request) override
    {
        // Noted on arrival, before any wait, so `seen` also counts the requests held at the gate.
        // The tests use this to tell when enough of them are waiting.
        seen.push_back(request);
        if (answered && seen.size() > *answered) {
            // Each waiting request keeps its own handle on the gate it met, so a later hold(),
            // which replaces m_gate, doesn't change what it waits for.
            QFuture<void> opened = m_gate.future();
            co_await opened;
        }
        kv::HttpResponse response;
        response.status = 200;
        response.body.kind = kv::HttpBody::Kind::Json;
        response.body.json =
            request.method == u"GET" && request.path.endsWith(u"/sync/conflicts"_s) ? Json::array() : Json::object();
        response.request = request;
        // Resolving here answers the request inside the interceptor, so the address given to the
        // client is never contacted.
        co_return kv::HookOutcome::resolve(std::move(response));
    }
    // The requests in order of arrival. Tests clear it just before the action they check, so that
    // what earlier runs sent isn't mistaken for its result.
    std::vector<kv::HttpRequest> seen;
    // How many requests are answered before the rest wait; empty means that none wait.
    std::optional<std::size_t> answered;

private:
    QPromise<void> m_gate;
};

// Each test gets its own encrypted store folder, secrets, clock and preferences, with a real hub
// and engine on top and only the service replaced. Time moves only when a test or TearDown
// advances it. Tests put changes in the outbox with queue(), then open the panel, or a settings
// card, on a navigator window.
class SyncPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kv::AppLocale::instance().code.set(u"en"_s);
        // The preferences are a process-wide instance that keeps a pointer to this fixture's
        // member. TearDown has to set it back to null before the member is destroyed.
        kv::AppPreferences::instance().init(&prefs);
        useTheme(u"papier"_s);
        kv::LocalStoreOptions options;
        options.folder = dir.filePath(u"kestravon_offline"_s);
        options.secrets = &secrets;
        options.now = time.clock();
        // Puts the fault layer under the database, which is what lets a test stop a write at the
        // disk with holdSyncs().
        options.baseVfs = disk.name();
        auto store = kvtest::run(kv::LocalStore::bootstrap(options));
        // Both are checked because a bootstrap can succeed with a store that isn't open yet, as
        // the keyring test below shows.
        ASSERT_TRUE(store.value && (*store.value)->available());
        hub = std::make_unique<OfflineHub>(*store.value, u"device"_s, kvtest::offlineContracts(),
                                           kv::OfflineTime{time.clock(), time.sleeper()});
        client = std::make_unique<kv::HttpClient>(u"http://service.invalid/v1"_s);
        client->addInterceptor(service);
        // The hub gets a bare pointer, so the client has to outlive it. TearDown resets them in
        // that order.
        hub->useClientForTesting(client.get());
    }

    // The order follows who uses whom. Held disk writes are let go first, or the flush would wait
    // for them forever. Next goes the window, whose panel refers to the hub; then the engine
    // finishes its run and the store its writes, and the hub can go. The client comes after the
    // hub, which points to it.
    void TearDown() override
    {
        disk.releaseSyncs();
        window.reset();
        kvtest::drainEvents();
        // The hub is missing when SetUp stopped at its check of the store; TearDown still runs
        // then.
        if (hub) {
            kvtest::runUntil([&] { return !hub->engine().syncing(); });
            kvtest::run(hub->store().flush());
        }
        hub.reset();
        // Sleeps are taken on the manual clock and wake only when it moves. An hour's step ends
        // those still pending, while the client is there.
        time.advance(std::chrono::hours(1));
        client.reset();
        kv::AppPreferences::instance().init(nullptr);
    }

    // Puts one change to the same third party in the outbox and gives it the state a test needs.
    // The change is enqueued first, and a second save then sets what differs: queue("r1",
    // "rejected") ends as rejected with the error "invalid", while "conflict" with its details
    // keeps no error. A plain "pending" needs no second save. Returns null when enqueuing fails.
    kv::Outbox::Change queue(const QString& id, const QString& status, std::optional<Json> conflict = std::nullopt)
    {
        PendingMutation m;
        m.clientMutationId = id;
        m.operationId = u"op-"_s + id;
        m.userScope = hub->userScope();
        m.company = u"c1"_s;
        m.occurredAt = time.now;
        m.resource = u"third_parties"_s;
        m.id = 5;
        m.method = u"PUT"_s;
        m.path = u"/companies/c1/third-parties/5"_s;
        m.data = Json{{"name", "Device SA"}, {"city", "Namur"}};
        auto stored = kvtest::run(hub->outbox().enqueue(std::move(m)));
        // An expectation, not an assertion: gtest's ASSERT macros return without a value and so
        // can't be used in a function that returns one. Hence the separate check before the value
        // is read.
        EXPECT_TRUE(stored.value);
        if (!stored.value)
            return nullptr;
        kv::Outbox::Change change = *stored.value;
        if (status != u"pending" || conflict) {
            change->status = status;
            change->error = status == u"rejected" ? std::optional<QString>(u"invalid"_s) : std::nullopt;
            change->conflict = conflict;
            EXPECT_TRUE(kvtest::run(hub->outbox().save(change)).done);
        }
        // Tells the hub that the outbox changed, so that an open panel takes in a change queued
        // behind its back.
        hub->refreshStatus();
        return change;
    }

    // Opens the panel in a new window and returns it, or null with a failed expectation when no
    // panel page is on top. The panel's task is launched, not awaited, because it goes on while
    // the panel is open. The window owns the panel: after window.reset() the pointer is dead.
    kv::SyncPanel* openPanel(QSize windowSize, std::optional<kv::Company> company = std::nullopt)
    {
        nav = kvtest::showNavigatorWindow(window, windowSize);
        kv::launch(kv::showSyncPanel(nav, *hub, nullptr, nullptr, std::move(company), std::nullopt), u"panel"_s);
        auto* page = kvtest::topmostOf<kv::SyncPanelPage>(window.get(), nav);
        EXPECT_NE(page, nullptr);
        kvtest::drainEvents();
        return page ? page->panel() : nullptr;
    }

    // Finds widgets by name but leaves out those hidden inside `root`. A section that was replaced
    // can stay among the children for a moment, hidden, and would otherwise be counted with the
    // new one.
    std::vector<QWidget*> visible(QWidget* root, const QString& name) const
    {
        std::vector<QWidget*> out;
        for (QWidget* w : root->findChildren<QWidget*>(name))
            if (w->isVisibleTo(root))
                out.push_back(w);
        return out;
    }

    // Declared first and so destroyed last, after everything that may still have a file open in
    // it.
    QTemporaryDir dir;
    // Under the store, so that a test can hold a write half done while it looks at the screen.
    kvtest::FaultVfs disk;
    kvtest::MemorySecretStore secrets;
    kvtest::ManualTime time;
    kv::Preferences prefs;
    // Shared with the client's interceptors, so a test can read what was asked and hold or release
    // answers while the client uses the same object.
    std::shared_ptr<SyncPanelService> service = std::make_shared<SyncPanelService>();
    std::unique_ptr<kv::HttpClient> client;
    std::unique_ptr<OfflineHub> hub;
    std::unique_ptr<QWidget> window;
    // Belongs to the window and is replaced with each one a test shows.
    kv::Navigator* nav = nullptr;
};

TEST_F(SyncPanelTest, PanelTakesTheWholeOfANarrowWindowElse480)
{
    struct Case {
        int window;
        int panel;
    };
    for (const Case& c : std::vector<Case>{{500, 500}, {1200, 480}}) {
        SCOPED_TRACE(c.window);
        kv::SyncPanel* panel = openPanel(QSize(c.window, 700));
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->width(), c.panel);
        EXPECT_EQ(panel->height(), 700);
        // right() is the last column inside the widget: a panel 480 wide in a window of 1200
        // covers columns 720 to 1199.
        EXPECT_EQ(panel->geometry().right(), c.window - 1); // at the right edge
        window.reset();
        kvtest::drainEvents();
    }
}

TEST_F(SyncPanelTest, PendingSectionListsPendingAndRejectedButNotConflicts)
{
    queue(u"p1"_s, u"pending"_s);
    queue(u"r1"_s, u"rejected"_s);
    queue(u"r2"_s, u"rejected"_s);
    kv::SyncPanel* panel = openPanel(QSize(1200, 800));
    ASSERT_NE(panel, nullptr);
    auto* box = panel->findChild<QWidget*>(u"syncPendingBox"_s);
    ASSERT_NE(box, nullptr);
    auto badges = visible(box, u"sectionBadge"_s);
    ASSERT_EQ(badges.size(), 1u);
    // One pending and two rejected changes make 3. The badge is found by its object name, and its
    // label counts the same changes as the tiles below it.
    EXPECT_EQ(static_cast<kv::StatusBadge*>(badges[0])->label(), u"3"_s);
    EXPECT_EQ(visible(box, u"pendingTile"_s).size(), 3u);
    EXPECT_EQ(visible(box, u"pendingRejected"_s).size(), 2u);
    // No conflict: the state card shows reachability.
    auto* state = panel->findChild<QLabel*>(u"syncStateText"_s);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->text(), kv::Strings::of(u"offline.status.online"_s));
}

TEST_F(SyncPanelTest, LogListsOnlyTheNewestTwelveRuns)
{
    Json lines = Json::array();
    // Thirteen runs, each a minute older than the one before, with the number sent serving as a
    // mark. The panel keeps 0 to 11, newest first, and drops run 12, the oldest.
    for (int i = 0; i < 13; ++i) {
        kv::SyncLogEntry entry;
        entry.at = time.now.addSecs(-60 * i);
        entry.applied = i;
        lines.push_back(entry.toJson());
    }
    // Written straight into the hub's stored data under the user's scope, and before the panel
    // opens, which reads it from there.
    hub->writeMeta(u"sync_log|"_s + hub->userScope(), lines);
    kv::SyncPanel* panel = openPanel(QSize(1200, 800));
    ASSERT_NE(panel, nullptr);
    const auto tiles = visible(panel, u"logTile"_s);
    ASSERT_EQ(tiles.size(), 12u);
    EXPECT_TRUE(tiles.front()->findChild<QLabel*>(u"logText"_s)->text().startsWith(u"0 sent"_s));
    EXPECT_TRUE(tiles.back()->findChild<QLabel*>(u"logText"_s)->text().startsWith(u"11 sent"_s));
}

// The merge starts from this device's values and takes the server's only for the cells tapped.
// With nothing tapped it sends "Device SA" and "Namur"; with the server's city tapped, "Device SA"
// and "Liège". It sends all the fields in conflict, not just those that were changed over.
TEST_F(SyncPanelTest, MergeSendsThisDevicesValuesExceptTheTappedServerCells)
{
    struct Case {
        const char* what;
        std::vector<QString> tapServer;
        Json sent;
    };
    const std::vector<Case> cases = {
        {"untouched", {}, Json{{"name", "Device SA"}, {"city", "Namur"}}},
        {"one server cell tapped", {u"city"_s}, Json{{"name", "Device SA"}, {"city", "Liège"}}},
    };
    // Each case gets an id of its own, 7 and then 8. The request waited for carries the id in its
    // path, so one case can't pass on the other's request.
    int conflictId = 7;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Json details = Json{{"id", conflictId},
                                  {"fields", Json::array({Json{{"field", "name"}, {"label", "Name"}},
                                                          Json{{"field", "city"}, {"label", "City"}}})},
                                  {"server_data", Json{{"name", "Server SA"}, {"city", "Liège"}}}};
        queue(u"m"_s + QString::number(conflictId), u"conflict"_s, details);
        ASSERT_TRUE(kvtest::run(hub->engine().syncNow(true)).done);
        kv::SyncPanel* panel = openPanel(QSize(1200, 800));
        ASSERT_NE(panel, nullptr);
        auto* card = panel->findChild<kv::ConflictCard*>(u"conflictCard"_s);
        ASSERT_NE(card, nullptr);
        ASSERT_NE(card->findChild<QPushButton*>(u"merge"_s), nullptr); // two fields: merge offered
        for (const QString& field : c.tapServer) {
            // The two cells of a field exclude each other: choosing the server's value has to take
            // the mark off the local one.
            QTest::mouseClick(card->serverCell(field), Qt::LeftButton);
            EXPECT_TRUE(card->serverCell(field)->isSelected());
            EXPECT_FALSE(card->localCell(field)->isSelected());
        }
        // The run before the panel opened has sent requests too; only those caused by the click
        // are to be searched.
        service->seen.clear();
        QTest::mouseClick(card->findChild<QPushButton*>(u"merge"_s), Qt::LeftButton);
        const QString path = u"/sync/conflicts/%1/resolve"_s.arg(conflictId);
        // The click only starts the request, which goes out later from the event loop. The path is
        // compared by its ending, so the client's base address doesn't matter.
        ASSERT_TRUE(kvtest::runUntil([&] {
            return std::any_of(service->seen.begin(), service->seen.end(),
                               [&](const kv::HttpRequest& r) { return r.path.endsWith(path); });
        }));
        for (const kv::HttpRequest& r : service->seen)
            if (r.path.endsWith(path)) {
                ASSERT_TRUE(r.json.has_value());
                EXPECT_EQ(r.json->at("choice"), "merge");
                EXPECT_EQ(r.json->at("data"), c.sent);
            }
        // Settled: the card leaves the panel.
        EXPECT_TRUE(kvtest::runUntil([&] { return visible(panel, u"conflictCard"_s).empty(); }));
        window.reset();
        kvtest::drainEvents();
        ++conflictId;
    }
}

TEST_F(SyncPanelTest, TheKeyboardStaysOnTheConflictCardWhenThePanelFollowsTheEngine)
{
    const Json details =
        Json{{"id", 11},
             {"fields",
              Json::array({Json{{"field", "name"}, {"label", "Name"}}, Json{{"field", "city"}, {"label", "City"}}})},
             {"server_data", Json{{"name", "Server SA"}, {"city", "Liège"}}}};
    queue(u"m11"_s, u"conflict"_s, details);
    ASSERT_TRUE(kvtest::run(hub->engine().syncNow(true)).done);
    kv::SyncPanel* panel = openPanel(QSize(1200, 800));
    ASSERT_NE(panel, nullptr);
    // A QPointer turns null when the button is deleted, so the test can go on asking about it
    // after the card was replaced.
    QPointer<QPushButton> merge =
        panel->findChild<kv::ConflictCard*>(u"conflictCard"_s)->findChild<QPushButton*>(u"merge"_s);
    ASSERT_NE(merge, nullptr);
    merge->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), merge.data());

    // A second conflict makes the section again, the card with it.
    queue(u"m12"_s, u"conflict"_s,
          Json{{"id", 12}, {"fields", details.at("fields")}, {"server_data", details.at("server_data")}});
    ASSERT_TRUE(kvtest::run(hub->engine().syncNow(true)).done);
    // The former button counts as gone once it's hidden or deleted, because a replaced widget can
    // live on until its deferred deletion. Without this wait the focus check could succeed on the
    // old card.
    ASSERT_TRUE(kvtest::runUntil([&] { return !merge || merge->isHidden(); })) << "the card was not made again";
    const auto onNewMerge = [&] {
        QWidget* focused = QApplication::focusWidget();
        // Comparing with the former button rules out the card that was replaced; the name then
        // shows that the focus came back to the same action and not just anywhere in the panel.
        return focused && focused != merge && focused->objectName() == u"merge"_s && focused->isVisible();
    };
    EXPECT_TRUE(kvtest::runUntil(onNewMerge))
        << "the keyboard went to "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nowhere");
}

// The engine tells the panel of every step of a download. A card made again between a press
// and its release would never click: what shows no change stays as it is.
TEST_F(SyncPanelTest, AButtonPressedWhileTheEngineMovesOnStillClicks)
{
    const Json details =
        Json{{"id", 21},
             {"fields",
              Json::array({Json{{"field", "name"}, {"label", "Name"}}, Json{{"field", "city"}, {"label", "City"}}})},
             {"server_data", Json{{"name", "Server SA"}, {"city", "Liège"}}}};
    queue(u"m21"_s, u"conflict"_s, details);
    ASSERT_TRUE(kvtest::run(hub->engine().syncNow(true)).done);
    kv::SyncPanel* panel = openPanel(QSize(1200, 800));
    ASSERT_NE(panel, nullptr);
    // The pointers to this button and to "syncNow" below serve as proof of identity: the same
    // widgets must still stand there after the panel has followed the engine.
    QPointer<QPushButton> merge =
        panel->findChild<kv::ConflictCard*>(u"conflictCard"_s)->findChild<QPushButton*>(u"merge"_s);
    ASSERT_NE(merge, nullptr);
    QPointer<QWidget> syncNow = panel->findChild<QWidget*>(u"syncNow"_s);
    ASSERT_NE(syncNow, nullptr);

    // A field's choice shows on the card at once and leaves it as it is.
    QTest::mouseClick(panel->findChild<kv::ConflictCard*>(u"conflictCard"_s)->serverCell(u"city"_s), Qt::LeftButton);
    // Only half of a click. A button emits clicked when the press and the release both reach the
    // same widget, so replacing it in between would lose the action.
    QTest::mousePress(merge, Qt::LeftButton);
    // The engine moves on without changing what the panel shows; the panel follows it.
    hub->refreshStatus();
    // Asks for the rebuild directly as well, so the test doesn't depend on whether an unchanged
    // status is passed on to the panel.
    panel->rebuild();
    kvtest::drainEvents();
    // An assertion, because the release below is sent to this very button and can't go to a
    // deleted one.
    ASSERT_TRUE(merge && merge->isVisible()) << "the card was made again under the pointer";
    EXPECT_EQ(panel->findChild<QWidget*>(u"syncNow"_s), syncNow.data()) << "the state card was made again";
    service->seen.clear();
    QTest::mouseRelease(merge, Qt::LeftButton);
    EXPECT_TRUE(kvtest::runUntil([&] {
        return std::any_of(service->seen.begin(), service->seen.end(),
                           [](const kv::HttpRequest& r) { return r.path.endsWith(u"/sync/conflicts/21/resolve"_s); });
    })) << "the press was lost";
}

TEST_F(SyncPanelTest, OneConflictFieldOffersNoMerge)
{
    // The least a conflict can carry here: one field, no label and no server data. The card must
    // still come up with its two plain choices.
    const Json details = Json{{"id", 9}, {"fields", Json::array({Json{{"field", "name"}}})}};
    queue(u"m9"_s, u"conflict"_s, details);
    ASSERT_TRUE(kvtest::run(hub->engine().syncNow(true)).done);
    kv::SyncPanel* panel = openPanel(QSize(1200, 800));
    ASSERT_NE(panel, nullptr);
    auto* card = panel->findChild<kv::ConflictCard*>(u"conflictCard"_s);
    ASSERT_NE(card, nullptr);
    // With one field a merge could only repeat "keep the server's" or "keep this device's", so the
    // button isn't made at all.
    EXPECT_EQ(card->findChild<QPushButton*>(u"merge"_s), nullptr);
    EXPECT_NE(card->findChild<QPushButton*>(u"keepServer"_s), nullptr);
    EXPECT_NE(card->findChild<QPushButton*>(u"keepLocal"_s), nullptr);
    auto* state = panel->findChild<QLabel*>(u"syncStateText"_s);
    // A conflict takes the place of the reachability that this line shows when there is none.
    EXPECT_EQ(state->text(), u"Conflicts (1)"_s);
}

TEST_F(SyncPanelTest, OnlyOneRetryRunsAtATime)
{
    hub->engine().reportUnreachable(); // the retry then only saves: no run follows
    queue(u"r1"_s, u"rejected"_s);
    queue(u"r2"_s, u"rejected"_s);
    kv::SyncPanel* panel = openPanel(QSize(1200, 800));
    ASSERT_NE(panel, nullptr);
    auto retries = visible(panel, u"retry"_s);
    ASSERT_EQ(retries.size(), 2u);
    // The change's save is held on the disk, so the running state lasts until we have looked at
    // it: an idle store thread would otherwise finish the save before the click returns.
    ASSERT_FALSE(kvtest::run(hub->store().flush()).error);
    disk.holdSyncs();
    QTest::mouseClick(static_cast<QToolButton*>(retries[0]), Qt::LeftButton);
    // From here on the retry's save is stopped inside the store, so the running state can't end
    // before releaseSyncs().
    ASSERT_TRUE(kvtest::runUntil([&] { return disk.heldSyncs() > 0; }));
    kvtest::drainEvents();
    // While its change is being saved: one spinner, the other retry disabled.
    ASSERT_TRUE(panel->runningRetry().has_value());
    EXPECT_EQ(panel->findChildren<kv::Spinner*>(u"retrySpinner"_s).size(), 1);
    // The spinner takes the place of the running row's button, so of the two retry buttons one is
    // left, and it's disabled until the save is done.
    const auto others = panel->findChildren<QToolButton*>(u"retry"_s);
    ASSERT_EQ(others.size(), 1);
    EXPECT_FALSE(others[0]->isEnabled());
    disk.releaseSyncs();
    ASSERT_TRUE(kvtest::runUntil([&] { return !panel->runningRetry().has_value(); }));
    kvtest::drainEvents();
    // Looked up again, because the rows were made anew while the retry ran and the pointers from
    // before may be dead.
    retries = visible(panel, u"retry"_s);
    ASSERT_EQ(retries.size(), 1u); // the retried change is pending again
    EXPECT_TRUE(retries[0]->isEnabled());
}

TEST_F(SyncPanelTest, ClearingAsksByThePendingCountAndKeepsPendingChanges)
{
    struct Case {
        const char* what;
        int pending;
        bool confirm;
    };
    // The order matters: changes queued in one case stay in the outbox. With the two pending ones
    // first, the case with nothing pending would find 2 and get the other question.
    for (const Case& c : std::vector<Case>{{"nothing pending, cancelled", 0, false}, {"two pending", 2, true}}) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < c.pending; ++i)
            queue(u"p"_s + QString::number(i), u"pending"_s);
        nav = kvtest::showNavigatorWindow(window, QSize(900, 700));
        kv::Company company;
        company.publicToken = u"c1"_s;
        auto* card = new kv::OfflineSettingsCard(hub.get(), company, u"UTC"_s);
        nav->open(kv::RouteKind::page, card, {});
        nav->finishAnimations();
        auto* tile = card->findChild<kv::LocalDataTile*>();
        ASSERT_NE(tile, nullptr);
        // The tile measures the local data after it's shown; the test waits for the result so that
        // the click meets a tile that has finished loading.
        ASSERT_TRUE(kvtest::runUntil([&] { return tile->measured().has_value(); }));
        QTest::mouseClick(tile->clearButton(), Qt::LeftButton);
        auto* dialog = kvtest::topmostOf<kv::AlertDialog>(window.get(), nav);
        ASSERT_NE(dialog, nullptr);
        // The question depends on what is waiting to be sent: the plain text for 0, and for 2 the
        // plural text with the count filled in.
        const QString body = c.pending == 0
                                 ? kv::Strings::of(u"offline.clear_body"_s)
                                 : kv::Strings::plural(u"offline.clear_body_pending"_s, 2, {{u"count"_s, u"2"_s}});
        bool found = false;
        for (QLabel* l : dialog->findChildren<QLabel*>())
            found = found || l->text() == body;
        EXPECT_TRUE(found);
        QTest::mouseClick(dialog->findChild<QPushButton*>(c.confirm ? u"yes"_s : u"no"_s), Qt::LeftButton);
        if (c.confirm) {
            ASSERT_TRUE(kvtest::runUntil([&] {
                kv::MessageBar* bar = kv::MessageBar::current(card);
                return bar && bar->text() == kv::Strings::of(u"offline.cleared"_s);
            }));
            EXPECT_FALSE(tile->clearing());
        } else {
            kvtest::drainEvents();
            // Refusing must leave no trace, so no message may appear on the card.
            EXPECT_EQ(kv::MessageBar::current(card), nullptr);
        }
        // Clearing removes the local copies but not the changes still to be sent: after "yes" with
        // two pending, both are still in the outbox.
        EXPECT_EQ(static_cast<int>(hub->outbox().forUser(hub->userScope()).size()), c.pending);
        window.reset();
        kvtest::drainEvents();
    }
}

TEST_F(SyncPanelTest, AutoDownloadSwitchIsOnUntilTurnedOff)
{
    nav = kvtest::showNavigatorWindow(window, QSize(900, 700));
    kv::Company company;
    // A token for which no preference was ever stored, so the switch shows the default, which is
    // on.
    company.publicToken = u"never-written"_s;
    auto* card = new kv::OfflineSettingsCard(hub.get(), company, u"UTC"_s);
    nav->open(kv::RouteKind::page, card, {});
    auto* tile = card->findChild<kv::OfflineAvailabilityTile*>();
    ASSERT_NE(tile, nullptr);
    EXPECT_TRUE(tile->autoDownloadSwitch()->value());
    EXPECT_EQ(tile->stateText()->text(), kv::Strings::of(u"offline.not_available_yet"_s));
    EXPECT_EQ(tile->downloadButton()->text(), kv::Strings::of(u"offline.make_available"_s));
    // Sends the request signal directly. The switch's own value must then follow the stored
    // preference, which is why both are checked.
    Q_EMIT tile->autoDownloadSwitch()->toggleRequested(false);
    EXPECT_FALSE(kv::AppPreferences::instance().offlineEnabled(u"never-written"_s));
    EXPECT_FALSE(tile->autoDownloadSwitch()->value());
}

// The card stands in the dossier's settings, open across a language change: its title, hints,
// state and buttons are worded again in the language chosen.
TEST_F(SyncPanelTest, TheSettingsCardFollowsALanguageChange)
{
    nav = kvtest::showNavigatorWindow(window, QSize(900, 700));
    kv::Company company;
    company.publicToken = u"never-written"_s;
    auto* card = new kv::OfflineSettingsCard(hub.get(), company, u"UTC"_s);
    nav->open(kv::RouteKind::page, card, {});
    auto* tile = card->findChild<kv::OfflineAvailabilityTile*>();
    ASSERT_NE(tile, nullptr);
    kv::AppLocale::instance().code.set(u"de"_s);
    // The new wording is applied through the event loop. The expected texts are looked up after
    // the change, so they are the German ones, and a label left in English would differ.
    kvtest::drainEvents();
    EXPECT_EQ(card->findChild<QLabel*>(u"offlineSettingsTitle"_s)->text(),
              kv::Strings::of(u"offline.settings_title"_s));
    EXPECT_EQ(tile->stateText()->text(), kv::Strings::of(u"offline.not_available_yet"_s));
    EXPECT_EQ(tile->downloadButton()->text(), kv::Strings::of(u"offline.make_available"_s));
    const QList<QLabel*> labels = card->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                            [](QLabel* l) { return l->text() == kv::Strings::of(u"offline.encryption_hint"_s); }));
    EXPECT_EQ(card->findChild<kv::LocalDataTile*>()->clearButton()->text(), kv::Strings::of(u"offline.clear"_s));
    // The language is shared by the whole process, so it's put back for the tests that follow.
    kv::AppLocale::instance().code.set(u"en"_s);
}

// A theme chosen while the panel (with a pending, a rejected and a conflicting change, and a
// run in its log) or the dossier's settings card is open leaves no colour of the former theme:
// the sections are made again, their fixed texts, lines and icons take the new theme's roles.
TEST_F(SyncPanelTest, AThemeChosenWhileOpenLeavesNoColourOfTheFormerTheme)
{
    queue(u"p1"_s, u"pending"_s);
    queue(u"r1"_s, u"rejected"_s);
    const Json details = Json{{"id", 11},
                              {"fields", Json::array({Json{{"field", "name"}, {"label", "Name"}}})},
                              {"server_data", Json{{"name", "Server SA"}}}};
    queue(u"m11"_s, u"conflict"_s, details);
    ASSERT_TRUE(kvtest::run(hub->engine().syncNow(true)).done);
    kv::Company company;
    company.publicToken = u"c1"_s;
    company.name = u"Atelier Nord"_s;
    // Each screen is opened by a function and not up front, because the second one replaces the
    // window that the first lives in.
    struct Screen {
        const char* name;
        std::function<QWidget*()> open;
    };
    const std::vector<Screen> screens{
        {"sync panel", [&]() -> QWidget* { return openPanel(QSize(1100, 900), company); }},
        {"settings card", [&]() -> QWidget* {
             nav = kvtest::showNavigatorWindow(window, QSize(900, 700));
             auto* card = new kv::OfflineSettingsCard(hub.get(), company, u"UTC"_s);
             nav->open(kv::RouteKind::page, card, {});
             nav->finishAnimations();
             return card;
         }}};
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        // The pass before ended in the other theme; each screen has to be built in this one, or
        // there would be no former colours to look for.
        useTheme(u"papier"_s);
        QWidget* root = screen.open();
        ASSERT_NE(root, nullptr);
        kvtest::drainEvents();
        // Changes the theme while the screen is open and gives back what still has a colour of the
        // old one. Comparing with an empty list makes a failure print the entries that were kept.
        EXPECT_EQ(kvtest::keptAfter(root, [&] { useTheme(u"encre"_s); }), QStringList());
        // Neither screen has to contain all three labels, so those not found are passed over.
        for (const QString& name : {u"syncPanelTitle"_s, u"offlineSettingsTitle"_s, u"localSize"_s}) {
            if (auto* label = root->findChild<QLabel*>(name)) {
                EXPECT_EQ(label->palette().color(QPalette::WindowText), kv::Palette::current().ink())
                    << name.toStdString();
            }
        }
        if (const QString shots = shotDir(); !shots.isEmpty())
            kvtest::savePicture(window->grab(),
                                QDir(shots).filePath(u"sync_"_s + QString::fromLatin1(screen.name).replace(u' ', u'_')
                                                     + u"_papier_then_encre.png"_s));
        window.reset();
        kvtest::drainEvents();
    }
    useTheme(u"papier"_s);
}

// A store that waits for a locked keyring says so in the panel, the dossier's tile and the
// local data's line; the person's "synchronise now" once the keyring is unlocked opens it, and
// the tiles show the open store.
TEST_F(SyncPanelTest, SyncNowOpensTheStoreThatWaitedForTheKeyring)
{
    // The store from SetUp is written out and closed before another is opened on the same folder.
    kvtest::run(hub->store().flush());
    hub.reset();
    // Makes every read of the secrets fail, as a locked keyring does. Bootstrap still gives back a
    // store, but one that waits for its key.
    secrets.failReads = true;
    kv::LocalStoreOptions options;
    options.folder = dir.filePath(u"kestravon_offline"_s);
    options.secrets = &secrets;
    options.now = time.clock();
    auto store = kvtest::run(kv::LocalStore::bootstrap(options));
    ASSERT_TRUE(store.value && (*store.value)->waitsForKey());
    hub = std::make_unique<OfflineHub>(*store.value, u"device"_s, kvtest::offlineContracts(),
                                       kv::OfflineTime{time.clock(), time.sleeper()});
    hub->useClientForTesting(client.get());
    // Gives up the test's own hold on the store, so that the hub alone decides how long it lives.
    store.value.reset();

    kv::Company company;
    company.publicToken = u"c1"_s;
    company.name = u"Atelier Nord"_s;
    kv::SyncPanel* panel = openPanel(QSize(1100, 900), company);
    ASSERT_NE(panel, nullptr);
    const QString waits = kv::Strings::of(u"offline.storage_waits_keyring"_s);
    // Looks the label up on each call, since the sections are made again once the store opens. A
    // label that isn't there reads as empty text.
    const auto textOf = [&](const QString& name) {
        auto* label = panel->findChild<QLabel*>(name);
        return label ? label->text() : QString();
    };
    const auto notesSay = [&](const QString& text) {
        for (QWidget* w : visible(panel, u"syncStateNote"_s))
            if (auto* label = qobject_cast<QLabel*>(w); label && label->text() == text)
                return true;
        return false;
    };
    EXPECT_TRUE(notesSay(waits));
    EXPECT_EQ(textOf(u"availabilityText"_s), waits);
    EXPECT_EQ(textOf(u"localSize"_s), waits);
    if (const QString shots = shotDir(); !shots.isEmpty())
        kvtest::savePicture(window->grab(), QDir(shots).filePath(u"sync_panel_waiting_keyring.png"_s));

    secrets.failReads = false;
    // Nothing opens the store by itself when the secrets can be read again; the click is what
    // makes it try once more.
    QTest::mouseClick(panel->findChild<QPushButton*>(u"syncNow"_s), Qt::LeftButton);
    ASSERT_TRUE(kvtest::runUntil([&] { return hub->store().available(); }));
    // The open store is seen first, the screen follows a little later: both the note and the size
    // line have to lose the waiting text before the rest is checked.
    ASSERT_TRUE(kvtest::runUntil([&] { return !notesSay(waits) && textOf(u"localSize"_s) != waits; }));
    EXPECT_NE(textOf(u"availabilityText"_s), waits);
    EXPECT_NE(panel->findChild<QWidget*>(u"autoDownload"_s), nullptr); // the open store's tile
    // The run goes on to download the dossier, now that a store keeps it: it ends before the hub.
    EXPECT_TRUE(kvtest::runUntil([&] { return !hub->prefetcher().isRunning(company.token()); }));
}

TEST_F(SyncPanelTest, PicturesOfThePanel)
{
    const QString shots = shotDir();
    if (shots.isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    // One change of each kind, so the picture shows all sections of the panel filled. They stay in
    // the outbox for both themes; only the window is made again.
    queue(u"p1"_s, u"pending"_s);
    queue(u"r1"_s, u"rejected"_s);
    const Json details =
        Json{{"id", 11},
             {"fields",
              Json::array({Json{{"field", "name"}, {"label", "Name"}}, Json{{"field", "city"}, {"label", "City"}}})},
             {"server_data", Json{{"name", "Server SA"}, {"city", "Liège"}}}};
    queue(u"m11"_s, u"conflict"_s, details);
    ASSERT_TRUE(kvtest::run(hub->engine().syncNow(true)).done);
    for (const QString& theme : {u"papier"_s, u"minuit"_s}) {
        useTheme(theme);
        kv::Company company;
        company.publicToken = u"c1"_s;
        company.name = u"Atelier Nord"_s;
        kv::SyncPanel* panel = openPanel(QSize(1100, 900), company);
        ASSERT_NE(panel, nullptr);
        kvtest::drainEvents();
        kvtest::savePicture(window->grab(), QDir(shots).filePath(u"sync_panel_"_s + theme + u".png"_s));
        window.reset();
        kvtest::drainEvents();
    }
}

TEST_F(SyncPanelTest, PicturesOfTheSettingsCardMidDownload)
{
    const QString shots = shotDir();
    if (shots.isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    kv::AppLocale::instance().code.set(u"fr"_s);
    hub->engine().reportReachable();
    for (const QString& theme : {u"papier"_s, u"minuit"_s}) {
        useTheme(theme);
        // hold() counts from the length of `seen`, so without this the requests of the theme
        // before would use up the five answers.
        service->seen.clear();
        service->hold(5);
        nav = kvtest::showNavigatorWindow(window, QSize(900, 700));
        kv::Company company;
        company.publicToken = u"c1"_s;
        company.name = u"Atelier Nord"_s;
        // As the settings tab stacks it: as tall as its content.
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        auto* card = new kv::OfflineSettingsCard(hub.get(), company, u"UTC"_s);
        column->addWidget(card);
        column->addStretch(1);
        nav->open(kv::RouteKind::page, page, {});
        nav->finishAnimations();
        auto* tile = card->findChild<kv::OfflineAvailabilityTile*>();
        ASSERT_NE(tile, nullptr);
        QTest::mouseClick(tile->downloadButton(), Qt::LeftButton);
        // Five answers in, every data worker waiting on its next one.
        ASSERT_TRUE(kvtest::runUntil([&] { return service->seen.size() >= 8; }));
        kvtest::drainEvents();
        ASSERT_TRUE(hub->prefetcher().isRunning(kv::DossierToken{u"c1"_s}));
        EXPECT_TRUE(tile->progressBar()->isVisibleTo(tile));
        kvtest::savePicture(window->grab(),
                            QDir(shots).filePath(u"offline_settings_downloading_"_s + theme + u".png"_s));
        // Lets the download run to its end while the card and its window still exist, and leaves
        // no run behind that would keep the next theme from starting its own.
        service->release();
        ASSERT_TRUE(kvtest::runUntil([&] { return !hub->prefetcher().isRunning(kv::DossierToken{u"c1"_s}); }));
        window.reset();
        kvtest::drainEvents();
    }
    kv::AppLocale::instance().code.set(u"en"_s);
}

} // namespace
