#pragma once
// A client of the test service signed in as the firm's admin, with the user's zone pinned to
// Brussels, for the history, trash and activity models.
#include <memory>

#include "l10n/app_locale.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "support/memory_secret_store.h"
#include "support/run_task.h"
#include "support/test_service_fixture.h"
#include "util/preferences.h"
#include "util/user_time.h"

namespace kvtest {

class HistoryClientTest : public TestServiceTest {
protected:
    void SetUp() override
    {
        kv::AppLocale::instance().code.set(QStringLiteral("fr"));
        userTime.configure(QStringLiteral("Europe/Brussels"));
        api = std::make_unique<kv::ApiClient>(kv::ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity,
                                              adminToken());
        api->setUserTime(&userTime);
        auto me = run(api->me());
        ASSERT_TRUE(me.value.has_value());
    }
    // A dossier by seeding order; the first has the small trash.
    QString dossier(std::size_t index = 1) const
    {
        return QString::fromStdString(seed().dossiers.at(index).publicToken);
    }

    MemorySecretStore store;
    kv::Preferences prefs;
    kv::DeviceIdentity identity{store, prefs};
    kv::UserTime userTime;
    std::unique_ptr<kv::ApiClient> api;
};

} // namespace kvtest
