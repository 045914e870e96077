// The cloud tab and its mirroring dialog against the test service: the search waits for the
// typing to stop, an overtaken page never replaces a newer one, the pager, the fall-back to the
// mirrored files, row selection and its batches, the chips of phone-sized windows, and what the
// dialog saves.
#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "features/sync/ui/cloud_sync_dialog.h"
#include "features/sync/ui/cloud_view.h"
#include "kit/selection/document_selection_bar.h"
#include "kit/selection/selection_check.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "services/cloud_sync_io.h"
#include "shell/shortcut_dispatcher.h"
#include "support/fake_clock.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/run_task.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "util/async.h"
#include "util/doc_selection.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Every test here starts signed in, with a 1200 by 800 navigator window and a mirror folder of its
// own. A test calls open() for a view whose first requests are already answered, acts on it, then
// calls settle() before it looks at the result. The typing delay runs on no clock: it ends when
// the test calls fire() on debounce.
class CloudViewFixture : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        AppLocale::instance().code.set(u"en"_s);
        api =
            std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity, adminToken());
        // The wait matters beyond the language: the tests read api->user()->id to find the mirror
        // folder, so the user has to be known before any of them starts.
        ASSERT_TRUE(kvtest::run(api->me()).done);
        // After the user's own language, which signing in applies.
        AppLocale::instance().code.set(u"en"_s);
        nav = kvtest::showNavigatorWindow(window, QSize(1200, 800));
    }
    void TearDown() override
    {
        // The views go first, while the client they refer to still exists. The settle() that
        // follows then lets the requests they leave behind come to an end before the members are
        // destroyed.
        window.reset();
        settle();
    }
    // The tests work on the first seeded dossier, so the counts they expect (8 documents, 15
    // chips) and the ids 1 to 8 depend on the seed data.
    QString dossier() const { return QString::fromStdString(seed().dossiers.at(0).publicToken); }
    std::string path(const std::string& rest) const { return "/v1/companies/" + dossier().toStdString() + rest; }
    Company company() const
    {
        Company c;
        c.publicToken = dossier();
        c.name = u"Dossier"_s;
        c.firmPublicToken = QString::fromStdString(seed().firmToken);
        return c;
    }
    // Waits until no request is in flight, then runs the events that handle the answers. One pass
    // is not enough, because handling an answer can send the next request; three passes cover
    // short chains of that kind. A manual debounce is not waited for, so a search still held back
    // by it stays unsent after this call.
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            if (api)
                kvtest::runUntil([&] { return api->httpClient()->inFlight() == 0; });
            kvtest::drainEvents();
        }
    }
    // Builds a view on the temporary mirror folder, puts it on the navigator and returns once its
    // first load is over. An answer or status forced for that load therefore has to be set up
    // before this call. The pointer returned is good until the view is popped or the window goes.
    CloudView* open()
    {
        CloudView::Options options;
        options.mirrorRoot = root.path();
        // The factory hands the timer over to its caller and keeps only a bare pointer in
        // debounce. That pointer is the timer made last, and it dangles once its owner is gone, so
        // a test fires it only while the view from its latest open() is up.
        options.debounces = [this] {
            auto timer = std::make_unique<kvtest::ManualDebounce>();
            debounce = timer.get();
            return timer;
        };
        auto* view = new CloudView(*api, company(), {}, options);
        nav->open(RouteKind::page, view, {});
        nav->finishAnimations();
        settle();
        return view;
    }
    // A page request without a "q" is listed as an empty string instead of being left out. An
    // empty result therefore means that no page request of any kind was sent, which is more than
    // no search.
    std::vector<std::string> sentSearches()
    {
        std::vector<std::string> out;
        for (const auto& r : service().requestsTo(path("/cloud/items")))
            out.push_back(r.queryValue("q").value_or(""));
        return out;
    }
    // The tests tell the view's states apart by this index: 1 is the failure page with the retry
    // button, 2 the mirrored files, 3 the archive itself.
    static int shownPage(CloudView* view) { return view->findChild<QStackedWidget*>()->currentIndex(); }
    // The row of a document, by its key.
    static QWidget* rowOf(CloudView* view, std::int64_t id)
    {
        for (auto* check : view->findChildren<SelectionCheck*>(u"cloudRowCheck"_s))
            if (check->key() == CloudView::rowKey(id))
                return check->parentWidget();
        return nullptr;
    }
    // Opening a document asks for its address under /url, so this count shows whether a tap opened
    // something: at least 1 after a plain click, 0 for rows that were only selected.
    std::size_t urlRequests(std::int64_t id)
    {
        return service().requestsTo(path("/cloud/items/" + std::to_string(id) + "/url")).size();
    }

    kv::Preferences prefs;
    kvtest::MemorySecretStore store;
    // Declaration order matters from here on: the identity refers to the store and the
    // preferences, the client is built from all three, and the window holds views that refer to
    // the client. Members are destroyed in reverse, so each goes before what it refers to.
    DeviceIdentity identity{store, prefs};
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;
    QTemporaryDir root;
    // Not owned: set by the factory in open() and replaced whenever a view asks for another timer.
    kvtest::ManualDebounce* debounce = nullptr;
};

TEST_F(CloudViewFixture, ThreeLettersSendOneSearch)
{
    CloudView* view = open();
    ASSERT_EQ(shownPage(view), 3);
    EXPECT_EQ(view->items().size(), 8u);
    // Drops the page request that open() made, so the lists checked below hold only what the
    // typing caused.
    service().clearRequests();
    auto* search = view->findChild<QLineEdit*>(u"cloudSearch"_s);
    QTest::keyClicks(search, u"fac"_s);
    ASSERT_TRUE(debounce);
    // Each of the three keys starts the delay again with the same 120 ms. The count shows that the
    // timer was restarted per key, and the single "fac" below that only its last run led to a
    // request.
    EXPECT_EQ(debounce->delays, (std::vector<std::chrono::milliseconds>(3, std::chrono::milliseconds(120))));
    settle();
    // Anything already sent would have been answered by now, so an empty list here shows that the
    // search was still waiting for the timer.
    EXPECT_TRUE(sentSearches().empty());
    debounce->fire();
    settle();
    EXPECT_EQ(sentSearches(), std::vector<std::string>{"fac"});
    // "Façade Lumière" (document 1) and "facture 2023" (document 2).
    EXPECT_EQ(view->items().size(), 2u);
    EXPECT_TRUE(view->findChild<QLabel*>(u"cloudCount"_s)->text().endsWith(u" ms"_s));
}

TEST_F(CloudViewFixture, AnOvertakenPageNeverReplacesANewerOne)
{
    CloudView* view = open();
    auto* tree = view->findChild<QListWidget*>(u"cloudTree"_s);
    // Finds an entry of the category tree by the code kept in its user role, so the test depends
    // neither on the wording nor on the order of the entries. Within this test it hides the
    // fixture's function of the same name.
    const auto rowOf = [&](const QString& code) {
        for (int i = 0; i < tree->count(); ++i)
            if (tree->item(i)->data(Qt::UserRole).toString() == code)
                return tree->item(i);
        return static_cast<QListWidgetItem*>(nullptr);
    };
    // The first page request is held; the second answers at once.
    service().holdAnswers(path("/cloud/items"), std::chrono::minutes(1), 1);
    Q_EMIT tree->itemClicked(rowOf(u"purchase"_s));
    // The first request counted is the one from open(), the second the one for "purchase". Waiting
    // for it to arrive makes sure that it takes the single hold; if both clicks went out together,
    // "bank" could be the one held.
    ASSERT_TRUE(kvtest::runUntil([&] { return service().requestsTo(path("/cloud/items")).size() >= 2; }));
    Q_EMIT tree->itemClicked(rowOf(u"bank"_s));
    ASSERT_TRUE(kvtest::runUntil([&] { return view->items().size() == 1 && view->total() == 1; }));
    EXPECT_EQ(view->items().front().value("category", ""), "bank");
    // Lets the answer for "purchase" go, long after the page for "bank" is on the screen. After
    // settle() the view must still show the one bank document.
    service().releaseDelays();
    settle();
    ASSERT_EQ(view->items().size(), 1u);
    EXPECT_EQ(view->items().front().value("category", ""), "bank");
}

// A page holds 50 documents: a total of 50 fits on one and shows no pager, while 51 needs a second
// and shows "1 / 2". On the first page there is only a way forward, so the previous button is
// disabled.
TEST_F(CloudViewFixture, ThePagerFromFiftyOne)
{
    const struct {
        int total;
        bool pager;
    } cases[] = {{50, false}, {51, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.total);
        // The pager goes by the total alone, so the forced page can leave its items empty. The
        // answer serves one request, which is the one open() sends next.
        service().forceAnswer(path("/cloud/items"),
                              {200, Json{{"items", Json::array()}, {"tokens", Json::array()}, {"total", c.total}}}, 1);
        CloudView* view = open();
        auto* next = view->findChild<QToolButton*>(u"cloudNext"_s);
        auto* previous = view->findChild<QToolButton*>(u"cloudPrevious"_s);
        EXPECT_EQ(next->isVisibleTo(view), c.pager);
        if (c.pager) {
            EXPECT_EQ(view->findChild<QLabel*>(u"cloudPage"_s)->text(), u"1 / 2"_s);
            EXPECT_FALSE(previous->isEnabled());
            EXPECT_TRUE(next->isEnabled());
        }
        nav->pop();
        settle();
    }
}

TEST_F(CloudViewFixture, FallsBackToTheMirrorOnlyWhenItHoldsFiles)
{
    const std::int64_t user = api->user()->id;
    const QString folder = cloudmirror::dossierFolder(user, dossier(), root.path());
    // The order matters: the pass without files has to come first, because the files written in
    // the second stay in the temporary folder until the test ends.
    for (const bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored);
        if (mirrored) {
            QDir().mkpath(folder);
            QFile file(folder + u"/4.png"_s);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("png");
            file.close();
            // The index names the file that belongs to each document: key "4" leads to 4.png. It's
            // closed when this block ends, so its content is on the disk before open() makes the
            // view that reads it.
            QFile index(folder + u"/index.json"_s);
            ASSERT_TRUE(index.open(QIODevice::WriteOnly));
            index.write(R"({"items": {"4": {"file": "4.png", "name": "Ticket", "category": "receipt", "year": 2025,
                         "extension": "png"}}})");
        }
        // Only the next tree request fails. That's why the retry further down gets through without
        // any change to the service.
        service().forceStatus(path("/cloud/tree"), 503, 1);
        CloudView* view = open();
        EXPECT_EQ(view->isOffline(), mirrored);
        EXPECT_EQ(shownPage(view), mirrored ? 2 : 1);
        if (mirrored)
            EXPECT_EQ(view->findChild<QListWidget*>(u"cloudOfflineList"_s)->count(), 1);
        else {
            // The retry asks the service again, which now answers.
            view->findChild<QPushButton*>(u"cloudRetry"_s)->click();
            settle();
            EXPECT_EQ(shownPage(view), 3);
        }
        nav->pop();
        settle();
    }
}

TEST_F(CloudViewFixture, ATapGoesToTheSelectionBeforeOpening)
{
    CloudView* view = open();
    DocSelection& selection = view->selection();
    EXPECT_EQ(selection.visibleKeys().size(), 8);
    EXPECT_EQ(selection.visibleKeys().front(), u"cloud:1"_s);
    auto* bar = view->findChild<DocumentSelectionBar*>(u"cloudSelectionBar"_s);
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(ShortcutDispatcher::instance().isAvailable(u"close"_s));

    // Idle, a plain click opens; with Ctrl it selects and opens nothing; once a selection is under
    // way a plain click toggles, Shift takes the range from the anchor.
    const auto center = [&](std::int64_t id) { return rowOf(view, id)->rect().center(); };
    service().clearRequests();
    // Opening a document puts a page on the navigator, so the depth rises by one. The same number
    // is compared again after the taps, to show that none of them opened anything.
    const int depth = nav->depth();
    QTest::mouseClick(rowOf(view, 1), Qt::LeftButton, {}, center(1));
    ASSERT_TRUE(kvtest::runUntil([&] { return nav->depth() == depth + 1; })) << "the preview opens";
    EXPECT_GE(urlRequests(1), 1u);
    nav->pop();
    nav->finishAnimations();
    ASSERT_TRUE(kvtest::runUntil([&] { return nav->depth() == depth; }));
    settle();
    // The steps build on each other. Ctrl on 2 gives {2}, a plain click on 5 gives {2, 5}, and a
    // plain click on 2 takes it out again, leaving {5}. That last tap still moves the anchor to 2,
    // so Shift on 3 adds 2 to 3 and keeps 5.
    const struct {
        std::int64_t id;
        Qt::KeyboardModifiers modifiers;
        QStringList selected;
    } taps[] = {
        {2, Qt::ControlModifier, {u"cloud:2"_s}},
        {5, Qt::NoModifier, {u"cloud:2"_s, u"cloud:5"_s}},
        {2, Qt::NoModifier, {u"cloud:5"_s}},
        // From the anchor, the row last tapped.
        {3, Qt::ShiftModifier, {u"cloud:5"_s, u"cloud:2"_s, u"cloud:3"_s}},
    };
    for (const auto& t : taps) {
        SCOPED_TRACE(t.id);
        QTest::mouseClick(rowOf(view, t.id), Qt::LeftButton, t.modifiers, center(t.id));
        kvtest::drainEvents();
        // Both lists are sorted because only the membership counts here; the order of selection is
        // checked with the batch below.
        QStringList got = selection.selectedKeys();
        QStringList want = t.selected;
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
    }
    settle();
    for (const std::int64_t id : {2, 3, 5})
        EXPECT_EQ(urlRequests(id), 0u) << id;
    EXPECT_EQ(nav->depth(), depth);
    EXPECT_TRUE(bar->box()->isVisibleTo(view));
    ASSERT_TRUE(kvtest::runUntil([] { return ShortcutDispatcher::instance().isAvailable(u"close"_s); }));

    // The batch gets the keys as they are, in selection order.
    selection.clear();
    selection.toggle(u"cloud:6"_s);
    selection.toggle(u"cloud:1"_s);
    QStringList sent;
    QString action;
    // Takes the place of what a batch would open, so the click on "zip" only records its action
    // and keys. Document 6 was selected before 1, and the keys must arrive in that order, not in
    // the order of the rows.
    bar->setBatchOpener([&](const QString& a, const QStringList& keys) {
        action = a;
        sent = keys;
    });
    auto* zip = bar->findChild<QPushButton*>(u"batch-zip"_s);
    ASSERT_NE(zip, nullptr);
    zip->click();
    EXPECT_EQ(action, u"zip"_s);
    EXPECT_EQ(sent, (QStringList{u"cloud:6"_s, u"cloud:1"_s}));

    // "close" empties the selection; "select_all" takes the page's rows.
    ASSERT_TRUE(ShortcutDispatcher::instance().dispatch(u"close"_s));
    EXPECT_FALSE(selection.active());
    ASSERT_TRUE(ShortcutDispatcher::instance().dispatch(u"select_all"_s));
    EXPECT_EQ(selection.count(), 8);
}

TEST_F(CloudViewFixture, ALongPressStartsTheSelectionWithoutOpening)
{
    CloudView* view = open();
    QWidget* row = rowOf(view, 8);
    ASSERT_NE(row, nullptr);
    service().clearRequests();
    // Press and release are sent apart, so that the time for a long press passes inside runUntil
    // while the button is still down. The release that follows must neither undo the selection nor
    // count as a click that opens the document.
    QTest::mousePress(row, Qt::LeftButton, {}, row->rect().center());
    ASSERT_TRUE(kvtest::runUntil([&] { return view->selection().active(); }));
    QTest::mouseRelease(row, Qt::LeftButton, {}, row->rect().center());
    settle();
    EXPECT_EQ(view->selection().selectedKeys(), QStringList{u"cloud:8"_s});
    EXPECT_TRUE(service().requestsTo(path("/cloud/items/8/url")).empty());
}

// The language is set before each view is opened, so this covers the first wording of a row. In
// French the thousands are set apart by U+202F, a narrow no-break space: an ordinary space in its
// place would fail the comparison.
TEST_F(CloudViewFixture, AmountsFollowTheLanguage)
{
    const struct {
        QString language;
        QString amount;
    } cases[] = {{u"en"_s, u"1,210.00 €"_s}, {u"fr"_s, u"1\u202f210,00 €"_s}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language.toStdString());
        AppLocale::instance().code.set(c.language);
        CloudView* view = open();
        auto* amount = rowOf(view, 1)->findChild<QLabel*>(u"cloudRowAmount"_s);
        ASSERT_NE(amount, nullptr);
        EXPECT_EQ(amount->text(), c.amount);
        nav->pop();
        settle();
    }
}

// A language chosen while the archive is open words it again, its amounts too, without
// asking the service again.
TEST_F(CloudViewFixture, ALanguageChosenWhileOpenWordsTheArchiveAgain)
{
    AppLocale::instance().code.set(u"fr"_s);
    CloudView* view = open();
    // Taken after the first load, so the same count at the end means that the new wording came
    // from data the view already had.
    const std::size_t asked = service().requestsTo(path("/cloud/items")).size();
    AppLocale::instance().code.set(u"en"_s);
    kvtest::drainEvents();
    // The rows replaced go later: the ones looked at are the new ones.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view->findChild<QLineEdit*>()->placeholderText(), Strings::of(u"cloud.search_hint"_s));
    auto* amount = rowOf(view, 1)->findChild<QLabel*>(u"cloudRowAmount"_s);
    ASSERT_NE(amount, nullptr);
    EXPECT_EQ(amount->text(), u"1,210.00 €"_s);
    EXPECT_EQ(service().requestsTo(path("/cloud/items")).size(), asked);
    AppLocale::instance().code.set(u"fr"_s);
}

TEST_F(CloudViewFixture, PhoneSizedWindowsChooseByChips)
{
    // Resized before the view is made, so that the view is laid out as compact from the start; the
    // way back to the wide layout is tried at the end of the test.
    window->resize(600, 800);
    CloudView* view = open();
    EXPECT_TRUE(view->isCompact());
    EXPECT_FALSE(view->findChild<QListWidget*>(u"cloudTree"_s)->isVisibleTo(view));
    auto chips = view->findChildren<QAbstractButton*>(u"cloudChip"_s);
    ASSERT_EQ(chips.size(), 15);
    EXPECT_TRUE(chips.front()->isChecked());
    // A chip of a shown category is not cut, and the row of chips is no taller than one chip.
    EXPECT_GE(chips.front()->width(), chips.front()->sizeHint().width());
    EXPECT_LE(chips.front()->height(), chips.front()->sizeHint().height());

    // A chip chooses its category and forgets the year.
    service().clearRequests();
    // Looks the chip up by its category on each call, so the check after the new page has loaded
    // reads the chip shown then, even if the row of chips was made again.
    const auto chipOf = [&](const QString& code) {
        for (auto* chip : view->findChildren<QAbstractButton*>(u"cloudChip"_s))
            if (chip->property("category").toString() == code)
                return chip;
        return static_cast<QAbstractButton*>(nullptr);
    };
    QTest::mouseClick(chipOf(u"purchase"_s), Qt::LeftButton);
    ASSERT_TRUE(kvtest::runUntil([&] { return view->total() == 1; }));
    settle();
    const auto sent = service().requestsTo(path("/cloud/items"));
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().queryValue("category").value_or(""), "purchase");
    // The year must be missing from the request altogether, not sent empty.
    EXPECT_FALSE(sent.back().queryValue("year").has_value());
    EXPECT_TRUE(chipOf(u"purchase"_s)->isChecked());

    // Wide again: the tree panel comes back, the chips go.
    window->resize(1200, 800);
    ASSERT_TRUE(kvtest::runUntil([&] { return !view->isCompact(); }));
    EXPECT_TRUE(view->findChild<QListWidget*>(u"cloudTree"_s)->isVisibleTo(view));
    // The view may either remove the chips or hide the row that holds them; the test accepts both.
    EXPECT_TRUE(view->findChildren<QAbstractButton*>(u"cloudChip"_s).isEmpty()
                || !view->findChild<QWidget*>(u"cloudChips"_s)->isVisibleTo(view));
}

TEST_F(CloudViewFixture, TheDialogKeepsWhatItCannotShowAndSyncsOnlyForTheUser)
{
    // 3 GiB and 45 days: the selects show 5 GiB and "never", yet a save sends them unchanged.
    service().forceAnswer("/v1/firms/" + seed().firmToken + "/cloud-sync",
                          {200, Json::parse(R"({"effective": {"accounting_files": true, "max_bytes": 3221225472,
                                                 "keep_days": 45}, "can_edit_firm": true})")},
                          1);
    QWidget* form = makeCloudSyncDialog(*api, company(), root.path());
    // The form is made without a parent, so this pointer deletes it when the test ends, before the
    // fixture's client goes.
    std::unique_ptr<QWidget> owner(form);
    form->show();
    settle();
    EXPECT_EQ(form->findChild<QComboBox*>(u"cloudSyncSize"_s)->currentData().toInt(), 5);
    EXPECT_EQ(form->findChild<QComboBox*>(u"cloudSyncKeep"_s)->currentData().toInt(), 0);
    EXPECT_EQ(form->findChild<QLabel*>(u"cloudSyncUsed"_s)->text(), u"Used on this device: 0.0 Mo"_s);

    // The dialog read its settings from the same address that it saves to. Without this the read
    // would be counted among the saves.
    service().clearRequests();
    form->findChild<QPushButton*>(u"cloudSyncSaveFirm"_s)->click();
    settle();
    const auto puts = service().requestsTo("/v1/firms/" + seed().firmToken + "/cloud-sync");
    ASSERT_EQ(puts.size(), 1u);
    const Json body = Json::parse(puts.front().body);
    EXPECT_EQ(body.value("scope", ""), "firm");
    // The default is 0LL because it decides the type read: 3221225472 is above 2147483647 and
    // would not fit an int.
    EXPECT_EQ(body.value("max_bytes", 0LL), 3221225472LL);
    EXPECT_EQ(body.value("keep_days", 0), 45);
    // Saving for the firm must not start a mirroring run; the manifest would be requested if it
    // did. The user's own save below does start one, and fetches all 8 documents.
    EXPECT_TRUE(service().requestsTo(path("/cloud/manifest")).empty());
    EXPECT_EQ(form->findChild<QLabel*>(u"cloudSyncStatus"_s)->text(), u"Settings saved."_s);

    // The user's own save mirrors the dossier at once and says what it did.
    form->findChild<QPushButton*>(u"cloudSyncSave"_s)->click();
    ASSERT_TRUE(kvtest::runUntil(
        [&] { return form->findChild<QLabel*>(u"cloudSyncStatus"_s)->text().startsWith(u"Done:"_s); }));
    EXPECT_EQ(form->findChild<QLabel*>(u"cloudSyncStatus"_s)->text(), u"Done: 8 downloaded, 0 removed, 0 failed."_s);
    EXPECT_EQ(cloudmirror::localFiles(api->user()->id, dossier(), root.path()).size(), 8u);
}

// Pictures for a look by eye, in the light and the dark theme; not an assertion of pixels.
TEST_F(CloudViewFixture, Pictures)
{
    const QString shots = shotDir();
    if (shots.isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    QDir().mkpath(shots);
    // French: its labels are the longest the dialog has to hold.
    AppLocale::instance().code.set(u"fr"_s);
    // The archive's own run empties a mirror the service does not list: it is written just before.
    const auto mirror = [&] {
        const QString folder = cloudmirror::dossierFolder(api->user()->id, dossier(), root.path());
        QDir().mkpath(folder);
        for (const char* name : {"3.pdf", "4.png", "7.txt"}) {
            QFile file(folder + u'/' + QString::fromLatin1(name));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("x");
        }
        QFile index(folder + u"/index.json"_s);
        EXPECT_TRUE(index.open(QIODevice::WriteOnly));
        index.write(R"({"items": {
            "3": {"file": "3.pdf", "name": "Contrat de bail.pdf", "category": "contract", "year": 2025, "extension": "pdf"},
            "4": {"file": "4.png", "name": "Ticket parking.png", "category": "receipt", "year": 2025, "extension": "png"},
            "7": {"file": "7.txt", "name": "Notes de réunion.txt", "category": "exchange", "extension": "txt"}}})");
        index.close();
    };
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        CloudView* view = open();
        auto* search = view->findChild<QLineEdit*>(u"cloudSearch"_s);
        search->setText(u"bail"_s);
        // QLineEdit sends textEdited only for typing, not for setText, so the signal is sent by
        // hand to start the search.
        Q_EMIT search->textEdited(search->text());
        debounce->fire();
        settle();
        EXPECT_TRUE(kvtest::savePicture(window->grab(), shots + u"/cloud-archive-"_s + theme + u".png"_s));
        // Empties the search again so that the whole archive is back: documents 2 and 5, selected
        // next, need not be among the hits for "bail".
        search->setText({});
        Q_EMIT search->textEdited(search->text());
        debounce->fire();
        settle();
        view->selection().toggle(u"cloud:2"_s);
        view->selection().toggle(u"cloud:5"_s);
        auto* bar = view->findChild<DocumentSelectionBar*>(u"cloudSelectionBar"_s);
        // The selection bar grows to its height step by step; a picture taken earlier would show
        // it half open.
        ASSERT_TRUE(kvtest::runUntil([&] { return bar->height() == bar->activeHeight(); }));
        settle();
        EXPECT_TRUE(kvtest::savePicture(window->grab(), shots + u"/cloud-archive-selection-"_s + theme + u".png"_s));
        view->selection().clear();
        window->resize(600, 800);
        ASSERT_TRUE(kvtest::runUntil([&] { return view->isCompact(); }));
        settle();
        EXPECT_TRUE(kvtest::savePicture(window->grab(), shots + u"/cloud-archive-compact-"_s + theme + u".png"_s));
        window->resize(1200, 800);
        ASSERT_TRUE(kvtest::runUntil([&] { return !view->isCompact(); }));
        settle();
        // Runs the dialog's task without waiting for it, since the dialog stays up until the test
        // pops it. The first pop below closes the dialog, the second the archive.
        launch(showCloudSyncDialog(view, *api, company(), root.path()), u"mirroring settings"_s);
        nav->finishAnimations();
        settle();
        EXPECT_TRUE(kvtest::savePicture(window->grab(), shots + u"/cloud-mirroring-dialog-"_s + theme + u".png"_s));
        nav->pop();
        nav->finishAnimations();
        settle();
        nav->pop();
        settle();
        mirror();
        // Makes the next view fall back to the files just written, so the last picture of each
        // theme shows the offline list.
        service().forceStatus(path("/cloud/tree"), 503, 1);
        ASSERT_TRUE(open()->isOffline());
        EXPECT_TRUE(kvtest::savePicture(window->grab(), shots + u"/cloud-offline-"_s + theme + u".png"_s));
        nav->pop();
        settle();
    }
    // The theme is shared by the whole process; it's put back so that later tests don't start in
    // the dark one.
    useTheme(u"papier"_s);
}

} // namespace
