// The company workspace against the in-process test service: loading and the sidebar's order,
// tab changes from the sidebar and the keys, the refresh key, tabs the sidebar does not list,
// the failure and no-fiscal-year pages, an overtaken load, the former-firm limits, the
// synchronisation messages and the dock's minimise key; plus the headless rules the bar uses.
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include "features/messenger/logic/messenger_events.h"
#include "features/workspace/logic/sibling_activation_entry.h"
#include "features/workspace/logic/workspace_events.h"
#include "features/workspace/logic/workspace_rules.h"
#include "features/workspace/ui/company_screen.h"
#include "features/workspace/ui/fiscal_year_selector.h"
#include "features/workspace/ui/workspace_bar.h"
#include "features/workspace/ui/workspace_feature.h"
#include "features/workspace/ui/workspace_views.h"
#include "kit/controls/buttons.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/small_controls.h"
#include "kit/dock/sheet_dock.h"
#include "kit/icons/icon.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/sidebar.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/device_identity.h"
#include "security/screen_tracker.h"
#include "services/api_client.h"
#include "session/session_keeper.h"
#include "shell/session_parts.h"
#include "shell/shortcut_dispatcher.h"
#include "support/features.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/run_task.h"
#include "support/screen_theme.h"
#include "support/test_registry.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "theme/theme.h"
#include "util/async.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using kv::CompanyScreen;
namespace ws = kv::workspace;

namespace {

// Cuts the prefix off by its length without checking that it is there, so a row key built in
// another way would show up as a shortened, unexpected name in the compared list.
std::vector<QString> keysOf(const QList<kv::SidebarItem>& items)
{
    std::vector<QString> tabs;
    for (const kv::SidebarItem& item : items)
        tabs.push_back(item.key.mid(QStringLiteral("company.tab.").size()));
    return tabs;
}

// The code doubles as the calendar year: "2024" gives a year from 2024-01-01 to 2024-12-31. Pass a
// four-digit year, or the dates are not valid.
kv::Json fiscalYearJson(std::int64_t id, const char* code, bool closed)
{
    const std::string year = code;
    return kv::Json{{"id", id},
                    {"code", code},
                    {"starts_on", year + "-01-01"},
                    {"ends_on", year + "-12-31"},
                    {"is_closed", closed}};
}

// Runs the real screen in a navigator window against the test service. A test first prepares the
// service's data or forced answers, then opens a workspace, which waits for its requests to end,
// then looks at the screen's state and closes it with closeTop() before the next case. The dossier
// list stays at the bottom of the navigator throughout.
class CompanyScreenTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        // Labels, messages and dates are compared as text, so the language is set before anything
        // is built.
        kv::AppLocale::instance().code.set(u"en"_s);
        useTheme(u"papier"_s);
        // The keeper is built on the client, so it is dropped before the client is replaced and
        // made again right after it.
        sessions.reset();
        api = std::make_unique<kv::ApiClient>(kv::ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity,
                                              adminToken());
        sessions = std::make_unique<kv::SessionKeeper>(*api);
        nav = kvtest::showNavigatorWindow(window, QSize(1400, 900));
        kvtest::registerTabsOnly();
        // The registry is attached to the window, so the window must exist by now. It is shared
        // between tests, which is why those that change it register the tabs anew or clear it.
        kv::FeatureRegistry::attach(window.get(), &kvtest::testRegistry());
        // The dossier list stands below every workspace, as in the application.
        auto* list = new QWidget;
        list->setObjectName(u"dossierList"_s);
        // With this page open the navigator has depth 1, the value the tests expect once a
        // workspace has closed. It also gives the workspace's bar something to go back to.
        nav->open(kv::RouteKind::page, list, {});
        nav->finishAnimations();
        kv::ShortcutDispatcher::instance().install();
    }
    // The window goes first, while the session and the client are still alive, because members are
    // destroyed only after this method. Draining then lets the events left by its destruction run
    // before the dispatcher is uninstalled.
    void TearDown() override
    {
        window.reset();
        kvtest::drainEvents();
        kv::ShortcutDispatcher::instance().uninstall();
    }

    QString token(std::size_t index) const { return QString::fromStdString(seed().dossiers.at(index).publicToken); }
    // The first Belgian and the French dossier of the seed.
    QString belgian() const { return token(0); }
    // An empty text means that the seed holds no French dossier; callers do not check for it, so
    // the seed must keep one.
    QString french() const
    {
        for (const auto& d : seed().dossiers)
            if (d.countryPack == "FR")
                return QString::fromStdString(d.publicToken);
        return {};
    }
    // Includes the version prefix, as the service matches forced answers and counts requests by
    // this full path.
    std::string companyPath(const QString& t) const { return "/v1/companies/" + t.toStdString(); }

    // Changes the service's data, not the screen, so call it before open() for the load to see the
    // link. Nothing here undoes it within a test: cases that need an unlinked dossier must come
    // before those that link it.
    void linkToSibling(const QString& t) { service().data().setDossierSource(t.toStdString(), "brevalund"); }

    // Waits until nothing is in flight any more: the load, the mandate check, the former-firm
    // check and the logo table have all answered.
    void settle(CompanyScreen* screen)
    {
        // Leaving the loading page is not enough, because other checks may still be running or may
        // start from the answer to the load. Each round waits for an idle client and then drains
        // events, which lets handlers run and send follow-up requests for the next round to catch.
        kvtest::runUntil([&] { return screen->page() != CompanyScreen::Page::loading; });
        for (int i = 0; i < 3; ++i) {
            kvtest::runUntil([&] { return api->httpClient()->inFlight() == 0; });
            kvtest::drainEvents();
        }
        nav->finishAnimations();
    }

    // With wait set to false the screen is returned while its load may still be running, for tests
    // that look at the state before the answer. The pointer is good only until the page is popped;
    // tests that watch it disappear hold it in a QPointer.
    CompanyScreen* open(const QString& t, std::optional<QString> tab = std::nullopt, bool wait = true)
    {
        auto* screen =
            new CompanyScreen(*api, kvtest::testRegistry(), sessions->current(), nullptr, kv::DossierToken{t}, tab);
        nav->open(kv::RouteKind::page, screen, {});
        nav->finishAnimations();
        if (wait)
            settle(screen);
        return screen;
    }

    // Pops the topmost route and waits until its content is gone.
    void closeTop()
    {
        // Taken before the pop, since the topmost route is another one afterwards. The QPointer
        // turns null when the widget is destroyed, and waiting for that means the work done on
        // closing is finished before the caller goes on.
        QPointer<QWidget> content(nav->topmost() ? nav->topmost()->content() : nullptr);
        nav->pop();
        nav->finishAnimations();
        kvtest::runUntil([&] { return content.isNull(); });
    }

    // A key press as the user makes it: to the focus widget, else to the window.
    void press(int key, Qt::KeyboardModifiers mods)
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        QTest::keyClick(target, Qt::Key(key), mods);
        // Drained here so that callers can check the result of the key on their next line.
        kvtest::drainEvents();
    }

    // Translates the sidebar's row back into a tab id through the screen's order. No selection
    // (-1) and a row beyond the list both give nothing, so a sidebar out of step with the order
    // fails the comparison instead of reading outside the vector.
    std::optional<QString> selectedTab(CompanyScreen* screen)
    {
        const int row = screen->sidebar()->selectedIndex();
        const auto order = screen->order();
        if (row < 0 || row >= int(order.size()))
            return std::nullopt;
        return order[std::size_t(row)];
    }

    // Does nothing without a picture folder, so tests may call it at any point without a condition
    // of their own.
    void shoot(const QString& name)
    {
        if (shotDir().isEmpty())
            return;
        QDir().mkpath(shotDir());
        nav->finishAnimations();
        kvtest::drainEvents();
        kvtest::savePicture(window->grab(), shotDir() + u"/workspace-"_s + name + u".png"_s);
    }

    kvtest::MemorySecretStore store;
    kv::Preferences prefs;
    // Built from the two members above it. Members are initialised in the order they are declared,
    // so this one has to stay below them.
    kv::DeviceIdentity identity{store, prefs};
    std::unique_ptr<kv::ApiClient> api;
    // The signed-in user's session follows the client, as the root view's does.
    std::unique_ptr<kv::SessionKeeper> sessions;
    std::unique_ptr<QWidget> window;
    // Not owned here, and not to be used once TearDown has destroyed the window.
    kv::Navigator* nav = nullptr;
};

// ---- loading and the sidebar -------------------------------------------------------------

struct OrderCase {
    const char* name;
    bool french;
    bool linked;
    bool demo;
    std::vector<QString> order;
};

// The expected lists are complete, so a tab registered anew or given another order has to be
// entered in each case that shows it. The four cases share one service and one session.
TEST_F(CompanyScreenTest, OpensOnTheDashboardWithTheSidebarInItsOrder)
{
    const OrderCase cases[] = {
        {"belgian",
         false,
         false,
         false,
         {u"dashboard"_s,       u"compliance"_s,    u"entries"_s,     u"documents"_s,    u"bank"_s,
          u"invoice"_s,         u"misc"_s,          u"journals"_s,    u"fixed_assets"_s, u"balance"_s,
          u"annual_accounts"_s, u"vat"_s,           u"obligations"_s, u"cabinet"_s,      u"data_security"_s,
          u"exports"_s,         u"third_parties"_s, u"graph"_s,       u"quality"_s,      u"history"_s,
          u"integrations"_s,    u"peppol"_s,        u"settings"_s,    u"audit"_s}},
        {"french", true, false, false, {u"dashboard"_s,
                                        u"compliance"_s,
                                        u"entries"_s,
                                        u"documents"_s,
                                        u"bank"_s,
                                        u"invoice"_s,
                                        u"misc"_s,
                                        u"journals"_s,
                                        u"fixed_assets"_s,
                                        u"balance"_s,
                                        u"annual_accounts"_s,
                                        u"vat"_s,
                                        u"exports"_s,
                                        u"third_parties"_s,
                                        u"graph"_s,
                                        u"quality"_s,
                                        u"history"_s,
                                        u"integrations"_s,
                                        u"peppol"_s,
                                        u"settings"_s,
                                        u"audit"_s}},
        // Linked to the sibling product: its rows, and the drafts row once the mandate is read.
        {"belgian linked", false, true, false, {u"dashboard"_s, u"messenger"_s,     u"cloud"_s,    u"compliance"_s,
                                                u"entries"_s,   u"documents"_s,     u"drafts"_s,   u"bank"_s,
                                                u"invoice"_s,   u"misc"_s,          u"journals"_s, u"fixed_assets"_s,
                                                u"inventory"_s, u"payroll"_s,       u"balance"_s,  u"annual_accounts"_s,
                                                u"vat"_s,       u"obligations"_s,   u"cabinet"_s,  u"data_security"_s,
                                                u"exports"_s,   u"third_parties"_s, u"graph"_s,    u"quality"_s,
                                                u"history"_s,   u"integrations"_s,  u"peppol"_s,   u"settings"_s,
                                                u"audit"_s}},
        // A demo hides audit and every sibling-product row, even for a linked dossier.
        {"belgian linked demo",
         false,
         true,
         true,
         {u"dashboard"_s,       u"compliance"_s,    u"entries"_s,     u"documents"_s,    u"bank"_s,
          u"invoice"_s,         u"misc"_s,          u"journals"_s,    u"fixed_assets"_s, u"balance"_s,
          u"annual_accounts"_s, u"vat"_s,           u"obligations"_s, u"cabinet"_s,      u"data_security"_s,
          u"exports"_s,         u"third_parties"_s, u"graph"_s,       u"quality"_s,      u"history"_s,
          u"integrations"_s,    u"peppol"_s,        u"settings"_s}},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString t = c.french ? french() : belgian();
        if (c.linked)
            linkToSibling(t);
        // Set in every case, false included, because the session lives on from one case to the
        // next. It has to happen before open(), so that the load already sees the mode.
        sessions->current()->demo().active.set(c.demo);
        auto* screen = open(t);
        ASSERT_EQ(screen->page(), CompanyScreen::Page::workspace);
        EXPECT_EQ(screen->tab(), u"dashboard"_s);
        EXPECT_EQ(keysOf(screen->sidebarItems()), c.order);
        EXPECT_EQ(screen->sidebar()->selectedIndex(), 0);
        // The year the views work in is the open one (the seed keeps a closed year before it).
        ASSERT_TRUE(screen->fiscalYear());
        EXPECT_FALSE(screen->fiscalYear()->isClosed);
        // The generation is 0 because nothing has refreshed the view yet; a reload during opening
        // would show here as a higher number.
        EXPECT_EQ(screen->currentViewIdentity(), u"dashboard-0-"_s + QString::number(screen->fiscalYear()->id));
        EXPECT_EQ(screen->currentView()->objectName(), u"view:dashboard"_s);
        EXPECT_EQ(screen->bar()->nameText(), screen->company()->name);
        closeTop();
    }
}

TEST_F(CompanyScreenTest, SidebarRowsCarryLabelsAndCtrlKeyCaps)
{
    auto* screen = open(belgian());
    const auto& items = screen->sidebarItems();
    ASSERT_FALSE(items.isEmpty());
    EXPECT_EQ(items.front().key, u"company.tab.dashboard"_s);
    EXPECT_EQ(items.front().label, kv::Strings::of(u"nav.dashboard"_s));
    // The tab's digit key appears as a caption with Ctrl in front: digit 1 becomes "Ctrl+1".
    EXPECT_EQ(items.front().shortcut, u"Ctrl+1"_s);
    for (const kv::SidebarItem& item : items) {
        // U+2318 is the sign of the Command key, which must not appear in captions that speak of
        // Ctrl.
        EXPECT_FALSE(item.shortcut.contains(QChar(0x2318))) << item.key.toStdString();
        EXPECT_FALSE(item.icon.isNull()) << item.key.toStdString();
        // A label equal to its key would mean that the row shows the name of a text instead of the
        // text.
        EXPECT_NE(item.label, item.key) << item.key.toStdString();
    }
    // Compliance (24) has no navigation key.
    const auto compliance = std::find_if(items.begin(), items.end(),
                                         [](const kv::SidebarItem& i) { return i.key == u"company.tab.compliance"_s; });
    ASSERT_NE(compliance, items.end());
    EXPECT_TRUE(compliance->shortcut.isEmpty());
}

// ---- tab changes -------------------------------------------------------------------------

TEST_F(CompanyScreenTest, SidebarAndKeysChangeTheTabAndRefreshReplacesTheView)
{
    auto* screen = open(belgian());
    const QString fy = QString::number(screen->fiscalYear()->id);

    // A click on the bank row.
    const auto order = screen->order();
    // The position in the order is also the number of the sidebar entry, so the test finds the row
    // by tab id and keeps working when rows are added above it.
    const int bankRow = int(std::find(order.begin(), order.end(), u"bank"_s) - order.begin());
    QTest::mouseClick(screen->sidebar()->entry(bankRow), Qt::LeftButton);
    kvtest::drainEvents();
    EXPECT_EQ(screen->tab(), u"bank"_s);
    EXPECT_EQ(screen->sidebar()->selectedIndex(), bankRow);
    EXPECT_EQ(screen->currentViewIdentity(), u"bank-0-"_s + fy);

    // The keys of the shortcut table.
    struct Key {
        int key;
        Qt::KeyboardModifiers mods;
        QString tab;
    };
    // Covers both sorts of key: a digit with Ctrl, and a letter or sign with Ctrl and Shift. No
    // two neighbours lead to the same tab, so each press has to cause a change.
    const Key keys[] = {{Qt::Key_1, Qt::ControlModifier, u"dashboard"_s},
                        {Qt::Key_5, Qt::ControlModifier, u"vat"_s},
                        {Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier, u"invoice"_s},
                        {Qt::Key_Comma, Qt::ControlModifier | Qt::ShiftModifier, u"settings"_s}};
    for (const Key& k : keys) {
        press(k.key, k.mods);
        EXPECT_EQ(screen->tab(), k.tab);
        EXPECT_EQ(selectedTab(screen), k.tab);
    }

    // The same tab again keeps the very view; the refresh key builds a new one.
    QWidget* settings = screen->currentView();
    // The identity stays settings-0-year, so there is no reason to build anything, and whatever
    // the user has typed into the view is kept.
    screen->selectTab(u"settings"_s);
    kvtest::drainEvents();
    EXPECT_EQ(screen->currentView(), settings);
    press(Qt::Key_R, Qt::ControlModifier);
    // The refresh raises the generation by one. The identity goes from settings-0-year to
    // settings-1-year, and that change is what brings the new widget.
    EXPECT_EQ(screen->viewGeneration(), 1);
    EXPECT_NE(screen->currentView(), settings);
    EXPECT_EQ(screen->currentViewIdentity(), u"settings-1-"_s + fy);

    // Another fiscal year also gives a new view.
    const auto& years = screen->company()->fiscalYears;
    const auto closedYear =
        std::find_if(years.begin(), years.end(), [](const kv::FiscalYear& y) { return y.isClosed; });
    ASSERT_NE(closedYear, years.end());
    const kv::FiscalYear closed = *closedYear;
    screen->chooseFiscalYear(closed);
    // Only the year part changes; the generation stays at 1, since choosing a year is not a
    // refresh.
    EXPECT_EQ(screen->currentViewIdentity(), u"settings-1-"_s + QString::number(closed.id));
}

struct UnlistedCase {
    const char* name;
    bool french;
    bool demo;
    QString tab;
};

TEST_F(CompanyScreenTest, TabOutsideTheSidebarShowsItsViewWithNoRowSelected)
{
    // The two tabs lack a row for different reasons, the country of the dossier and the demo mode.
    // In both the view asked for is still shown.
    const UnlistedCase cases[] = {
        {"obligations of a French dossier", true, false, u"obligations"_s},
        {"audit in a demo", false, true, u"audit"_s},
    };
    for (const UnlistedCase& c : cases) {
        SCOPED_TRACE(c.name);
        sessions->current()->demo().active.set(c.demo);
        auto* screen = open(c.french ? french() : belgian(), c.tab);
        EXPECT_EQ(screen->tab(), c.tab);
        EXPECT_EQ(screen->currentView()->objectName(), u"view:"_s + c.tab);
        // The sidebar widget reports no selection as -1. Row 0 would wrongly mark the dashboard
        // while another view is open.
        EXPECT_EQ(screen->sidebar()->selectedIndex(), -1);
        // Choosing a row selects it.
        QTest::mouseClick(screen->sidebar()->entry(2), Qt::LeftButton);
        kvtest::drainEvents();
        EXPECT_EQ(screen->sidebar()->selectedIndex(), 2);
        closeTop();
    }
}

TEST_F(CompanyScreenTest, SiblingProductTabFallsBackToTheDashboardWhenNotOffered)
{
    // This dossier is not linked, so once the load has answered cloud is replaced, unlike
    // obligations or audit, which stay open without a row.
    auto* screen = open(belgian(), u"cloud"_s);
    EXPECT_EQ(screen->tab(), u"dashboard"_s);
    EXPECT_EQ(screen->sidebar()->selectedIndex(), 0);
}

TEST_F(CompanyScreenTest, DraftsTabShowsAtOnceAndStaysWithoutAMandateCheck)
{
    // Not linked: no mandate check runs, so the row offered at the start stays.
    auto* screen = open(belgian(), u"drafts"_s, false);
    // Looked at before the load is waited for: drafts are allowed from the start, so someone who
    // opens on this tab is not thrown out of it while the answer is on its way.
    EXPECT_TRUE(screen->draftsAllowed());
    settle(screen);
    EXPECT_TRUE(screen->draftsAllowed());
    EXPECT_EQ(screen->tab(), u"drafts"_s);
    // No request at all, not merely a favourable answer: this shows that the row stayed because
    // nobody asked about the mandate.
    EXPECT_TRUE(service().requestsTo(companyPath(belgian()) + "/drafts/mandate").empty());
    const auto order = screen->order();
    const auto documents = std::find(order.begin(), order.end(), u"documents"_s);
    ASSERT_NE(documents, order.end());
    EXPECT_EQ(*(documents + 1), u"drafts"_s); // right after documents
}

TEST_F(CompanyScreenTest, LostMandateTakesTheDraftsRowAwayAndFallsBackToDocuments)
{
    // The link is needed for the forced answer to matter, because an unlinked dossier sends no
    // mandate check.
    linkToSibling(belgian());
    const std::string mandate = companyPath(belgian()) + "/drafts/mandate";
    // A successful answer whose mandate is null. The row is lost because the service says there is
    // no mandate, not because the request failed.
    kvts::ForcedAnswer none{.status = 200, .body = kv::Json{{"linked", true}, {"mandate", nullptr}}};
    service().forceAnswer(mandate, none);
    auto* screen = open(belgian(), u"drafts"_s);
    EXPECT_FALSE(screen->draftsAllowed());
    EXPECT_EQ(screen->tab(), u"documents"_s);
    const auto order = screen->order();
    EXPECT_EQ(std::count(order.begin(), order.end(), u"drafts"_s), 0);
}

// ---- failures ----------------------------------------------------------------------------

TEST_F(CompanyScreenTest, FailedLoadShowsTheNoticeAndRetryLoads)
{
    // The error is forced for a single request, so the retry further down reaches the service's
    // ordinary answer.
    service().forceStatus(companyPath(belgian()), 500, 1);
    auto* screen = open(belgian());
    ASSERT_EQ(screen->page(), CompanyScreen::Page::failure);
    ASSERT_TRUE(screen->failureNotice());
    EXPECT_FALSE(screen->failureNotice()->message().isEmpty());
    ASSERT_TRUE(screen->failureNotice()->retryButton());
    EXPECT_FALSE(screen->sidebar()->isVisible());
    EXPECT_TRUE(screen->bar()->nameText().isEmpty()); // no dossier in the bar
    EXPECT_TRUE(screen->bar()->button(u"barBack"_s)); // but the way back to the list
    shoot(u"failure-papier"_s);

    QTest::mouseClick(screen->failureNotice()->retryButton(), Qt::LeftButton);
    settle(screen);
    EXPECT_EQ(screen->page(), CompanyScreen::Page::workspace);
    // The old error has to be cleared along with the page, or the screen would hold a loaded
    // dossier and a failure at once.
    EXPECT_FALSE(screen->error());
    EXPECT_TRUE(screen->sidebar()->isVisible());
}

TEST_F(CompanyScreenTest, FiscalYearChoiceFromTheLoadedDossier)
{
    struct Case {
        const char* name;
        kv::Json years;
        std::optional<std::int64_t> chosen;
    };
    // The last case puts a closed year after an open one, so that "the last" (902) and "the last
    // open one" (901) are different answers.
    const Case cases[] = {
        {"no fiscal year", kv::Json::array(), std::nullopt},
        {"all closed: the last",
         kv::Json::array({fiscalYearJson(901, "2023", true), fiscalYearJson(902, "2024", true)}), 902},
        {"the last open one", kv::Json::array({fiscalYearJson(901, "2023", false), fiscalYearJson(902, "2024", true)}),
         901},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kv::Json body{{"id", 1},
                      {"public_token", belgian().toStdString()},
                      {"name", "Books Test SRL"},
                      {"country_pack", "BE"},
                      {"fiscal_years", c.years}};
        // Forced for one request, so each case's load uses up its own body and leaves none behind
        // for the next.
        service().forceAnswer(companyPath(belgian()), {.status = 200, .body = body}, 1);
        auto* screen = open(belgian());
        if (!c.chosen) {
            // A dossier without years is not a failed load. The same notice is used, but without a
            // retry button, and the bar still names the dossier because its record did arrive.
            EXPECT_EQ(screen->page(), CompanyScreen::Page::noFiscalYear);
            ASSERT_TRUE(screen->failureNotice());
            EXPECT_EQ(screen->failureNotice()->message(), kv::Strings::of(u"company.no_fiscal_year"_s));
            EXPECT_FALSE(screen->failureNotice()->retryButton());
            EXPECT_EQ(screen->bar()->nameText(), u"Books Test SRL"_s);
        } else {
            EXPECT_EQ(screen->page(), CompanyScreen::Page::workspace);
            ASSERT_TRUE(screen->fiscalYear());
            EXPECT_EQ(screen->fiscalYear()->id, *c.chosen);
        }
        closeTop();
    }
}

TEST_F(CompanyScreenTest, ReloadKeepsTheChosenYearByIdWithItsFreshRecord)
{
    auto* screen = open(belgian());
    const auto& years = screen->company()->fiscalYears;
    const auto closedYear =
        std::find_if(years.begin(), years.end(), [](const kv::FiscalYear& y) { return y.isClosed; });
    ASSERT_NE(closedYear, years.end());
    // Copied out of the screen's record: the reload below may replace that record, and the
    // reference and the iterator above point into it.
    const kv::FiscalYear closed = *closedYear;
    screen->chooseFiscalYear(closed);
    // The service reopened that year meanwhile: the reload takes the fresh record.
    const std::int64_t id = closed.id;
    service().data().reopenFiscalYear(id);
    kvtest::run(screen->load());
    ASSERT_TRUE(screen->fiscalYear());
    // The id is what is kept, the record is not. The flag goes from closed to open here, which a
    // screen holding on to its old copy of the year would not show.
    EXPECT_EQ(screen->fiscalYear()->id, id);
    EXPECT_FALSE(screen->fiscalYear()->isClosed);
}

TEST_F(CompanyScreenTest, OvertakenLoadIsDropped)
{
    auto* screen = open(belgian());
    const QString name = screen->company()->name;
    const std::string path = companyPath(belgian());
    // The first reload's answer, other data, is held back until the second one has answered.
    kv::Json stale{{"id", 1},
                   {"public_token", belgian().toStdString()},
                   {"name", "Stale Name SRL"},
                   {"fiscal_years", kv::Json::array()}};
    // Forgets the requests made while opening, so the count of 1 below can only be the first
    // reload.
    service().clearRequests();
    // Far longer than the test is meant to last, and never waited out: releaseDelays() lets the
    // answer go at the chosen moment. The delay and the forced body are each for one request, so
    // the second reload gets neither.
    service().addDelay(path, std::chrono::minutes(5), 1);
    service().forceAnswer(path, {.status = 200, .body = stale}, 1);
    auto first = screen->load();
    // The first request must have reached the service before the second load starts. Otherwise the
    // second one could take the delay and the stale body, and the test would check the wrong
    // order.
    ASSERT_TRUE(kvtest::runUntil([&] { return service().requestsTo(path).size() == 1; }));
    kvtest::run(screen->load());
    EXPECT_EQ(screen->company()->name, name);
    service().releaseDelays();
    kvtest::run(std::move(first));
    EXPECT_EQ(screen->company()->name, name);
    // The stale body has no fiscal years. Had it been applied, the screen would show the page for
    // a dossier without years, even if the name had somehow survived.
    EXPECT_EQ(screen->page(), CompanyScreen::Page::workspace);
    EXPECT_TRUE(screen->fiscalYear());
}

// ---- former-firm access -------------------------------------------------------------------

TEST_F(CompanyScreenTest, FormerFirmAccessLimitsTheTabsAndShowsTheBanner)
{
    // The first row belongs to another dossier and must be passed over. The cut-off of the second
    // is 22:30 UTC on 31 March, which in Brussels summer time is 00:30 on 1 April, so the banner
    // has to show the later day.
    kv::Json items =
        kv::Json::array({kv::Json{{"company_token", "someone-else"}},
                         kv::Json{{"company_token", belgian().toStdString()}, {"cutoff_at", "2025-03-31T22:30:00Z"}}});
    service().forceAnswer("/v1/former-firm-accesses", {.status = 200, .body = kv::Json{{"items", items}}});
    auto* screen = open(belgian(), u"vat"_s);
    ASSERT_TRUE(screen->formerAccess());
    // The workspace was opened on VAT, which this access does not include, so the load moves it to
    // documents.
    EXPECT_EQ(screen->tab(), u"documents"_s);
    EXPECT_EQ(screen->currentView()->objectName(), u"view:documents"_s);
    auto* banner = screen->findChild<QLabel*>(u"formerBannerText"_s);
    ASSERT_TRUE(banner);
    // Brussels wall time of the cut-off; no end date sent, so none shown.
    EXPECT_EQ(banner->text(), kv::Strings::of(u"tr.former_banner"_s, {{u"date"_s, u"01/04/2025"_s}, {u"until"_s, {}}}));
    // Every row stays; the VAT row shows the notice.
    EXPECT_EQ(screen->order().size(), 24u);
    // Choosing the tab by hand is not redirected as the load was: the tab changes, and the notice
    // stands where its view would be.
    screen->selectTab(u"vat"_s);
    EXPECT_EQ(screen->currentView()->objectName(), u"formerNotice"_s);
}

// ---- the bar -----------------------------------------------------------------------------

TEST_F(CompanyScreenTest, BarFollowsTheWindowWidth)
{
    auto* screen = open(belgian());
    EXPECT_FALSE(screen->bar()->numberText().isEmpty());
    EXPECT_FALSE(screen->bar()->fiscalYearSelector()->isCompact());
    EXPECT_TRUE(screen->bar()->button(u"barPeriods"_s));
    // Not linked: no synchronisation.
    EXPECT_FALSE(screen->bar()->button(u"barSync"_s));
    EXPECT_EQ(screen->bar()->button(u"barPeriods"_s)->property("kvIcon").toString(), u"lock"_s);
    // 1050 lies between the two limits, 1100 and 900: the number goes and the year selector
    // shrinks, but the actions are still buttons.
    window->resize(1050, 760);
    kvtest::drainEvents();
    EXPECT_TRUE(screen->bar()->numberText().isEmpty());
    EXPECT_TRUE(screen->bar()->fiscalYearSelector()->isCompact());
    EXPECT_TRUE(screen->bar()->button(u"barPeriods"_s)); // buttons down to 900

    // A closed year: the closed lock.
    const auto& years = screen->company()->fiscalYears;
    const auto closed = std::find_if(years.begin(), years.end(), [](const kv::FiscalYear& y) { return y.isClosed; });
    ASSERT_NE(closed, years.end());
    // The lock follows the chosen year at once, without a reload of the dossier.
    screen->chooseFiscalYear(*closed);
    EXPECT_EQ(screen->bar()->button(u"barPeriods"_s)->property("kvIcon").toString(), u"lock:filled"_s);

    // Narrower than the desktop window ever gets: the actions fold into one menu.
    window->resize(880, 700);
    kvtest::drainEvents();
    EXPECT_FALSE(screen->bar()->button(u"barPeriods"_s));
    ASSERT_TRUE(screen->bar()->button(u"barMore"_s));
    ASSERT_TRUE(screen->bar()->secondaryMenu());
    QStringList values;
    // Each menu action carries its id as data, so the list can be compared whatever the language
    // of the captions.
    for (QAction* action : screen->bar()->secondaryMenu()->actions())
        values << action->data().toString();
    // The dossier is not linked, so neither synchronisation nor the invitation of its client
    // appears in the menu.
    EXPECT_EQ(values, (QStringList{u"periods"_s, u"mail_report"_s}));
}

TEST_F(CompanyScreenTest, TheNarrowMenuInvitesALinkedDossiersClientThroughTheSiblingsDialog)
{
    struct Case {
        const char* name;
        bool linked;
        bool provided;
        bool offered;
    };
    const Case cases[] = {
        // The seed's dossier is not linked until a case links it.
        {"not linked", false, true, false},
        {"linked, with the sibling's dialog", true, true, true},
        {"linked, nobody provides the dialog", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The third case depends on the dialog provided in the second one being gone again, hence
        // the new registration in every round.
        kvtest::registerTabsOnly();
        // The provided dialog writes into this list by reference. It records the dossier it was
        // asked for, so the test sees both that the dialog was called and for whom.
        QStringList opened;
        if (c.provided)
            kvtest::testRegistry().provide(kv::SiblingActivation{
                .group = {},
                .showDialog = [&opened](QWidget*, kv::ApiClient&, const kv::DossierScope& scope) -> QCoro::Task<void> {
                    opened << scope.token.text();
                    co_return;
                }});
        if (c.linked)
            linkToSibling(belgian());
        // The round before left the window narrow. Each case opens wide and shrinks afterwards, so
        // the menu is made by a workspace that is already open.
        window->resize(1400, 900);
        auto* screen = open(belgian());
        window->resize(880, 700);
        kvtest::drainEvents();
        QMenu* menu = screen->bar()->secondaryMenu();
        ASSERT_TRUE(menu);
        QAction* activation = nullptr;
        for (QAction* action : menu->actions())
            if (action->data().toString() == u"activation"_s)
                activation = action;
        EXPECT_EQ(activation != nullptr, c.offered);
        if (activation) {
            EXPECT_EQ(activation->text(), kv::Strings::of(u"rqa.menu"_s));
            // The action starts a coroutine, so its effect is waited for instead of being read on
            // the next line.
            activation->trigger();
            ASSERT_TRUE(kvtest::runUntil([&] { return !opened.isEmpty(); }));
            EXPECT_EQ(opened, QStringList{belgian()});
        }
        closeTop();
    }
}

TEST_F(CompanyScreenTest, SynchronisationMessages)
{
    // Without the link the bar has no synchronisation button, so this comes before the workspace
    // is opened.
    linkToSibling(belgian());
    auto* screen = open(belgian());
    const std::string path = companyPath(belgian()) + "/sync/brevalund";
    struct Case {
        const char* name;
        // Empty means that the service answers by itself, as in the "done" case, where its own
        // figures (2, 5 and 1) fill the message.
        std::optional<kvts::ForcedAnswer> answer;
        QString text;
        // How far the view's generation must rise. Only a synchronisation that really ran makes
        // the view afresh; a coalesced, running or refused one leaves the user's view alone.
        int generationStep;
    };
    // Carries a general message and one for the dossier; the user must see the second, since it
    // names the reason.
    kv::Json refusal{{"message", "The given data was invalid."},
                     {"errors", {{"company", {"This dossier is not linked any more."}}}}};
    const Case cases[] = {
        {"recent", kvts::ForcedAnswer{.status = 200, .body = kv::Json{{"coalesced", "recent"}, {"coalesced_age", 42}}},
         kv::Strings::of(u"sync.up_to_date"_s, {{u"s"_s, u"42"_s}}), 0},
        {"in progress", kvts::ForcedAnswer{.status = 200, .body = kv::Json{{"status", "in_progress"}}},
         kv::Strings::of(u"sync.in_progress"_s), 0},
        {"done", std::nullopt,
         kv::Strings::of(u"sync.done"_s, {{u"docs"_s, u"2"_s}, {u"bank"_s, u"5"_s}, {u"assets"_s, u"1"_s}}), 1},
        {"refused for the dossier", kvts::ForcedAnswer{.status = 422, .body = refusal},
         u"This dossier is not linked any more."_s, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.answer)
            service().forceAnswer(path, *c.answer, 1);
        // Read again in every round, because the "done" case raises it for those that follow.
        const int generation = screen->viewGeneration();
        QToolButton* sync = screen->bar()->button(u"barSync"_s);
        ASSERT_TRUE(sync);
        sync->click();
        // Checked straight after the click, with no events drained in between: the state has to be
        // set before the request is first waited for, or a quick second press would get through.
        EXPECT_TRUE(screen->isSyncing());
        EXPECT_TRUE(screen->bar()->isSyncRingShown());
        // A second press while it runs starts nothing.
        kvtest::run(screen->syncBrevalund());
        ASSERT_TRUE(kvtest::runUntil([&] { return !screen->isSyncing(); }));
        kv::MessageBar* message = kv::MessageBar::current(screen);
        ASSERT_TRUE(message);
        EXPECT_EQ(message->text(), c.text);
        EXPECT_EQ(screen->viewGeneration(), generation + c.generationStep);
        EXPECT_FALSE(screen->bar()->isSyncRingShown());
    }
    // One request for each case, although each also tried a second start while the first was
    // running: this is the proof that the second sent nothing.
    EXPECT_EQ(service().requestsTo(path).size(), std::size(cases));
}

TEST_F(CompanyScreenTest, BackButtonAndSwitchKeyReturnToTheList)
{
    // Null once the screen is destroyed, which is how the test knows that the page is really gone
    // and not just hidden.
    QPointer<CompanyScreen> screen = open(belgian());
    QToolButton* back = screen->bar()->button(u"barBack"_s);
    ASSERT_TRUE(back); // the list lies below
    back->click();
    nav->finishAnimations();
    EXPECT_TRUE(kvtest::runUntil([&] { return screen.isNull(); }));
    EXPECT_EQ(nav->depth(), 1);

    screen = open(belgian());
    // The key must end in the same state as the button: the screen destroyed and only the list
    // left.
    press(Qt::Key_O, Qt::ControlModifier);
    nav->finishAnimations();
    EXPECT_TRUE(kvtest::runUntil([&] { return screen.isNull(); }));
    EXPECT_EQ(nav->depth(), 1);
}

// Each way out destroys the screen, so every case opens a workspace of its own and starts from the
// same depth.
TEST_F(CompanyScreenTest, APlannedTabsPageIsLeftLikeEveryPageNotThereYet)
{
    // The obligations of a Belgian dossier wait for their feature: their page leads back to the
    // list by Escape, Alt+Left and the mouse's back button, as the bar's arrow does.
    const struct {
        const char* way;
        std::function<void(QWidget*)> leave;
    } cases[] = {
        {"Escape", [](QWidget* view) { QTest::keyClick(view, Qt::Key_Escape); }},
        {"Alt+Left", [](QWidget* view) { QTest::keyClick(view, Qt::Key_Left, Qt::AltModifier); }},
        {"mouse back button", [](QWidget* view) { QTest::mouseClick(view, Qt::BackButton); }},
    };
    for (const auto& c : cases) {
        QPointer<CompanyScreen> screen = open(belgian(), u"obligations"_s);
        QWidget* view = screen->currentView();
        ASSERT_EQ(view->objectName(), u"view:obligations"_s) << c.way;
        // The page itself gets the focus and the event, so it is the page's own handling that is
        // tested and not that of the bar or the sidebar.
        view->setFocus();
        c.leave(view);
        nav->finishAnimations();
        EXPECT_TRUE(kvtest::runUntil([&] { return screen.isNull(); })) << c.way;
        EXPECT_EQ(nav->depth(), 1) << c.way;
    }
}

// ---- keys ----------------------------------------------------------------------------------

TEST_F(CompanyScreenTest, MinimizeIsOfferedWhileTheDockHoldsAnEditor)
{
    open(belgian());
    ASSERT_NE(sessions->current(), nullptr);
    // The dock belongs to the session, not to the workspace, so it can be changed here without
    // going through the screen.
    kv::SheetDock& dock = kv::sessionDock(*sessions->current());
    auto& dispatcher = kv::ShortcutDispatcher::instance();
    // No editor open: the action is unavailable and the key does nothing.
    ASSERT_TRUE(dock.liveIds().isEmpty());
    EXPECT_FALSE(dispatcher.isAvailable(u"minimize"_s));
    press(Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    // An editor opened after the workspace was built makes it available, and the key minimises it.
    int minimised = 0;
    // The first function describes the sheet and the second is called to minimise it. The counter
    // starts after the earlier key press, so the 1 expected below comes from the second press
    // alone.
    dock.attachLive(
        u"editor-1"_s, [] { return kv::DockedSheet{}; }, [&] { ++minimised; });
    kvtest::drainEvents();
    EXPECT_TRUE(dispatcher.isAvailable(u"minimize"_s));
    press(Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(minimised, 1);
    // The callback refers to the local counter, so it has to leave the dock before the test ends.
    // It also shows that the action is withdrawn with the last editor.
    dock.detachLive(u"editor-1"_s);
    kvtest::drainEvents();
    EXPECT_FALSE(dispatcher.isAvailable(u"minimize"_s));
}

TEST_F(CompanyScreenTest, OpenDossierOfTheDockFollowsTheWorkspace)
{
    ASSERT_NE(sessions->current(), nullptr);
    // The dock outlives the workspace, which lets the test read what closing leaves behind in it.
    kv::SheetDock& dock = kv::sessionDock(*sessions->current());
    auto* screen = open(belgian());
    EXPECT_EQ(dock.currentCompanyToken(), belgian());
    EXPECT_TRUE(dock.hasRestorer(u"invoice_entry"_s));
    // Docked invoice entry comes back on its tab, closing what lies above the workspace.
    nav->open(kv::RouteKind::dialog, new QWidget, {});
    // The kind selects the restorer, while the dossier and the user are those the dock has now, so
    // the sheet belongs to the open workspace.
    kv::DockedSheet sheet;
    sheet.kind = u"invoice_entry"_s;
    sheet.companyToken = belgian();
    sheet.userId = dock.currentUser();
    kvtest::run(dock.restore(nav, sheet));
    nav->finishAnimations();
    EXPECT_EQ(screen->tab(), u"invoice"_s);
    // The dialog opened above the workspace is gone; otherwise the invoice tab would have been
    // chosen behind it, out of sight.
    EXPECT_EQ(nav->topmost()->content(), screen);
    // Another workspace took the dock over: closing this one leaves it alone.
    dock.setCurrentCompanyToken(french());
    closeTop();
    // On closing, the workspace clears the token only if it is still its own. Clearing it blindly
    // would take the dossier away from a workspace opened since.
    EXPECT_EQ(dock.currentCompanyToken(), french());
    // The restorer goes in either case, as it would lead to a screen that no longer exists.
    EXPECT_FALSE(dock.hasRestorer(u"invoice_entry"_s));
    // Still its own when it closes: cleared.
    open(belgian());
    closeTop();
    EXPECT_FALSE(dock.currentCompanyToken());
}

TEST_F(CompanyScreenTest, ARestoredImportReviewThatEndsWithAnOutcomeMakesTheViewAfresh)
{
    ASSERT_NE(sessions->current(), nullptr);
    kv::SheetDock& dock = kv::sessionDock(*sessions->current());
    auto* screen = open(belgian());
    screen->selectTab(u"documents"_s);
    kvtest::drainEvents();
    bool answer = false; // whether the review ended with an outcome
    kv::FeatureRegistry& features = kvtest::testRegistry();
    // Stands in for the feature that reopens such a sheet. It reads the flag by reference, so the
    // same reopener can end without an outcome first and with one later.
    features.addSheetReopener(
        u"import_review"_s,
        [&](QObject*, kv::ApiClient&, kv::Company, kv::Json) -> QCoro::Task<bool> { co_return answer; });
    kv::DockedSheet sheet;
    sheet.kind = u"import_review"_s;
    sheet.companyToken = belgian();
    sheet.userId = dock.currentUser();
    sheet.data = kv::Json{{"import_id", 7}};

    // Closed or minimised again: the documents stay as they are.
    QWidget* shown = screen->currentView();
    kvtest::run(dock.restore(nav, sheet));
    kvtest::drainEvents();
    // The very same widget, not an equal one, so scroll position and selection are kept when
    // nothing has changed.
    EXPECT_EQ(screen->currentView(), shown);

    // Ended with an outcome: the imports and documents changed on the service, so the tab is
    // loaded anew.
    answer = true;
    // The sheet is the same as before; only the reopener's answer differs, so a new view can have
    // no other cause.
    kvtest::run(dock.restore(nav, sheet));
    kvtest::drainEvents();
    EXPECT_NE(screen->currentView(), shown) << "the documents tab kept its old list after the review's outcome";
    EXPECT_EQ(screen->tab(), u"documents"_s);
}

// A party's sheet waits in the dock until its feature offers the door, then reopens through it
// with its draft.
TEST_F(CompanyScreenTest, ADockedPartySheetReopensThroughItsFeaturesDoor)
{
    ASSERT_NE(sessions->current(), nullptr);
    kv::SheetDock& dock = kv::sessionDock(*sessions->current());
    open(belgian());
    kv::DockedSheet sheet;
    sheet.kind = u"third_party"_s;
    sheet.companyToken = belgian();
    sheet.userId = dock.currentUser();
    sheet.data = kv::Json{{"third_party_id", 12}, {"type", "supplier"}};

    // Started without waiting for its end, so that the test can find the placeholder while it is
    // shown and then close it. No feature has offered a way to reopen this kind yet.
    kv::launch(dock.restore(nav, sheet), u"test restore"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return window->findChild<QWidget*>(u"placeholder:ThirdPartySheet"_s); }));
    closeTop();

    kv::Json received;
    QString dossier;
    // From here on the kind has a door, and the same docked sheet goes through it. It receives the
    // loaded company and the draft, which the test keeps in locals for the checks below.
    kvtest::testRegistry().addSheetReopener(
        u"third_party"_s, [&](QObject*, kv::ApiClient&, kv::Company company, kv::Json data) -> QCoro::Task<bool> {
            dossier = company.publicToken;
            received = std::move(data);
            co_return false;
        });
    kvtest::run(dock.restore(nav, sheet));
    kvtest::drainEvents();
    EXPECT_EQ(dossier, belgian());
    // The draft must arrive whole and unchanged, since it holds what the user had entered before
    // minimising.
    EXPECT_EQ(received, sheet.data);
}

// ---- pictures ------------------------------------------------------------------------------

TEST_F(CompanyScreenTest, Pictures)
{
    if (shotDir().isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    // Every tab's icon, large, to judge them.
    {
        QStringList names;
        for (const kv::TabSpec& tab : kvtest::testRegistry().tabs())
            names << tab.icon;
        // Eight cells of 72 pixels to a row, with the number of rows rounded up: 20 icons need (20
        // + 7) / 8 = 3 rows, so a last, partly filled row is not cut off.
        QImage sheet(8 * 72, ((names.size() + 7) / 8) * 72, QImage::Format_ARGB32);
        sheet.fill(Qt::white);
        QPainter p(&sheet);
        // Each 48-pixel icon sits in its cell with a margin of 12. Icon 10 falls in column 2 of
        // row 1 and is drawn at 156, 84.
        for (int i = 0; i < names.size(); ++i)
            kv::drawIcon(p, QRectF((i % 8) * 72 + 12, (i / 8) * 72 + 12, 48, 48), names[i], QColor(Qt::black));
        // The painter has to end before the image is saved, while nothing is drawing on it any
        // more.
        p.end();
        QDir().mkpath(shotDir());
        kvtest::savePicture(sheet, shotDir() + u"/workspace-icons.png"_s);
    }
    linkToSibling(belgian());
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        for (const QSize size : {QSize(1400, 900), QSize(1000, 700)}) {
            window->resize(size);
            // Opened anew for every theme and size, so each picture shows a workspace built under
            // them and not one adapted afterwards.
            open(belgian());
            shoot(theme + u"-"_s + QString::number(size.width()) + u"x"_s + QString::number(size.height()));
            closeTop();
        }
    }
}

// The tabs name their icons themselves: each must be a glyph of the icon font, the palette's too.
TEST(WorkspaceTabIcons, EveryTabIconIsInTheFont)
{
    kvtest::registerTabsOnly();
    // Without this check an empty registry would pass, because the loop below would have nothing
    // to look at.
    ASSERT_FALSE(kvtest::testRegistry().tabs().empty());
    for (const kv::TabSpec& tab : kvtest::testRegistry().tabs()) {
        // A code point of 0 means that the font has no glyph under that name.
        EXPECT_NE(kv::iconCodepoint(tab.icon), 0) << tab.id.toStdString();
        // The palette's icon is optional; an empty name is valid and is not looked up.
        if (!tab.paletteIcon.isEmpty()) {
            EXPECT_NE(kv::iconCodepoint(tab.paletteIcon), 0) << tab.id.toStdString();
        }
    }
}

// ---- rules of the bar and the answers (headless) -----------------------------------------

TEST(WorkspaceBarRules, WidthDecidesNumberSelectorAndMenu)
{
    struct Case {
        int width;
        bool number, compact, menu;
    };
    // The widths sit on both sides of each limit: 1100 still shows the number and 1099 does not,
    // 900 still has buttons and 899 folds them into the menu.
    const Case cases[] = {{1400, true, false, false}, {1100, true, false, false}, {1099, false, true, false},
                          {1024, false, true, false}, {900, false, true, false},  {899, false, true, true}};
    for (const Case& c : cases) {
        const ws::BarLayout layout = ws::barLayoutFor(c.width);
        EXPECT_EQ(layout.showNumber, c.number) << c.width;
        EXPECT_EQ(layout.compactSelector, c.compact) << c.width;
        EXPECT_EQ(layout.useMenu, c.menu) << c.width;
    }
}

TEST(WorkspaceBarRules, NumberIsTheVatNumberElseTheEnterpriseNumber)
{
    kv::Company c;
    // A dossier with neither number gives nothing, so the bar can leave the place empty.
    EXPECT_FALSE(ws::barNumber(c));
    c.enterpriseNumber = u"0463.091.754"_s;
    EXPECT_EQ(ws::barNumber(c)->tooltipKey, u"dbar.company_number"_s);
    // The enterprise number stays set, so the next checks show that the VAT number wins over it
    // and does not merely fill a gap. The tooltip has to change with the number shown.
    c.vatNumber = u"BE0463091754"_s;
    EXPECT_EQ(ws::barNumber(c)->text, u"BE0463091754"_s);
    EXPECT_EQ(ws::barNumber(c)->tooltipKey, u"dbar.vat_number"_s);
}

TEST(WorkspaceBarRules, SyncNoticeAndReload)
{
    struct Case {
        kv::Json answer;
        const char* key;
        bool reloads;
    };
    // The view reloads only when the answer shows no coalescing and no run in progress. A null
    // "coalesced" counts as absent, so the last case is a real run, while any word there, even an
    // unknown one, means that no new data was fetched.
    const Case cases[] = {
        {kv::Json{{"coalesced", "recent"}}, "sync.up_to_date", false},
        {kv::Json{{"status", "in_progress"}}, "sync.in_progress", false},
        {kv::Json{{"coalesced", "queued"}}, "sync.done", false}, // an unknown word: nothing new ran
        {kv::Json{{"documents", 3}, {"coalesced", nullptr}}, "sync.done", true},
    };
    for (const Case& c : cases) {
        const ws::SyncNotice n = ws::syncNotice(kv::SyncResult::fromJson(c.answer));
        EXPECT_EQ(n.key, QString::fromLatin1(c.key)) << c.answer.dump();
        EXPECT_EQ(n.reloadsView, c.reloads) << c.answer.dump();
    }
    // No age with "recent" reads as 0.
    const auto recent = ws::syncNotice(kv::SyncResult::fromJson(kv::Json{{"coalesced", "recent"}}));
    // The message needs a number of seconds, so an absent age must still fill the place.
    EXPECT_EQ(recent.args.front().second, u"0"_s);
}

TEST(WorkspaceBarRules, MandateGrantsViewOnlyWhenViewIsTrue)
{
    // Only the JSON value true grants the view; the text "true" does not. Levels given as a list,
    // a null mandate and an answer that is itself a list must all read as a refusal and not throw.
    const std::pair<kv::Json, bool> cases[] = {
        {kv::Json{{"mandate", {{"levels", {{"view", true}}}}}}, true},
        {kv::Json{{"mandate", {{"levels", {{"view", "true"}}}}}}, false},
        {kv::Json{{"mandate", {{"levels", {{"view", false}}}}}}, false},
        {kv::Json{{"mandate", {{"levels", kv::Json::array()}}}}, false},
        {kv::Json{{"mandate", nullptr}}, false},
        {kv::Json::array(), false},
    };
    for (const auto& [answer, granted] : cases)
        EXPECT_EQ(ws::mandateGrantsView(answer), granted) << answer.dump();
}

TEST(WorkspaceBarRules, FormerAccessRowAndDates)
{
    // Items that are not objects, or whose token is not a text, are passed over, so one odd row
    // does not hide the dossier's own row further down.
    const kv::Json answer{{"items", kv::Json::array({"not an object", kv::Json{{"company_token", 7}},
                                                     kv::Json{{"company_token", "tok"}, {"cutoff_at", "garbage"}},
                                                     kv::Json{{"company_token", "tok"}, {"n", 2}}})}};
    const auto row = ws::formerAccessRow(answer, kv::DossierToken{u"tok"_s});
    ASSERT_TRUE(row);
    const QString brussels = u"Europe/Brussels"_s;
    EXPECT_EQ(ws::formerAccessDate(*row, "cutoff_at", brussels), QString());  // not a date
    EXPECT_EQ(ws::formerAccessDate(*row, "expires_at", brussels), QString()); // absent
    EXPECT_FALSE(ws::formerAccessRow(answer, kv::DossierToken{u"other"_s}));
    // A value that is no list where the rows are expected gives no row, as an empty list would.
    EXPECT_FALSE(ws::formerAccessRow(kv::Json{{"items", "x"}}, kv::DossierToken{u"tok"_s}));
    const kv::Json dated{{"expires_at", "2025-12-31T23:30:00Z"}};
    EXPECT_EQ(ws::formerAccessDate(dated, "expires_at", brussels), u"01/01/2026"_s); // Brussels is ahead of UTC
}

} // namespace

// The usage log hears of the tab shown when the workspace opens and on each change of tab, and
// of the dossier list once the workspace closes.
TEST_F(CompanyScreenTest, TheUsageLogFollowsTheTabs)
{
    ASSERT_NE(sessions->current(), nullptr);
    // The tracker belongs to the session, so it can still be read after the workspace has closed.
    kv::ScreenTracker& tracker = sessions->current()->screenTracker();
    auto* screen = open(belgian(), u"vat"_s);
    EXPECT_EQ(tracker.currentScreen(), u"vat/declaration"_s);
    screen->selectTab(u"settings"_s);
    EXPECT_EQ(tracker.currentScreen(), u"settings/company"_s);
    // Each screen is queued as it shows; the one left gets its seconds.
    EXPECT_EQ(tracker.queued(), 2);
    closeTop();
    EXPECT_EQ(tracker.currentScreen(), u"getting-started/companies"_s);
    tracker.reset();
}

TEST_F(CompanyScreenTest, SettingsTabStacksRegisteredSectionsByOrderElseShowsItsPlaceholder)
{
    kv::FeatureRegistry& registry = kvtest::testRegistry();
    // Emptied and filled with the workspace's own registrations alone, so no other feature's
    // section can turn up in the count.
    registry.clear();
    kv::registerWorkspaceFeature(registry);
    kv::WorkspaceContext context({}, &registry);
    std::unique_ptr<QWidget> placeholder(kv::buildTabView(u"settings"_s, *api, context));
    // Without any section there is no scroll area, which is how the placeholder is told from the
    // stacked sections here.
    EXPECT_EQ(qobject_cast<QScrollArea*>(placeholder.get()), nullptr);

    // Returns a builder that holds its own copy of the name, since the registry calls it only
    // later, when the view is built.
    const auto section = [](const QString& name) {
        return [name](kv::ApiClient&, kv::WorkspaceContext&) -> QWidget* {
            auto* label = new QLabel(name);
            label->setObjectName(name);
            return label;
        };
    };
    registry.addSettingsSection(20, section(u"late"_s));
    registry.addSettingsSection(10, section(u"early"_s));
    // A section may decline by returning null. It lies between the other two in order, and the
    // count of 2 below shows that it is skipped without ending the stack.
    registry.addSettingsSection(15, [](kv::ApiClient&, kv::WorkspaceContext&) -> QWidget* { return nullptr; });

    std::unique_ptr<QWidget> view(kv::buildTabView(u"settings"_s, *api, context));
    auto* scroll = qobject_cast<QScrollArea*>(view.get());
    ASSERT_NE(scroll, nullptr);
    // Direct children only, so labels nested inside a section would not count. Qt lists children
    // in the order they were added, so the index reflects the stacking; the sections were
    // registered in the opposite order.
    const auto labels = scroll->widget()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels[0]->objectName(), u"early"_s);
    EXPECT_EQ(labels[1]->objectName(), u"late"_s);
    registry.clear();
}

// A view asks the workspace through the context it was made with: another tab, the cloud tab
// with a search, the dashboard after the forms went to the dock, a fresh view after a booking.
TEST_F(CompanyScreenTest, AViewMovesTheWorkspaceThroughItsContext)
{
    kv::FeatureRegistry& registry = kvtest::testRegistry();
    // Each time the view is built this points to the context it was given. The QPointer turns null
    // if that context is destroyed, so the test cannot go on with a dead one unnoticed.
    QPointer<kv::WorkspaceContext> given;
    int made = 0;
    // A copy of the registered tab, so its id, order and key stay as they are and only the builder
    // is exchanged.
    kv::TabSpec journals = *kv::workspace::findTab(registry.tabs(), u"journals");
    journals.view = [&](kv::ApiClient&, kv::WorkspaceContext& context) -> QWidget* {
        given = &context;
        auto* view = new QLabel(u"journals"_s);
        // The number tells one build from the next: 1 for opening the workspace, 2 after the
        // booking.
        view->setObjectName(u"fakeJournals"_s + QString::number(++made));
        return view;
    };
    registry.addTab(std::move(journals));
    auto* screen = open(belgian(), u"journals"_s);
    ASSERT_TRUE(given);
    EXPECT_EQ(given->company().publicToken, belgian());
    EXPECT_EQ(given->scope().token, kv::DossierToken{belgian()});
    ASSERT_TRUE(given->fiscalYear());
    EXPECT_EQ(given->fiscalYear()->id, screen->fiscalYear()->id);

    given->publish(kv::EntryBooked{});
    kvtest::drainEvents();
    EXPECT_EQ(screen->tab(), u"journals"_s);
    EXPECT_EQ(made, 2) << "the view was not made afresh after a booking";

    given->open(u"bank"_s);
    kvtest::drainEvents();
    EXPECT_EQ(screen->tab(), u"bank"_s);

    // Back to journals first, so that the move to the dashboard is made from a tab other than the
    // dashboard.
    screen->selectTab(u"journals"_s);
    kvtest::drainEvents();
    given->publish(kv::FormsMinimised{});
    kvtest::drainEvents();
    EXPECT_EQ(screen->tab(), u"dashboard"_s);

    given->publish(kv::CloudSearchRequested{u"facture 2025"_s});
    kvtest::drainEvents();
    // This dossier is not linked and has no cloud row, yet the tab stays: cloud falls back when a
    // load is applied, not when a tab is chosen.
    EXPECT_EQ(screen->tab(), u"cloud"_s);
    EXPECT_EQ(screen->cloudQuery(), u"facture 2025"_s);
    // The journals builder refers to locals of this test, so it must be out of the shared registry
    // before they go.
    registry.clear();
}
