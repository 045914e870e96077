// What the documents tab does with one document, against the test service: booking with its
// snack bar and reload, booking all (nothing to book, the confirmation and the skipped rows,
// the type filter's arguments), setting aside and restoring in place, correcting a line's
// account in place, the editor's door for merged documents, the sheet that follows only its
// own document, and pictures of the details, the sheet and the book-all outcome.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include "features/documents/logic/documents_state.h"
#include "features/documents/ui/book_all_dialogs.h"
#include "features/documents/ui/document_actions.h"
#include "features/documents/ui/document_details.h"
#include "features/documents/ui/document_sheet.h"
#include "features/documents/ui/documents_doors.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/status_parts.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/fields/account_picker.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "services/http/http_client.h"
#include "support/fake_clock.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/recording_desktop.h"
#include "support/run_task.h"
#include "support/scoped_connection.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "theme/palette.h"
#include "util/doc_selection.h"
#include "util/file_saver.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Drives DocumentActions and DocumentsState against the test service inside a shown window, and
// checks the outcome in the message bar, the open dialogs, the state and the recorded requests.
// SetUp builds the client and a window with a bare page in place of the tab; each test then calls
// start, which loads the first page and clears the request log, so later counts show only what the
// test caused. Actions change the state, and sheets follow the state's signals. TearDown takes
// these objects apart in a fixed order, as requests may still be running.
class DocActionsTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        AppLocale::instance().code.set(u"en"_s);
        useTheme(u"papier"_s);
        api = std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, vault, device, adminToken());
        nav = kvtest::showNavigatorWindow(window, QSize(1400, 900));
        // A bare widget stands in for the tab. Message bars are looked up on it, so it is also the
        // widget given to DocumentActions.
        view = new QWidget;
        view->setObjectName(u"documentsView"_s);
        // This page is the bottom route, which is why the tests wait for a depth of 1 after
        // closing a sheet.
        nav->open(RouteKind::page, view, {});
        nav->finishAnimations();
    }
    void TearDown() override
    {
        // The actions refer to the state and the view, so they go first. The state is disposed
        // here but destroyed only after the window is gone, the requests have finished and the
        // queued events have run, so a late answer does not meet a destroyed state.
        actions.reset();
        // A test that is skipped before start has no state.
        if (state)
            state->dispose();
        window.reset();
        kvtest::runUntil([this] { return api->httpClient()->inFlight() == 0; });
        kvtest::drainEvents();
        state.reset();
        AppLocale::instance().code.set(u"fr"_s);
    }

    // The tab's state for the first dossier and the year `year`, once its first page and the
    // accounts are in.
    void start(int year = 2025)
    {
        Company company;
        company.publicToken = token();
        company.name = u"Dossier"_s;
        FiscalYear fiscalYear;
        fiscalYear.id = 1;
        fiscalYear.code = QString::number(year);
        fiscalYear.startsOn = QDateTime(QDate(year, 1, 1), QTime(0, 0));
        fiscalYear.endsOn = QDateTime(QDate(year, 12, 31), QTime(0, 0));
        DocumentsState::Dependencies deps;
        // The refresh ticker comes from the fake clock, so time spent waiting does not add list
        // requests to those a test counts.
        deps.refreshTicker = clock.factory();
        state = std::make_unique<DocumentsState>(*api, company, fiscalYear, deps);
        actions = std::make_unique<DocumentActions>(*state, view);
        // The accounts may be missing even after a finished load. The wait therefore also ends
        // when nothing is in flight any more, instead of insisting on accounts.
        ASSERT_TRUE(kvtest::runUntil([this] {
            return state->documentsQuery().value().has_value() && !state->documentsQuery().loading()
                   && (!state->accounts().empty() || api->httpClient()->inFlight() == 0);
        }));
        kvtest::runUntil([this] { return api->httpClient()->inFlight() == 0; });
        // Cleared only after the last request of the loading has ended, so the first recorded
        // request belongs to the test.
        service().clearRequests();
    }

    QString token() const { return QString::fromStdString(seed().dossiers.at(0).publicToken); }
    std::string documentsPath() const { return "/v1/companies/" + seed().dossiers.at(0).publicToken + "/documents"; }

    // The listed document of that id.
    ImportedDocument listed(std::int64_t id) const
    {
        for (const ImportedDocument& d : state->documentsQuery().value()->data)
            if (d.id == id)
                return d;
        // A missing document fails the test but does not stop it; the caller goes on with an empty
        // record.
        ADD_FAILURE() << "document " << id << " not listed";
        return {};
    }

    // Requests for the documents list (not for one document).
    std::size_t listRequests()
    {
        std::size_t n = 0;
        // Counts GET only, so writes sent to the same path do not look like a reload.
        for (const auto& r : service().requestsTo(documentsPath()))
            if (r.method == "GET")
                ++n;
        return n;
    }

    QString barText() const
    {
        // Without a bar the text is empty, which lets tests check that nothing was said.
        MessageBar* bar = MessageBar::current(view);
        return bar ? bar->text() : QString();
    }

    template <typename T>
    T* topmost()
    {
        return kvtest::topmostOf<T>(window.get(), nav);
    }

    // The page was opened without a name, so an empty string here means that no named dialog or
    // sheet lies above it.
    QString topRouteName() const { return nav->topmost() ? nav->topmost()->name() : QString(); }

    DocumentSheet* openSheet(const ImportedDocument& document)
    {
        // The task is launched and not waited for, because the tests need the sheet while it is
        // open.
        launch(actions->openDocumentSheet(document), u"test sheet"_s);
        DocumentSheet* sheet = topmost<DocumentSheet>();
        // ASSERT_TRUE cannot be used in a function that returns a value, so this only records the
        // failure and callers check the pointer themselves.
        EXPECT_TRUE(sheet);
        return sheet;
    }

    // Accepts a null root and then returns null, so a lookup can follow another lookup that
    // failed. Without a type argument any widget of that name matches.
    template <typename T = QWidget>
    static T* named(QWidget* root, const QString& name)
    {
        return root ? root->findChild<T*>(name) : nullptr;
    }

    // Adds a pending purchase of the first dossier without a third party (booking refuses it).
    std::int64_t addPartylessPurchase(const std::string& number)
    {
        return service().withDatabase([&](kvts::Database& db) {
            db.prepare("INSERT INTO documents (company_id, type, direction, number, document_date, status, "
                       "created_at) VALUES (?, 'purchases', 'purchase', ?, '2025-04-02', 'pending', "
                       "'2025-04-02T08:00:00Z');")
                .with(seed().dossiers.at(0).id, number)
                .run();
            // Read inside the same database call as the insert, so no other insert can come
            // between them.
            return db.lastInsertId();
        });
    }

    void shoot(QWidget* widget, const QString& name)
    {
        // Without a picture directory nothing is written, so other tests may call this freely.
        if (shotDir().isEmpty() || !widget)
            return;
        QDir().mkpath(shotDir());
        // Running animations are finished and pending events handled first, so the picture shows
        // the final layout.
        nav->finishAnimations();
        kvtest::drainEvents();
        kvtest::savePicture(widget->grab(), shotDir() + u"/documents-"_s + name + u".png"_s);
    }

    Preferences prefs;
    kvtest::MemorySecretStore vault;
    // Built from the vault and the preferences, so both must be declared above it. Members are
    // destroyed in reverse order, which also makes them outlive it.
    DeviceIdentity device{vault, prefs};
    std::unique_ptr<ApiClient> api;
    kvtest::FakeClock clock;
    std::unique_ptr<QWidget> window;
    // Neither the navigator nor the view below is owned here; both pointers are dead once TearDown
    // has reset the window.
    Navigator* nav = nullptr;
    QWidget* view = nullptr;
    std::unique_ptr<DocumentsState> state;
    std::unique_ptr<DocumentActions> actions;
};

// ---- booking one document ----------------------------------------------------------------------

TEST_F(DocActionsTest, BookingShowsTheEntryOnGreenAndReloads)
{
    start();
    const ImportedDocument pending = listed(books().pendingPurchase);
    const auto outcome = kvtest::run(actions->book(pending));
    ASSERT_TRUE(outcome.done);
    EXPECT_FALSE(outcome.error);
    // The number of the entry is given by the service, so only its form is checked: a word without
    // blanks, then six digits.
    EXPECT_TRUE(QRegularExpression(u"^Document booked: \\S+ \\d{6}$"_s).match(barText()).hasMatch())
        << barText().toStdString();
    EXPECT_EQ(MessageBar::current(view)->colour(), QColor(0x15, 0x80, 0x3D));
    EXPECT_FALSE(state->busyId());
    // The lists are asked again, and the page shows the document booked.
    EXPECT_TRUE(kvtest::runUntil([&] { return listRequests() >= 1 && !state->documentsQuery().loading(); }));
    // Read again from the state after the reload; the copy taken before booking still says
    // pending.
    EXPECT_EQ(listed(pending.id).status, u"booked"_s);
}

TEST_F(DocActionsTest, RefusedBookingSaysWhyAndClearsTheBusyMark)
{
    start();
    const std::int64_t partyless = addPartylessPurchase("NOPARTY-1");
    // The row was added after the list had loaded, so listed would not find it. The id is filled
    // in alone, and the refusal comes from the service.
    ImportedDocument document;
    document.id = partyless;
    bool busySeen = false;
    // The busy mark is set and cleared again while book runs, so it can only be seen by listening
    // to the state's changes. The lambda writes to a local variable, so the connection may not
    // outlast this test.
    const kvtest::ScopedConnection listening = QObject::connect(
        state.get(), &DocumentsState::changed, view, [&] { busySeen = busySeen || state->busyId() == partyless; });
    kvtest::run(actions->book(document));
    EXPECT_TRUE(busySeen);
    EXPECT_EQ(barText(), u"The document has no third party."_s);
    EXPECT_FALSE(state->busyId());
    // Nothing was booked, so the list is not asked for again.
    EXPECT_EQ(listRequests(), 0u);
}

// ---- booking all ---------------------------------------------------------------------------------

TEST_F(DocActionsTest, BookAllWithNothingPendingOnlySaysSo)
{
    // The seed is expected to hold no pending document in this year, so the count comes back as
    // zero.
    start(2031);
    QWidget* button = actions->bookAllButton(view);
    auto* primary = button->findChild<QPushButton*>(u"bookAllButton"_s);
    ASSERT_TRUE(primary);
    QTest::mouseClick(primary, Qt::LeftButton);
    ASSERT_TRUE(kvtest::runUntil([&] { return !barText().isEmpty(); }));
    EXPECT_EQ(barText(), u"No pending document to book."_s);
    EXPECT_EQ(topRouteName(), QString()) << "no dialog";
    EXPECT_FALSE(state->bookingAll());
    // The run has ended by the time the message shows, so the button must be usable again with its
    // normal text.
    EXPECT_TRUE(primary->isEnabled());
    EXPECT_EQ(primary->text(), u"Book all"_s);
    // The count asked for one pending row of the year; then the lists were reloaded.
    ASSERT_TRUE(kvtest::runUntil([&] { return listRequests() >= 2; }));
    // The log was cleared in start, so the first request is the count and the later ones are the
    // reload. One row per page is enough, as only the total matters here.
    const auto count = service().requestsTo(documentsPath()).front();
    EXPECT_EQ(count.queryValue("status"), "pending");
    EXPECT_EQ(count.queryValue("per_page"), "1");
    EXPECT_EQ(count.queryValue("page"), "1");
    EXPECT_EQ(count.queryValue("from"), "2031-01-01");
    EXPECT_EQ(count.queryValue("to"), "2031-12-31");
    EXPECT_TRUE(service().requestsTo(documentsPath() + "/book-all").empty());
}

TEST_F(DocActionsTest, BookAllConfirmsThenListsTheSkippedDocuments)
{
    start();
    // The service refuses to book a purchase without a third party, so exactly one document ends
    // up skipped.
    addPartylessPurchase("NOPARTY-7");
    // Period and search filters of the view do not narrow booking all.
    state->setSearchText(u"nothing matches this"_s);
    // Waits for the reload caused by the search before clearing the log; otherwise that request,
    // which carries "q", could be taken for the count.
    kvtest::runUntil([this] { return api->httpClient()->inFlight() == 0 && !state->documentsQuery().loading(); });
    service().clearRequests();

    // Set when the task ends. The task holds a reference to this variable, so the test waits for
    // it before returning.
    bool done = false;
    launch(
        [&]() -> QCoro::Task<void> {
            co_await actions->bookAll();
            done = true;
        },
        u"test book all"_s);
    auto* confirm = topmost<AlertDialog>();
    ASSERT_TRUE(confirm);
    EXPECT_EQ(topRouteName(), u"bookAllConfirm"_s);
    // The run counts as started while the question is still open, which keeps the button disabled
    // behind the dialog.
    EXPECT_TRUE(state->bookingAll());
    const auto count = service().requestsTo(documentsPath()).front();
    // The search text set above must not reach the count, otherwise the dialog would announce
    // fewer documents than the run books.
    EXPECT_FALSE(count.hasQueryKey("q"));
    EXPECT_FALSE(count.hasQueryKey("direction"));
    EXPECT_FALSE(count.hasQueryKey("type"));
    auto* yes = confirm->findChild<QPushButton*>(u"confirm"_s);
    ASSERT_TRUE(yes);
    QTest::mouseClick(yes, Qt::LeftButton);

    ASSERT_TRUE(kvtest::runUntil([&] { return topRouteName() == u"bookAllResult"_s; }));
    auto* result = topmost<AlertDialog>();
    ASSERT_TRUE(result);
    QStringList rows;
    for (QLabel* row : result->findChildren<QLabel*>(u"skippedRow"_s))
        rows << row->text();
    // The part between the two dots is the third party's name, empty here because the document has
    // none.
    EXPECT_EQ(rows, QStringList{u"NOPARTY-7 ·  · The document has no third party."_s});
    auto* counts = result->findChild<QLabel*>(u"bookAllCounts"_s);
    ASSERT_TRUE(counts);
    // Only the end is compared, because the number booked depends on the seed's pending documents.
    EXPECT_TRUE(counts->text().endsWith(u", 1 skipped."_s)) << counts->text().toStdString();
    QTest::mouseClick(result->findChild<QPushButton*>(u"close"_s), Qt::LeftButton);
    // The task goes on only after the result dialog is closed, so its end is awaited after the
    // click.
    ASSERT_TRUE(kvtest::runUntil([&] { return done; }));
    EXPECT_FALSE(state->bookingAll());
    // One request was the count; the second shows that the lists were reloaded after booking.
    EXPECT_TRUE(kvtest::runUntil([&] { return listRequests() >= 2; }));
}

TEST_F(DocActionsTest, BookAllSendsTheTypeFilterOnly)
{
    const struct {
        const char* filter;
        // An empty value means that the key must be absent from the request, not sent with an
        // empty value. The filter "credit" becomes type=credit-notes without a direction, and
        // "sale" becomes direction=sale without a type.
        std::optional<std::string> type;
        std::optional<std::string> direction;
    } cases[] = {
        {"credit", "credit-notes", std::nullopt},
        {"sale", std::nullopt, "sale"},
    };
    start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        state->setFilter([&](DocumentFilters& f) { f.type = QString::fromLatin1(c.filter); });
        // Changing the filter reloads the list with the same parameters. That request has to be
        // over before the log is cleared, or it would be read as the count.
        kvtest::runUntil([this] { return api->httpClient()->inFlight() == 0 && !state->documentsQuery().loading(); });
        service().clearRequests();
        bool done = false;
        launch(
            [&]() -> QCoro::Task<void> {
                co_await actions->bookAll();
                done = true;
            },
            u"test book all"_s);
        auto* confirm = topmost<AlertDialog>();
        ASSERT_TRUE(confirm);
        QTest::mouseClick(confirm->findChild<QPushButton*>(u"confirm"_s), Qt::LeftButton);
        ASSERT_TRUE(kvtest::runUntil([&] { return topRouteName() == u"bookAllResult"_s; }));
        // Closing the result by popping its route, without its button, must also let the task
        // finish.
        nav->pop();
        ASSERT_TRUE(kvtest::runUntil([&] { return done; }));
        const auto count = service().requestsTo(documentsPath()).front();
        const auto booking = service().requestsTo(documentsPath() + "/book-all");
        ASSERT_EQ(booking.size(), 1u);
        // The count and the booking must carry the same filter, so that the number confirmed is
        // the number worked on.
        for (const auto& request : {count, booking.front()}) {
            EXPECT_EQ(request.queryValue("type"), c.type);
            EXPECT_EQ(request.queryValue("direction"), c.direction);
            EXPECT_EQ(request.hasQueryKey("type"), c.type.has_value());
            EXPECT_EQ(request.hasQueryKey("direction"), c.direction.has_value());
        }
    }
}

// Booking all concerns pending documents only, so the button is enabled without a status filter or
// with "pending", and disabled when the view shows another status.
TEST_F(DocActionsTest, BookAllButtonFollowsTheStatusFilterAndTheRun)
{
    start();
    QWidget* button = actions->bookAllButton(view);
    auto* primary = button->findChild<QPushButton*>(u"bookAllButton"_s);
    ASSERT_TRUE(primary);
    const struct {
        std::optional<QString> status;
        bool enabled;
    } cases[] = {{std::nullopt, true},
                 {u"pending"_s, true},
                 {u"booked"_s, false},
                 {u"ignored"_s, false},
                 {u"to_validate"_s, false}};
    for (const auto& c : cases) {
        state->setFilter([&](DocumentFilters& f) { f.status = c.status; });
        // Read directly after setFilter with no wait: the button follows the state's change at
        // once and does not depend on the list's answer.
        EXPECT_EQ(primary->isEnabled(), c.enabled) << c.status.value_or(u"all"_s).toStdString();
    }
    state->setFilter([&](DocumentFilters& f) { f.status.reset(); });
    // The mark is set by hand, without a run, to check that the button depends on the state alone.
    state->setBookingAll(true);
    EXPECT_FALSE(primary->isEnabled());
    EXPECT_EQ(primary->text(), u"Booking…"_s);
    state->setBookingAll(false);
    EXPECT_TRUE(primary->isEnabled());
}

// ---- setting aside and correcting, in place --------------------------------------------------------

TEST_F(DocActionsTest, IgnoreAndRestoreInPlaceWithoutAskingTheList)
{
    start();
    const ImportedDocument pending = listed(books().pendingPurchase);
    DocumentSheet* sheet = openSheet(pending);
    ASSERT_TRUE(sheet);
    // The steps build on each other: the text in `next` is what the same button shows after the
    // click, and the second step starts from there.
    const struct {
        const char* button;
        const char* status;
        const char* badge;
        const char* next;
    } steps[] = {
        {"Ignore", "ignored", "Ignored", "Restore"},
        {"Restore", "pending", "Pending", "Ignore"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.button);
        // Looked up again in every step, because the sheet rebuilds its content when its document
        // changes and an older pointer may be gone.
        auto* ignore = named<QPushButton>(sheet, u"ignoreButton"_s);
        ASSERT_TRUE(ignore);
        EXPECT_EQ(ignore->text(), QString::fromUtf8(step.button));
        QTest::mouseClick(ignore, Qt::LeftButton);
        ASSERT_TRUE(kvtest::runUntil([&] { return sheet->document().status == QString::fromLatin1(step.status); }));
        // The record can change before the busy mark is cleared. The texts below are read only
        // after both, and after the events that rebuild the sheet.
        kvtest::runUntil([&] { return !state->busyId(); });
        kvtest::drainEvents();
        // The list's own copy has to change along with the sheet, without a new list request.
        EXPECT_EQ(listed(pending.id).status, QString::fromLatin1(step.status));
        auto* badge = named<StatusBadge>(sheet, u"statusBadge"_s);
        ASSERT_TRUE(badge);
        EXPECT_EQ(badge->label(), QString::fromUtf8(step.badge));
        ASSERT_TRUE(named<QPushButton>(sheet, u"ignoreButton"_s));
        EXPECT_EQ(named<QPushButton>(sheet, u"ignoreButton"_s)->text(), QString::fromUtf8(step.next));
    }
    const auto calls = service().requestsTo(documentsPath() + "/" + std::to_string(pending.id) + "/ignore");
    ASSERT_EQ(calls.size(), 2u);
    // The default passed to value is the opposite of what is expected, so a request that leaves
    // out "restore" fails in both directions.
    EXPECT_EQ(calls[0].jsonBody().value("restore", true), false);
    EXPECT_EQ(calls[1].jsonBody().value("restore", false), true);
    EXPECT_EQ(listRequests(), 0u);
}

TEST_F(DocActionsTest, CorrectingALineSwapsItsAccountInPlace)
{
    start();
    ASSERT_FALSE(state->accounts().empty());
    const ImportedDocument pending = listed(books().pendingPurchase);
    ASSERT_FALSE(pending.lines.empty());
    const ImportedDocumentLine line = pending.lines.front();
    ASSERT_TRUE(line.actualAccount);
    Account target;
    // Looks for an account of class 6 other than the one on the line. The loop does not stop at a
    // match, so the last fitting account is used.
    for (const Account& a : state->accounts())
        if (a.id != line.actualAccount->id && a.number.startsWith(u'6'))
            target = a;
    // The id stays 0 when no account fitted, so this checks that the search found one.
    ASSERT_NE(target.id, 0);

    DocumentSheet* sheet = openSheet(pending);
    ASSERT_TRUE(sheet);
    auto* picker = named<AccountPicker>(sheet, u"accountPicker"_s);
    ASSERT_TRUE(picker);
    // The key is copied as text, since the picker itself may be replaced by the correction. A
    // different key afterwards shows that the field was built anew for the new account.
    const QString keyBefore = picker->property("kvKey").toString();
    EXPECT_FALSE(named(sheet, u"correctedMark"_s));
    picker->field()->setText(target.number);
    picker->openOptions();
    ASSERT_TRUE(picker->panel());
    // The position depends on what the typed number matches, so the option is found by its id.
    int index = -1;
    for (std::size_t i = 0; i < picker->panel()->options().size(); ++i)
        if (picker->panel()->options()[i].id == target.id)
            index = int(i);
    ASSERT_GE(index, 0);
    picker->choose(index);

    // choose only starts the correction; the new account shows in the sheet after the service has
    // answered.
    ASSERT_TRUE(kvtest::runUntil([&] {
        const auto& shown = sheet->document().lines.front().actualAccount;
        return shown && shown->id == target.id;
    }));
    kvtest::drainEvents();
    EXPECT_EQ(listed(pending.id).lines.front().actualAccount->id, target.id);
    EXPECT_TRUE(sheet->document().lines.front().correctedAt);
    auto* fresh = named<AccountPicker>(sheet, u"accountPicker"_s);
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh->property("kvKey").toString(), keyBefore);
    // The field shows the number, two blanks and more text, so the part before the first pair of
    // blanks is the number.
    EXPECT_EQ(fresh->field()->text().section(u"  "_s, 0, 0), target.number);
    EXPECT_TRUE(named(sheet, u"correctedMark"_s));
    // No busy mark, no message, no reload.
    EXPECT_EQ(barText(), QString());
    EXPECT_EQ(listRequests(), 0u);
    const auto patch =
        service().requestsTo(documentsPath() + "/" + std::to_string(pending.id) + "/lines/" + std::to_string(line.id));
    ASSERT_EQ(patch.size(), 1u);
    // The default of 0 cannot equal the target, whose id was checked above, so a missing
    // "account_id" fails here.
    EXPECT_EQ(patch.front().jsonBody().value("account_id", std::int64_t(0)), target.id);
}

// ---- the sheet and the editor's door ----------------------------------------------------------------

TEST_F(DocActionsTest, MergedDocumentOpensItsSheetInsteadOfTheEditor)
{
    start();
    ImportedDocument merged = listed(books().pendingPurchase);
    // Only this copy is marked as merged. The service still has the document as pending, so what
    // opens is decided from the record passed in.
    merged.status = u"merged"_s;
    merged.mergedIntoDocumentId = 5;
    launch(actions->openEditor(merged), u"test editor"_s);
    DocumentSheet* sheet = topmost<DocumentSheet>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(topRouteName(), u"documentSheet"_s);
    EXPECT_TRUE(named(sheet, u"mergedInto"_s));
    // A merged document shows where it went instead of a list of possible duplicates.
    EXPECT_FALSE(named(sheet, u"duplicatesSection"_s));
    auto* book = named<QPushButton>(sheet, u"bookButton"_s);
    ASSERT_TRUE(book);
    // Booking is blocked for a merged document, while the other button is still there with its
    // usual text.
    EXPECT_FALSE(book->isEnabled());
    ASSERT_TRUE(named<QPushButton>(sheet, u"ignoreButton"_s));
    EXPECT_EQ(named<QPushButton>(sheet, u"ignoreButton"_s)->text(), u"Ignore"_s);
    nav->pop();
    // The sheet must be gone before the editor opens, or the route found on top could still be the
    // sheet.
    kvtest::runUntil([&] { return nav->depth() == 1; });

    // Any other document goes to the editor.
    launch(actions->openEditor(listed(books().pendingPurchase)), u"test editor"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return topRouteName() == doors::kDocumentEditor.toString(); }));
}

// The sheet keeps its own copy of the record and changes it only when replaceDocument brings one
// with the same id. Three changes are tried in turn: another document, a reload of the list, and a
// fresh copy of this one.
TEST_F(DocActionsTest, SheetFollowsOnlyFreshCopiesOfItsOwnDocument)
{
    start();
    const ImportedDocument pending = listed(books().pendingPurchase);
    DocumentSheet* sheet = openSheet(pending);
    ASSERT_TRUE(sheet);
    auto* title = named(sheet, u"sheetTitle"_s);
    ASSERT_TRUE(title);

    // Another document swapped in: nothing changes here.
    ImportedDocument other = listed(books().creditNote);
    other.status = u"ignored"_s;
    state->replaceDocument(other);
    kvtest::drainEvents();
    EXPECT_EQ(sheet->document().status, u"pending"_s);

    // A reloaded page (the service booked it meanwhile) does not replace the shown record...
    service().withDatabase([&](kvts::Database& db) {
        db.prepare("UPDATE documents SET status = 'booked' WHERE id = ?;").with(pending.id).run();
    });
    state->reload();
    // The list already shows the document as booked here, so the check after it compares the sheet
    // with a list that has really moved on.
    ASSERT_TRUE(kvtest::runUntil([&] { return listed(pending.id).status == u"booked"_s; }));
    kvtest::drainEvents();
    EXPECT_EQ(sheet->document().status, u"pending"_s);

    // ...a fresh copy of the same document does, and the sheet is rebuilt from it.
    ImportedDocument fresh = pending;
    fresh.status = u"booked"_s;
    state->replaceDocument(fresh);
    ASSERT_TRUE(kvtest::runUntil([&] { return sheet->document().status == u"booked"_s; }));
    kvtest::drainEvents();
    EXPECT_EQ(named<StatusBadge>(sheet, u"statusBadge"_s)->label(), u"Booked"_s);
    // A booked document can no longer be changed: the button for setting it aside and the account
    // field are gone, and the account is shown as plain text instead.
    EXPECT_FALSE(named(sheet, u"ignoreButton"_s));
    EXPECT_FALSE(named(sheet, u"accountPicker"_s));
    EXPECT_TRUE(named(sheet, u"lineAccount"_s));
}

TEST_F(DocActionsTest, SheetKeepsAHalfTypedAccountAcrossARefresh)
{
    start();
    DocumentSheet* sheet = openSheet(listed(books().pendingPurchase));
    ASSERT_TRUE(sheet);
    // A QPointer becomes null when its widget is destroyed, so it tells whether the sheet kept
    // this very field or built a new one.
    QPointer<AccountPicker> picker = named<AccountPicker>(sheet, u"accountPicker"_s);
    ASSERT_TRUE(picker);
    picker->field()->setText(u"61"_s);
    state->reload();
    // Both conditions are needed: the reload must have been sent, and its answer must be in.
    ASSERT_TRUE(kvtest::runUntil([&] { return listRequests() >= 1 && !state->documentsQuery().loading(); }));
    kvtest::drainEvents();
    // The same field with the same text shows that the reload did not rebuild the sheet under the
    // user's typing.
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->field()->text(), u"61"_s);
    // A busy mark on this document does rebuild it.
    state->setBusyId(listed(books().pendingPurchase).id);
    // The rebuild destroys the field, and the half-typed text with it.
    ASSERT_TRUE(kvtest::runUntil([&] { return picker.isNull(); }));
    state->setBusyId(std::nullopt);
}

TEST_F(DocActionsTest, LinkChipSearchesForItsNumberAndKeepsTheSheet)
{
    start();
    ImportedDocument document = listed(books().pendingPurchase);
    DocumentLink withNumber;
    withNumber.relation = u"credit_note"_s;
    withNumber.number = u"NC-9"_s;
    DocumentLink without;
    without.relation = u"parent"_s;
    // One link has a number to search for and the other does not; only the first can be pressed.
    document.links = {withNumber, without};
    DocumentSheet* sheet = openSheet(document);
    ASSERT_TRUE(sheet);
    const QList<DetailsChip*> chips = sheet->findChildren<DetailsChip*>(u"linkChip"_s);
    ASSERT_EQ(chips.size(), 2);
    EXPECT_TRUE(chips[0]->isPressable());
    EXPECT_FALSE(chips[1]->isPressable());
    // The chip without a number is clicked first, while the search is still empty, so any effect
    // would show in the next check.
    QTest::mouseClick(chips[1], Qt::LeftButton);
    kvtest::drainEvents();
    EXPECT_EQ(state->searchText(), QString());
    QTest::mouseClick(chips[0], Qt::LeftButton);
    // The search text changes with the click itself. The request for the list follows later and is
    // waited for below.
    EXPECT_EQ(state->searchText(), u"NC-9"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return listRequests() >= 1; }));
    EXPECT_EQ(service().requestsTo(documentsPath()).back().queryValue("q"), "NC-9");
    EXPECT_EQ(topRouteName(), u"documentSheet"_s);
}

TEST_F(DocActionsTest, FileChipsPreviewPdfsAndHandOtherFilesToTheSystem)
{
    start();
    kvtest::RecordingDesktop desktop;
    // File links go through this shared saver, so the recording desktop is put in its place to
    // catch them instead of opening anything.
    FileSaver::instance().setSystem(&desktop);
    ImportedDocument document = listed(books().pendingPurchase);
    // The first file has an address and is not a PDF, so it is handed to the desktop. The second
    // has no address, so its chip cannot be pressed.
    document.files = {DocumentFile::fromJson(Json::parse(R"({"kind": "xml", "name": "invoice.xml",
                                                             "file_url": "https://files.test/i.xml"})")),
                      DocumentFile::fromJson(Json::parse(R"({"kind": "attachment", "name": "no-address.png"})"))};
    DocumentSheet* sheet = openSheet(document);
    ASSERT_TRUE(sheet);
    const QList<DetailsChip*> chips = sheet->findChildren<DetailsChip*>(u"fileChip"_s);
    ASSERT_EQ(chips.size(), 2);
    EXPECT_FALSE(chips[1]->isPressable());

    // The desktop opens it: nothing to say.
    QTest::mouseClick(chips[0], Qt::LeftButton);
    EXPECT_EQ(desktop.opened, QStringList{u"https://files.test/i.xml"_s});
    EXPECT_EQ(barText(), QString());
    // It cannot: the address is on the clipboard and the bar says so.
    desktop.urlsOpen = false;
    QTest::mouseClick(chips[0], Qt::LeftButton);
    EXPECT_EQ(desktop.clipboard, u"https://files.test/i.xml"_s);
    EXPECT_EQ(barText(), u"The link could not be opened; it was copied: https://files.test/i.xml"_s);
    // An inert chip hands nothing over.
    QTest::mouseClick(chips[1], Qt::LeftButton);
    // The desktop notes the attempt that failed as well: two clicks on the first chip give two
    // entries, and the click on the inert chip adds none.
    EXPECT_EQ(desktop.opened.size(), 2);
    // The desktop is a local object, so it is taken out of the shared saver before it goes out of
    // scope.
    FileSaver::instance().setSystem(nullptr);
}

TEST_F(DocActionsTest, BusyDocumentShowsItsRunningActionAndBlocksBoth)
{
    start();
    const ImportedDocument pending = listed(books().pendingPurchase);
    DocumentSheet* sheet = openSheet(pending);
    ASSERT_TRUE(sheet);
    // The service holds its answer until the test lets it go.
    service().addDelay(documentsPath() + "/" + std::to_string(pending.id) + "/book", std::chrono::minutes(1), 1);
    // The answer is held back, so the busy state lasts long enough to be looked at.
    QTest::mouseClick(named<QPushButton>(sheet, u"bookButton"_s), Qt::LeftButton);
    ASSERT_TRUE(kvtest::runUntil([&] { return state->busyId() == pending.id && sheet->findChild<ProgressRing*>(); }));
    // Both buttons are blocked although only booking runs, so the document cannot be set aside in
    // the middle of it.
    EXPECT_FALSE(named<QPushButton>(sheet, u"bookButton"_s)->isEnabled());
    EXPECT_FALSE(named<QPushButton>(sheet, u"ignoreButton"_s)->isEnabled());
    EXPECT_EQ(actions->runningAction(pending.id), u"book"_s);
    const std::string bookPath = documentsPath() + "/" + std::to_string(pending.id) + "/book";
    // The busy mark appears before the request arrives. Delays are released only once the service
    // has the request, since there would be nothing to let go earlier.
    ASSERT_TRUE(kvtest::runUntil([&] { return service().requestsTo(bookPath).size() == 1; }));
    service().releaseDelays();
    ASSERT_TRUE(kvtest::runUntil([&] { return !state->busyId(); }));
    EXPECT_TRUE(barText().startsWith(u"Document booked: "_s));
    // The ring disappears when the sheet is rebuilt, which can come after the busy mark is
    // cleared.
    ASSERT_TRUE(kvtest::runUntil([&] { return !sheet->findChild<ProgressRing*>(); }));
    EXPECT_FALSE(actions->runningAction(pending.id));
}

TEST_F(DocActionsTest, SheetTakesTheWholeNarrowWindow)
{
    start();
    const ImportedDocument pending = listed(books().pendingPurchase);
    // The sheet changes its form below a width of 720: at 719 it fills the window, and at 1400 it
    // has its full fixed size.
    for (const int width : {1400, 719}) {
        SCOPED_TRACE(width);
        window->resize(width, 900);
        kvtest::drainEvents();
        DocumentSheet* sheet = openSheet(pending);
        ASSERT_TRUE(sheet);
        kvtest::drainEvents();
        if (width < 720) {
            EXPECT_TRUE(sheet->fillsWindow());
            EXPECT_EQ(sheet->width(), nav->width());
        } else {
            EXPECT_FALSE(sheet->fillsWindow());
            EXPECT_EQ(sheet->width(), DocumentSheet::kMaxWidth);
            EXPECT_EQ(sheet->height(), DocumentSheet::kMaxHeight);
        }
        // The footer's buttons wrap inside the sheet rather than widen it.
        auto* book = named<QPushButton>(sheet, u"bookButton"_s);
        ASSERT_TRUE(book);
        // Maps the right edge of the button to the sheet's coordinates; a larger value than the
        // sheet's width would mean that the button sticks out.
        EXPECT_LE(book->mapTo(sheet, QPoint(book->width(), 0)).x(), sheet->width());
        nav->pop();
        kvtest::runUntil([&] { return nav->depth() == 1; });
    }
}

// ---- pictures --------------------------------------------------------------------------------------

TEST_F(DocActionsTest, Pictures)
{
    // Skipped before start, so no data is loaded for pictures that nobody asked for.
    if (shotDir().isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    start();
    ImportedDocument document = listed(books().pendingPurchase);
    // A line with a recorded account number but no account set, to show how the details present an
    // account that is not in the chart.
    ImportedDocumentLine missing;
    missing.id = 999;
    missing.description = u"Shipping costs, not yet in the chart"_s;
    missing.quantity = 1;
    missing.unitPrice = 12.5;
    missing.taxRate = 21;
    missing.amountNet = 12.5;
    missing.recordedAccountNumber = u"612999"_s;
    document.lines.push_back(missing);
    document.files = {DocumentFile::fromJson(Json::parse(
                          R"({"kind": "main", "name": "INV-05100.pdf", "mime": "application/pdf", "size": 48213,
                              "file_url": "https://files.test/a.pdf"})")),
                      DocumentFile::fromJson(Json::parse(
                          R"({"kind": "attachment", "name": "delivery-note.jpg", "mime": "image/jpeg",
                              "size": 1200000, "file_url": "https://files.test/b.jpg"})"))};
    document.links = {DocumentLink::fromJson(Json::parse(R"({"relation": "credit_note", "number": "NC-2025-0001",
                                                             "amount_ttc": -121})")),
                      DocumentLink::fromJson(Json::parse(R"({"relation": "parent"})"))};
    // The warning, the accountant's note, the links and the files are set on the local copy only,
    // so that one picture shows every part of the details at once.
    document.thirdPartyWarning = ThirdPartyWarning{u"source_deleted"_s, QDateTime(QDate(2025, 3, 2), QTime(9, 0))};
    document.accountantTrace = {u"Checked by the accountant on 3 March"_s};
    document.pdfUrl = u"https://files.test/a.pdf"_s;
    document.xmlUrl = u"https://files.test/a.xml"_s;

    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        // The panel alone, as under an unfolded row.
        QWidget host;
        // The host is a window of its own and takes no background from the navigator's window, so
        // it is painted with the current palette.
        paintAsScreen(host, ThemeHub::instance().palette());
        host.resize(1100, 10);
        auto* column = new QVBoxLayout(&host);
        column->setContentsMargins(16, 16, 16, 16);
        column->addWidget(actions->details(document, &host));
        // The height of 10 above was provisional; the needed height is known only once the details
        // are in the layout.
        host.resize(1100, host.sizeHint().height());
        host.show();
        kvtest::drainEvents();
        shoot(&host, u"details-"_s + theme);
        host.hide();

        DocumentSheet* sheet = openSheet(document);
        ASSERT_TRUE(sheet);
        shoot(window.get(), u"sheet-"_s + theme);
        nav->pop();
        kvtest::runUntil([&] { return nav->depth() == 1; });

        // The width of 719 makes the sheet fill the window. It is set back to 1400 below, before
        // the result dialog and the next theme.
        window->resize(719, 900);
        ASSERT_TRUE(openSheet(document));
        shoot(window.get(), u"sheet-narrow-"_s + theme);
        nav->pop();
        kvtest::runUntil([&] { return nav->depth() == 1; });
        window->resize(1400, 900);

        BookAllResult result;
        result.booked = 14;
        result.skipped = 12;
        // Mixes full and incomplete rows: numbers are missing for i = 3, 7 and 11 and third
        // parties for i = 0, 3, 6 and 9, so row 3 lacks both. Twelve rows also give the dialog a
        // long list to lay out.
        for (int i = 0; i < 12; ++i)
            result.skippedDocuments.push_back(SkippedDocument::fromJson(
                Json{{"id", 300 + i},
                     {"number", i % 4 == 3 ? Json(nullptr) : Json("F-2025-0" + std::to_string(40 + i))},
                     {"third_party", i % 3 == 0 ? Json(nullptr) : Json("Supplier " + std::to_string(i))},
                     {"reason", i % 2 ? "A line has no account." : "The document has no third party."}}));
        launch(showBookAllResult(nav, result), u"test result"_s);
        ASSERT_TRUE(topmost<AlertDialog>());
        shoot(window.get(), u"book-all-result-"_s + theme);
        nav->pop();
        kvtest::runUntil([&] { return nav->depth() == 1; });
    }
    // The theme is shared by the whole program, so the first one is put back after the loop has
    // ended on the other.
    useTheme(u"papier"_s);
}

} // namespace
