// The security page against the test service: the authenticator's setup (the key in groups of
// four, copied whole and taken back from the clipboard), cancelled or confirmed with its
// recovery codes, and its removal; text messages switched on (cancelled at the code) and off
// with a wrong then a right password; the app lock switched on with a PIN (one rule with the
// lock screen), its PIN changed, its questions counted like the lock screen's and a keychain
// that refuses to keep it. Pictures of the page and its dialogs in both themes.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "features/account_security/logic/app_lock.h"
#include "features/account_security/ui/security_screen.h"
#include "features/messenger/ui/messenger_avatar_card.h"
#include "kit/controls/kv_switch.h"
#include "kit/controls/message_bar.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/device_identity.h"
#include "security_test_support.h"
#include "services/api_client.h"
#include "session/session.h"
#include "support/chosen_language.h"
#include "support/kept_colours.h"
#include "support/keyboard_place.h"
#include "support/log_capture.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/run_task.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/theme_pictures.h"
#include "support/wait.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

class SecurityScreenTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        AppLocale::instance().code.set(u"fr"_s);
        useTheme(u"papier"_s);
        api =
            std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, vault, identity, adminToken());
        nav = kvtest::showNavigatorWindow(window, QSize(760, 900));
    }
    void TearDown() override
    {
        window.reset();
        kvtest::drainEvents();
    }
    AppLock::Services lockServices()
    {
        AppLock::Services s;
        s.store = &lockStore;
        s.now = [] { return QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC); };
        s.iterations = 2;
        return s;
    }
    SecurityScreen* open()
    {
        screen = new SecurityScreen(*api, SecurityScreen::Options{.lock = AppLock(lockServices())});
        nav->open(RouteKind::page, screen, {});
        nav->finishAnimations();
        EXPECT_TRUE(kvtest::runUntil([&] { return screen->loaded(); }));
        return screen;
    }
    AlertDialog* dialog(const QString& name) { return kvtest::topDialog(window.get(), nav, name); }
    // Answers the question `name` with `text` (none: cancels it).
    void answer(const QString& name, std::optional<QString> text)
    {
        AlertDialog* question = dialog(name);
        ASSERT_NE(question, nullptr) << name.toStdString();
        if (!text) {
            question->findChild<QPushButton*>(u"questionCancel"_s)->click();
        } else {
            auto* field = question->findChild<QLineEdit*>(u"questionField"_s);
            QTest::keyClicks(field, *text);
            QTest::keyClick(field, Qt::Key_Return);
        }
        kvtest::runUntil([&] { return !window->findChild<AlertDialog*>(name); });
        nav->finishAnimations();
    }
    QPushButton* button(const QString& name) { return screen->findChild<QPushButton*>(name); }
    QString snack() { return kvtest::takeSnack(window.get()); }
    void idle()
    {
        ASSERT_TRUE(kvtest::runUntil([&] { return !screen->busy(); }));
    }
    void shoot(const QString& name) { kvtest::shootInThemes(window.get(), u"security"_s, name); }
    std::string code() { return service().options().seed.totpCode; }
    std::size_t sent(const std::string& method, const std::string& path)
    {
        std::size_t n = 0;
        for (const auto& r : service().requestsTo(path))
            if (r.method == method)
                ++n;
        return n;
    }

    Preferences prefs;
    kvtest::MemorySecretStore vault;
    kvtest::MemorySecretStore lockStore;
    DeviceIdentity identity{vault, prefs};
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;
    SecurityScreen* screen = nullptr;
};

TEST_F(SecurityScreenTest, TheAuthenticatorIsSetUpWithItsKeyInGroupsAndItsCodesThenRemoved)
{
    // Every line written meanwhile, the debug ones too: none may hold the key or a code.
    QLoggingCategory::setFilterRules(u"kv.*.debug=true"_s);
    kvtest::LogCapture log;
    open();
    EXPECT_FALSE(screen->totpOn());
    shoot(u"all-off"_s);

    // Cancelled: nothing confirmed, still off.
    button(u"totpButton"_s)->click();
    AlertDialog* setup = dialog(u"totpSetupDialog"_s);
    ASSERT_NE(setup, nullptr);
    setup->findChild<QPushButton*>(u"totpCancel"_s)->click();
    idle();
    EXPECT_FALSE(screen->totpOn());
    EXPECT_EQ(sent("POST", "/v1/auth/totp/confirm"), 0u);

    button(u"totpButton"_s)->click();
    setup = dialog(u"totpSetupDialog"_s);
    ASSERT_NE(setup, nullptr);
    const QString shown = setup->findChild<QLabel*>(u"totpSecret"_s)->text();
    const QStringList groups = shown.split(u' ');
    EXPECT_EQ(groups.size(), 8) << shown.toStdString();
    EXPECT_TRUE(std::all_of(groups.begin(), groups.end(), [](const QString& g) { return g.size() == 4; }));
    setup->findChild<QToolButton*>(u"totpSecretCopy"_s)->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString(shown).remove(u' ')) << "copied without the blanks";
    shoot(u"totp-setup"_s);
    auto* field = setup->findChild<QLineEdit*>(u"totpCode"_s);
    QTest::keyClicks(field, QString::fromStdString(code()));
    QTest::keyClick(field, Qt::Key_Return);

    AlertDialog* codes = dialog(u"recoveryCodesDialog"_s);
    ASSERT_NE(codes, nullptr);
    EXPECT_TRUE(screen->totpOn());
    const QStringList recovery = codes->findChild<QLabel*>(u"recoveryCodes"_s)->text().split(u'\n');
    EXPECT_EQ(recovery.size(), 8);
    shoot(u"recovery-codes"_s);
    codes->findChild<QPushButton*>(u"recoveryCopy"_s)->click();
    codes->findChild<QPushButton*>(u"recoveryClose"_s)->click();
    idle();
    EXPECT_EQ(button(u"totpButton"_s)->text(), Strings::of(u"totp.disable"_s));

    // Removed with a wrong code (refused, still on), then the right one.
    button(u"totpButton"_s)->click();
    answer(u"totpDisableQuestion"_s, u"000000"_s);
    idle();
    EXPECT_FALSE(snack().isEmpty());
    EXPECT_TRUE(screen->totpOn());
    button(u"totpButton"_s)->click();
    answer(u"totpDisableQuestion"_s, QString::fromStdString(code()));
    idle();
    EXPECT_FALSE(screen->totpOn());

    QStringList secrets = recovery;
    secrets << QString(shown).remove(u' ') << QString::fromStdString(code());
    EXPECT_TRUE(log.contains(u"security page"_s)) << "the debug lines were kept";
    for (const QString& secret : secrets)
        for (const QString& line : log.all())
            EXPECT_FALSE(line.contains(secret, Qt::CaseInsensitive)) << line.toStdString();
    QLoggingCategory::setFilterRules(QString());
}

TEST_F(SecurityScreenTest, AnAnswerThatIsNoObjectLeavesNoSpinnerAndTheButtonsWorking)
{
    open();
    struct Case {
        const char* name;
        std::string path;
        std::function<void()> act;
        // What the page says once idle; nothing when it may say nothing.
        std::optional<QString> told;
    };
    const QString unsure = Strings::of(u"error.unsure_outcome"_s);
    const std::vector<Case> cases = {
        {"authenticator setup", "/v1/auth/totp/setup", [&] { button(u"totpButton"_s)->click(); }, std::nullopt},
        {"authenticator confirmation", "/v1/auth/totp/confirm",
         [&] {
             button(u"totpButton"_s)->click();
             AlertDialog* setup = dialog(u"totpSetupDialog"_s);
             ASSERT_NE(setup, nullptr);
             auto* field = setup->findChild<QLineEdit*>(u"totpCode"_s);
             QTest::keyClicks(field, QString::fromStdString(code()));
             QTest::keyClick(field, Qt::Key_Return);
         },
         std::nullopt},
        {"text messages setup", "/v1/account/2fa/sms/setup",
         [&] {
             button(u"smsButton"_s)->click();
             answer(u"smsPhoneQuestion"_s, u"+32470123456"_s);
         },
         // No number it was sent to: no code is asked for one.
         unsure},
        {"text messages confirmation", "/v1/account/2fa/sms/confirm",
         [&] {
             button(u"smsButton"_s)->click();
             answer(u"smsPhoneQuestion"_s, u"+32470123456"_s);
             answer(u"smsCodeQuestion"_s, QString::fromStdString(code()));
         },
         // Nothing says the factor is on.
         unsure},
    };
    for (const Case& c : cases) {
        service().forceAnswer(c.path, {.status = 200, .body = Json::array()}, 1);
        c.act();
        ASSERT_TRUE(kvtest::runUntil([&] { return !service().requestsTo(c.path).empty(); })) << c.name;
        ASSERT_TRUE(kvtest::runUntil([&] { return !screen->busy(); })) << c.name;
        if (c.told) {
            EXPECT_EQ(snack(), *c.told) << c.name;
            EXPECT_EQ(window->findChild<AlertDialog*>(u"smsCodeQuestion"_s), nullptr) << c.name;
        }
        // Whatever a dialog the answer left open is closed as the user would.
        for (AlertDialog* left : window->findChildren<AlertDialog*>())
            if (left->isVisible())
                if (auto* close = left->findChild<QPushButton*>(u"recoveryClose"_s))
                    close->click();
        kvtest::drainEvents();
        MessageBar::hideCurrent(window.get());
        EXPECT_TRUE(button(u"totpButton"_s)->isEnabled()) << c.name;
        EXPECT_TRUE(button(u"smsButton"_s)->isEnabled()) << c.name;
    }
}

// A factor's button pressed from the keyboard is off while its call runs: refused, the keyboard
// is back on it rather than on the page's next control.
TEST_F(SecurityScreenTest, AFactorsButtonGetsTheKeyboardBackAfterARefusal)
{
    open();
    service().forceAnswer("/v1/auth/totp/setup", {.status = 500, .message = "Indisponible."}, 1);
    QPushButton* totp = button(u"totpButton"_s);
    ASSERT_TRUE(kvtest::pressFromKeyboard(totp));
    ASSERT_TRUE(kvtest::runUntil([&] { return !service().requestsTo("/v1/auth/totp/setup").empty(); }));
    ASSERT_TRUE(kvtest::runUntil([&] { return !screen->busy(); }));
    kvtest::drainEvents();
    EXPECT_EQ(QApplication::focusWidget(), totp) << "the keyboard went to " << kvtest::keyboardPlace();
}

TEST_F(SecurityScreenTest, TextMessagesAreOfferedAccountByAccount)
{
    open();
    EXPECT_TRUE(screen->findChild<QWidget*>(u"smsCard"_s)->isVisible()) << "offered to Claire";
    nav->pop();
    nav->finishAnimations();
    kvtest::drainEvents();
    api = std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, vault, identity,
                                      tokenFor(seed().collaborator.email));
    open();
    EXPECT_FALSE(screen->findChild<QWidget*>(u"smsCard"_s)->isVisible()) << "not to Jan";
}

TEST_F(SecurityScreenTest, TextMessagesGoOnWithTheirCodeAndOffOnlyWithThePassword)
{
    open();
    // Cancelled at the code: the service sent one, the factor stays off and nothing is busy.
    button(u"smsButton"_s)->click();
    answer(u"smsPhoneQuestion"_s, u" +32470123456 "_s);
    answer(u"smsCodeQuestion"_s, std::nullopt);
    idle();
    EXPECT_FALSE(screen->smsOn());
    EXPECT_TRUE(button(u"smsButton"_s)->isEnabled());

    button(u"smsButton"_s)->click();
    answer(u"smsPhoneQuestion"_s, u"+32470123456"_s);
    answer(u"smsCodeQuestion"_s, QString::fromStdString(code()));
    idle();
    EXPECT_EQ(snack(), Strings::of(u"mfa.sms.enabled_done"_s));
    EXPECT_TRUE(screen->smsOn());
    EXPECT_EQ(screen->findChild<QLabel*>(u"smsCardBadge"_s)->text(), u"+32470123456"_s);

    button(u"smsButton"_s)->click();
    answer(u"smsPasswordQuestion"_s, u"not the password"_s);
    idle();
    EXPECT_FALSE(snack().isEmpty());
    EXPECT_TRUE(screen->smsOn());
    button(u"smsButton"_s)->click();
    answer(u"smsPasswordQuestion"_s, QString::fromStdString(service().options().seed.password));
    idle();
    EXPECT_FALSE(screen->smsOn());
}

TEST_F(SecurityScreenTest, TheLockTakesOnlyAPinTheLockScreenCanTake)
{
    open();
    const auto lockSwitch = [&] { return screen->findChild<SwitchTile*>(u"lockSwitch"_s); };
    struct Refused {
        const char* name;
        QString first;
        std::optional<QString> second;
        QString snack;
    };
    const std::vector<Refused> refused = {
        {"three digits", u"123"_s, std::nullopt, QString()},
        {"nine digits are cut to eight, then confirmed otherwise", u"123456789"_s, u"12345679"_s,
         Strings::of(u"lock.pin_mismatch"_s)},
        {"confirmation cancelled", u"2468"_s, std::nullopt, Strings::of(u"lock.pin_mismatch"_s)},
    };
    for (const Refused& r : refused) {
        Q_EMIT lockSwitch()->toggleRequested(true);
        answer(u"pinDefineQuestion"_s, r.first);
        if (!r.snack.isEmpty())
            answer(u"pinConfirmQuestion"_s, r.second);
        ASSERT_TRUE(
            kvtest::runUntil([&] { return screen->loaded() && lockSwitch()->switchWidget()->isInteractive(); }));
        if (!r.snack.isEmpty()) {
            EXPECT_EQ(snack(), r.snack) << r.name;
        }
        EXPECT_FALSE(screen->lockOn()) << r.name;
        EXPECT_TRUE(lockStore.items.isEmpty()) << r.name;
    }

    // A keychain that will not keep it: said in red, the switch shows what is stored.
    lockStore.failWrites = true;
    Q_EMIT lockSwitch()->toggleRequested(true);
    answer(u"pinDefineQuestion"_s, u"2468"_s);
    answer(u"pinConfirmQuestion"_s, u"2468"_s);
    EXPECT_EQ(snack(), Strings::of(u"lock.save_failed"_s));
    ASSERT_TRUE(kvtest::runUntil([&] { return lockSwitch()->switchWidget()->isInteractive(); }));
    EXPECT_FALSE(lockSwitch()->switchWidget()->value());
    lockStore.failWrites = false;

    Q_EMIT lockSwitch()->toggleRequested(true);
    answer(u"pinDefineQuestion"_s, u"2468"_s);
    answer(u"pinConfirmQuestion"_s, u"2468"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return screen->lockOn(); }));
    EXPECT_TRUE(lockSwitch()->switchWidget()->value());
    auto* change = screen->findChild<QAbstractButton*>(u"lockChangePin"_s);
    ASSERT_TRUE(change && change->isVisible());
    EXPECT_FALSE(screen->findChild<SwitchTile*>(u"biometricsSwitch"_s)->isVisible())
        << "no owner check on this computer";
    shoot(u"lock-on"_s);

    // The PIN changed, the new one cancelled: the old one still opens.
    change->click();
    answer(u"pinCurrentQuestion"_s, u"2468"_s);
    answer(u"pinDefineQuestion"_s, u"1357"_s);
    answer(u"pinConfirmQuestion"_s, std::nullopt);
    EXPECT_EQ(snack(), Strings::of(u"lock.pin_mismatch"_s));
    AppLock check(lockServices());
    EXPECT_EQ(kvtest::run(check.verifyPin(u"2468"_s)).value->outcome, PinAttempt::Outcome::right);
}

TEST_F(SecurityScreenTest, TheLocksQuestionsCountWrongPinsLikeTheLockScreen)
{
    AppLock lock(lockServices());
    ASSERT_TRUE(*kvtest::run(lock.setPin(u"2468"_s)).value);
    ASSERT_TRUE(*kvtest::run(lock.setEnabled()).value);
    open();
    ASSERT_TRUE(screen->lockOn());
    const auto lockSwitch = [&] { return screen->findChild<SwitchTile*>(u"lockSwitch"_s); };
    for (int n = 1; n <= 5; ++n) {
        Q_EMIT lockSwitch()->toggleRequested(false);
        answer(u"lockDisableQuestion"_s, u"1111"_s);
        const QString said = snack();
        EXPECT_EQ(said, Strings::of(u"lock.wrong_pin"_s)) << n;
        ASSERT_TRUE(kvtest::runUntil([&] { return lockSwitch()->switchWidget()->isInteractive(); }));
    }
    // The sixth, the right PIN: held off like on the lock screen.
    Q_EMIT lockSwitch()->toggleRequested(false);
    answer(u"lockDisableQuestion"_s, u"2468"_s);
    EXPECT_EQ(snack(), Strings::of(u"lock.too_many"_s, {{u"seconds"_s, u"30"_s}}));
    ASSERT_TRUE(kvtest::runUntil([&] { return lockSwitch()->switchWidget()->isInteractive(); }));
    EXPECT_TRUE(screen->lockOn());
}

// A theme chosen while the page is open leaves no colour of the former theme on it (its cards'
// hints, badges and the PIN's field among them).
TEST_F(SecurityScreenTest, AThemeChosenWhileOpenLeavesNoColourOfTheFormerTheme)
{
    open();
    EXPECT_EQ(kvtest::keptAfter(screen, [&] { useTheme(u"encre"_s); }), QStringList());
    if (const QString dir = shotDir(); !dir.isEmpty()) {
        QDir().mkpath(dir);
        kvtest::savePicture(window->grab(), dir + u"/security-page-papier-then-encre.png"_s);
    }
    useTheme(u"papier"_s);
}

// The language changed while the page is open (from the account menu, over it) words the whole
// page again at once, every card and button, not only what is made afterwards; the reader keeps
// the keyboard where it was and the page keeps what it loaded.
TEST_F(SecurityScreenTest, ThePageIsWordedAgainWhenTheLanguageChangesWhileItIsOpen)
{
    open();
    const auto shownTexts = [&] {
        QStringList texts;
        for (QWidget* w : screen->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(screen))
                continue;
            if (auto* label = qobject_cast<QLabel*>(w))
                texts << label->text();
            else if (auto* pressed = qobject_cast<QAbstractButton*>(w))
                texts << pressed->text();
        }
        return texts;
    };
    const QStringList keys{u"security.title"_s, u"totp.section"_s, u"totp.section_help"_s,
                           u"totp.enable"_s,    u"lock.section"_s, u"lock.section_help"_s};
    for (const QString& key : keys)
        ASSERT_TRUE(shownTexts().contains(Strings::in(u"fr"_s, key))) << key.toStdString();
    button(u"totpButton"_s)->setFocus();

    for (const char* language : {"nl", "de", "en", "fr"}) {
        const QString code = QString::fromLatin1(language);
        AppLocale::instance().code.set(code);
        kvtest::drainEvents();
        const QStringList shown = shownTexts();
        for (const QString& key : keys) {
            EXPECT_TRUE(shown.contains(Strings::in(code, key))) << key.toStdString() << " in " << language;
            for (const QString& other : {u"fr"_s, u"nl"_s, u"de"_s, u"en"_s})
                if (other != code && Strings::in(other, key) != Strings::in(code, key)) {
                    EXPECT_FALSE(shown.contains(Strings::in(other, key)))
                        << key.toStdString() << " still in " << other.toStdString() << " after " << language;
                }
        }
        QWidget* focused = QApplication::focusWidget();
        EXPECT_EQ(focused ? focused->objectName() : QString(), u"totpButton"_s) << language;
        EXPECT_FALSE(screen->busy());
    }
    EXPECT_TRUE(screen->loaded());
    EXPECT_FALSE(screen->totpOn());
}

// The photo card heads the page of a signed-in user. Its upload button shows only once the
// service says photos are offered, which may come while the page still slides in over the
// one it was opened from: the card and the page make room for it then, in every language and
// at a narrow and a wide window, the button whole inside the card and the card whole inside
// the page.
TEST_F(SecurityScreenTest, ThePhotoCardMakesRoomForItsButtonOnceTheServiceAnswers)
{
    useTheme(u"papier"_s, false);
    Session session(*api, CurrentUser{.id = 1, .name = u"Claire Dubois"_s, .email = u"claire@example.be"_s});
    const struct {
        const char* language;
        QSize window;
    } cases[] = {{"fr", {760, 900}}, {"nl", {760, 900}}, {"de", {1600, 1000}}, {"en", {640, 900}}};
    for (const auto& c : cases) {
        const std::string label = std::string(c.language) + " at " + std::to_string(c.window.width());
        AppLocale::instance().code.set(QString::fromLatin1(c.language));
        window.reset();
        kvtest::drainEvents();
        nav = kvtest::showNavigatorWindow(window, c.window);
        MessengerAvatarCard* card = nullptr;
        SecurityScreen::Options options{.lock = AppLock(lockServices()), .session = &session};
        options.avatarCard = [&card](ApiClient& client, const QString& name) {
            card = new MessengerAvatarCard(client, name);
            return card;
        };
        nav->open(RouteKind::page, new QWidget, {});
        nav->finishAnimations();
        screen = new SecurityScreen(*api, std::move(options));
        nav->open(RouteKind::page, screen, {});
        ASSERT_TRUE(kvtest::runUntil([&] { return screen->loaded() && card && card->available() && !card->busy(); }))
            << label;
        ASSERT_TRUE(kvtest::runUntil([&] { return !nav->isAnimating(); })) << label;
        kvtest::drainEvents();
        auto* upload = card->findChild<QPushButton*>(u"messengerAvatarUpload"_s);
        ASSERT_NE(upload, nullptr);
        ASSERT_TRUE(upload->isVisible()) << label;
        const QRect inCard(upload->mapTo(card, QPoint(0, 0)), upload->size());
        EXPECT_TRUE(card->rect().contains(inCard)) << label << ": the button runs out of its card";
        EXPECT_GE(upload->height(), upload->minimumSizeHint().height()) << label;
        const int wanted =
            card->hasHeightForWidth() ? card->heightForWidth(card->width()) : card->minimumSizeHint().height();
        EXPECT_GE(card->height(), wanted) << label << ": the card is shorter than what it holds";
        auto* page = card->parentWidget();
        const QRect inPage(card->mapTo(page, QPoint(0, 0)), card->size());
        EXPECT_TRUE(page->rect().contains(inPage)) << label;
        if (c.language == std::string("fr"))
            shoot(u"photo-card"_s);
    }
    AppLocale::instance().code.set(u"fr"_s);
    useTheme(u"papier"_s);
}

// The photo card's buttons at their first showing, when the service's answer comes only after
// the page stands, or while it still slides in (the buttons hidden until then): each shows its
// whole text, in the longer French and Dutch words, at a wide window and narrow ones, in a light
// and a dark theme, with and without a picture (whose removal's button shows beside).
TEST_F(SecurityScreenTest, ThePhotoCardsButtonsShowTheirWholeTextWhenTheAnswerComesLate)
{
    Session session(*api, CurrentUser{.id = 1, .name = u"Claire Dubois"_s, .email = u"claire@example.be"_s});
    const struct {
        const char* language;
        const char* theme;
        QSize window;
        bool picture;
        bool sliding; // the answer comes while the page slides in
    } cases[] = {{"fr", "papier", {1600, 1000}, false, false}, {"nl", "encre", {1600, 1000}, true, false},
                 {"fr", "encre", {640, 900}, true, false},     {"nl", "papier", {640, 900}, false, false},
                 {"nl", "papier", {420, 900}, true, false},    {"fr", "encre", {420, 900}, false, false},
                 {"nl", "papier", {1600, 1000}, true, true},   {"fr", "encre", {420, 900}, true, true}};
    // Outlives every page the loop opens: a page made again (in another language, another theme)
    // makes its card again until its window goes.
    QPointer<MessengerAvatarCard> card;
    for (const auto& c : cases) {
        const std::string label = std::string(c.language) + " " + c.theme + " at " + std::to_string(c.window.width())
                                  + (c.picture ? " with picture" : "") + (c.sliding ? " sliding" : "");
        SCOPED_TRACE(label);
        useTheme(QString::fromLatin1(c.theme), !c.sliding);
        const kvtest::ChosenLanguage language(prefs, QString::fromLatin1(c.language));
        window.reset();
        kvtest::drainEvents();
        nav = kvtest::showNavigatorWindow(window, c.window);
        nav->open(RouteKind::page, new QWidget, {});
        nav->finishAnimations();
        const auto withPicture = [&] {
            if (c.picture)
                service().forceAnswer(
                    "/v1/messenger/avatar",
                    {.status = 200, .body = Json{{"available", true}, {"avatar", "http://127.0.0.1:9/avatar.png"}}});
        };
        // Held until the page stands, or while it slides; the later requests of the page are not.
        service().clearFaults();
        service().addDelay("/v1/messenger/avatar", std::chrono::minutes(1));
        withPicture();
        SecurityScreen::Options options{.lock = AppLock(lockServices()), .session = &session};
        options.avatarCard = [&card](ApiClient& client, const QString& name) -> QWidget* {
            card = new MessengerAvatarCard(client, name);
            return card.data();
        };
        screen = new SecurityScreen(*api, std::move(options));
        nav->open(RouteKind::page, screen, {});
        if (c.sliding) {
            ASSERT_TRUE(kvtest::runUntil([&] { return card && card->busy(); }));
            ASSERT_TRUE(nav->isAnimating()) << "the page stood before the answer";
        } else {
            nav->finishAnimations();
            ASSERT_TRUE(kvtest::runUntil([&] { return screen->loaded() && card && card->isVisible(); }));
            kvtest::drainEvents();
            ASSERT_TRUE(card->busy()) << "the answer came before the page stood";
        }
        service().clearFaults();
        withPicture();
        service().releaseDelays();
        ASSERT_TRUE(kvtest::runUntil([&] { return screen->loaded() && card && card->available() && !card->busy(); }));
        ASSERT_TRUE(kvtest::runUntil([&] { return !nav->isAnimating(); }));
        kvtest::drainEvents();
        ASSERT_EQ(card->findChild<QPushButton*>(u"messengerAvatarUpload"_s)->text(),
                  Strings::in(QString::fromLatin1(c.language), u"messenger.avatar_upload"_s));
        int shown = 0;
        for (QPushButton* button : card->findChildren<QPushButton*>()) {
            if (!button->isVisible())
                continue;
            ++shown;
            EXPECT_GE(button->width(), button->sizeHint().width())
                << button->objectName().toStdString() << " \"" << button->text().toStdString() << "\" is cut";
            EXPECT_GE(button->height(), button->sizeHint().height()) << button->objectName().toStdString();
            const QRect inCard(button->mapTo(card, QPoint(0, 0)), button->size());
            EXPECT_TRUE(card->rect().contains(inCard)) << button->objectName().toStdString();
        }
        EXPECT_EQ(shown, c.picture ? 2 : 1);
        if (!shotDir().isEmpty()) {
            QDir().mkpath(shotDir());
            kvtest::savePicture(window->grab(), shotDir() + u"/security-photo-card-late-"_s
                                                    + QString::fromStdString(label).replace(u' ', u'-') + u".png"_s);
        }
    }
    service().clearFaults();
    useTheme(u"papier"_s);
}

} // namespace
