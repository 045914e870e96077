// The imports waiting for validation in the documents tab, against the test service: rows and
// grid with their selection, one review opened at a time, what a review's outcome tells the
// tab's upload rows and reloads, and the banner of a dossier without a reading engine. The
// review itself is a stand-in door here; its own tests live with the imports feature.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "features/documents/logic/import_review_entry.h"
#include "features/documents/logic/import_uploads_entry.h"
#include "features/documents/logic/imports_to_validate.h"
#include "features/documents/ui/documents_view.h"
#include "kit/grid/data_grid.h"
#include "kit/navigation/navigator.h"
#include "kit/selection/selection_check.h"
#include "l10n/app_locale.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "shell/feature_registry.h"
#include "support/keyboard_place.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "util/app_preferences.h"
#include "util/doc_selection.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// What the stand-in review saw and answers.
struct ReviewDoor {
    // Ids in the order their reviews were opened. Tests wait for this to stop being empty to know
    // that a click went all the way to the review.
    std::vector<std::int64_t> opened;
    std::optional<ImportReviewOutcome> answer;
};
ReviewDoor& reviewDoor()
{
    static ReviewDoor door;
    return door;
}

// Has the shape ImportReview expects. With no co_await inside, it notes the id and answers in one
// go, so the review never stays open waiting for the user.
QCoro::Task<std::optional<ImportReviewOutcome>> standInReview(QObject*, ApiClient&, ImportReview::Args args)
{
    reviewDoor().opened.push_back(args.imp.id);
    co_return reviewDoor().answer;
}

// What the tab told its upload rows.
struct UploadCalls {
    // Both lists are filled by the callbacks that open() hands to the view, in call order, so a
    // double call shows up as a second entry.
    std::vector<std::int64_t> forgotten;
    // Only the id of the replacing import is kept; its status and other fields are not compared.
    std::vector<std::int64_t> replaced;
};

class PendingImportsTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        // Language, theme and grid mode are shared by the whole process, so each test sets its own
        // start values instead of inheriting those of the test before.
        AppLocale::instance().code.set(u"en"_s);
        useTheme(u"papier"_s);
        setGridMode(false);
        reviewDoor() = {};
        features.provide(ImportReview{standInReview});
        api =
            std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity, adminToken());
        nav = kvtest::showNavigatorWindow(window, QSize(1400, 900));
        FeatureRegistry::attach(window.get(), &features);
    }
    // The window goes first, while the client, the registry and the upload lists that its views
    // refer to still exist. The events left over then run before the fixture's members are
    // destroyed.
    void TearDown() override
    {
        window.reset();
        kvtest::drainEvents();
        // The preference outlives the fixture, so a test that turned the grid on must not leave it
        // on for the next one.
        setGridMode(false);
    }

    // Starts from a copy of the current state and sets it back whole, so the other preferences
    // keep their values.
    static void setGridMode(bool on)
    {
        AppPreferencesState s = AppPreferences::instance().current();
        s.gridMode = on;
        AppPreferences::instance().state.set(s);
    }

    QString inbox() const { return QString::fromStdString(seed().inbox.token); }

    // The documents tab of `token` on its imports to validate, with every answer in.
    DocumentsView* open(const QString& token, std::function<void(const QString&)> onSelectTab = {},
                        ImportUploadsEntry uploadsEntry = {})
    {
        Company company;
        company.publicToken = token;
        company.code = u"D0"_s;
        // The year runs from 2000-01-01 to 2099-12-31, so a seeded document dated between the two
        // falls inside it whatever day the tests run.
        FiscalYear year;
        year.code = u"ALL"_s;
        year.startsOn = QDateTime(QDate(2000, 1, 1), QTime(0, 0));
        year.endsOn = QDateTime(QDate(2099, 12, 31), QTime(0, 0));
        // The view takes the client by reference, so the client must outlive it. Tests use the
        // returned pointer and never delete it.
        auto* view = new DocumentsView(*api, company, year, std::move(onSelectTab), {}, std::move(uploadsEntry));
        nav->open(RouteKind::page, view, {});
        // Skips the page transition, so clicks and pictures meet the page at its final place.
        nav->finishAnimations();
        // The filter is set before settle(), so the answers waited for include those of the list
        // to validate and visibleImports() is ready when the test gets the view.
        view->state().setFilter([](DocumentFilters& f) { f.status = u"to_validate"_s; });
        DocumentsState::UploadRows rows;
        // The callbacks write through the fixture, not to a copy of the lists. A test can
        // therefore assign a fresh UploadCalls between two steps and the same view goes on
        // reporting into it.
        rows.forget = [this](std::int64_t id) { uploads.forgotten.push_back(id); };
        rows.replace = [this](const DocumentImport& imp) { uploads.replaced.push_back(imp.id); };
        view->state().setUploadRows(std::move(rows));
        settle(view);
        return view;
    }

    // Waits until the view has its answers: no request in flight, the pending query done loading
    // and the engines known. Checking the requests alone could pass before the view has taken in
    // the last answer.
    void settle(DocumentsView* view)
    {
        EXPECT_TRUE(kvtest::runUntil([&] {
            return api->httpClient()->inFlight() == 0 && !view->state().pendingQuery().loading()
                   && view->state().engines().has_value();
        }));
        kvtest::drainEvents();
        // The events just drained may have started further requests, for instance after an
        // outcome, so the requests are waited for once more and their answers delivered too.
        kvtest::runUntil([&] { return api->httpClient()->inFlight() == 0; });
        kvtest::drainEvents();
    }

    // The id of the shown import of that file.
    std::int64_t idOf(DocumentsView* view, const QString& file) const
    {
        for (const DocumentImport& imp : view->state().visibleImports())
            if (imp.originalName == file)
                return imp.id;
        // No import has this id, so callers can test the result as a boolean to see whether the
        // file is listed.
        return 0;
    }

    // Looks the row up by its object name at each call, so after a reload the caller gets the row
    // that stands now. Gives null when the import has no row, as on a list that does not hold it.
    QWidget* row(DocumentsView* view, std::int64_t id) const
    {
        return view->findChild<QWidget*>(u"pendingImport-"_s + QString::number(id));
    }

    // Meant to be read before and after an action: what counts is whether the number grew, not its
    // value, since opening the tab may already have loaded the parties.
    std::size_t thirdPartyLoads()
    {
        return service().requestsTo("/v1/companies/" + seed().inbox.token + "/third-parties").size();
    }

    // Order matters here: the identity is built from the store and the preferences, so both must
    // be declared above it.
    kv::Preferences prefs;
    kvtest::MemorySecretStore store;
    DeviceIdentity identity{store, prefs};
    std::unique_ptr<ApiClient> api;
    FeatureRegistry features;
    // Declared after the client and the registry, so it is destroyed before them even if TearDown
    // has not emptied it.
    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;
    UploadCalls uploads;
};

TEST_F(PendingImportsTest, RowsSelectWithModifiersAndOpenTheirReviewOnAPlainClick)
{
    DocumentsView* view = open(inbox());
    const std::int64_t office = idOf(view, u"office-plus-2025-118.pdf"_s);
    const std::int64_t gilson = idOf(view, u"facture-gilson-novembre.pdf"_s);
    const std::int64_t copy = idOf(view, u"facture-quincaillerie-0412-copie.pdf"_s);
    // An id of 0 means the file was not found. Stopping here keeps the null rows that would follow
    // from being dereferenced below.
    ASSERT_TRUE(office && gilson && copy) << "the inbox's imports are not seeded";
    const std::size_t shown = view->state().visibleImports().size();
    ASSERT_GE(shown, 8u);
    // Every shown import is a key of the selection, so "select all" reaches them.
    EXPECT_EQ(view->state().selection().visibleKeys().size(), shown);

    // A blocking duplicate carries its badge; an import pending validation none.
    EXPECT_NE(row(view, copy)->findChild<QWidget*>(u"pendingDuplicate"_s), nullptr);
    EXPECT_EQ(row(view, office)->findChild<QWidget*>(u"pendingDuplicate"_s), nullptr);

    // Ctrl-click toggles, Shift-click takes the range; neither opens a review.
    QTest::mouseClick(row(view, office), Qt::LeftButton, Qt::ControlModifier, QPoint(300, 10));
    kvtest::drainEvents();
    EXPECT_EQ(view->state().selection().selectedKeys(), QStringList{pendingimports::importKey(office)});
    // The Ctrl-click left the office row as the start of the range, so this one selects from there
    // to the gilson row. How many rows lie between depends on the list's order, hence a count of
    // at least two rather than an exact one.
    QTest::mouseClick(row(view, gilson), Qt::LeftButton, Qt::ShiftModifier, QPoint(300, 10));
    kvtest::drainEvents();
    EXPECT_GE(view->state().selection().count(), 2);
    EXPECT_TRUE(view->state().selection().contains(pendingimports::importKey(gilson)));
    EXPECT_TRUE(reviewDoor().opened.empty()) << "a selecting click opened a review";

    // The row's box toggles it off again; once nothing is selected a plain click opens.
    view->state().selection().clear();
    kvtest::drainEvents();
    auto* check = row(view, office)->findChild<SelectionCheck*>();
    ASSERT_NE(check, nullptr);
    // The selection was emptied just above, so this one click on the box ticks it. No modifier is
    // needed: the box selects where a plain click on the row would open.
    QTest::mouseClick(check, Qt::LeftButton, {}, check->rect().center());
    kvtest::drainEvents();
    EXPECT_TRUE(check->ticked());
    view->state().selection().clear();
    kvtest::drainEvents();
    QTest::mouseClick(row(view, office), Qt::LeftButton, {}, QPoint(300, 10));
    // The opening is not immediate, because a fresh copy of the import is fetched first; the test
    // has to let the event loop run until the review is reached.
    ASSERT_TRUE(kvtest::runUntil([] { return !reviewDoor().opened.empty(); }));
    EXPECT_EQ(reviewDoor().opened, std::vector<std::int64_t>{office});
}

TEST_F(PendingImportsTest, TheFileColumnLinesUpWhateverTheBadgesOfEachRow)
{
    DocumentsView* view = open(inbox());
    // One row with a duplicate badge, one with none: their trailing parts differ in width.
    const QString withBadge = u"facture-quincaillerie-0412-copie.pdf"_s;
    const QString without = u"office-plus-2025-118.pdf"_s;
    QWidget* card = view->findChild<QWidget*>(u"importsToValidateCard"_s);
    ASSERT_NE(card, nullptr);
    // Finds the file's label by its text or its tooltip, so a name drawn shortened is still found
    // when the tooltip holds it in full. The position is taken relative to the card, which gives
    // both rows the same origin.
    const auto fileLabelLeft = [&](const QString& file) {
        QWidget* line = row(view, idOf(view, file));
        for (QLabel* label : line->findChildren<QLabel*>())
            if (label->toolTip() == file || label->text() == file)
                return label->mapTo(card, QPoint(0, 0)).x();
        return -1;
    };
    // Makes sure the two rows really differ; without the badge the comparison below would prove
    // nothing.
    ASSERT_NE(row(view, idOf(view, withBadge))->findChild<QWidget*>(u"pendingDuplicate"_s), nullptr);
    const int left = fileLabelLeft(without);
    // Two labels that were not found would both give -1 and compare equal, so a missing label must
    // stop the test here.
    ASSERT_GE(left, 0);
    EXPECT_EQ(fileLabelLeft(withBadge), left);
}

TEST_F(PendingImportsTest, TwoQuickPressesOpenOneReview)
{
    DocumentsView* view = open(inbox());
    const std::int64_t office = idOf(view, u"office-plus-2025-118.pdf"_s);
    auto* button = row(view, office)->findChild<QPushButton*>(u"openImport"_s);
    ASSERT_NE(button, nullptr);
    // The second press comes while the fresh copy of the import is still on its way.
    QTest::mouseClick(button, Qt::LeftButton);
    // No event has been processed since the press, so the button must already be off when the
    // click handler returns, not once the answer arrives.
    EXPECT_FALSE(button->isEnabled()) << "the button stays pressable while the review opens";
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(kvtest::runUntil([] { return !reviewDoor().opened.empty(); }));
    // Lets everything finish before counting, so a second review that opened late would be counted
    // as well.
    settle(view);
    EXPECT_EQ(reviewDoor().opened.size(), 1u);
    // Once the review is open the row's button is back, with its label.
    EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(button->text().isEmpty());
}

// A row's review button, pressed from the keyboard, is off while the review opens: the keyboard
// is back on it once the review stands, rather than on the next row's button.
TEST_F(PendingImportsTest, TheReviewButtonKeepsTheKeyboardWhileTheReviewOpens)
{
    DocumentsView* view = open(inbox());
    const std::int64_t office = idOf(view, u"office-plus-2025-118.pdf"_s);
    auto* button = row(view, office)->findChild<QPushButton*>(u"openImport"_s);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(kvtest::pressFromKeyboard(button));
    // Both conditions are needed: the review is reached first, and the button comes back on only
    // afterwards. Focus is worth checking only once it can take the keyboard again.
    ASSERT_TRUE(kvtest::runUntil([&] { return !reviewDoor().opened.empty() && button->isEnabled(); }));
    settle(view);
    EXPECT_EQ(QApplication::focusWidget(), button) << "the keyboard went to " << kvtest::keyboardPlace();
}

// What each outcome tells the upload rows, and whether the third parties load again.
TEST_F(PendingImportsTest, OutcomesReachTheUploadRowsAndValidationsReloadTheParties)
{
    // One row of the table: what the review answers and what the tab must do with it. An empty
    // outcome function stands for a review closed without a result.
    struct Case {
        const char* name;
        std::function<ImportReviewOutcome(std::int64_t id, std::int64_t other)> outcome;
        std::vector<std::int64_t> forgotten; // 0 stands for the reviewed import, 1 for the other one
        std::vector<std::int64_t> replaced;
        bool partiesReload;
    };
    // The status is the same for the saved and the validated cases, because only the id reaches
    // the lists that are compared.
    const auto importWithId = [](std::int64_t id) {
        DocumentImport imp;
        imp.id = id;
        imp.status = u"validated"_s;
        return imp;
    };
    const std::vector<Case> cases{
        {"closed", {}, {}, {}, false},
        {"deleted",
         [](std::int64_t, std::int64_t) {
             ImportReviewOutcome o;
             o.deleted = true;
             return o;
         },
         {0},
         {},
         false},
        {"saved",
         [&](std::int64_t id, std::int64_t) {
             ImportReviewOutcome o;
             o.saved = importWithId(id);
             return o;
         },
         {},
         {0},
         false},
        {"validated",
         [&](std::int64_t id, std::int64_t) {
             ImportReviewOutcome o;
             o.validated = ImportValidationResult{importWithId(id), std::nullopt, {}};
             return o;
         },
         {},
         {0},
         true},
        // The result names another import: the row is refreshed from the service instead.
        {"validated as another import",
         [&](std::int64_t, std::int64_t other) {
             // The review is opened on the office import while its result carries the gilson one.
             // The upload row to replace is still the office row, so the expected list is {0} and
             // not {1}.
             ImportReviewOutcome o;
             o.validated = ImportValidationResult{importWithId(other), std::nullopt, {}};
             return o;
         },
         {},
         {0},
         true},
    };
    DocumentsView* view = open(inbox());
    const std::int64_t office = idOf(view, u"office-plus-2025-118.pdf"_s);
    const std::int64_t other = idOf(view, u"facture-gilson-novembre.pdf"_s);
    // Turns the marks of the table into real ids, for example {0} into {office}. The table is
    // written before the list has loaded, when the ids are not known yet.
    const auto ids = [&](const std::vector<std::int64_t>& marks) {
        std::vector<std::int64_t> out;
        for (std::int64_t m : marks)
            out.push_back(m == 0 ? office : other);
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases run on the same view, so what the previous one recorded and answered is wiped
        // first; otherwise the wait for an opened review would end at once.
        uploads = {};
        reviewDoor() = {};
        if (c.outcome)
            reviewDoor().answer = c.outcome(office, other);
        // Counted anew for each case, since the reloads of the earlier ones are already in the
        // service's record.
        const std::size_t partiesBefore = thirdPartyLoads();
        const std::size_t listsBefore =
            service().requestsTo("/v1/companies/" + seed().inbox.token + "/document-imports").size();
        QPushButton* button = row(view, office)->findChild<QPushButton*>(u"openImport"_s);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(kvtest::runUntil([] { return !reviewDoor().opened.empty(); }));
        settle(view);
        EXPECT_EQ(uploads.forgotten, ids(c.forgotten));
        EXPECT_EQ(uploads.replaced, ids(c.replaced));
        // Compares in both directions: a reload that should not happen fails the case just as a
        // missing one does.
        EXPECT_EQ(thirdPartyLoads() > partiesBefore, c.partiesReload);
        const std::size_t listsAfter =
            service().requestsTo("/v1/companies/" + seed().inbox.token + "/document-imports").size();
        // Closed without a result, nothing reloads; any outcome reruns the list.
        EXPECT_EQ(listsAfter > listsBefore, bool(c.outcome));
    }
}

// Uploads that only keep the tab's opener, as the panel would use it.
class OpenerUploads : public ImportUploads {
public:
    using ImportUploads::ImportUploads;
    void addFiles(const QStringList&) override {}
    // Completes at once with no file, like a picker closed without a choice.
    QCoro::Task<QStringList> pickFiles() override { co_return QStringList(); }
    void forget(std::int64_t) override {}
    void replace(const DocumentImport&) override {}
    // Makes the inherited opener readable, so the test can call it the way a row of the panel
    // would.
    const Opener& opener() const { return m_opener; }
};

TEST_F(PendingImportsTest, ThePanelsRowsOpenTheirReviewThroughTheTabAndItsOutcomeReloadsTheDocuments)
{
    OpenerUploads* uploadsMade = nullptr;
    // Runs when the tab asks for its uploads. It keeps a pointer to the object it makes, so the
    // test can later reach the opener the tab has given it.
    ImportUploadsEntry madeHere{[&](ApiClient&, const Company&, QWidget* view, QWidget*) -> ImportUploads* {
        uploadsMade = new OpenerUploads(view);
        return uploadsMade;
    }};
    DocumentsView* view = open(inbox(), {}, madeHere);
    ASSERT_NE(uploadsMade, nullptr);
    ASSERT_TRUE(uploadsMade->opener()) << "the tab gave the panel no way to open its rows";

    // An import the list does not show yet, as a row of the panel holds it.
    DocumentImport fresh;
    fresh.id = idOf(view, u"office-plus-2025-118.pdf"_s);
    fresh.status = u"ready"_s;
    ImportReviewOutcome validated;
    // Copied from the import being opened, so the result names the same id and takes the plain
    // validated path, not that of another import.
    DocumentImport done = fresh;
    done.status = u"validated"_s;
    validated.validated = ImportValidationResult{done, std::nullopt, {}};
    reviewDoor().answer = validated;
    const auto documentsAsked = [&] {
        return service().requestsTo("/v1/companies/" + seed().inbox.token + "/documents").size();
    };
    // Both counts are taken after open() has settled, so the tab's first loads are not mistaken
    // for the reload expected after the validation.
    const std::size_t before = documentsAsked();
    const std::size_t partiesBefore = thirdPartyLoads();
    uploadsMade->opener()(fresh, false);
    ASSERT_TRUE(kvtest::runUntil([] { return !reviewDoor().opened.empty(); }));
    settle(view);
    EXPECT_EQ(reviewDoor().opened, std::vector<std::int64_t>{fresh.id});
    EXPECT_GT(documentsAsked(), before) << "the documents page did not run again after a validation";
    EXPECT_GT(thirdPartyLoads(), partiesBefore);
}

TEST_F(PendingImportsTest, GridListsTheImportsSelectsAndOpensOnTheSecondClick)
{
    // Set before the tab is built, so it comes up with the grid from the start.
    setGridMode(true);
    DocumentsView* view = open(inbox());
    auto* grid = view->findChild<DataGrid*>(u"importsToValidateGrid"_s);
    ASSERT_NE(grid, nullptr) << "grid mode shows no grid of imports";
    EXPECT_EQ(grid->gridId(), u"documents_pending"_s);
    const std::size_t shown = view->state().visibleImports().size();
    EXPECT_GE(shown, 8u);
    // The grid's order becomes the selection's, for ranges and "select all".
    EXPECT_EQ(view->state().selection().visibleKeys().size(), shown);

    const std::int64_t office = idOf(view, u"office-plus-2025-118.pdf"_s);
    // The grid's rows are the shown imports, in their order.
    int officeRow = -1;
    // The callbacks take a row number and not an id, so the import's place is searched: if it is
    // third in the list, officeRow is 2. It stays -1 when the import is missing.
    for (std::size_t r = 0; r < view->state().visibleImports().size(); ++r)
        if (view->state().visibleImports()[r].id == office)
            officeRow = int(r);
    ASSERT_GE(officeRow, 0);
    // Calls the grid's callback directly with the row number; the view has to turn it into the key
    // of the right import, which the next check confirms.
    grid->callbacks().onCheck(officeRow, {});
    kvtest::drainEvents();
    EXPECT_TRUE(view->state().selection().contains(pendingimports::importKey(office)));
    view->state().selection().clear();
    grid->callbacks().onOpen(officeRow);
    ASSERT_TRUE(kvtest::runUntil([] { return !reviewDoor().opened.empty(); }));
    EXPECT_EQ(reviewDoor().opened, std::vector<std::int64_t>{office});
    // Lets the opening finish before the resize, which takes away the grid it started from.
    settle(view);

    // A phone-sized window shows compact rows, whatever the grid setting.
    window->resize(600, 900);
    kvtest::drainEvents();
    // The grid is removed, not just hidden, so the pointer held above must not be used from here
    // on.
    EXPECT_TRUE(kvtest::runUntil([&] { return view->findChild<DataGrid*>(u"importsToValidateGrid"_s) == nullptr; }));
    settle(view);
    EXPECT_NE(row(view, office), nullptr);
}

TEST_F(PendingImportsTest, BannerShowsWithoutAReadingEngineAndOpensTheSettings)
{
    std::vector<QString> tabs;
    DocumentsView* view = open(QString::fromStdString(seed().inbox.dossierWithoutEngines),
                               [&tabs](const QString& tab) { tabs.push_back(tab); });
    auto* banner = view->findChild<QWidget*>(u"aiBannerSlot"_s);
    // The slot exists whether or not the banner shows, so its visibility is what has to be
    // checked. That is settled by now, as open() waits until the engines are known.
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isVisible());
    auto* settings = banner->findChild<QPushButton*>(u"aiBannerSettings"_s);
    ASSERT_NE(settings, nullptr);
    QTest::mouseClick(settings, Qt::LeftButton);
    // The whole list is compared, so a single press must ask for the settings tab exactly once.
    EXPECT_EQ(tabs, std::vector<QString>{u"settings"_s});

    // A second tab in the same navigator, on the company that the other tests use, shows the
    // opposite case: the slot is there but hidden.
    DocumentsView* configured = open(inbox());
    EXPECT_FALSE(configured->findChild<QWidget*>(u"aiBannerSlot"_s)->isVisible());
}

TEST_F(PendingImportsTest, Pictures)
{
    const QString dir = shotDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR names no folder";
    QDir().mkpath(dir);
    // Makes six pictures: list and grid in each of the two themes, then the banner once per theme.
    // The names carry both choices, as in imports-to-validate-grid-encre.png.
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        for (bool grid : {false, true}) {
            setGridMode(grid);
            // A new tab is opened for each picture, after theme and grid mode are set, so it is
            // built with both.
            DocumentsView* view = open(inbox());
            // One import is selected so that the pictures also show how a selection looks.
            view->state().selection().toggle(pendingimports::importKey(idOf(view, u"scan-sans-titre.pdf"_s)));
            settle(view);
            kvtest::savePicture(window->grab(),
                                dir + u"/imports-to-validate-%1-%2.png"_s.arg(grid ? u"grid"_s : u"list"_s, theme));
        }
        // The loop above ends in grid mode; the banner is pictured with the list.
        setGridMode(false);
        open(QString::fromStdString(seed().inbox.dossierWithoutEngines));
        kvtest::savePicture(window->grab(), dir + u"/imports-to-validate-banner-%1.png"_s.arg(theme));
    }
}

} // namespace
