// The help in a signed-in window: F1 toggles this screen's page, "?" does so outside text
// fields (in one it types), a running tour keeps both, and the help's menu rows answer, those
// of the account menu's help submenu too.
#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "features/help/ui/help_centre_panel.h"
#include "features/help/ui/help_host.h"
#include "features/help/ui/help_services.h"
#include "features/help/ui/window_tour.h"
#include "kit/navigation/help_link.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "shell/account_menu.h"
#include "shell/app_shell.h"
#include "shell/hint_toast.h"
#include "shell/root_view.h"
#include "shell/shortcut_dispatcher.h"
#include "support/features.h"
#include "support/memory_secret_store.h"
#include "support/run_task.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "util/app_preferences.h"
#include "util/async.h"
#include "util/help_hints.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Each test drives a real AppShell, built against the test service, with key presses and clicks,
// then reads the outcome from the help controller, the panel slot and the host's panel. SetUp
// builds in order: the registry is filled, the shell is attached to it, the help is looked up from
// the shell, and the host is made from that help. The dispatcher, the locale, the preferences and
// the hints are shared instances, so what a test leaves in them can reach the next one. Effects
// may arrive through the event loop, so the tests drain events or poll with runUntil before
// checking them.
class HelpKeysTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        AppLocale::instance().code.set(u"fr"_s);
        // Set before the shell is built and unset in TearDown, so the address does not carry over
        // to later tests of the same process.
        qputenv("KESTRAVON_DOCS_URL", QByteArray::fromStdString(service().rootUrl() + "/docs"));
        kvtest::registerFeatures();
        api =
            std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity, adminToken());
        shell = std::make_unique<AppShell>(*api);
        FeatureRegistry::attach(shell.get(), &kvtest::testRegistry());
        shell->resize(1300, 800);
        // Made before show(), because a child added to a widget that is already visible stays
        // hidden until it is shown itself, and a hidden field cannot take the focus.
        field = new QLineEdit(shell->navigator());
        shell->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
        help = HelpServices::of(shell.get());
        ASSERT_NE(help, nullptr);
        host = new HelpHost(*help, shell.get());
        ShortcutDispatcher::instance().install();
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp: the dispatcher first, then the shell, and the
        // registry only once the shell attached to it is gone. Resetting an empty pointer does
        // nothing, which covers the test that drops the shell itself.
        ShortcutDispatcher::instance().uninstall();
        shell.reset();
        kvtest::drainEvents();
        qunsetenv("KESTRAVON_DOCS_URL");
        kvtest::testRegistry().clear();
    }

    // Focus moves first and its events are drained before the key is sent, since the widget
    // holding the focus decides whether "?" is typed or toggles the help. The second drain lets
    // the key's effects land before the caller checks them.
    void press(QWidget* where, int key, const QString& text = {})
    {
        where->setFocus();
        kvtest::drainEvents();
        QTest::keyClick(where, Qt::Key(key), key == Qt::Key_Question ? Qt::ShiftModifier : Qt::NoModifier,
                        text.isEmpty() ? 0 : text.at(0).toLatin1());
        kvtest::drainEvents();
    }

    // Declaration order matters here: identity is built from store and prefs, and the shell is
    // built on *api. Members are destroyed in reverse, so the shell goes before the client it
    // refers to.
    Preferences prefs;
    kvtest::MemorySecretStore store;
    DeviceIdentity identity{store, prefs};
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<AppShell> shell;
    // These three are plain pointers that TearDown does not delete. The field belongs to the
    // navigator, its Qt parent, so a test that resets the shell must not touch it afterwards.
    QLineEdit* field = nullptr;
    HelpRuntime* help = nullptr;
    HelpHost* host = nullptr;
};

TEST_F(HelpKeysTest, F1AndTheQuestionMarkToggleThisScreensPage)
{
    // This names the page F1 is expected to open; the check on page() below compares against the
    // same path.
    setHelpContext(u"vat/declaration"_s);
    press(shell->navigator(), Qt::Key_F1);
    ASSERT_TRUE(help->controller().isOpen());
    EXPECT_EQ(help->controller().page(), u"vat/declaration"_s);
    EXPECT_TRUE(shell->helpPanelSlot()->isVisible());
    ASSERT_NE(host->panel(), nullptr);
    // The page loads asynchronously, so the test waits for it before the second F1 closes the
    // panel.
    ASSERT_TRUE(kvtest::runUntil([&] { return host->panel()->loadedPage().has_value(); }));
    press(shell->navigator(), Qt::Key_F1);
    EXPECT_FALSE(help->controller().isOpen());
    EXPECT_FALSE(shell->helpPanelSlot()->isVisible());

    // In a text field "?" is typed; outside it opens the help.
    press(field, Qt::Key_Question, u"?"_s);
    EXPECT_EQ(field->text(), u"?"_s);
    EXPECT_FALSE(help->controller().isOpen());
    press(shell->navigator(), Qt::Key_Question, u"?"_s);
    EXPECT_TRUE(help->controller().isOpen());

    // A page asked for from anywhere opens in the help.
    openHelpPage(u"offline/overview"_s);
    // The panel is already open from the "?" above, so this also shows that a request changes the
    // page of an open help instead of toggling it shut.
    EXPECT_EQ(help->controller().page(), u"offline/overview"_s);
}

TEST_F(HelpKeysTest, NothingOpensWhileATourHoldsTheKeys)
{
    bool touring = true;
    // The callback captures touring by reference and is asked at each key press, so setting the
    // variable to false below is enough to give the keys back.
    help->tourRunning = [&] { return touring; };
    press(shell->navigator(), Qt::Key_F1);
    EXPECT_FALSE(help->controller().isOpen());
    // The dispatch still reports true while nothing opens: during a tour the shortcut counts as
    // handled.
    EXPECT_TRUE(ShortcutDispatcher::instance().dispatch(u"help"_s));
    EXPECT_FALSE(help->controller().isOpen());
    touring = false;
    press(shell->navigator(), Qt::Key_F1);
    EXPECT_TRUE(help->controller().isOpen());
    // Cleared before the test returns, because the callback refers to a local variable that ends
    // here while the help lives on until TearDown.
    help->tourRunning = {};
}

TEST_F(HelpKeysTest, TheMenuRowsRunTheHelpsEntries)
{
    EXPECT_TRUE(ShortcutDispatcher::instance().dispatch(u"help_changelog"_s));
    EXPECT_EQ(help->controller().page(), u"changelog/latest"_s);
    help->controller().close();
    EXPECT_TRUE(ShortcutDispatcher::instance().dispatch(u"shortcuts_help"_s));
    // The dialog is polled for by object name, as it need not exist yet when dispatch returns.
    EXPECT_TRUE(kvtest::runUntil([&] { return shell->findChild<QWidget*>(u"shortcutsDialog"_s) != nullptr; }));
}

// The account menu's help submenu: this screen's page with its key, then every help entry in
// the help's order, the shortcuts included; each choice closes the menus and runs its entry.
TEST_F(HelpKeysTest, TheAccountMenusHelpSubmenuOpensThePageAndTheEntries)
{
    auto* page = new QWidget;
    auto* button = new AccountMenuButton(*api, std::nullopt, 32, page);
    shell->navigator()->open(RouteKind::page, page, {});
    shell->navigator()->finishAnimations();
    // Opens the account menu, then its help row, finishing the animations after each click so that
    // the next click meets a settled menu. A missing menu or row gives null, which the callers'
    // ASSERT_NE turns into a failure; ASSERT macros cannot be used inside a function that returns
    // a value.
    const auto openSubmenu = [&]() -> AccountSubmenu* {
        QTest::mouseClick(button, Qt::LeftButton);
        shell->navigator()->finishAnimations();
        kvtest::drainEvents();
        AccountMenu* menu = button->menu();
        if (!menu || !menu->entry(u"help"_s))
            return nullptr;
        EXPECT_EQ(menu->entry(u"help"_s)->text(), Strings::of(u"hdr.help"_s));
        QTest::mouseClick(menu->entry(u"help"_s), Qt::LeftButton);
        shell->navigator()->finishAnimations();
        kvtest::drainEvents();
        return button->submenu();
    };
    AccountSubmenu* submenu = openSubmenu();
    ASSERT_NE(submenu, nullptr);
    // Children are listed in the order they were added, so comparing the whole vector checks order
    // and count together; an extra entry fails as well.
    std::vector<QString> rows;
    for (QObject* child : submenu->children())
        if (auto* entry = qobject_cast<AccountMenuEntry*>(child))
            rows.push_back(entry->objectName());
    EXPECT_EQ(rows, (std::vector<QString>{u"helpScreen"_s, u"help_docs"_s, u"help_tour"_s, u"help_shortcuts"_s,
                                          u"help_api"_s, u"help_changelog"_s, u"help_support"_s}));
    EXPECT_EQ(submenu->entry(u"helpScreen"_s)->text(), Strings::of(u"hdr.help_screen"_s) + u" (F1)"_s);

    // Set after the submenu was built, so the click below shows that the row reads the context
    // when chosen, not when drawn.
    setHelpContext(u"vat/declaration"_s);
    QTest::mouseClick(submenu->entry(u"helpScreen"_s), Qt::LeftButton);
    shell->navigator()->finishAnimations();
    kvtest::drainEvents();
    EXPECT_FALSE(button->isMenuOpen());
    EXPECT_EQ(shell->navigator()->topmost(), shell->navigator()->routeOf(page)) << "both menus closed";
    ASSERT_TRUE(help->controller().isOpen());
    EXPECT_EQ(help->controller().page(), u"vat/declaration"_s);
    help->controller().close();

    // The menus closed with the first choice, so the submenu is opened afresh and the old pointer
    // is replaced.
    submenu = openSubmenu();
    ASSERT_NE(submenu, nullptr);
    QTest::mouseClick(submenu->entry(u"help_changelog"_s), Qt::LeftButton);
    kvtest::drainEvents();
    EXPECT_EQ(help->controller().page(), u"changelog/latest"_s);
}

TEST_F(HelpKeysTest, PicturesOfTheAccountMenusHelpSubmenu)
{
    // Pictures are taken only when a folder for them is given; otherwise the test is skipped, not
    // failed.
    if (shotDir().isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    QDir().mkpath(shotDir());
    // No need to restore the language: SetUp sets French again before each test.
    AppLocale::instance().code.set(u"en"_s);
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        auto* page = new QWidget;
        auto* row = new QHBoxLayout(page);
        row->addStretch(1);
        auto* button = new AccountMenuButton(*api, std::nullopt, 32, page);
        row->addWidget(button, 0, Qt::AlignTop);
        shell->navigator()->open(RouteKind::page, page, {});
        shell->navigator()->finishAnimations();
        kvtest::drainEvents();
        QTest::mouseClick(button, Qt::LeftButton);
        shell->navigator()->finishAnimations();
        kvtest::drainEvents();
        ASSERT_NE(button->menu(), nullptr);
        QTest::mouseClick(button->menu()->entry(u"help"_s), Qt::LeftButton);
        shell->navigator()->finishAnimations();
        kvtest::drainEvents();
        ASSERT_NE(button->submenu(), nullptr);
        kvtest::savePicture(shell->grab(), shotDir() + u"/account_menu_help_"_s + theme + u".png"_s);
        // Returns to the first route, so the second theme starts without the first round's page
        // and menus.
        shell->navigator()->popToFirst();
        shell->navigator()->finishAnimations();
        kvtest::drainEvents();
    }
    useTheme(u"papier"_s);
}

// The hint's "learn more" opens the hint's page in the help.
TEST_F(HelpKeysTest, AHintsLearnMoreOpensItsPage)
{
    // The second argument is the page that the toast's button must open, as checked below.
    HelpHints::instance().show(u"help.hint.period_locked"_s, u"closing/trial-balance"_s);
    kvtest::drainEvents();
    auto* learnMore = shell->hintToast()->findChild<QPushButton*>(u"hintLearnMore"_s);
    ASSERT_NE(learnMore, nullptr);
    learnMore->click();
    EXPECT_EQ(help->controller().page(), u"closing/trial-balance"_s);
    EXPECT_TRUE(help->controller().isOpen());
    // An empty key means no hint is current: following the link also dismisses it.
    EXPECT_TRUE(HelpHints::instance().current.value().key.isEmpty());
}

// Below 900 points the open panel covers the whole shell; from 900 it takes its width beside
// the screen, the screen keeping the rest.
TEST_F(HelpKeysTest, TheOpenPanelCoversANarrowWindowAndSitsBesideAWideOne)
{
    struct Case {
        int width;
        bool covers;
    };
    QWidget* slot = shell->helpPanelSlot();
    help->controller().openHome();
    kvtest::drainEvents();
    // The panel stays open throughout, so each resize tests a live change of layout: beside,
    // covering, beside, covering. 899 and 900 sit on either side of the limit.
    for (const Case& c : {Case{1300, false}, Case{899, true}, Case{900, false}, Case{600, true}}) {
        shell->resize(c.width, 800);
        kvtest::drainEvents();
        ASSERT_TRUE(slot->isVisible()) << c.width;
        const QRect navigator = shell->navigator()->geometry();
        if (c.covers) {
            EXPECT_EQ(slot->geometry(), shell->rect()) << c.width;
            // The navigator keeps the full width underneath, so covering the screen does not
            // squeeze it.
            EXPECT_EQ(navigator.width(), c.width) << c.width;
        } else {
            // QRect::right() is left + width - 1, so a slot touching the edge of a 1300-wide shell
            // ends at 1299.
            EXPECT_EQ(slot->geometry().right(), c.width - 1) << c.width;
            EXPECT_EQ(navigator.width(), c.width - slot->width()) << c.width;
            EXPECT_GE(slot->width(), ShellLayout::kPanelMin) << c.width;
        }
    }
    // Opened while narrow, it covers at once.
    help->controller().close();
    kvtest::drainEvents();
    shell->resize(700, 800);
    kvtest::drainEvents();
    help->controller().openHome();
    kvtest::drainEvents();
    EXPECT_EQ(slot->geometry(), shell->rect());
}

// Nobody is signed in: F1 on the sign-in screen opens the help all the same. The help made
// as the session ends takes over from the session's: pages asked for from anywhere open in it.
TEST_F(HelpKeysTest, F1OnTheSignInScreenOpensTheHelp)
{
    delete host;
    host = nullptr;
    shell.reset();
    auto root = std::make_unique<RootView>(*api, kvtest::testRegistry());
    // Replaces the root's waits with a single pass through the event loop, so no real time is
    // spent on them.
    root->setSleep([](std::chrono::milliseconds) -> QCoro::Task<void> { co_await kv::yieldToEventLoop(); });
    root->resize(1100, 700);
    root->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    help = HelpServices::of(root.get());
    ASSERT_NE(help, nullptr);
    // The session must exist before logging out; otherwise the wait for its absence below could
    // succeed at once and prove nothing.
    ASSERT_TRUE(kvtest::runUntil([&] { return AppShell::sessionOf(root->shell()) != nullptr; }));
    ASSERT_TRUE(kvtest::run(api->logout()).value.has_value());
    ASSERT_TRUE(kvtest::runUntil([&] { return AppShell::sessionOf(root->shell()) == nullptr; }));
    kvtest::drainEvents();
    const QList<HelpHost*> hosts = root->findChildren<HelpHost*>(u"helpHost"_s);
    // Exactly one host may remain: the session's is gone and the one made for the sign-in screen
    // has replaced it.
    ASSERT_EQ(hosts.size(), 1);

    openHelpPage(u"offline/overview"_s);
    EXPECT_TRUE(help->controller().isOpen());
    EXPECT_EQ(help->controller().page(), u"offline/overview"_s);
    help->controller().close();
    kvtest::drainEvents();

    press(root->navigator(), Qt::Key_F1);
    EXPECT_TRUE(help->controller().isOpen());
    EXPECT_NE(hosts.front()->panel(), nullptr);
    EXPECT_TRUE(root->shell()->helpPanelSlot()->isVisible());
    press(root->navigator(), Qt::Key_F1);
    EXPECT_FALSE(help->controller().isOpen());
    // The help menu's tour row needs someone to record the tour for.
    EXPECT_TRUE(ShortcutDispatcher::instance().dispatch(u"help_tour"_s));
    kvtest::drainEvents();
    EXPECT_FALSE(help->tour().runner().running.value());
    // Destroyed here, while the client and the registry it was built with still exist; TearDown
    // clears the registry later.
    root.reset();
    kvtest::drainEvents();
}

} // namespace

namespace {

// A session's end (the help of its window goes) pauses a tour under way: its overlay leaves the
// sign-in screen and nothing is recorded under whoever signs in next.
TEST_F(HelpKeysTest, ASessionEndingMidTourTakesTheOverlayAndRecordsNothing)
{
    AppPreferences& preferences = AppPreferences::instance();
    // Steps count from zero in the stored state, so 2 is the third step.
    preferences.setTourState(TourState{TourStatus::later, 2, {}});
    launch(help->tour().runner().start(), u"tour"_s); // resumes at step 3 without asking
    ASSERT_TRUE(kvtest::runUntil([this] { return help->tour().overlay() != nullptr; }));
    // Taken once the overlay is up, when the status has already moved from later to pending.
    // Comparing the whole state with it at the end catches any later write.
    const TourState reached = preferences.tourState();
    EXPECT_EQ(reached.status, TourStatus::pending);
    // Deleting the host stands in for the end of the session; the shell and the help runtime stay
    // alive, so the tour can still be inspected.
    delete host;
    host = nullptr;
    ASSERT_TRUE(kvtest::runUntil([this] { return help->tour().overlay() == nullptr; }));
    EXPECT_FALSE(help->tour().runner().running.value());
    EXPECT_EQ(preferences.tourState(), reached);
    // The preferences outlive the test, so the tour state is put back to its default.
    preferences.setTourState(TourState{});
}

} // namespace
