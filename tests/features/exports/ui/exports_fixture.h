#pragma once
// What the exports tests share: the test service, a client signed in as the firm's admin, the
// French texts and the light theme; the client is left with nothing in flight.
#include <memory>

#include "l10n/app_locale.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "services/endpoints/companies.h"
#include "services/http/http_client.h"
#include "kit/navigation/navigator.h"
#include "models/company.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/run_task.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "util/preferences.h"

namespace kvtest {

class ExportsServiceTest : public TestServiceTest {
protected:
    void SetUp() override
    {
        kv::AppLocale::instance().code.set(QStringLiteral("fr"));
        useTheme(QStringLiteral("papier"));
        api = std::make_unique<kv::ApiClient>(kv::ApiClient::dioFor(baseUrl().chopped(3)), prefs, vault, device,
                                              adminToken());
    }
    void TearDown() override
    {
        runUntil([this] { return api->httpClient()->inFlight() == 0; });
    }

    kv::Preferences prefs;
    MemorySecretStore vault;
    kv::DeviceIdentity device{vault, prefs};
    std::unique_ptr<kv::ApiClient> api;
};

// The same with the first seeded dossier read from the service and a window to show it in.
class ExportsDossierTest : public ExportsServiceTest {
protected:
    void SetUp() override
    {
        ExportsServiceTest::SetUp();
        nav = showNavigatorWindow(window, QSize(1280, 900));
        token = QString::fromStdString(seed().dossiers.at(0).publicToken);
        const auto read = run(api->companies().company(kv::DossierToken{token}));
        ASSERT_TRUE(read.value);
        company = *read.value;
        fiscalYear = company.fiscalYears.front();
    }

    std::unique_ptr<QWidget> window;
    kv::Navigator* nav = nullptr;
    QString token;
    kv::Company company;
    kv::FiscalYear fiscalYear;
};

} // namespace kvtest
