// The phone settings' sections against the test service: the biometric row as the lock and the
// device allow it, the account's pages, push notifications, the language, the legal pages, and
// pictures of the whole page at two phone sizes in both themes.
#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "kit/controls/kv_switch.h"
#include "kit/controls/message_bar.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "mobile/ui/mobile_frame.h"
#include "mobile/ui/mobile_kit.h"
#include "mobile/ui/mobile_settings_sections.h"
#include "mobile/ui/mobile_user_panel.h"
#include "support/features.h"
#include "support/kept_colours.h"
#include "support/recording_desktop.h"
#include "support/service_screen_test.h"
#include "support/signin_fakes.h"
#include "util/file_saver.h"

using namespace kv;
using namespace kvtest;
using namespace Qt::StringLiterals;

namespace {

class MobileSettingsSections : public ServiceScreenTest {
protected:
    void SetUp() override
    {
        registerLinkedFeatures(registry);
        FileSaver::instance().setSystem(&desktop);
    }
    void TearDown() override
    {
        ServiceScreenTest::TearDown();
        FileSaver::instance().setSystem(nullptr);
        AppLocale::instance().code.set(u"fr"_s);
    }
    void makeFrame()
    {
        AppLock::Services lock;
        lock.store = &vault;
        lock.owner = &owner;
        lock.iterations = 2;
        frame = std::make_unique<MobileFrame>(
            MobileFrame::Services{.vault = &vault, .prefs = &prefs, .lock = lock, .privacy = {}, .monotonic = {}});
        frame->attach(*api);
        ASSERT_TRUE(runUntil([&] { return frame->accounts().loaded(); }));
        // The lock of the open account (the store, holding none, names none).
        frame->scope().set(u"1"_s);
    }
    void withPin()
    {
        AppLock l = frame->lock();
        ASSERT_TRUE(*run(l.setPin(u"2468"_s)).value);
        ASSERT_TRUE(*run(l.setEnabled()).value);
        (void)run(l.writeSetting(u"pin_length"_s, u"4"_s));
    }
    // The page, signed in as the firm's administrator; `before` runs once the frame is made.
    void open(QSize size = {390, 844}, const std::function<void()>& before = {})
    {
        signIn(seed().admin.email, size);
        ASSERT_NO_FATAL_FAILURE(makeFrame());
        if (before)
            before();
        FeatureRegistry::attach(window.get(), &registry);
        page = new MobileSettingsScreen(*frame);
        auto task = nav->pushPage(page, u"mobileSettings"_s);
        Q_UNUSED(task);
        nav->finishAnimations();
        ASSERT_TRUE(runUntil([&] { return page->loaded(); }));
        drainEvents();
    }
    template <typename T = QWidget>
    T* shown(const QString& name) const
    {
        drainEvents();
        for (T* w : page->findChildren<T*>(name))
            if (w->isVisibleTo(page))
                return w;
        return nullptr;
    }
    void tap(const QString& name)
    {
        auto* row = shown(name);
        ASSERT_NE(row, nullptr) << name.toStdString();
        if (auto* scroll = page->findChild<QScrollArea*>(u"mobileSettingsScroll"_s))
            scroll->ensureWidgetVisible(row);
        drainEvents();
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 2, row->height() / 2));
        drainEvents();
    }

    FeatureRegistry registry;
    RecordingDesktop desktop;
    MemorySecretStore vault;
    FakeOwnerCheck owner;
    std::unique_ptr<MobileFrame> frame;
    MobileSettingsScreen* page = nullptr;
};

struct BiometricCase {
    const char* name;
    bool lockOn;
    bool available;
    bool stored;
    const char* row; // none: no biometric row at all
    bool switchOn;
};

class MobileSettingsBiometrics : public MobileSettingsSections, public ::testing::WithParamInterface<BiometricCase> {};

TEST_P(MobileSettingsBiometrics, TheRowFollowsTheLockAndWhatTheDeviceOffers)
{
    const BiometricCase& c = GetParam();
    open({390, 844}, [&] {
        owner.isAvailable = c.available;
        if (c.lockOn)
            withPin();
        if (c.stored)
            (void)run(frame->lock().setBiometrics(true));
    });
    const bool switched = c.row && std::string_view(c.row) == "mobileBiometricRow";
    EXPECT_EQ(shown(u"mobileBiometricRow"_s) != nullptr, switched);
    EXPECT_EQ(shown(u"mobileBiometricUnavailable"_s) != nullptr, c.row && !switched);
    auto* toggle = shown<KvSwitch>(u"mobileBiometricSwitch"_s);
    ASSERT_EQ(toggle != nullptr, switched);
    if (toggle) {
        EXPECT_EQ(toggle->value(), c.switchOn);
    }
}

INSTANTIATE_TEST_SUITE_P(States, MobileSettingsBiometrics,
                         ::testing::Values(BiometricCase{"lock_off", false, true, true, nullptr, false},
                                           BiometricCase{"offered_off", true, true, false, "mobileBiometricRow", false},
                                           BiometricCase{"offered_on", true, true, true, "mobileBiometricRow", true},
                                           BiometricCase{"none_on_this_device", true, false, true,
                                                         "mobileBiometricUnavailable", false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct BiometricToggleCase {
    const char* name;
    bool storedBefore;
    bool ownerConfirms;
    int ownerAsked;
    bool switchAfter;
    QString storedAfter;
};

class MobileSettingsBiometricToggle : public MobileSettingsSections,
                                      public ::testing::WithParamInterface<BiometricToggleCase> {};

// Turning it on asks the owner, and a refusal changes nothing; turning it off asks nobody.
TEST_P(MobileSettingsBiometricToggle, OnlyTheOwnersYesTurnsItOn)
{
    const BiometricToggleCase& c = GetParam();
    open({390, 844}, [&] {
        owner.confirms = c.ownerConfirms;
        withPin();
        if (c.storedBefore)
            (void)run(frame->lock().setBiometrics(true));
    });
    auto* toggle = shown<KvSwitch>(u"mobileBiometricSwitch"_s);
    ASSERT_NE(toggle, nullptr);
    Q_EMIT toggle->toggleRequested(!c.storedBefore);
    ASSERT_TRUE(runUntil([&] { return owner.asked == c.ownerAsked && toggle->value() == c.switchAfter; }));
    drainEvents();
    EXPECT_EQ(owner.asked, c.ownerAsked);
    EXPECT_EQ(toggle->value(), c.switchAfter);
    EXPECT_EQ(vault.items.value(u"app_lock_biometrics@1"_s), c.storedAfter);
}

INSTANTIATE_TEST_SUITE_P(Answers, MobileSettingsBiometricToggle,
                         ::testing::Values(BiometricToggleCase{"owner_confirms", false, true, 1, true, u"1"_s},
                                           BiometricToggleCase{"owner_refuses", false, false, 1, false, QString()},
                                           BiometricToggleCase{"off_asks_nobody", true, false, 0, false, u"0"_s}),
                         [](const auto& info) { return std::string(info.param.name); });

// The desktop's host serves no push channel: the row says so and the service hears nothing. A
// phone that gives a token has it registered for this device; a refusal by the service keeps
// the row as it was and says why.
TEST_F(MobileSettingsSections, PushIsRegisteredOnlyWithATokenFromThePhone)
{
    open();
    const std::string path = "/v1/account/devices/register";
    auto* push = shown<MobileTile>(u"mobilePush"_s);
    ASSERT_NE(push, nullptr);
    EXPECT_EQ(push->subtitleLabel()->text(), Strings::of(u"mob.push_help"_s));
    tap(u"mobilePush"_s);
    ASSERT_TRUE(runUntil([&] { return push->subtitleLabel()->text() == Strings::of(u"mob.push_off"_s); }));
    settle();
    EXPECT_EQ(count("POST", path), 0u);

    QStringList asked;
    registry.provide(MobilePushEntry{.call = [&asked](QString method) -> QCoro::Task<ChannelResult> {
        asked.append(method);
        co_return ChannelResult::success(QVariant(method == u"register" ? u"tok-4711"_s : u"production"_s));
    }});
    tap(u"mobilePush"_s);
    ASSERT_TRUE(runUntil([&] { return push->subtitleLabel()->text() == Strings::of(u"mob.push_on"_s); }));
    settle();
    EXPECT_EQ(asked, (QStringList{u"register"_s, u"environment"_s}));
    ASSERT_EQ(count("POST", path), 1u);
    const Json sent = parseJson(service().requestsTo(path).back().body);
    EXPECT_EQ(sent.value("push_token", ""), "tok-4711");
    EXPECT_EQ(sent.value("push_provider", ""), "apns");
    EXPECT_EQ(sent.value("push_environment", ""), "production");

    service().forceAnswer(path, {.status = 422}, 1);
    tap(u"mobilePush"_s);
    ASSERT_TRUE(runUntil([&] { return window->findChild<MessageBar*>() != nullptr; }));
    settle();
    EXPECT_EQ(count("POST", path), 2u);
    EXPECT_EQ(push->subtitleLabel()->text(), Strings::of(u"mob.push_on"_s));
}

// Each row of the account leads to its page over the settings, as the account security makes it.
TEST_F(MobileSettingsSections, TheAccountRowsOpenTheSecurityPagesAndTheDeletion)
{
    open();
    const struct {
        const char* row;
        const char* route;
    } rows[] = {{"mobileDevices", "myDevices"}, {"mobileTwoFactor", "security"}};
    for (const auto& r : rows) {
        tap(QString::fromLatin1(r.row));
        ASSERT_TRUE(runUntil([&] { return nav->topmost() && nav->topmost()->name() == QLatin1String(r.route); }))
            << r.row;
        settle();
        nav->pop();
        nav->finishAnimations();
        drainEvents();
    }
    auto* deletion = shown<MobileTile>(u"mobile-delete-account"_s);
    ASSERT_NE(deletion, nullptr);
    const std::string status = "/v1/account/deletion";
    const std::size_t before = service().requests().size();
    tap(u"mobile-delete-account"_s);
    ASSERT_TRUE(runUntil([&] { return service().requests().size() > before; }));
    settle();
    EXPECT_EQ(service().requests().back().path.rfind(status, 0), 0u) << service().requests().back().path;
}

// The signed-in user's messenger picture heads the page, above the lock; the page made again
// after a change of the lock keeps the card it had (and its answer from the service), a new
// language makes it again in that language.
TEST_F(MobileSettingsSections, TheProfileCardHeadsThePageAndOutlivesItsRebuilds)
{
    open();
    QWidget* card = shown(u"MessengerAvatarCard"_s);
    ASSERT_NE(card, nullptr);
    auto* lockSwitch = shown<KvSwitch>(u"mobileLockSwitch"_s);
    ASSERT_NE(lockSwitch, nullptr);
    EXPECT_LT(card->mapTo(page, QPoint()).y(), lockSwitch->mapTo(page, QPoint()).y());
    // The section's title stands right above the card.
    const auto titled = [&](const QString& text, QWidget* under) {
        for (auto* title : page->findChildren<MobileSectionTitle*>())
            if (title->isVisibleTo(page) && title->text().compare(text, Qt::CaseInsensitive) == 0)
                return title->mapTo(page, QPoint()).y() < under->mapTo(page, QPoint()).y();
        return false;
    };
    EXPECT_TRUE(titled(u"Profil"_s, card));
    ASSERT_TRUE(runUntil([&] { return !service().requestsTo("/v1/messenger/avatar").empty(); }));
    settle();
    const std::size_t asked = service().requestsTo("/v1/messenger/avatar").size();

    QPointer<QWidget> kept(card);
    AppLock l = frame->lock();
    ASSERT_TRUE(*run(l.setPin(u"2468"_s)).value);
    ASSERT_TRUE(*run(l.setEnabled()).value);
    useTheme(u"encre"_s);
    ASSERT_TRUE(runUntil([&] { return shown(u"mobileLockDelay"_s) != nullptr; }));
    useTheme(u"papier"_s);
    settle();
    EXPECT_EQ(shown(u"MessengerAvatarCard"_s), kept.data());
    EXPECT_EQ(service().requestsTo("/v1/messenger/avatar").size(), asked);

    AppLocale::instance().code.set(u"nl"_s);
    QWidget* remade = nullptr;
    ASSERT_TRUE(runUntil([&] {
        remade = shown(u"MessengerAvatarCard"_s);
        return remade && remade != kept.data();
    }));
    EXPECT_TRUE(titled(u"Profiel"_s, remade));
}

// Every row opens its page of the web site in the interface language; the support row names
// the mailbox.
TEST_F(MobileSettingsSections, TheLegalRowsOpenTheirPagesInTheInterfaceLanguage)
{
    open();
    for (const QString& slug : {u"Privacy"_s, u"Terms"_s, u"Support"_s})
        tap(u"mobileLegal"_s + slug);
    ASSERT_EQ(desktop.opened.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(
            desktop.opened[i].contains(u"/fr/legal/"_s + QStringList{u"privacy"_s, u"terms"_s, u"support"_s}[i]))
            << desktop.opened[i].toStdString();
    EXPECT_FALSE(shown<MobileTile>(u"mobileLegalSupport"_s)->subtitleLabel()->text().isEmpty());
}

// The language chosen in the sheet is the interface's, and the page words itself in it at once.
TEST_F(MobileSettingsSections, AChosenLanguageWordsThePageAgain)
{
    open();
    tap(u"mobileLanguage"_s);
    QWidget* dutch = nullptr;
    ASSERT_TRUE(runUntil([&] {
        dutch = window->findChild<QWidget*>(u"mobileLanguage_nl"_s);
        return dutch && dutch->isVisible();
    }));
    nav->finishAnimations();
    EXPECT_NE(window->findChild<QWidget*>(u"mobileLanguageCurrent"_s), nullptr);
    QTest::mouseClick(dutch, Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] {
        auto* row = shown<MobileTile>(u"mobileLanguage"_s);
        return row && row->titleLabel()->text() == u"Taal"_s;
    }));
    EXPECT_EQ(AppLocale::instance().code.value(), u"nl"_s);
    EXPECT_EQ(shown<MobileTile>(u"mobileLanguage"_s)->subtitleLabel()->text(), u"Nederlands"_s);
    EXPECT_EQ(shown<MobileTile>(u"mobilePush"_s)->titleLabel()->text(), u"Pushmeldingen"_s);
}

// The appearance page opens from here: a theme chosen there colours this page again on return.
TEST_F(MobileSettingsSections, AThemeChosenWhileOpenColoursThePageAgain)
{
    open();
    const QString before = shown<MobileTile>(u"mobilePush"_s)->titleLabel()->styleSheet();
    useTheme(u"encre"_s);
    const bool recoloured = runUntil([&] {
        auto* row = shown<MobileTile>(u"mobilePush"_s);
        return row && row->titleLabel()->styleSheet() != before;
    });
    useTheme(u"papier"_s);
    EXPECT_TRUE(recoloured);
}

// A sheet of the page made in one theme, still open when another is chosen, takes the new
// theme's colours like the page under it: its heading, its rows' texts and its card's lines.
TEST_F(MobileSettingsSections, ASheetOpenWhenTheThemeChangesKeepsNoColourOfTheFormerTheme)
{
    struct Sheet {
        const char* row;
        const char* sheet;
    };
    for (const Sheet& s :
         {Sheet{"mobileLanguage", "mobileLanguageSheet"}, Sheet{"mobileLockDelay", "mobileDelaySheet"}}) {
        SCOPED_TRACE(s.sheet);
        useTheme(u"papier"_s);
        open({390, 844}, [&] { withPin(); });
        tap(QString::fromLatin1(s.row));
        QWidget* sheet = nullptr;
        ASSERT_TRUE(runUntil([&] {
            sheet = window->findChild<QWidget*>(QString::fromLatin1(s.sheet));
            return sheet && sheet->isVisible();
        }));
        nav->finishAnimations();
        EXPECT_EQ(keptAfter(sheet, [] { useTheme(u"encre"_s); }), QStringList());
        if (!shotDir().isEmpty()) {
            QDir().mkpath(shotDir());
            kvtest::savePicture(window->grab(), shotDir() + u"/mobile_settings-"_s + QString::fromLatin1(s.sheet)
                                                    + u"-switched-encre.png"_s);
        }
        window.reset();
        frame.reset();
        drainEvents();
    }
    useTheme(u"papier"_s);
}

// Each picture is of a page made in its theme, as a user who chose it meets the page.
TEST_F(MobileSettingsSections, Pictures)
{
    const QString dir = shotDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "no picture folder";
    QDir().mkpath(dir);
    for (const QString& theme : {u"papier"_s, u"encre"_s})
        for (const QSize size : {QSize(390, 844), QSize(360, 640)}) {
            useTheme(theme);
            open(size, [&] { withPin(); });
            const QString at = u"_%1x%2-"_s.arg(size.width()).arg(size.height()) + theme + u".png"_s;
            const auto save = [&](const QString& name) {
                nav->finishAnimations();
                drainEvents();
                EXPECT_TRUE(kvtest::savePicture(window->grab(), dir + u"/mobile_settings-"_s + name + at));
            };
            save(u"top"_s);
            auto* scroll = page->findChild<QScrollArea*>(u"mobileSettingsScroll"_s);
            ASSERT_NE(scroll, nullptr);
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            save(u"bottom"_s);
            tap(u"mobileLanguage"_s);
            ASSERT_TRUE(runUntil([&] { return window->findChild<QWidget*>(u"mobileLanguageSheet"_s) != nullptr; }));
            save(u"language"_s);
            window.reset();
            frame.reset();
            drainEvents();
        }
    useTheme(u"papier"_s);
}

} // namespace
