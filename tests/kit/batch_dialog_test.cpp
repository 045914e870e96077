// The document batch dialog against the test service, on a clock the test moves: a batch kept
// in the background offers its file in the window's message and saves what the service served;
// the session's end takes the batch and its message away; failures end with a message, never a
// busy dialog; pictures in a light and a dark theme.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "documents/batch_switches.h"
#include "kit/controls/message_bar.h"
#include "kit/navigation/navigator.h"
#include "kit/selection/batch_background.h"
#include "kit/selection/document_batch_dialog.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "services/endpoints/batches.h"
#include "services/http/http_client.h"
#include "session/session.h"
#include "support/manual_time.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/recording_desktop.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "util/async.h"
#include "util/file_saver.h"
#include "util/method_channel.h"
#include "util/preferences.h"

using namespace kv;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The real client and the real batch code talk to the test service, while waiting, printing and
// the save dialog are replaced by members the tests control. Members are declared in order of use:
// `prefs` and `vault` come before `device` and `api`, which refer to them, so they are destroyed
// after them.
class BatchDialogTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        AppLocale::instance().code.set(u"en"_s);
        useTheme(u"papier"_s);
        api = std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, vault, device, adminToken());
        token = QString::fromStdString(seed().dossiers.at(0).publicToken);
        // Takes the first dossier's three lowest document ids and writes each as "document:<id>",
        // the form in which a batch names its items.
        service().withDatabase([&](kvts::Database& db) {
            auto q = db.prepare("SELECT id FROM documents WHERE company_id = ? ORDER BY id LIMIT 3;");
            q.bind(1, seed().dossiers.at(0).id);
            while (q.step())
                items << u"document:"_s + QString::number(q.integer(0));
        });
        // The print summary counts on exactly three documents, so a seed with fewer stops here and
        // not in a puzzling text mismatch later.
        ASSERT_EQ(items.size(), 3);
        ASSERT_TRUE(folder.isValid());
        // The file saver is one object for the whole program and is handed pointers to members of
        // this fixture, so TearDown has to take them back.
        FileSaver& saver = FileSaver::instance();
        saver.attach(&messenger);
        saver.setPreferences(&prefs);
        saver.setSystem(&desktop);
        // Plays the host's side of the files channel. An empty `saveTarget` answers success
        // without a value, which stands for a cancelled save dialog; any method but saveDialog is
        // not implemented.
        host.setMethodCallHandler(MethodChannel::SyncHandler([this](MethodCall call) {
            if (call.method == u"saveDialog"_s)
                return saveTarget.isEmpty() ? ChannelResult::success() : ChannelResult::success(saveTarget);
            return ChannelResult::notImplemented();
        }));
        nav = kvtest::showNavigatorWindow(window, QSize(1000, 700));
    }

    void TearDown() override
    {
        // The order matters: batches end first so that none starts another poll, then the window
        // goes with its dialogs and messages, and only then are open requests waited for, since
        // `api` must outlast them. The saver is detached last, after queued work has run.
        background.endAll();
        window.reset();
        kvtest::runUntil([this] { return api->httpClient()->inFlight() == 0; });
        kvtest::drainEvents();
        FileSaver::instance().attach(nullptr);
        FileSaver::instance().setSystem(nullptr);
        FileSaver::instance().setPreferences(nullptr);
    }

    // The items are copied when this is called, so a test that adds one must do so before it opens
    // the dialog or builds a run.
    DocumentBatchDialogSetup setup(const QString& action)
    {
        DocumentBatchDialogSetup s;
        // The last argument is the printing step; here it records name and bytes in `printed` and
        // finishes at once.
        s.backend = documentBatchBackend(*api, kv::DossierToken{token},
                                         [this](QString name, QByteArray bytes) -> QCoro::Task<void> {
                                             printed.emplace_back(name, bytes);
                                             co_return;
                                         });
        // Replaces the waits between polls by the test's clock, so that a poll comes only when a
        // test advances it and no test sleeps for real.
        s.backend.sleep = time.sleeper();
        s.action = action;
        s.items = items;
        s.onReady = [this] { ++readyCalls; };
        s.background = &background;
        s.userId = u"1"_s;
        return s;
    }

    void open(const QString& action)
    {
        // Launched and not awaited, because the test has to go on working with the dialog while it
        // is open. A failed ASSERT below leaves only this helper, not the test that called it.
        launch(showDocumentBatchDialog(nav, setup(action)), u"test batch dialog"_s);
        ASSERT_TRUE(kvtest::runUntil([&] { return dialog() != nullptr; }));
    }

    QWidget* dialog() const
    {
        // Asks the navigator before searching the window, so a dialog that is no longer the
        // topmost route counts as gone even if its widget still exists.
        return nav->topmost() && nav->topmost()->name() == u"DocumentBatchDialog"_s
                   ? window->findChild<QWidget*>(u"DocumentBatchDialog"_s)
                   : nullptr;
    }
    template <typename T = QPushButton>
    T* part(const char* name) const
    {
        // Null when the dialog is closed or has no such child of type T, which is why the waits
        // test the pointer before they use it.
        QWidget* d = dialog();
        return d ? d->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
    bool shows(const char* name) const
    {
        // A widget also counts as hidden when one of its parents is, so this tells what a user
        // could see and not merely what exists.
        QWidget* w = part<QWidget>(name);
        return w && w->isVisible();
    }

    std::string batchPath() const { return "/v1/companies/" + seed().dossiers.at(0).publicToken + "/document-batches"; }
    // The requests under one batch's path ending with `tail` ("" for the polls).
    std::size_t batchRequests(const std::string& method, const std::string& tail = {})
    {
        std::size_t n = 0;
        // The trailing slash leaves out the request that creates a batch, which goes to the bare
        // path.
        const std::string prefix = batchPath() + "/";
        for (const auto& r : service().requests()) {
            if (r.method != method || r.path.rfind(prefix, 0) != 0)
                continue;
            const std::string rest = r.path.substr(prefix.size());
            // For ".../document-batches/7/download" the rest is "7/download": it has a slash, so
            // it is no poll, but it ends with the tail "/download" and counts there. A rest of "7"
            // alone is a poll. The size check demands something in front of the tail.
            const bool endsWithTail =
                tail.empty()
                    ? rest.find('/') == std::string::npos
                    : rest.size() > tail.size() && rest.compare(rest.size() - tail.size(), tail.size(), tail) == 0;
            n += endsWithTail ? 1 : 0;
        }
        return n;
    }
    std::size_t polls() { return batchRequests("GET"); }

    // Two seconds, and the poll they start, answered.
    void nextPoll()
    {
        // The count is taken before the clock moves, so the wait can't be satisfied by an earlier
        // poll. The service logs a request before its answer is back, hence the second condition,
        // and draining lets the batch act on the answer. The batch must already be created, or no
        // wait is there to be woken.
        const std::size_t before = polls();
        time.advance(2s);
        ASSERT_TRUE(kvtest::runUntil([&] { return polls() > before && api->httpClient()->inFlight() == 0; }));
        kvtest::drainEvents();
    }

    // The bytes the service keeps for its only batch.
    QByteArray servedBytes()
    {
        std::string content;
        service().withDatabase([&](kvts::Database& db) {
            auto q =
                db.prepare("SELECT content FROM kept_records WHERE kind = 'document_batch' ORDER BY id DESC LIMIT 1;");
            // Without a kept batch the result is an empty array.
            if (q.step())
                content = q.blob(0);
        });
        return QByteArray::fromStdString(content);
    }

    Preferences prefs;
    kvtest::MemorySecretStore vault;
    DeviceIdentity device{vault, prefs};
    std::unique_ptr<ApiClient> api;
    QString token;
    QStringList items;
    kvtest::ManualTime time;
    BackgroundWork background;
    std::vector<std::pair<QString, QByteArray>> printed;
    int readyCalls = 0;
    QTemporaryDir folder;
    ChannelMessenger messenger;
    // The host's end of the files channel; the file saver, attached to the same messenger, is at
    // the other end.
    MethodChannel host{&messenger, ChannelSide::Host, QString(channel_name::files)};
    kvtest::RecordingDesktop desktop;
    QString saveTarget;
    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;
};

TEST_F(BatchDialogTest, KeepWorkingThenTakeTheZipFromTheMessage)
{
    open(u"zip"_s);
    // Keep working waits for the creation answer.
    ASSERT_TRUE(kvtest::runUntil([&] { return part("batch-background") && part("batch-background")->isEnabled(); }));
    EXPECT_EQ(part<QLabel>("batch-status")->text(), Strings::of(u"batch.queued"_s));
    // The dialog closes but the run goes on: it moves to the registry, which from now on shows its
    // outcome in a message of the window.
    QTest::mouseClick(part("batch-background"), Qt::LeftButton);
    ASSERT_TRUE(kvtest::runUntil([&] { return dialog() == nullptr; }));
    ASSERT_EQ(background.size(), 1);
    EXPECT_EQ(background.running().front()->place(), JobPlace::message);

    nextPoll(); // running
    nextPoll(); // half done
    EXPECT_EQ(MessageBar::current(window.get()), nullptr);
    nextPoll(); // ready
    ASSERT_TRUE(kvtest::runUntil([&] { return MessageBar::current(window.get()) != nullptr; }));
    MessageBar* bar = MessageBar::current(window.get());
    EXPECT_EQ(bar->text(), Strings::of(u"batch.ready_zip"_s));
    EXPECT_EQ(readyCalls, 1);
    // Polling ended with the ready answer.
    const std::size_t afterReady = polls();
    // Twenty seconds would be ten polls at the two-second step, so an unchanged count shows that
    // the waiting has ended.
    time.advance(20s);
    kvtest::drainEvents();
    EXPECT_EQ(polls(), afterReady);

    // Set before the click, because the save dialog's answer is read from it when the saver asks.
    saveTarget = folder.filePath(u"lot.zip"_s);
    QTest::mouseClick(bar->actionButton(), Qt::LeftButton);
    // The file alone is not enough: the registry must also have let go of the batch once its file
    // was taken.
    ASSERT_TRUE(kvtest::runUntil([&] { return QFile::exists(saveTarget) && background.size() == 0; }));
    QFile saved(saveTarget);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    EXPECT_EQ(bytes, servedBytes());
    QProcess unzip;
    // Option -t checks the archive's entries against their checksums without unpacking them; the
    // test needs the unzip program on the machine.
    unzip.start(u"unzip"_s, {u"-t"_s, saveTarget});
    ASSERT_TRUE(unzip.waitForFinished(kvtest::kWaitCapMs));
    EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAll().toStdString();
}

TEST_F(BatchDialogTest, ThePrintFileGoesToPrintingAsServed)
{
    // The switches must be in the database before the dialog opens, since the service follows them
    // for the batch created then. The name carries path parts and a colon, to show that it reaches
    // printing untouched.
    service().withDatabase([](kvts::Database& db) {
        kvts::BatchSwitches s;
        s.fileName = "../../Lot: mars/2026.pdf";
        kvts::setBatchSwitches(db, s);
    });
    open(u"print"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return part("batch-background") && part("batch-background")->isEnabled(); }));
    nextPoll();
    nextPoll();
    nextPoll();
    // Nobody clicks here: a print batch hands its file to printing as soon as it is ready.
    ASSERT_TRUE(kvtest::runUntil([&] { return printed.size() == 1; }));
    EXPECT_EQ(printed[0].first, u"../../Lot: mars/2026.pdf"_s); // cleaned where it becomes a job title
    EXPECT_EQ(printed[0].second, servedBytes());
    ASSERT_TRUE(kvtest::runUntil([&] { return shows("batch-check"); }));
    EXPECT_EQ(part<QLabel>("batch-summary")->text(),
              Strings::of(u"batch.summary_print"_s, {{u"n"_s, u"3"_s}, {u"pages"_s, u"3"_s}}));
    EXPECT_TRUE(shows("batch-save-pdf"));
    EXPECT_TRUE(shows("batch-again"));
    // "Again" prints the kept bytes once more, without a second download.
    QTest::mouseClick(part("batch-again"), Qt::LeftButton);
    ASSERT_TRUE(kvtest::runUntil([&] { return printed.size() == 2; }));
    EXPECT_EQ(batchRequests("GET", "/download"), 1u);
    QTest::mouseClick(part("batch-close"), Qt::LeftButton);
    ASSERT_TRUE(kvtest::runUntil([&] { return dialog() == nullptr; }));
}

TEST_F(BatchDialogTest, TheSessionsEndTakesTheBatchAndItsMessage)
{
    // The shell hangs the registry on the session; it goes with it.
    auto session = std::make_unique<Session>(*api);
    // The session owns the registry and this is only a reference to it, so it must not be used
    // after session.reset() below.
    BackgroundWork& registry = session->attach(std::make_unique<BackgroundWork>());

    // Ready, with its message up: signing out takes the message away.
    {
        // Built without a dialog: the run is started by hand and handed over to the registry, as
        // the dialog does when the user keeps working.
        auto run = std::make_unique<DocumentBatchRun>(setup(u"zip"_s).backend, u"zip"_s, items);
        run->start();
        // The record arrives with the creation answer; the polls below need it.
        ASSERT_TRUE(kvtest::runUntil([&] { return run->record().has_value(); }));
        keepBatchInBackground(registry, std::move(run), window.get(), u"1"_s);
        nextPoll();
        nextPoll();
        nextPoll();
        ASSERT_TRUE(kvtest::runUntil([&] { return MessageBar::current(window.get()) != nullptr; }));
        // The bar may be deleted or only hidden when the session ends. A QPointer turns null on
        // deletion, so the check below can ask for either.
        QPointer<MessageBar> bar = MessageBar::current(window.get());
        session.reset();
        kvtest::drainEvents();
        EXPECT_TRUE(bar.isNull() || !bar->isVisible());
        EXPECT_EQ(MessageBar::current(window.get()), nullptr);
    }
    // Still running: the next user's session hears nothing of it, and the polls stop.
    session = std::make_unique<Session>(*api);
    BackgroundWork& next = session->attach(std::make_unique<BackgroundWork>());
    auto run = std::make_unique<DocumentBatchRun>(setup(u"zip"_s).backend, u"zip"_s, items);
    run->start();
    ASSERT_TRUE(kvtest::runUntil([&] { return run->record().has_value(); }));
    keepBatchInBackground(next, std::move(run), window.get(), u"1"_s);
    nextPoll();
    // Another user signs in on the same client.
    next.keepOnly(u"2"_s);
    // The batch was kept for user "1", so keeping only the work of "2" drops it although it is
    // still running.
    EXPECT_EQ(next.size(), 0);
    const std::size_t before = polls();
    // Time for fifteen more polls, none of which may be made for a user who has left.
    time.advance(30s);
    kvtest::drainEvents();
    EXPECT_EQ(polls(), before);
    EXPECT_EQ(MessageBar::current(window.get()), nullptr);
}

TEST_F(BatchDialogTest, FailuresEndWithAMessageNeverABusyDialog)
{
    // The service's own outcome: expired whatever its code.
    service().withDatabase([](kvts::Database& db) {
        // The outcome and the error code disagree on purpose: the text must follow the outcome
        // "expired", not "too_large". One running poll means that the second poll brings the end.
        kvts::BatchSwitches s;
        s.outcome = "expired";
        s.errorCode = "too_large";
        s.runningPolls = 1;
        kvts::setBatchSwitches(db, s);
    });
    open(u"zip"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return part("batch-background") && part("batch-background")->isEnabled(); }));
    nextPoll();
    nextPoll();
    ASSERT_TRUE(kvtest::runUntil([&] { return shows("batch-failed"); }));
    EXPECT_EQ(part<QLabel>("batch-failed")->text(), Strings::of(u"batch.error.expired"_s));
    EXPECT_TRUE(shows("batch-close"));
    // Once the batch is over there is nothing left to cancel, only to close.
    EXPECT_FALSE(shows("batch-cancel"));
    QTest::mouseClick(part("batch-close"), Qt::LeftButton);
    ASSERT_TRUE(kvtest::runUntil([&] { return dialog() == nullptr; }));

    // Five lost polls in a row.
    service().withDatabase([](kvts::Database& db) { kvts::setBatchSwitches(db, kvts::BatchSwitches{}); });
    // The pattern covers paths below the batch path, so creation still succeeds and only what
    // follows it gets a 503.
    service().forceAnswer(batchPath() + "/*", {.status = 503});
    open(u"zip"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return part("batch-background") && part("batch-background")->isEnabled(); }));
    for (int i = 0; i < 5; ++i)
        nextPoll();
    // Losing the service has its own label, apart from "batch-failed", which tells of an outcome
    // the service itself gave.
    ASSERT_TRUE(kvtest::runUntil([&] { return shows("batch-error"); }));
    EXPECT_EQ(part<QLabel>("batch-error")->text(), Strings::of(u"batch.connection_lost"_s));
    EXPECT_TRUE(part("batch-close")->isEnabled());
    service().clearFaults();
    QTest::mouseClick(part("batch-close"), Qt::LeftButton);
    ASSERT_TRUE(kvtest::runUntil([&] { return dialog() == nullptr; }));
}

TEST_F(BatchDialogTest, SkippedItemsAreListedWithTheirReason)
{
    // No document of the dossier has this id, so of four items asked for the service keeps three
    // and skips one. It is added before opening, because the setup copies the list.
    items << u"document:987654"_s;
    open(u"zip"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return part("batch-background") && part("batch-background")->isEnabled(); }));
    saveTarget.clear(); // the save dialog is cancelled: nothing is written, the dialog stays ready
    nextPoll();
    nextPoll();
    nextPoll();
    ASSERT_TRUE(kvtest::runUntil([&] { return shows("batch-summary") && shows("batch-check"); }));
    EXPECT_EQ(part<QLabel>("batch-skipped")->text(), Strings::of(u"batch.skipped"_s, {{u"n"_s, u"1"_s}}));
    const auto lines = dialog()->findChildren<QLabel*>(u"batch-skipped-line"_s);
    ASSERT_EQ(lines.size(), 1);
    // Each line names the item as it was asked for, then the reason in the user's language.
    EXPECT_EQ(lines[0]->text(), u"document:987654 · "_s + Strings::of(u"batch.reason.not_found"_s));
    QTest::mouseClick(part("batch-close"), Qt::LeftButton);
    ASSERT_TRUE(kvtest::runUntil([&] { return dialog() == nullptr; }));
}

// Pictures for a look by eye; not an assertion of pixels.
TEST_F(BatchDialogTest, Pictures)
{
    const QString dir = shotDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    QDir().mkpath(dir);
    // The unknown item puts a skipped line into the pictures too.
    items << u"document:987654"_s;
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        paintAsScreen(*window, ThemeHub::instance().palette());
        // A cancelled save leaves the ready dialog open, so it can still be pictured.
        saveTarget.clear();
        open(u"zip"_s);
        ASSERT_TRUE(
            kvtest::runUntil([&] { return part("batch-background") && part("batch-background")->isEnabled(); }));
        nextPoll();
        nextPoll();
        // A progress bar whose minimum and maximum are both 0 shows only a busy movement; a
        // maximum above 0 means that real counts have come in.
        ASSERT_TRUE(kvtest::runUntil([&] { return part<QProgressBar>("batch-progress")->maximum() > 0; }));
        // Brings route transitions to their end, so the picture doesn't catch the dialog halfway
        // in.
        nav->finishAnimations();
        kvtest::drainEvents();
        EXPECT_TRUE(kvtest::savePicture(window->grab(), dir + u"/batch-dialog-progress-"_s + theme + u".png"_s));
        nextPoll();
        ASSERT_TRUE(kvtest::runUntil([&] { return shows("batch-check"); }));
        kvtest::drainEvents();
        EXPECT_TRUE(kvtest::savePicture(window->grab(), dir + u"/batch-dialog-ready-"_s + theme + u".png"_s));
        // Closed before the next theme, or dialog() would find this one and open() would return at
        // once.
        QTest::mouseClick(part("batch-close"), Qt::LeftButton);
        ASSERT_TRUE(kvtest::runUntil([&] { return dialog() == nullptr; }));
    }
}

} // namespace
