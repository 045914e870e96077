// The lock screen in front of the window and the gate it stands in: what the PIN field takes,
// one check per submission, the wait after five wrong PINs (kept across a restart, counted
// down on a fake clock), the system's authentication offered only when switched on and
// possible, a keychain that fails or stays silent keeping the window closed, and the relocks
// (window hidden, screen locked) with what the quick panel hears. Pictures in both themes.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "features/account_security/logic/app_lock.h"
#include "features/account_security/ui/account_security_feature.h"
#include "features/account_security/ui/lock_screen.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/device_owner_check.h"
#include "security/signin_link_hub.h"
#include "shell/app_lock_gate.h"
#include "support/fake_clock.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/run_task.h"
#include "support/scoped_connection.h"
#include "support/screen_theme.h"
#include "support/theme_pictures.h"
#include "support/wait.h"
#include "util/async.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Answers at once instead of prompting anyone: `available()` reports `canAsk`, and
// `authenticate()` reports `answer` while counting the call in `asked`. Refused prompts count too,
// whereas asking about availability leaves the counter alone.
class FakeOwner : public DeviceOwnerCheck {
public:
    QCoro::Task<bool> available() override { co_return canAsk; }
    QCoro::Task<bool> authenticate(QString) override
    {
        ++asked;
        co_return answer;
    }
    bool canAsk = true;
    bool answer = false;
    int asked = 0;
};

class LockScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppLocale::instance().code.set(u"fr"_s);
        useTheme(u"papier"_s);
        nav = kvtest::showNavigatorWindow(window, QSize(720, 560));
        host = new QWidget;
        new QVBoxLayout(host);
        host->layout()->setContentsMargins(0, 0, 0, 0);
        nav->open(RouteKind::page, host, {});
        nav->finishAnimations();
    }
    void TearDown() override
    {
        // The window goes first, because its screens hold callbacks and pointers into this
        // fixture. It is also the first member declared, so left alone it would be destroyed last,
        // after the store, the owner and the clock. The statics reset below are shared by the
        // whole process and would otherwise carry over into the next test.
        window.reset();
        AppLockGate::lockProvider() = {};
        AppLockGate::lockScreenShown().set(false);
        SignInLinkHub::instance().gateOpen.set(false);
        kvtest::drainEvents();
    }
    // Hands out pointers to members and lambdas that capture `this`, so an `AppLock` built from it
    // must not outlive the fixture. Each call gives a fresh set over the same store, owner and
    // clock.
    AppLock::Services services()
    {
        AppLock::Services s;
        s.store = &store;
        s.owner = &owner;
        s.now = [this] { return now(); };
        s.iterations = 2;
        // The key is really derived, with two iterations to keep it quick, and each derivation is
        // counted. That lets a test tell how many PINs were checked, and not merely how the last
        // check ended.
        s.derive = [this](QString pin, QByteArray salt, int iterations) -> QCoro::Task<QByteArray> {
            ++derivations;
            co_return derivePinKey(pin, salt, iterations);
        };
        s.publish = [this](bool on) { published.push_back(on); };
        return s;
    }
    // Wall time follows the same fake clock the screen's timers get: after `advance(10 s)` it
    // reads 09:00:10 UTC. A stored deadline and the visible countdown therefore move together.
    QDateTime now() const { return QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC).addMSecs(clock.now.count()); }
    // Sets the PIN through a short-lived `AppLock`, leaving only what it wrote to the store.
    // Setting a PIN derives and publishes as well, so both records are emptied at the end and a
    // test counts just what its own screen does.
    void storePin(const QString& pin)
    {
        AppLock lock(services());
        ASSERT_TRUE(*kvtest::run(lock.setPin(pin)).value);
        ASSERT_TRUE(*kvtest::run(lock.setEnabled()).value);
        derivations = 0;
        published.clear();
    }
    // The screen gets an `AppLock` of its own, sharing nothing with an earlier one but the
    // fixture's services. Events are drained twice so that work queued during the first pass has
    // its turn before the test looks at the screen.
    LockScreen* open()
    {
        auto* screen = new LockScreen(
            AppLock(services()), [this] { ++unlocked; }, clock.factory());
        host->layout()->addWidget(screen);
        kvtest::drainEvents();
        kvtest::drainEvents();
        return screen;
    }
    // Adds to whatever the field already holds, one key event per character, so the field's own
    // filtering applies. It does not clear the field first.
    void type(LockScreen* screen, const QString& text)
    {
        screen->field()->setFocus();
        QTest::keyClicks(screen->field(), text);
    }
    // Types the PIN, presses Enter and waits for the check to end.
    void submit(LockScreen* screen, const QString& pin)
    {
        type(screen, pin);
        QTest::keyClick(screen->field(), Qt::Key_Return);
        // A right PIN is recognised by the unlock callback, a wrong one by the end of `busy()`.
        // `unlocked` must be 0 on entry, or the wait is over before this PIN has been checked.
        ASSERT_TRUE(kvtest::runUntil([&] { return !screen->busy() || unlocked > 0; }));
    }
    void shoot(const QString& name) { kvtest::shootInThemes(window.get(), u"lock"_s, name); }

    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;
    QWidget* host = nullptr;
    kvtest::MemorySecretStore store;
    FakeOwner owner;
    kvtest::FakeClock clock;
    int derivations = 0;
    int unlocked = 0;
    // Every value given to `publish`, in order, so a test can see both what was announced and that
    // nothing was.
    std::vector<bool> published;
};

TEST_F(LockScreenTest, TheFieldTakesEightDigitsAndNothingElse)
{
    storePin(u"1234"_s);
    LockScreen* screen = open();
    // The letters drop out and leave 123456789; the 9 would be the ninth digit and is refused,
    // which leaves 12345678.
    type(screen, u"12a34b56789"_s);
    EXPECT_EQ(screen->field()->text(), u"12345678"_s) << "no letter, no ninth digit";
    EXPECT_EQ(screen->field()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(derivations, 0) << "nothing is checked while typing";
}

TEST_F(LockScreenTest, EnterTwiceChecksOnceAndTheRightPinUnlocksForGood)
{
    storePin(u"2468"_s);
    LockScreen* screen = open();
    type(screen, u"2468"_s);
    QTest::keyClick(screen->field(), Qt::Key_Return);
    // All three submissions, two by Enter and one by the button, are made before the test starts
    // waiting. A single derivation afterwards means the two extra ones started no check of their
    // own.
    QTest::keyClick(screen->field(), Qt::Key_Return);
    screen->unlockButton()->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return unlocked > 0; }));
    // Gives a second check or unlock that might still be queued the chance to run before the
    // counts are read.
    kvtest::drainEvents();
    EXPECT_EQ(derivations, 1);
    EXPECT_EQ(unlocked, 1);
    EXPECT_FALSE(screen->unlockButton()->isEnabled()) << "stays disabled until the gate takes the screen away";
}

TEST_F(LockScreenTest, FiveWrongPinsHoldItThirtySecondsEvenAcrossARestart)
{
    storePin(u"2468"_s);
    LockScreen* screen = open();
    for (int n = 1; n <= 4; ++n) {
        submit(screen, u"1111"_s);
        EXPECT_EQ(screen->errorText(), Strings::of(u"lock.wrong_pin"_s)) << n;
        // The emptied field matters to the loop as well: `submit()` appends, so a PIN left behind
        // would turn the next attempt into 11111111.
        EXPECT_TRUE(screen->field()->text().isEmpty()) << n;
        EXPECT_TRUE(screen->unlockButton()->isEnabled()) << n;
    }
    shoot(u"error"_s);
    // The fifth wrong PIN in a row. The four before it left the button usable; this one starts the
    // 30 seconds and disables both the field and the button.
    submit(screen, u"1111"_s);
    EXPECT_EQ(screen->errorText(), Strings::of(u"lock.too_many"_s, {{u"seconds"_s, u"30"_s}}));
    EXPECT_FALSE(screen->unlockButton()->isEnabled());
    EXPECT_FALSE(screen->field()->isEnabled());
    clock.advance(std::chrono::seconds(10));
    EXPECT_EQ(screen->errorText(), Strings::of(u"lock.too_many"_s, {{u"seconds"_s, u"20"_s}}));
    shoot(u"countdown"_s);

    // Made again (a relock, a restart): the wait still holds.
    delete screen;
    // The new screen has a new `AppLock`, so the 20 seconds left can only come from the store and
    // the clock. They are read asynchronously, hence the wait for a text before comparing it.
    screen = open();
    ASSERT_TRUE(kvtest::runUntil([&] { return !screen->errorText().isEmpty(); }));
    EXPECT_EQ(screen->errorText(), Strings::of(u"lock.too_many"_s, {{u"seconds"_s, u"20"_s}}));
    EXPECT_FALSE(screen->unlockButton()->isEnabled());

    // 10 + 20 seconds complete the 30. The field and button come back by the clock alone, without
    // any key or click.
    clock.advance(std::chrono::seconds(20));
    EXPECT_TRUE(screen->unlockButton()->isEnabled());
    EXPECT_TRUE(screen->errorText().isEmpty());
    submit(screen, u"2468"_s);
    EXPECT_EQ(unlocked, 1);
}

TEST_F(LockScreenTest, TheOwnerCheckIsOfferedOnlyWhenSwitchedOnAndPossible)
{
    // `switchedOn`, `canAsk` and `answer` set the case up; `asked`, `button` and `unlocked` are
    // what must follow. In the first two rows the answer would be yes, so an unwanted prompt would
    // show as an unlock too.
    struct Case {
        const char* name;
        bool switchedOn;
        bool canAsk;
        bool answer;
        int asked;
        bool button;
        int unlocked;
    };
    const std::vector<Case> cases = {
        {"switched off", false, true, true, 0, false, 0},
        {"not possible here", true, false, true, 0, false, 0},
        {"refused", true, true, false, 1, true, 0},
        {"granted", true, true, true, 1, true, 1},
    };
    for (const Case& c : cases) {
        // Clearing the store also removes the switch a former case inserted. The PIN goes with it,
        // so it has to be stored again afterwards.
        store.items.clear();
        storePin(u"2468"_s);
        if (c.switchedOn)
            store.items.insert(AppLock::kBiometricsKey, u"1"_s);
        // Assigned in place: the address given out by `services()` stays the same, while `asked`
        // returns to 0.
        owner = FakeOwner{};
        owner.canAsk = c.canAsk;
        owner.answer = c.answer;
        unlocked = 0;
        LockScreen* screen = open();
        // For the rows expecting no prompt this condition holds from the start, so it is the drain
        // after it that gives an unwanted prompt time to appear.
        kvtest::runUntil([&] { return owner.asked >= c.asked; });
        kvtest::drainEvents();
        EXPECT_EQ(owner.asked, c.asked) << c.name;
        EXPECT_EQ(screen->ownerButton()->isVisibleTo(screen), c.button) << c.name;
        EXPECT_EQ(unlocked, c.unlocked) << c.name;
        EXPECT_TRUE(screen->errorText().isEmpty()) << c.name << ": a refusal says nothing";
        // After a refusal the PIN must still be usable. An unlocked screen is exempt, as its
        // button stays disabled.
        EXPECT_TRUE(screen->unlockButton()->isEnabled() || c.unlocked) << c.name;
        delete screen;
    }
}

TEST_F(LockScreenTest, AFailingKeychainIsNoWrongPin)
{
    storePin(u"2468"_s);
    LockScreen* screen = open();
    // Reads start failing only once the screen is open, so the failure hits the PIN check itself
    // and not the screen's opening.
    store.failReads = true;
    submit(screen, u"1111"_s);
    EXPECT_EQ(screen->errorText(), Strings::of(u"lock.store_unavailable"_s));
    EXPECT_EQ(screen->field()->text(), u"1111"_s) << "kept for another try";
    store.failReads = false;
    // No failure record was written: an unreadable keychain must not count towards the five wrong
    // PINs that start the wait.
    EXPECT_FALSE(store.items.contains(AppLock::kSettingPrefix + AppLock::kFailures));
}

class GateTest : public LockScreenTest {
protected:
    void SetUp() override
    {
        LockScreenTest::SetUp();
        SignInLinkHub::instance().gateOpen.set(false);
        // As the shell holds them: the navigator and the gate side by side in one window.
        shell = std::make_unique<QWidget>();
        shell->resize(720, 560);
        shellNav = new Navigator(shell.get());
        shellNav->resize(shell->size());
        shell->show();
    }
    void TearDown() override
    {
        // The gate and its screens live under `shell` and use the fixture's services, so they go
        // before the base class clears the shared state.
        shell.reset();
        LockScreenTest::TearDown();
    }
    // Installs the lock, then starts `evaluate()` without waiting for it, so a test has to run the
    // event loop before the gate's answer can be relied on. The gate belongs to `shell`, and the
    // returned pointer is good only as long as that window.
    AppLockGate* makeGate(std::function<bool()> guarding = {})
    {
        installAppLock(services());
        auto* gate = new AppLockGate(shellNav, shell.get());
        gate->setGuarding(std::move(guarding));
        launch(gate->evaluate(), u"test gate"_s);
        return gate;
    }
    static bool gateOpen() { return SignInLinkHub::instance().gateOpen.value(); }
    template <typename T>
    T* shown(AppLockGate* gate)
    {
        // Waits for a child of the wanted type that is not marked `kvGone`; a screen carrying that
        // mark can still be found among the children, but is not the one being shown. With no such
        // child at all the result is null.
        T* found = nullptr;
        kvtest::runUntil(
            [&] { return (found = gate->findChild<T*>()) != nullptr && !found->property("kvGone").toBool(); });
        return found;
    }
    std::unique_ptr<QWidget> shell;
    Navigator* shellNav = nullptr;
};

TEST_F(GateTest, ASilentKeychainKeepsTheWindowClosedUntilItAnswers)
{
    storePin(u"2468"_s);
    store.failReads = true;
    AppLockGate* gate = makeGate();
    auto* unavailable = shown<LockUnavailableScreen>(gate);
    ASSERT_NE(unavailable, nullptr);
    EXPECT_FALSE(gateOpen());
    EXPECT_TRUE(published.empty()) << "nothing is said of a lock that cannot be read";

    // Asked again once the keychain answers: the lock is on, its screen comes.
    store.failReads = false;
    unavailable->findChild<QPushButton*>(u"lockRetry"_s)->click();
    LockScreen* screen = shown<LockScreen>(gate);
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(gateOpen());
    // Exactly one announcement in the whole test: the failed first reading added none, and the
    // retry said the lock is on.
    EXPECT_EQ(published, std::vector<bool>{true});
}

TEST_F(GateTest, AnUnreadableLockWithNobodySignedInHasNothingToGuard)
{
    // Without a keyring the stored session cannot be read either: the sign-in shows at once,
    // without waiting for the keyring, and takes input.
    store.failReads = true;
    // Reads are set to fail, so asking the store would bring up the unavailable screen. The guard
    // answering false must settle the matter before that, which the zero read count confirms.
    AppLockGate* gate = makeGate([] { return false; });
    ASSERT_TRUE(kvtest::runUntil([&] { return gateOpen(); }));
    EXPECT_EQ(store.reads, 0) << "nobody signed in: the lock is not even asked";
    EXPECT_TRUE(shellNav->isEnabled());
    EXPECT_FALSE(gate->isVisible());
}

TEST_F(GateTest, SignOutIsTheWayPastAnUnreadableLock)
{
    store.failReads = true;
    AppLockGate* gate = makeGate([] { return true; });
    auto* unavailable = shown<LockUnavailableScreen>(gate);
    ASSERT_NE(unavailable, nullptr);
    int asked = 0;
    // The connection ends with the test's scope. It is declared after `asked`, so it is undone
    // before the counter its lambda refers to disappears.
    const kvtest::ScopedConnection listening =
        QObject::connect(gate, &AppLockGate::signOutAsked, [&asked] { ++asked; });
    unavailable->findChild<QPushButton*>(u"lockSignOut"_s)->click();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(gateOpen()) << "the gate opens only once the session has ended";
}

TEST_F(GateTest, WithoutALockItOpensAndHidingOrLockingTheScreenRelocks)
{
    AppLockGate* gate = makeGate();
    ASSERT_TRUE(kvtest::runUntil([&] { return gateOpen(); }));
    EXPECT_EQ(published, std::vector<bool>{false});

    // The PIN is stored behind the gate's back, through another `AppLock` on the same store. The
    // open gate learns of it only when the hiding below makes it evaluate again.
    storePin(u"2468"_s);
    SignInLinkHub& links = SignInLinkHub::instance();
    // The hub outlives a single test, so the value is raised from whatever it is now; a fixed
    // number might equal the current one and change nothing.
    links.windowHidden.set(links.windowHidden.value() + 1);
    LockScreen* screen = shown<LockScreen>(gate);
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(gateOpen());
    type(screen, u"2468"_s);
    QTest::keyClick(screen->field(), Qt::Key_Return);
    ASSERT_TRUE(kvtest::runUntil([&] { return gateOpen(); }));

    // The desktop locks its screen: the signal on the session bus locks the window too.
    QDBusMessage signal = QDBusMessage::createSignal(u"/org/freedesktop/ScreenSaver"_s,
                                                     u"org.freedesktop.ScreenSaver"_s, u"ActiveChanged"_s);
    signal << true;
    ASSERT_TRUE(QDBusConnection::sessionBus().send(signal)) << "the tests run on a private session bus";
    // The signal travels over the session bus and comes back through the event loop, so the
    // closing has to be waited for and cannot be expected right after `send()`.
    ASSERT_TRUE(kvtest::runUntil([&] { return !gateOpen(); }));
    EXPECT_NE(shown<LockScreen>(gate), nullptr);
    EXPECT_EQ(published.back(), true);
}

} // namespace
