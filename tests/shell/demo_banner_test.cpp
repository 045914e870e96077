// The demo banner against the test service: it appears when a demo session starts, leaving
// closes every route and ends the session, and the home follows. Also grabs the shell with
// the banner in a light and a dark theme when KV_SHOT_DIR names a folder.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include "frame_fixture.h"
#include "kit/controls/buttons.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/small_controls.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/client_access.h"
#include "services/endpoints/demo.h"
#include "session/session.h"
#include "shell/app_shell.h"
#include "shell/demo_banner.h"
#include "shell/demo_widgets.h"
#include "shell/hint_toast.h"
#include "shell/root_view.h"
#include "support/recording_desktop.h"
#include "support/run_task.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "theme/palette.h"
#include "theme/theme.h"
#include "util/app_preferences.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

// Fixture whose client talks to the in-process test service: `OfflineClient` is given that
// service's address in place of its unreachable default, so starting and leaving a demo are real
// requests.
class DemoBannerTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        // Must come before the fake screens are registered, because it clears the same registry
        // they go into. It also sets the language to French, which the texts expected below rely
        // on.
        frametest::resetProcessState();
        frametest::registerFakeScreens();
        env = std::make_unique<frametest::OfflineClient>(baseUrl().chopped(3));
    }

    // Runs what the views left in the event loop while `env` is still alive, as members are
    // destroyed only after TearDown.
    void TearDown() override { kvtest::drainEvents(); }

    std::unique_ptr<frametest::OfflineClient> env;
};

TEST_F(DemoBannerTest, StartsWithTheDemoAndLeavingPopsEverythingAndEndsIt)
{
    RootView root(*env->client, kvtest::testRegistry());
    root.resize(1100, 700);
    root.show();
    kvtest::drainEvents();
    DemoBanner* banner = root.shell()->demoBanner();
    EXPECT_FALSE(banner->isVisible()) << "no demo, no banner";
    EXPECT_EQ(root.homeScreen()->objectName(), u"fakeLogin"_s);

    // With motion, as the strip's growth is checked (every case starts without).
    Palette moving = Palette::current();
    moving.reduceMotion = false;
    ThemeHub::instance().setPalette(moving);
    auto started = kvtest::run(env->client->demo().startDemo());
    ASSERT_TRUE(started.value);
    kvtest::drainEvents();
    EXPECT_TRUE(banner->isVisible());
    // The strip grows to its full height rather than appearing at once.
    EXPECT_LT(banner->height(), banner->sizeHint().height());
    ASSERT_TRUE(kvtest::runUntil([&] { return banner->height() == banner->sizeHint().height(); }));
    EXPECT_EQ(root.homeScreen()->property("kvHomeKey").toString(), u"companies-demo-true"_s);
    ASSERT_NE(banner->signupButton(), nullptr) << "not a store copy: the sign-up button is there";
    EXPECT_EQ(banner->exitButton()->text(), u"Quitter la démo"_s);
    // The path follows the interface language, French here.
    EXPECT_EQ(DemoBanner::signupUrl().path(), u"/fr"_s);

    Navigator* nav = root.navigator();
    auto* deep = new QWidget;
    nav->open(RouteKind::page, deep);
    nav->open(RouteKind::dialog, new QWidget);
    nav->finishAnimations();
    // Three routes: the home, the page and the dialog. Leaving must bring this back to 1, the home
    // alone.
    ASSERT_EQ(nav->depth(), 3);

    banner->exitButton()->click();
    // True as soon as click() returns, before the service has answered. The disabled button and
    // this flag keep a second leave from starting.
    EXPECT_TRUE(banner->isLeaving());
    EXPECT_FALSE(banner->exitButton()->isEnabled());
    banner->leave(); // ignored while leaving
    nav->finishAnimations();
    EXPECT_EQ(nav->depth(), 1) << "leaving first closes every route";

    ASSERT_TRUE(kvtest::runUntil([&] { return !banner->isLeaving(); }));
    EXPECT_FALSE(env->client->demoActive());
    // A wait of its own: the session has ended by now, but with motion on the strip still needs
    // time to shrink to height 0.
    ASSERT_TRUE(kvtest::runUntil([&] { return !banner->isVisible(); })) << "the strip folds away";
    EXPECT_EQ(banner->height(), 0);
    // The banner outlives the demo it showed, so its button has to work again for the next one.
    EXPECT_TRUE(banner->exitButton()->isEnabled());
    EXPECT_EQ(root.homeScreen()->objectName(), u"fakeLogin"_s);
    // Counted over the whole test: the start, the leave and the ignored second leave() together
    // make one request to this path.
    EXPECT_EQ(service().requestsTo("/v1/auth/demo").size(), 1u);
}

// The window is never shown and no demo runs, so the texts must change on the language signal
// itself and not on a show or a paint.
TEST_F(DemoBannerTest, TextsFollowTheLanguage)
{
    RootView root(*env->client, kvtest::testRegistry());
    DemoBanner* banner = root.shell()->demoBanner();
    AppLocale::instance().code.set(u"en"_s);
    EXPECT_EQ(banner->exitButton()->text(), u"Leave the demo"_s);
    EXPECT_EQ(banner->signupButton()->text(), u"Create my account"_s);
    AppLocale::instance().code.set(u"nl"_s);
    EXPECT_EQ(banner->exitButton()->text(), u"Demo verlaten"_s);
}

// Needs no client: the toast listens to the process-wide HelpHints, which is why the state is
// reset first, so that no hint from an earlier test shows.
TEST(HintToast, ShowsTheHintAndClearsItOnTimerOrClose)
{
    frametest::resetProcessState();
    QWidget shell;
    shell.resize(900, 600);
    HintToast toast(&shell);
    shell.show();
    EXPECT_FALSE(toast.isVisible());

    HelpHints::instance().show(u"demo.action_disabled"_s, u"getting-started/demo"_s);
    EXPECT_TRUE(toast.isVisible());
    EXPECT_TRUE(toast.timer().isActive());
    EXPECT_EQ(toast.timer().interval(), 9000);
    EXPECT_EQ(toast.x(), 16);
    // QRect::bottom() is top + height - 1, so adding 1 gives the true lower edge: 600 - 52 = 548,
    // measured from the top of the shell.
    EXPECT_EQ(toast.geometry().bottom() + 1, 600 - 52);

    // Fires the timer's signal by name, which takes the same path as a real timeout without the
    // test waiting for it.
    QMetaObject::invokeMethod(&toast.timer(), "timeout"); // the 9 s are up
    EXPECT_FALSE(toast.isVisible());
    // The shared hint is emptied too, not just the toast hidden; showing the same key again below
    // then counts as a change.
    EXPECT_TRUE(HelpHints::instance().current.value().key.isEmpty());

    HelpHints::instance().show(u"demo.action_disabled"_s, u"getting-started/demo"_s);
    EXPECT_TRUE(toast.isVisible()) << "the same hint again is a new one";
    toast.closeButton()->click();
    EXPECT_FALSE(toast.isVisible());
    // A timer left running after the close would fire during whatever hint came next and cut its
    // time short.
    EXPECT_FALSE(toast.timer().isActive());
}

// Not a check: pictures of the shell with the banner and a hint, for a person to look at.
TEST_F(DemoBannerTest, ShellPictures)
{
    const QString dir = shotDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "set KV_SHOT_DIR to grab the pictures";
    QDir().mkpath(dir);
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    AppLocale::instance().code.set(u"fr"_s);
    RootView root(*env->client, kvtest::testRegistry());
    root.resize(1100, 700);
    root.show();
    auto started = kvtest::run(env->client->demo().startDemo());
    ASSERT_TRUE(started.value);
    // Shown once before the loop, so the toast stands in both pictures and has to follow the
    // change of theme.
    HelpHints::instance().show(u"demo.action_disabled"_s, u"getting-started/demo"_s);
    for (const QString& id : {u"papier"_s, u"encre"_s}) {
        AppPreferencesState state;
        state.themeId = id;
        applyTheme(*app, state, false);
        kvtest::drainEvents();
        EXPECT_TRUE(kvtest::savePicture(root.grab(), dir + u"/shell-"_s + id + u".png"_s));
    }
    // Ends the session that was started above, while the window and the client still exist.
    kvtest::run(env->client->demo().exitDemo());
}

} // namespace

// The sign-up button goes through the application's link rules; a desktop that cannot open the
// address leaves it on the clipboard, and the window says so.
TEST_F(DemoBannerTest, SignUpOpensTheAddressOrSaysItWasCopied)
{
    kvtest::RecordingDesktop desktop;
    // FileSaver is shared by the whole process and is given the address of a local object, so it
    // is set back to null at the end, before `desktop` goes out of scope.
    FileSaver::instance().setSystem(&desktop);
    AppLocale::instance().code.set(u"en"_s);
    RootView root(*env->client, kvtest::testRegistry());
    root.resize(1100, 700);
    root.show();
    kvtest::drainEvents();
    DemoBanner* banner = root.shell()->demoBanner();
    ASSERT_NE(banner->signupButton(), nullptr);
    // The encoded form is what the desktop receives and the clipboard holds; the message shows the
    // readable toString() form instead.
    const QString address = DemoBanner::signupUrl().toString(QUrl::FullyEncoded);
    for (const bool opens : {true, false}) {
        desktop.urlsOpen = opens;
        desktop.opened.clear();
        desktop.clipboard.clear();
        banner->signupButton()->click();
        // Holds in both rounds: opening is tried first even when it fails, and the clipboard is
        // only the fallback.
        EXPECT_EQ(desktop.opened, QStringList{address});
        MessageBar* bar = MessageBar::current(&root);
        if (opens) {
            EXPECT_FALSE(bar);
        } else {
            EXPECT_EQ(desktop.clipboard, address);
            ASSERT_TRUE(bar);
            EXPECT_TRUE(bar->text().contains(DemoBanner::signupUrl().toString()));
            bar->dismiss();
        }
    }
    FileSaver::instance().setSystem(nullptr);
}

// The badge says "demo" in the interface language with the banner's text as its tip, and is
// there only while a demo session runs.
TEST(DemoBadgeTest, ShownOnlyInADemoInTheInterfaceLanguage)
{
    AppLocale::instance().code.set(u"fr"_s);
    frametest::OfflineClient env;
    // Done before the Session is built, so that it starts from a signed-in client.
    kv::ApiClientTestAccess::setLoggedIn(*env.client, true);
    kv::Session session(*env.client);
    QWidget holder;
    // Owned by `holder`, which is declared after `session` and so destroyed first: the badge never
    // outlives the session it watches.
    auto* badge = new DemoBadge(&session, &holder);
    holder.show();
    kvtest::drainEvents();
    EXPECT_FALSE(badge->isVisible());
    // No events are drained here, so the badge must react within the set() call itself.
    session.demo().active.set(true);
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(badge->badge()->label(), u"DÉMO"_s);
    EXPECT_EQ(badge->toolTip(), Strings::of(u"demo.banner"_s));
    AppLocale::instance().code.set(u"en"_s);
    kvtest::drainEvents();
    EXPECT_EQ(badge->badge()->label(), u"DEMO"_s);
    EXPECT_EQ(badge->badge()->colour(), Palette::current().accent());
    session.demo().active.set(false);
    EXPECT_FALSE(badge->isVisible());
}
