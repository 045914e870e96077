// Every screen that opens a dossier's workspace hands it the scope it was opened in: the
// workspace opened from the dossier list, the firm's compliance dashboard (from the list and
// from a workspace's bell), an agenda deadline, a firm deadline and a dossier link has the signed-in user's
// session, that session's dock and the offline layer of the run, as a dossier opened from the
// list has. A workspace without them docks no entry form, keeps no offline copy and tells
// times in the default zone.
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

#include "features/agenda/logic/agenda_item.h"
#include "features/agenda/ui/agenda_screen.h"
#include "features/compliance/ui/compliance_alerts_screen.h"
#include "features/compliance/ui/compliance_bell.h"
#include "features/dossiers/ui/companies_screen.h"
#include "features/fiduciary/ui/firm_fidu_screen.h"
#include "features/workspace/logic/workspace_screens.h"
#include "features/workspace/ui/company_screen.h"
#include "features/workspace/ui/workspace_bar.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "offline/local_store.h"
#include "offline/offline_hub.h"
#include "security/device_identity.h"
#include "security/signin_link_hub.h"
#include "services/api_client.h"
#include "services/client_access.h"
#include "session/session_keeper.h"
#include "shell/root_view.h"
#include "support/features.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/test_registry.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "util/async.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Holds what one opening needs and can be rebuilt in mid-test: SetUp makes the client and the
// offline hub, while the window or root view and the session keeper wait until a case asks for
// them. Helpers that read `sessions` or `nav` therefore count on showWindow() having run first.
class DossierOpenersTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        AppLocale::instance().code.set(u"en"_s);
        // The link hub is one instance for the whole process, so a panel left pending by an
        // earlier test would still be there.
        SignInLinkHub::instance().panelPending.set(std::nullopt);
        kvtest::registerFeatures();
        // On a rerun this replaces the previous client, which is destroyed only here. TearDown has
        // by then dropped the keeper and the screens that hold a reference to it.
        api =
            std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity, adminToken());
        hub = std::make_unique<OfflineHub>(LocalStore::unavailable(), u"device"_s,
                                           OfflineContracts(std::vector<OfflineContract>{}));
    }
    void TearDown() override
    {
        // Order matters: the screens were given bare pointers to the keeper, so both windows go
        // first. Draining the events then lets deferred work finish while the keeper still exists,
        // and only after that is it released.
        root.reset();
        window.reset();
        kvtest::drainEvents();
        sessions.reset();
        kvtest::testRegistry().clear();
        // The dossier link case waits for this flag to turn true; left set, the wait would end
        // before its own root view was ready.
        SignInLinkHub::instance().gateOpen.set(false);
    }

    // A window of its own with the screens' registry, signed in through the test's keeper.
    void showWindow()
    {
        // The keeper comes before the window so that any screen made afterwards can be given a
        // non-null session pointer.
        sessions = std::make_unique<SessionKeeper>(*api);
        nav = kvtest::showNavigatorWindow(window, QSize(1400, 900));
        FeatureRegistry::attach(window.get(), &kvtest::testRegistry());
    }
    ScreenScope scope() const { return {.sessions = sessions.get(), .offline = hub.get()}; }

    // Ends the opening transition at once, so the next step acts on a settled route. `nav` is null
    // until showWindow() has run.
    void push(QWidget* screen)
    {
        nav->open(RouteKind::page, screen, {});
        nav->finishAnimations();
    }

    // The workspace of `dossier` once it is the topmost route of `navigator`.
    static CompanyScreen* workspaceOn(Navigator* navigator, const QString& dossier)
    {
        // Polls, since openings finish asynchronously. The token is compared as well as the type,
        // so a workspace of another dossier on top does not count. A null navigator or an expired
        // wait gives null.
        CompanyScreen* found = nullptr;
        kvtest::runUntil([&] {
            Route* top = navigator ? navigator->topmost() : nullptr;
            auto* screen = top ? qobject_cast<CompanyScreen*>(top->content()) : nullptr;
            found = screen && screen->publicToken() == dossier ? screen : nullptr;
            return found != nullptr;
        });
        return found;
    }

    QString dossier(std::size_t index) const { return QString::fromStdString(seed().dossiers.at(index).publicToken); }
    QString firm() const { return QString::fromStdString(seed().firmToken); }

    kvtest::MemorySecretStore store;
    Preferences prefs;
    // Built from `store` and `prefs`, so it must stay declared after them.
    DeviceIdentity identity{store, prefs};
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<OfflineHub> hub;
    std::unique_ptr<SessionKeeper> sessions;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<RootView> root;
    // Not owned; it belongs to the window and dangles once TearDown resets that, until the next
    // showWindow().
    Navigator* nav = nullptr;

    // The dossier list as the root view makes it, over which the dossier opens.
    CompaniesScreen* showList()
    {
        showWindow();
        // With `loadOnStart` off the list does not load by itself; the cases open a dossier by its
        // token and need no row.
        auto* list =
            new CompaniesScreen(*api, {.loadOnStart = false, .sessions = sessions.get(), .offline = hub.get()});
        push(list);
        return list;
    }

    // The topmost route's content as a `T`, once it is one.
    template <typename T>
    T* topmost()
    {
        // Matches on type alone, unlike workspaceOn(), and gives null if no such screen comes up
        // in time.
        T* found = nullptr;
        kvtest::runUntil([&] {
            Route* top = nav->topmost();
            found = top ? qobject_cast<T*>(top->content()) : nullptr;
            return found != nullptr;
        });
        if (found)
            nav->finishAnimations();
        return found;
    }
};

TEST_F(DossierOpenersTest, EveryPlaceThatOpensADossierHandsItsWorkspaceTheFullScope)
{
    // Each opens `dossier` as a user would from that place and answers the navigator it opens on.
    const struct {
        const char* name;
        // The navigator is returned because the dossier link case opens on the root view's own,
        // not on `nav`. A null one ends as a failed assertion in the loop below.
        std::function<Navigator*(const QString& dossier)> open;
    } cases[] = {
        {"the dossier list",
         [this](const QString& dossier) {
             showList()->openToken(dossier);
             return nav;
         }},
        {"the firm's compliance dashboard",
         [this](const QString& dossier) -> Navigator* {
             showWindow();
             ScreenArguments arguments;
             arguments.sessions = sessions.get();
             arguments.offline = hub.get();
             auto* dashboard = qobject_cast<ComplianceAlertsScreen*>(
                 kvtest::testRegistry().makeScreen(screen_names::complianceAlerts, *api, arguments));
             if (!dashboard)
                 return nullptr;
             push(dashboard);
             // launch() starts the opening without waiting for its result; workspaceOn() does the
             // waiting.
             launch(dashboard->open(dossier), u"test dashboard"_s);
             return nav;
         }},
        {"the firm's compliance dashboard a workspace's bell leads to",
         [this](const QString& dossier) -> Navigator* {
             // Starts from dossier 1 because the loop asks for dossier 0: the workspace already
             // open can't be mistaken for the one the dashboard opens.
             const QString first = this->dossier(1);
             showList()->openToken(first);
             CompanyScreen* workspace = workspaceOn(nav, first);
             auto* bell = workspace ? qobject_cast<ComplianceBell*>(workspace->bar()->bell()) : nullptr;
             if (!bell)
                 return nullptr;
             launch(bell->open(), u"test bell"_s);
             QPushButton* all = nullptr;
             kvtest::runUntil([&] {
                 all = window->findChild<QPushButton*>(u"cpNotifAllAlerts"_s);
                 return all && all->isVisible();
             });
             if (!all)
                 return nullptr;
             nav->finishAnimations();
             all->click();
             // This dashboard is made by following the button, not by the test, so the scope has
             // to survive the whole way from list to workspace, bell, dashboard and second
             // workspace.
             auto* dashboard = topmost<ComplianceAlertsScreen>();
             if (!dashboard)
                 return nullptr;
             launch(dashboard->open(dossier), u"test dashboard"_s);
             return nav;
         }},
        {"an agenda deadline",
         [this](const QString& dossier) {
             showWindow();
             auto* agenda = new AgendaScreen(*api, scope(), firm(), {});
             push(agenda);
             // The item carries the dossier's token under `company`, which ties the deadline to
             // the dossier expected on top.
             const Json deadline{{"due_on", "2025-03-11"},
                                 {"company", Json{{"token", dossier.toStdString()}, {"name", "Dossier"}}}};
             agenda->openItem(agenda::AgendaItem::deadline(deadline, {QDate(2025, 3, 11), 0}));
             return nav;
         }},
        {"a firm deadline",
         [this](const QString& dossier) {
             showWindow();
             auto* deadlines = new FirmDeadlinesPane(*api, scope(), firm());
             push(deadlines);
             launch(deadlines->openDossier(dossier), u"test firm deadline"_s);
             return nav;
         }},
        {"a dossier link",
         [this](const QString& dossier) {
             // showWindow() is not called here, so the fixture's `sessions` stays null and the
             // session checked below has to come from the root view itself.
             ApiClientTestAccess::setLoggedIn(*api, true);
             RootView::SessionServices services;
             services.offline = hub.get();
             root = std::make_unique<RootView>(*api, kvtest::testRegistry(), std::move(services));
             root->resize(1400, 900);
             root->show();
             // The link is handed over only once the gate is open.
             EXPECT_TRUE(kvtest::runUntil([] { return SignInLinkHub::instance().gateOpen.value(); }));
             SignInLinkHub::instance().accept(u"kestravon://open/company/"_s + dossier);
             return root->navigator();
         }},
    };
    const QString opened = dossier(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CompanyScreen* workspace = workspaceOn(c.open(opened), opened);
        // A missing workspace ends the whole test, as the checks below would dereference null;
        // those only record a failure and let the remaining cases run.
        ASSERT_TRUE(workspace) << "no workspace of the dossier opened";
        EXPECT_TRUE(workspace->session()) << "the workspace has no session";
        EXPECT_TRUE(workspace->dock()) << "the workspace has no dock";
        // Compares pointers: it must be this case's very hub, not merely some offline layer.
        EXPECT_EQ(workspace->offline(), hub.get()) << "the workspace has no offline layer";
        // Gives the next case a fresh fixture. The lambdas capture `this` and read the members
        // when called, so they see the rebuilt objects. After the last case the new fixture is
        // left to the framework's own TearDown.
        TearDown();
        SetUp();
    }
}

} // namespace
