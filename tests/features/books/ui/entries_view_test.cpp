// The entries tab against the in-process test service: a reversal and one the service refuses,
// an export the service finds empty, the saved XLSX and documents ZIP against the served bytes,
// every page loaded in grid mode, and the pictures of the list, an open row and the grid.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "features/books/ui/entries_view.h"
#include "features/third_parties/logic/third_party_entries.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/save_feedback.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/grid/data_grid.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/quick_open.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "services/endpoints/bookkeeping.h"
#include "services/endpoints/documents.h"
#include "services/endpoints/exports.h"
#include "support/kept_colours.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/recording_desktop.h"
#include "support/run_task.h"
#include "support/screen_theme.h"
#include "support/test_registry.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "util/file_saver.h"
#include "util/method_channel.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;

namespace {

// Midnight local time at the start of the day. The ends of the year and its periods are built with
// it too, so 31 December 2022 stands for the first instant of that day.
QDateTime entriesViewDay(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)); }

// Gives each test its own window, client and freshly seeded register. Tests open the view with
// open(), act on widgets found by their object names, and judge the result by the view's state,
// the current message bar, the saved file or the requests the service recorded. The host side of
// the file channel is answered here, so no real save dialog comes up.
class EntriesViewTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        // The locale and the grid mode live in process-wide singletons: they are set here so that
        // a test doesn't inherit what an earlier one left.
        kv::AppLocale::instance().code.set(u"fr"_s);
        useTheme(u"papier"_s);
        setGridMode(false);
        api = std::make_unique<kv::ApiClient>(kv::ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity,
                                              adminToken());
        token = QString::fromStdString(seed().dossiers.at(0).publicToken);
        // The register is seeded before anything is read, because the journals fetched below and
        // the view's first page both come from the service.
        facts = service().data().seedEntriesRegister(token.toStdString());
        company.publicToken = token;
        company.name = u"Dossier"_s;
        // The company is filled by hand with what the view needs here; its journals are the
        // service's own.
        kv::ApiClientBookkeeping& books = api->bookkeeping();
        company.journals = *kvtest::run(books.journals(kv::DossierToken{token})).value;
        year.id = facts.openYear;
        year.code = u"2022"_s;
        year.startsOn = entriesViewDay(2022, 1, 1);
        year.endsOn = entriesViewDay(2022, 12, 31);
        // Four quarters from one index: q = 1 gives 1 + 3 = April to 3 + 3 = June. March and
        // December, the ends for q = 0 and q = 3, have 31 days, June and September 30.
        for (int q = 0; q < 4; ++q) {
            kv::Period p;
            p.number = q + 1;
            p.startsOn = entriesViewDay(2022, 1 + 3 * q, 1);
            p.endsOn = entriesViewDay(2022, 3 + 3 * q, q == 0 || q == 3 ? 31 : 30);
            // The first quarter alone is locked, so the reversal test has to pick its entries from
            // the second.
            p.isLocked = q == 0;
            year.periods.push_back(p);
        }
        // The save dialog answers with a file of the test's folder.
        ASSERT_TRUE(folder.isValid());
        // The saver is a singleton that is handed pointers to members of this fixture; TearDown
        // has to take them away again before those members are destroyed.
        kv::FileSaver& saver = kv::FileSaver::instance();
        saver.attach(&messenger);
        saver.setPreferences(&prefs);
        saver.setSystem(&desktop);
        host.setMethodCallHandler(kv::MethodChannel::SyncHandler([this](kv::MethodCall call) {
            // Recorded before the answer is chosen, so that a test can also show that the dialog
            // was not asked for.
            hostCalls << call.method;
            if (call.method == u"saveDialog"_s) {
                // With no target set the dialog is answered without a path; any method other than
                // saveDialog is reported as not implemented.
                if (saveTarget.isEmpty())
                    return kv::ChannelResult::success();
                return kv::ChannelResult::success(saveTarget);
            }
            return kv::ChannelResult::notImplemented();
        }));
        nav = kvtest::showNavigatorWindow(window, QSize(1400, 860));
    }
    void TearDown() override
    {
        // The window and the views in it go first, while the client they were given still exists.
        // The events they leave queued are then drained with the saver still attached.
        window.reset();
        kvtest::drainEvents();
        kv::FileSaver::instance().attach(nullptr);
        kv::FileSaver::instance().setSystem(nullptr);
        kv::FileSaver::instance().setPreferences(nullptr);
        // The preference outlives the test, so the list mode is put back for whichever runs next.
        setGridMode(false);
    }

    // Copies the whole preference state, changes one field and sets it back, which leaves the
    // other preferences as they were. It has to be called before open() for the view to start in
    // that mode.
    static void setGridMode(bool on)
    {
        auto state = kv::AppPreferences::instance().state.value();
        state.gridMode = on;
        kv::AppPreferences::instance().state.set(state);
    }

    // Opens the view as a page and returns once its first answer is in. The view has no parent
    // when made: the navigator receives it, and tests leave it with nav->pop() or with the window.
    // Animations are finished first, so that positions read afterwards are final.
    kv::EntriesView* open()
    {
        auto* view = new kv::EntriesView(*api, company, year, nullptr, nullptr);
        nav->open(kv::RouteKind::page, view, {});
        nav->finishAnimations();
        settle(view);
        return view;
    }
    // Waits until the list has a value and nothing more is on its way. It must also be called
    // after a filter change or a reversal, before the state is read.
    void settle(kv::EntriesView* view)
    {
        kvtest::runUntil([&] { return view->query().value().has_value() && !view->query().loading(); });
        // Handling one answer can start another request, which a single wait would miss; hence
        // three rounds of waiting for an idle client and draining events.
        for (int i = 0; i < 3; ++i) {
            kvtest::runUntil([&] { return api->httpClient()->inFlight() == 0; });
            kvtest::drainEvents();
        }
    }
    // Waits for a child of that name to exist and be visible. If the wait runs out, it returns
    // what the last try found: null, or a widget that is still hidden. Names such as entryCheck
    // occur once per row, so search inside the row for those.
    template <typename T>
    T* find(QWidget* in, const QString& name)
    {
        T* found = nullptr;
        kvtest::runUntil([&] { return (found = in->findChild<T*>(name)) != nullptr && found->isVisible(); });
        return found;
    }
    // Rows are named after their entry: id 42 is entryRow_42. A change to an entry replaces its
    // row, so look it up again instead of keeping the pointer.
    QWidget* row(kv::EntriesView* view, std::int64_t id)
    {
        return find<QWidget>(view, u"entryRow_"_s + QString::number(id));
    }
    // Clicks the entry's line with the mouse, 60 pixels left of its middle. The click toggles: it
    // unfolds a folded entry and folds an unfolded one. The row must be on show, since its line is
    // used unchecked.
    void clickRow(kv::EntriesView* view, std::int64_t id)
    {
        QWidget* line = row(view, id)->findChild<QWidget*>(u"entryLine"_s);
        QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(line->width() / 2 - 60, line->height() / 2));
        kvtest::drainEvents();
    }
    // Triggers the menu's action directly, without popping the menu up. The format is the end of
    // the action's name: xlsx selects export_xlsx. A format the menu lacks triggers nothing.
    void chooseExport(QToolButton* button, const QString& format)
    {
        for (QAction* action : button->menu()->actions())
            if (action->objectName() == u"export_"_s + format)
                action->trigger();
    }
    // Waits for a bar whose text begins with the given one; a prefix is enough because some
    // messages end in values the test doesn't know. Each different text met on the way is kept in
    // seenBars, for the failure message.
    kv::MessageBar* barWith(kv::EntriesView* view, const QString& text)
    {
        kv::MessageBar* bar = nullptr;
        kvtest::runUntil([&] {
            bar = kv::MessageBar::current(view);
            if (bar && !seenBars.contains(bar->text()))
                seenBars << bar->text();
            return bar && bar->text().startsWith(text);
        });
        return bar;
    }
    // Files are compared by digest, so a mismatch concerns two strings of 64 characters instead of
    // whole archives.
    static QByteArray sha256(const QByteArray& bytes)
    {
        return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    }
    // A file that can't be opened gives empty bytes. Two empty contents would compare equal, so
    // the caller checks that the served side isn't empty.
    static QByteArray fileBytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Has the unzip program test the archive, which reads each member and checks its checksum. It
    // serves for the XLSX as well, since that format is a ZIP. Where unzip isn't installed the
    // answer is false, so the test fails instead of skipping.
    static bool zipTestPasses(const QString& path)
    {
        const QString unzip = QStandardPaths::findExecutable(u"unzip"_s);
        if (unzip.isEmpty())
            return false;
        QProcess p;
        p.start(unzip, {u"-t"_s, path});
        // The exit status is checked before the code, because a code means nothing after a crash.
        // A program that can't start, or takes over 60 seconds, counts as failed too.
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    // Saves a picture of the window, or does nothing when no picture folder is set, so tests may
    // call it freely. Animations are finished first to avoid catching a page halfway.
    void shoot(const QString& name)
    {
        if (shotDir().isEmpty())
            return;
        QDir().mkpath(shotDir());
        nav->finishAnimations();
        kvtest::drainEvents();
        kvtest::savePicture(window->grab(), shotDir() + u"/entries-"_s + name + u".png"_s);
    }

    // The order of these members matters: identity is built from store and prefs, and host from
    // messenger. Destruction runs the other way round.
    kvtest::MemorySecretStore store;
    kv::Preferences prefs;
    kv::DeviceIdentity identity{store, prefs};
    std::unique_ptr<kv::ApiClient> api;
    QString token;
    // What the seeding reported: the open year's id, the entries that have documents and those
    // documents' ids.
    kvts::EntriesRegisterSeed facts;
    kv::Company company;
    kv::FiscalYear year;
    QTemporaryDir folder;
    kv::ChannelMessenger messenger;
    // The far end of the messenger the saver is attached to; it plays the platform's part.
    kv::MethodChannel host{&messenger, kv::ChannelSide::Host, QString(kv::channel_name::files)};
    kvtest::RecordingDesktop desktop;
    QStringList hostCalls;
    QStringList seenBars;
    // The path the next save dialog is answered with. Use a new file name for each export in a
    // test, as the waits look for the file's existence.
    QString saveTarget;
    std::unique_ptr<QWidget> window;
    kv::Navigator* nav = nullptr;
};

// A party's name in a row opens the party's sheet through the sheet the registry provides; the
// sheet closing ends the opening cleanly (the opener once reached the sheet through a value made
// inside the awaited call, which the compiler destroyed twice: a double free at every close).
TEST_F(EntriesViewTest, APartysNameOpensItsSheetAndItsClosingEndsCleanly)
{
    kv::FeatureRegistry& registry = kvtest::testRegistry();
    // The registry is shared between tests, so it is emptied both before and after use.
    registry.clear();
    std::vector<std::int64_t> shown;
    // Stands in for the party's sheet: it notes the id and returns at once, which to the opener is
    // a sheet that has already closed.
    registry.provide(kv::ThirdPartySheet{
        .show = [&shown](QWidget*, kv::ApiClient&, kv::Company, kv::ThirdParty party) -> QCoro::Task<void> {
            shown.push_back(party.id);
            co_return;
        }});
    kv::FeatureRegistry::attach(window.get(), &registry);
    kv::EntriesView* view = open();

    kv::QuickLink* link = nullptr;
    // Takes the first link that is visible; the assignment inside the return ends both the loop
    // and the wait.
    kvtest::runUntil([&] {
        for (kv::QuickLink* candidate : view->findChildren<kv::QuickLink*>())
            if (candidate->isVisible())
                return (link = candidate) != nullptr;
        return false;
    });
    ASSERT_NE(link, nullptr);
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(link->width() / 2, link->height() / 2));
    // The click may have to ask the service before the sheet opens. Each round ends when the sheet
    // was shown or the client is idle, and draining lets the next step start.
    for (int i = 0; i < 3 && shown.empty(); ++i) {
        kvtest::runUntil([&] { return !shown.empty() || api->httpClient()->inFlight() == 0; });
        kvtest::drainEvents();
    }
    // Lets the opener run on past the closed sheet, since its ending is what this test is about.
    kvtest::drainEvents();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_GT(shown.front(), 0);
    // The provided sheet refers to the local vector, so it has to be gone from the window and the
    // registry before the test returns.
    kv::FeatureRegistry::attach(window.get(), nullptr);
    registry.clear();
}

// Makes one reversal wholly through the view, then a second on an entry already reversed through
// the client, which the view can't know about.
TEST_F(EntriesViewTest, ReversalAndOneTheServiceRefuses)
{
    kv::EntriesView* view = open();
    // A full page: the service hands out the 250 entries by hundreds.
    ASSERT_EQ(view->state().firstPage().size(), 100u);
    // Entries of the open second quarter: the first one is locked.
    std::vector<std::int64_t> open;
    for (const kv::JournalEntry& e : view->state().firstPage())
        if (e.entryDate.date() >= QDate(2022, 4, 1) && e.entryDate.date() <= QDate(2022, 6, 30) && !e.isReversed())
            open.push_back(e.id);
    ASSERT_GE(open.size(), 2u);
    // The ids are kept, not the entries, because the reload after a reversal replaces what the
    // state holds.
    const std::int64_t target = open[0];

    clickRow(view, target);
    auto* reverse = find<QPushButton>(row(view, target), u"entryReverse"_s);
    reverse->click();
    auto* dialog = kvtest::topmostOf<kv::AlertDialog>(window.get(), nav);
    ASSERT_TRUE(dialog);
    dialog->findChild<QPushButton*>(u"confirm"_s)->click();
    // The message has a placeholder, so the text is cut at its first brace: "Done: {x}" would give
    // "Done: ".
    kv::MessageBar* bar = barWith(view, kv::Strings::of(u"entries.reversed_done"_s).section(u'{', 0, 0));
    ASSERT_TRUE(bar) << seenBars.join(u'|').toStdString();
    EXPECT_EQ(bar->colour(), QColor(0x15, 0x80, 0x3D));
    // One click and one confirmation must send the reversal exactly once.
    EXPECT_EQ(service().requestsTo(books(0).path() + "/entries/" + std::to_string(target) + "/reverse").size(), 1u);
    settle(view);
    // The register asked page 1 again: the entry now reads as reversed and offers no reversal.
    const kv::JournalEntry* after = view->state().findEntry(target);
    ASSERT_TRUE(after);
    EXPECT_TRUE(after->isReversed());

    // Reversed behind the view's back: the row still offers it, the service refuses.
    const std::int64_t other = open[1];
    // The view's copy is still out of date at this point, which is what keeps the reversal on
    // offer in the row.
    ASSERT_FALSE(view->state().findEntry(other)->isReversed());
    kv::ApiClientBookkeeping& books = api->bookkeeping();
    ASSERT_TRUE(kvtest::run(books.reverseEntry(kv::DossierToken{token}, other)).value);
    clickRow(view, other);
    find<QPushButton>(row(view, other), u"entryReverse"_s)->click();
    dialog = kvtest::topmostOf<kv::AlertDialog>(window.get(), nav);
    ASSERT_TRUE(dialog);
    dialog->findChild<QPushButton*>(u"confirm"_s)->click();
    // Waits for the error's colour and not just for a bar, because the green one of the first
    // reversal may still be up.
    kvtest::runUntil([&] {
        kv::MessageBar* b = kv::MessageBar::current(view);
        return b && b->colour() == QColor(0xB9, 0x1C, 0x1C);
    });
    bar = kv::MessageBar::current(view);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->colour(), QColor(0xB9, 0x1C, 0x1C));
    EXPECT_FALSE(bar->text().isEmpty());
    EXPECT_FALSE(view->state().beingReversed().has_value()); // it can be tried again
}

TEST_F(EntriesViewTest, EmptyListExportOpensNoDialog)
{
    kv::EntriesView* view = open();
    kv::EntryFilters f;
    // High enough to leave no entry, as the message expected below confirms.
    f.amountMin = kv::Decimal(99'999'999);
    view->state().setFilters(f);
    settle(view);
    // A target is set all the same: if the dialog were asked, it would be answered and a file
    // written, and the checks below would notice.
    saveTarget = folder.filePath(u"never.xlsx"_s);
    // Runs the export directly to its end, so the checks that nothing happened aren't made too
    // early.
    const auto out = kvtest::run(view->exportEntries(u"xlsx"_s, false));
    ASSERT_TRUE(out.value);
    kv::MessageBar* bar = kv::MessageBar::current(view);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->text(), kv::Strings::of(u"ent.none"_s));
    EXPECT_EQ(bar->colour(), QColor(0xB9, 0x1C, 0x1C));
    EXPECT_FALSE(hostCalls.contains(u"saveDialog"_s));
    EXPECT_FALSE(QFile::exists(saveTarget));
    EXPECT_FALSE(view->state().exportRunning());
}

TEST_F(EntriesViewTest, SavedFilesAreTheServedBytes)
{
    kv::EntriesView* view = open();
    // The list's XLSX, through its menu.
    saveTarget = folder.filePath(u"list.xlsx"_s);
    auto* listButton = find<QToolButton>(view, u"entriesExportList"_s);
    chooseExport(listButton, u"xlsx"_s);
    // Both conditions are needed: the running flag is also false before the export starts, and the
    // file may exist before the export has ended.
    kvtest::runUntil([&] { return QFile::exists(saveTarget) && !view->state().exportRunning(); });
    // The same filter the view's state builds is sent again, so the second answer can be compared
    // with the saved file byte for byte.
    const kv::EntryExportFilter filter = view->state().exportFilter(u"xlsx"_s, false);
    kv::ApiClientExports& exports = api->exports();
    const QByteArray served = *kvtest::run(exports.exportEntries(kv::DossierToken{token}, filter)).value;
    ASSERT_FALSE(served.isEmpty());
    EXPECT_EQ(sha256(fileBytes(saveTarget)), sha256(served));
    EXPECT_TRUE(zipTestPasses(saveTarget));

    // The documents of three selected entries, two of them sharing one document: two files.
    for (std::int64_t id : facts.withDocument)
        view->state().setSelected(id, true);
    // A new name, because list.xlsx already exists and would satisfy the next wait at once.
    saveTarget = folder.filePath(u"docs.zip"_s);
    auto* selectionButton = find<QToolButton>(view, u"entriesExportSelection"_s);
    chooseExport(selectionButton, u"docs"_s);
    kvtest::runUntil([&] { return QFile::exists(saveTarget) && !view->state().exportRunning(); });
    kv::ApiClientDocuments& docs = api->documents();
    const QByteArray zip =
        *kvtest::run(docs.exportDocumentsZip(kv::DossierToken{token}, facts.documents, u"files"_s)).value;
    EXPECT_EQ(sha256(fileBytes(saveTarget)), sha256(zip));
    EXPECT_TRUE(zipTestPasses(saveTarget));
    EXPECT_TRUE(view->state().selection().isEmpty()); // a selection export empties it
}

TEST_F(EntriesViewTest, GridLoadsEveryPage)
{
    setGridMode(true);
    kv::EntriesView* view = open();
    ASSERT_TRUE(view->grid());
    auto* button = find<QPushButton>(view, u"entriesLoadAll"_s);
    // Forgets the request for page 1, made while the view opened, so that only those of the button
    // are counted.
    service().clearRequests();
    button->click();
    kvtest::runUntil([&] { return view->state().allLoaded(); });
    kvtest::drainEvents();
    // The state and the grid are checked apart: rows can be loaded without being displayed.
    EXPECT_EQ(view->state().visibleRows().size(), 250u);
    EXPECT_EQ(view->grid()->displayedRows().size(), 250u);
    const auto asked = service().requestsTo(books(0).path() + "/entries");
    ASSERT_EQ(asked.size(), 2u); // pages 2 and 3, no page 4
    kv::MessageBar* bar = barWith(view, kv::Strings::of(u"grid.all_loaded"_s, {{u"n"_s, u"250"_s}}));
    ASSERT_TRUE(bar);
    // Looked up without waiting, as find() would wait out its full time for a widget that isn't
    // meant to be there.
    EXPECT_FALSE(view->findChild<QWidget*>(u"entriesFooter"_s));
}

// Asks the service directly, with no view: six keys in two directions, one first page each.
TEST_F(EntriesViewTest, ServiceSortsOnEachKeyAndPages)
{
    kv::ApiClientBookkeeping& books = api->bookkeeping();
    const auto page = [&](const QString& key, bool ascending, int number) {
        kv::EntryFilter filter;
        filter.page = number;
        return *kvtest::run(books.entries(kv::DossierToken{token}, ascending, facts.openYear, key, filter)).value;
    };
    // The text a key sorts on. Labels and party names are lowered, so case doesn't count, and an
    // entry without a party counts as an empty name, which comes first in ascending order.
    const auto text = [](const kv::JournalEntry& e, const QString& key) -> QString {
        if (key == u"journal")
            return e.journal.code;
        if (key == u"label")
            return e.label.toLower();
        if (key == u"third_party")
            return e.thirdPartyName.value_or(QString()).toLower();
        return {};
    };
    for (const QString& key : {u"date"_s, u"journal"_s, u"number"_s, u"label"_s, u"third_party"_s, u"amount"_s}) {
        SCOPED_TRACE(key.toStdString());
        for (const bool ascending : {true, false}) {
            const std::vector<kv::JournalEntry> rows = page(key, ascending, 1);
            ASSERT_EQ(rows.size(), 100u);
            // Compares each row with the one before it, 99 pairs for 100 rows. Equal neighbours
            // give 0, which is accepted in both directions, so the order among ties is left open.
            for (std::size_t i = 1; i < rows.size(); ++i) {
                const kv::JournalEntry& a = rows[i - 1];
                const kv::JournalEntry& b = rows[i];
                int c = 0;
                if (key == u"date")
                    c = a.entryDate < b.entryDate ? -1 : (b.entryDate < a.entryDate ? 1 : 0);
                else if (key == u"number")
                    c = a.number < b.number ? -1 : (b.number < a.number ? 1 : 0);
                else if (key == u"amount")
                    c = a.total() < b.total() ? -1 : (b.total() < a.total() ? 1 : 0);
                else
                    c = text(a, key).compare(text(b, key));
                // A negative c means that a sorts before b: right when ascending, wrong when
                // descending.
                EXPECT_TRUE(ascending ? c <= 0 : c >= 0) << i;
            }
        }
    }
    // 250 entries: two full pages and one of 50, then nothing.
    EXPECT_EQ(page(u"date"_s, true, 2).size(), 100u);
    EXPECT_EQ(page(u"date"_s, true, 3).size(), 50u);
    EXPECT_TRUE(page(u"date"_s, true, 4).empty());
}

// A theme chosen with the register open, as a list with a row unfolded and as a grid: its card,
// rows and texts keep no colour of the former theme (the card stayed white on the dark page).
TEST_F(EntriesViewTest, AThemeChosenWhileOpenLeavesNoColourOfTheFormerTheme)
{
    for (const bool grid : {false, true}) {
        SCOPED_TRACE(grid ? "grid" : "list");
        // The first round ends in the other theme, so each one starts again from the same.
        useTheme(u"papier"_s);
        setGridMode(grid);
        kv::EntriesView* view = open();
        if (!grid)
            clickRow(view, facts.withDocument.front());
        // Makes the switch inside the call and returns what kept a former colour; an empty list
        // means nothing did.
        EXPECT_EQ(kvtest::keptAfter(view, [&] { useTheme(u"encre"_s); }), QStringList());
        if (!shotDir().isEmpty())
            shoot(grid ? u"encre-grid-after-switch"_s : u"encre-open-row-after-switch"_s);
        nav->pop();
        nav->finishAnimations();
    }
    useTheme(u"papier"_s);
}

// Produces pictures for the eye and compares nothing. Two themes with three views each make six
// files, the first being entries-papier-list.png.
TEST_F(EntriesViewTest, Pictures)
{
    if (shotDir().isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        setGridMode(false);
        kv::EntriesView* view = open();
        shoot(theme + u"-list"_s);
        clickRow(view, facts.withDocument.front());
        shoot(theme + u"-open-row"_s);
        nav->pop();
        nav->finishAnimations();
        setGridMode(true);
        view = open();
        view->state().setSearch(u"te 8"_s); // an unbalanced row among plain ones
        kvtest::drainEvents();
        shoot(theme + u"-grid"_s);
        nav->pop();
        nav->finishAnimations();
    }
}

} // namespace

// The register is built anew on every tick: it keeps its place, and scrolls by what the
// selection bar takes, so that the next row's box is still under the pointer, whether the list
// was scrolled or at its top.
TEST_F(EntriesViewTest, TheNextRowStaysUnderThePointerWhenARowIsTicked)
{
    // Both cases use the same window size and differ in where the list stands when the first box
    // is ticked.
    struct Case {
        const char* name;
        QSize window;
        bool scrolled;
    };
    for (const Case& c : {Case{"at the top", QSize(1400, 860), false}, Case{"scrolled", QSize(1400, 860), true}}) {
        SCOPED_TRACE(c.name);
        window->resize(c.window);
        kv::EntriesView* view = open();
        auto* scroll = find<QScrollArea>(view, u"entriesScroll"_s);
        ASSERT_NE(scroll, nullptr);
        if (c.scrolled) {
            // With more than 200 pixels to scroll, half of the maximum lies over 100 from either
            // end, so the list can move both ways.
            ASSERT_GT(scroll->verticalScrollBar()->maximum(), 200);
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
        }
        kvtest::drainEvents();
        // The boxes fully shown in the list.
        QList<QCheckBox*> shown;
        for (QCheckBox* box : scroll->widget()->findChildren<QCheckBox*>(u"entryCheck"_s)) {
            // The box in the viewport's coordinates. One that is cut by an edge is left out, as
            // its centre might not be under the pointer.
            const QRect inList(box->mapTo(scroll->viewport(), QPoint(0, 0)), box->size());
            if (box->isVisible() && scroll->viewport()->rect().contains(inList))
                shown.append(box);
        }
        // Sorted by place on the screen, since children are found in the order of the widget tree.
        std::sort(shown.begin(), shown.end(),
                  [](QCheckBox* a, QCheckBox* b) { return a->mapToGlobal(QPoint()).y() < b->mapToGlobal(QPoint()).y(); });
        // A row a little further down: the few top ones go under the list's header as the bar
        // pushes it down.
        ASSERT_GE(shown.size(), 4);
        // Points on the screen are kept, not the widget, because the row may be made again by the
        // click below.
        const QPoint aimed = shown.at(3)->mapToGlobal(shown.at(3)->rect().center());
        const QPoint placeOfSecond = shown.at(3)->parentWidget()->mapToGlobal(QPoint());
        shown.at(0)->click();
        ASSERT_NE(find<QWidget>(view, u"entriesSelectionBar"_s), nullptr);
        kvtest::drainEvents();

        // Asks what now lies at the old point, as the pointer would find it. It may be another
        // widget object, so its row is compared by position.
        auto* now = qobject_cast<QCheckBox*>(QApplication::widgetAt(aimed));
        ASSERT_NE(now, nullptr) << "no box under the pointer any more";
        EXPECT_EQ(now->parentWidget()->mapToGlobal(QPoint()), placeOfSecond);
        // A ticked box here would be the first row's, moved under the pointer.
        EXPECT_FALSE(now->isChecked());
        now->click();
        kvtest::drainEvents();
        ASSERT_TRUE(kvtest::runUntil([&] {
            auto* count = view->findChild<QLabel*>(u"entriesSelectionCount"_s);
            return count && count->text().contains(u'2');
        }));
        nav->pop();
        nav->finishAnimations();
        kvtest::drainEvents();
    }
}

// Ticking a box or unfolding an entry makes again the one row whose look changed: the others
// stay the same widgets and take the application's style sheet no second time (the whole list
// was once made apart and laid in again at every change, styled anew at each level).
TEST_F(EntriesViewTest, AChangeToOneRowLeavesTheOtherRowsAsTheyWere)
{
    // Counts the events a widget gets when it is styled anew. It returns false, so the events
    // still reach the widget.
    struct StyleChanges : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            count += event->type() == QEvent::StyleChange || event->type() == QEvent::Polish;
            return false;
        }
    };
    kv::EntriesView* view = open();
    const std::int64_t changed = facts.withDocument.front();
    const std::int64_t neighbour = facts.withDocument.at(1);
    struct Case {
        const char* name;
        std::function<void()> act;
    };
    // The order matters: each act starts from what the previous one left, and the four together
    // bring the row back to unticked and folded. Each looks the row up when it runs, because the
    // one before replaced it.
    const std::vector<Case> cases{
        {"a box ticked", [&] { row(view, changed)->findChild<QCheckBox*>(u"entryCheck"_s)->click(); }},
        {"an entry unfolded", [&] { clickRow(view, changed); }},
        {"the entry folded again", [&] { clickRow(view, changed); }},
        {"the box unticked", [&] { row(view, changed)->findChild<QCheckBox*>(u"entryCheck"_s)->click(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // These pointers turn null when their widget is deleted, which tells a row made again from
        // one that was kept.
        QPointer<QWidget> before = row(view, changed);
        QPointer<QWidget> other = row(view, neighbour);
        StyleChanges styled;
        // The row's descendants are watched, and then the row itself, which the search doesn't
        // include. The counter is local to the round and stops watching when it is destroyed.
        for (QWidget* w : other->findChildren<QWidget*>())
            w->installEventFilter(&styled);
        other->installEventFilter(&styled);
        c.act();
        kvtest::drainEvents();
        // The changed row must really be replaced, or the checks on its neighbour would prove
        // nothing.
        ASSERT_TRUE(kvtest::runUntil([&] { return !before || before->isHidden(); })) << "the changed row was kept";
        EXPECT_TRUE(other) << "an unchanged row was made again";
        if (other)
            EXPECT_EQ(other.data(), row(view, neighbour));
        EXPECT_EQ(styled.count, 0) << "an unchanged row took the style sheet again";
    }
    // Confirms that the four acts cancelled out, so each of them took effect.
    ASSERT_TRUE(view->state().selection().isEmpty());
    EXPECT_FALSE(view->state().expanded().has_value());
}

// A row made again (its box ticked) joins the window's Tab chain at its end: Tab from the row above
// and Shift+Tab from the row below still reach it where it stands, not after the list's last row.
TEST_F(EntriesViewTest, TabReachesARowMadeAgainFromItsNeighbours)
{
    kv::EntriesView* view = open();
    auto* scroll = find<QScrollArea>(view, u"entriesScroll"_s);
    ASSERT_NE(scroll, nullptr);
    QList<QWidget*> rows;
    for (QWidget* w : scroll->widget()->findChildren<QWidget*>())
        if (w->objectName().startsWith(u"entryRow_"_s) && w->isVisible())
            rows.append(w);
    // Order on the screen, which may differ from the order of the widget tree.
    std::sort(rows.begin(), rows.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
    ASSERT_GE(rows.size(), 4);
    // The third row is ticked, so that it has one neighbour on each side. Names are kept because
    // the widget itself is about to be replaced.
    const QPointer<QWidget> ticked = rows.at(2);
    const QString changed = ticked->objectName();
    const QString above = rows.at(1)->objectName();
    const QString below = rows.at(3)->objectName();
    ticked->findChild<QCheckBox*>(u"entryCheck"_s)->click();
    kvtest::drainEvents();
    ASSERT_TRUE(kvtest::runUntil([&] { return !ticked || ticked->isHidden(); })) << "the ticked row was kept";
    for (const auto& [from, key] : {std::pair{above, Qt::Key_Tab}, std::pair{below, Qt::Key_Backtab}}) {
        SCOPED_TRACE(key == Qt::Key_Tab ? "Tab from the row above" : "Shift+Tab from the row below");
        QWidget* start = find<QWidget>(scroll->widget(), from);
        start->findChild<QCheckBox*>(u"entryCheck"_s)->setFocus();
        // Past the row's own controls, to the first one of another row.
        QWidget* at = QApplication::focusWidget();
        // A row has several controls, so the key is pressed until the focus leaves it. Twenty
        // presses are the limit, in case it doesn't.
        for (int i = 0; i < 20 && at && (at == start || start->isAncestorOf(at)); ++i) {
            QTest::keyClick(at, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            at = QApplication::focusWidget();
        }
        ASSERT_NE(at, nullptr);
        // The control reached must lie inside the new row, whichever of its controls that is.
        EXPECT_TRUE(find<QWidget>(scroll->widget(), changed)->isAncestorOf(at))
            << "the keyboard went to " << at->objectName().toStdString() << " of "
            << at->parentWidget()->objectName().toStdString();
    }
}
