/*
 * Gives a test an API client on the test service and a navigator window, then opens a bank view
 * there and waits for its data. SetUp builds the client before the window because views are made
 * with a reference to it. openBank puts the view on the navigator and ends in settle, which tests
 * call again after steps that send requests. TearDown drops the window while the client still
 * exists.
 */
#pragma once
// The bank tab of one seeded dossier in a navigator window, against the test service.
#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QSize>
#include <QTime>
#include <QWidget>

#include <memory>
#include <string>

#include "features/bank/ui/bank_view.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "shell/shortcut_dispatcher.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "util/preferences.h"

namespace kvtest {

class BankViewHarness : public TestServiceTest {
protected:
    explicit BankViewHarness(QSize windowSize) : m_windowSize(windowSize) {}

    void SetUp() override
    {
        using namespace Qt::StringLiterals;
        kv::AppLocale::instance().code.set(u"fr"_s);
        api = std::make_unique<kv::ApiClient>(kv::ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity,
                                              adminToken());
        nav = showNavigatorWindow(window, m_windowSize);
        kv::ShortcutDispatcher::instance().install();
    }
    void TearDown() override
    {
        window.reset();
        drainEvents();
        kv::ShortcutDispatcher::instance().uninstall();
    }

    // The bank tab of the dossier `token` for the year 2025, once its first page has come.
    kv::BankView* openBank(const QString& token, const QString& code)
    {
        using namespace Qt::StringLiterals;
        kv::Company company;
        company.publicToken = token;
        company.code = code;
        kv::FiscalYear year;
        year.code = u"2025"_s;
        year.startsOn = QDateTime(QDate(2025, 1, 1), QTime(0, 0));
        year.endsOn = QDateTime(QDate(2025, 12, 31), QTime(0, 0));
        auto* view = new kv::BankView(*api, company, year, nullptr, nullptr);
        nav->open(kv::RouteKind::page, view, {});
        nav->finishAnimations();
        settle(view);
        return view;
    }
    void settle(kv::BankView* view)
    {
        // One idle moment is not enough: an answer handled in drainEvents may start a further
        // request, so the wait is repeated.
        for (int i = 0; i < 3; ++i) {
            runUntil([&] { return api->httpClient()->inFlight() == 0; });
            drainEvents();
        }
        // A failed assertion here leaves settle only; openBank still returns the view and the test
        // runs on, marked as failed.
        ASSERT_TRUE(runUntil([&] { return !view->model().query().loading(); }));
        drainEvents();
    }

    // The order matters: identity is built from store and prefs, and the window is destroyed
    // before api.
    kv::Preferences prefs;
    MemorySecretStore store;
    kv::DeviceIdentity identity{store, prefs};
    std::unique_ptr<kv::ApiClient> api;
    std::unique_ptr<QWidget> window;
    kv::Navigator* nav = nullptr;

private:
    QSize m_windowSize;
};

} // namespace kvtest
