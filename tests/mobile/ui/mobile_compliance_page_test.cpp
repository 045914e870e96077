// The firm's compliance dashboard opening a dossier against the in-process test service: in the
// phone layout on the phone's compliance page (the status card under the page's own title),
// elsewhere, and on the phone when the user's dossier list could not be read, in the
// workspace's status tab. Back on the dashboard the list is read again. With KV_SHOT_DIR set,
// pictures of the phone page in a light and a dark theme.
#include <gtest/gtest.h>

#include <QLabel>
#include <QListView>
#include <QPushButton>

#include "features/compliance/logic/compliance_page_entry.h"
#include "features/compliance/ui/compliance_alerts_screen.h"
#include "features/compliance/ui/compliance_view.h"
#include "features/workspace/ui/company_screen.h"
#include "kit/controls/label_elider.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "mobile/ui/compliance_page.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "support/features.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/screen_theme.h"
#include "support/test_registry.h"
#include "support/test_service_fixture.h"
#include "support/theme_pictures.h"
#include "support/wait.h"
#include "util/async.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

struct OpenCase {
    const char* name;
    bool phoneLayout;
    bool dossierListRead;
    bool onPhonePage; // else the workspace on its status tab
};

class DashboardOpensADossier : public kvtest::TestServiceTest, public ::testing::WithParamInterface<OpenCase> {
protected:
    void SetUp() override
    {
        AppLocale::instance().code.set(u"fr"_s);
        useTheme(u"papier"_s);
        api = std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity,
                                          adminToken());
        kvtest::registerFeatures();
        if (GetParam().phoneLayout)
            provideCompliancePage(kvtest::testRegistry());
        nav = kvtest::showNavigatorWindow(window, GetParam().phoneLayout ? QSize(390, 844) : QSize(1400, 900));
        FeatureRegistry::attach(window.get(), &kvtest::testRegistry());
    }
    void TearDown() override
    {
        FeatureRegistry::attach(window.get(), nullptr);
        window.reset();
        kvtest::drainEvents();
        kvtest::testRegistry().clear();
        service().clearFaults();
    }
    std::size_t dashboardReads()
    {
        std::size_t n = 0;
        for (const auto& r : service().requests())
            n += r.method == "GET" && r.path == "/v1/compliance";
        return n;
    }

    kvtest::MemorySecretStore store;
    Preferences prefs;
    DeviceIdentity identity{store, prefs};
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;
};

TEST_P(DashboardOpensADossier, OnThePhonesPageOnlyInThePhoneLayoutWithTheDossiersRecord)
{
    const OpenCase& c = GetParam();
    if (!c.dossierListRead)
        service().forceStatus("/v1/companies", 500);
    auto* screen = new ComplianceAlertsScreen(*api, {});
    launch(nav->pushPage(screen, u"complianceAlerts"_s), u"dashboard"_s);
    nav->finishAnimations();
    ASSERT_TRUE(kvtest::runUntil([&] { return !screen->loading(); }));
    ASSERT_GT(screen->list()->model()->rowCount(), 0);
    const QString token = screen->list()->model()->index(0, 0).data(DashboardListModel::TokenRole).toString();
    const std::size_t readsBefore = dashboardReads();

    screen->activate(0);
    QWidget* opened = nullptr;
    ASSERT_TRUE(kvtest::runUntil([&] {
        opened = c.onPhonePage ? static_cast<QWidget*>(window->findChild<CompliancePage*>())
                               : static_cast<QWidget*>(window->findChild<CompanyScreen*>());
        return opened != nullptr;
    }));
    nav->finishAnimations();
    if (c.onPhonePage) {
        auto* page = static_cast<CompliancePage*>(opened);
        EXPECT_EQ(window->findChild<CompanyScreen*>(), nullptr);
        EXPECT_EQ(page->company().publicToken, token);
        // The page carries the title; the card under it leaves its own empty.
        auto* title = page->findChild<ElidedLabel*>(u"title"_s);
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->fullText(), u"Situation officielle"_s);
        auto* card = qobject_cast<ComplianceView*>(page->card());
        ASSERT_NE(card, nullptr);
        EXPECT_TRUE(page->isAncestorOf(card));
        EXPECT_TRUE(page->findChild<QLabel*>(u"cpTitle"_s)->text().isEmpty());
        ASSERT_TRUE(kvtest::runUntil([&] { return card->answer().has_value(); }));
        AppLocale::instance().code.set(u"en"_s);
        EXPECT_EQ(title->fullText(), u"Official status"_s);
        AppLocale::instance().code.set(u"fr"_s);
        kvtest::drainEvents();
        kvtest::shootInThemes(window.get(), u"compliance-phone-page"_s, QString::fromLatin1(c.name),
                              [this] { nav->finishAnimations(); });
    } else {
        auto* workspace = static_cast<CompanyScreen*>(opened);
        EXPECT_EQ(window->findChild<CompliancePage*>(), nullptr);
        EXPECT_EQ(workspace->publicToken(), token);
        ASSERT_TRUE(kvtest::runUntil([&] { return workspace->tab() == u"compliance"_s; }));
    }

    // Closing what was opened brings back the dashboard, which reads its list again.
    nav->pop();
    nav->finishAnimations();
    ASSERT_TRUE(kvtest::runUntil([&] { return dashboardReads() == readsBefore + 1 && !screen->loading(); }));
    EXPECT_TRUE(screen->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Layouts, DashboardOpensADossier,
                         ::testing::Values(OpenCase{"desktop", false, true, false},
                                           OpenCase{"phone", true, true, true},
                                           OpenCase{"phone_without_the_dossier_list", true, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
