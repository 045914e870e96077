#pragma once
// What a benchmark of screens sets up around them: a keychain that keeps nothing (it never
// signs in) and the light theme without motion, so that the first frame is the finished one.
#include <QApplication>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

#include "security/secret_store.h"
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

} // namespace kvbench
