// The dossier's status card, the firm's dashboard and the bell with its panel against the
// in-process test service: what the user does and what the service receives. With KV_SHOT_DIR
// set, pictures of each in a light and a dark theme.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QHoverEvent>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

#include "features/compliance/ui/compliance_alerts_screen.h"
#include "features/compliance/ui/compliance_bell.h"
#include "features/compliance/ui/compliance_view.h"
#include "features/compliance/ui/notifications_panel.h"
#include "features/workspace/ui/company_screen.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/small_controls.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "services/endpoints/companies.h"
#include "services/endpoints/compliance.h"
#include "services/http/http_client.h"
#include "support/fake_clock.h"
#include "support/features.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/recording_desktop.h"
#include "support/run_task.h"
#include "support/screen_theme.h"
#include "support/test_registry.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "util/async.h"
#include "util/file_saver.h"
#include "util/method_channel.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Gives each test an ApiClient signed in to the test service and a Navigator window, in which it
// shows the card, the dashboard or the bell, acts on it and compares the screen with the requests
// logged. show() puts a page on the navigator with its animation finished; dashboard() and
// openedPanel() build on it and wait for their data too. A fault has to be set before the request
// it is meant for is sent. The screens work through the event loop, so tests launch an action and
// wait with runUntil for its result.
class ComplianceScreensTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        // Language and theme belong to the process and not to the fixture, so they are set again
        // for each test, before any widget is made.
        AppLocale::instance().code.set(u"fr"_s);
        useTheme(u"papier"_s);
        signIn(adminToken());
        nav = kvtest::showNavigatorWindow(window, QSize(1400, 900));
        kvtest::registerFeatures();
        FeatureRegistry::attach(window.get(), &kvtest::testRegistry());
    }
    void TearDown() override
    {
        FeatureRegistry::attach(window.get(), nullptr);
        // Destroyed here rather than with the members, so that events posted by the window's end
        // run while the client and the stores still exist.
        window.reset();
        kvtest::drainEvents();
        // FileSaver is one instance for the whole process. The export test gives it a messenger, a
        // desktop and preferences that do not outlive the test, so it has to let go of them.
        FileSaver::instance().attach(nullptr);
        FileSaver::instance().setSystem(nullptr);
        FileSaver::instance().setPreferences(nullptr);
    }
    void signIn(const QString& token)
    {
        // The last three characters of baseUrl() are dropped, as in the logo tests, where the
        // remainder followed by /files/maps/none.png is logged under exactly that path. A second
        // call replaces the client, so it must come before a screen is built on the first one.
        api = std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity, token);
    }

    Company dossier(std::size_t index)
    {
        const auto company = kvtest::run(
            api->companies().company(DossierToken{QString::fromStdString(seed().dossiers.at(index).publicToken)}));
        // A failed read gives an empty Company rather than a failure here; the test then fails at
        // its first wait for the card.
        return company.value.value_or(Company{});
    }
    template <typename T>
    T* show(T* page)
    {
        nav->open(RouteKind::page, page, {});
        // Tests read sizes, focus and pixels straight after this, which must not be taken while
        // the page is still moving in.
        nav->finishAnimations();
        kvtest::drainEvents();
        return page;
    }
    std::vector<kvts::LoggedRequest> sent(const std::string& method, const std::string& path)
    {
        std::vector<kvts::LoggedRequest> out;
        for (const auto& r : service().requests())
            if (r.method == method && r.path == path)
                out.push_back(r);
        return out;
    }
    QString barText(QWidget* context)
    {
        // Waits because the bar appears only after the answer has been handled. When none comes
        // the result is empty, which fails the caller's comparison.
        kvtest::runUntil([&] { return MessageBar::current(context) != nullptr; });
        auto* bar = MessageBar::current(context);
        if (!bar)
            return {};
        QStringList texts;
        for (QLabel* l : bar->findChildren<QLabel*>())
            texts << l->text();
        // The texts of all labels in the bar are joined, so a test that expects one exact text
        // also shows that the bar has no second label.
        return texts.join(u' ');
    }
    // The bell's panel opened over a page of its own, once it shows its rows.
    NotificationsPanel* openedPanel()
    {
        auto* host = show(new QWidget);
        auto* bell = new ComplianceBell(*api, {}, host);
        // Launched and not run to its end, since the tests need the panel while it is open.
        launch(bell->open(), u"panel"_s);
        NotificationsPanel* panel = nullptr;
        // An ASSERT cannot stand in a method that returns a value. The wait is an EXPECT, and
        // callers check the panel for null themselves.
        EXPECT_TRUE(kvtest::runUntil([&] {
            panel = window->findChild<NotificationsPanel*>();
            return panel && !panel->rows().isEmpty();
        }));
        return panel;
    }
    ComplianceAlertsScreen* dashboard(ComplianceBellHost bell = {})
    {
        auto* screen = show(new ComplianceAlertsScreen(*api, {.bell = std::move(bell)}));
        EXPECT_TRUE(kvtest::runUntil([&] { return !screen->loading(); }));
        return screen;
    }

    // The order of these members matters: identity is built from store and prefs, and the client
    // is given all three. Destruction goes the other way, so the window would go before the client
    // its screens were built on.
    kvtest::MemorySecretStore store;
    Preferences prefs;
    DeviceIdentity identity{store, prefs};
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;
};

// ---- the status card ------------------------------------------------------------------------

TEST_F(ComplianceScreensTest, TwoQuickRefreshesSendOnePost)
{
    auto* view = show(new ComplianceView(*api, dossier(0), nullptr));
    ASSERT_TRUE(kvtest::runUntil([&] { return view->answer().has_value(); }));
    const std::string path = "/v1/companies/" + seed().dossiers.at(0).publicToken + "/compliance/refresh";
    // Keeps the first POST open while the other two presses arrive. Without the delay it could
    // already be over, and a second POST would then be legitimate.
    service().addDelay(path, std::chrono::milliseconds(200), 1);
    QTest::mouseClick(view->refreshButton(), Qt::LeftButton);
    QTest::mouseClick(view->refreshButton(), Qt::LeftButton);
    // Calling refresh() directly goes past the disabled button, so here the view's own busy state
    // has to stop the second POST.
    launch(view->refresh(), u"third press"_s);
    EXPECT_TRUE(view->refreshing());
    EXPECT_FALSE(view->refreshButton()->isEnabled());
    ASSERT_TRUE(kvtest::runUntil([&] { return !view->refreshing(); }));
    EXPECT_EQ(sent("POST", path).size(), 1u);
    EXPECT_EQ(barText(view), Strings::of(u"cp.refreshed"_s));
    EXPECT_TRUE(view->answer()->contains("checked_at"));
}

TEST_F(ComplianceScreensTest, ARefusedRefreshKeepsTheAnswerAndSaysWhy)
{
    auto* view = show(new ComplianceView(*api, dossier(1), nullptr));
    ASSERT_TRUE(kvtest::runUntil([&] { return view->answer().has_value(); }));
    // A copy taken before the refusal, as the view's answer could change under a reference.
    const Json before = *view->answer();
    const std::string path = "/v1/companies/" + seed().dossiers.at(1).publicToken + "/compliance/refresh";
    service().forceAnswer(path, {.status = 503, .body = Json{{"message", "Registre indisponible."}}}, 1);
    QTest::mouseClick(view->refreshButton(), Qt::LeftButton);
    ASSERT_TRUE(kvtest::runUntil([&] { return !view->refreshing(); }));
    EXPECT_EQ(*view->answer(), before);
    // failed() stands for a card that could not be loaded. A refused refresh leaves a card to
    // show, so it stays false.
    EXPECT_FALSE(view->failed());
    // The bar repeats the message from the service's own answer, not a general text.
    EXPECT_EQ(barText(view), u"Registre indisponible."_s);
    EXPECT_TRUE(view->refreshButton()->isEnabled());
}

// A refresh whose answer cannot be read may still have run on the service: the card and the
// dashboard say so in the user's words, end their busy state and read the service's state again.
TEST_F(ComplianceScreensTest, AnUnreadableRefreshAnswerIsToldAndTheStateReadAgain)
{
    auto* view = show(new ComplianceView(*api, dossier(1), nullptr));
    ASSERT_TRUE(kvtest::runUntil([&] { return view->answer().has_value(); }));
    const std::string card = "/v1/companies/" + seed().dossiers.at(1).publicToken + "/compliance";
    // The load that first showed the card is already in the log, so the reading again is
    // recognised as one GET more than this.
    const std::size_t cardReads = sent("GET", card).size();
    // The status is 200 and the body is valid JSON, but data is a number: the failure comes from
    // reading the answer, not from the request.
    service().forceAnswer(card + "/refresh", {.status = 200, .body = Json{{"data", 5}}}, 1);
    QTest::mouseClick(view->refreshButton(), Qt::LeftButton);
    ASSERT_TRUE(kvtest::runUntil([&] { return !view->refreshing() && sent("GET", card).size() == cardReads + 1; }));
    EXPECT_EQ(barText(view), Strings::of(u"error.generic"_s));
    EXPECT_TRUE(view->refreshButton()->isEnabled());
    const auto settled = [&] { return api->httpClient()->inFlight() == 0; };
    // The second GET is logged before it is answered. Waiting until nothing is in flight keeps its
    // answer out of the dashboard's part of the test.
    ASSERT_TRUE(kvtest::runUntil(settled));

    auto* screen = dashboard();
    screen->setSelecting(true);
    // While selecting, activate() chooses the row. One chosen row is enough to see below that the
    // failure did not clear the selection.
    screen->activate(0);
    const std::size_t loads = sent("GET", "/v1/compliance").size();
    // Again a 200 with valid JSON of the wrong shape, this time a list where the counts of the
    // batch are expected.
    service().forceAnswer("/v1/compliance/refresh", {.status = 200, .body = Json::array()}, 1);
    launch(screen->refreshBatch(), u"batch"_s);
    // All three are needed: the batch is over, the list has been asked for once more, and that
    // load has finished too.
    ASSERT_TRUE(kvtest::runUntil([&] {
        return !screen->refreshing() && sent("GET", "/v1/compliance").size() == loads + 1 && !screen->loading();
    }));
    EXPECT_EQ(barText(screen), Strings::of(u"error.generic"_s));
    EXPECT_TRUE(screen->state().selecting());
    EXPECT_EQ(screen->state().selected().size(), 1);
    ASSERT_TRUE(kvtest::runUntil(settled));
}

// Each answer makes the card's error or body again and the refresh turns its button off while it
// runs: the keyboard stays on the control it used, and a retry that worked hands it to the
// refresh.
TEST_F(ComplianceScreensTest, TheCardKeepsTheKeyboardOnTheControlItUsed)
{
    const std::string card = "/v1/companies/" + seed().dossiers.at(0).publicToken + "/compliance";
    // Two failures: one for the card's first load and one for the first retry. The second retry
    // then gets the service's real answer.
    service().forceAnswer(card, {.status = 503, .body = Json{{"message", "Registre indisponible."}}}, 2);
    auto* view = show(new ComplianceView(*api, dossier(0), nullptr));
    ASSERT_TRUE(kvtest::runUntil([&] { return view->failed(); }));
    // Qt gives the keyboard focus to widgets of the active window only, so the focus checks need
    // the window active first.
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(kvtest::runUntil([&] { return window->isActiveWindow(); }));
    // Finds the button at each call, because a retry that fails again may bring a new notice with
    // a new button.
    const auto retry = [&]() -> QWidget* {
        auto* error = view->findChild<ErrorMessage*>();
        return error && error->isVisible() ? error->retryButton() : nullptr;
    };
    // A card never checked for withholdings offers the check's page: a button of the body.
    const auto bodyLink = [&]() -> QWidget* {
        auto* check = view->findChild<QWidget*>(u"cpCheck30bis"_s);
        return check && check->isVisible() ? check : nullptr;
    };
    // An empty data object makes a card that was never checked, which brings the body's button.
    // The forced answer serves one read, so it is set again before each.
    const auto readAgain = [&] {
        service().forceAnswer(card, {.status = 200, .body = Json{{"data", Json::object()}}}, 1);
        kvtest::run(view->load());
    };
    // before brings the card into the state the case needs, control finds the widget to use, act
    // uses it, and lands finds the widget that should have the keyboard afterwards. They are
    // functions and not pointers because an answer can replace the widgets in between.
    struct Case {
        const char* name;
        std::function<void()> before;
        std::function<QWidget*()> control;
        std::function<void(QWidget*)> act;
        std::function<QWidget*()> lands;
    };
    const auto press = [&](QWidget* w) {
        // Counted before the key press, so that the wait is for the load this press causes and not
        // for an earlier one.
        const int loads = int(sent("GET", card).size());
        QTest::keyClick(w, Qt::Key_Space);
        ASSERT_TRUE(kvtest::runUntil(
            [&] { return int(sent("GET", card).size()) > loads && api->httpClient()->inFlight() == 0; }));
    };
    // The cases share one view and their order matters. The first retry uses up the last forced
    // failure, the second loads the card, and the refresh and the body's button need that loaded
    // card.
    const std::vector<Case> cases = {
        {"a retry failing again", [] {}, retry, press, retry},
        {"a retry that worked", [] {}, retry, press, [&] { return view->refreshButton(); }},
        {"the refresh", [] {}, [&] { return view->refreshButton(); },
         [&](QWidget* w) {
             QTest::keyClick(w, Qt::Key_Space);
             ASSERT_TRUE(kvtest::runUntil([&] { return !view->refreshing(); }));
         },
         [&] { return view->refreshButton(); }},
        {"a button of the body as the card is read again", readAgain, bodyLink, [&](QWidget*) { readAgain(); },
         bodyLink},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        kvtest::drainEvents();
        // The answer may delete the control that was used; a QPointer then turns null instead of
        // pointing at a deleted widget.
        QPointer<QWidget> used = c.control();
        ASSERT_TRUE(used);
        used->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(kvtest::runUntil([&] { return QApplication::focusWidget() == used; }));
        c.act(used);
        kvtest::drainEvents();
        QWidget* now = QApplication::focusWidget();
        // lands() is called only now, after the card was made again, so it gives the control that
        // stands there at this moment.
        EXPECT_EQ(now, c.lands()) << "the keyboard went to "
                                  << (now ? now->metaObject()->className() + std::string(" ")
                                                + now->objectName().toStdString()
                                          : std::string("nowhere"));
    }
}

// The bell's panel and the firm's dashboard put a new failure notice in place of the old one
// when a retry fails again: the keyboard goes on to the new notice's retry.
TEST_F(ComplianceScreensTest, ARetryFailingAgainKeepsTheKeyboard)
{
    struct Case {
        const char* name;
        std::string path;
        std::function<QWidget*()> open;
    };
    const std::vector<Case> cases = {
        {"the bell's panel", "/v1/compliance/notifications",
         [&]() -> QWidget* {
             auto* host = show(new QWidget);
             auto* bell = new ComplianceBell(*api, {}, host);
             launch(bell->open(), u"panel"_s);
             NotificationsPanel* panel = nullptr;
             // openedPanel() cannot serve here: it waits for rows, and with each read failing the
             // panel has a notice and no rows.
             kvtest::runUntil([&] { return (panel = window->findChild<NotificationsPanel*>()) != nullptr; });
             return panel;
         }},
        {"the firm's dashboard", "/v1/compliance", [&]() -> QWidget* { return dashboard(); }},
    };
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(kvtest::runUntil([&] { return window->isActiveWindow(); }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every read fails until the case ends.
        service().forceAnswer(c.path, {.status = 503, .body = Json{{"message", "Indisponible."}}});
        // The fault is already in place, so the first load made by opening the screen fails and
        // shows the notice to retry from.
        QWidget* screen = c.open();
        ASSERT_NE(screen, nullptr);
        const auto retry = [&]() -> QPushButton* {
            for (auto* notice : screen->findChildren<ErrorMessage*>())
                if (notice->isVisible())
                    return notice->retryButton();
            return nullptr;
        };
        ASSERT_TRUE(kvtest::runUntil([&] { return retry() != nullptr; }));
        // The panel was opened by the bell and not by show(), so its animation still has to be
        // finished before it is given the focus.
        nav->finishAnimations();
        QPointer<QPushButton> pressed = retry();
        pressed->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(kvtest::runUntil([&] { return QApplication::focusWidget() == pressed; }));
        const std::size_t loads = sent("GET", c.path).size();
        QTest::keyClick(pressed, Qt::Key_Space);
        ASSERT_TRUE(
            kvtest::runUntil([&] { return sent("GET", c.path).size() > loads && api->httpClient()->inFlight() == 0; }));
        kvtest::drainEvents();
        QWidget* now = QApplication::focusWidget();
        // The test is about a change of notice: were the same button still there, the focus would
        // stay on it without any handover. Once the old button is deleted pressed reads null, so a
        // missing new notice fails here too.
        EXPECT_NE(retry(), pressed.data()) << "the notice was not put anew";
        EXPECT_EQ(now, retry()) << "the keyboard went to "
                                << (now ? now->metaObject()->className() + std::string(" ")
                                              + now->objectName().toStdString()
                                        : std::string("nowhere"));
        // This fault was set without a count and does not run out, so it is cleared before the
        // next case.
        service().clearFaults();
        // Closes the panel and its page, so that the next case cannot find a widget of this one.
        nav->closeAllAtOnce();
        nav->finishAnimations();
        kvtest::drainEvents();
    }
}

// The switch depends on the width of the scroll area, not of the window. 979 comes a second time
// to show that the groups also go back to one column.
TEST_F(ComplianceScreensTest, GroupsStandInTwoColumnsFrom980)
{
    auto* view = show(new ComplianceView(*api, dossier(0), nullptr));
    ASSERT_TRUE(kvtest::runUntil([&] { return view->answer().has_value(); }));
    auto* scroll = view->findChild<QWidget*>(u"cpScroll"_s);
    ASSERT_NE(scroll, nullptr);
    const int chrome = view->width() - scroll->width();
    for (const auto& [body, two] : {std::pair{979, false}, std::pair{980, true}, std::pair{979, false}}) {
        // Works back from the wanted body: add what the view takes beside its scroll area, then
        // what the window takes around the view.
        window->resize(body + chrome + (window->width() - view->width()), 900);
        ASSERT_TRUE(kvtest::runUntil([&, body = body] { return scroll->width() == body; })) << scroll->width();
        kvtest::drainEvents();
        EXPECT_EQ(view->twoColumns(), two) << body;
        auto* status = view->findChild<QWidget*>(u"cpStatusGroup"_s);
        auto* peppol = view->findChild<QWidget*>(u"cpPeppolGroup"_s);
        ASSERT_TRUE(status && peppol);
        // Side by side the Peppol group starts at the top of the status group; in one list, below it.
        EXPECT_EQ(peppol->mapTo(view, QPoint()).y() == status->mapTo(view, QPoint()).y(), two) << body;
    }
}

// ---- the dashboard --------------------------------------------------------------------------

TEST_F(ComplianceScreensTest, BatchRefreshSendsEveryTargetInRequestsOfAtMost200)
{
    // This user's 300 dossiers fill one request of 200 and part of a second. The sign-in comes
    // before dashboard(), which builds the screen on the client of that moment.
    signIn(tokenFor(seed().listUser.email));
    auto* screen = dashboard();
    screen->setFilter(u"all"_s);
    ASSERT_EQ(screen->list()->model()->rowCount(), 300);
    // Empties the log, so that the requests counted below are those of the batch.
    service().clearRequests();
    launch(screen->refreshBatch(), u"batch"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return !screen->refreshing() && !screen->loading(); }));
    const auto posts = sent("POST", "/v1/compliance/refresh");
    ASSERT_EQ(posts.size(), 2u);
    QStringList all;
    for (const auto& post : posts) {
        const Json body = Json::parse(post.body);
        for (const Json& t : body.at("companies"))
            all << QString::fromStdString(t.get<std::string>());
    }
    // 300 targets are cut after the first 200, which leaves 100 for the second request.
    EXPECT_EQ(Json::parse(posts[0].body).at("companies").size(), 200u);
    EXPECT_EQ(Json::parse(posts[1].body).at("companies").size(), 100u);
    EXPECT_EQ(all.size(), 300);
    // 300 different tokens among 300 sent: no dossier goes out twice and none is left out at the
    // cut.
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), 300);
    // The service checked 150 of each request at once and queued the rest: the sums are told.
    EXPECT_EQ(barText(screen),
              Strings::plural(u"cp.dash.batch_done"_s, 250, {{u"done"_s, u"250"_s}, {u"queued"_s, u"50"_s}}));

    // Three chosen dossiers go in one request, in the order they were chosen.
    screen->setSelecting(true);
    // Deliberately not in the list's order, so that a request sorted by row would differ from the
    // order of choosing.
    for (const int row : {5, 1, 3})
        screen->activate(row);
    const QStringList chosen = screen->state().selected();
    ASSERT_EQ(chosen.size(), 3);
    EXPECT_EQ(screen->refreshButton()->text(), Strings::of(u"cp.dash.refresh_selected"_s, {{u"count"_s, u"3"_s}}));
    service().clearRequests();
    QTest::mouseClick(screen->refreshButton(), Qt::LeftButton);
    ASSERT_TRUE(
        kvtest::runUntil([&] { return !sent("POST", "/v1/compliance/refresh").empty() && !screen->refreshing(); }));
    const auto one = sent("POST", "/v1/compliance/refresh");
    ASSERT_EQ(one.size(), 1u);
    Json expected = Json::array();
    for (const QString& t : chosen)
        expected.push_back(t.toStdString());
    // JSON arrays are equal only when their order is too, so this checks the order as well as the
    // three tokens.
    EXPECT_EQ(Json::parse(one[0].body).at("companies"), expected);
    // A batch that went through ends the selecting mode; the refused one in the next test leaves
    // it on.
    EXPECT_FALSE(screen->state().selecting());
}

// After a refusal the rows chosen stay chosen, so the same batch can be sent again without
// choosing anew. The text in the bar is the service's message from the 422 answer.
TEST_F(ComplianceScreensTest, ARefusedBatchKeepsRowsAndSelection)
{
    auto* screen = dashboard();
    screen->setSelecting(true);
    screen->activate(0);
    service().forceAnswer("/v1/compliance/refresh", {.status = 422, .body = Json{{"message", "Trop de dossiers."}}}, 1);
    launch(screen->refreshBatch(), u"batch"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return !screen->refreshing(); }));
    EXPECT_EQ(barText(screen), u"Trop de dossiers."_s);
    EXPECT_TRUE(screen->state().selecting());
    EXPECT_EQ(screen->state().selected().size(), 1);
}

// Every chip pressed from the keyboard makes the chips again, and so does the list read again
// while the keyboard is on one: it stays on the chip of the same filter.
TEST_F(ComplianceScreensTest, TheKeyboardStaysOnTheChipItPressed)
{
    auto* screen = dashboard();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(kvtest::runUntil([&] { return window->isActiveWindow(); }));
    // Names are kept and not pointers: the chips are made again at each step, and the object name
    // is what ties a new chip to the one it replaces.
    QStringList names;
    for (QPushButton* chip : screen->chipButtons())
        names << chip->objectName();
    ASSERT_GT(names.size(), 2) << "the fixture's dossiers show several filters";
    const auto chipNamed = [&](const QString& name) -> QPushButton* {
        for (QPushButton* chip : screen->chipButtons())
            if (chip->objectName() == name)
                return chip;
        return nullptr;
    };
    struct Action {
        const char* name;
        std::function<void(QPushButton*)> run;
    };
    const std::vector<Action> actions = {
        {"pressed", [](QPushButton* chip) { QTest::keyClick(chip, Qt::Key_Space); }},
        {"read again", [&](QPushButton*) { kvtest::run(screen->load()); }},
    };
    for (const Action& action : actions)
        for (const QString& name : names) {
            SCOPED_TRACE(std::string(action.name) + " " + name.toStdString());
            QPointer<QPushButton> chip = chipNamed(name);
            ASSERT_TRUE(chip);
            chip->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(kvtest::runUntil([&] { return QApplication::focusWidget() == chip; }));
            action.run(chip);
            // A chip of the same name must exist after each action, as it is looked up here and
            // used without a check for null.
            ASSERT_TRUE(kvtest::runUntil([&] { return !screen->loading() && !chipNamed(name)->isHidden(); }));
            kvtest::drainEvents();
            // Were the old chip still in the row, it would have kept the focus by itself and the
            // test would show nothing.
            EXPECT_NE(chipNamed(name), chip.data()) << "the chips were not made again";
            QWidget* now = QApplication::focusWidget();
            EXPECT_EQ(now, chipNamed(name))
                << "the keyboard went to "
                << (now ? now->metaObject()->className() + std::string(" ") + now->objectName().toStdString()
                        : std::string("nowhere"));
        }
}

// A search matching nothing under a filter offers to show every dossier; pressed from the
// keyboard while the search still matches nothing, the notice is made again without its button:
// the keyboard goes to the chip now chosen rather than to the window's first control.
TEST_F(ComplianceScreensTest, ShowingAllFromAnEmptyListHandsTheKeyboardToItsChip)
{
    auto* screen = dashboard();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(kvtest::runUntil([&] { return window->isActiveWindow(); }));
    QPushButton* other = nullptr;
    // Takes the last chip that is not the one for all; any other filter would do.
    for (QPushButton* chip : screen->chipButtons())
        if (chip->objectName() != u"cpChip_all"_s)
            other = chip;
    ASSERT_NE(other, nullptr) << "the fixture's dossiers show a filter besides all";
    other->click();
    kvtest::drainEvents();
    // No dossier matches this text, so the list stays empty even after the filter has gone back to
    // all.
    QTest::keyClicks(screen->findChild<QLineEdit*>(u"cpDashSearch"_s), u"§§ nothing like it"_s);
    QPushButton* showAll = nullptr;
    ASSERT_TRUE(kvtest::runUntil([&] {
        // Looked up at each turn, since the notice with this button appears only once the typed
        // search has been applied.
        showAll = screen->findChild<QPushButton*>(u"cpEmptyAction"_s);
        return showAll && showAll->isVisible();
    }));
    showAll->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(kvtest::runUntil([&] { return QApplication::focusWidget() == showAll; }));
    QTest::keyClick(showAll, Qt::Key_Space);
    // From here on showAll is not used again, as the key press makes the notice anew without its
    // button.
    kvtest::drainEvents();
    QWidget* now = QApplication::focusWidget();
    ASSERT_NE(now, nullptr) << "the keyboard went nowhere";
    EXPECT_EQ(now->objectName(), u"cpChip_all"_s)
        << "the keyboard went to " << now->metaObject()->className() << " " << now->objectName().toStdString();
}

// A chip clicked with the mouse makes the chips again from inside its own click: the clicked one
// leaves the row at once and is deleted only once the click is over. Typing in the search then
// narrows the list in the sort's order.
TEST_F(ComplianceScreensTest, AClickedChipFiltersAndTypingNarrowsTheList)
{
    auto* screen = dashboard();
    QPushButton* all = nullptr;
    for (QPushButton* chip : screen->chipButtons())
        if (chip->objectName() == u"cpChip_all")
            all = chip;
    ASSERT_NE(all, nullptr);
    // Turns null when the chip is deleted, which lets the test tell a chip out of the row from a
    // chip that is gone.
    const QPointer<QPushButton> clicked(all);
    QTest::mouseClick(all, Qt::LeftButton);
    EXPECT_EQ(screen->state().filter(), u"all"_s);
    // Already out of the row without any event having been run: the replacement happens inside the
    // click.
    EXPECT_FALSE(screen->chipButtons().contains(clicked.data()));
    // Still there while the click ends, out of sight and out of the screen.
    ASSERT_FALSE(clicked.isNull());
    EXPECT_TRUE(clicked->isHidden());
    EXPECT_EQ(clicked->parent(), nullptr);
    // deleteLater() leaves a DeferredDelete event behind. It is delivered by hand here, so the
    // chip's end falls exactly between the two checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(clicked.isNull());
    const int everyone = screen->list()->model()->rowCount();
    ASSERT_GT(everyone, 1);

    const QString name = screen->state().rows().front().name;
    screen->searchField()->setFocus();
    QTest::keyClicks(screen->searchField(), name.left(4));
    // Nothing is waited for between typing and counting, so the list has to be narrowed by the key
    // presses themselves.
    const int narrowed = screen->list()->model()->rowCount();
    EXPECT_GT(narrowed, 0);
    EXPECT_LT(narrowed, everyone);
    // visible() holds indexes into rows() in the order shown: line i of the list has to carry the
    // token of rows()[visible()[i]].
    std::vector<int> expected = screen->state().visible();
    ASSERT_EQ(int(expected.size()), narrowed);
    for (int i = 0; i < narrowed; ++i)
        EXPECT_EQ(screen->list()->model()->index(i, 0).data(DashboardListModel::TokenRole).toString(),
                  screen->state().rows()[std::size_t(expected[std::size_t(i)])].token);
    screen->searchField()->clear();
    EXPECT_EQ(screen->list()->model()->rowCount(), everyone);
}

TEST_F(ComplianceScreensTest, SavedExportsAreTheServedBytesAndAnEmptyOneFails)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    kvtest::RecordingDesktop desktop;
    ChannelMessenger messenger;
    MethodChannel host{&messenger, ChannelSide::Host, QString(channel_name::files)};
    // The dialog handler below holds this by reference, so each export goes to the path set last
    // before it.
    QString target;
    FileSaver& saver = FileSaver::instance();
    saver.attach(&messenger);
    saver.setPreferences(&prefs);
    saver.setSystem(&desktop);
    // Plays the platform's side of the files channel: a save dialog that answers at once with the
    // path in target, without showing anything.
    host.setMethodCallHandler(MethodChannel::SyncHandler([&target](MethodCall call) {
        if (call.method == u"saveDialog"_s)
            return ChannelResult::success(target);
        return ChannelResult::notImplemented();
    }));

    auto* screen = dashboard();
    screen->setFilter(u"all"_s);
    screen->searchField()->setText(u"  a "_s);
    for (const QString& format : {u"csv"_s, u"pdf"_s}) {
        target = folder.filePath(u"export."_s + format);
        service().clearRequests();
        launch(screen->exportAs(format), u"export"_s);
        // The file has to exist as well as the export be over, since exporting() alone would also
        // be false for an export that failed.
        ASSERT_TRUE(kvtest::runUntil([&] { return !screen->exporting() && QFile::exists(target); }));
        const auto gets = sent("GET", "/v1/compliance/export");
        ASSERT_EQ(gets.size(), 1u);
        EXPECT_EQ(gets[0].queryValue("q"), "  a "); // sent as typed
        EXPECT_EQ(gets[0].queryValue("alert"), "all");
        // The same request answered again: the bytes the service serves.
        const auto served = kvtest::run(
            api->compliance().downloadComplianceExport(u"all"_s, std::nullopt, format, u"  a "_s, u"severity"_s));
        ASSERT_TRUE(served.value.has_value());
        QFile saved(target);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        // Compared by hash, so a difference prints two short digests and not two whole exports.
        EXPECT_EQ(QCryptographicHash::hash(saved.readAll(), QCryptographicHash::Sha256),
                  QCryptographicHash::hash(served.value->bytes, QCryptographicHash::Sha256));
        if (format == u"pdf") {
            EXPECT_TRUE(served.value->bytes.startsWith("%PDF-1.4"));
        }
    }
    // The earlier exports may have left a bar on show, which barText() at the end would take for
    // the message of the failed one.
    MessageBar::hideCurrent(screen);
    service().forceAnswer("/v1/compliance/export", {.status = 200, .body = Json(""), .contentType = "text/csv"}, 1);
    target = folder.filePath(u"empty.csv"_s);
    launch(screen->exportAs(u"csv"_s), u"export"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return !screen->exporting(); }));
    // The dialog did offer this path, yet no file may appear there, not even one without content.
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_FALSE(barText(screen).isEmpty());
}

// ---- the bell and its panel -----------------------------------------------------------------

TEST_F(ComplianceScreensTest, BellHidesOn404AndComesBackAtTheNextTick)
{
    // The bell gets its tickers from this clock, so its two-minute steps pass at once and only
    // when the test says so.
    kvtest::FakeClock clock;
    auto* host = show(new QWidget);
    auto* bell = new ComplianceBell(*api, {.tickers = clock.factory()}, host);
    bell->show();
    ASSERT_TRUE(kvtest::runUntil([&] { return bell->unread() > 0; }));
    // Three digits do not fit the badge, so a count above 99 is shown as 99+; a count of 3 is
    // shown as it is.
    EXPECT_EQ(bell->badge(), u"99+"_s);
    service().forceAnswer("/v1/compliance/notifications", {.status = 404}, 1);
    clock.advance(std::chrono::seconds(120));
    // A 404 means that the service does not offer notifications, which takes the bell away without
    // a message.
    ASSERT_TRUE(kvtest::runUntil([&] { return !bell->available(); }));
    EXPECT_TRUE(bell->isHidden());
    // A server fault changes nothing.
    service().forceAnswer("/v1/compliance/notifications", {.status = 500}, 1);
    clock.advance(std::chrono::seconds(120));
    // The fault answered before the next tick asks: only the last count asked is shown.
    ASSERT_TRUE(kvtest::runUntil([&] { return api->httpClient()->inFlight() == 0; }));
    kvtest::drainEvents();
    // Nor does the fault bring the bell back: that takes an answer that can be read, which the
    // next tick gets.
    EXPECT_TRUE(bell->isHidden());
    clock.advance(std::chrono::seconds(120));
    ASSERT_TRUE(kvtest::runUntil([&] { return bell->available(); }));
    EXPECT_FALSE(bell->isHidden());
}

// Loads overlap: the dashboard's refresh pressed while the last one hangs, the bell's tick while
// the panel closes. The answer to the last request is the one shown, whichever comes back last.
TEST_F(ComplianceScreensTest, AnOvertakenAnswerNeverReplacesTheLastOnes)
{
    auto* screen = dashboard();
    ASSERT_GT(screen->state().rows().size(), 1u);
    const auto settled = [&] { return api->httpClient()->inFlight() == 0; };
    // The dashboard's own requests must be over before an answer is held, or the hold could fall
    // on one of them.
    ASSERT_TRUE(kvtest::runUntil(settled));
    const std::size_t loads = service().requestsTo("/v1/compliance").size();
    service().holdAnswers("/v1/compliance", std::chrono::minutes(1), 1);
    launch(screen->load(), u"held load"_s);
    // The held request has to reach the service first. Sent too late, it could take the forced
    // answer meant for the second load.
    ASSERT_TRUE(kvtest::runUntil([&] { return service().requestsTo("/v1/compliance").size() == loads + 1; }));
    // One row only, while the dashboard was seen above to have more, so the number of rows tells
    // which answer is on show.
    const Json latest = Json::parse(R"({"data": [{"company": {"token": "t-latest", "name": "Dossier le plus récent"},
        "alerts": [{"code": "ceased", "level": "critical"}], "severity": 3}],
        "summary": {"total": 1, "with_alerts": 1, "by_alert": {"ceased": 1}}})");
    service().forceAnswer("/v1/compliance", {.status = 200, .body = latest}, 1);
    launch(screen->load(), u"latest load"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return screen->state().rows().size() == 1u; }));
    // Now the older answer comes last. Were it taken, the dashboard would go back to its several
    // rows.
    service().releaseDelays();
    ASSERT_TRUE(kvtest::runUntil(settled));
    kvtest::drainEvents();
    ASSERT_EQ(screen->state().rows().size(), 1u);
    EXPECT_EQ(screen->state().rows().front().name, u"Dossier le plus récent"_s);

    auto* bell = new ComplianceBell(*api, {}, show(new QWidget));
    bell->show();
    // Starting above 3 makes the forced count of 3 a visible change, so reaching it proves that
    // the latest answer was the one used.
    ASSERT_TRUE(kvtest::runUntil([&] { return bell->unread() > 3 && settled(); }));
    const std::size_t asked = service().requestsTo("/v1/compliance/notifications").size();
    service().holdAnswers("/v1/compliance/notifications", std::chrono::minutes(1), 1);
    launch(bell->refresh(), u"held count"_s);
    ASSERT_TRUE(
        kvtest::runUntil([&] { return service().requestsTo("/v1/compliance/notifications").size() == asked + 1; }));
    service().forceAnswer("/v1/compliance/notifications",
                          {.status = 200, .body = Json{{"data", Json::array()}, {"unread", 3}}}, 1);
    launch(bell->refresh(), u"latest count"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return bell->unread() == 3; }));
    service().releaseDelays();
    ASSERT_TRUE(kvtest::runUntil(settled));
    kvtest::drainEvents();
    EXPECT_EQ(bell->unread(), 3);
    EXPECT_EQ(bell->badge(), u"3"_s);
}

// The toggle changes the list before the service has answered, so a refusal must bring the
// service's state back. The test checks both moments: the changed count straight after the launch
// and the old count after the reload.
TEST_F(ComplianceScreensTest, AFailedToggleReloadsTheList)
{
    auto* host = show(new QWidget);
    auto* bell = new ComplianceBell(*api, {}, host);
    bell->show();
    launch(bell->open(), u"panel"_s);
    NotificationsPanel* panel = nullptr;
    ASSERT_TRUE(kvtest::runUntil([&] {
        panel = window->findChild<NotificationsPanel*>();
        return panel && panel->list().loaded();
    }));
    const int unread = panel->list().unread();
    const bool wasRead = notificationRead(panel->list().items().front());
    // A read item is sent to the unread path and an unread one to the read path, so the fault goes
    // on whichever this toggle will call.
    service().forceAnswer(wasRead ? "/v1/compliance/notifications/unread" : "/v1/compliance/notifications/read",
                          {.status = 500}, 1);
    // Empties the log, so that the GET waited for below is the reload and not the panel's first
    // read.
    service().clearRequests();
    launch(panel->toggleRead(0), u"toggle"_s);
    // At once, locally; then the refusal brings the service's list back.
    EXPECT_EQ(panel->list().unread(), unread + (wasRead ? 1 : -1));
    ASSERT_TRUE(kvtest::runUntil([&] { return !sent("GET", "/v1/compliance/notifications").empty(); }));
    ASSERT_TRUE(kvtest::runUntil([&] { return panel->list().unread() == unread; }));
    EXPECT_EQ(notificationRead(panel->list().items().front()), wasRead);
}

// Follows one notification from the bell to the dossier: one POST with its id, the dossier's
// workspace on its compliance tab, and the panel gone from the window.
TEST_F(ComplianceScreensTest, OpeningANotificationMarksItReadAndShowsTheStatusTab)
{
    auto* host = show(new QWidget);
    auto* bell = new ComplianceBell(*api, {}, host);
    bell->show();
    QTest::mouseClick(bell, Qt::LeftButton);
    NotificationsPanel* panel = nullptr;
    ASSERT_TRUE(kvtest::runUntil([&] {
        panel = window->findChild<NotificationsPanel*>();
        return panel && !panel->rows().isEmpty();
    }));
    const auto items = panel->list().items();
    const auto unreadAt = std::find_if(items.begin(), items.end(), [](const Json& n) { return !notificationRead(n); });
    // Depends on the seed having an unread notification; opening a read one would not show the
    // marking.
    ASSERT_NE(unreadAt, items.end());
    // Copied, because opening the item marks it read and closes the panel that holds the list.
    const Json item = *unreadAt;
    service().clearRequests();
    launch(panel->openItem(int(unreadAt - items.begin())), u"open"_s);
    CompanyScreen* workspace = nullptr;
    ASSERT_TRUE(kvtest::runUntil([&] {
        workspace = window->findChild<CompanyScreen*>();
        // The workspace has to exist and to have reached the tab; it may be found in the window
        // before its tab is set.
        return workspace != nullptr && workspace->tab() == u"compliance"_s;
    }));
    const auto reads = sent("POST", "/v1/compliance/notifications/read");
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(Json::parse(reads[0].body), (Json{{"ids", Json::array({item.at("id")})}}));
    EXPECT_EQ(workspace->publicToken(), QString::fromStdString(item.at("company").at("token").get<std::string>()));
    EXPECT_EQ(window->findChild<NotificationsPanel*>(), nullptr);
}

// Either of the two is enough: the focus alone shows the buttons, leaving it hides them, and the
// pointer alone shows them again.
TEST_F(ComplianceScreensTest, ARowShowsItsButtonsOnHoverOrFocus)
{
    NotificationsPanel* panel = openedPanel();
    ASSERT_NE(panel, nullptr);
    NotificationRow* row = panel->rows().front();
    EXPECT_FALSE(row->actionsShown());
    row->setFocus();
    kvtest::drainEvents();
    EXPECT_TRUE(row->actionsShown());
    panel->setFocus();
    kvtest::drainEvents();
    // Fetched again, so the check is on the row now in the panel even if the change of focus had
    // made the rows anew.
    row = panel->rows().front();
    EXPECT_FALSE(row->actionsShown());
    // Made by hand, so the check does not depend on where the real pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(row, &enter);
    EXPECT_TRUE(row->actionsShown());
}

// A long list shows its rows a page at a time: the button under them adds the next page and
// takes the keyboard to its first row; another filter starts again from the first page.
TEST_F(ComplianceScreensTest, ALongListShowsItsRowsAPageAtATime)
{
    Json data = Json::array();
    // 120 items with the odd ids unread give 60 unread ones, the figure sent along as the unread
    // count.
    for (int i = 1; i <= 120; ++i)
        data.push_back(Json{{"id", i},
                            {"type", "vat_changed"},
                            {"level", "info"},
                            {"read", i % 2 == 0},
                            {"created_at", "2026-12-01T09:00:00Z"},
                            {"company", {{"name", "Dossier " + std::to_string(i)}, {"token", "t"}}}});
    // Set without a count, so each later read of the list gets these same 120 items.
    service().forceAnswer("/v1/compliance/notifications",
                          {.status = 200, .body = Json{{"data", data}, {"unread", 60}}});
    NotificationsPanel* panel = openedPanel();
    ASSERT_NE(panel, nullptr);
    const auto more = [&] { return panel->moreButton(); };
    if (const QString dir = shotDir(); !dir.isEmpty()) {
        // The end of the first page, with the button under it.
        QDir().mkpath(dir);
        nav->finishAnimations();
        auto* scroll = panel->findChild<QScrollArea*>(u"cpNotifScroll"_s);
        ASSERT_NE(scroll, nullptr);
        for (const QString& theme : {u"papier"_s, u"encre"_s}) {
            useTheme(theme);
            kvtest::drainEvents();
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            kvtest::drainEvents();
            kvtest::savePicture(window->grab(), dir + u"/compliance-notifications-more-"_s + theme + u".png"_s);
        }
        // The steps below begin in the same theme and at the same scroll position whether or not
        // pictures were taken.
        useTheme(u"papier"_s);
        scroll->verticalScrollBar()->setValue(0);
    }
    struct Step {
        bool unreadOnly;
        int clicks;
        int rows;
        int left; // 0: no button
    };
    // Pages are of 50 rows and the clicks add to the step before. All 120: 50 shown and 70 left,
    // then 100 and 20, then 120 and none. The 60 unread: 50 and 10 left, then 60 and none.
    for (const Step& step : {Step{false, 0, 50, 70}, Step{false, 1, 100, 20}, Step{false, 1, 120, 0},
                             Step{true, 0, 50, 10}, Step{true, 1, 60, 0}}) {
        SCOPED_TRACE(testing::Message() << step.unreadOnly << " " << step.rows);
        // Set only when it changes, so that the pages already added in the step before stay.
        if (step.unreadOnly != panel->unreadOnly())
            panel->setUnreadOnly(step.unreadOnly);
        for (int i = 0; i < step.clicks; ++i) {
            ASSERT_NE(more(), nullptr);
            // The number of rows before the click is also the index of the first row added, the
            // one that must take the keyboard.
            const qsizetype before = panel->rows().size();
            QTest::mouseClick(more(), Qt::LeftButton);
            kvtest::drainEvents();
            ASSERT_LT(before, panel->rows().size());
            EXPECT_TRUE(panel->rows()[before]->hasFocus());
        }
        kvtest::drainEvents();
        EXPECT_EQ(panel->rows().size(), step.rows);
        if (step.left == 0) {
            // With nothing left the button may be gone or merely hidden; both count.
            EXPECT_TRUE(more() == nullptr || more()->isHidden());
        } else {
            ASSERT_NE(more(), nullptr);
            EXPECT_FALSE(more()->isHidden());
            EXPECT_TRUE(more()->text().contains(QString::number(step.left))) << more()->text().toStdString();
        }
    }
}

// A dossier's logo covers the row's avatar once it has loaded; while it loads, or when it does
// not, the box stays empty; a dossier without one shows a building.
TEST_F(ComplianceScreensTest, ARowShowsItsDossiersLogoOnceLoaded)
{
    const auto item = [](const Json& company) {
        // The items differ only in their company, so any difference between the avatars comes from
        // the logo.
        return Json{{"id", 1}, {"type", "vat_changed"}, {"level", "info"}, {"read", false}, {"company", company}};
    };
    const std::string logo = baseUrl().chopped(3).toStdString() + "/files/maps/1.png";
    const auto avatarOf = [](NotificationRow* row) { return row->findChild<QWidget*>(u"cpNotifAvatar"_s); };
    const std::string missing = baseUrl().chopped(3).toStdString() + "/files/maps/none.png";
    NotificationRow* plain = nullptr;
    NotificationRow* broken = nullptr;
    NotificationRow* withLogo = nullptr;
    // A row without a logo, one whose logo is not found and one with a logo; answers what the
    // avatar of the second looks like.
    const auto rows = [&] {
        auto* host = show(new QWidget);
        auto* column = new QVBoxLayout(host);
        plain = new NotificationRow(item({{"name", "Sans logo"}, {"logo_url", nullptr}}), u"x"_s, u"y"_s);
        broken = new NotificationRow(item({{"name", "Logo perdu"}, {"logo_url", missing}}), u"x"_s, u"y"_s);
        withLogo = new NotificationRow(item({{"name", "Avec logo"}, {"logo_url", logo}}), u"x"_s, u"y"_s);
        for (NotificationRow* row : {plain, broken, withLogo})
            column->addWidget(row);
        column->addStretch(1);
        kvtest::drainEvents();
        return avatarOf(broken)->grab().toImage();
    };
    // The box as it looks with no logo in it, taken before an answer has been waited for. The
    // three rows are judged by whether they differ from this picture.
    const QImage empty = rows();
    ASSERT_NE(avatarOf(withLogo), nullptr);
    ASSERT_TRUE(kvtest::runUntil([&] { return avatarOf(withLogo)->grab().toImage() != empty; }))
        << "the logo never showed";
    EXPECT_NE(avatarOf(plain)->grab().toImage(), empty) << "no building for a dossier without a logo";
    // Without this wait the box could be empty merely because the missing logo had not been asked
    // for yet.
    ASSERT_TRUE(kvtest::runUntil([&] { return !sent("GET", "/files/maps/none.png").empty(); }));
    kvtest::drainEvents();
    EXPECT_EQ(avatarOf(broken)->grab().toImage(), empty) << "a logo that is not found fills the box";
    if (const QString dir = shotDir(); !dir.isEmpty()) {
        QDir().mkpath(dir);
        for (const QString& theme : {u"papier"_s, u"encre"_s}) {
            useTheme(theme);
            // The rows are built again for each theme, because the empty box to compare with has
            // to be drawn in the same theme.
            const QImage none = rows();
            ASSERT_TRUE(kvtest::runUntil([&] { return avatarOf(withLogo)->grab().toImage() != none; }));
            kvtest::drainEvents();
            kvtest::savePicture(window->grab(), dir + u"/compliance-notification-logo-"_s + theme + u".png"_s);
        }
    }
}

// A dossier of the user's list with a picture shows it in its dashboard row once it has
// arrived; the rows keep their initials until then.
TEST_F(ComplianceScreensTest, ADashboardRowShowsItsDossiersPicture)
{
    const kvts::SeedDossier& seeded = seed().dossiers.at(0);
    const std::string picture = baseUrl().chopped(3).toStdString() + "/files/maps/1.png";
    // Written to the service's database before the dashboard loads, so that the first list read
    // already carries the address.
    service().withDatabase([&](kvts::Database& db) {
        db.prepare("UPDATE companies SET logo_url = ? WHERE public_token = ?;").with(picture, seeded.publicToken).run();
    });
    auto* screen = dashboard();
    auto* rows = qobject_cast<DashboardRowDelegate*>(screen->list()->itemDelegate());
    ASSERT_NE(rows, nullptr);
    const QString token = QString::fromStdString(seeded.publicToken);
    EXPECT_FALSE(rows->showsPicture(token));
    // Searching for the dossier's name brings its row into view, whatever its place in the sort.
    screen->searchField()->setText(QString::fromStdString(seeded.name));
    ASSERT_TRUE(kvtest::runUntil([&] { return rows->showsPicture(token); })) << "the dossier's picture never came";
    // The picture is kept for its own token and does not appear for another dossier.
    EXPECT_FALSE(rows->showsPicture(QString::fromStdString(seed().dossiers.at(1).publicToken)));
    if (const QString dir = shotDir(); !dir.isEmpty()) {
        QDir().mkpath(dir);
        for (const QString& theme : {u"papier"_s, u"encre"_s}) {
            useTheme(theme);
            auto* shown = dashboard();
            auto* painted = qobject_cast<DashboardRowDelegate*>(shown->list()->itemDelegate());
            shown->searchField()->setText(QString::fromStdString(seeded.name));
            ASSERT_TRUE(kvtest::runUntil([&] { return painted->showsPicture(token); }));
            kvtest::drainEvents();
            kvtest::savePicture(window->grab(), dir + u"/compliance-dashboard-avatar-"_s + theme + u".png"_s);
        }
    }
}

// The repaint that follows a keystroke shows the narrowed rows at once: the list does not wait
// for the event loop's next turn to lay them out, which would show an empty list first.
TEST_F(ComplianceScreensTest, TheFirstRepaintAfterAKeystrokeShowsTheNarrowedRows)
{
    window->resize(1400, 900);
    auto* screen = dashboard();
    QListView* list = screen->list();
    kvtest::drainEvents();
    const QString name = screen->state().rows().front().name;
    // First the list gets shorter, then the empty text brings all the rows back; both repaints
    // must be complete at once.
    for (const QString& typed : {name.left(3), QString()}) {
        screen->searchField()->setText(typed);
        // grab() paints immediately, before any posted event has run, so this is what the first
        // repaint shows.
        const QImage first = list->viewport()->grab().toImage();
        kvtest::drainEvents();
        const QImage settled = list->viewport()->grab().toImage();
        // Two pictures of an empty list would be equal as well and prove nothing.
        ASSERT_GT(list->model()->rowCount(), 0);
        EXPECT_TRUE(first == settled) << typed.toStdString();
    }
}

// A dashboard row copied from the picture kept of it has the pixels of the row drawn afresh, in
// both themes: plain, under the pointer, with the keyboard's focus, and chosen while selecting.
TEST_F(ComplianceScreensTest, ADashboardRowCopiedFromItsPictureIsTheRowDrawnAgain)
{
    window->resize(1400, 900);
    auto* screen = dashboard();
    QListView* list = screen->list();
    auto* rows = qobject_cast<DashboardRowDelegate*>(list->itemDelegate());
    ASSERT_NE(rows, nullptr);
    ASSERT_GE(list->model()->rowCount(), 3);
    const auto hoverOver = [&](int row) {
        const QPoint at = list->visualRect(list->model()->index(row, 0)).center();
        QHoverEvent move(QEvent::HoverMove, at, at, QPoint(-1, -1));
        QApplication::sendEvent(list->viewport(), &move);
    };
    // The states are reached in this order and build on one another, so each reach() only adds
    // what its state needs.
    const std::pair<const char*, std::function<void()>> states[] = {
        {"plain", [] {}},
        {"hover", [&] { hoverOver(1); }},
        {"focus",
         [&] {
             hoverOver(-1);
             list->setFocus();
             list->setCurrentIndex(list->model()->index(0, 0));
         }},
        {"selecting",
         [&] {
             screen->setSelecting(true);
             screen->activate(1);
         }},
    };
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        // Null at first, so that the plain state also counts as different from what was before.
        QImage before;
        for (const auto& [name, reach] : states) {
            reach();
            kvtest::drainEvents();
            // With kept pictures off, each row is drawn afresh; this is the reference for the two
            // grabs below.
            rows->setKeepsPictures(false);
            const QImage drawn = list->viewport()->grab().toImage();
            EXPECT_TRUE(drawn != before) << name; // each state shows
            before = drawn;
            rows->setKeepsPictures(true);
            // The first grab with pictures on makes them and the second copies them. Both have to
            // match the reference, so neither the making nor the copying may change a pixel.
            const QImage made = list->viewport()->grab().toImage();
            const std::size_t kept = rows->keptPictures();
            const QImage copied = list->viewport()->grab().toImage();
            EXPECT_GT(kept, 0u) << name;
            EXPECT_EQ(rows->keptPictures(), kept) << name; // the second paint made none
            EXPECT_TRUE(made == drawn) << theme.toStdString() << ' ' << name;
            EXPECT_TRUE(copied == drawn) << theme.toStdString() << ' ' << name;
        }
        // Back to plain rows, or the first state under the next theme would still show the
        // selecting mode.
        screen->setSelecting(false);
    }
}

// ---- pictures -------------------------------------------------------------------------------

TEST_F(ComplianceScreensTest, Pictures)
{
    const QString dir = shotDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    QDir().mkpath(dir);
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        for (const auto& [width, name] : {std::pair{1400, u"two-columns"_s}, std::pair{1024, u"one-column"_s}}) {
            window->resize(width, 900);
            auto* view = show(new ComplianceView(*api, dossier(0), nullptr));
            ASSERT_TRUE(kvtest::runUntil([&] { return view->answer().has_value(); }));
            kvtest::drainEvents();
            kvtest::savePicture(window->grab(), dir + u"/compliance-card-"_s + name + u"-"_s + theme + u".png"_s);
            // Takes the card off the navigator again, so that the next width and the dashboard are
            // shown without it underneath.
            nav->pop();
            nav->finishAnimations();
        }
        window->resize(1400, 900);
        auto* screen = dashboard();
        screen->setSelecting(true);
        screen->activate(0);
        screen->activate(2);
        kvtest::drainEvents();
        kvtest::savePicture(window->grab(), dir + u"/compliance-dashboard-selecting-"_s + theme + u".png"_s);
        // The dashboard's own bell, in contrast to the other tests, which put one on an empty
        // page.
        auto* bell = screen->findChild<ComplianceBell*>();
        ASSERT_NE(bell, nullptr);
        launch(bell->open(), u"panel"_s);
        NotificationsPanel* panel = nullptr;
        ASSERT_TRUE(kvtest::runUntil([&] {
            panel = window->findChild<NotificationsPanel*>();
            return panel && !panel->rows().isEmpty();
        }));
        nav->finishAnimations();
        kvtest::drainEvents();
        kvtest::savePicture(window->grab(), dir + u"/compliance-notifications-"_s + theme + u".png"_s);
        // Two pops are needed: the first closes the panel, the second the dashboard under it.
        nav->pop();
        nav->finishAnimations();
        nav->pop();
        nav->finishAnimations();
        kvtest::drainEvents();
    }
}

} // namespace
