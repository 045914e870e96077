// The app lock through the real program: a signed-in user switches it on with a PIN from the
// security page (the account menu's row), meets the lock screen at the next start, and is held
// off after five wrong PINs. Nothing typed (the PIN, the password) reaches the debug log. The
// account's deletion asked for from the same page, with its word typed.
#include "program_test.h"

#include <gtest/gtest.h>

#include <QFile>

namespace kv::e2e {
namespace {

class AccountSecurityJourney : public ProgramTest {
protected:
    // The account menu's security row opens the security page; `shown` is what its line says.
    void openTheSecurityPage(Program& program, const QString& shown)
    {
        qsizetype before = program.logCount();
        ASSERT_TRUE(clickWhereShown(program, QStringLiteral("account button barActions"), 0, [&] {
            return program.logged(QStringLiteral("kv\\.ui: route opened accountMenu"), before);
        })) << "the account button opened no menu";
        ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: focus \\S*accountMenu/"), before));
        ASSERT_TRUE(tabUntilFocused(program, QStringLiteral("security/accountMenu/"), 20))
            << "Tab never reached the security row";
        before = program.logCount();
        desktop.key(QStringLiteral("Return"));
        ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: security page ") + shown, before))
            << "no security page; log in " << program.logFile().toStdString();
    }
};

TEST_F(AccountSecurityJourney, TheLockComesOnWithAPinMeetsTheNextStartAndHoldsOffAfterFiveWrongPins)
{
    const QString pin = QStringLiteral("2468");
    QStringList logs;
    {
        auto first = start({}, QStringLiteral("lock-first"));
        ASSERT_NO_FATAL_FAILURE(signInToTheDossierList(*first));
        logs << first->logFile();

        ASSERT_NO_FATAL_FAILURE(openTheSecurityPage(*first, QStringLiteral("lock off")));
        desktop.screenshot(QStringLiteral("security-01-page"));

        // The lock's switch, then the PIN twice.
        ASSERT_TRUE(tabUntilFocused(*first, QStringLiteral("lockSwitch/"), 40))
            << "Tab never reached the lock's switch";
        qsizetype before = first->logCount();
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

// The account's deletion from the security page: the dialog opens on its word field, a wrong
// word sends nothing, the word typed sends the request, and the admin the firm cannot do
// without is told the request is recorded (the service keeps it for a person to handle).
TEST_F(AccountSecurityJourney, TheAccountsDeletionIsAskedForWithTheWordTyped)
{
    auto program = start({}, QStringLiteral("deletion"));
    ASSERT_NO_FATAL_FAILURE(signInToTheDossierList(*program));
    ASSERT_NO_FATAL_FAILURE(openTheSecurityPage(*program, QString()));

    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("security-delete-account/"), 60))
        << "Tab never reached the deletion row";
    qsizetype before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened accountDeletionDialog"), before))
        << "no deletion dialog; log in " << program->logFile().toStdString();
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: focus account-deletion-word/"), before))
        << "the word field did not take the keyboard";
    ASSERT_TRUE(service.saw("GET", "^/v1/account/deletion$")) << "the status was not read first";

    // A word that is not the one asked for: Enter sends nothing.
    desktop.type(QStringLiteral("EFFACER"));
    desktop.key(QStringLiteral("Return"));
    desktop.screenshot(QStringLiteral("deletion-01-wrong-word"));
    desktop.key(QStringLiteral("ctrl+a"));
    desktop.type(QStringLiteral("SUPPRIMER"));
    screenshotOnceSettled(QStringLiteral("deletion-02-word"));
    before = program->logCount();
    desktop.key(QStringLiteral("Return"));
    ASSERT_TRUE(waitUntil([&] { return service.saw("POST", "^/v1/account/deletion$"); }))
        << "the request was not sent; log in " << program->logFile().toStdString();
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened accountDeletionRecorded"), before))
        << "the recorded request was not told; log in " << program->logFile().toStdString();
    screenshotOnceSettled(QStringLiteral("deletion-03-recorded"));
    std::vector<nlohmann::json> sent;
    for (const auto& r : service.requests())
        if (r.method == "POST" && r.path == "/v1/account/deletion")
            sent.push_back(nlohmann::json::parse(r.raw.value("body", std::string("null")), nullptr, false));
    ASSERT_EQ(sent.size(), 1u) << "the wrong word was sent, or the word twice";
    EXPECT_EQ(sent.front().value("confirm", std::string()), "SUPPRIMER");

    // The request stands: asked again, the page says it is pending.
    const auto focused = [](const QString& name) {
        return [name](const QString& names) { return names.startsWith(name); };
    };
    ASSERT_TRUE(tabUntil(*program, focused(QStringLiteral("accountDeletionOk/")), before, 10));
    const qsizetype closing = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route closed accountDeletionRecorded"), closing));
    ASSERT_TRUE(tabUntil(*program, focused(QStringLiteral("security-delete-account/")), closing, 60));
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened accountDeletionPending"), before))
        << "the pending request was not told; log in " << program->logFile().toStdString();
    desktop.key(QStringLiteral("ctrl+q"));
    EXPECT_EQ(program->child().waitForExit(), 0);
}

} // namespace
} // namespace kv::e2e
