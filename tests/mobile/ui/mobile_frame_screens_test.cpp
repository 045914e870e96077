// The phone frame's screens: the look's controls by their rules, the lock screen as the user
// sees it (a wrong PIN, a wait), the sign-in band of saved accounts, the window's states as a
// phone's lifecycle, and pictures of each at two phone sizes in both themes.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QTest>

#include "kit/controls/kv_switch.h"
#include "l10n/strings.h"
#include "mobile/logic/mobile_lists.h"
#include "mobile/mobile_fake_source.h"
#include "mobile/ui/attach_sheet.h"
#include "mobile/ui/mobile_frame.h"
#include "mobile/ui/mobile_kit.h"
#include "mobile/ui/mobile_layout.h"
#include "mobile/ui/mobile_lock_screen.h"
#include "mobile/ui/mobile_root.h"
#include "mobile/ui/mobile_splash.h"
#include "mobile/ui/mobile_user_panel.h"
#include "mobile/ui/window_lifecycle.h"
#include "security/device_identity.h"
#include "security/signin_link_hub.h"
#include "services/api_client.h"
#include "services/client_access.h"
#include "shell/app_lock_gate.h"
#include "support/kept_colours.h"
#include "support/memory_secret_store.h"
#include "support/run_task.h"
#include "support/scoped_connection.h"
#include "support/screen_theme.h"
#include "support/wait.h"
#include "theme/tones.h"
#include "util/json_text.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;
using namespace std::chrono_literals;

namespace {

// shoot() puts only the width into a picture's file name, so the widths here must differ: two
// sizes of the same width would write to the same file, and the later picture would replace the
// earlier one.
const QSize kPhoneSizes[] = {{390, 844}, {360, 640}};

// Each picture is made afresh in each theme, at each phone size.
void shoot(const QString& name, const std::function<QWidget*()>& make)
{
    // Without a picture directory shoot() returns before make is called. What a factory does
    // besides building its widget therefore happens only in runs that take pictures, and no check
    // may depend on it.
    const QString dir = shotDir();
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        // The theme is chosen before make() runs, so the widget is built in its colours rather
        // than recoloured afterwards.
        useTheme(theme);
        for (const QSize& size : kPhoneSizes) {
            // make is called four times, for two themes at two sizes, and must return a new heap
            // widget on each call: the unique_ptr deletes it at the end of the turn, before the
            // next is made.
            std::unique_ptr<QWidget> widget(make());
            widget->resize(size);
            widget->show();
            // Work queued by resizing and showing runs before the grab, so that the picture has
            // the finished layout.
            kvtest::drainEvents();
            // The name joins screen, width and theme: the lock screen at 390 in papier becomes
            // mobile-lock-390-papier.png.
            EXPECT_TRUE(kvtest::savePicture(widget->grab(), dir + u"/mobile-"_s + name + u'-'
                                                                + QString::number(size.width()) + u'-' + theme
                                                                + u".png"_s));
        }
    }
    // The theme outlives this call, so it is put back to papier for the code that runs next.
    useTheme(u"papier"_s);
}

TEST(MobileFrameKit, BadgesAvatarsCardsAndTilesKeepTheirRules)
{
    // The edges of the badge's text: a negative count and 0 show nothing, 99 is the last number
    // written out, and from 100 on the text stays 99+.
    const std::pair<int, QString> counts[] = {{-2, u""_s}, {0, u""_s}, {1, u"1"_s}, {99, u"99"_s}, {100, u"99+"_s}};
    for (const auto& [count, text] : counts) {
        MobileCountBadge badge(count);
        EXPECT_EQ(badge.text(), text) << count;
        // QSize::isEmpty() is true as soon as one side is 0 or less, so this asks that a badge
        // without a count takes no place in a layout.
        EXPECT_EQ(badge.sizeHint().isEmpty(), count < 1) << count << ": no room at all below 1";
    }
    // The character codes of a and b are 97 and 98. Their sum is 195, and 195 % 6 leaves 3, the
    // index into the hues expected here.
    EXPECT_EQ(mobileAvatarColour(u"ab"_s), QColor::fromRgba(phone_tone::kAvatarHues[3])) << "195 % 6 is amber";
    MobileInitialsAvatar keyless(u"AD"_s, 40);
    EXPECT_EQ(keyless.baseColour(), mobileAvatarColour(u"AD"_s)) << "without a key the shown text picks";

    for (const int rows : {1, 3}) {
        std::vector<QWidget*> list;
        for (int i = 0; i < rows; ++i)
            list.push_back(new QWidget);
        MobileCard card(list);
        // Dividers stand between rows and not around them: one row has 0, three rows have 2.
        EXPECT_EQ(card.dividerCount(), rows - 1);
    }
    // This tile has both a switch and a tap handler, the one combination where chevron and switch
    // compete for the same place.
    MobileTile switched({.icon = u"pin"_s,
                         .title = u"A"_s,
                         .subtitle = u""_s,
                         .toggle = new KvSwitch,
                         .onTap = [] {},
                         .danger = false});
    EXPECT_FALSE(switched.showsChevron()) << "a switch takes the place of the chevron";
    // With neither a switch nor a handler the tile only informs: it must not look tappable, so it
    // has no chevron either.
    MobileTile plain({.icon = u"info"_s,
                      .title = u"B"_s,
                      .subtitle = std::nullopt,
                      .toggle = nullptr,
                      .onTap = {},
                      .danger = false});
    EXPECT_FALSE(plain.showsChevron());
    EXPECT_FALSE(plain.tappable());
    // isHidden() reads the label's own flag, so it is meaningful although the tile is not shown.
    // isVisible() would be false here for a label that was not hidden at all.
    EXPECT_TRUE(plain.subtitleLabel()->isHidden()) << "an empty subtitle shows the title alone";
}

TEST(MobileFrameLifecycle, TheWindowsStatesStandForAPhonesLifecycle)
{
    // The order of precedence, row by row: a window that is not visible or is minimised counts as
    // hidden, and focus decides between resumed and inactive only for a window that is visible and
    // not minimised.
    struct Case {
        bool visible, minimised, active;
        AppLifecycle state;
    } cases[] = {{true, false, true, AppLifecycle::resumed},
                 {true, false, false, AppLifecycle::inactive},
                 {true, true, false, AppLifecycle::hidden},
                 {false, false, false, AppLifecycle::hidden}};
    for (const Case& c : cases)
        EXPECT_EQ(WindowLifecycle::stateOf(c.visible, c.minimised, c.active), c.state);
}

// Gives each test its own preferences file, in-memory vault and hand-moved clock, with a
// MobileFrame built on them. The helpers write accounts and PIN settings to the same vault the
// frame reads, so a test arranges the stored state first and then lets the frame or a screen load
// it. Account 7 is the lock's scope from the start, which is why the helpers open that id.
class MobileFrameScreensTest : public ::testing::Test {
protected:
    MobileFrameScreensTest() : prefs(dir.filePath(u"prefs.json"_s))
    {
        AppLock::Services lock;
        lock.store = &vault;
        lock.iterations = 2;
        // The clock is read through this on each call, so adding to mono moves time for the frame
        // at once. No test has to sleep.
        frame = std::make_unique<MobileFrame>(MobileFrame::Services{
            .vault = &vault, .prefs = &prefs, .lock = lock, .privacy = {}, .monotonic = [this] { return mono; }});
        // The PIN and the lock settings written through lock() belong to this scope. A test that
        // changes it must first have written what is meant for account 7.
        frame->scope().set(u"7"_s);
    }
    AppLock lock() { return frame->lock(); }
    // Two clocks with different roles: the wall clock stands still at noon UTC on 1 June 2026,
    // while the monotonic one follows mono. A wait that runs out after mono is moved has therefore
    // been measured on the monotonic clock, and a stored end of a wait has to be chosen relative
    // to that noon.
    MobileLockModel::Services lockServices()
    {
        return {.lock = lock(),
                .wallNow = [] { return QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC); },
                .monotonic = [this] { return mono; },
                .haptics = nullptr,
                .biometricReason = {}};
    }
    void withPin()
    {
        // Sets the PIN, turns the lock on and stores a length of 4, which fits 2468. The screens
        // are given digits and no confirming key, so the entry has to be judged at the fourth
        // digit. A failed ASSERT leaves this helper alone: the calling test goes on.
        AppLock l = lock();
        ASSERT_TRUE(*kvtest::run(l.setPin(u"2468"_s)).value);
        ASSERT_TRUE(*kvtest::run(l.setEnabled()).value);
        (void)kvtest::run(l.writeSetting(u"pin_length"_s, u"4"_s));
    }
    // The accounts saved on the device (their stored text), Anne's open, read by the frame.
    void loadAccounts(const char* stored)
    {
        // Both the list and the open id have to be stored before load(), which reads them.
        // Changing the vault afterwards does not reach the frame until the next load.
        vault.items.insert(AccountStore::kAccountsKey, QString::fromUtf8(stored));
        prefs.setString(AccountStore::kActiveAccount, u"7"_s);
        kvtest::run(frame->accounts().load());
    }
    // Two accounts with a firm and one without, which must also sign in again, so that a panel
    // made from them has both kinds of detail line.
    static constexpr const char* kThreeAccounts = R"([
        {"id":"7","name":"Anne de Vries","email":"anne@example.be","firm":"Fidu Nord"},
        {"id":"8","name":"Bruno Lemaire","email":"bruno@example.be","firm":"Cabinet Sud"},
        {"id":"9","name":"Carla Peeters","email":"carla@example.be","needs_sign_in":true}])";
    // Anne's account saved and open, as the lock's scope says.
    void withOpenAccount()
    {
        // Writes to the store only and does not call load(). The tests using it rely on the frame
        // reading the account itself when the gate asks for the lock.
        vault.items.insert(AccountStore::kAccountsKey,
                           QString::fromUtf8(R"([{"id":"7","name":"Anne de Vries","email":"anne@example.be"}])"));
        prefs.setString(AccountStore::kActiveAccount, u"7"_s);
    }
    // Enters the digits through the keypad's buttons, as a finger would, so a disabled key or a
    // wrong object name shows up here. As in withPin(), a failed ASSERT ends the helper and not
    // the test.
    void typeOn(MobileLockScreen& screen, const QString& digits)
    {
        for (const QChar d : digits) {
            auto* key = screen.findChild<QAbstractButton*>(u"mobilePinKey_"_s + d);
            ASSERT_TRUE(key);
            QTest::mouseClick(key, Qt::LeftButton);
            // A digit can start asynchronous work, such as the check of a complete PIN. The next
            // tap waits for it, so that digits do not arrive in the middle of a check.
            kvtest::runUntil([&] { return !screen.model().busy(); });
        }
    }

    QTemporaryDir dir;
    Preferences prefs;
    kvtest::MemorySecretStore vault;
    std::chrono::milliseconds mono{1'000'000};
    std::unique_ptr<MobileFrame> frame;
};

TEST_F(MobileFrameScreensTest, TheLockScreenSaysAWrongPinThenHoldsOffAfterTheFifth)
{
    withPin();
    int unlocks = 0;
    MobileLockScreen screen(lockServices(), u"Anne"_s, [&] { ++unlocks; });
    screen.resize(390, 844);
    screen.show();
    // The screen reads the vault asynchronously. Its text and its answer to digits are settled
    // once the model has loaded.
    kvtest::runUntil([&] { return screen.model().loaded(); });
    EXPECT_EQ(screen.line()->text(), Strings::of(u"mob.lock_subtitle_account"_s, {{u"name"_s, u"Anne"_s}}));
    typeOn(screen, u"1111"_s);
    EXPECT_EQ(screen.line()->text(), Strings::of(u"lock.wrong_pin"_s));
    EXPECT_TRUE(screen.pad()->error());
    // Four more wrong entries after the first make five, the count at which the wait begins.
    for (int i = 0; i < 4; ++i)
        typeOn(screen, u"1111"_s);
    EXPECT_EQ(screen.line()->text(), Strings::of(u"mob.lock_blocked"_s, {{u"s"_s, u"31"_s}}));
    EXPECT_FALSE(screen.pad()->isEnabled()) << "the keypad takes no touches while blocked";
    // Moves the clock by the 31 seconds the line announced. The wall clock has not moved, so the
    // end of the wait is judged on mono.
    mono += 31s;
    // Moving the clock notifies nobody. The model looks at it again on a tick, made here by hand
    // instead of waiting for a timer.
    screen.model().tick();
    EXPECT_TRUE(screen.pad()->isEnabled());
    typeOn(screen, u"2468"_s);
    // Exactly one call: the right PIN after the wait unlocks, and none of the five wrong entries
    // did.
    EXPECT_EQ(unlocks, 1);
}

// Closing the phone window to the tray is a stay out of the foreground like any other: the
// account's delay decides when the window comes back, not the hiding itself.
TEST_F(MobileFrameScreensTest, AWindowHiddenToTheTrayLocksOnlyOnceTheDelayHasRun)
{
    // The delay is text in seconds, as stored. At 60 a stay of 59,999 ms leaves the window open
    // and one of exactly 60,000 ms locks it, so the limit itself counts as elapsed. At 0 a single
    // millisecond is enough.
    struct Case {
        const char* delay;
        std::chrono::milliseconds away;
        bool locks;
    } cases[] = {{"60", 59'999ms, false}, {"60", 60'000ms, true}, {"0", 1ms, true}};
    SignInLinkHub& hub = SignInLinkHub::instance();
    frame->autoLock().start(frame->lifecycle());
    std::optional<bool> judged;
    // The slot writes to a local variable while the observer belongs to the fixture's frame, which
    // lives longer. The connection has to end with this test.
    const kvtest::ScopedConnection judging = QObject::connect(
        &frame->autoLock(), &AutoLockObserver::judged, &frame->autoLock(), [&judged](bool locked) { judged = locked; });
    for (const Case& c : cases) {
        // Removes the PIN, delay and accounts of the case before, so that each case starts from
        // what the next three steps store.
        vault.items.clear();
        withPin();
        withOpenAccount();
        (void)kvtest::run(lock().writeSetting(u"delay"_s, QString::fromLatin1(c.delay)));
        // The keychain's lock, which the phone's takes the place of.
        AppLockGate::lockProvider() = {};
        // This lock answers off, so a gate found closed below can only have been closed by the
        // phone's lock.
        AppLockGate::lockProvider().isEnabled = []() -> QCoro::Task<AppLockGate::Answer> {
            co_return AppLockGate::Answer::off;
        };
        // The fixture's unique_ptr owns the frame, so this shared_ptr has a deleter that does
        // nothing. With the default one the frame would be deleted twice.
        installPhoneLock(std::shared_ptr<MobileFrame>(frame.get(), [](MobileFrame*) {}));
        QWidget window;
        window.resize(390, 844);
        AppLockGate gate(nullptr, &window);
        // The lock screen shown has read the keychain before the gate opens again.
        const auto unlockOnceRead = [&gate] {
            // ASSERT needs a function returning void and leaves only this lambda when it fails.
            // That is why the calls are wrapped in ASSERT_NO_FATAL_FAILURE, which carries the stop
            // on to the test.
            auto* screen = gate.findChild<MobileLockScreen*>();
            ASSERT_NE(screen, nullptr);
            ASSERT_TRUE(kvtest::runUntil([&] { return screen->model().loaded(); }));
            gate.unlock();
        };
        // The starting point of each case is a gate that has closed and been opened again. Without
        // it, an open gate after the stay could just mean that no lock was on.
        kvtest::run(gate.evaluate());
        ASSERT_FALSE(gate.isOpen()) << c.delay << ": the lock is on at start";
        ASSERT_NO_FATAL_FAILURE(unlockOnceRead());

        // Clears the verdict of the case before. Otherwise the wait below would end at once on an
        // old answer.
        judged.reset();
        // Hiding to the tray is announced in two ways, by this counter and by the lifecycle report
        // that follows. Raising the counter alone must not close the gate, which the 59,999 ms
        // case shows.
        hub.windowHidden.set(hub.windowHidden.value() + 1);
        frame->lifecycle().report(AppLifecycle::hidden);
        // The time away has to pass between the two reports: the observer compares the clock at
        // hidden with the clock at resumed.
        mono += c.away;
        frame->lifecycle().report(AppLifecycle::resumed);
        ASSERT_TRUE(kvtest::runUntil([&] { return judged.has_value(); })) << c.delay;
        EXPECT_EQ(*judged, c.locks) << c.delay << " " << c.away.count();
        // The verdict can arrive before the gate has acted on it, so closing is waited for. In the
        // other case the gate must still be open once the verdict is in.
        if (c.locks)
            EXPECT_TRUE(kvtest::runUntil([&] { return !gate.isOpen(); })) << c.delay << " " << c.away.count();
        else
            EXPECT_TRUE(gate.isOpen()) << c.delay << " " << c.away.count() << ": locked by the hiding alone";
        if (!gate.isOpen()) {
            ASSERT_NO_FATAL_FAILURE(unlockOnceRead());
        }
    }
    // The provider is static and holds a pointer to this test's frame. It is emptied before the
    // fixture destroys the frame, or a later gate would call into a deleted object.
    AppLockGate::lockProvider() = {};
}

// At start the gate asks for the lock before the saved accounts have been read: the answer is
// the lock of the account that was open, whose PIN holds the window closed.
TEST_F(MobileFrameScreensTest, TheGateAtStartAsksTheLockOfTheAccountLastOpen)
{
    // The PIN is stored while the scope is still account 7 and the scope is cleared two steps
    // later. The other way round, the PIN would not be filed under the account the gate has to
    // find.
    withPin();
    withOpenAccount();
    frame->scope().set(std::nullopt); // as a start finds it
    AppLockGate::lockProvider() = {};
    AppLockGate::lockProvider().isEnabled = []() -> QCoro::Task<AppLockGate::Answer> {
        co_return AppLockGate::Answer::off;
    };
    installPhoneLock(std::shared_ptr<MobileFrame>(frame.get(), [](MobileFrame*) {}));
    QWidget window;
    AppLockGate gate(nullptr, &window);
    // Nothing has called load() so far. To answer, the phone's lock has to read the saved
    // accounts, take 7 as the open one and look up that account's lock.
    kvtest::run(gate.evaluate());
    EXPECT_FALSE(gate.isOpen()) << "the start went past the PIN of the account last open";
    // Shows that the answer came by way of the accounts: the evaluation itself made 7 the active
    // one.
    EXPECT_EQ(frame->accounts().activeId(), std::optional<QString>(u"7"_s));
    // Lets the lock screen finish its read of the vault before unlock() opens the gate it stands
    // in.
    if (auto* screen = gate.findChild<MobileLockScreen*>())
        kvtest::runUntil([&] { return screen->model().loaded(); });
    gate.unlock();
    AppLockGate::lockProvider() = {};
}

TEST_F(MobileFrameScreensTest, TheSignInBandListsOnlyAccountsEnteredWithoutAPassword)
{
    // The API client has a vault of its own, so what it stores does not mix with the saved
    // accounts in the fixture's vault.
    kvtest::MemorySecretStore apiVault;
    DeviceIdentity identity{apiVault, prefs};
    ApiClient api{ApiClient::dioFor(u"http://127.0.0.1:9"_s), prefs, apiVault, identity, QString()};
    const char* stored[] = {
        "[]",
        R"([{"id":"7","name":"Anne de Vries","email":"anne@example.be","needs_sign_in":true}])",
        R"([{"id":"7","name":"Anne de Vries","email":"anne@example.be"},
            {"id":"8","name":"","email":"bruno@example.be"},
            {"id":"9","name":"Carla Peeters","email":"carla@example.be","needs_sign_in":true}])",
    };
    // Expected chips for the texts above: none saved gives 0, a single account that must sign in
    // again gives 0, and of three accounts the two that need no password are left. Account 8 has
    // an empty name and still gets its chip.
    const int chips[] = {0, 0, 2};
    for (int i = 0; i < 3; ++i) {
        vault.items.insert(AccountStore::kAccountsKey, QString::fromUtf8(stored[i]));
        kvtest::run(frame->accounts().load());
        MobileLoginFrame login(*frame, api, new QLabel(u"sign-in"_s));
        EXPECT_EQ(login.chips().size(), chips[i]) << stored[i];
        // The login frame is not shown in this loop, so isVisible() would be false in each case.
        // isVisibleTo() tells whether the band would appear if its frame were shown.
        EXPECT_EQ(login.band()->isVisibleTo(&login), chips[i] > 0) << stored[i];
        // A save that changes none of them keeps the chips, and a tap begun on one.
        const QList<QWidget*> before = login.chips();
        Q_EMIT frame->accounts().changed();
        // Widgets given up with deleteLater() exist until this event is delivered. Sending it now
        // finishes a possible rebuild before the chips are compared by pointer.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(login.chips(), before) << stored[i];
    }
    // Uses the accounts left by the last turn of the loop, so the picture has the band with two
    // chips.
    shoot(u"signin-band"_s, [&]() -> QWidget* { return new MobileLoginFrame(*frame, api, new QLabel(u"sign-in"_s)); });
}

// A session that ends outside the store's own operations (a refusal elsewhere, an expiry) marks
// the open account as needing its password again and drops its token; with no account open, the
// saved ones stay as they are.
TEST_F(MobileFrameScreensTest, ASessionEndedOutsideTheAccountsOperationsMarksTheOpenAccountLost)
{
    const struct {
        const char* name;
        bool open;
    } cases[] = {{"an account open", true}, {"none open", false}};
    for (const auto& c : cases) {
        vault.items.insert(AccountStore::kAccountsKey,
                           QString::fromUtf8(R"([{"id":"7","name":"Anne de Vries","email":"anne@example.be"}])"));
        vault.items.insert(AccountStore::tokenKey(u"7"_s), u"t-anne"_s);
        prefs.setString(AccountStore::kActiveAccount, c.open ? u"7"_s : QString());
        AppLock::Services lock;
        lock.store = &vault;
        lock.iterations = 2;
        // Each case builds its own frame, because the accounts are read and the client attached
        // once per frame. The fixture's frame stays out of it, though both use the same vault.
        MobileFrame caseFrame(
            MobileFrame::Services{.vault = &vault, .prefs = &prefs, .lock = lock, .privacy = {}, .monotonic = {}});
        kvtest::MemorySecretStore apiVault;
        DeviceIdentity identity{apiVault, prefs};
        ApiClient api{ApiClient::dioFor(u"http://127.0.0.1:9"_s), prefs, apiVault, identity, QString()};
        // The session has to be on before the frame is attached, so that turning it off later is a
        // change the frame can notice.
        ApiClientTestAccess::setLoggedIn(api, true);
        caseFrame.attach(api);
        kvtest::run(caseFrame.ready());
        // Checks the starting point once the frame has read the store: without it, the case with
        // no account open could pass for the wrong reason.
        ASSERT_EQ(caseFrame.accounts().activeId().has_value(), c.open) << c.name;

        // Ends the session in the client itself, without going through the accounts' operations,
        // which is the path under test.
        ApiClientTestAccess::setLoggedIn(api, false);
        const auto marked = [&] {
            const auto& accounts = caseFrame.accounts().accounts();
            return !accounts.empty() && accounts.front().needsSignIn;
        };
        if (c.open) {
            // Marking happens asynchronously and is waited for only where it is expected. In the
            // other case there is nothing to wait for, so the events are drained instead, which
            // gives a wrong marking the chance to show.
            ASSERT_TRUE(kvtest::runUntil(marked)) << c.name;
        }
        kvtest::drainEvents();
        EXPECT_EQ(marked(), c.open) << c.name;
        // The token follows the mark: dropped for the open account, and still in the vault when
        // none was open.
        EXPECT_EQ(vault.items.contains(AccountStore::tokenKey(u"7"_s)), !c.open) << c.name;
        EXPECT_FALSE(caseFrame.accounts().activeId()) << c.name;
    }
}

TEST_F(MobileFrameScreensTest, Pictures)
{
    withPin();
    shoot(u"lock"_s, [&]() -> QWidget* { return new MobileLockScreen(lockServices(), u"Anne de Vries"_s, {}); });
    shoot(u"lock-error"_s, [&]() -> QWidget* {
        auto* screen = new MobileLockScreen(lockServices(), u"Anne de Vries"_s, {});
        kvtest::runUntil([&] { return screen->model().loaded(); });
        // Types into the model before the screen is shown, so the grab finds the error already
        // there. Each call leaves one wrong PIN in the shared vault: shoot()'s two themes and two
        // sizes make four, one short of the fifth that starts a wait. One more phone size would
        // turn the later pictures into blocked ones.
        for (const QChar d : u"1111"_s)
            kvtest::run(screen->model().typeDigit(d));
        return screen;
    });
    (void)kvtest::run(lock().writeSetting(AppLock::kFailures, u"6"_s));
    (void)kvtest::run(lock().writeSetting(
        AppLock::kBlockedUntil,
        QString::number(QDateTime(QDate(2026, 6, 1), QTime(12, 0, 45), Qt::UTC).toMSecsSinceEpoch())));
    // The settings just written end the wait at 12:00:45, 45 seconds after the fixed noon of
    // lockServices(). The screen therefore opens in the middle of a wait without a wrong PIN being
    // typed.
    shoot(u"lock-blocked"_s, [&]() -> QWidget* {
        auto* screen = new MobileLockScreen(lockServices(), u"Anne de Vries"_s, {});
        kvtest::runUntil([&] { return screen->model().loaded(); });
        return screen;
    });
    shoot(u"pin-setup"_s, [&]() -> QWidget* { return new MobilePinSetupScreen(lock(), {}); });
    // The splash reads its time from this variable, which stands still at 1300 ms. Its pictures
    // thus show the same moment however long the drawing takes.
    std::chrono::milliseconds at = 1300ms;
    shoot(u"splash"_s, [&]() -> QWidget* { return new MobileSplash(MobileSplash::kHold, [&] { return at; }); });
    // One page with the parts of the kit together: a tile with a switch, one that opens something,
    // a destructive one without a subtitle, an avatar, badges and glass. Widgets added to a layout
    // become children of the widget that carries it, so they go when the page does.
    shoot(u"kit"_s, [&]() -> QWidget* {
        auto* page = new MobileBackground;
        auto* column = new QWidget;
        auto* layout = new QVBoxLayout(column);
        layout->addWidget(new MobileSectionTitle(u"Verrouillage"_s));
        layout->addWidget(new MobileCard({new MobileTile({.icon = u"pin"_s,
                                                          .title = u"Code PIN"_s,
                                                          .subtitle = u"Demandé à l’ouverture"_s,
                                                          .toggle = new KvSwitch,
                                                          .onTap = {},
                                                          .danger = false}),
                                          new MobileTile({.icon = u"timer"_s,
                                                          .title = u"Délai"_s,
                                                          .subtitle = u"Après 1 minute"_s,
                                                          .toggle = nullptr,
                                                          .onTap = [] {},
                                                          .danger = false}),
                                          new MobileTile({.icon = u"person_remove"_s,
                                                          .title = u"Supprimer"_s,
                                                          .subtitle = std::nullopt,
                                                          .toggle = nullptr,
                                                          .onTap = [] {},
                                                          .danger = true})}));
        auto* badges = new QHBoxLayout;
        badges->addWidget(new MobileInitialsAvatar(u"AD"_s, 46, u"anne@example.be"_s));
        badges->addWidget(new MobileCountBadge(3));
        // A count above 99, so the picture has the badge at its widest text, 99+.
        badges->addWidget(new MobileCountBadge(120, std::nullopt, true));
        badges->addStretch();
        layout->addLayout(badges);
        layout->addWidget(new MobileGlass(new QLabel(u"Glass"_s), 24, 10, 12));
        layout->addStretch();
        page->setContent(column);
        return page;
    });
}

TEST_F(MobileFrameScreensTest, SettingsShowTheLockRowsOnlyWithTheLockOnAndTheDelaysLabel)
{
    // An absent delay counts as one minute, so the row is there with that label although nothing
    // was chosen. A stored -1 stands for locking at start only. With the lock off neither the
    // delay nor the change of PIN is offered.
    struct Case {
        const char* name;
        bool lockOn;
        std::optional<QString> delay;
        bool delayRow;
        QString delayLabel;
    } cases[] = {
        {"lock off", false, std::nullopt, false, {}},
        {"never chosen", true, std::nullopt, true, Strings::of(u"mob.lock_delay_1m"_s)},
        {"only at start", true, u"-1"_s, true, Strings::of(u"mob.lock_delay_launch"_s)},
    };
    for (const Case& c : cases) {
        // An earlier case's PIN would keep the lock on, and its delay would hide the default, so
        // the vault is emptied first.
        vault.items.clear();
        if (c.lockOn)
            withPin();
        (void)kvtest::run(lock().writeSetting(u"delay"_s, c.delay));
        MobileSettingsScreen settings(*frame);
        // The rows depend on settings read asynchronously. Looking for them before the page has
        // loaded would say nothing about the lock.
        kvtest::runUntil([&] { return settings.loaded(); });
        kvtest::drainEvents();
        auto* delay = settings.findChild<MobileTile*>(u"mobileLockDelay"_s);
        EXPECT_EQ(delay != nullptr, c.delayRow) << c.name;
        EXPECT_EQ(settings.findChild<MobileTile*>(u"mobileChangePin"_s) != nullptr, c.lockOn) << c.name;
        if (delay) {
            EXPECT_EQ(delay->subtitleLabel()->text(), c.delayLabel) << c.name;
        }
        // The picture is taken inside the loop because it needs this case's vault: the lock on
        // with the default delay.
        if (c.lockOn && !c.delay)
            shoot(u"settings"_s, [&]() -> QWidget* {
                auto* page = new MobileSettingsScreen(*frame);
                kvtest::runUntil([&] { return page->loaded(); });
                return page;
            });
    }
}

TEST_F(MobileFrameScreensTest, ThePanelListsTheOtherAccountsLatestFirst)
{
    kvtest::MemorySecretStore apiVault;
    DeviceIdentity identity{apiVault, prefs};
    ApiClient api{ApiClient::dioFor(u"http://127.0.0.1:9"_s), prefs, apiVault, identity, QString()};
    loadAccounts(R"([
        {"id":"7","name":"Anne de Vries","email":"anne@example.be","firm":"Fidu Nord","last_used":"2026-05-01T08:00:00.000"},
        {"id":"8","name":"Bruno Lemaire","email":"bruno@example.be","firm":"Cabinet Sud","last_used":"2026-05-03T08:00:00.000"},
        {"id":"9","name":"Carla Peeters","email":"carla@example.be","needs_sign_in":true}])");
    MobileUserPanel panel(*frame, api);
    QStringList rows;
    // The prefix picks the rows themselves and leaves out other widgets of an account, such as its
    // remove button.
    for (QWidget* row : panel.findChildren<QWidget*>(QRegularExpression(u"^mobileAccountRow_"_s)))
        rows << row->objectName();
    // Account 7 is the open one and is not listed among the others. Account 8 has a date of last
    // use and stands before 9, which has none.
    EXPECT_EQ(rows, (QStringList{u"mobileAccountRow_8"_s, u"mobileAccountRow_9"_s}));
}

// The account panel and the attach sheet, made in one theme and still open when another is
// chosen, take the new theme's colours: the panel's texts, lines and icons, the accounts' detail
// lines (a warning for an account to sign in again) and the sheets' rows.
TEST_F(MobileFrameScreensTest, ThePanelAndTheAttachSheetKeepNoColourOfTheFormerTheme)
{
    kvtest::MemorySecretStore apiVault;
    DeviceIdentity identity{apiVault, prefs};
    ApiClient api{ApiClient::dioFor(u"http://127.0.0.1:9"_s), prefs, apiVault, identity, QString()};
    loadAccounts(kThreeAccounts);
    const std::function<QWidget*()> sheets[] = {
        [&]() -> QWidget* { return new MobileUserPanel(*frame, api); },
        []() -> QWidget* { return new AttachSheet([](const QString&) {}); },
    };
    for (const auto& make : sheets) {
        // Each sheet is made in papier, whatever the turn before left behind: the check below is
        // about the step from papier to encre.
        useTheme(u"papier"_s);
        std::unique_ptr<QWidget> sheet(make());
        sheet->resize(390, 700);
        sheet->show();
        kvtest::drainEvents();
        SCOPED_TRACE(sheet->objectName().toStdString());
        // The theme changes inside the call, which allows the sheet's colours before and after to
        // be compared. What comes back names the colours that stayed, so an empty list means that
        // the sheet followed.
        EXPECT_EQ(kvtest::keptAfter(sheet.get(), [] { useTheme(u"encre"_s); }), QStringList());
    }
    useTheme(u"papier"_s);
}

// The home's unread total heads the panel in red while the rows stay as they are: the inbox and
// the store notify often, and a row made again under the finger would lose the tap begun on it.
TEST_F(MobileFrameScreensTest, ThePanelFollowsTheUnreadTotalWithoutMakingItsRowsAgain)
{
    kvtest::MemorySecretStore apiVault;
    DeviceIdentity identity{apiVault, prefs};
    ApiClient api{ApiClient::dioFor(u"http://127.0.0.1:9"_s), prefs, apiVault, identity, QString()};
    loadAccounts(R"([
        {"id":"7","name":"Anne de Vries","email":"anne@example.be"},
        {"id":"8","name":"Bruno Lemaire","email":"bruno@example.be"}])");
    // The fake inbox starts with no unread messages, so the panel first shows its ordinary
    // subtitle and the later change can be seen.
    kvtest::MobileTestHub hub([](kvtest::MobileFakeSource& s) {
        s.inboxBody = Json{{"items", Json::array()}, {"unread_total", 0}};
    });
    MobileUserPanel panel(*frame, api, {.firm = nullptr, .data = hub.data.get()});
    auto* subtitle = panel.findChild<QLabel*>(u"mobilePanelSubtitle"_s);
    // The row is kept by address and compared again after each notification. Equal text would not
    // be enough, since a row made again would read the same.
    const QWidget* row = panel.findChild<QWidget*>(u"mobileAccountRow_8"_s);
    ASSERT_NE(subtitle, nullptr);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(subtitle->text(), Strings::of(u"mob.panel_subtitle"_s));
    // Changing the body alone tells the panel nothing. The refresh that follows fetches it and
    // passes the new total on.
    hub.source->inboxBody = Json{{"items", Json::array()}, {"unread_total", 3}};
    ASSERT_TRUE(kvtest::run(hub.data->refreshInbox()).done);
    kvtest::drainEvents();
    // Without this a replaced row could still be among the panel's children, waiting for its
    // deletion, and findChild could return it. The comparison would then pass although the rows
    // had been made again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(panel.findChild<QLabel*>(u"mobilePanelSubtitle"_s), subtitle);
    EXPECT_EQ(subtitle->text(), Strings::of(u"mob.unread_total"_s, {{u"n"_s, u"3"_s}}));
    EXPECT_EQ(panel.findChild<QWidget*>(u"mobileAccountRow_8"_s), row) << "the row was made again";
    // A save of the store that changes nothing the panel shows (the account just signed in
    // remembered again) leaves the rows as well.
    Q_EMIT frame->accounts().changed();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(panel.findChild<QWidget*>(u"mobileAccountRow_8"_s), row) << "the row was made again on a save";
}

// A tap anywhere on another account's row starts the switch, on its address and detail too
// (the row's rows wait meanwhile: its remove button goes).
TEST_F(MobileFrameScreensTest, ATapOnAnAccountsDetailStartsTheSwitch)
{
    kvtest::MemorySecretStore apiVault;
    DeviceIdentity identity{apiVault, prefs};
    ApiClient api{ApiClient::dioFor(u"http://127.0.0.1:9"_s), prefs, apiVault, identity, QString()};
    vault.items.insert(AccountStore::kAccountsKey, QString::fromUtf8(R"([
        {"id":"7","name":"Anne de Vries","email":"anne@example.be"},
        {"id":"8","name":"Bruno Lemaire","email":"bruno@example.be","firm":"Cabinet Sud"}])"));
    prefs.setString(AccountStore::kActiveAccount, u"7"_s);
    // The client is attached before ready() is awaited, so the frame has both the client and its
    // saved accounts when the panel offers a switch.
    frame->attach(api);
    kvtest::run(frame->ready());
    MobileUserPanel panel(*frame, api);
    panel.resize(390, 844);
    // The panel has to be shown: the click below goes to the window's QWindow, which a widget that
    // was not shown may not have yet.
    panel.show();
    auto* row = panel.findChild<QWidget*>(u"mobileAccountRow_8"_s);
    ASSERT_NE(row, nullptr);
    auto* detail = row->findChild<QLabel*>(u"mobileTileDetail"_s);
    ASSERT_NE(detail, nullptr);
    ASSERT_NE(panel.findChild<QWidget*>(u"mobileAccountRemove_8"_s), nullptr);
    // The click is sent to the window at the label's position, so Qt itself finds the widget under
    // the point and passes the press on. A click sent to the label directly would skip that search
    // and would not tell whether something else covers the row there.
    QTest::mouseClick(detail->window()->windowHandle(), Qt::LeftButton, {},
                      detail->mapTo(detail->window(), detail->rect().center()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The button's disappearance is the sign that the switch has begun. The deletions were
    // delivered just before, so a button merely waiting to go is not found.
    EXPECT_EQ(panel.findChild<QWidget*>(u"mobileAccountRemove_8"_s), nullptr) << "the tap on the detail was lost";
    // The service is out of reach: the switch ends, failed, before the test does.
    EXPECT_TRUE(kvtest::runUntil([&] { return !frame->accounts().busy(); }));
    kvtest::drainEvents();
}

// Below the accounts: the firms to choose from when there are several, the settings and devices
// pages, the profile line with signing out when someone is signed in, and the version.
// A name, an address or a firm longer than the phone is wide ends with an ellipsis inside its
// row, its whole text in the tooltip; a short one shows whole. Nothing wraps or leaves the row.
TEST_F(MobileFrameScreensTest, LongAccountLinesEndWithAnEllipsisInsideTheRow)
{
    kvtest::MemorySecretStore apiVault;
    DeviceIdentity identity{apiVault, prefs};
    ApiClient api{ApiClient::dioFor(u"http://127.0.0.1:9"_s), prefs, apiVault, identity, QString()};
    const QString longName = u"Marie-Christine Vanden Bossche-Van Oudenhove"_s;
    const QString longEmail =
        u"marie-christine.vandenbossche-vanoudenhove@comptabilite-generale-et-fiscale.example.be"_s;
    const QString longFirm = u"Fiduciaire Vanden Bossche, Van Oudenhove et Associés SRL"_s;
    // The JSON is joined from raw bytes without escaping, which works because the long texts
    // contain no quotation mark or backslash. A new sample text must keep to that.
    vault.items.insert(AccountStore::kAccountsKey, QString::fromUtf8(QByteArray(R"([
        {"id":"7","name":"Anne de Vries","email":"anne@example.be"},
        {"id":"8","name":"Bruno Lemaire","email":"bruno@example.be","firm":"Cabinet Sud"},
        {"id":"9","name":")") + longName.toUtf8() + R"(","email":")" + longEmail.toUtf8()
                                                                     + R"(","firm":")" + longFirm.toUtf8() + R"("}])"));
    prefs.setString(AccountStore::kActiveAccount, u"7"_s);
    kvtest::run(frame->accounts().load());
    for (const int width : {390, 360}) {
        MobileUserPanel panel(*frame, api);
        panel.resize(width, 844);
        panel.show();
        // Where a line is cut depends on the width its label gets, so the layout has to be
        // finished before the texts are read.
        kvtest::drainEvents();
        struct Line {
            const char* name;
            const char* row;
            const char* label;
            QString whole;
            bool cut;
        } lines[] = {
            {"short name", "mobileAccountRow_8", "mobileTileTitle", u"Bruno Lemaire"_s, false},
            {"short address", "mobileAccountRow_8", "mobileTileSubtitle", u"bruno@example.be"_s, false},
            {"short firm", "mobileAccountRow_8", "mobileTileDetail", u"Cabinet Sud"_s, false},
            {"long name", "mobileAccountRow_9", "mobileTileTitle", longName, true},
            {"long address", "mobileAccountRow_9", "mobileTileSubtitle", longEmail, true},
            {"long firm", "mobileAccountRow_9", "mobileTileDetail", longFirm, true},
        };
        for (const Line& l : lines) {
            const auto* row = panel.findChild<QWidget*>(QString::fromLatin1(l.row));
            ASSERT_NE(row, nullptr) << l.name;
            const auto* label = row->findChild<QLabel*>(QString::fromLatin1(l.label));
            ASSERT_NE(label, nullptr) << l.name;
            EXPECT_FALSE(label->wordWrap()) << l.name;
            // 0x2026 is the single ellipsis character, not three full stops. The short lines are
            // checked for its absence, so that a row which cuts everything fails as well.
            EXPECT_EQ(label->text().endsWith(QChar(0x2026)), l.cut)
                << l.name << " at " << width << ": " << label->text().toStdString();
            if (l.cut)
                EXPECT_EQ(label->toolTip(), l.whole) << l.name;
            else
                EXPECT_EQ(label->text(), l.whole) << l.name;
            // Label and row are both brought into the panel's coordinates, since their own
            // positions are relative to different parents. QRect::right() is the last column
            // inside the rectangle, one less than left plus width.
            const QRect inPanel(label->mapTo(&panel, QPoint(0, 0)), label->size());
            EXPECT_LE(inPanel.right(), row->mapTo(&panel, QPoint(row->width(), 0)).x()) << l.name << " leaves its row";
        }
    }
    shoot(u"panel-long-lines"_s, [&]() -> QWidget* { return new MobileUserPanel(*frame, api); });

    // The sign-in band's chips: a long name is cut so that the others keep their room.
    MobileLoginFrame login(*frame, api, new QLabel(u"sign-in"_s));
    // The band is tried at the narrower of the two phone widths, where a long name leaves the
    // least room for the other chips.
    login.resize(360, 640);
    login.show();
    kvtest::drainEvents();
    const struct {
        const char* chip;
        QString whole;
        bool cut;
    } chips[] = {{"mobileAccountChip_8", u"Bruno Lemaire"_s, false}, {"mobileAccountChip_9", longName, true}};
    for (const auto& c : chips) {
        const auto* chip = login.findChild<QWidget*>(QString::fromLatin1(c.chip));
        ASSERT_NE(chip, nullptr) << c.chip;
        const auto* name = chip->findChild<QLabel*>(u"mobileAccountChipName"_s);
        ASSERT_NE(name, nullptr) << c.chip;
        EXPECT_EQ(name->text().endsWith(QChar(0x2026)), c.cut) << c.chip << ": " << name->text().toStdString();
        // A cut name is complete only in its tooltip. A short one has to be complete in the label
        // itself.
        EXPECT_EQ(c.cut ? name->toolTip() : name->text(), c.whole) << c.chip;
        EXPECT_LT(chip->width(), login.width()) << c.chip << " is wider than the phone";
    }
    shoot(u"signin-band-long"_s,
          [&]() -> QWidget* { return new MobileLoginFrame(*frame, api, new QLabel(u"sign-in"_s)); });
}

TEST_F(MobileFrameScreensTest, ThePanelOffersTheFirmsOfAUserWithSeveralAndTheProfileOfWhoIsSignedIn)
{
    kvtest::MemorySecretStore apiVault;
    DeviceIdentity identity{apiVault, prefs};
    ApiClient api{ApiClient::dioFor(u"http://127.0.0.1:9"_s), prefs, apiVault, identity, QString()};
    // The tokens are what the rest of the test goes by: they end the rows' object names and are
    // what MobileFirm stores as the choice.
    const FirmRef north{.publicToken = u"fn"_s, .name = u"Fidu Nord"_s, .role = std::nullopt, .logoUrl = std::nullopt};
    const FirmRef south{
        .publicToken = u"cs"_s, .name = u"Cabinet Sud"_s, .role = std::nullopt, .logoUrl = std::nullopt};
    // The firm rows appear from two firms on. With no choice the first firm is marked, and so it
    // is for a stored token that none of the user's firms has: gone leads to fn, as does no choice
    // at all.
    struct Case {
        const char* name;
        bool signedIn;
        std::vector<FirmRef> firms;
        std::optional<QString> chosen;
        QStringList selected; // the firm rows marked, by token; none shown when empty
    } cases[] = {
        {"nobody signed in", false, {}, std::nullopt, {}},
        {"one firm", true, {north}, std::nullopt, {}},
        {"two firms, none chosen yet", true, {north, south}, std::nullopt, {u"fn"_s}},
        {"two firms, the second chosen", true, {north, south}, u"cs"_s, {u"cs"_s}},
        {"a choice of a firm left", true, {north, south}, u"gone"_s, {u"fn"_s}},
    };
    const auto marked = [](const QWidget& panel) {
        QStringList found;
        // The token is what follows the prefix in the object name: mobileFirm_cs gives cs. The
        // order of the result is that of the tiles found.
        for (MobileTile* tile : panel.findChildren<MobileTile*>(QRegularExpression(u"^mobileFirm_"_s)))
            if (tile->selected())
                found << tile->objectName().mid(QStringLiteral("mobileFirm_").size());
        return found;
    };
    for (const Case& c : cases) {
        CurrentUser user;
        user.id = 7;
        user.name = u"Anne de Vries"_s;
        user.email = u"anne@example.be"_s;
        user.firms = c.firms;
        // The user is set before the panel is built, so the first rows already come from this
        // case's firms.
        ApiClientTestAccess::setUser(api, c.signedIn ? std::optional<CurrentUser>(user) : std::nullopt);
        MobileFirm firm(&prefs);
        // The cases share one preferences file, so the choice is written in each of them, also
        // when it is none. Otherwise the choice of the case before would still be stored.
        firm.set(c.chosen);
        MobileUserPanel panel(*frame, api, {.firm = &firm, .data = nullptr});
        const qsizetype rows = panel.findChildren<MobileTile*>(QRegularExpression(u"^mobileFirm_"_s)).size();
        // An empty list of marks stands for no firm rows, so a single firm gives 0 rows and not 1.
        // Two firms give 2.
        EXPECT_EQ(rows, c.selected.isEmpty() ? 0 : qsizetype(c.firms.size())) << c.name;
        EXPECT_EQ(marked(panel), c.selected) << c.name;
        EXPECT_EQ(panel.findChild<QWidget*>(u"mobileProfileLine"_s) != nullptr, c.signedIn) << c.name;
        EXPECT_EQ(panel.findChild<QWidget*>(u"mobileSignOut"_s) != nullptr, c.signedIn) << c.name;
        // Devices and the footer are expected in each case, signed in or not, unlike the profile
        // line and signing out.
        EXPECT_NE(panel.findChild<MobileTile*>(u"mobilePanelDevices"_s), nullptr) << c.name;
        const auto* footer = panel.findChild<QLabel*>(u"mobilePanelFooter"_s);
        ASSERT_NE(footer, nullptr) << c.name;
        EXPECT_TRUE(footer->text().startsWith(u"Kestravon "_s)) << c.name;
    }

    // A tap on the other firm chooses it for the lists and keeps the panel open on the choice.
    CurrentUser user;
    user.id = 7;
    user.name = u"Anne de Vries"_s;
    user.email = u"anne@example.be"_s;
    user.firms = {north, south};
    ApiClientTestAccess::setUser(api, user);
    MobileFirm firm(&prefs);
    // The last case left a token that fits no firm. The choice is cleared so that the tap starts
    // with the first firm marked and has to move the mark.
    firm.set(std::nullopt);
    MobileUserPanel panel(*frame, api, {.firm = &firm, .data = nullptr});
    panel.resize(390, 844);
    panel.show();
    auto* other = panel.findChild<MobileTile*>(u"mobileFirm_cs"_s);
    ASSERT_NE(other, nullptr);
    QTest::mouseClick(other, Qt::LeftButton);
    kvtest::drainEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the rows made before
    // The choice has to arrive in two places: in the live value the lists follow and in the
    // preferences, from which it can be read at the next start.
    EXPECT_EQ(firm.token.value(), std::optional<QString>(u"cs"_s));
    EXPECT_EQ(prefs.string(MobileFirm::key()), std::optional<QString>(u"cs"_s));
    // Exactly one mark, on the new firm. Tiles of the former rows still waiting for deletion would
    // be counted here too, which is why the deletions were delivered first.
    EXPECT_EQ(marked(panel), QStringList{u"cs"_s});
    EXPECT_TRUE(panel.isVisible());

    // Back to no choice and with three saved accounts, so the picture shows the full panel: other
    // accounts, two firms with the first marked, and the profile of the signed-in user.
    firm.set(std::nullopt);
    loadAccounts(kThreeAccounts);
    shoot(u"panel"_s, [&]() -> QWidget* { return new MobileUserPanel(*frame, api, {.firm = &firm, .data = nullptr}); });
    ApiClientTestAccess::setUser(api, std::nullopt);
}

} // namespace
