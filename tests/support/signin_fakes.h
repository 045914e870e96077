#pragma once
// Stand-ins for the sign-in tests: an owner check and a desktop notifier that record what was
// asked, and one computer against the test service (the fake clock comes along).
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "security/credential_vault.h"
#include "security/desktop_notifier.h"
#include "security/device_identity.h"
#include "security/device_owner_check.h"
#include "services/api_client.h"
#include "support/fake_clock.h"
#include "support/memory_secret_store.h"
#include "support/run_task.h"
#include "support/wait.h"
#include "util/preferences.h"

namespace kvtest {

class FakeOwnerCheck : public kv::DeviceOwnerCheck {
public:
    QCoro::Task<bool> available() override { co_return isAvailable; }
    QCoro::Task<bool> authenticate(QString) override
    {
        ++asked;
        co_return confirms;
    }
    bool isAvailable = true;
    bool confirms = true;
    int asked = 0;
};

class RecordingNotifier : public kv::DesktopNotifier {
public:
    void show(const QString& title, const QString& body, std::function<void()> onClick) override
    {
        shown.push_back({title, body, std::move(onClick)});
    }
    struct Notice {
        QString title;
        QString body;
        std::function<void()> onClick;
    };
    std::vector<Notice> shown;
};

// One computer: its own keychain (so its own device identity), preferences and client.
struct Computer {
    explicit Computer(const QString& root, std::optional<QString> token = std::nullopt)
        : vaultItems(), prefs(), identity(vaultItems, prefs), credentials(vaultItems, prefs),
          api(kv::ApiClient::dioFor(root), prefs, vaultItems, identity, token)
    {
        if (auto* retry = api.rateLimitRetry()) {
            retry->sleep = [this](std::chrono::milliseconds d) -> QCoro::Task<void> {
                waits.push_back(d);
                co_return;
            };
        }
    }
    // Work the client started on its own (the preference synchronisation after a sign-in)
    // ends before the computer goes, so no request is left running.
    ~Computer()
    {
        kvtest::runUntil([this] { return api.httpClient()->inFlight() == 0; });
    }
    QString deviceId() { return *kvtest::run(identity.id()).value; }

    kvtest::MemorySecretStore vaultItems;
    kv::Preferences prefs;
    kv::DeviceIdentity identity;
    kv::CredentialVault credentials;
    kv::ApiClient api;
    std::vector<std::chrono::milliseconds> waits;
};

} // namespace kvtest
