#pragma once
// The compliance screens' fixture: the firm's admin signed in (with a session of their own, so
// their time zone can change under a screen), in French and the light theme, and a window with
// a navigator to show the screen in.
#include <QSize>
#include <QWidget>

#include <memory>

#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "session/session.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "util/preferences.h"

namespace kvtest {

class SignedInScreenTest : public TestServiceTest {
protected:
    void SetUp() override
    {
        kv::AppLocale::instance().code.set(QStringLiteral("fr"));
        useTheme(QStringLiteral("papier"));
        api = std::make_unique<kv::ApiClient>(kv::ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity,
                                              adminToken());
        session = std::make_unique<kv::Session>(*api);
        nav = showNavigatorWindow(window, QSize(1280, 900));
    }
    void TearDown() override
    {
        window.reset();
        session.reset();
        drainEvents();
    }
    // Shows `screen` as the page on top.
    void show(QWidget* screen)
    {
        nav->open(kv::RouteKind::page, screen, {});
        nav->finishAnimations();
    }

    MemorySecretStore store;
    kv::Preferences prefs;
    kv::DeviceIdentity identity{store, prefs};
    std::unique_ptr<kv::ApiClient> api;
    std::unique_ptr<kv::Session> session;
    std::unique_ptr<QWidget> window;
    kv::Navigator* nav = nullptr;
};

} // namespace kvtest
