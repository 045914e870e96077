#pragma once
// A screen test against the test service: signed in as one of the seeded accounts, a navigator
// window to show the screen in, and what such a test does again and again: let the requests
// and animations settle, wait for a dialog, press a button as the user would, count the
// requests the service received and take the screen's pictures in both themes.
#include <QAbstractButton>
#include <QDir>
#include <QSize>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kit/dialogs/wide_alert_dialog.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/run_task.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "util/preferences.h"

namespace kvtest {

class ServiceScreenTest : public TestServiceTest {
protected:
    void TearDown() override
    {
        window.reset();
        drainEvents();
    }

    void signIn(const std::string& email, QSize size)
    {
        kv::AppLocale::instance().code.set(QStringLiteral("fr"));
        api = std::make_unique<kv::ApiClient>(kv::ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity,
                                              tokenFor(email));
        ASSERT_TRUE(run(api->me()).value.has_value());
        nav = showNavigatorWindow(window, size);
    }
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            runUntil([&] { return api->httpClient()->inFlight() == 0; });
            drainEvents();
        }
        nav->finishAnimations();
        drainEvents();
    }
    // The dialog once it shows, none when it never does.
    kv::WideAlertDialog* dialog(const QString& name)
    {
        kv::WideAlertDialog* found = nullptr;
        runUntil([&] {
            found = window->findChild<kv::WideAlertDialog*>(name);
            return found && found->isVisible();
        });
        nav->finishAnimations();
        drainEvents();
        return found;
    }
    // A click as the user's, wherever the dialog's scrolling has put the button.
    void press(QWidget* parent, const QString& button)
    {
        ASSERT_NE(parent, nullptr);
        auto* b = parent->findChild<QAbstractButton*>(button);
        ASSERT_NE(b, nullptr) << button.toStdString();
        b->click();
        drainEvents();
    }
    // The requests of `method` the service received on `path` exactly.
    std::size_t count(const char* method, const std::string& path)
    {
        std::size_t n = 0;
        for (const auto& r : service().requests())
            if (r.method == method && r.path == path)
                ++n;
        return n;
    }
    void shoot(const QString& prefix, const QString& name)
    {
        const QString dir = shotDir();
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        for (const QString& theme : {QStringLiteral("papier"), QStringLiteral("encre")}) {
            useTheme(theme);
            drainEvents();
            EXPECT_TRUE(kvtest::savePicture(window->grab(),
                                            dir + u'/' + prefix + u'-' + name + u'-' + theme + QStringLiteral(".png")));
        }
        useTheme(QStringLiteral("papier"));
    }

    kv::Preferences prefs;
    MemorySecretStore store;
    kv::DeviceIdentity identity{store, prefs};
    std::unique_ptr<kv::ApiClient> api;
    std::unique_ptr<QWidget> window;
    kv::Navigator* nav = nullptr;
};

} // namespace kvtest
