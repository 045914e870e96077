#pragma once
// What a benchmark of screens sets up around them: a keychain that keeps nothing (it never
// signs in) and the light theme without motion, so that the first frame is the finished one.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "security/device_identity.h"
#include "security/secret_store.h"
#include "services/api_client.h"
#include "theme/theme.h"
#include "util/app_preferences.h"
#include "util/preferences.h"

namespace kvbench {

class NoSecrets : public kv::SecretStore {
public:
    QCoro::Task<std::optional<QString>> read(QString) override { co_return std::nullopt; }
    QCoro::Task<bool> write(QString, QString) override { co_return false; }
    QCoro::Task<void> remove(QString) override { co_return; }
};

inline void useQuietLightTheme(kv::Preferences& prefs)
{
    kv::AppPreferences::instance().init(&prefs);
    kv::AppPreferencesState state;
    state.themeId = QStringLiteral("papier");
    state.reduceMotion = true;
    kv::applyTheme(*qApp, state, false);
}

// A client of a service that is never there, for screens fed their answers directly; the light
// theme without motion is in force once it is made.
struct UnreachableClient {
    kv::Preferences prefs;
    NoSecrets secrets;
    kv::DeviceIdentity device{secrets, prefs};
    std::unique_ptr<kv::ApiClient> api;

    UnreachableClient()
    {
        api = std::make_unique<kv::ApiClient>(kv::ApiClient::dioFor(QStringLiteral("http://127.0.0.1:1")), prefs,
                                              secrets, device);
        useQuietLightTheme(prefs);
    }
};

// Runs the event loop until `done`.
template <class F>
void runUntil(F done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Runs the event loop until nothing is left to do.
inline void settle()
{
    while (QCoreApplication::eventDispatcher()->processEvents(QEventLoop::AllEvents)) {
    }
}

} // namespace kvbench
