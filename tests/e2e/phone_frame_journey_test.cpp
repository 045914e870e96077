// The phone layout through the real program: started with --phone-layout it opens a phone-sized
// window, the signed-in user's account is saved and their phone home shows; started without it,
// nothing of the phone layout runs.
#include "program_test.h"

#include <QFile>

#include <gtest/gtest.h>

#include <stdexcept>

namespace kv::e2e {
namespace {

// The settings page once every part of it knows its state (see setPinWithTheDelayNow).
const QString kSettingsSettled = QStringLiteral("kv\\.ui: messenger avatar card available \\w+ picture \\w+ busy no$");

// What the programs of a desktop ask its keyring, as the bus carries it: a monitor of the calls
// to the Secret Service, kept in the desktop's own folder.
class KeyringCalls {
public:
    KeyringCalls(const Desktop& desktop, const QString& name)
        : m_file(desktop.folder() + QStringLiteral("/keyring-calls-") + name + QStringLiteral(".log"))
    {
        m_monitor.start(QStringLiteral("dbus-monitor"), {QStringLiteral("destination=org.freedesktop.secrets")},
                        desktop.environment(), m_file);
        // The bus tells the monitor its name once it listens.
        if (!waitUntil([&] { return text().contains(QStringLiteral("NameAcquired")); }))
            throw std::runtime_error("the keyring's monitor did not start");
    }
    QString text() const
    {
        QFile file(m_file);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    bool named(const QString& item) const { return text().contains(QLatin1Char('"') + item + QLatin1Char('"')); }

private:
    QString m_file;
    Child m_monitor;
};

class PhoneFrameJourney : public ProgramTest {
protected:
    // A click on `what` (placed since `after`) that the program answers with a line matching
    // `done`; `answered` as clickWhereShown takes it.
    bool tap(const Program& program, const QString& what, qsizetype after, const QString& done,
             std::chrono::milliseconds answered = kPatience)
    {
        const qsizetype mark = program.logCount();
        return clickWhereShown(program, what, after, [&] { return program.logged(done, mark); }, answered);
    }

    // Each digit of `pin` on the pad placed since `after`; the line after digit k matches
    // `step(k)` (1-based).
    void typePin(const Program& program, const QString& pin, qsizetype after, const std::function<QString(int)>& step)
    {
        for (int k = 1; k <= pin.size(); ++k)
            // A digit whose click was lost (the window went inactive between press and release)
            // is pressed again; one that counted shows its step first.
            ASSERT_TRUE(tap(program, QStringLiteral("phone pin key ") + pin.at(k - 1), after, step(k),
                            std::chrono::seconds(20)))
                << "digit " << k << " did not land; log in " << program.logFile().toStdString();
    }

    // The account whose phone home shows past `after`, once one does ("" when none does).
    static QString homeShown(const Program& program, qsizetype after)
    {
        const QString pattern = QStringLiteral("kv\\.ui: phone home mobile-home-(\\d+)$");
        QString id;
        waitUntil([&] { return !(id = lastLogCapture(program, pattern, after)).isEmpty(); });
        return id;
    }

    // The line where the home of `id` shows past `after`, once it does; -1 when it never does.
    static qsizetype homeOf(const Program& program, const QString& id, qsizetype after)
    {
        return program.waitForLogLine(QStringLiteral("kv\\.ui: phone home mobile-home-") + id + u'$', after);
    }

    // `email` signs in on the sign-in screen shown past `after`; answers whose home shows then.
    QString signInOnThePhone(Program& program, const QString& email, qsizetype after)
    {
        expectSignInScreen(program, after);
        if (HasFatalFailure())
            return {};
        const qsizetype mark = program.logCount();
        signIn(program, email);
        if (HasFatalFailure())
            return {};
        return homeShown(program, mark);
    }

    // The account panel opened from the account button of the home shown past `after`.
    void openThePanel(const Program& program, qsizetype after)
    {
        ASSERT_TRUE(tap(program, QStringLiteral("phone account button"), after,
                        QStringLiteral("kv\\.ui: route shown mobileUserPanel$")))
            << "the account panel did not open; log in " << program.logFile().toStdString();
    }

    // From the home of a program just started: the panel's settings turn the lock on with
    // `pin` (its length chosen first: the pad checks a PIN of known length only once it is
    // whole) and set the delay "now", which they show afterwards. A page or a sheet takes taps
    // once it has slid in: until then its controls are a picture, so each step waits for the
    // page's keyboard or the sheet's "route shown".
    void setPinWithTheDelayNow(const Program& phone, const QString& pin)
    {
        const auto length = int(pin.size());
        ASSERT_NO_FATAL_FAILURE(openThePanel(phone, 0));
        const qsizetype panel = phone.logCount();
        ASSERT_TRUE(tap(phone, QStringLiteral("phone panel settings"), 0,
                        QStringLiteral("kv\\.ui: phone settings lock off delay \\d+$")))
            << "the settings did not open; log in " << phone.logFile().toStdString();
        ASSERT_TRUE(phone.waitForLog(QStringLiteral("kv\\.ui: focus .*mobileSettingsScreen"), panel));
        // The page's last part to learn its state is the messenger picture card: once it has, the
        // rows stand where they will stay, and a tap lands on the row it was aimed at.
        ASSERT_TRUE(phone.waitForLog(kSettingsSettled, panel))
            << "the settings never settled; log in " << phone.logFile().toStdString();
        const qsizetype settings = phone.logCount();
        ASSERT_TRUE(tap(phone, QStringLiteral("phone lock switch"), panel,
                        QStringLiteral("kv\\.ui: phone PIN setup choose 0 of \\d$")))
            << "no PIN setup; log in " << phone.logFile().toStdString();
        ASSERT_TRUE(phone.waitForLog(QStringLiteral("kv\\.ui: focus .*mobilePinSetup"), settings));
        const QString n = QString::number(length);
        ASSERT_TRUE(tap(phone, QStringLiteral("phone pin length ") + n, settings,
                        QStringLiteral("kv\\.ui: phone PIN setup choose 0 of ") + n + u'$'));
        ASSERT_NO_FATAL_FAILURE(typePin(phone, pin, settings, [&](int k) {
            return k < length ? QStringLiteral("kv\\.ui: phone PIN setup choose %1 of %2$").arg(k).arg(n)
                              : QStringLiteral("kv\\.ui: phone PIN setup confirm 0 of %1$").arg(n);
        }));
        ASSERT_NO_FATAL_FAILURE(typePin(phone, pin, settings, [&](int k) {
            return k < length ? QStringLiteral("kv\\.ui: phone PIN setup confirm %1 of %2$").arg(k).arg(n)
                              : QStringLiteral("kv\\.ui: phone PIN stored true$");
        }));
        // The settings show the lock on once the PIN is stored (a line that may come before
        // the last digit's step has been read).
        const qsizetype stored =
            phone.waitForLogLine(QStringLiteral("kv\\.ui: phone settings lock on delay \\d+$"), settings);
        ASSERT_GE(stored, 0) << "the settings did not show the lock on; log in " << phone.logFile().toStdString();
        // The delay "now" chosen from its sheet is what the settings show afterwards.
        ASSERT_TRUE(tap(phone, QStringLiteral("phone lock delay"), stored,
                        QStringLiteral("kv\\.ui: route shown mobileDelaySheet$")));
        ASSERT_TRUE(tap(phone, QStringLiteral("phone delay 0"), stored,
                        QStringLiteral("kv\\.ui: phone settings lock on delay 0$")))
            << "the delay did not change; log in " << phone.logFile().toStdString();
    }
};

// The sign-in of a phone asks no export folder: the panel opens over the home at once. A second
// account is added from the panel, then the first is entered again from the panel's row and the
// second from the sign-in band, each without a password; the first is removed in the end, which
// ends its session on the service.
TEST_F(PhoneFrameJourney, TwoAccountsSwitchFromThePanelAndTheSignInBandAndOneIsRemoved)
{
    const QString jan = QStringLiteral("jan.peeters@fidu-delvaux.test");
    auto phone = start({QStringLiteral("--phone-layout")}, QStringLiteral("phone-accounts"));
    const QString claireId = signInOnThePhone(*phone, kAdmin, 0);
    ASSERT_FALSE(claireId.isEmpty()) << "no phone home; log in " << phone->logFile().toStdString();
    ASSERT_TRUE(phone->waitForLog(QStringLiteral("kv\\.ui: phone splash done$"), 0));
    qsizetype mark = phone->logCount();
    ASSERT_NO_FATAL_FAILURE(openThePanel(*phone, 0));
    EXPECT_FALSE(phone->logged(QStringLiteral("kv\\.ui: focus .*QFileDialog"), 0))
        << "the phone's sign-in asked where exports go";

    // Another account: the sign-in screen comes back with the first in its band.
    ASSERT_TRUE(tap(*phone, QStringLiteral("phone panel add"), mark, QStringLiteral("kv\\.ui: home login")));
    ASSERT_TRUE(phone->waitForLog(QStringLiteral("kv\\.ui: phone saved accounts 1 (idle|busy)$"), mark));
    const QString janId = signInOnThePhone(*phone, jan, mark);
    ASSERT_FALSE(janId.isEmpty()) << "the second account's home never showed";
    ASSERT_NE(janId, claireId);
    desktop.screenshot(QStringLiteral("phone-accounts-01-second"));

    // Back to the first from the panel's row.
    qsizetype home = homeOf(*phone, janId, 0);
    mark = phone->logCount();
    ASSERT_NO_FATAL_FAILURE(openThePanel(*phone, home));
    // The store still remembers the account just signed in: the rows take taps once it is done.
    const qsizetype idle = phone->waitForLogLine(QStringLiteral("kv\\.ui: phone panel others 1 idle$"), mark);
    ASSERT_GE(idle, 0) << "the panel's rows never took taps; log in " << phone->logFile().toStdString();
    desktop.screenshot(QStringLiteral("phone-accounts-02-panel"));
    ASSERT_TRUE(clickWhereShown(
        *phone, QStringLiteral("phone account row ") + kAdmin, idle,
        [&] { return phone->logged(QStringLiteral("kv\\.ui: phone home mobile-home-") + claireId + u'$', mark); }))
        << "the switch from the panel did not open the first account; log in " << phone->logFile().toStdString();

    // To the second from the sign-in band: adding another shows both accounts there.
    home = homeOf(*phone, claireId, mark);
    mark = phone->logCount();
    ASSERT_NO_FATAL_FAILURE(openThePanel(*phone, home));
    ASSERT_TRUE(tap(*phone, QStringLiteral("phone panel add"), mark, QStringLiteral("kv\\.ui: home login")));
    // The band's chips take taps once the store is idle again, where that band placed them.
    const qsizetype band = phone->waitForLogLine(QStringLiteral("kv\\.ui: phone saved accounts 2 idle$"), mark);
    ASSERT_GE(band, 0) << "the band never took taps; log in " << phone->logFile().toStdString();
    desktop.screenshot(QStringLiteral("phone-accounts-03-band"));
    ASSERT_TRUE(clickWhereShown(
        *phone, QStringLiteral("phone account chip ") + jan, band,
        [&] { return phone->logged(QStringLiteral("kv\\.ui: phone home mobile-home-") + janId + u'$', mark); }))
        << "the band's chip did not open the second account; log in " << phone->logFile().toStdString();

    // The first removed from the panel, after its confirmation: its session ends on the service.
    home = homeOf(*phone, janId, mark);
    mark = phone->logCount();
    ASSERT_NO_FATAL_FAILURE(openThePanel(*phone, home));
    const qsizetype ready = phone->waitForLogLine(QStringLiteral("kv\\.ui: phone panel others 1 idle$"), mark);
    ASSERT_GE(ready, 0) << "the panel's rows never took taps; log in " << phone->logFile().toStdString();
    const int logouts = service.count("POST", "^/v1/auth/logout$");
    ASSERT_TRUE(tap(*phone, QStringLiteral("phone account remove ") + kAdmin, ready,
                    QStringLiteral("kv\\.ui: route shown mobileConfirm$")));
    ASSERT_TRUE(
        tap(*phone, QStringLiteral("phone confirm yes"), mark, QStringLiteral("kv\\.ui: phone panel others 0 idle$")))
        << "the account stayed in the panel; log in " << phone->logFile().toStdString();
    EXPECT_TRUE(waitUntil([&] { return service.count("POST", "^/v1/auth/logout$") > logouts; }))
        << "the removed account's session was not ended on the service";
    desktop.screenshot(QStringLiteral("phone-accounts-04-removed"));
}

// An account whose sessions were all ended elsewhere (a sign-out everywhere from another device)
// cannot be entered again from the panel: the service refuses its saved token, the phone says to
// sign in again, and the account leaves the sign-in band until it has.
TEST_F(PhoneFrameJourney, AnAccountSignedOutElsewhereAsksForItsPasswordAndLeavesTheBand)
{
    const QString jan = QStringLiteral("jan.peeters@fidu-delvaux.test");
    auto phone = start({QStringLiteral("--phone-layout")}, QStringLiteral("phone-revoked"));
    ASSERT_FALSE(signInOnThePhone(*phone, kAdmin, 0).isEmpty())
        << "no phone home; log in " << phone->logFile().toStdString();
    ASSERT_TRUE(phone->waitForLog(QStringLiteral("kv\\.ui: phone splash done$"), 0));
    qsizetype mark = phone->logCount();
    ASSERT_NO_FATAL_FAILURE(openThePanel(*phone, 0));
    ASSERT_TRUE(tap(*phone, QStringLiteral("phone panel add"), mark, QStringLiteral("kv\\.ui: home login")));
    const QString janId = signInOnThePhone(*phone, jan, mark);
    ASSERT_FALSE(janId.isEmpty()) << "the second account's home never showed";

    ASSERT_EQ(service.control("/__control/revoke-sessions", {{"email", kAdmin.toStdString()}}), 200);
    const qsizetype home = homeOf(*phone, janId, 0);
    mark = phone->logCount();
    ASSERT_NO_FATAL_FAILURE(openThePanel(*phone, home));
    const qsizetype idle = phone->waitForLogLine(QStringLiteral("kv\\.ui: phone panel others 1 idle$"), mark);
    ASSERT_GE(idle, 0) << "the panel's rows never took taps; log in " << phone->logFile().toStdString();
    ASSERT_TRUE(tap(*phone, QStringLiteral("phone account row ") + kAdmin, idle,
                    QStringLiteral("kv\\.ui: phone says mob\\.account_sign_in_again$")))
        << "the refused switch said nothing; log in " << phone->logFile().toStdString();
    // Signed out of both: the sign-in screen offers the account still holding its session alone
    // (it showed both for a moment, before the service's refusal came back).
    const qsizetype band = phone->waitForLogLine(QStringLiteral("kv\\.ui: phone saved accounts 1 (idle|busy)$"), mark);
    ASSERT_GE(band, 0) << "the band did not drop the refused account; log in " << phone->logFile().toStdString();
    EXPECT_FALSE(phone->logged(QStringLiteral("kv\\.ui: phone home mobile-home-\\d+$"), idle))
        << "a home opened after the refusal";
    EXPECT_FALSE(waitForPlace(*phone, QStringLiteral("phone account chip ") + jan, band).isNull())
        << "the other account lost its chip";
    EXPECT_FALSE(phone->logged(QStringLiteral("kv\\.ui: phone account chip ") + kAdmin, band))
        << "the refused account kept its chip";
    screenshotOnceSettled(QStringLiteral("phone-revoked-01-band"));
}

// Signing out from the panel's profile line, after its confirmation, ends the session on the
// service and forgets the account: the sign-in screen that follows offers no saved account.
TEST_F(PhoneFrameJourney, SigningOutFromThePanelEndsTheSessionAndForgetsTheAccount)
{
    auto phone = start({QStringLiteral("--phone-layout")}, QStringLiteral("phone-sign-out"));
    ASSERT_FALSE(signInOnThePhone(*phone, kAdmin, 0).isEmpty())
        << "no phone home; log in " << phone->logFile().toStdString();
    ASSERT_TRUE(phone->waitForLog(QStringLiteral("kv\\.ui: phone splash done$"), 0));
    const qsizetype mark = phone->logCount();
    ASSERT_NO_FATAL_FAILURE(openThePanel(*phone, 0));
    const int logouts = service.count("POST", "^/v1/auth/logout$");
    ASSERT_TRUE(tap(*phone, QStringLiteral("phone panel sign out"), mark,
                    QStringLiteral("kv\\.ui: route shown mobileConfirm$")));
    ASSERT_TRUE(tap(*phone, QStringLiteral("phone confirm yes"), mark, QStringLiteral("kv\\.ui: home login")))
        << "the sign-in screen did not follow; log in " << phone->logFile().toStdString();
    EXPECT_TRUE(waitUntil([&] { return service.count("POST", "^/v1/auth/logout$") > logouts; }))
        << "the session was not ended on the service";
    EXPECT_GE(phone->waitForLogLine(QStringLiteral("kv\\.ui: phone saved accounts 0 (idle|busy)$"), mark), 0)
        << "the signed-out account stayed saved; log in " << phone->logFile().toStdString();
    screenshotOnceSettled(QStringLiteral("phone-sign-out-01-signin"));
}

TEST_F(PhoneFrameJourney, ThePhoneLayoutSavesTheSignedInAccountAndAPlainStartKnowsNoneOfIt)
{
    const QString accounts = QStringLiteral("kestravon.mobile.accounts");
    {
        const KeyringCalls calls(desktop, QStringLiteral("phone"));
        auto phone = start({QStringLiteral("--phone-layout")}, QStringLiteral("phone-first"));
        ASSERT_NO_FATAL_FAILURE(expectSignInScreen(*phone));
        ASSERT_NO_FATAL_FAILURE(signIn(*phone, kAdmin));
        ASSERT_TRUE(phone->waitForLog(QStringLiteral("kv\\.ui: phone home mobile-home-\\d+"), 0))
            << "no phone home; log in " << phone->logFile().toStdString();
        desktop.screenshot(QStringLiteral("phone-01-home"));
        // The monitor hears the saved accounts named: its silence below means something.
        EXPECT_TRUE(waitUntil([&] { return calls.named(accounts); }))
            << "the phone start never asked the keyring for its saved accounts";
    }
    // The next phone start offers the saved account on the sign-in screen once it is signed out;
    // a plain start registers nothing of the phone layout and never asks for the saved accounts.
    const KeyringCalls calls(desktop, QStringLiteral("plain"));
    auto plain = start({}, QStringLiteral("phone-plain"));
    EXPECT_GT(waitForDossierList(*plain), 0) << "the plain start did not reach the dossier list";
    EXPECT_FALSE(plain->logged(QStringLiteral("kv\\.ui: phone "), 0)) << "the phone layout ran in a plain start";
    EXPECT_FALSE(calls.named(accounts)) << "a plain start read the phone's saved accounts";
}

// With the delay "now", a window minimised and brought back finds the lock screen over the home:
// the window manager takes the window out of sight as a phone's system takes the app to the
// background, and the right PIN lets the user in again.
TEST_F(PhoneFrameJourney, AWindowMinimisedWithTheDelayNowComesBackLocked)
{
    desktop.startWindowManager();
    const QString pin = QStringLiteral("1397");
    auto phone = start({QStringLiteral("--phone-layout")}, QStringLiteral("phone-minimise"));
    ASSERT_FALSE(signInOnThePhone(*phone, kAdmin, 0).isEmpty())
        << "no phone home; log in " << phone->logFile().toStdString();
    ASSERT_TRUE(phone->waitForLog(QStringLiteral("kv\\.ui: phone splash done$"), 0));
    ASSERT_NO_FATAL_FAILURE(setPinWithTheDelayNow(*phone, pin));
    const QString window = phone->waitForWindow();
    ASSERT_FALSE(window.isEmpty()) << "no window to minimise";

    qsizetype mark = phone->logCount();
    desktop.minimise(window);
    ASSERT_GE(phone->waitForLogLine(QStringLiteral("kv\\.ui: phone lifecycle hidden$"), mark), 0)
        << "the minimised window never left the foreground; log in " << phone->logFile().toStdString();
    EXPECT_FALSE(phone->logged(QStringLiteral("kv\\.ui: gate closed$"), mark))
        << "the gate locked on the way out instead of on the return";

    mark = phone->logCount();
    desktop.restore(window);
    ASSERT_GE(phone->waitForLogLine(QStringLiteral("kv\\.ui: phone lifecycle resumed$"), mark), 0)
        << "the window never came back; log in " << phone->logFile().toStdString();
    ASSERT_GE(phone->waitForLogLine(QStringLiteral("kv\\.ui: phone auto-lock locks$"), mark), 0)
        << "the return was not judged a lock; log in " << phone->logFile().toStdString();
    // The lock screen tells its state once made and again once it has read the keychain.
    const qsizetype made =
        phone->waitForLogLine(QStringLiteral("kv\\.ui: phone lock entered 0 failures 0 open$"), mark);
    ASSERT_GE(made, 0) << "no lock screen after the return; log in " << phone->logFile().toStdString();
    ASSERT_TRUE(phone->waitForLog(QStringLiteral("kv\\.ui: phone lock entered 0 failures 0 open$"), made));
    screenshotOnceSettled(QStringLiteral("phone-minimise-01-locked"));

    // The pad's keys placed since the return are the lock screen's (the setup's came before).
    const qsizetype locked = phone->logCount();
    const auto length = int(pin.size());
    ASSERT_NO_FATAL_FAILURE(typePin(*phone, pin, mark, [&](int k) {
        return k < length ? QStringLiteral("kv\\.ui: phone lock entered %1 failures 0 open$").arg(k)
                          : QStringLiteral("kv\\.ui: phone unlocked$");
    }));
    EXPECT_TRUE(phone->waitForLog(QStringLiteral("kv\\.ui: gate open$"), locked))
        << "the gate stayed closed after the right PIN; log in " << phone->logFile().toStdString();
}

// The settings screen turns the lock on with a new PIN and sets its delay to "now"; the next start
// opens on the lock screen, five wrong PINs hold the user off for the penalty, and the right one
// lets them in.
TEST_F(PhoneFrameJourney, APinSetInTheSettingsLocksTheNextStartHoldsOffFiveWrongTriesAndLetsTheRightOneIn)
{
    const QString pin = QStringLiteral("2580");
    const auto length = int(pin.size());
    {
        auto phone = start({QStringLiteral("--phone-layout")}, QStringLiteral("phone-lock-first"));
        ASSERT_FALSE(signInOnThePhone(*phone, kAdmin, 0).isEmpty())
            << "no phone home; log in " << phone->logFile().toStdString();
        // The splash lies over the window until it has played.
        ASSERT_TRUE(phone->waitForLog(QStringLiteral("kv\\.ui: phone splash done$"), 0));
        ASSERT_NO_FATAL_FAILURE(setPinWithTheDelayNow(*phone, pin));
        desktop.screenshot(QStringLiteral("phone-lock-01-settings"));
    }
    auto phone = start({QStringLiteral("--phone-layout")}, QStringLiteral("phone-lock-again"));
    // The lock screen tells its state once made and again once it has read the keychain; the
    // splash waits behind it until the gate opens.
    const qsizetype made = phone->waitForLogLine(QStringLiteral("kv\\.ui: phone lock entered 0 failures 0 open$"), 0);
    ASSERT_GE(made, 0) << "the next start did not open on the lock screen; log in " << phone->logFile().toStdString();
    ASSERT_TRUE(phone->waitForLog(QStringLiteral("kv\\.ui: phone lock entered 0 failures 0 open$"), made + 1));
    const QString wrong = QString(length, u'7');
    for (int failure = 1; failure <= 5; ++failure) {
        const QString verdict = failure < 5 ? QStringLiteral("wrong") : QStringLiteral("blocked");
        ASSERT_NO_FATAL_FAILURE(typePin(
            *phone, wrong, 0,
            [&](int k) {
                return k < length
                           ? QStringLiteral("kv\\.ui: phone lock entered %1 failures %2 open$").arg(k).arg(failure - 1)
                           : QStringLiteral("kv\\.ui: phone lock entered \\d+ failures %1 %2$")
                                 .arg(failure)
                                 .arg(verdict);
            }))
            << "wrong PIN " << failure;
    }
    desktop.screenshot(QStringLiteral("phone-lock-02-blocked"));
    // Held off: the pad opens again only once the penalty has run out.
    ASSERT_TRUE(phone->waitForLog(QStringLiteral("kv\\.ui: phone lock entered 0 failures 5 wrong$"), 0))
        << "the lock-out never ended; log in " << phone->logFile().toStdString();
    const qsizetype open = phone->logCount();
    ASSERT_NO_FATAL_FAILURE(typePin(*phone, pin, 0, [&](int k) {
        return k < length ? QStringLiteral("kv\\.ui: phone lock entered %1 failures 5 open$").arg(k)
                          : QStringLiteral("kv\\.ui: phone unlocked$");
    }));
    EXPECT_TRUE(phone->waitForLog(QStringLiteral("kv\\.ui: gate open$"), open))
        << "the gate stayed closed after the right PIN; log in " << phone->logFile().toStdString();
}

} // namespace
} // namespace kv::e2e
