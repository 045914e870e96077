// The app lock through the real program: a signed-in user switches it on with a PIN from the
// security page (the account menu's row), meets the lock screen at the next start, and is held
// off after five wrong PINs. Nothing typed (the PIN, the password) reaches the debug log.
#include "program_test.h"

#include <gtest/gtest.h>

#include <QFile>

namespace kv::e2e {
namespace {

class AccountSecurityJourney : public ProgramTest {};

TEST_F(AccountSecurityJourney, TheLockComesOnWithAPinMeetsTheNextStartAndHoldsOffAfterFiveWrongPins)
{
    const QString pin = QStringLiteral("2468");
    QStringList logs;
    {
        auto first = start({}, QStringLiteral("lock-first"));
        ASSERT_NO_FATAL_FAILURE(signInToTheDossierList(*first));
        logs << first->logFile();

        // The account menu's security row opens the security page.
        qsizetype before = first->logCount();
        ASSERT_TRUE(clickWhereShown(*first, QStringLiteral("account button barActions"), 0, [&] {
            return first->logged(QStringLiteral("kv\\.ui: route opened accountMenu"), before);
        })) << "the account button opened no menu";
        ASSERT_TRUE(first->waitForLog(QStringLiteral("kv\\.ui: focus \\S*accountMenu/"), before));
        ASSERT_TRUE(tabUntilFocused(*first, QStringLiteral("security/accountMenu/"), 20))
            << "Tab never reached the security row";
        before = first->logCount();
        desktop.key(QStringLiteral("Return"));
        ASSERT_TRUE(first->waitForLog(QStringLiteral("kv\\.ui: security page lock off"), before))
            << "no security page; log in " << first->logFile().toStdString();
        desktop.screenshot(QStringLiteral("security-01-page"));

        // The lock's switch, then the PIN twice.
        ASSERT_TRUE(tabUntilFocused(*first, QStringLiteral("lockSwitch/"), 40))
            << "Tab never reached the lock's switch";
        before = first->logCount();
        desktop.key(QStringLiteral("space"));
        ASSERT_TRUE(first->waitForLog(QStringLiteral("kv\\.ui: focus questionField/"), before)) << "no PIN question";
        desktop.type(pin);
        before = first->logCount();
        desktop.key(QStringLiteral("Return"));
        ASSERT_TRUE(first->waitForLog(QStringLiteral("kv\\.ui: focus questionField/"), before))
            << "no confirmation question";
        desktop.type(pin);
        before = first->logCount();
        desktop.key(QStringLiteral("Return"));
        ASSERT_TRUE(first->waitForLog(QStringLiteral("kv\\.ui: security page lock on"), before))
            << "the lock did not come on; log in " << first->logFile().toStdString();
        desktop.screenshot(QStringLiteral("security-02-lock-on"));
    }

    // The next start stands behind the lock screen.
    auto second = start({}, QStringLiteral("lock-second"));
    logs << second->logFile();
    ASSERT_TRUE(second->waitForLog(QStringLiteral("kv\\.ui: lock screen shown"), 0))
        << "no lock screen; log in " << second->logFile().toStdString();
    second->focus();
    ASSERT_TRUE(second->waitForLog(QStringLiteral("kv\\.ui: focus lockPin/"), 0));
    desktop.screenshot(QStringLiteral("security-03-lock-screen"));
    for (int n = 1; n <= 5; ++n) {
        const qsizetype before = second->logCount();
        desktop.type(QStringLiteral("1111"));
        desktop.key(QStringLiteral("Return"));
        ASSERT_TRUE(second->waitForLog(QStringLiteral("kv\\.ui: lock screen wrong pin %1$").arg(n), before))
            << "wrong PIN " << n << " not answered; log in " << second->logFile().toStdString();
    }
    ASSERT_TRUE(second->waitForLog(QStringLiteral("kv\\.ui: lock screen waiting 30$"), 0))
        << "five wrong PINs did not hold the lock off";
    desktop.screenshot(QStringLiteral("security-04-held-off"));
    EXPECT_FALSE(second->logged(QStringLiteral("kv\\.ui: lock screen unlocked"), 0));

    // Neither the PIN nor the password is in any log of the run.
    for (const QString& path : logs) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray text = file.readAll();
        EXPECT_FALSE(text.contains(pin.toUtf8())) << path.toStdString();
        EXPECT_FALSE(text.contains(kPassword.toUtf8())) << path.toStdString();
    }
}

} // namespace
} // namespace kv::e2e
