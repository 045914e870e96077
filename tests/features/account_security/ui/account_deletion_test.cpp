// The account's deletion against the test service: a firm's only administrator asks for it (a
// notice names the firm, the button asks rather than deletes) and meets the waiting request the
// next time; an account without blockers is deleted at once and signed out; the word typed in
// lower case or as DELETE; a refusal stays in the dialog; the status unreachable; and neither
// Escape nor a click outside ends the flow while the request runs. Pictures of the dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "features/account_security/ui/account_deletion_flow.h"
#include "kit/controls/message_bar.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/device_identity.h"
#include "security_test_support.h"
#include "services/api_client.h"
#include "support/kept_colours.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/theme_pictures.h"
#include "support/wait.h"
#include "util/async.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

class AccountDeletionTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        AppLocale::instance().code.set(u"fr"_s);
        useTheme(u"papier"_s);
        nav = kvtest::showNavigatorWindow(window, QSize(760, 900));
        page = new QWidget;
        nav->open(RouteKind::page, page, {});
        nav->finishAnimations();
    }
    void TearDown() override
    {
        window.reset();
        kvtest::drainEvents();
    }
    void signIn(const std::string& email)
    {
        api = std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, vault, identity,
                                          tokenFor(email));
    }
    // Starts the flow; `ended` turns true once it has run to its end.
    void start()
    {
        ended = false;
        auto flow = [](QWidget* context, ApiClient& client, bool* done) -> QCoro::Task<void> {
            co_await showAccountDeletionFlow(context, client, AccountDeletionScope{});
            *done = true;
        };
        launch(flow(page, *api, &ended), u"test"_s);
    }
    AlertDialog* dialog(const QString& name) { return kvtest::topDialog(window.get(), nav, name); }
    QString textOf(AlertDialog* d)
    {
        QStringList texts;
        for (const QLabel* label : d->findChildren<QLabel*>())
            texts << label->text();
        return texts.join(u'\n');
    }
    void ok(const QString& name)
    {
        AlertDialog* d = dialog(name);
        ASSERT_NE(d, nullptr) << name.toStdString();
        d->findChild<QPushButton*>(u"accountDeletionOk"_s)->click();
        ASSERT_TRUE(kvtest::runUntil([&] { return ended; }));
    }
    QString snack() { return kvtest::takeSnack(window.get()); }
    std::size_t posts()
    {
        std::size_t n = 0;
        for (const auto& r : service().requestsTo("/v1/account/deletion"))
            n += r.method == "POST";
        return n;
    }
    void shoot(const QString& name)
    {
        kvtest::shootInThemes(window.get(), u"security"_s, u"deletion-"_s + name, [this] { nav->finishAnimations(); });
    }

    Preferences prefs;
    kvtest::MemorySecretStore vault;
    DeviceIdentity identity{vault, prefs};
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;
    QWidget* page = nullptr;
    bool ended = false;
};

TEST_F(AccountDeletionTest, TheFirmsOnlyAdministratorAsksAndFindsTheRequestWaitingNextTime)
{
    signIn(seed().admin.email);
    start();
    AlertDialog* asked = dialog(u"accountDeletionDialog"_s);
    ASSERT_NE(asked, nullptr);
    // The word's field has the keyboard as the dialog opens.
    kvtest::drainEvents();
    EXPECT_EQ(QApplication::focusWidget(), asked->findChild<QLineEdit*>(u"account-deletion-word"_s));
    const auto* notice = asked->findChild<QLabel*>(u"accountDeletionNotice"_s);
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->text().contains(QString::fromStdString(seed().firmName))) << notice->text().toStdString();
    auto* confirm = asked->findChild<QPushButton*>(u"account-deletion-confirm"_s);
    EXPECT_EQ(confirm->text(), Strings::of(u"acct.delete.request_button"_s));
    EXPECT_FALSE(confirm->isEnabled());
    shoot(u"blockers"_s);

    // The word that matches nothing: Enter sends nothing.
    auto* word = asked->findChild<QLineEdit*>(u"account-deletion-word"_s);
    QTest::keyClicks(word, u"effacer"_s);
    QTest::keyClick(word, Qt::Key_Return);
    kvtest::drainEvents();
    EXPECT_FALSE(confirm->isEnabled());
    EXPECT_EQ(posts(), 0u);

    // The translated word in lower case, blanks around it.
    word->setText(u"  "_s + Strings::of(u"acct.delete.word"_s).toLower() + u" "_s);
    ASSERT_TRUE(confirm->isEnabled());
    confirm->click();
    AlertDialog* recorded = dialog(u"accountDeletionRecorded"_s);
    ASSERT_NE(recorded, nullptr);
    EXPECT_EQ(posts(), 1u);
    const auto sent = service().requestsTo("/v1/account/deletion").back();
    EXPECT_EQ(Json::parse(sent.body).value("confirm", std::string()),
              Strings::of(u"acct.delete.word"_s).toLower().toStdString())
        << "the word as typed, trimmed";
    ok(u"accountDeletionRecorded"_s);

    // Asked again: the request waits, with the day it was made in the user's calendar.
    start();
    AlertDialog* pending = dialog(u"accountDeletionPending"_s);
    ASSERT_NE(pending, nullptr);
    EXPECT_TRUE(textOf(pending).contains(u"02/03/2026"_s)) << textOf(pending).toStdString();
    ok(u"accountDeletionPending"_s);
    EXPECT_EQ(posts(), 1u);
}

// A theme chosen while the deletion's question is open (with its blocker's notice) leaves no
// colour of the former theme on it.
TEST_F(AccountDeletionTest, AThemeChosenWhileTheQuestionIsOpenLeavesNoColourOfTheFormerTheme)
{
    signIn(seed().admin.email);
    start();
    AlertDialog* asked = dialog(u"accountDeletionDialog"_s);
    ASSERT_NE(asked, nullptr);
    kvtest::drainEvents();
    EXPECT_EQ(kvtest::keptAfter(asked, [&] { useTheme(u"encre"_s); }), QStringList());
    if (const QString dir = shotDir(); !dir.isEmpty()) {
        QDir().mkpath(dir);
        kvtest::savePicture(window->grab(), dir + u"/security-deletion-papier-then-encre.png"_s);
    }
    asked->findChild<QPushButton*>(u"accountDeletionCancel"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return ended; }));
    useTheme(u"papier"_s);
}

TEST_F(AccountDeletionTest, AnAccountWithoutBlockersIsDeletedAtOnceAndSignedOut)
{
    signIn(seed().totpUser.email);
    start();
    AlertDialog* asked = dialog(u"accountDeletionDialog"_s);
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->findChild<QLabel*>(u"accountDeletionNotice"_s), nullptr);
    auto* confirm = asked->findChild<QPushButton*>(u"account-deletion-confirm"_s);
    EXPECT_EQ(confirm->text(), Strings::of(u"acct.delete.button"_s));
    shoot(u"no-blockers"_s);

    // A refusal stays in the dialog, which takes another word.
    kvts::ForcedAnswer refused;
    refused.status = 422;
    refused.message = "Le mot de confirmation ne correspond pas.";
    service().forceAnswer("/v1/account/deletion", refused, 1);
    QTest::keyClicks(asked->findChild<QLineEdit*>(u"account-deletion-word"_s), u"delete"_s);
    confirm->click();
    auto* error = asked->findChild<QLabel*>(u"accountDeletionError"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return error->isVisible(); }));
    EXPECT_EQ(error->text(), u"Le mot de confirmation ne correspond pas."_s);
    EXPECT_TRUE(confirm->isEnabled());

    confirm->click();
    EXPECT_EQ(snack(), Strings::of(u"acct.delete.done"_s));
    ASSERT_TRUE(kvtest::runUntil([&] { return ended; }));
    EXPECT_FALSE(api->token().has_value()) << "the client ended the session";
    EXPECT_EQ(window->findChild<AlertDialog*>(u"accountDeletionRecorded"_s), nullptr);
}

TEST_F(AccountDeletionTest, WhileTheRequestRunsNeitherEscapeNorAClickOutsideEndsTheFlow)
{
    signIn(seed().totpUser.email);
    start();
    AlertDialog* asked = dialog(u"accountDeletionDialog"_s);
    ASSERT_NE(asked, nullptr);
    QTest::keyClicks(asked->findChild<QLineEdit*>(u"account-deletion-word"_s), u"DELETE"_s);
    asked->findChild<QPushButton*>(u"account-deletion-confirm"_s)->click();
    // The request is on its way: the answer cannot come before the loop runs again.
    QTest::keyClick(asked, Qt::Key_Escape);
    QTest::mouseClick(nav, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_TRUE(asked->isVisible());
    // The outcome is told all the same.
    EXPECT_EQ(snack(), Strings::of(u"acct.delete.done"_s));
    ASSERT_TRUE(kvtest::runUntil([&] { return ended; }));
}

TEST_F(AccountDeletionTest, AnUnreachableStatusSaysOfflineAndOpensNothing)
{
    signIn(seed().admin.email);
    // Every try of the status query finds the connection closed.
    service().dropConnections("/v1/account/deletion");
    start();
    EXPECT_EQ(snack(), Strings::of(u"acct.delete.offline"_s));
    ASSERT_TRUE(kvtest::runUntil([&] { return ended; }));
    EXPECT_EQ(window->findChild<AlertDialog*>(u"accountDeletionDialog"_s), nullptr);
}

} // namespace
