// The account button and its menu against the in-process test service: who is signed in,
// the firm line, the language submenu, and signing out.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

#include "kit/controls/user_avatar.h"

#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "offline/local_store.h"
#include "offline/offline_hub.h"
#include "offline/sync_engine.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "services/http/http_client.h"
#include "shell/account_menu.h"
#include "shell/sync_status_label.h"
#include "support/features.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/offline_contracts.h"
#include "support/run_task.h"
#include "support/save_picture.h"
#include "support/test_registry.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "theme/palette.h"
#include "theme/theme.h"
#include "util/app_preferences.h"
#include "util/async.h"
#include "util/preferences.h"
#include "util/preferences_sync.h"

using namespace Qt::StringLiterals;
using kv::AccountMenuButton;

namespace {

// Edits a copy of the current preferences state and applies that copy to the application, so
// everything but the theme and the reduced motion stays as the preferences have it.
void useThemeOverCurrent(const QString& id)
{
    kv::AppPreferencesState state = kv::AppPreferences::instance().current();
    state.themeId = id;
    state.reduceMotion = true;
    kv::applyTheme(*qApp, state, false);
}

// Each test runs on its own signed-in client, its own window and its own temporary folder. What
// outlives a test is shared by the whole process: the language, the theme, the preferences
// singleton and the feature registry, and TearDown puts those back or empties them.
class AccountMenuTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        kv::AppLocale::instance().code.set(u"en"_s);
        // The singleton is handed a pointer to a member of this fixture, so TearDown has to
        // replace it with null before the member is destroyed.
        kv::AppPreferences::instance().init(&prefs);
        // Read after init and before the next line changes the theme; taken later, it could hold
        // the test's theme, and TearDown would restore that one.
        themeBefore = kv::AppPreferences::instance().current();
        useThemeOverCurrent(u"papier"_s);
        // The menu draws its check and firm icons with those the dossier list lends.
        kvtest::registerFeatures();
        nav = kvtest::showNavigatorWindow(window, QSize(900, 600));
        kv::FeatureRegistry::attach(window.get(), &kvtest::testRegistry());

        // chopped(3) hands over the address without its last three characters, and needs a string
        // of at least three.
        api = std::make_unique<kv::ApiClient>(kv::ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity,
                                              tokenFor(seed().admin.email));
        // The task's result is not used: the sign-in shows as user() being filled, which the next
        // line waits for. The coroutine holds a plain pointer, so the client must outlive it.
        kv::launch([client = api.get()]() -> QCoro::Task<void> { co_await client->me(); }, u"test sign-in"_s);
        // A fatal failure here skips the test body, but TearDown still runs; it can use the client
        // because that was created above.
        ASSERT_TRUE(kvtest::runUntil([&] { return api->user().has_value(); }));
        // The account's own language was applied at sign-in; the texts below are checked in English.
        kv::AppLocale::instance().code.set(u"en"_s);
    }
    // The order matters. Requests end while their client still lives, then the window goes with
    // the buttons that were given the client, then queued events run, and only then is the client
    // destroyed.
    void TearDown() override
    {
        kvtest::runUntil([&] { return api->httpClient()->inFlight() == 0; });
        window.reset();
        kvtest::drainEvents();
        api.reset();
        // The theme (and its reduced motion) is the application's: the next suites animate again.
        kv::applyTheme(*qApp, themeBefore, false);
        // Cuts the singleton's link to the fixture's preferences, which die right after this
        // method.
        kv::AppPreferences::instance().init(nullptr);
        kv::AppLocale::instance().code.set(u"en"_s);
        // The rows a test registers capture its local variables by reference, and those are gone
        // by now. Left in the shared registry, such a row would read dead variables when a later
        // test opens a menu.
        kvtest::testRegistry().clear();
    }

    // A bar-like page holding the button at its right end.
    AccountMenuButton* placeButton(std::optional<kv::FirmRef> firm)
    {
        auto* page = new QWidget;
        auto* row = new QHBoxLayout(page);
        row->addStretch(1);
        auto* button = new AccountMenuButton(*api, std::move(firm));
        // Adding the button to the page's layout makes the page its parent, so the returned
        // pointer is good only as long as the page lives.
        row->addWidget(button, 0, Qt::AlignTop);
        kv::DialogOptions options;
        // The language test looks for this name on the topmost route to tell that no popup is left
        // above the page.
        options.name = u"home"_s;
        nav->open(kv::RouteKind::page, page, options);
        nav->finishAnimations();
        kvtest::drainEvents();
        return button;
    }

    // An offline layer of its own, online and with nothing waiting.
    std::unique_ptr<kv::OfflineHub> makeHub()
    {
        // The folder lies in the fixture's temporary directory and the secrets in its memory
        // store, so no test finds what another one stored.
        kv::LocalStoreOptions options;
        options.folder = offlineDir.filePath(u"kestravon_offline"_s);
        options.secrets = &store;
        auto opened = kvtest::run(kv::LocalStore::bootstrap(options));
        // A function that returns a value cannot use the fatal ASSERT macros, so a failed start is
        // recorded here and shows to the caller as a null pointer, which the tests then assert on.
        EXPECT_TRUE(opened.value && (*opened.value)->available());
        return opened.value ? std::make_unique<kv::OfflineHub>(*opened.value, u"device"_s, kvtest::offlineContracts())
                            : nullptr;
    }

    // The click toggles: on an open menu it would close it. Call this only while the menu is
    // closed, and check the result for null.
    kv::AccountMenu* openMenu(AccountMenuButton* button)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        nav->finishAnimations();
        kvtest::drainEvents();
        return button->menu();
    }

    kvtest::MemorySecretStore store;
    QTemporaryDir offlineDir;
    kv::Preferences prefs;
    // Built from the two members it names, so both must stay declared above it.
    kv::DeviceIdentity identity{store, prefs};
    std::unique_ptr<kv::ApiClient> api;
    // Declared after the client, so that even without TearDown the window would be destroyed
    // first.
    std::unique_ptr<QWidget> window;
    kv::Navigator* nav = nullptr;
    kv::AppPreferencesState themeBefore;
};

TEST_F(AccountMenuTest, HeaderShowsTheSignedInUserAsPlainText)
{
    AccountMenuButton* button = placeButton(std::nullopt);
    EXPECT_EQ(button->toolTip(), kv::Strings::of(u"hdr.account"_s));
    EXPECT_EQ(button->accessibleName(),
              kv::Strings::of(u"hdr.account"_s) + u". "_s + kv::Strings::of(u"hdr.account_hint"_s));
    kv::AccountMenu* menu = openMenu(button);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(button->isMenuOpen());
    EXPECT_EQ(menu->nameText(), QString::fromStdString(seed().admin.name));
    EXPECT_EQ(menu->emailText(), QString::fromStdString(seed().admin.email));
    // Plain text keeps a name or address that contains markup from being rendered as such.
    EXPECT_EQ(menu->nameLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(menu->emailLabel()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(menu->firmText().isEmpty()); // no firm given: no firm line
    ASSERT_NE(menu->entry(u"language"_s), nullptr);
    EXPECT_EQ(menu->entry(u"language"_s)->text(), kv::Strings::of(u"app.language"_s));
    ASSERT_NE(menu->entry(u"logout"_s), nullptr);
    EXPECT_EQ(menu->entry(u"logout"_s)->text(), kv::Strings::of(u"companies.logout"_s));

    // A second click on the avatar closes the menu.
    QTest::mouseClick(button, Qt::LeftButton);
    nav->finishAnimations();
    kvtest::drainEvents();
    EXPECT_FALSE(button->isMenuOpen());
}

// The menu is built directly, without button or window, since only its text is checked. An absent
// role and an empty one must both give the bare name with no separator left hanging, while "admin"
// gives the name, a middle dot between spaces, and "Administrator". The tags in the name must come
// out literally.
TEST_F(AccountMenuTest, FirmLineShowsTheRoleOnlyWhenKnown)
{
    struct Case {
        const char* what;
        std::optional<QString> role;
        QString expected;
    };
    const QString middle = u" \u00b7 "_s;
    const std::vector<Case> cases = {
        {"no role", std::nullopt, u"Cabinet <b>Nord</b>"_s},
        {"empty role", u""_s, u"Cabinet <b>Nord</b>"_s},
        {"admin", u"admin"_s, u"Cabinet <b>Nord</b>"_s + middle + u"Administrator"_s},
        {"encoder", u"encoder"_s, u"Cabinet <b>Nord</b>"_s + middle + u"Encoder"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kv::FirmRef firm;
        firm.publicToken = u"f1"_s;
        firm.name = u"Cabinet <b>Nord</b>"_s;
        firm.role = c.role;
        kv::AccountMenu menu(*api, firm);
        EXPECT_EQ(menu.firmText(), c.expected);
    }
}

TEST_F(AccountMenuTest, LanguageSubmenuChecksTheCurrentOneAndSwitches)
{
    AccountMenuButton* button = placeButton(std::nullopt);
    kv::AccountMenu* menu = openMenu(button);
    ASSERT_NE(menu, nullptr);
    QTest::mouseClick(menu->entry(u"language"_s), Qt::LeftButton);
    nav->finishAnimations();
    kvtest::drainEvents();
    kv::LanguageMenu* languages = button->languageMenu();
    ASSERT_NE(languages, nullptr);
    // Compares in both directions: the English entry must show the check and every other offered
    // language must not. It rests on SetUp having set English after the sign-in.
    for (const QString& code : kv::AppLocale::offered()) {
        SCOPED_TRACE(code.toStdString());
        ASSERT_NE(languages->entry(code), nullptr);
        EXPECT_EQ(languages->entry(code)->showsCheck(), code == u"en");
    }
    // The choice closes both popups, so neither menu pointer is used after this click.
    QTest::mouseClick(languages->entry(u"nl"_s), Qt::LeftButton);
    nav->finishAnimations();
    kvtest::drainEvents();
    EXPECT_EQ(kv::AppLocale::instance().code.value(), u"nl"_s);
    EXPECT_FALSE(button->isMenuOpen());
    ASSERT_NE(nav->topmost(), nullptr);
    EXPECT_EQ(nav->topmost()->name(), u"home"_s);                    // both popups closed
    // The expected text is looked up again here, after the switch, so a tooltip still holding the
    // English text would differ wherever the two languages do.
    EXPECT_EQ(button->toolTip(), kv::Strings::of(u"hdr.account"_s)); // followed the language
}

TEST_F(AccountMenuTest, SignOutEndsTheSession)
{
    AccountMenuButton* button = placeButton(std::nullopt);
    kv::AccountMenu* menu = openMenu(button);
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(api->loggedIn().value());
    QTest::mouseClick(menu->entry(u"logout"_s), Qt::LeftButton);
    // Waits for both, since the session's end and the end of its requests are separate conditions;
    // the count of logout requests below is then taken with nothing under way.
    ASSERT_TRUE(kvtest::runUntil([&] { return !api->loggedIn().value() && api->httpClient()->inFlight() == 0; }));
    EXPECT_FALSE(api->token().has_value());
    EXPECT_FALSE(api->user().has_value());
    EXPECT_EQ(service().requestsTo("/v1/auth/logout").size(), 1u);
    nav->finishAnimations();
    kvtest::drainEvents();
    EXPECT_FALSE(button->isMenuOpen());
}

TEST_F(AccountMenuTest, FeatureRowsShowWhileOfferedAndOpenForTheButtonsDossier)
{
    // The rows below capture these three by reference, so changing the flag between rounds changes
    // what the next menu offers.
    bool offered = true;
    std::vector<QString> opened;
    std::optional<kv::AccountMenuContext> openedFor;
    auto row = [&](const QString& name, const QString& key, std::function<bool()> when) {
        kv::AccountMenuRow r;
        r.name = name;
        r.labelKey = key;
        r.icon = u"sync"_s;
        // With no condition given, the row's own is left unset, and the menu is expected to show
        // such a row in both rounds.
        if (when)
            r.offered = [when = std::move(when)](const kv::AccountMenuContext&) { return when(); };
        // The name is captured by value because the parameter is a reference that ends with this
        // call; the two result variables live as long as the test.
        r.open = [&opened, &openedFor, name](QWidget* context, kv::ApiClient&, const kv::AccountMenuContext& where) {
            EXPECT_NE(context, nullptr);
            opened.push_back(name);
            openedFor = where;
        };
        return r;
    };
    // Registered out of order: the menu shows them by their order.
    kvtest::testRegistry().addAccountMenuRow(20, row(u"second"_s, u"hdr.account"_s, nullptr));
    kvtest::testRegistry().addAccountMenuRow(10, row(u"first"_s, u"app.language"_s, [&] { return offered; }));

    AccountMenuButton* button = placeButton(std::nullopt);
    kv::Company company;
    company.publicToken = u"c-1"_s;
    company.name = u"Atelier"_s;
    // The dossier is set without a fiscal year, and the last checks expect exactly this pair to
    // reach the row's action.
    button->setDossier(company, std::nullopt);

    struct Case {
        const char* what;
        bool offered;
        std::vector<QString> rows;
    };
    for (const Case& c :
         std::vector<Case>{{"offered", true, {u"first"_s, u"second"_s}}, {"withdrawn", false, {u"second"_s}}}) {
        SCOPED_TRACE(c.what);
        // Set before the menu opens, so that the rows are chosen with this round's answer.
        offered = c.offered;
        kv::AccountMenu* menu = openMenu(button);
        ASSERT_NE(menu, nullptr);
        std::vector<QString> shown;
        // The name filter leaves out the menu's own entries, such as language and logout. The
        // comparison below also checks the order, as findChildren lists the entries in child
        // order.
        for (kv::AccountMenuEntry* e : menu->findChildren<kv::AccountMenuEntry*>())
            if (e->objectName() == u"first" || e->objectName() == u"second")
                shown.push_back(e->objectName());
        EXPECT_EQ(shown, c.rows);
        if (c.offered) {
            EXPECT_EQ(menu->entry(u"first"_s)->text(), kv::Strings::of(u"app.language"_s));
        }
        // Choosing a row also closes the menu, which the next round needs for its click to open it
        // again. The row without a condition is clicked in both rounds, hence "second" twice in
        // the list below.
        QTest::mouseClick(menu->entry(u"second"_s), Qt::LeftButton);
        nav->finishAnimations();
        kvtest::drainEvents();
        EXPECT_FALSE(button->isMenuOpen());
    }
    EXPECT_EQ(opened, (std::vector<QString>{u"second"_s, u"second"_s}));
    ASSERT_TRUE(openedFor && openedFor->company);
    EXPECT_EQ(openedFor->company->publicToken, u"c-1"_s);
    EXPECT_FALSE(openedFor->fiscalYear.has_value());
}

// Goes through three stages on one button: no offline layer, a layer whose state changes while the
// menu is open, and the layer destroyed while the button lives on.
TEST_F(AccountMenuTest, TheOfflineLayersStatusShowsInTheHeaderAndAsTheAvatarsDot)
{
    AccountMenuButton* button = placeButton(std::nullopt);
    ASSERT_NE(button->avatar(), nullptr);
    EXPECT_FALSE(button->avatar()->showsSyncDot()) << "no offline layer in this run";
    kv::AccountMenu* menu = openMenu(button);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->statusLine(), nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    nav->finishAnimations();
    kvtest::drainEvents();

    // Made only after the first menu was closed, so the next click opens a menu with the layer
    // already set.
    std::unique_ptr<kv::OfflineHub> hub = makeHub();
    ASSERT_TRUE(hub);
    button->setOfflineHub(hub.get());
    const kv::Palette& pal = kv::Palette::current();
    ASSERT_TRUE(button->avatar()->showsSyncDot());
    EXPECT_EQ(button->avatar()->width(), 33) << "the dot reaches a pixel past the 32 circle";
    EXPECT_TRUE(button->rect().contains(button->avatar()->geometry())) << "the dot stays inside the button";
    menu = openMenu(button);
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->statusLine(), nullptr);
    EXPECT_TRUE(menu->statusLine()->isVisible());

    struct Case {
        const char* what;
        std::function<void()> act;
        QString text;
        QColor colour;
    };
    // The cases share one layer and build on each other, so their order counts: the first does
    // nothing and reads the starting state, the second cuts it off, and the third brings it back
    // from there.
    const Case cases[] = {
        {"online", [] {}, u"Online"_s, pal.success()},
        {"cut off", [&] { hub->engine().reportUnreachable(); }, u"Offline"_s, pal.warning()},
        {"back", [&] { hub->engine().reportReachable(); }, u"Online"_s, pal.success()},
    };
    // The menu stays open throughout, so the line and the dot must follow each change without
    // being rebuilt.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        kvtest::drainEvents();
        EXPECT_EQ(menu->statusLine()->shownText(), c.text);
        EXPECT_EQ(menu->statusLine()->shownColour(), c.colour);
        EXPECT_EQ(button->avatar()->syncDotColour(), c.colour);
    }

    // The layer goes away: the menu's line reads online, the avatar loses its dot.
    QTest::mouseClick(button, Qt::LeftButton);
    nav->finishAnimations();
    // The button was given a plain pointer to the layer and is still alive, so this checks that it
    // notices the layer's end: the dot goes and the width falls from 33 back to 32.
    hub.reset();
    kvtest::drainEvents();
    EXPECT_FALSE(button->avatar()->showsSyncDot());
    EXPECT_EQ(button->avatar()->width(), 32);
}

TEST_F(AccountMenuTest, PicturesOfTheOpenMenu)
{
    // When the variable is unset or empty no picture is written, but the menu is still opened in
    // both themes.
    const QString dir = qEnvironmentVariable("KV_SHOT_DIR");
    // Offline, so the header's status line and the avatar's dot show in their warning colour.
    std::unique_ptr<kv::OfflineHub> hub = makeHub();
    ASSERT_TRUE(hub);
    // Reported before any button exists, so each button has to take up the state it finds, not a
    // change it sees happen.
    hub->engine().reportUnreachable();
    for (const QString& theme : {u"papier"_s, u"minuit"_s}) {
        SCOPED_TRACE(theme.toStdString());
        useThemeOverCurrent(theme);
        kv::FirmRef firm;
        firm.publicToken = QString::fromStdString(seed().firmToken);
        firm.name = QString::fromStdString(seed().firmName);
        firm.role = u"admin"_s;
        AccountMenuButton* button = placeButton(firm);
        button->setOfflineHub(hub.get());
        ASSERT_NE(openMenu(button), nullptr);
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            // One file per theme, for example account_menu_papier.png, so the second round does
            // not overwrite the first.
            kvtest::savePicture(window->grab(), dir + u"/account_menu_"_s + theme + u".png"_s);
        }
        // Returns to the first route, so the next theme's page does not open on top of this
        // round's menu.
        nav->popToFirst();
        nav->finishAnimations();
        kvtest::drainEvents();
    }
}

} // namespace
