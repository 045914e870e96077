// The dossier list against the in-process test service, signed in as the accountant of two
// firms with 300 dossiers: search as you type, the grid/list switch, firm switching, keyboard
// selection, the dossier menu, opening a dossier (also from a kestravon:// link), and the
// layouts of cards and rows at the widths that matter.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyleHints>
#include <QTest>
#include <QToolButton>

#include "features/dossiers/logic/dossier_list_rules.h"
#include "features/dossiers/ui/companies_screen.h"
#include "features/dossiers/ui/company_card.h"
#include "features/dossiers/ui/company_collection.h"
#include "features/dossiers/ui/dossiers_feature.h"
#include "features/dossiers/ui/firm_bar.h"
#include "features/workspace/ui/company_screen.h"
#include "features/workspace/ui/workspace_feature.h"
#include "kit/controls/buttons.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/theme_quick_button.h"
#include "kit/dock/sheet_dock.h"
#include "kit/navigation/appearance_entry.h"
#include "kit/navigation/list_menu.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/tour_hooks.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/device_identity.h"
#include "security/signin_link_hub.h"
#include "services/api_client.h"
#include "services/client_access.h"
#include "session/session_keeper.h"
#include "shell/root_view.h"
#include "shell/session_parts.h"
#include "shell/shortcut_dispatcher.h"
#include "support/features.h"
#include "support/log_capture.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/run_task.h"
#include "support/save_picture.h"
#include "support/test_registry.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "theme/theme.h"
#include "util/app_preferences.h"
#include "util/preferences.h"
#include "util/preferences_sync.h"

using namespace Qt::StringLiterals;
using kv::CompaniesScreen;
using kv::Company;

namespace {

// The theme with the preferences in force otherwise (the shared useTheme starts from the defaults).
void useThemeKeepingPreferences(const QString& id)
{
    kv::AppPreferencesState state = kv::AppPreferences::instance().current();
    state.themeId = id;
    state.reduceMotion = true; // pictures and geometry without animations in between
    kv::applyTheme(*qApp, state, false);
}

QString shotDir() { return qEnvironmentVariable("KV_SHOT_DIR"); }

class CompaniesScreenTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        kv::AppLocale::instance().code.set(u"en"_s);
        kv::SignInLinkHub::instance().panelPending.set(std::nullopt);
        kv::AppPreferences::instance().init(&prefs);
        useThemeKeepingPreferences(u"papier"_s);
        // Opening a dossier shows the workspace the other feature registers.
        kvtest::registerFeatures();
        nav = kvtest::showNavigatorWindow(window, QSize(1400, 900));
        kv::FeatureRegistry::attach(window.get(), &kvtest::testRegistry());
    }
    void TearDown() override
    {
        window.reset();
        kvtest::drainEvents();
        kvtest::testRegistry().clear();
        // Signing in connected the preference synchronisation to this test's client, which goes now.
        kv::AppPreferences::instance().init(nullptr);
    }

    // A client signed in as `email` with a token only: the list asks the service who it is.
    void signIn(const std::string& email)
    {
        sessions.reset();
        api = std::make_unique<kv::ApiClient>(kv::ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity,
                                              tokenFor(email));
        sessions = std::make_unique<kv::SessionKeeper>(*api);
    }

    // The list follows the session the test's keeper makes, as the root view's list does.
    CompaniesScreen::Options listOptions()
    {
        CompaniesScreen::Options options;
        options.sessions = sessions.get();
        return options;
    }

    CompaniesScreen* openList(const std::string& email)
    {
        signIn(email);
        return openListForClient();
    }

    CompaniesScreen* openListForClient()
    {
        auto* screen = new CompaniesScreen(*api, listOptions());
        kv::DialogOptions home;
        home.name = u"home"_s;
        nav->open(kv::RouteKind::page, screen, home);
        nav->finishAnimations();
        // The user arrives before its time zone is asked for; the firm bar follows only after both,
        // so the wait is for the service to have answered everything the screen asked.
        EXPECT_TRUE(kvtest::runUntil([&] {
            return screen->loadState() != CompaniesScreen::LoadState::loading && api->user()
                   && api->httpClient()->inFlight() == 0;
        }));
        kvtest::drainEvents();
        return screen;
    }

    std::size_t listRequests() { return service().requestsTo("/v1/companies").size(); }

    // The dossiers of one seeded firm plus those without a firm, as the list shows them.
    std::size_t expectedFor(const CompaniesScreen* screen, const QString& firm)
    {
        std::size_t n = 0;
        for (const Company& c : screen->loaded())
            if (!c.firmPublicToken || *c.firmPublicToken == firm)
                ++n;
        return n;
    }

    kv::ListMenuPanel* openMenu() { return kvtest::topmostOf<kv::ListMenuPanel>(window.get(), nav); }

    kv::CompanyScreen* topWorkspace()
    {
        kv::Route* top = nav->topmost();
        return top ? qobject_cast<kv::CompanyScreen*>(top->content()) : nullptr;
    }

    void shoot(const QString& name)
    {
        if (shotDir().isEmpty())
            return;
        QDir().mkpath(shotDir());
        nav->finishAnimations();
        kvtest::drainEvents();
        kvtest::savePicture(window->grab(), shotDir() + u"/"_s + name + u".png"_s);
    }

    const kvts::SeedUser& accountant() const { return seed().listUser; }
    QString firmToken(int i) const { return QString::fromStdString(seed().listFirmTokens.at(size_t(i))); }

    kvtest::MemorySecretStore store;
    kv::Preferences prefs;
    kv::DeviceIdentity identity{store, prefs};
    std::unique_ptr<kv::ApiClient> api;
    // The signed-in user's session follows the client, as the root view's does.
    std::unique_ptr<kv::SessionKeeper> sessions;
    std::unique_ptr<QWidget> window;
    kv::Navigator* nav = nullptr;
};

TEST_F(CompaniesScreenTest, TheAccountantSeesTheActiveFirmsDossiersAndThoseWithoutAFirm)
{
    auto* screen = openList(accountant().email);
    ASSERT_EQ(screen->loadState(), CompaniesScreen::LoadState::done);
    ASSERT_EQ(screen->loaded().size(), 300u);
    ASSERT_EQ(api->user()->firms.size(), 2u);
    // No firm stored: the first firm is active.
    EXPECT_EQ(screen->activeFirm()->publicToken, firmToken(0));
    EXPECT_EQ(screen->visible().size(), expectedFor(screen, firmToken(0)));
    EXPECT_LT(screen->visible().size(), 300u);
    // The counter shows the returned total while the search is empty, though the firm filter hides some.
    EXPECT_EQ(screen->toolbar()->counter()->text(), u"300"_s);
    EXPECT_TRUE(screen->canManageFirm()); // administrator of the first firm
    EXPECT_TRUE(screen->toolbar()->leadButton()->isEnabled());
}

// A Belgian dossier's legal form is kept by the service in the words of whoever chose it ("SRL"):
// the list writes it in the reader's language, at once when the language changes.
TEST_F(CompaniesScreenTest, ALegalFormReadsInTheLanguageOfTheList)
{
    auto* screen = openList(seed().admin.email);
    ASSERT_EQ(screen->loadState(), CompaniesScreen::LoadState::done);
    kv::CompanyCollection* collection = screen->collection();
    int index = -1;
    for (int i = 0; i < collection->count() && index < 0; ++i)
        if (screen->visible().at(std::size_t(i)).name == u"Boulangerie Martin SRL"_s)
            index = i;
    ASSERT_GE(index, 0);
    const Company& shown = screen->visible().at(std::size_t(index));
    ASSERT_EQ(shown.legalForm, u"SRL"_s) << "the service's own label";
    ASSERT_EQ(shown.legalFormCode, u"610"_s);
    ASSERT_EQ(shown.countryPack, u"BE"_s);
    const auto details = [&] {
        auto* card = qobject_cast<kv::CompanyCard*>(collection->itemWidget(index));
        return card ? card->texts().details : QString();
    };
    kv::AppLocale::instance().code.set(u"nl"_s);
    kvtest::drainEvents();
    EXPECT_TRUE(details().startsWith(u"BV \u00B7 "_s)) << details().toStdString();
    kv::AppLocale::instance().code.set(u"de"_s);
    kvtest::drainEvents();
    EXPECT_TRUE(details().startsWith(u"GmbH \u00B7 "_s)) << details().toStdString();
    kv::AppLocale::instance().code.set(u"fr"_s);
    kvtest::drainEvents();
    EXPECT_TRUE(details().startsWith(u"SRL \u00B7 "_s)) << details().toStdString();
}

// The firm bar's theme button: its last row opens the appearance page through its feature.
TEST_F(CompaniesScreenTest, TheThemeButtonsMoreRowOpensTheAppearancePage)
{
    std::vector<QWidget*> asked;
    kvtest::testRegistry().provide(kv::AppearanceEntry{[&asked](QWidget* context) { asked.push_back(context); }});
    auto* screen = openList(seed().admin.email);
    auto* theme = screen->firmBar()->findChild<kv::ThemeQuickButton*>();
    ASSERT_TRUE(theme);
    theme->choose(u"_more"_s);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(screen->isAncestorOf(asked.front()));
}

TEST_F(CompaniesScreenTest, AUserOfOneFirmSeesEveryDossierAndNoSwitch)
{
    auto* screen = openList(seed().admin.email);
    ASSERT_EQ(api->user()->firms.size(), 1u);
    EXPECT_EQ(screen->visible().size(), screen->loaded().size());
    kv::FirmBar* bar = screen->firmBar();
    ASSERT_TRUE(bar->chip());
    EXPECT_FALSE(bar->chip()->isJoined()); // four rounded corners
    EXPECT_EQ(bar->switchButton(), nullptr);
}

// The feature that owns the transfers gives the header its button (outside demo): it counts
// the firm's requests that wait for an answer.
TEST_F(CompaniesScreenTest, TheTransfersButtonCountsTheRequestsThatWait)
{
    auto* screen = openList(seed().admin.email);
    const auto tip = [&] {
        for (QToolButton* b : screen->firmBar()->actionButtons())
            if (b->objectName() == u"transfers"_s)
                return b->toolTip();
        return QString();
    };
    const auto wanted = []() -> QString {
        return kv::Strings::of(u"tr.button"_s) + u" · "_s + kv::Strings::of(u"tr.status.pending"_s) + u" (2)"_s;
    };
    EXPECT_TRUE(kvtest::runUntil([&] { return tip() == wanted(); })) << tip().toStdString();
}

TEST_F(CompaniesScreenTest, SearchFiltersAsYouTypeWithoutAskingTheServiceAgain)
{
    auto* screen = openList(accountant().email);
    const std::size_t requests = listRequests();
    QLineEdit* search = screen->searchField();
    search->setFocus();
    // Each keystroke narrows the list at once: no debounce, no request.
    const struct {
        const char16_t* keys;
    } steps[] = {{u"p"}, {u"e"}, {u"e"}, {u"t"}};
    std::size_t before = screen->visible().size();
    QString typed;
    for (const auto& step : steps) {
        QTest::keyClicks(search, QString::fromUtf16(step.keys));
        typed += QString::fromUtf16(step.keys);
        EXPECT_EQ(screen->filterText(), typed);
        EXPECT_LE(screen->visible().size(), before);
        before = screen->visible().size();
    }
    ASSERT_GT(screen->visible().size(), 0u);
    for (const Company& c : screen->visible())
        EXPECT_TRUE(kv::dossiers::matchesSearch(c, u"peet"_s)) << c.name.toStdString();
    EXPECT_EQ(screen->toolbar()->counter()->text(), QString::number(screen->visible().size()) + u" / 300"_s);
    EXPECT_EQ(listRequests(), requests);

    // Upper case typed, lower-cased filter; a VAT number's digits and a code match too.
    const Company probe = screen->visible().front();
    search->clear();
    QTest::keyClicks(search, probe.code->toUpper());
    EXPECT_EQ(screen->filterText(), probe.code->toLower());
    EXPECT_TRUE(std::any_of(screen->visible().begin(), screen->visible().end(),
                            [&](const Company& c) { return c.publicToken == probe.publicToken; }));
    if (probe.vatNumber) {
        search->clear();
        QTest::keyClicks(search, probe.vatNumber->right(6));
        EXPECT_TRUE(std::any_of(screen->visible().begin(), screen->visible().end(),
                                [&](const Company& c) { return c.publicToken == probe.publicToken; }));
    }

    // Nothing matches: the empty text, and no keyboard moves.
    search->clear();
    QTest::keyClicks(search, u"zzzz-none"_s);
    EXPECT_TRUE(screen->visible().empty());
    EXPECT_TRUE(screen->emptyText()->isVisible());
    EXPECT_EQ(screen->emptyText()->text(), kv::Strings::of(u"companies.empty"_s));
    kv::ShortcutDispatcher& keys = kv::ShortcutDispatcher::instance();
    for (const QString& id : {u"next"_s, u"previous"_s, u"open"_s})
        EXPECT_FALSE(keys.isAvailable(id)) << id.toStdString();

    // The clear button empties the field and the filter.
    QAction* clear = search->findChild<QAction*>(u"clearSearch"_s);
    ASSERT_TRUE(clear);
    EXPECT_TRUE(clear->isVisible());
    clear->trigger();
    EXPECT_EQ(search->text(), QString());
    EXPECT_EQ(screen->filterText(), QString());
    EXPECT_FALSE(clear->isVisible());
    EXPECT_EQ(screen->visible().size(), expectedFor(screen, firmToken(0)));
}

TEST_F(CompaniesScreenTest, LayoutSwitchShowsRowsAndPersists)
{
    auto* screen = openList(accountant().email);
    kv::CompanyCollection* collection = screen->collection();
    EXPECT_EQ(collection->layoutShown(), kv::ListLayout::grid);
    ASSERT_TRUE(qobject_cast<kv::CompanyCard*>(collection->itemWidget(0)));
    // At 1400 wide the grid has four columns; only the cards in view exist.
    EXPECT_EQ(collection->columns(), kv::dossiers::gridColumnCount(collection->viewport()->width(), 14));
    EXPECT_LT(collection->builtCount(), int(screen->visible().size()));

    kv::LayoutToggle* toggle = screen->toolbar()->layoutToggle();
    QTest::mouseClick(toggle->segment(kv::ListLayout::list), Qt::LeftButton);
    kvtest::drainEvents();
    EXPECT_EQ(collection->layoutShown(), kv::ListLayout::list);
    EXPECT_TRUE(qobject_cast<kv::CompanyListRow*>(collection->itemWidget(0)));
    ASSERT_TRUE(prefs.value(u"kestravon.layout.companies"_s));
    EXPECT_EQ(prefs.value(u"kestravon.layout.companies"_s)->get<std::string>(), "list");

    // The next start reads it back.
    kv::AppPreferences::instance().init(&prefs);
    auto* again = new CompaniesScreen(*api, listOptions());
    nav->pushPage(again, u"again"_s);
    nav->finishAnimations();
    ASSERT_TRUE(kvtest::runUntil([&] { return again->loadState() == CompaniesScreen::LoadState::done; }));
    EXPECT_EQ(again->collection()->layoutShown(), kv::ListLayout::list);
    EXPECT_EQ(again->toolbar()->layoutToggle()->current(), kv::ListLayout::list);
}

TEST_F(CompaniesScreenTest, FirmSwitchFiltersAtOnceAndSurvivesARestart)
{
    auto* screen = openList(accountant().email);
    kv::FirmBar* bar = screen->firmBar();
    ASSERT_TRUE(bar->chip());
    EXPECT_TRUE(bar->chip()->isJoined()); // square right corners, the switch joined to them
    ASSERT_TRUE(bar->switchButton());
    const std::size_t requests = listRequests();

    QTest::mouseClick(bar->switchButton(), Qt::LeftButton);
    kv::ListMenuPanel* menu = openMenu();
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->entries().size(), 2u);
    EXPECT_TRUE(menu->entries()[0].checked);
    EXPECT_FALSE(menu->entries()[1].checked);
    EXPECT_EQ(menu->highlighted(), 0); // opens on the active firm
    EXPECT_EQ(menu->entries()[0].height, 48);
    menu->choose(firmToken(1));
    ASSERT_TRUE(kvtest::runUntil([&] { return screen->activeFirm()->publicToken == firmToken(1); }));

    EXPECT_EQ(screen->visible().size(), expectedFor(screen, firmToken(1)));
    for (const Company& c : screen->visible())
        EXPECT_TRUE(!c.firmPublicToken || *c.firmPublicToken == firmToken(1));
    EXPECT_EQ(listRequests(), requests); // in memory, no reload
    EXPECT_EQ(prefs.string(u"kestravon.firm"_s), firmToken(1));
    // An encoder of the second firm may not manage it: the firm integrations are not offered.
    EXPECT_FALSE(screen->canManageFirm());
    QStringList actions;
    for (QToolButton* b : screen->firmBar()->actionButtons())
        actions << b->objectName();
    EXPECT_EQ(actions, (QStringList{u"team"_s, u"transfers"_s, u"compliance"_s, u"fidu"_s}));

    // The next start reads the stored firm.
    auto* again = new CompaniesScreen(*api, listOptions());
    nav->pushPage(again, u"again"_s);
    nav->finishAnimations();
    ASSERT_TRUE(kvtest::runUntil([&] { return again->loadState() == CompaniesScreen::LoadState::done; }));
    EXPECT_EQ(again->activeFirm()->publicToken, firmToken(1));
    EXPECT_EQ(again->visible().size(), screen->visible().size());

    // A stored firm the user no longer belongs to: the first firm again.
    prefs.setString(u"kestravon.firm"_s, u"gone"_s);
    auto* third = new CompaniesScreen(*api, listOptions());
    nav->pushPage(third, u"third"_s);
    nav->finishAnimations();
    ASSERT_TRUE(kvtest::runUntil([&] { return third->loadState() == CompaniesScreen::LoadState::done; }));
    EXPECT_EQ(third->activeFirm()->publicToken, firmToken(0));
}

TEST_F(CompaniesScreenTest, KeyboardSelectionMovesOpensAndResetsWithTheFilter)
{
    auto* screen = openList(accountant().email);
    kv::ShortcutDispatcher& keys = kv::ShortcutDispatcher::instance();
    EXPECT_FALSE(keys.isAvailable(u"open"_s)); // nothing selected yet
    ASSERT_TRUE(keys.dispatch(u"previous"_s)); // from no selection: the first, not the last
    EXPECT_EQ(screen->selectedIndex(), 0);
    keys.dispatch(u"previous"_s);
    EXPECT_EQ(screen->selectedIndex(), 0);
    for (int i = 0; i < 9; ++i)
        keys.dispatch(u"next"_s);
    EXPECT_EQ(screen->selectedIndex(), 9);
    auto* card = qobject_cast<kv::CompanyCard*>(screen->collection()->itemWidget(9));
    ASSERT_TRUE(card); // scrolled into view and built
    EXPECT_TRUE(card->isSelected());

    // Any change of the search text drops the selection; "next" then selects the first.
    QTest::keyClicks(screen->searchField(), u"a"_s);
    EXPECT_EQ(screen->selectedIndex(), -1);
    EXPECT_FALSE(keys.isAvailable(u"open"_s));
    keys.dispatch(u"next"_s);
    EXPECT_EQ(screen->selectedIndex(), 0);

    // "open" opens the selected dossier's workspace.
    const QString token = screen->visible().front().publicToken;
    ASSERT_TRUE(keys.dispatch(u"open"_s));
    ASSERT_TRUE(kvtest::runUntil([&] { return topWorkspace() != nullptr; }));
    EXPECT_EQ(topWorkspace()->publicToken(), token);
    // The list under the workspace answers no keys.
    EXPECT_TRUE(nav->isCovered(screen));
}

TEST_F(CompaniesScreenTest, OpeningADossierPushesItsWorkspaceAndReloadsOnReturn)
{
    auto* screen = openList(accountant().email);
    auto* card = qobject_cast<kv::CompanyCard*>(screen->collection()->itemWidget(2));
    ASSERT_TRUE(card);
    const QString token = card->company().publicToken;
    const std::size_t requests = listRequests();
    QTest::mouseClick(card, Qt::LeftButton);
    ASSERT_TRUE(kvtest::runUntil([&] { return topWorkspace() != nullptr; }));
    nav->finishAnimations();
    EXPECT_EQ(topWorkspace()->publicToken(), token);
    EXPECT_EQ(topWorkspace()->company() ? topWorkspace()->company()->publicToken : token, token);

    nav->pop();
    nav->finishAnimations();
    ASSERT_TRUE(kvtest::runUntil([&] { return listRequests() == requests + 1; }));
    ASSERT_TRUE(kvtest::runUntil([&] { return screen->loadState() == CompaniesScreen::LoadState::done; }));
}

TEST_F(CompaniesScreenTest, TheDossierMenuFollowsTheDossierAndOpensAtATab)
{
    auto* screen = openList(accountant().email);
    // A dossier without VAT number offers no copy; one with a number copies it.
    const std::vector<Company> visible = screen->visible();
    const auto without = std::find_if(visible.begin(), visible.end(), [](const Company& c) { return !c.vatNumber; });
    const auto with =
        std::find_if(visible.begin(), visible.end(), [](const Company& c) { return c.vatNumber.has_value(); });
    ASSERT_NE(without, visible.end());
    ASSERT_NE(with, visible.end());

    const int index = int(without - visible.begin());
    screen->collection()->ensureShown(index);
    QWidget* card = screen->collection()->itemWidget(index);
    ASSERT_TRUE(card);
    QTest::mousePress(card, Qt::RightButton, {}, QPoint(40, 40));
    kv::ListMenuPanel* menu = openMenu();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->hasHeader());
    EXPECT_EQ(menu->values(), (QStringList{u"open"_s, u"documents"_s, u"bank"_s, u"vat"_s, u"obligations"_s,
                                           u"compliance"_s, u"event"_s, u"edit"_s}));
    nav->pop(); // dismissed: nothing happens
    nav->finishAnimations();
    kvtest::drainEvents();
    EXPECT_EQ(topWorkspace(), nullptr);

    QApplication::clipboard()->clear();
    auto copy = screen->showCompanyMenu(*with, window->mapToGlobal(QPoint(300, 300)));
    menu = openMenu();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->values().contains(u"copy_vat"_s));
    menu->choose(u"copy_vat"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return QApplication::clipboard()->text() == *with->vatNumber; }));
    EXPECT_EQ(topWorkspace(), nullptr);

    // "vat" opens the workspace at the VAT tab.
    auto vat = screen->showCompanyMenu(*with, window->mapToGlobal(QPoint(300, 300)));
    menu = openMenu();
    ASSERT_TRUE(menu);
    menu->choose(u"vat"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return topWorkspace() != nullptr; }));
    EXPECT_EQ(topWorkspace()->publicToken(), with->publicToken);
    EXPECT_EQ(topWorkspace()->tab(), u"vat"_s);
}

TEST_F(CompaniesScreenTest, TheDialogsReloadTheListOnlyWhenTheyAnswerTrue)
{
    // The firm's administrator: a firm to link leads to, and a short list to reload.
    auto* screen = openList(seed().admin.email);
    ASSERT_TRUE(screen->toolbar()->leadButton()->isEnabled());
    const struct {
        const char* button;
        std::optional<bool> answer; // none: dismissed
        int reloads;
    } cases[] = {
        {"newCompany", false, 0}, {"newCompany", std::nullopt, 0}, {"newCompany", true, 1},
        {"leadButton", false, 0}, {"leadButton", true, 1},
    };
    for (const auto& c : cases) {
        const std::size_t before = listRequests();
        auto* button = screen->findChild<QPushButton*>(QString::fromLatin1(c.button));
        ASSERT_TRUE(button) << c.button;
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(kvtest::runUntil([&] { return nav->topmost() && nav->topmost()->kind() == kv::RouteKind::dialog; }))
            << c.button;
        nav->finishAnimations();
        if (c.answer)
            nav->topmost()->close(QVariant(*c.answer));
        else
            nav->topmost()->close();
        nav->finishAnimations();
        ASSERT_TRUE(kvtest::runUntil([&] { return nav->topmost() && nav->topmost()->kind() == kv::RouteKind::page; }));
        if (c.reloads) {
            ASSERT_TRUE(kvtest::runUntil([&] { return listRequests() == before + 1; })) << c.button;
        }
        kvtest::runUntil([&] { return screen->loadState() == CompaniesScreen::LoadState::done; });
        kvtest::drainEvents();
        EXPECT_EQ(listRequests(), before + std::size_t(c.reloads)) << c.button;
    }
}

TEST_F(CompaniesScreenTest, ANewDossierAskedForDuringTheLoadWaitsForIt)
{
    signIn(accountant().email);
    // The answer is handed in by the test, so the load is pending for as long as it wants.
    CompaniesScreen::Options options = listOptions();
    options.loadOnStart = false;
    auto* screen = new CompaniesScreen(*api, options);
    nav->open(kv::RouteKind::page, screen);
    ASSERT_EQ(screen->loadState(), CompaniesScreen::LoadState::loading);
    auto first = screen->newCompany();
    kvtest::drainEvents();
    EXPECT_EQ(nav->topmost()->kind(), kv::RouteKind::page); // not before the answer
    screen->showLoaded({});
    ASSERT_TRUE(kvtest::runUntil([&] { return nav->topmost()->kind() == kv::RouteKind::dialog; }));
    nav->topmost()->close(QVariant(false));
    nav->finishAnimations();
    ASSERT_TRUE(kvtest::runUntil([&] { return nav->topmost()->kind() == kv::RouteKind::page; }));

    // A reload while it waits: the dialog follows the load that replaced the awaited one.
    screen->reload();
    auto second = screen->newCompany();
    screen->reload();
    ASSERT_TRUE(kvtest::runUntil([&] { return nav->topmost()->kind() == kv::RouteKind::dialog; }));
    EXPECT_EQ(screen->loadState(), CompaniesScreen::LoadState::done);
    EXPECT_EQ(screen->loaded().size(), 300u);
}

TEST_F(CompaniesScreenTest, APanelActionWithoutAFirmIsConsumedAndNotReplayed)
{
    // The company user of one dossier belongs to no firm.
    auto* screen = openList(seed().totpUser.email);
    ASSERT_FALSE(screen->activeFirm());
    EXPECT_FALSE(screen->toolbar()->leadButton()->isEnabled());
    EXPECT_EQ(screen->firmBar()->chip(), nullptr);
    const int depth = nav->depth();
    sessions->current()->links().companiesAction.set(u"new-dossier"_s);
    kvtest::drainEvents();
    EXPECT_EQ(sessions->current()->links().companiesAction.value(), std::nullopt);
    EXPECT_EQ(nav->depth(), depth);
    EXPECT_FALSE(kv::ShortcutDispatcher::instance().isAvailable(u"create"_s));
}

TEST_F(CompaniesScreenTest, APanelActionSetBeforeTheListExistsRunsAfterItsFirstFrame)
{
    signIn(accountant().email);
    // Signed in as the application does it: the client already knows its user.
    bool known = false;
    auto me = [&]() -> QCoro::Task<void> {
        co_await api->me();
        known = true;
    };
    auto task = me();
    ASSERT_TRUE(kvtest::runUntil([&] { return known; }));
    sessions->current()->links().companiesAction.set(u"prospect"_s);
    auto* screen = new CompaniesScreen(*api, listOptions());
    nav->open(kv::RouteKind::page, screen);
    ASSERT_TRUE(kvtest::runUntil([&] { return nav->topmost() && nav->topmost()->kind() != kv::RouteKind::page; }));
    EXPECT_EQ(sessions->current()->links().companiesAction.value(), std::nullopt);
    EXPECT_EQ(service().requestsTo("/v1/auth/me").size(), 1u); // the list did not ask again
}

TEST_F(CompaniesScreenTest, AFailedLoadOffersARetry)
{
    service().forceAnswer("/v1/companies", {.status = 500, .code = "boom"}, 1);
    auto* screen = openList(accountant().email);
    ASSERT_EQ(screen->loadState(), CompaniesScreen::LoadState::failed);
    ASSERT_TRUE(screen->failure());
    EXPECT_TRUE(screen->failure()->isVisible());
    EXPECT_TRUE(screen->toolbar()->searchField()->isEnabled()); // the toolbar stays usable
    ASSERT_TRUE(screen->failure()->retryButton());
    QTest::mouseClick(screen->failure()->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(kvtest::runUntil([&] { return screen->loadState() == CompaniesScreen::LoadState::done; }));
    EXPECT_EQ(screen->loaded().size(), 300u);
}

// An answer the records cannot read is ours to mend, not the user's to decode: the French
// screen shows the generic failure in French with its retry, and the detail goes to the log.
TEST_F(CompaniesScreenTest, AnAnswerThatCannotBeReadShowsTheGenericFailureAndLogsTheDetail)
{
    kv::AppLocale::instance().code.set(u"fr"_s);
    const struct {
        const char* what;
        kvts::Json body;
        QString detail;
    } cases[] = {
        {"an object where the list belongs", kvts::Json{{"data", kvts::Json::array()}},
         u"dossier answer is not a list"_s},
        {"a list of numbers", kvts::Json::array({5}), u"dossier answer holds an element that is not an object"_s},
    };
    signIn(accountant().email);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        service().forceAnswer("/v1/companies", {.status = 200, .body = c.body}, 1);
        kvtest::LogCapture log;
        auto* screen = openListForClient();
        ASSERT_EQ(screen->loadState(), CompaniesScreen::LoadState::failed);
        ASSERT_TRUE(screen->failure());
        EXPECT_EQ(screen->failure()->message(), kv::Strings::in(u"fr"_s, u"error.generic"_s));
        EXPECT_TRUE(screen->failure()->retryButton());
        EXPECT_TRUE(log.contains(c.detail)) << log.all().join(u'\n').toStdString();
    }
}

TEST_F(CompaniesScreenTest, ADossierLinkOpensItsWorkspaceThroughTheRootView)
{
    // Only the dossier list and the workspace: the root view shows nothing else here.
    kv::FeatureRegistry& screens = kvtest::testRegistry();
    screens.clear();
    kv::registerDossiersFeature(screens);
    kv::registerWorkspaceFeature(screens);
    signIn(accountant().email);
    kv::ApiClientTestAccess::setLoggedIn(*api, true);
    window.reset();
    sessions.reset(); // the root view keeps the session from here on
    auto root = std::make_unique<kv::RootView>(*api, kvtest::testRegistry());
    root->resize(1400, 900);
    root->show();
    ASSERT_TRUE(kvtest::runUntil([&] { return kv::SignInLinkHub::instance().gateOpen.value(); }));
    auto* list = qobject_cast<CompaniesScreen*>(root->homeScreen());
    ASSERT_TRUE(list);

    const std::string dossier = seed().listDossiers.at(42);
    kv::SignInLinkHub::instance().accept(QString::fromStdString("kestravon://open/company/" + dossier + "?tab=bank"));
    kv::CompanyScreen* workspace = nullptr;
    ASSERT_TRUE(kvtest::runUntil([&] {
        kv::Route* top = root->navigator()->topmost();
        workspace = top ? qobject_cast<kv::CompanyScreen*>(top->content()) : nullptr;
        return workspace != nullptr;
    }));
    EXPECT_EQ(workspace->publicToken(), QString::fromStdString(dossier));
    EXPECT_EQ(workspace->tab(), u"bank"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return workspace->company().has_value(); }));
    EXPECT_EQ(workspace->company()->publicToken, QString::fromStdString(dossier));
    EXPECT_EQ(kv::SignInLinkHub::instance().panelPending.value(), std::nullopt);
    root.reset();
    kvtest::drainEvents();
    kv::SignInLinkHub::instance().gateOpen.set(false);
}

// The tour opens the first dossier and goes on inside it: the opening is done once the
// workspace is there, not once it closes again.
TEST_F(CompaniesScreenTest, TheToursOpeningOfTheFirstDossierEndsWhileItStaysOpen)
{
    auto* screen = openList(accountant().email);
    kv::TourHooks* hooks = kv::TourHooks::of(screen);
    ASSERT_TRUE(hooks->openFirstCompany.isSet());
    const auto opened = kvtest::run(hooks->openFirstCompany.run());
    ASSERT_TRUE(opened.done);
    ASSERT_TRUE(kvtest::runUntil([&] { return topWorkspace() != nullptr; }));
    window.reset();
    kvtest::drainEvents();
}

TEST_F(CompaniesScreenTest, TheSheetDockOpensDossiersThroughTheListWhileItExists)
{
    auto* screen = openList(accountant().email);
    ASSERT_NE(sessions->current(), nullptr);
    kv::SheetDock& dock = kv::sessionDock(*sessions->current());
    ASSERT_TRUE(dock.hasOnOpenCompany());
    const QString token = QString::fromStdString(seed().listDossiers.at(7));
    dock.openCompany(token);
    ASSERT_TRUE(kvtest::runUntil([&] { return topWorkspace() != nullptr; }));
    EXPECT_EQ(topWorkspace()->publicToken(), token);
    (void)screen;
    window.reset();
    kvtest::drainEvents();
    EXPECT_FALSE(dock.hasOnOpenCompany()); // removed with the list that set it
}

// ---- cards, rows and the grid --------------------------------------------------------------

Company dossier(const char* name, std::optional<QString> form, std::optional<QString> vat,
                QString regime = u"quarterly"_s)
{
    Company c;
    c.publicToken = u"t-"_s + QString::fromUtf8(name);
    c.name = QString::fromUtf8(name);
    c.legalForm = std::move(form);
    c.vatNumber = std::move(vat);
    c.vatRegime = std::move(regime);
    return c;
}

class CompanyCardLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        kv::AppLocale::instance().code.set(u"fr"_s);
        useThemeKeepingPreferences(u"papier"_s);
    }
};

TEST_F(CompanyCardLayout, GridColumnsFollowTheAvailableWidth)
{
    QWidget window;
    auto* collection = new kv::CompanyCollection(&window);
    std::vector<Company> two{dossier("A", {}, {}), dossier("B", {}, {})};
    collection->setContent(two, kv::ListLayout::grid, u"k"_s);
    window.show();
    const struct {
        int width, columns;
    } cases[] = {{250, 1}, {613, 1}, {614, 2}, {942, 3}, {1400, 4}};
    for (const auto& c : cases) {
        collection->setGeometry(0, 0, c.width, 400);
        kvtest::drainEvents();
        ASSERT_EQ(collection->viewport()->width(), c.width);
        EXPECT_EQ(collection->columns(), c.columns) << c.width;
        // The second card sits in the first row exactly when two columns fit.
        QWidget* second = collection->itemWidget(1);
        ASSERT_TRUE(second);
        EXPECT_EQ(second->y() == collection->itemWidget(0)->y(), c.columns >= 2) << c.width;
    }
    const double h = collection->cardHeight();
    EXPECT_EQ(h, std::ceil(h));
    EXPECT_EQ(collection->itemWidget(0)->height(), int(h));
}

TEST_F(CompanyCardLayout, CardParts)
{
    QWidget window;
    window.resize(400, 300);
    auto* bare = new kv::CompanyCard(dossier("Boulangerie sans numéro", {}, {}), {}, false, &window);
    bare->setGeometry(0, 0, 320, int(kv::companyCardHeight()));
    EXPECT_EQ(bare->texts().details, QString());
    EXPECT_EQ(bare->texts().tooltip, u"Boulangerie sans numéro"_s); // the name alone
    EXPECT_EQ(bare->texts().entries, kv::Strings::of(u"companies.entries_count"_s, {{u"n"_s, u"0"_s}}));
    // The details line keeps its place even when empty.
    EXPECT_GT(bare->parts().details.height(), 0);

    auto* full = new kv::CompanyCard(dossier("Atelier", u"SRL"_s, u"BE0123456749"_s, u"monthly"_s), {}, false, &window);
    full->setGeometry(0, 0, 320, int(kv::companyCardHeight()));
    EXPECT_EQ(full->texts().tooltip, u"Atelier\nSRL \u00B7 BE0123456749"_s);
    EXPECT_EQ(full->texts().badge, kv::Strings::of(u"companies.vat_prefix"_s) + u" Mensuel"_s);
    const auto p = full->parts();
    EXPECT_LE(p.badge.width(), int(p.footer.width() * 0.62));
    EXPECT_EQ(p.badge.right(), p.footer.right());
    EXPECT_LE(p.entries.right() + 12, p.badge.left());
    EXPECT_LE(p.footer.bottom(), full->height() - 16);
    EXPECT_GE(p.footer.top(), p.details.bottom() + 12);

    // An untranslated regime shows its code; a long one is cut at 62 % of the footer.
    auto* odd =
        new kv::CompanyCard(dossier("Odd", {}, {}, u"régime_spécial_très_long_qui_ne_tient_pas"_s), {}, false, &window);
    odd->setGeometry(0, 0, 320, int(kv::companyCardHeight()));
    EXPECT_EQ(odd->texts().badge,
              kv::Strings::of(u"companies.vat_prefix"_s) + u" régime_spécial_très_long_qui_ne_tient_pas"_s);
    EXPECT_EQ(odd->parts().badge.width(), int(odd->parts().footer.width() * 0.62));
}

TEST_F(CompanyCardLayout, RowShowsTheEntriesBlockFromNineHundred)
{
    const struct {
        int window;
        bool entries;
    } cases[] = {{900, true}, {899, false}, {1400, true}};
    for (const auto& c : cases) {
        QWidget window;
        window.resize(c.window, 200);
        auto* row = new kv::CompanyListRow(dossier("Atelier", u"SRL"_s, {}), {}, false, &window);
        row->setGeometry(0, 0, c.window - 40, kv::companyRowHeight());
        EXPECT_EQ(row->showsEntries(), c.entries) << c.window;
        EXPECT_EQ(!row->parts().entries.isEmpty(), c.entries) << c.window;
        EXPECT_FALSE(row->parts().details.isEmpty()); // "SRL"
    }
    QWidget window;
    window.resize(1000, 200);
    auto* bare = new kv::CompanyListRow(dossier("Seul", {}, {}), {}, false, &window);
    bare->setGeometry(0, 0, 960, kv::companyRowHeight());
    EXPECT_TRUE(bare->parts().details.isEmpty()); // no details line at all
}

TEST_F(CompanyCardLayout, SelectionMarksTheCardAndTintsTheRow)
{
    QWidget window;
    window.resize(1000, 300);
    bool tapped = false;
    auto* card = new kv::CompanyCard(
        dossier("A", {}, {}), [&] { tapped = true; }, false, &window);
    card->setGeometry(0, 0, 320, int(kv::companyCardHeight()));
    auto* row = new kv::CompanyListRow(dossier("B", {}, {}), {}, false, &window);
    row->setGeometry(0, 200, 900, kv::companyRowHeight());
    window.show();
    card->setSelected(true);
    row->setSelected(true);
    EXPECT_TRUE(card->isSelected());
    EXPECT_EQ(row->tint(), 1.0); // reduced motion: at once
    QTest::mouseClick(card, Qt::LeftButton);
    EXPECT_TRUE(tapped);
}

// ---- pictures ----------------------------------------------------------------------------

TEST_F(CompaniesScreenTest, Shots)
{
    if (shotDir().isEmpty())
        GTEST_SKIP() << "set KV_SHOT_DIR to write the pictures";
    auto* screen = openList(accountant().email);
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useThemeKeepingPreferences(theme);
        kv::AppPreferences::instance().setCompaniesLayout(kv::ListLayout::grid);
        screen->collection()->verticalScrollBar()->setValue(0);
        shoot(u"companies-grid-"_s + theme);
        kv::AppPreferences::instance().setCompaniesLayout(kv::ListLayout::list);
        shoot(u"companies-list-"_s + theme);
    }
    useThemeKeepingPreferences(u"papier"_s);
    kv::AppPreferences::instance().setCompaniesLayout(kv::ListLayout::grid);
    kv::ShortcutDispatcher::instance().dispatch(u"next"_s);
    kv::ShortcutDispatcher::instance().dispatch(u"next"_s);
    QTest::keyClicks(screen->searchField(), u"ma"_s);
    kv::ShortcutDispatcher::instance().dispatch(u"next"_s);
    shoot(u"companies-search-papier"_s);
    auto menu = screen->showCompanyMenu(screen->visible().front(), window->mapToGlobal(QPoint(420, 330)));
    openMenu();
    shoot(u"companies-menu-papier"_s);
    nav->pop();
    QTest::mouseClick(screen->firmBar()->switchButton(), Qt::LeftButton);
    openMenu();
    shoot(u"companies-firms-papier"_s);
    nav->pop();
    window->resize(1024, 700);
    kvtest::drainEvents();
    shoot(u"companies-narrow-papier"_s);
}

} // namespace

// A click opens the dossier; a press held past the platform's hold interval asks for its menu
// instead (and its release opens nothing); a secondary click asks for the menu at once.
TEST_F(CompanyCardLayout, AHeldPressOpensTheMenuInsteadOfTheDossier)
{
    // The platform's interval (most of a second) shortened: the test waits for the hold itself,
    // not for the platform's idea of how long one lasts. Clicks send press and release without
    // an event in between, so no hold timer can fire inside a click.
    QStyleHints* hints = QGuiApplication::styleHints();
    const int platformHold = hints->mousePressAndHoldInterval();
    hints->setMousePressAndHoldInterval(40);
    const auto restore = qScopeGuard([&] { hints->setMousePressAndHoldInterval(platformHold); });

    int taps = 0;
    QList<QPoint> menus;
    kv::CompanyCard card(
        dossier("Boulangerie Martin", u"SRL"_s, u"BE0123456789"_s), [&] { ++taps; }, false);
    card.setOnMenu([&](QPoint at) { menus << at; });
    card.resize(320, int(kv::companyCardHeight()));
    card.show();
    kvtest::drainEvents();

    QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(taps, 1);
    EXPECT_TRUE(menus.isEmpty());

    QTest::mousePress(&card, Qt::LeftButton, {}, QPoint(40, 40));
    ASSERT_TRUE(kvtest::runUntil([&] { return !menus.isEmpty(); }));
    EXPECT_EQ(menus.first(), card.mapToGlobal(QPoint(40, 40)));
    QTest::mouseRelease(&card, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(taps, 1);

    QTest::mouseClick(&card, Qt::RightButton, {}, QPoint(40, 40));
    EXPECT_EQ(menus.size(), 2);
    EXPECT_EQ(taps, 1);
}
