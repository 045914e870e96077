// The graph view against the in-process test service: the overview and focus requests, the
// details panel of a document and its thumbnail asked without the session's token, a preview
// address a browser may not take, a refusal and an unreadable answer, the retry, the notice of a
// graph cut at its limit, a node the service sent without its record's id, and the list at a
// narrow width. With KV_SHOT_DIR set, pictures in a light and a dark theme.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include "features/documents/ui/documents_view.h"
#include "features/graph/ui/graph_canvas.h"
#include "features/graph/ui/graph_details_panel.h"
#include "features/graph/ui/graph_feature.h"
#include "features/graph/ui/graph_list.h"
#include "features/graph/ui/graph_view.h"
#include "features/third_parties/ui/third_parties_feature.h"
#include "features/third_parties/ui/third_party_sheet.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "services/endpoints/companies.h"
#include "services/endpoints/third_parties.h"
#include "session/session.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/recording_desktop.h"
#include "support/run_task.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "theme/palette.h"
#include "util/app_preferences.h"
#include "util/async.h"
#include "util/file_saver.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;
using namespace kv::graph;

namespace {

// Runs a real GraphView in a navigator window against the test service. A test calls open or
// openOverview, which put the view on a page and wait for its first load, then works the widgets
// by object name and reads back the requests the service received. Members are destroyed in
// reverse order, so what refers to another member is declared after it: identity after store and
// prefs, session after api.
class GraphViewTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        // Language, theme, feature registry and file saver are shared across the process or
        // attached to the window, so they are set before a view is built.
        AppLocale::instance().code.set(u"fr"_s);
        useTheme(u"papier"_s);
        api =
            std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity, adminToken());
        nav = kvtest::showNavigatorWindow(window, QSize(1440, 900));
        registry.clear();
        registerThirdPartiesFeature(registry);
        registerGraphFeature(registry);
        // Attached to the window so that views inside it can find the other features, as the sheet
        // and document cases need.
        FeatureRegistry::attach(window.get(), &registry);
        FileSaver::instance().setSystem(&desktop);
        token = QString::fromStdString(seed().dossiers.at(0).publicToken);
        const auto company = kvtest::run(api->companies().company(DossierToken{token}));
        // A fatal failure in SetUp skips the test body, so the tests can rely on dossier being
        // filled.
        ASSERT_TRUE(company.value.has_value());
        dossier = *company.value;
    }
    void TearDown() override
    {
        // The registry is detached while the window still exists. Then the window goes with its
        // views, pending events run, and only after that is the file saver cut off from desktop,
        // which dies with the fixture.
        FeatureRegistry::attach(window.get(), nullptr);
        window.reset();
        kvtest::drainEvents();
        FileSaver::instance().setSystem(nullptr);
    }

    // The view on the page of its own, settled after its first load.
    void open(GraphViewOptions options)
    {
        view = new GraphView(*api, dossier, std::move(options));
        nav->open(RouteKind::page, view, {});
        // Ends the page transition at once, so positions and visibility do not depend on how far
        // it has run.
        nav->finishAnimations();
        settle();
    }
    void openOverview()
    {
        GraphViewOptions options;
        // The latest year, as the workspace opens on.
        for (const FiscalYear& year : dossier.fiscalYears)
            if (!options.fiscalYear || year.startsOn > options.fiscalYear->startsOn)
                options.fiscalYear = year;
        open(std::move(options));
    }
    void settle()
    {
        // Waits for the end of a load, whether it succeeded or failed; the drain lets the widgets
        // catch up with the new state. ASSERT needs a function that returns void.
        ASSERT_TRUE(kvtest::runUntil([&] { return !view->state().loading(); }));
        kvtest::drainEvents();
    }
    std::string graphPath() const { return "/v1/companies/" + token.toStdString() + "/graph"; }
    // The stack shows one page at a time; its object name tells canvas, list and error view apart.
    QWidget* page() const { return view->findChild<QStackedWidget*>(u"graphBody"_s)->currentWidget(); }
    // Gives -1 for an id that is not in the answer. There must be a scene, so a load has to have
    // succeeded before.
    int indexOf(const QString& id) const { return view->scene()->data().indexOf(id); }
    // Null while no panel exists. A closing panel is still found until it is deleted, which is why
    // tests wait for null.
    GraphDetailsPanel* panel() const { return view->findChild<GraphDetailsPanel*>(); }

    kvtest::MemorySecretStore store;
    Preferences prefs;
    DeviceIdentity identity{store, prefs};
    FeatureRegistry registry;
    kvtest::RecordingDesktop desktop;
    std::unique_ptr<ApiClient> api;
    // The signed-in user's, for a case that needs one; outlives the window.
    std::unique_ptr<Session> session;
    std::unique_ptr<QWidget> window;
    // nav and view are plain pointers to widgets inside the window and must not be used once it is
    // reset.
    Navigator* nav = nullptr;
    GraphView* view = nullptr;
    QString token;
    Company dossier;
};

TEST_F(GraphViewTest, TheOverviewAsksForTheYearAndDrawsItsNodes)
{
    openOverview();
    const auto requests = service().requestsTo(graphPath());
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].queryValue("from").has_value());
    EXPECT_TRUE(requests[0].queryValue("to").has_value());
    EXPECT_FALSE(requests[0].hasQueryKey("focus"));
    // With the filter off the key is absent, not sent as 0.
    EXPECT_FALSE(requests[0].hasQueryKey("open_only"));
    ASSERT_NE(view->scene(), nullptr);
    EXPECT_EQ(page()->objectName(), u"graphCanvasArea"_s);
    // The service's oddities are dropped by the reader: no unknown kind, no dangling link.
    EXPECT_EQ(indexOf(u"invoice:1"_s), -1);
    EXPECT_FALSE(view->canvas()->lastPlan().cards.empty());
    const auto* caption = view->findChild<QLabel*>(u"graphCaption"_s);
    // The caption has to carry the number of nodes kept by the reader, not the number sent.
    EXPECT_TRUE(caption->text().contains(QString::number(view->scene()->data().nodes.size())));

    // Open items only: in the overview the service filters.
    view->findChild<QPushButton*>(u"graphOpenOnly"_s)->click();
    settle();
    const auto again = service().requestsTo(graphPath());
    // In the overview the filter costs a second request, unlike hiding a kind, which works on the
    // loaded answer.
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[1].queryValue("open_only"), "1");
}

TEST_F(GraphViewTest, AFocusedPageAsksForItsNeighbourhoodAndOpensTheFocusDetails)
{
    GraphViewOptions options;
    options.focus = u"document:1"_s;
    options.standalone = true;
    open(std::move(options));
    const auto requests = service().requestsTo(graphPath());
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].queryValue("focus"), "document:1");
    EXPECT_EQ(requests[0].queryValue("depth"), "2");
    // A focus and a period exclude each other in the request.
    EXPECT_FALSE(requests[0].hasQueryKey("from"));
    // The focus's panel opens without a tap, so the test waits for it instead of selecting the
    // node.
    ASSERT_TRUE(kvtest::runUntil([&] { return panel() != nullptr; }));
    EXPECT_EQ(panel()->node().id, u"document:1"_s);
    EXPECT_NE(panel()->findChild<QLabel*>(u"graphFact_amount"_s), nullptr);

    // The thumbnail is asked of its address alone, without the session's token.
    ASSERT_TRUE(
        kvtest::runUntil([&] { return !service().requestsTo("/signed-files/graph-thumbnails/1.png").empty(); }));
    const auto thumbs = service().requestsTo("/signed-files/graph-thumbnails/1.png");
    EXPECT_FALSE(thumbs[0].header("Authorization").has_value());

    // Escape closes the panel; the overview chip leaves focus mode and back returns to it.
    QTest::keyClick(view, Qt::Key_Escape);
    // The selection is cleared at once, while the panel may still be sliding out; hence the wait
    // on the next line.
    EXPECT_FALSE(view->selected());
    EXPECT_TRUE(kvtest::runUntil([&] { return panel() == nullptr; }));
    view->findChild<QPushButton*>(u"graphOverview"_s)->click();
    settle();
    EXPECT_FALSE(view->state().focus());
    // Leaving focus mode put the focus into the history, so back can load it again.
    view->findChild<QPushButton*>(u"graphBack"_s)->click();
    settle();
    EXPECT_EQ(view->state().focus(), u"document:1"_s);
}

TEST_F(GraphViewTest, APreviewAddressABrowserMayNotTakeOpensNothing)
{
    GraphViewOptions options;
    options.focus = u"document:1"_s;
    open(std::move(options));
    ASSERT_TRUE(kvtest::runUntil([&] { return panel() != nullptr; }));
    // The service answers with success, so it is the kind of address that must stop the opening
    // and not a failed request.
    service().forceAnswer("/v1/companies/" + token.toStdString() + "/files/preview-url",
                          {.status = 200, .body = kvts::Json{{"url", "file:///etc/passwd"}}});
    panel()->findChild<QPushButton*>(u"graphOpenTab"_s)->click();
    // The check that nothing was opened would pass trivially before the click had led to a
    // request. So the test first waits until the request has arrived, then lets pending events
    // run.
    ASSERT_TRUE(kvtest::runUntil(
        [&] { return !service().requestsTo("/v1/companies/" + token.toStdString() + "/files/preview-url").empty(); }));
    kvtest::drainEvents();
    EXPECT_TRUE(desktop.opened.isEmpty());
}

TEST_F(GraphViewTest, ARefusalShowsTheErrorViewAndRetryLoads)
{
    // The last argument limits the refusal to one request, so the retry gets the ordinary answer.
    service().forceStatus(graphPath(), 503, 1);
    openOverview();
    EXPECT_EQ(page()->objectName(), u"graphError"_s);
    const auto* text = view->findChild<QLabel*>(u"graphErrorText"_s);
    EXPECT_FALSE(text->text().isEmpty());
    view->findChild<QPushButton*>(u"graphRetry"_s)->click();
    settle();
    EXPECT_EQ(page()->objectName(), u"graphCanvasArea"_s);

    // A later failure keeps the graph on show.
    service().forceStatus(graphPath(), 503, 1);
    view->reload();
    settle();
    EXPECT_EQ(page()->objectName(), u"graphCanvasArea"_s);
}

TEST_F(GraphViewTest, AnAnswerTheReaderRefusesEndsTheSpinnerWithTheErrorView)
{
    // The status is 200 but nodes is an object instead of an array, so the failure arises while
    // reading the answer. Loading has to end on that path too, or settle would never see it
    // finish.
    service().forceAnswer(graphPath(), {.status = 200, .body = kvts::Json{{"nodes", {{"a", 1}}}}}, 1);
    openOverview();
    EXPECT_EQ(page()->objectName(), u"graphError"_s);
    EXPECT_FALSE(view->state().loading());
    // The user's language, not the reader's words.
    EXPECT_FALSE(view->findChild<QLabel*>(u"graphErrorText"_s)->text().contains(u"GraphData"_s));
}

TEST_F(GraphViewTest, AGraphCutAtItsLimitSaysSo)
{
    service().forceAnswer(
        graphPath(),
        {.status = 200,
         .body = kvts::Json{{"truncated", true},
                            {"limit", 250},
                            {"nodes", kvts::Json::array({kvts::Json{{"id", "entry:1"}, {"kind", "entry"}}})}}},
        1);
    openOverview();
    const auto* pill = view->findChild<QWidget*>(u"graphPill"_s);
    ASSERT_TRUE(pill->isVisible());
    // The answer holds a single node, so 250 can only come from the limit field.
    EXPECT_TRUE(pill->accessibleName().contains(u"250"_s));
}

TEST_F(GraphViewTest, ANodeWithoutItsRecordIdRefocusesOnItsOwnId)
{
    openOverview();
    const int bare = indexOf(u"document:900001"_s);
    ASSERT_GE(bare, 0);
    // 0 stands for a missing record id; the focus then has to come from the node's own id.
    EXPECT_EQ(view->scene()->data().nodes[static_cast<std::size_t>(bare)].refId, 0);
    view->refocus(bare);
    settle();
    const auto requests = service().requestsTo(graphPath());
    // The last request is the one caused by refocus; the overview's request came before it.
    EXPECT_EQ(requests.back().queryValue("focus"), "document:900001");
}

TEST_F(GraphViewTest, TheNarrowWindowShowsTheList)
{
    // Resized before the view is opened, so the list is already the page of the first load.
    window->resize(719, 900);
    openOverview();
    kvtest::drainEvents();
    EXPECT_EQ(page()->objectName(), u"graphList"_s);
    EXPECT_EQ(view->list()->rowCount(), static_cast<int>(view->scene()->data().nodes.size()));
    // Hiding a kind removes its rows at once, without a request.
    const std::size_t before = service().requestsTo(graphPath()).size();
    view->findChild<QPushButton*>(u"graphKind_third_party"_s)->click();
    EXPECT_LT(view->list()->rowCount(), static_cast<int>(view->scene()->data().nodes.size()));
    EXPECT_EQ(service().requestsTo(graphPath()).size(), before);
}

TEST_F(GraphViewTest, APartysSheetOpensTheGraphOnItsParty)
{
    const auto parties = kvtest::run(api->thirdParties().thirdParties(DossierToken{token}));
    ASSERT_TRUE(parties.value && !parties.value->empty());
    const ThirdParty party = parties.value->front();
    ThirdPartySheetArgs args;
    args.companyToken = DossierToken{token};
    args.countryPack = dossier.countryPack;
    args.kind = party.type;
    args.company = dossier;
    args.fiscalYears = dossier.fiscalYears;
    args.thirdParty = party;
    // The sheet's task goes on while the sheet is open, so it is launched and not run to its end.
    // The lambda captures nothing and takes its values as parameters: parameters live in the
    // coroutine's frame, while captures would go with the temporary lambda at the end of this
    // statement.
    launch(
        [](QWidget* context, ApiClient* client, ThirdPartySheetArgs a) -> QCoro::Task<void> {
            (void)co_await showThirdPartySheet(context, *client, std::move(a));
        }(nav, api.get(), std::move(args)),
        u"test sheet"_s);
    QPushButton* button = nullptr;
    // The predicate stores what it finds, so button is set once the wait succeeds.
    ASSERT_TRUE(kvtest::runUntil([&] { return (button = window->findChild<QPushButton*>(u"tpGraph"_s)) != nullptr; }));
    button->click();
    // The sheet opens the graph itself, so view is looked up here instead of being set by open;
    // settle needs it.
    ASSERT_TRUE(kvtest::runUntil([&] { return (view = window->findChild<GraphView*>()) != nullptr; }));
    settle();
    EXPECT_EQ(view->state().focus(), u"third_party:"_s + QString::number(party.id));
    const auto requests = service().requestsTo(graphPath());
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().queryValue("focus"), "third_party:" + std::to_string(party.id));
}

TEST_F(GraphViewTest, ADocumentRowOpensTheGraphOnItsDocumentWithTheUsersSession)
{
    AppPreferencesState list = AppPreferences::instance().current();
    // Preferences are shared by the whole process, so the old state is kept and put back at the
    // end of the test.
    const AppPreferencesState before = list;
    // Grid mode is turned off because the button under test belongs to a document row.
    list.gridMode = false;
    AppPreferences::instance().state.set(list);
    session = std::make_unique<Session>(*api);
    FiscalYear year;
    // A span from 2000 to 2099, so that the year does not narrow down the documents listed.
    year.code = u"ALL"_s;
    year.startsOn = QDateTime(QDate(2000, 1, 1), QTime(0, 0));
    year.endsOn = QDateTime(QDate(2099, 12, 31), QTime(0, 0));
    DocumentsState::Dependencies deps;
    deps.session = session.get();
    auto* documents = new DocumentsView(*api, dossier, year, {}, std::move(deps));
    nav->open(RouteKind::page, documents, {});
    nav->finishAnimations();
    // A value alone is not enough, since a query can hold one while it loads again; the rows are
    // read once it is at rest.
    ASSERT_TRUE(kvtest::runUntil(
        [&] { return documents->state().documentsQuery().value() && !documents->state().documentsQuery().loading(); }));
    QAbstractButton* button = nullptr;
    ASSERT_TRUE(kvtest::runUntil(
        [&] { return (button = documents->findChild<QAbstractButton*>(u"graphButton"_s)) != nullptr; }));
    // findChild gives some row's button without telling which document it belongs to. So the ids
    // listed are collected, and the focus has to be one of them.
    QStringList shown;
    for (const ImportedDocument& document : documents->state().documentsQuery().value()->data)
        shown << u"document:"_s + QString::number(document.id);
    button->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return (view = window->findChild<GraphView*>()) != nullptr; }));
    settle();
    ASSERT_TRUE(view->state().focus());
    EXPECT_TRUE(shown.contains(*view->state().focus())) << view->state().focus()->toStdString();
    // The same object, not merely an equal one: the graph works with the session that the
    // documents view was given.
    EXPECT_EQ(view->session(), session.get());
    const auto requests = service().requestsTo(graphPath());
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().queryValue("focus"), view->state().focus()->toStdString());
    AppPreferences::instance().state.set(before);
}

TEST_F(GraphViewTest, TheDetailsPanelSlidesInAndOutUnlessMotionIsReduced)
{
    openOverview();
    ASSERT_GE(indexOf(u"document:1"_s), 0);
    const bool before = ThemeHub::instance().palette().reduceMotion;
    // The panel's resting place: flush with the right edge of the canvas area.
    const int place = view->findChild<QWidget*>(u"graphCanvasArea"_s)->width() - static_cast<int>(kPanelWidth);
    for (const bool reduced : {true, false}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "motion");
        Palette palette = ThemeHub::instance().palette();
        palette.reduceMotion = reduced;
        ThemeHub::instance().setPalette(palette);
        // The panel exists as soon as select returns. With reduced motion it is already in place,
        // otherwise it still stands further right and moves in.
        view->select(u"document:1"_s);
        ASSERT_NE(panel(), nullptr);
        if (reduced) {
            EXPECT_EQ(panel()->x(), place);
        } else {
            EXPECT_GT(panel()->x(), place) << "it comes from the right edge";
            EXPECT_TRUE(kvtest::runUntil([&] { return panel()->x() == place; }));
        }
        view->select(std::nullopt);
        // A hidden panel can still exist for a moment, so visibility is checked here and its
        // removal below.
        if (reduced)
            EXPECT_FALSE(panel()->isVisible()) << "gone at once";
        else
            EXPECT_TRUE(panel()->isVisible()) << "it leaves by the right edge";
        // Must be over before the next round, or panel() could find the old panel instead of the
        // new one.
        EXPECT_TRUE(kvtest::runUntil([&] { return panel() == nullptr; }));
    }
    // The palette is read afresh and only the motion setting put back, for the tests that follow.
    Palette palette = ThemeHub::instance().palette();
    palette.reduceMotion = before;
    ThemeHub::instance().setPalette(palette);
}

TEST_F(GraphViewTest, Pictures)
{
    const QString dir = shotDir();
    // Runs only on request: without a folder for the pictures the test counts as skipped, not as
    // passed.
    if (dir.isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    QDir().mkpath(dir);
    const auto shoot = [&](const QString& name) {
        // Lets pending layout and painting finish, so the picture shows the state just set. A name
        // such as "focus-papier" becomes graph-focus-papier.png.
        kvtest::drainEvents();
        kvtest::savePicture(window->grab(), dir + u"/graph-"_s + name + u".png"_s);
    };
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        // Clears the pages of the previous theme, so its widgets do not lie under the new
        // pictures.
        nav->popToFirst();
        kvtest::drainEvents();
        // The previous round ended at a width of 719, where the list takes the place of the
        // canvas.
        window->resize(1440, 900);
        openOverview();
        shoot(u"overview-"_s + theme);
        GraphViewOptions options;
        options.focus = u"document:1"_s;
        options.standalone = true;
        open(std::move(options));
        ASSERT_TRUE(kvtest::runUntil([&] { return panel() != nullptr; }));
        shoot(u"focus-"_s + theme);
        // Tilt is on when the view opens, so one click gives the flat picture.
        view->findChild<QPushButton*>(u"graphTilt"_s)->click();
        shoot(u"flat-"_s + theme);
        // Each forced answer serves one request and is set just before the open that uses it up,
        // so the next picture starts without it.
        service().forceAnswer(graphPath(), {.status = 503}, 1);
        open({});
        shoot(u"error-"_s + theme);
        service().forceAnswer(graphPath(), {.status = 200, .body = kvts::Json{{"nodes", kvts::Json::array()}}}, 1);
        open({});
        shoot(u"empty-"_s + theme);
        service().forceAnswer(
            graphPath(),
            {.status = 200,
             .body = kvts::Json{{"truncated", true},
                                {"nodes", kvts::Json::array({kvts::Json{
                                              {"id", "entry:1"}, {"kind", "entry"}, {"label", "VEN 12"}}})}}},
            1);
        open({});
        shoot(u"pill-"_s + theme);
        window->resize(719, 900);
        openOverview();
        shoot(u"list-"_s + theme);
    }
}

} // namespace
