// The root view: the home chosen from the three notifiers, the pops on session expiry and
// on a required password change, and the app-lock gate holding back routes and links.
#include <gtest/gtest.h>

#include <QPointer>

#include "frame_fixture.h"
#include "kit/controls/remote_image.h"
#include "kit/dock/dock_taskbar.h"
#include "kit/dock/sheet_dock.h"
#include "kit/navigation/navigator.h"
#include "kit/tiny_http_server.h"
#include "services/client_access.h"
#include "session/session.h"
#include "session/sign_out_work.h"
#include "shell/app_lock_gate.h"
#include "shell/app_shell.h"
#include "shell/demo_banner.h"
#include "shell/root_view.h"
#include "shell/shortcut_dispatcher.h"
#include "support/manual_time.h"
#include "support/run_task.h"
#include "support/test_registry.h"
#include "support/wait.h"
#include "util/async.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

// Runs a real RootView over fake screens and drives it through sign-in, sign-out, the demo, the
// app lock and incoming links. Tests flip the client's state through ApiClientTestAccess or set
// the values of SignInLinkHub, then read back the home's object name, the navigator's depth and
// the top route. SetUp resets the process state before it registers the fakes, because the hub,
// the registry and the lock provider are shared by the whole process. Each test makes its root as
// a local, so the fixture's client outlives it.
class RootViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frametest::resetProcessState();
        frametest::registerFakeScreens();
    }

    // Whatever the root should find at its start, such as an emptied registry, a lock provider or
    // a signed-in client, has to be set before this call, since it also shows the window and runs
    // the pending events.
    std::unique_ptr<RootView> makeRoot()
    {
        auto root = std::make_unique<RootView>(*env.client, kvtest::testRegistry());
        // Replaces real waiting: each pause asked for is noted in pauses and lasts one turn of the
        // event loop. The lambda writes to the fixture, which outlives the root.
        root->setSleep([this](std::chrono::milliseconds d) -> QCoro::Task<void> {
            pauses.push_back(d);
            co_await kv::yieldToEventLoop(); // the pause lets the handlers after it run first
        });
        root->resize(1100, 700);
        root->show();
        kvtest::drainEvents();
        return root;
    }

    // The fakes are told apart by object name. A root without a home gives an empty string, so a
    // comparison fails instead of crashing.
    QString homeName(const RootView& root) const
    {
        return root.homeScreen() ? root.homeScreen()->objectName() : QString();
    }
    // With only the first route left this gives "homeHost", the name of that route's content, so
    // home screens are checked through homeName.
    QString topName(const RootView& root) const
    {
        Route* top = root.navigator()->topmost();
        return top && top->content() ? top->content()->objectName() : QString();
    }

    QWidget* page(const QString& name)
    {
        auto* w = new QWidget;
        w->setObjectName(name);
        return w;
    }

    frametest::OfflineClient env;
    std::vector<std::chrono::milliseconds> pauses;
};

TEST(HomeChooser, ThreeNotifiersTopToBottom)
{
    struct Case {
        bool loggedIn, demo, passwordChange;
        HomeChoice expected;
    };
    // Signed out wins over everything: demo and password change together still give the login.
    // Once signed in, the demo wins over the password change, so true, true, true gives the
    // dossier list and true, false, true the password change.
    for (const Case& c :
         {Case{false, false, false, HomeChoice::login}, Case{false, true, true, HomeChoice::login},
          Case{true, false, true, HomeChoice::passwordChange}, Case{true, true, true, HomeChoice::companies},
          Case{true, false, false, HomeChoice::companies}, Case{true, true, false, HomeChoice::companies}})
        EXPECT_EQ(chooseHome(c.loggedIn, c.demo, c.passwordChange), c.expected)
            << c.loggedIn << c.demo << c.passwordChange;
}

TEST_F(RootViewTest, HomeFollowsTheSessionAndTheDemoBuildsAFreshList)
{
    auto root = makeRoot();
    EXPECT_EQ(homeName(*root), u"fakeLogin"_s);

    kv::ApiClientTestAccess::setLoggedIn(*env.client, true);
    // No events are run between the change and the check: the home has to follow the notifier
    // directly.
    EXPECT_EQ(homeName(*root), u"fakeCompanies"_s);
    // Both lists are called fakeCompanies, so the instance number is what shows whether a new one
    // was built.
    const int ownList = root->homeScreen()->property("instance").toInt();

    ASSERT_NE(root->session(), nullptr);
    root->session()->demo().active.set(true);
    EXPECT_EQ(homeName(*root), u"fakeCompanies"_s);
    // The demo flag is part of the home's key, which makes the demo's list a different home from
    // the user's own.
    EXPECT_EQ(root->homeScreen()->property("kvHomeKey").toString(), u"companies-demo-true"_s);
    EXPECT_NE(root->homeScreen()->property("instance").toInt(), ownList) << "entering the demo builds a new list";

    kv::ApiClientTestAccess::setMustChangePassword(*env.client, true);
    EXPECT_EQ(homeName(*root), u"fakeCompanies"_s) << "no forced password change inside the demo";
    // The password flag set during the demo is not lost: it takes effect as soon as the demo ends.
    root->session()->demo().active.set(false);
    EXPECT_EQ(homeName(*root), u"fakePasswordChange"_s);

    kv::ApiClientTestAccess::setLoggedIn(*env.client, false);
    EXPECT_EQ(homeName(*root), u"fakeLogin"_s);
}

TEST_F(RootViewTest, ClosingTheWindowWaitsForTheSessionsSignOutWorkAtMostItsBound)
{
    struct Case {
        const char* name;
        std::chrono::milliseconds workEnds;
        std::chrono::milliseconds closesAt;
    };
    // Work of 500 ms must leave the window open at 499 ms and closed at 500 ms. Work of one hour
    // is cut off at SignOutWork::kBound, so the window is still there one millisecond before the
    // bound and gone at it.
    for (const Case& c : {Case{"the work ends first", std::chrono::milliseconds(500), std::chrono::milliseconds(500)},
                          Case{"the work hangs", std::chrono::hours(1), SignOutWork::kBound}}) {
        SCOPED_TRACE(c.name);
        auto root = makeRoot();
        kv::ApiClientTestAccess::setLoggedIn(*env.client, true);
        ASSERT_NE(root->session(), nullptr);
        kvtest::ManualTime time;
        SignOutWork& work = SignOutWork::of(*root->session());
        // The bound and the tracked work run on the same manual clock, so the test decides exactly
        // which ends first. This has to be in place before the window is closed.
        work.setSleep(time.sleeper());
        work.track(time.sleeper()(c.workEnds), u"test work"_s);
        root->close();
        kvtest::drainEvents();
        // Closing only asks: while work is pending the window stays visible, even after the events
        // have run.
        EXPECT_TRUE(root->isVisible()) << "the window closed before the work";
        time.advance(c.closesAt - std::chrono::milliseconds(1));
        EXPECT_TRUE(root->isVisible());
        time.advance(std::chrono::milliseconds(1));
        EXPECT_TRUE(kvtest::runUntil([&] { return !root->isVisible(); }));
        // Lets the one-hour work of the second case end as well, before the manual clock goes out
        // of scope with this pass.
        time.advance(std::chrono::hours(2));
        kv::ApiClientTestAccess::setLoggedIn(*env.client, false);
    }
}

// What a window holds is handed over at the program's end even when that sends nothing (the
// preview copies another program opened are removed, no request): the window still closes.
TEST_F(RootViewTest, ClosingTheWindowHandsOverWhatIsHeldThoughNothingIsSent)
{
    auto root = makeRoot();
    kv::ApiClientTestAccess::setLoggedIn(*env.client, true);
    ASSERT_NE(root->session(), nullptr);
    QObject holder;
    int handedOver = 0;
    // The holder is a local QObject that lives until the end of the test, so its callback is still
    // registered when the window closes.
    SignOutWork::of(*root->session()).beforeSignOut(&holder, [&handedOver] { ++handedOver; });
    root->close();
    EXPECT_TRUE(kvtest::runUntil([&] { return !root->isVisible(); }));
    // Exactly one call: closing must neither skip the handover nor run it twice.
    EXPECT_EQ(handedOver, 1);
    kv::ApiClientTestAccess::setLoggedIn(*env.client, false);
}

TEST_F(RootViewTest, AScreenWithoutFactoryShowsANamedPlaceholder)
{
    // Emptied before the root is made, so that no screen has a factory. The placeholder's object
    // name then carries the name of the screen that was asked for.
    kvtest::testRegistry().clear();
    auto root = makeRoot();
    EXPECT_EQ(homeName(*root), u"placeholder:login"_s);
    kv::ApiClientTestAccess::setLoggedIn(*env.client, true);
    EXPECT_EQ(homeName(*root), u"placeholder:companies"_s);
}

TEST_F(RootViewTest, SessionExpiryAndPasswordChangePopToTheFirstRoute)
{
    auto root = makeRoot();
    kv::ApiClientTestAccess::setLoggedIn(*env.client, true);
    Navigator* nav = root->navigator();
    nav->open(RouteKind::page, page(u"workspace"_s));
    nav->open(RouteKind::dialog, page(u"dialog"_s));
    nav->finishAnimations();
    // The home, the workspace and the dialog.
    ASSERT_EQ(nav->depth(), 3);

    // What the client does on a 401: clear the session, then call back.
    kv::ApiClientTestAccess::setLoggedIn(*env.client, false);
    Q_EMIT env.client->sessionExpired();
    nav->finishAnimations();
    EXPECT_EQ(nav->depth(), 1);
    EXPECT_EQ(homeName(*root), u"fakeLogin"_s);

    kv::ApiClientTestAccess::setLoggedIn(*env.client, true);
    // A route is opened again so that the second part has something to pop; here the password flag
    // alone must bring the depth back to 1, without any expiry signal.
    nav->open(RouteKind::page, page(u"workspace"_s));
    nav->finishAnimations();
    kv::ApiClientTestAccess::setMustChangePassword(*env.client, true);
    nav->finishAnimations();
    EXPECT_EQ(nav->depth(), 1);
    EXPECT_EQ(homeName(*root), u"fakePasswordChange"_s);
}

// However the session ends, everything it showed goes in the same instant: the workspace, a
// dialog, a sheet and a popup over it close with no transition left running, and nothing is
// painted above the home screen (now the sign-in) any more.
TEST_F(RootViewTest, AnEndedSessionLeavesNothingOfItsRoutesPainted)
{
    struct Case {
        const char* what;
        std::function<void()> end;
    };
    // The previous test clears the session before it emits the expiry. Here the signal comes
    // first, so the routes have to go in either order, and also on a plain sign-out without a
    // signal.
    const std::vector<Case> cases{
        {"sign-out", [this] { kv::ApiClientTestAccess::setLoggedIn(*env.client, false); }},
        {"expired session",
         [this] {
             // The expiry told before the sign-out that follows it.
             Q_EMIT env.client->sessionExpired();
             kv::ApiClientTestAccess::setLoggedIn(*env.client, false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto root = makeRoot();
        kv::ApiClientTestAccess::setLoggedIn(*env.client, true);
        Navigator* nav = root->navigator();
        // Children the navigator already showed before any route opened are noted, so that the
        // final check does not take them for leftovers.
        QList<QWidget*> before;
        for (QWidget* child : nav->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isVisible())
                before << child;
        // Guarded pointers, because closing a route may delete its widget. A null entry counts as
        // gone, one that still exists must be hidden.
        std::vector<QPointer<QWidget>> shown;
        for (const RouteKind kind : {RouteKind::page, RouteKind::sheet, RouteKind::dialog}) {
            shown.emplace_back(page(u"route"_s));
            nav->open(kind, shown.back());
        }
        shown.emplace_back(page(u"popup"_s));
        nav->openPopup(shown.back(), PopupOptions{});
        nav->finishAnimations();
        kvtest::drainEvents();
        // The home, three routes and the popup, which counts as a route too.
        ASSERT_EQ(nav->depth(), 5);

        c.end();
        // Nothing finishes animations or runs events between the end of the session and these
        // checks; adding such a call would hide a route that was still fading out.
        EXPECT_EQ(nav->depth(), 1);
        EXPECT_FALSE(nav->isAnimating()) << "a route is still leaving on screen";
        EXPECT_EQ(homeName(*root), u"fakeLogin"_s);
        for (const QPointer<QWidget>& w : shown)
            EXPECT_TRUE(!w || !w->isVisible()) << "a route of the ended session is still shown";
        // Nothing painted over the navigator but what it showed before the session's routes.
        for (QWidget* child : nav->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            EXPECT_TRUE(before.contains(child) || !child->isVisible()) << child->metaObject()->className();
        // Lets deletions that were put off run while the root still exists.
        kvtest::drainEvents();
    }
}

TEST_F(RootViewTest, WithoutAnAppLockTheGateOpensAtOnce)
{
    auto root = makeRoot();
    // No lock provider is set up in this test, and the events run by makeRoot are enough for the
    // gate to open.
    EXPECT_TRUE(SignInLinkHub::instance().gateOpen.value());
    EXPECT_FALSE(root->shell()->gate()->isVisible());
    EXPECT_TRUE(root->navigator()->isEnabled());
}

TEST_F(RootViewTest, AClosedGateCoversEveryRouteAndTakesNoInputBelow)
{
    auto root = makeRoot();
    kv::ApiClientTestAccess::setLoggedIn(*env.client, true);
    Navigator* nav = root->navigator();
    nav->open(RouteKind::page, page(u"workspace"_s));
    nav->finishAnimations();

    AppLockGate* gate = root->shell()->gate();
    // Locking does two things checked separately below: it closes the open routes, and it covers
    // and disables the navigator.
    gate->lock();
    kvtest::drainEvents();
    nav->finishAnimations();
    EXPECT_FALSE(SignInLinkHub::instance().gateOpen.value());
    EXPECT_TRUE(AppLockGate::lockScreenShown().value());
    EXPECT_EQ(nav->depth(), 1) << "locking closes what was open";

    // A route opened while locked stays under the gate and out of reach.
    nav->open(RouteKind::dialog, page(u"sneaky"_s));
    nav->finishAnimations();
    root->shell()->demoBanner()->raise(); // something raised later still lies below
    kvtest::drainEvents();
    const QPoint middle = root->shell()->rect().center();
    // childAt returns the uppermost visible child at a point, so finding the gate or something
    // inside it shows that the gate lies above the banner raised just before.
    QWidget* atMiddle = root->shell()->childAt(middle);
    ASSERT_NE(atMiddle, nullptr);
    EXPECT_TRUE(atMiddle == gate || gate->isAncestorOf(atMiddle));
    // Covering stops the mouse only; a widget below could keep the keyboard focus. Disabling the
    // navigator takes the keyboard away as well.
    EXPECT_FALSE(nav->isEnabled());
    EXPECT_FALSE(nav->isVisibleTo(root.get()) && nav->isEnabled());

    gate->unlock();
    EXPECT_TRUE(SignInLinkHub::instance().gateOpen.value());
    EXPECT_FALSE(gate->isVisible());
    EXPECT_TRUE(nav->isEnabled());
}

TEST_F(RootViewTest, LinksWaitForTheGateSignOnLinksIncluded)
{
    auto root = makeRoot();
    Navigator* nav = root->navigator();
    root->shell()->gate()->lock();
    kvtest::drainEvents();

    SignInLinkHub& links = SignInLinkHub::instance();
    // The sign-on ticket is set before the sign-in and the other two links after it, all behind
    // the closed gate.
    links.ssoPending.set(u"ticket-1"_s);
    kv::ApiClientTestAccess::setLoggedIn(*env.client, true);
    links.panelPending.set(QxPanelTarget{u"company"_s, u"tokA"_s, u"invoice"_s, std::nullopt, std::nullopt});
    links.openPending.set(QxOpenTarget{std::nullopt, std::nullopt, u"tokB"_s});
    kvtest::drainEvents();
    nav->finishAnimations();
    EXPECT_EQ(nav->depth(), 1) << "nothing opens while the gate is closed";
    ASSERT_NE(root->session(), nullptr);
    // Panel and open links set on the hub move into the session of the signed-in user and wait
    // there. The sign-on ticket belongs to no session and stays on the hub.
    kv::SessionLinks& mine = root->session()->links();
    EXPECT_TRUE(links.ssoPending.value().has_value());
    EXPECT_TRUE(mine.panelPending.value().has_value());
    EXPECT_TRUE(mine.openPending.value().has_value());

    root->shell()->gate()->unlock();
    // The inbox link is the last to be handled, so its screen on top with nothing pending means
    // the whole queue has run.
    ASSERT_TRUE(kvtest::runUntil([&] { return !mine.openPending.value() && topName(*root) == u"fakeInbox"_s; }));
    nav->finishAnimations();
    EXPECT_FALSE(links.ssoPending.value());
    EXPECT_FALSE(mine.panelPending.value());
    // Sign-on first, then the panel link popped back and opened the dossier, then the inbox.
    std::vector<QString> names;
    for (Route* r : nav->routes())
        names.push_back(r->content() ? r->content()->objectName() : QString());
    // No sign-on screen remains in the list, because the panel link popped back to the first route
    // before it opened the dossier.
    EXPECT_EQ(names, (std::vector<QString>{u"homeHost"_s, u"fakeCompany"_s, u"fakeInbox"_s}));
    EXPECT_EQ(nav->routes()[1]->content()->property("company").toString(), u"tokA"_s);
    EXPECT_EQ(nav->routes()[2]->content()->property("company").toString(), u"tokB"_s);
    // One pause in the whole run, with the conversation link's length; a second entry would mean a
    // link was handled twice or waited without need.
    EXPECT_EQ(pauses, (std::vector<std::chrono::milliseconds>{kv::kConversationLinkPause}));
}

TEST_F(RootViewTest, SignOnLinkOpensAtOnceWhileSignedOutButOtherLinksWaitForASession)
{
    auto root = makeRoot();
    Navigator* nav = root->navigator();
    SignInLinkHub& links = SignInLinkHub::instance();
    ASSERT_TRUE(links.gateOpen.value());

    // Set before the ticket on purpose: it must not hold up the sign-on link, which needs no
    // session.
    links.panelPending.set(QxPanelTarget{u"new-dossier"_s, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    links.ssoPending.set(u"ticket-2"_s);
    nav->finishAnimations();
    EXPECT_EQ(topName(*root), u"fakeSso"_s);
    EXPECT_EQ(nav->topmost()->content()->property("ticket").toString(), u"ticket-2"_s);
    EXPECT_TRUE(links.panelPending.value().has_value()) << "panel links wait for a session";

    // Signing in is the only thing that changes here, and it must release the waiting panel link
    // by itself.
    kv::ApiClientTestAccess::setLoggedIn(*env.client, true);
    nav->finishAnimations();
    EXPECT_FALSE(links.panelPending.value());
    ASSERT_NE(root->session(), nullptr);
    // This link opens no route. It leaves an action in the session's links for the dossier list to
    // carry out.
    EXPECT_EQ(root->session()->links().companiesAction.value(), u"new-dossier"_s);
    EXPECT_EQ(nav->depth(), 1) << "the panel link pops back to the dossier list";
}

// A link still waiting behind the closed gate at sign-out was the signed-out user's: the
// next user's session starts without it, and so does its demo flag.
TEST_F(RootViewTest, NothingWaitingForOneUserReachesTheNextSession)
{
    auto root = makeRoot();
    Navigator* nav = root->navigator();
    // The closed gate keeps the open link pending; with an open gate it would be used up before
    // the sign-out.
    root->shell()->gate()->lock();
    kvtest::drainEvents();
    kv::ApiClientTestAccess::setLoggedIn(*env.client, true);
    QPointer<kv::Session> first = root->session();
    ASSERT_TRUE(first);
    SignInLinkHub::instance().openPending.set(QxOpenTarget{std::nullopt, std::nullopt, u"tokB"_s});
    first->links().companiesAction.set(u"prospect"_s);
    first->demo().active.set(true);
    // Confirms that the link reached the first session. Otherwise its absence from the second
    // would prove nothing.
    ASSERT_TRUE(first->links().openPending.value().has_value());

    kv::ApiClientTestAccess::setLoggedIn(*env.client, false);
    // The guarded pointer is already null without any events having run, so the session is deleted
    // during the sign-out itself and not later.
    EXPECT_FALSE(first) << "signing out destroys the session";
    EXPECT_EQ(root->session(), nullptr);
    // The client has a demo flag of its own, which must fall with the session or the next user's
    // requests would start in the demo.
    EXPECT_FALSE(env.client->demoActive());
    EXPECT_EQ(homeName(*root), u"fakeLogin"_s);

    kv::ApiClientTestAccess::setLoggedIn(*env.client, true);
    ASSERT_NE(root->session(), nullptr);
    EXPECT_FALSE(root->session()->links().openPending.value());
    EXPECT_FALSE(root->session()->links().companiesAction.value());
    EXPECT_FALSE(root->session()->demo().active.value());
    // Opening the gate is what would let a leftover link through, so the depth is only worth
    // checking after this.
    root->shell()->gate()->unlock();
    kvtest::drainEvents();
    nav->finishAnimations();
    EXPECT_EQ(nav->depth(), 1) << "no inbox opens for the next user";
}

// Everything of one user goes with the session at sign-out: the next user's session starts
// with no docked sheet, no logo table and no waiting link, and the shell's task bar shows
// nothing of the first. The first user's sheet stays stored for that user alone.
TEST_F(RootViewTest, SignOutDropsTheSessionScopedState)
{
    // Only the id and the address differ between the two users, enough to tell their stored docks
    // apart.
    const auto user = [](std::int64_t id) {
        CurrentUser u;
        u.id = id;
        u.email = u"user%1@example.com"_s.arg(id);
        return u;
    };
    auto root = makeRoot();
    root->shell()->gate()->lock();
    kvtest::drainEvents();
    // The user is set before the sign-in, so that the session starts out knowing whose stored dock
    // to read.
    kv::ApiClientTestAccess::setUser(*env.client, user(1));
    kv::ApiClientTestAccess::setLoggedIn(*env.client, true);
    QPointer<Session> first = root->session();
    QPointer<SheetDock> firstDock = root->dock();
    ASSERT_TRUE(first);
    ASSERT_TRUE(firstDock);
    EXPECT_EQ(root->shell()->dock(), firstDock.data());

    DockedSheet sheet;
    sheet.id = u"customer_invoice:tokA:new"_s;
    sheet.kind = u"customer_invoice"_s;
    sheet.title = u"Brasserie"_s;
    sheet.companyToken = u"tokA"_s;
    firstDock->minimize(sheet);
    // Stands in for the request for logos. The record's id is the number 7, while the lookup
    // further down asks for the text "7".
    const PartyLogos::Fetch logos = [](QString) -> QCoro::Task<std::vector<Json>> {
        co_return std::vector<Json>{Json{{"id", 7}, {"name", "Dupont"}, {"url", "https://cdn.example.com/7.png"}}};
    };
    kvtest::run(first->partyLogos().ensure(logos, u"tokA"_s));
    // A local server that notes each request it gets, so the test can tell a picture fetched again
    // from one kept in memory.
    rulestest::TinyServer pictures;
    pictures.body = rulestest::png(8);
    const auto picture = kvtest::run(kv::RemoteImageLoader::shared().load(pictures.url()));
    ASSERT_TRUE(picture.value && *picture.value);
    SignInLinkHub::instance().openPending.set(QxOpenTarget{std::nullopt, std::nullopt, u"tokB"_s});
    first->links().companiesAction.set(u"prospect"_s);
    kvtest::drainEvents();
    // The state has to be there first, or the checks after the sign-out would pass on things that
    // never existed.
    ASSERT_FALSE(first->partyLogos().map.value().isEmpty());
    ASSERT_TRUE(first->links().openPending.value().has_value());
    // The task bar is opened and closed through its maximum height: kHeight with a docked sheet, 0
    // with none.
    EXPECT_EQ(root->shell()->taskbar()->maximumHeight(), DockTaskbar::kHeight);

    kv::ApiClientTestAccess::setLoggedIn(*env.client, false);
    // Unlike the session in the test before, the dock and task bar are read only after the pending
    // events have run.
    kvtest::drainEvents();
    EXPECT_FALSE(first);
    EXPECT_FALSE(firstDock) << "the dock goes with the session";
    EXPECT_EQ(root->dock(), nullptr);
    EXPECT_EQ(root->shell()->dock(), nullptr);
    EXPECT_EQ(root->shell()->taskbar()->maximumHeight(), 0);

    kv::ApiClientTestAccess::setUser(*env.client, user(2));
    kv::ApiClientTestAccess::setLoggedIn(*env.client, true);
    kvtest::drainEvents();
    Session* second = root->session();
    ASSERT_NE(second, nullptr);
    ASSERT_NE(root->dock(), nullptr);
    EXPECT_TRUE(root->dock()->sheets().empty());
    EXPECT_TRUE(root->dock()->liveIds().isEmpty());
    EXPECT_TRUE(second->partyLogos().map.value().isEmpty());
    // Asks for the logo by id and by name, since an entry left under either would show the first
    // user's picture.
    EXPECT_FALSE(second->partyLogos().lookup(u"7"_s, u"Dupont"_s));
    EXPECT_FALSE(second->links().openPending.value());
    EXPECT_FALSE(second->links().companiesAction.value());
    EXPECT_EQ(root->shell()->taskbar()->maximumHeight(), 0);
    kvtest::run(kv::RemoteImageLoader::shared().load(pictures.url()));
    // The first load made one request and this one must make the second. A picture still in the
    // shared loader's memory would leave the count at 1.
    EXPECT_EQ(pictures.heads.size(), 2) << "the first user's pictures are not kept in memory for the next";

    // Back as the first user: the sheet kept in the stored dock is there again.
    kv::ApiClientTestAccess::setLoggedIn(*env.client, false);
    // The user is changed only while signed out, so no session ever sees its user replaced.
    kv::ApiClientTestAccess::setUser(*env.client, user(1));
    kv::ApiClientTestAccess::setLoggedIn(*env.client, true);
    ASSERT_NE(root->dock(), nullptr);
    // One sheet, the one docked before the sign-out: the second user's session neither removed it
    // nor added to it.
    ASSERT_EQ(root->dock()->sheets().size(), 1u);
    EXPECT_EQ(root->dock()->sheets().front().title, u"Brasserie"_s);
}

TEST_F(RootViewTest, WithTheLockOnLinksWaitForTheUnlockAndHidingTheWindowLocksAgain)
{
    // Declared before the root so that it outlives it: the lock screen factory writes to it
    // through a reference each time it is called.
    std::function<void()> unlock;
    // The answer comes from a coroutine, so the gate learns whether a lock is set after the root
    // has been built and not inside its constructor.
    AppLockGate::lockProvider().isEnabled = []() -> QCoro::Task<kv::AppLockGate::Answer> {
        co_return kv::AppLockGate::Answer::on;
    };
    AppLockGate::lockProvider().lockScreen = [&unlock](std::function<void()> done) -> QWidget* {
        unlock = std::move(done);
        auto* w = new QWidget;
        w->setObjectName(u"fakeLockScreen"_s);
        return w;
    };
    // Signed in before the root exists, unlike the other tests: the root has to take up a session
    // that is already there.
    kv::ApiClientTestAccess::setLoggedIn(*env.client, true);
    auto root = makeRoot();
    Navigator* nav = root->navigator();
    SignInLinkHub& links = SignInLinkHub::instance();
    // unlock is filled when the gate builds its lock screen, so this waits until the screen is
    // really up.
    ASSERT_TRUE(kvtest::runUntil([&] { return bool(unlock); }));
    EXPECT_FALSE(links.gateOpen.value());
    EXPECT_NE(root->findChild<QWidget*>(u"fakeLockScreen"_s), nullptr);

    links.panelPending.set(QxPanelTarget{u"company"_s, u"tokA"_s, u"bank"_s, std::nullopt, std::nullopt});
    kvtest::drainEvents();
    EXPECT_EQ(nav->depth(), 1) << "not before unlocking";
    // Calls the function the gate handed to the lock screen, the same path a real screen takes
    // after a correct unlock.
    unlock();
    nav->finishAnimations();
    EXPECT_TRUE(links.gateOpen.value());
    EXPECT_EQ(topName(*root), u"fakeCompany"_s);

    nav->open(RouteKind::dialog, page(u"dialog"_s));
    nav->finishAnimations();
    // The value is a counter, not a flag: raising it by one makes it change, and so be noticed,
    // however often the window was hidden before.
    links.windowHidden.set(links.windowHidden.value() + 1);
    ASSERT_TRUE(kvtest::runUntil([&] { return !links.gateOpen.value(); }));
    nav->finishAnimations();
    EXPECT_EQ(nav->depth(), 1) << "hiding the window closes every route above the first";
    EXPECT_TRUE(root->shell()->gate()->isVisible());
}

TEST(ShellLayout, PanelBesideFromNineHundredAndWithinItsBounds)
{
    struct Case {
        int width;
        std::optional<double> stored;
        bool wide;
        int largest, panel;
    };
    // The expected largest width is 60 % of the window, held between 340 and 760: 899 gives 539,
    // 2000 would give 1200 and is cut to 760, and 400 would give 240 and is raised to 340. The
    // panel takes the stored width within 340 and that largest width, so 900 becomes 600 in a
    // window of 1000, or 440 when nothing is stored.
    for (const Case& c :
         {Case{899, std::nullopt, false, 539, 440}, Case{900, std::nullopt, true, 540, 440},
          Case{1000, 900.0, true, 600, 600}, Case{2000, 900.0, true, 760, 760}, Case{400, 100.0, false, 340, 340}}) {
        const ShellLayout l = ShellLayout::at(c.width, c.stored);
        EXPECT_EQ(l.wide, c.wide) << c.width;
        EXPECT_EQ(l.largest, c.largest) << c.width;
        EXPECT_EQ(l.panelWidth, c.panel) << c.width;
    }
}

} // namespace

// The shell answers the palette and the dock's restore from anywhere in the window.
TEST_F(RootViewTest, TheShellOffersThePaletteAndTheDocksRestore)
{
    auto root = makeRoot();
    kvtest::drainEvents();
    const auto& dispatcher = kv::ShortcutDispatcher::instance();
    // Nobody is signed in at this point, so both commands must be on offer on the login screen as
    // well.
    EXPECT_TRUE(dispatcher.isAvailable(u"palette"_s));
    EXPECT_TRUE(dispatcher.isAvailable(u"restore"_s));
}

// The quick panel's links, as it wrote them before the features routed them, open the screens
// they always opened: the dossier's workspace (on its tab, the cloud with its search), the inbox,
// the dossier list's forms; "home" only goes back to the first page.
TEST_F(RootViewTest, StoredPanelLinksOpenTheScreensTheyAlwaysOpened)
{
    struct Case {
        const char* link;
        const char* top;
        const char* company;
        QVariant tab, search;
        std::optional<QString> companiesAction;
    };
    // Each row gives the link, the expected top screen and what that screen received. An unset
    // QVariant means the property must not be there at all: the unknown tab "nowhere" still opens
    // the dossier, but passes no tab on.
    const Case cases[] = {
        {"kestravon://open/company/tokA?tab=bank", "fakeCompany", "tokA", QVariant(u"bank"_s), QVariant(), {}},
        {"kestravon://open/company/tokA", "fakeCompany", "tokA", QVariant(), QVariant(), {}},
        {"kestravon://open/company/tokB?tab=cloud&q=facture",
         "fakeCompany",
         "tokB",
         QVariant(u"cloud"_s),
         QVariant(u"facture"_s),
         {}},
        {"kestravon://open/company/tokB?tab=nowhere", "fakeCompany", "tokB", QVariant(), QVariant(), {}},
        {"kestravon://open/messenger", "fakeInbox", "", QVariant(), QVariant(), {}},
        {"kestravon://open/new-dossier", "fakeCompanies", "", QVariant(), QVariant(), u"new-dossier"_s},
        {"kestravon://open/prospect", "fakeCompanies", "", QVariant(), QVariant(), u"prospect"_s},
        {"kestravon://open/home", "fakeCompanies", "", QVariant(), QVariant(), {}},
    };
    auto root = makeRoot();
    SignInLinkHub& hub = SignInLinkHub::instance();
    kv::ApiClientTestAccess::setLoggedIn(*env.client, true);
    kvtest::drainEvents();
    Navigator* nav = root->navigator();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        // Gives the link something to leave. Without it the depth of 1 expected for "home" would
        // hold before the link was even handled.
        nav->open(RouteKind::page, page(u"elsewhere"_s), {});
        nav->finishAnimations();
        // The links go through the real parser, so its reading of the address is tested together
        // with the routing.
        const std::optional<QxPanelTarget> target = links::parsePanel(QString::fromLatin1(c.link));
        ASSERT_TRUE(target);
        hub.panelPending.set(*target);
        const QString top = QString::fromLatin1(c.top);
        if (top == u"fakeCompanies"_s) {
            // Back on the dossier list, the first page.
            ASSERT_TRUE(kvtest::runUntil([&] { return !hub.panelPending.value() && nav->depth() == 1; }));
            EXPECT_EQ(homeName(*root), top);
        } else {
            ASSERT_TRUE(kvtest::runUntil([&] { return !hub.panelPending.value() && topName(*root) == top; }));
            // Two and not three: the link popped "elsewhere" before it opened its own screen.
            EXPECT_EQ(nav->depth(), 2);
            QWidget* shown = nav->topmost()->content();
            // For the inbox the expected company is empty, which is also what an unset property
            // reads as.
            EXPECT_EQ(shown->property("company").toString(), QString::fromLatin1(c.company));
            if (top == u"fakeCompany"_s) {
                EXPECT_EQ(shown->property("tab"), c.tab);
                EXPECT_EQ(shown->property("search"), c.search);
            }
        }
        // Checked for each row, so that a link to a dossier or the inbox is also shown to leave no
        // action behind.
        EXPECT_EQ(root->session()->links().companiesAction.value(), c.companiesAction);
        // Nothing in this test uses the action up, so it is cleared by hand or the next row would
        // find it.
        root->session()->links().companiesAction.set(std::nullopt);
        nav->popToFirst();
        nav->finishAnimations();
        kvtest::drainEvents();
    }
}

// A panel link hands the workspace its tab only when it names one (else the user's home tab)
// and its search text only for the cloud tab.
TEST_F(RootViewTest, APanelLinkGivesTheWorkspaceItsTabAndTheCloudItsSearch)
{
    struct Case {
        std::optional<QString> tab;
        std::optional<QString> query;
        QVariant expectedTab, expectedSearch;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, QVariant(), QVariant()},
        {u"cloud"_s, u"facture"_s, QVariant(u"cloud"_s), QVariant(u"facture"_s)},
        {u"documents"_s, u"facture"_s, QVariant(u"documents"_s), QVariant()},
        {u"entries"_s, u"facture"_s, QVariant(u"entries"_s), QVariant()},
    };
    // Views that take their own start values from a link hear of it before the workspace is made.
    std::vector<QxPanelTarget> heard;
    // Both flags start true and are only ever combined with "and", so one wrong call in any pass
    // stays visible to the end.
    bool heardBeforeScreen = true;
    // The listener is registered before the root exists and reaches it through this pointer. A
    // call that came while it was still null would count as a failure.
    RootView* shownRoot = nullptr;
    bool heardInTheSession = true;
    kvtest::testRegistry().addCompanyLinkListener([&](kv::Session& session, const QxPanelTarget& target) {
        heard.push_back(target);
        // Compares addresses: the listener must be given the client's current session itself, not
        // merely one with the same content.
        heardInTheSession = heardInTheSession && &session == kv::Session::current(*env.client);
        heardBeforeScreen = heardBeforeScreen && shownRoot && topName(*shownRoot) != u"fakeCompany"_s;
    });
    auto root = makeRoot();
    shownRoot = root.get();
    kv::ApiClientTestAccess::setLoggedIn(*env.client, true);
    kvtest::drainEvents();
    for (const Case& c : cases) {
        // The last field, "42", is not handed to the fake workspace by any check here; it only has
        // to reach the listener unchanged, which the comparison of the whole target covers.
        const QxPanelTarget target{u"company"_s, u"tokA"_s, c.tab, c.query, u"42"_s};
        SignInLinkHub::instance().panelPending.set(target);
        ASSERT_TRUE(kvtest::runUntil([&] { return topName(*root) == u"fakeCompany"_s; }));
        ASSERT_FALSE(heard.empty());
        EXPECT_EQ(heard.back(), target);
        QWidget* shown = root->navigator()->topmost()->content();
        // The "documents" and "entries" rows carry the same search text as the cloud row, so an
        // unset search there comes from the tab and not from a missing query.
        EXPECT_EQ(shown->property("tab"), c.expectedTab) << c.tab.value_or(QString()).toStdString();
        EXPECT_EQ(shown->property("search"), c.expectedSearch) << c.tab.value_or(QString()).toStdString();
        // Without this the next pass would find the previous dossier still on top, and its wait
        // would end before the new link was handled.
        root->navigator()->popToFirst();
        root->navigator()->finishAnimations();
        kvtest::drainEvents();
    }
    // One call for each link, four in all. The check inside the loop looks only at the last target
    // and would miss a link announced twice.
    EXPECT_EQ(heard.size(), std::size(cases));
    EXPECT_TRUE(heardBeforeScreen);
    EXPECT_TRUE(heardInTheSession) << "start values are kept in the session of the user who followed the link";
}
