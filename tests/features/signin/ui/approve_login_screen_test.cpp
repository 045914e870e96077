// The approval of another device's sign-in on this computer, end to end: the root view's device
// session polls the test service, announces the waiting challenge, opens the approval screen
// once, and the screen approves with the number (the new device then completes) or denies.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "features/signin/ui/approve_login_screen.h"
#include "kit/controls/spinner.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/credential_vault.h"
#include "security/desktop_notifier.h"
#include "security/device_identity.h"
#include "security/device_owner_check.h"
#include "security/device_session.h"
#include "security/panel_bridge.h"
#include "security/signin_link_hub.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/client_access.h"
#include "services/endpoints/device.h"
#include "shell/app_lock_gate.h"
#include "shell/app_shell.h"
#include "shell/feature_registry.h"
#include "shell/root_view.h"
#include "signin/signin_service.h"
#include "support/memory_secret_store.h"
#include "support/run_task.h"
#include "support/screen_theme.h"
#include "support/signin_fakes.h"
#include "support/test_registry.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "theme/theme.h"
#include "util/demo_mode.h"
#include "util/method_channel.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using kv::ApiClient;
using kv::Json;

namespace {

using kvtest::Computer;
using kvtest::FakeClock;
using kvtest::FakeOwnerCheck;
using kvtest::RecordingNotifier;

// Saves a grab of the widget as a PNG in the directory that KV_SHOT_DIR names, creating the
// directory if needed. With the variable unset or empty it returns before it touches the disk, so
// ordinary runs write nothing.
void shoot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("KV_SHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    // Queued events run before the grab, which would otherwise picture the widget as it stood
    // before its last change.
    kvtest::drainEvents();
    kvtest::savePicture(w->grab(), dir + u"/"_s + name + u".png"_s);
}

// A missing key gives an empty string instead of an exception, and so does the empty object that
// challengeFor returns when there is no challenge. Callers that depend on the value have to check
// that it isn't empty.
QString text(const Json& j, const char* key) { return QString::fromStdString(j.value(key, std::string())); }

// Runs a real root view against the test service, with the clock, owner check and notifier
// replaced by fakes the tests can drive or read. The usual order is trustedAdmin, then
// challengeFor, then openRoot: the challenge is already waiting when the view starts polling, so
// no time has to be advanced to find it.
class ApproveLoginScreenTest : public kvtest::TestServiceTest {
protected:
    // The language, link hub, lock provider, theme and screen registry are shared by the whole
    // process, so each test puts them into a known state before building anything.
    void SetUp() override
    {
        kv::AppLocale::instance().code.set(u"en"_s);
        kv::SignInLinkHub::instance().gateOpen.set(false);
        // An empty provider drops the lock functions an earlier test may have installed; the
        // closed-gate test sets its own after this.
        kv::AppLockGate::lockProvider() = {};
        kv::AppLockGate::lockScreenShown().set(false);
        useTheme(u"papier"_s);
        kv::FeatureRegistry& screens = kvtest::testRegistry();
        screens.clear();
        // The sign-in and companies pages are bare widgets, because the tests look only at what
        // the root view lays over them.
        screens.addScreen(kv::screen_names::login,
                          [](ApiClient&, const kv::ScreenArguments&) -> QWidget* { return new QWidget; });
        screens.addScreen(kv::screen_names::companies,
                          [](ApiClient&, const kv::ScreenArguments&) -> QWidget* { return new QWidget; });
        // The owner check, token and challenge come from the arguments the root view passes on,
        // not from the fixture. The count in owner.asked therefore also shows that the fake given
        // to openRoot reached the screen.
        screens.addScreen(kv::screen_names::approveLogin,
                          [this](ApiClient& api, const kv::ScreenArguments& arguments) -> QWidget* {
                              ++built;
                              kv::ApproveLoginScreen::Options options;
                              options.ownerCheck = arguments.ownerCheck;
                              options.tickers = clock.factory();
                              return new kv::ApproveLoginScreen(api, arguments.token, arguments.challenge, options);
                          });
    }
    // The view goes first, while the registry and the fakes it was given still exist. Draining
    // then runs what its destruction left queued, and only after that are the builders, which
    // capture this fixture, cleared.
    void TearDown() override
    {
        root.reset();
        kvtest::drainEvents();
        kvtest::testRegistry().clear();
    }

    QString rootUrl() const { return baseUrl().chopped(3); }

    // A computer holding a valid token for the seeded admin. Its device id is marked as trusted
    // directly in the service's data, so no approval round is needed to get a device that can
    // approve others.
    std::unique_ptr<Computer> trustedAdmin()
    {
        auto c = std::make_unique<Computer>(rootUrl(), tokenFor(seed().admin.email));
        const QString id = c->deviceId();
        const auto userId = seed().admin.id;
        service().data().trustDevice(userId, id.toStdString());
        return c;
    }

    // A password sign-in of the admin on another computer, refused with its challenge.
    Json challengeFor(Computer& newcomer)
    {
        const QString email = QString::fromStdString(seed().admin.email);
        const QString password = QString::fromStdString(service().options().seed.password);
        auto out = kvtest::run(newcomer.api.login(email, password));
        // The refusal is the expected outcome here: the challenge travels in the body of the
        // approval_required error. EXPECT is used because a GoogleTest ASSERT can't stand in a
        // function that returns a value.
        const auto failure = out.errorAs<kv::ApiException>();
        EXPECT_TRUE(failure && failure->code == u"approval_required"_s);
        // The error and its body are tested before the lookup, so an unexpected answer ends in an
        // empty object and a failed expectation, not in a null dereference.
        const Json* c = failure && failure->body ? kv::json::at(*failure->body, "challenge") : nullptr;
        return c ? *c : Json::object();
    }

    void openRoot(Computer& trusted)
    {
        kv::RootView::SessionServices services;
        services.notifier = &notices;
        services.ownerCheck = &owner;
        services.vault = &trusted.credentials;
        services.tickers = clock.factory();
        // This sleep finishes at once, so pauses the session takes through it cost no real time.
        // Ticks come from the fake clock and move when a test advances it.
        services.sleep = [](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; };
        services.panel = &panel;
        root = std::make_unique<kv::RootView>(trusted.api, kvtest::testRegistry(), services);
        root->resize(1024, 760);
        // The window must really be shown: chip() accepts only buttons for which isVisible()
        // holds, and that is false under a hidden window.
        root->show();
    }

    // Waits until the topmost route holds an approval screen with its challenge and number choices
    // loaded. Null means no approval screen was on top at the last look, so tests assert the
    // result before using it.
    kv::ApproveLoginScreen* approvalOnTop()
    {
        kv::ApproveLoginScreen* screen = nullptr;
        kvtest::runUntil([&] {
            kv::Route* top = root->navigator()->topmost();
            screen = top ? qobject_cast<kv::ApproveLoginScreen*>(top->content()) : nullptr;
            return screen && screen->approval().challenge() && !screen->approval().choices().isEmpty();
        });
        // Ending the opening transition puts the buttons at their final positions before a test
        // clicks them.
        if (screen)
            root->navigator()->finishAnimations();
        return screen;
    }

    // The number buttons share the object name "choice", and the number itself is in a dynamic
    // property of the same name. If none matches, the null result makes click() fail.
    QPushButton* chip(QWidget* screen, const QString& choice)
    {
        for (auto* b : screen->findChildren<QPushButton*>(u"choice"_s))
            if (b->property("choice").toString() == choice && b->isVisible())
                return b;
        return nullptr;
    }
    // A failed ASSERT leaves only this helper, not the test that called it, so the test goes on
    // with its next statement.
    void click(QWidget* w)
    {
        ASSERT_TRUE(w);
        QTest::mouseClick(w, Qt::LeftButton);
    }
    // A missing label, a hidden one and an empty one all give an empty string, so tests can read
    // "empty" as "nothing is told to the user". Visibility is taken relative to the screen,
    // whatever the state of the window around it.
    QString shown(QWidget* screen, const QString& name)
    {
        auto* label = screen->findChild<QLabel*>(name);
        return label && label->isVisibleTo(screen) ? label->text() : QString();
    }
    // Waits for an alert dialog with the given object name to be the topmost route, then ends its
    // animation so that its buttons can be clicked.
    kv::AlertDialog* dialogOnTop(const QString& name)
    {
        kv::AlertDialog* d = nullptr;
        kvtest::runUntil([&] {
            kv::Route* top = root->navigator()->topmost();
            d = top ? qobject_cast<kv::AlertDialog*>(top->content()) : nullptr;
            return d && d->objectName() == name;
        });
        if (d)
            root->navigator()->finishAnimations();
        return d;
    }
    // Counts from the service's own record, so a zero means the request never arrived, not merely
    // that the screen showed nothing.
    size_t requests(const std::string& path) { return service().requestsTo(path).size(); }

    // The fakes are declared before root. Members are destroyed in reverse order, so the view that
    // holds pointers to them goes first.
    FakeClock clock;
    FakeOwnerCheck owner;
    RecordingNotifier notices;
    kv::QxPanelBridge panel;
    // Number of approval screens the registry has built in this test; it would reveal a second one
    // even if that had already been closed.
    int built = 0;
    std::unique_ptr<kv::RootView> root;
};

TEST_F(ApproveLoginScreenTest, PolledChallengeOpensOnceAndApprovesWithTheNumber)
{
    auto trusted = trustedAdmin();
    Computer newcomer(rootUrl());
    const Json challenge = challengeFor(newcomer);
    const QString token = text(challenge, "token");
    const QString number = text(challenge, "number");
    ASSERT_FALSE(number.isEmpty());

    openRoot(*trusted);
    auto* screen = approvalOnTop();
    ASSERT_TRUE(screen);
    EXPECT_EQ(built, 1);
    ASSERT_EQ(notices.shown.size(), 1u);
    EXPECT_EQ(notices.shown[0].title, kv::Strings::of(u"da.push.title"_s));
    EXPECT_TRUE(root->deviceSession()->isApprovalOpen());
    // This depth includes the approval screen, which is why closing it at the end must give one
    // less.
    const int depth = root->navigator()->depth();

    // The next poll finds the same challenge: no second notice, no second screen.
    clock.advance(std::chrono::seconds(12));
    // The opening poll is the first request and the one after the advance is the second. Without
    // waiting for it, the checks below could pass before the session had looked again.
    ASSERT_TRUE(kvtest::runUntil([&] { return requests("/v1/account/login-challenges") >= 2; }));
    kvtest::drainEvents();
    EXPECT_EQ(notices.shown.size(), 1u);
    EXPECT_EQ(built, 1);
    EXPECT_EQ(root->navigator()->depth(), depth);

    // Every service text is plain text.
    for (auto* value : screen->findChildren<QLabel*>(u"value"_s))
        EXPECT_EQ(value->textFormat(), Qt::PlainText);
    // A QLabel left at its default, AutoText, would render text that looks like HTML as markup.
    EXPECT_EQ(screen->findChild<QLabel*>(u"placeText"_s)->textFormat(), Qt::PlainText);

    // Approve waits for a choice; a wrong number clears it and says so.
    auto* approve = screen->findChild<QPushButton*>(u"approve"_s);
    EXPECT_FALSE(approve->isEnabled());
    // Ends as the last choice that differs from the number: with 27, 63, 81 and number 63, it
    // becomes 27, skips 63 and ends as 81.
    QString wrong;
    for (const QString& c : screen->approval().choices())
        if (c != number)
            wrong = c;
    click(chip(screen, wrong));
    EXPECT_TRUE(approve->isEnabled());
    click(approve);
    ASSERT_TRUE(kvtest::runUntil([&] { return !shown(screen, u"error"_s).isEmpty(); }));
    EXPECT_EQ(shown(screen, u"error"_s), kv::Strings::of(u"da.approve.wrong_number"_s));
    EXPECT_FALSE(screen->approval().selected());
    EXPECT_FALSE(approve->isEnabled());

    // The right number, confirmed by the owner: approved, and the new device completes.
    click(chip(screen, number));
    click(approve);
    ASSERT_TRUE(kvtest::runUntil([&] { return screen->approval().status() == u"approved"_s; }));
    // The owner is asked for each attempt, so the wrong number counts as well as the right one.
    EXPECT_EQ(owner.asked, 2);
    EXPECT_EQ(shown(screen, u"resultTitle"_s), kv::Strings::of(u"da.approve.done_approved"_s));
    // Both attempts reached the service: index 0 is the wrong number and index 1 the right one.
    const auto approvals = service().requestsTo("/v1/account/login-challenges/" + token.toStdString() + "/approve");
    ASSERT_EQ(approvals.size(), 2u);
    EXPECT_EQ(approvals[1].jsonBody().value("choice", std::string()), number.toStdString());
    // The token and poll secret from the refusal are all the new device needs to finish; the
    // password isn't sent again.
    const QString secret = text(challenge, "poll_secret");
    auto status = kvtest::run(newcomer.api.device().challengeStatus(token, secret));
    ASSERT_TRUE(status.value);
    EXPECT_EQ(status.value->value("status", std::string()), "approved");
    ASSERT_FALSE(kvtest::run(newcomer.api.device().challengeComplete(token, secret)).error);
    EXPECT_TRUE(newcomer.api.loggedIn().value());

    // Closing the screen lets the session open the next one.
    click(screen->findChild<QPushButton*>(u"close"_s));
    ASSERT_TRUE(kvtest::runUntil([&] { return !root->deviceSession()->isApprovalOpen(); }));
    EXPECT_EQ(root->navigator()->depth(), depth - 1);
}

TEST_F(ApproveLoginScreenTest, DenyAsksFirst)
{
    auto trusted = trustedAdmin();
    Computer newcomer(rootUrl());
    const Json challenge = challengeFor(newcomer);
    const std::string denyPath = "/v1/account/login-challenges/" + text(challenge, "token").toStdString() + "/deny";
    openRoot(*trusted);
    auto* screen = approvalOnTop();
    ASSERT_TRUE(screen);

    // Cancelled: nothing is sent.
    click(screen->findChild<QPushButton*>(u"deny"_s));
    auto* confirm = dialogOnTop(u"denyConfirm"_s);
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->tone(), kv::DialogTone::danger);
    click(confirm->findChild<QPushButton*>(u"cancel"_s));
    // Gives a request sent in spite of the cancel the chance to go out before the count is
    // checked.
    kvtest::drainEvents();
    EXPECT_EQ(requests(denyPath), 0u);
    EXPECT_EQ(screen->approval().status(), u"pending"_s);

    click(screen->findChild<QPushButton*>(u"deny"_s));
    confirm = dialogOnTop(u"denyConfirm"_s);
    ASSERT_TRUE(confirm);
    click(confirm->findChild<QPushButton*>(u"confirm"_s));
    ASSERT_TRUE(kvtest::runUntil([&] { return screen->approval().status() == u"denied"_s; }));
    EXPECT_EQ(requests(denyPath), 1u);
    EXPECT_EQ(shown(screen, u"resultTitle"_s), kv::Strings::of(u"da.approve.done_denied"_s));
    EXPECT_EQ(shown(screen, u"resultHelp"_s), kv::Strings::of(u"da.approve.denied_help"_s));
    EXPECT_FALSE(screen->findChild<QPushButton*>(u"approve"_s)->isVisibleTo(screen));

    // The refused computer learns the outcome from the same status call it would use for an
    // approval.
    auto status =
        kvtest::run(newcomer.api.device().challengeStatus(text(challenge, "token"), text(challenge, "poll_secret")));
    ASSERT_TRUE(status.value);
    EXPECT_EQ(status.value->value("status", std::string()), "denied");
}

TEST_F(ApproveLoginScreenTest, NothingOpensWhileTheGateIsClosedAndTheClickOpensItLater)
{
    // With the lock reported as on, the gate stays closed after the root view opens.
    kv::AppLockGate::lockProvider().isEnabled = []() -> QCoro::Task<kv::AppLockGate::Answer> { co_return kv::AppLockGate::Answer::on; };
    // This lock screen ignores the unlock callback it is handed, so the gate opens only when the
    // test calls unlock() itself.
    kv::AppLockGate::lockProvider().lockScreen = [](std::function<void()>) -> QWidget* { return new QWidget; };
    auto trusted = trustedAdmin();
    Computer newcomer(rootUrl());
    challengeFor(newcomer);
    openRoot(*trusted);
    // The notice proves that the challenge was found, so a build count of zero means the screen
    // was held back, not that polling hadn't happened yet.
    ASSERT_TRUE(kvtest::runUntil([&] { return notices.shown.size() == 1; }));
    kvtest::drainEvents();
    EXPECT_EQ(built, 0);

    root->shell()->gate()->unlock();
    ASSERT_TRUE(kv::SignInLinkHub::instance().gateOpen.value());
    // Runs the notice's own click handler, as a click on the desktop notification would.
    notices.shown[0].onClick();
    EXPECT_TRUE(approvalOnTop());
    EXPECT_EQ(built, 1);
}

TEST_F(ApproveLoginScreenTest, TheRootViewTellsThePanelOfTheSignedInState)
{
    kv::ChannelMessenger messenger;
    std::vector<QVariantMap> sessions;
    kv::MethodChannel host(&messenger, kv::ChannelSide::Host, u"kestravon/panel"_s);
    // Other calls are answered with success but not recorded, so the size of the list counts
    // session changes alone.
    host.setMethodCallHandler(kv::MethodChannel::SyncHandler([&](kv::MethodCall call) {
        if (call.method == u"sessionChanged"_s)
            sessions.push_back(call.arguments.toMap());
        return kv::ChannelResult::success();
    }));
    panel.attach(&messenger);
    auto trusted = trustedAdmin();
    openRoot(*trusted);
    // The state at creation (a restored session is no change), then every change.
    ASSERT_TRUE(kvtest::runUntil([&] { return sessions.size() == 1; }));
    // Flips the signed-in flag directly, without a request to the service, giving two changes
    // after the initial state: true, false, true.
    kv::ApiClientTestAccess::setLoggedIn(trusted->api, false);
    kv::ApiClientTestAccess::setLoggedIn(trusted->api, true);
    ASSERT_TRUE(kvtest::runUntil([&] { return sessions.size() == 3; }));
    const bool expected[] = {true, false, true};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(sessions[i].value(u"authenticated"_s), QVariant(expected[i])) << i;
    // The view is destroyed here and not left to TearDown, because the messenger, the handler and
    // the list it fills are locals that are gone by then.
    root.reset();
    kvtest::drainEvents();
}

TEST_F(ApproveLoginScreenTest, OpenedWithATokenOnlyShowsTheSpinnerThenTheLoadFailure)
{
    auto trusted = trustedAdmin();
    auto* window = new QWidget;
    // Owns the window, and through Qt's parent chain the navigator in its layout as well.
    std::unique_ptr<QWidget> holder(window);
    window->resize(900, 700);
    auto* layout = new QVBoxLayout(window);
    auto* nav = new kv::Navigator;
    layout->addWidget(nav);
    window->show();
    kv::ApproveLoginScreen::Options options;
    options.ownerCheck = &owner;
    options.tickers = clock.factory();
    // Without a challenge the screen has to fetch it by token, and the service knows no challenge
    // by this one, so the load ends in an error.
    auto* screen = new kv::ApproveLoginScreen(trusted->api, u"no-such-challenge"_s, std::nullopt, options);
    auto page = nav->pushPage(screen, u"approve"_s);
    nav->finishAnimations();
    // Checked before any waiting, while the load is still unanswered.
    EXPECT_TRUE(screen->findChild<kv::Spinner*>() != nullptr);
    ASSERT_TRUE(kvtest::runUntil([&] { return !shown(screen, u"loadError"_s).isEmpty(); }));
    EXPECT_FALSE(screen->findChild<QWidget*>(u"details"_s)->isVisibleTo(screen));
}

TEST_F(ApproveLoginScreenTest, Pictures)
{
    if (qEnvironmentVariable("KV_SHOT_DIR").isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    auto trusted = trustedAdmin();
    // A fixed challenge keeps the pictures comparable between runs. The angle brackets in the
    // device label must appear literally, one coordinate is a number and the other text, and 254
    // seconds are 4 minutes 14.
    const Json given{{"token", "shot"},
                     {"status", "pending"},
                     {"seconds_left", 254},
                     {"choices", Json::array({"27", "63", "81"})},
                     {"device_label", "Firefox on Windows <Bureau>"},
                     {"browser", "Firefox 128"},
                     {"ip", "81.246.12.7"},
                     {"isp", "Proximus NV"},
                     {"city", "Liège"},
                     {"region", "Wallonie"},
                     {"country_code", "BE"},
                     {"lat", 50.6326},
                     {"lng", "5.5797"},
                     {"time_local", "14:32"}};
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        auto window = std::make_unique<QWidget>();
        window->resize(1024, 900);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto* nav = new kv::Navigator;
        layout->addWidget(nav);
        window->show();
        kv::ApproveLoginScreen::Options options;
        options.ownerCheck = &owner;
        options.tickers = clock.factory();
        auto* screen = new kv::ApproveLoginScreen(trusted->api, u"shot"_s, given, options);
        auto page = nav->pushPage(screen, u"approve"_s);
        nav->finishAnimations();
        // Lets the requests the screen has started finish first, so that the picture doesn't catch
        // it half loaded.
        kvtest::runUntil([&] { return trusted->api.httpClient()->inFlight() == 0; });
        screen->approval().select(u"63"_s);
        shoot(window.get(), u"approve-pending-"_s + theme);
        // Only the status differs from the pending picture. The result is set on the screen's
        // state directly, so the service needs no matching challenge.
        Json approved = given;
        approved["status"] = "approved";
        screen->approval().set(approved);
        shoot(window.get(), u"approve-approved-"_s + theme);
    }
    // The theme is process-wide, so the dark one from the last round would otherwise carry over
    // into later tests.
    useTheme(u"papier"_s);
}

} // namespace
