#pragma once
// Shared pieces of the frame's tests: a client that talks to nobody, fake home screens, and
// a clean state of the process-wide link hub and flags before each test.
#include <QWidget>

#include <memory>

#include "features/messenger/logic/messenger_screens.h"
#include "features/workspace/logic/workspace_screens.h"
#include "l10n/app_locale.h"
#include "security/device_identity.h"
#include "security/signin_link_hub.h"
#include "services/api_client.h"
#include "shell/app_lock_gate.h"
#include "shell/feature_registry.h"
#include "support/features.h"
#include "support/memory_secret_store.h"
#include "support/test_registry.h"
#include "support/wait.h"
#include "util/help_hints.h"
#include "util/preferences.h"

namespace frametest {

using namespace Qt::StringLiterals;

inline void resetProcessState()
{
    kv::SignInLinkHub& links = kv::SignInLinkHub::instance();
    links.gateOpen.set(false);
    links.ssoPending.set(std::nullopt);
    links.openPending.set(std::nullopt);
    links.panelPending.set(std::nullopt);
    kv::AppLocale::instance().code.set(u"fr"_s);
    kv::AppLockGate::lockProvider() = {};
    kv::AppLockGate::lockScreenShown().set(false);
    kvtest::testRegistry().clear();
    const int seq = kv::HelpHints::instance().current.value().sequence;
    kv::HelpHints::instance().current.set(kv::HelpHint{QString(), QString(), seq});
}

// Fake screens named after what they stand for; the number tells instances apart.
inline void registerFakeScreens()
{
    kv::FeatureRegistry& screens = kvtest::testRegistry();
    static int built = 0;
    auto named = [](QString name) {
        return [name](kv::ApiClient&, const kv::ScreenArguments&) -> QWidget* {
            auto* w = new QWidget;
            w->setObjectName(name);
            w->setProperty("instance", ++built);
            return w;
        };
    };
    screens.addScreen(kv::screen_names::login, named(u"fakeLogin"_s));
    screens.addScreen(kv::screen_names::passwordChange, named(u"fakePasswordChange"_s));
    screens.addScreen(kv::screen_names::companies, named(u"fakeCompanies"_s));
    screens.addScreen(kv::screen_names::sso, [](kv::ApiClient&, const kv::ScreenArguments& arguments) -> QWidget* {
        auto* w = new QWidget;
        w->setObjectName(u"fakeSso"_s);
        w->setProperty("ticket", arguments.token);
        return w;
    });
    screens.addScreen(kv::screen_names::messenger,
                      [](kv::ApiClient&, const kv::ScreenArguments& arguments) -> QWidget* {
                          auto* w = new QWidget;
                          w->setObjectName(u"fakeInbox"_s);
                          w->setProperty("company", arguments.company.value_or(QString()));
                          return w;
                      });
    screens.addScreen(kv::screen_names::company, [](kv::ApiClient&, const kv::ScreenArguments& arguments) -> QWidget* {
        auto* w = new QWidget;
        w->setObjectName(u"fakeCompany"_s);
        w->setProperty("company", arguments.company.value_or(QString()));
        w->setProperty("tab", arguments.tab ? QVariant(*arguments.tab) : QVariant());
        w->setProperty("search", arguments.search ? QVariant(*arguments.search) : QVariant());
        return w;
    });
    // The links as the features route them, to the fake screens.
    kv::FeatureRegistry everything;
    kvtest::registerLinkedFeatures(everything);
    for (const kv::LinkRoute& route : everything.linkRoutes())
        screens.addLinkRoute(route);
    if (const kv::OpenLinkRoute* route = everything.openLinkRoute())
        screens.setOpenLinkRoute(*route);
}

// A client whose service is out of reach (nothing in these tests goes to the network).
struct OfflineClient {
    explicit OfflineClient(QString address = u"http://127.0.0.1:1"_s)
        : client(std::make_unique<kv::ApiClient>(kv::ApiClient::dioFor(address), prefs, vault, device))
    {}
    // Work the test's views started (a device registration reading the keychain) may still
    // be waiting on the event loop: it runs to its end while what it uses is alive, not in
    // the next test of the same process.
    ~OfflineClient()
    {
        for (int round = 0; round < 4; ++round)
            kvtest::drainEvents();
    }
    kv::Preferences prefs;
    kvtest::MemorySecretStore vault;
    kv::DeviceIdentity device{vault, prefs};
    std::unique_ptr<kv::ApiClient> client;
};

} // namespace frametest
