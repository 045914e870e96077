// The sign-in screens driven with simulated keys against the in-process test service: password
// sign-in, the authenticator second factor, the forced password change, errors shown under the
// form, and the splash's frames.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "features/signin/ui/login_screen.h"
#include "features/signin/ui/password_change_screen.h"
#include "features/signin/ui/second_factor_dialog.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/theme_quick_button.h"
#include "kit/navigation/appearance_entry.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/credential_vault.h"
#include "security/device_identity.h"
#include "security/device_owner_check.h"
#include "security/session_context.h"
#include "security/sign_in_flow.h"
#include "services/api_client.h"
#include "services/client_access.h"
#include "services/endpoints/demo.h"
#include "session/session.h"
#include "session/session_keeper.h"
#include "session/sign_out_work.h"
#include "shell/account_menu.h"
#include "shell/demo_widgets.h"
#include "shell/feature_registry.h"
#include "shell/splash_screen.h"
#include "support/log_capture.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/run_task.h"
#include "support/scoped_connection.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "theme/theme.h"
#include "util/async.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;

namespace {

class NoOwnerCheck : public kv::DeviceOwnerCheck {
public:
    QCoro::Task<bool> available() override { co_return false; }
    QCoro::Task<bool> authenticate(QString) override { co_return false; }
};

// Where the screens' pictures go when a person wants to look at them.
void shootSignIn(QWidget* w, const QString& name)
{
    if (shotDir().isEmpty())
        return;
    QDir().mkpath(shotDir());
    kvtest::drainEvents();
    kvtest::savePicture(w->grab(), shotDir() + u"/signin-"_s + name + u".png"_s);
}

template <typename T>
T* find(QWidget* root, const QString& name)
{
    return root->findChild<T*>(name);
}

class SignInScreensTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        kv::AppLocale::instance().code.set(u"en"_s);
        useTheme(u"papier"_s);
        sessions.reset();
        api = std::make_unique<kv::ApiClient>(kv::ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity,
                                              std::nullopt);
        sessions = std::make_unique<kv::SessionKeeper>(*api);
        nav = kvtest::showNavigatorWindow(window, QSize(1024, 760));
    }
    void TearDown() override
    {
        window.reset();
        kvtest::drainEvents();
    }

    kv::LoginScreen* openLogin(std::optional<kv::ResetLink> resetLink = std::nullopt)
    {
        kv::LoginScreen::Options options;
        options.ownerCheck = &owner;
        options.vault = &credentials;
        options.resetLink = resetLink;
        auto* screen = new kv::LoginScreen(*api, options);
        page = nav->pushPage(screen, u"login"_s);
        nav->finishAnimations();
        kvtest::drainEvents();
        return screen;
    }

    void typeInto(QWidget* root, const QString& name, const QString& text)
    {
        auto* edit = find<QLineEdit>(root, name);
        ASSERT_TRUE(edit) << name.toStdString();
        edit->setFocus();
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    void pressEnter(QWidget* root, const QString& name)
    {
        QTest::keyClick(find<QLineEdit>(root, name), Qt::Key_Return);
    }
    QString shown(QWidget* root, const QString& name)
    {
        auto* label = find<QLabel>(root, name);
        return label && label->isVisibleTo(root) ? label->text() : QString();
    }
    kv::SecondFactorDialog* secondFactor() { return kvtest::topmostOf<kv::SecondFactorDialog>(window.get(), nav); }
    // The sign-in screen with the account's e-mail and password sent: its second step asks next.
    kv::LoginScreen* submitPassword(const kvts::SeedUser& user)
    {
        auto* screen = openLogin();
        typeInto(screen, u"email"_s, email(user));
        typeInto(screen, u"password"_s, password());
        pressEnter(screen, u"password"_s);
        return screen;
    }
    size_t loginRequests() { return service().requestsTo("/v1/auth/login").size(); }

    std::string pw() { return service().options().seed.password; }
    QString password() { return QString::fromStdString(pw()); }
    QString email(const kvts::SeedUser& u) { return QString::fromStdString(u.email); }

    kvtest::MemorySecretStore store;
    kv::Preferences prefs;
    kv::DeviceIdentity identity{store, prefs};
    kv::CredentialVault credentials{store, prefs};
    NoOwnerCheck owner;
    std::unique_ptr<kv::ApiClient> api;
    // The signed-in user's session follows the client, as the root view's does.
    std::unique_ptr<kv::SessionKeeper> sessions;
    std::unique_ptr<QWidget> window;
    kv::Navigator* nav = nullptr;
    std::optional<QCoro::Task<std::optional<QVariant>>> page;
};

TEST_F(SignInScreensTest, PasswordSignInWithKeys)
{
    auto* screen = openLogin();
    shootSignIn(window.get(), u"login-papier"_s);
    typeInto(screen, u"email"_s, u"  "_s + email(seed().admin) + u" "_s);
    typeInto(screen, u"password"_s, password());
    pressEnter(screen, u"password"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return api->loggedIn().value(); }));
    EXPECT_EQ(api->user()->email, email(seed().admin)); // the spaces were trimmed
    kvtest::runUntil([&] { return !screen->flow().isBusy(); });
    EXPECT_EQ(shown(screen, u"error"_s), QString());
    // The saved-login offer waits only where the owner check could release it later; the screen
    // leaves that decision to the device session, but it never shows the saved-login button here.
    EXPECT_FALSE(find<QPushButton>(screen, u"vaultButton"_s)->isVisible());
}

// The form keeps its width in a wide window and takes the room there is in a phone-sized one
// (the phone layout's 390 and 360): its fields and buttons never run past the window's edge.
TEST_F(SignInScreensTest, TheFormStaysInsideAWindowNarrowerThanItsWidth)
{
    const struct {
        int width;
        int fieldAtLeast; // the form's own width in a wide window, most of the window's in a narrow one
    } windows[] = {{1024, 360}, {390, 300}, {360, 270}};
    for (const auto [width, fieldAtLeast] : windows) {
        window->resize(width, 760);
        auto* screen = openLogin();
        for (const char* name : {"email", "password"}) {
            auto* field = find<QWidget>(screen, QString::fromLatin1(name));
            ASSERT_NE(field, nullptr) << name;
            const int right = field->mapTo(window.get(), QPoint(field->width(), 0)).x();
            EXPECT_LE(right, width) << name << " runs past a window " << width << " wide";
            EXPECT_GE(field->width(), fieldAtLeast) << name << " shrank too far at " << width;
        }
        nav->pop();
        nav->finishAnimations();
        kvtest::drainEvents();
    }
}

TEST_F(SignInScreensTest, InvalidFieldsSendNothing)
{
    auto* screen = openLogin();
    typeInto(screen, u"email"_s, u"no-at-sign"_s);
    pressEnter(screen, u"email"_s);
    kvtest::drainEvents();
    EXPECT_EQ(shown(screen, u"emailError"_s), kv::Strings::of(u"login.email_required"_s));
    EXPECT_EQ(shown(screen, u"passwordError"_s), kv::Strings::of(u"login.password_required"_s));
    EXPECT_EQ(loginRequests(), 0u);
}

TEST_F(SignInScreensTest, WrongPasswordShowsTheServiceMessageAndKeepsTheFields)
{
    auto* screen = openLogin();
    typeInto(screen, u"email"_s, email(seed().admin));
    typeInto(screen, u"password"_s, u"not-the-password"_s);
    QTest::mouseClick(find<QPushButton>(screen, u"signIn"_s), Qt::LeftButton);
    ASSERT_TRUE(kvtest::runUntil([&] { return !shown(screen, u"error"_s).isEmpty(); }));
    kvtest::runUntil([&] { return !screen->flow().isBusy(); });
    EXPECT_FALSE(api->loggedIn().value());
    EXPECT_EQ(find<QLineEdit>(screen, u"password"_s)->text(), u"not-the-password"_s);
    EXPECT_TRUE(find<QPushButton>(screen, u"signIn"_s)->isEnabled());
    EXPECT_EQ(find<QLabel>(screen, u"error"_s)->textFormat(), Qt::PlainText);
}

// A sign-in answer without its token is a fault the user cannot act on: the French screen
// says the attempt failed, in French, and can be tried again; the detail goes to the log.
TEST_F(SignInScreensTest, AnAnswerWithoutATokenShowsTheGenericFailureAndLogsTheDetail)
{
    kv::AppLocale::instance().code.set(u"fr"_s);
    service().forceAnswer("/v1/auth/login", {.status = 200, .body = kvts::Json{{"user", {{"id", 1}}}}}, 1);
    kvtest::LogCapture log;
    auto* screen = openLogin();
    typeInto(screen, u"email"_s, email(seed().admin));
    typeInto(screen, u"password"_s, password());
    QTest::mouseClick(find<QPushButton>(screen, u"signIn"_s), Qt::LeftButton);
    ASSERT_TRUE(kvtest::runUntil([&] { return !shown(screen, u"error"_s).isEmpty(); }));
    kvtest::runUntil([&] { return !screen->flow().isBusy(); });
    EXPECT_EQ(shown(screen, u"error"_s), kv::Strings::in(u"fr"_s, u"error.generic"_s));
    EXPECT_TRUE(log.contains(u"sign-in answer without a token"_s)) << log.all().join(u'\n').toStdString();
    EXPECT_FALSE(api->loggedIn().value());
    EXPECT_TRUE(find<QPushButton>(screen, u"signIn"_s)->isEnabled()); // it can be tried again
    kv::AppLocale::instance().code.set(u"en"_s);
}

TEST_F(SignInScreensTest, AuthenticatorSecondFactor)
{
    auto* screen = submitPassword(seed().totpUser);

    // A wrong code: the service's message under the form, the fields still filled.
    auto* dialog = secondFactor();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->method(), u"totp"_s);
    shootSignIn(window.get(), u"second-factor-papier"_s);
    typeInto(dialog, u"code"_s, u"000000"_s);
    pressEnter(dialog, u"code"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return !screen->flow().isBusy(); }));
    EXPECT_FALSE(api->loggedIn().value());
    EXPECT_FALSE(shown(screen, u"error"_s).isEmpty());
    EXPECT_EQ(find<QLineEdit>(screen, u"email"_s)->text(), email(seed().totpUser));

    // Dismissed: the attempt ends quietly.
    pressEnter(screen, u"password"_s);
    dialog = secondFactor();
    ASSERT_TRUE(dialog);
    QTest::mouseClick(find<QPushButton>(dialog, u"cancel"_s), Qt::LeftButton);
    ASSERT_TRUE(kvtest::runUntil([&] { return !screen->flow().isBusy(); }));
    EXPECT_EQ(shown(screen, u"error"_s), QString());
    EXPECT_FALSE(api->loggedIn().value());

    // The right code signs in.
    pressEnter(screen, u"password"_s);
    dialog = secondFactor();
    ASSERT_TRUE(dialog);
    typeInto(dialog, u"code"_s, QString::fromStdString(service().options().seed.totpCode));
    QTest::mouseClick(find<QPushButton>(dialog, u"confirm"_s), Qt::LeftButton);
    ASSERT_TRUE(kvtest::runUntil([&] { return api->loggedIn().value(); }));
}

// A text message asked for at sign-in: the number the service answers is the one told, and an
// answer that is no object tells no number at all (not even the one the sign-in named), only
// that a text may have gone out.
TEST_F(SignInScreensTest, TheTextMessagesNumberComesFromTheAnswerAndAnUnreadableOneNamesNone)
{
    service().data().useTextMessages(seed().totpUser.email, "+32470123456");
    auto* screen = submitPassword(seed().totpUser);
    auto* dialog = secondFactor();
    ASSERT_TRUE(dialog);
    ASSERT_EQ(dialog->method(), u"sms"_s);
    const struct {
        const char* name;
        kvts::Json body;
        bool saysSent;
    } cases[] = {
        {"a list", kvts::Json::array(), false},
        {"a text", kvts::Json("sent"), false},
        {"the masked number", kvts::Json{{"phone", "*** ** 56"}}, true},
    };
    for (const auto& c : cases) {
        service().forceAnswer("/v1/auth/mfa/sms", {.status = 200, .body = c.body}, 1);
        const std::size_t before = service().requestsTo("/v1/auth/mfa/sms").size();
        QTest::mouseClick(find<QPushButton>(dialog, u"resend"_s), Qt::LeftButton);
        ASSERT_TRUE(kvtest::runUntil([&] {
            return service().requestsTo("/v1/auth/mfa/sms").size() > before && !dialog->isSending();
        })) << c.name;
        const QString status = shown(dialog, u"smsStatus"_s);
        EXPECT_EQ(status.contains(u"56"_s), c.saysSent) << c.name << ": " << status.toStdString();
        EXPECT_EQ(shown(dialog, u"error"_s).isEmpty(), c.saysSent) << c.name;
        if (!c.saysSent) {
            EXPECT_EQ(shown(dialog, u"error"_s), kv::Strings::of(u"error.unsure_outcome"_s)) << c.name;
        }
    }
    QTest::mouseClick(find<QPushButton>(dialog, u"cancel"_s), Qt::LeftButton);
    ASSERT_TRUE(kvtest::runUntil([&] { return !screen->flow().isBusy(); }));
}

// The demo opens from the sign-in screen: one session however often it is pressed, and a
// failure says why under the button and lets the user try again.
TEST_F(SignInScreensTest, TheDemoStartsFromTheSignInScreenAndSaysWhyItCouldNot)
{
    auto* screen = openLogin();
    auto* demo = screen->findChild<kv::TryDemoButton*>();
    ASSERT_TRUE(demo);
    EXPECT_TRUE(demo->isVisibleTo(screen));
    EXPECT_EQ(demo->button()->text(), kv::Strings::of(u"demo.try"_s));
    EXPECT_EQ(demo->note()->text(), kv::Strings::of(u"demo.try_hint"_s));

    service().forceAnswer("/v1/auth/demo", {.status = 503, .message = "Demo down for maintenance."}, 1);
    demo->button()->click();
    EXPECT_TRUE(demo->isBusy());
    EXPECT_FALSE(demo->button()->isEnabled());
    EXPECT_EQ(demo->button()->text(), kv::Strings::of(u"demo.starting"_s));
    demo->button()->click(); // disabled: no second session
    ASSERT_TRUE(kvtest::runUntil([&] { return !demo->isBusy(); }));
    EXPECT_EQ(service().requestsTo("/v1/auth/demo").size(), 1u);
    EXPECT_FALSE(api->demoActive());
    EXPECT_EQ(demo->note()->text(), u"Demo down for maintenance."_s);
    EXPECT_TRUE(demo->button()->isEnabled());

    demo->button()->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return !demo->isBusy(); }));
    EXPECT_TRUE(api->demoActive());
    EXPECT_TRUE(api->loggedIn().value());
    EXPECT_EQ(demo->note()->text(), kv::Strings::of(u"demo.try_hint"_s));
    kvtest::run(api->demo().exitDemo());
    EXPECT_FALSE(api->demoActive());
}

// While the card holds a password reset the demo is not offered; it is once the reset is left.
TEST_F(SignInScreensTest, NoDemoWhileAResetLinkIsHeld)
{
    auto* screen = openLogin(kv::ResetLink{u"reset-token"_s, email(seed().admin)});
    auto* demo = screen->findChild<kv::TryDemoButton*>();
    ASSERT_TRUE(demo);
    EXPECT_FALSE(demo->isVisibleTo(screen));
}

// Before anyone signs in, the language can be changed from the screen's header.
// The theme button's last row asks for the appearance page, which its feature opens over the
// sign-in screen.
TEST_F(SignInScreensTest, TheThemeButtonsMoreRowOpensTheAppearancePage)
{
    kv::FeatureRegistry registry;
    std::vector<QWidget*> asked;
    registry.provide(kv::AppearanceEntry{[&asked](QWidget* context) { asked.push_back(context); }});
    kv::FeatureRegistry::attach(window.get(), &registry);
    // Let go of before the registry goes, whatever the test finds.
    const std::unique_ptr<QWidget, void (*)(QWidget*)> detach(
        window.get(), [](QWidget* held) { kv::FeatureRegistry::attach(held, nullptr); });
    auto* screen = openLogin();
    auto* theme = screen->findChild<kv::ThemeQuickButton*>();
    ASSERT_TRUE(theme);
    theme->choose(u"_more"_s);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked.front() == screen || screen->isAncestorOf(asked.front()));
}

TEST_F(SignInScreensTest, TheLanguageMenuSwitchesTheInterfaceLanguage)
{
    auto* screen = openLogin();
    auto* button = screen->findChild<kv::LanguageMenuButton*>();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->toolTip(), u"Language"_s);
    button->click();
    nav->finishAnimations();
    ASSERT_TRUE(button->isMenuOpen());
    ASSERT_TRUE(button->menu());
    auto* dutch = button->menu()->entry(u"nl"_s);
    ASSERT_TRUE(dutch);
    dutch->click();
    nav->finishAnimations();
    kvtest::drainEvents();
    EXPECT_EQ(kv::AppLocale::instance().code.value(), u"nl"_s);
    EXPECT_FALSE(button->isMenuOpen());
    EXPECT_EQ(button->toolTip(), kv::Strings::of(u"app.language"_s));
    EXPECT_EQ(screen->findChild<kv::TryDemoButton*>()->button()->text(), u"Demo proberen"_s);
    kv::AppLocale::instance().code.set(u"en"_s);
}

TEST_F(SignInScreensTest, ForcedPasswordChange)
{
    const auto admin = seed().admin.email;
    service().data().requirePasswordChange(admin);
    auto* screen = openLogin();
    // Screens built when the signed-in flag rises already know who signed in.
    std::optional<QString> userWhenSignedIn;
    const kvtest::ScopedConnection listening =
        QObject::connect(&api->loggedIn(), &kv::NotifierBase::changed, window.get(), [&] {
            if (api->loggedIn().value())
                userWhenSignedIn = api->user() ? api->user()->email : QString();
        });
    typeInto(screen, u"email"_s, email(seed().admin));
    typeInto(screen, u"password"_s, password());
    pressEnter(screen, u"password"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return api->loggedIn().value(); }));
    ASSERT_TRUE(api->mustChangePassword().value());
    EXPECT_EQ(userWhenSignedIn, email(seed().admin));

    auto* change = new kv::PasswordChangeScreen(*api);
    auto route = nav->pushPage(change, u"password-change"_s);
    nav->finishAnimations();
    kvtest::drainEvents();
    EXPECT_EQ(shown(change, u"userEmail"_s), email(seed().admin));
    // The sign-in's password is the current one: its field stays hidden.
    EXPECT_TRUE(change->isCurrentKnown());
    EXPECT_FALSE(find<QLineEdit>(change, u"currentPassword"_s)->isVisible());

    struct Case {
        QString next, confirm, newError, confirmError;
    };
    const Case refused[] = {
        {u"seven77"_s, u"seven77"_s, kv::Strings::of(u"mpw.change_min"_s), QString()},
        {password(), password(), kv::Strings::of(u"mpw.change_same"_s), QString()},
        {u"new-secret-1"_s, u"new-secret-2"_s, QString(), kv::Strings::of(u"mpw.change_mismatch"_s)},
    };
    for (const Case& c : refused) {
        typeInto(change, u"newPassword"_s, c.next);
        typeInto(change, u"confirmPassword"_s, c.confirm);
        pressEnter(change, u"confirmPassword"_s);
        kvtest::drainEvents();
        EXPECT_EQ(shown(change, u"newPasswordError"_s), c.newError) << c.next.toStdString();
        EXPECT_EQ(shown(change, u"confirmPasswordError"_s), c.confirmError) << c.next.toStdString();
    }
    EXPECT_TRUE(api->mustChangePassword().value());

    typeInto(change, u"newPassword"_s, u"new-secret-1"_s);
    typeInto(change, u"confirmPassword"_s, u"new-secret-1"_s);
    pressEnter(change, u"confirmPassword"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return !api->mustChangePassword().value(); }));
    ASSERT_TRUE(kvtest::runUntil([&] { return kv::MessageBar::current(window.get()) != nullptr; }));
    EXPECT_EQ(kv::MessageBar::current(window.get())->text(), kv::Strings::of(u"mpw.change_done"_s));
}

TEST_F(SignInScreensTest, WrongCurrentPasswordShowsItsField)
{
    const auto admin = seed().admin.email;
    service().data().requirePasswordChange(admin);
    auto* screen = openLogin();
    typeInto(screen, u"email"_s, email(seed().admin));
    typeInto(screen, u"password"_s, password());
    pressEnter(screen, u"password"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return api->loggedIn().value(); }));
    kv::ApiClientTestAccess::setPendingPassword(
        *api, u"not-the-current-one"_s); // as if the password changed elsewhere meanwhile

    auto* change = new kv::PasswordChangeScreen(*api);
    auto route = nav->pushPage(change, u"password-change"_s);
    nav->finishAnimations();
    kvtest::drainEvents();
    ASSERT_FALSE(find<QLineEdit>(change, u"currentPassword"_s)->isVisible());
    typeInto(change, u"newPassword"_s, u"new-secret-1"_s);
    typeInto(change, u"confirmPassword"_s, u"new-secret-1"_s);
    pressEnter(change, u"confirmPassword"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return !shown(change, u"error"_s).isEmpty(); }));
    kvtest::runUntil([&] { return !change->isBusy(); });
    EXPECT_TRUE(find<QLineEdit>(change, u"currentPassword"_s)->isVisible());
    EXPECT_FALSE(shown(change, u"currentPasswordError"_s).isEmpty());
    EXPECT_TRUE(api->mustChangePassword().value());
}

// The forced change's sign-out is the user's sign-out like any other: what the session must
// still send goes first, while the token holds.
TEST_F(SignInScreensTest, SignOutFromThePasswordChangeWaitsForTheSessionsWork)
{
    service().data().requirePasswordChange(seed().admin.email);
    auto* screen = openLogin();
    typeInto(screen, u"email"_s, email(seed().admin));
    typeInto(screen, u"password"_s, password());
    pressEnter(screen, u"password"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return api->loggedIn().value(); }));
    kv::SessionKeeper sessions(*api);
    ASSERT_NE(sessions.current(), nullptr);
    auto gate = std::make_shared<kv::Gate>();
    kv::SignOutWork::of(*sessions.current())
        .track([](std::shared_ptr<kv::Gate> gate) -> QCoro::Task<void> { co_await gate->wait(std::chrono::hours(1)); }(
                                                      gate),
               u"test work"_s);

    auto* change = new kv::PasswordChangeScreen(*api, &sessions);
    auto route = nav->pushPage(change, u"password-change"_s);
    nav->finishAnimations();
    kvtest::drainEvents();
    service().clearRequests();
    find<QPushButton>(change, u"logout"_s)->click();
    kvtest::drainEvents();
    EXPECT_TRUE(service().requestsTo("/v1/auth/logout").empty()) << "the token went before the session's work";
    EXPECT_TRUE(api->loggedIn().value());
    gate->open();
    ASSERT_TRUE(kvtest::runUntil([&] { return !api->loggedIn().value(); }));
    EXPECT_EQ(service().requestsTo("/v1/auth/logout").size(), 1u);
}

TEST(SplashScreen, FramesAndEnd)
{
    useTheme(u"papier"_s);
    const auto first = kv::SplashScreen::frameAt(0.0);
    EXPECT_EQ(first.tile, 0.0);
    EXPECT_EQ(first.word, 0.0);
    const auto middle = kv::SplashScreen::frameAt(0.5);
    EXPECT_EQ(middle.tile, 1.0);
    EXPECT_EQ(middle.stroke3, 1.0);
    EXPECT_GT(middle.word, 0.0);
    EXPECT_LT(middle.word, 1.0);
    EXPECT_EQ(middle.fadeOut, 0.0);
    // The last frame is fully faded out (and 6 % larger), so the cross-fade starts from the bare background.
    EXPECT_EQ(kv::SplashScreen::frameAt(1.0).fadeOut, 1.0);

    auto* child = new QLabel(u"app"_s);
    kv::SplashScreen splash(child, std::chrono::hours(1));
    splash.resize(800, 600);
    splash.show();
    const QColor light = kv::SplashScreen::backgroundColour();
    useTheme(u"encre"_s); // a theme switch changes the picture at once
    EXPECT_NE(kv::SplashScreen::backgroundColour(), light);
    EXPECT_FALSE(child->isVisible());
    splash.seek(1.0);
    EXPECT_TRUE(splash.isDone());
    EXPECT_TRUE(child->isVisible());
    useTheme(u"papier"_s);
}

TEST(SplashScreen, Pictures)
{
    if (shotDir().isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        for (const double at : {0.3, 0.7}) {
            kv::SplashScreen splash(new QLabel(u"app"_s), std::chrono::hours(1));
            splash.resize(900, 600);
            splash.show();
            splash.seek(at);
            shootSignIn(&splash, u"splash-"_s + theme + u"-"_s + QString::number(qRound(at * 100)));
        }
    }
    useTheme(u"papier"_s);
}

TEST_F(SignInScreensTest, PicturesInTheDarkTheme)
{
    if (shotDir().isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    useTheme(u"encre"_s);
    auto* screen = openLogin();
    shootSignIn(window.get(), u"login-encre"_s);
    typeInto(screen, u"email"_s, email(seed().totpUser));
    typeInto(screen, u"password"_s, password());
    pressEnter(screen, u"password"_s);
    auto* dialog = secondFactor();
    ASSERT_TRUE(dialog);
    shootSignIn(window.get(), u"second-factor-encre"_s);
    QTest::mouseClick(find<QPushButton>(dialog, u"cancel"_s), Qt::LeftButton);
    kvtest::runUntil([&] { return !screen->flow().isBusy(); });
    useTheme(u"papier"_s);
}

} // namespace
