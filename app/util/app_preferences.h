#pragma once
// The application's own preferences that follow the user; for now the guided-tour state key.
#include <QString>

#include "util/notifier.h"

namespace kv {

class AppPreferences {
public:
    static AppPreferences& instance();

    // The user key whose guided-tour state is current ("demo" during a demo without own session).
    Notifier<QString> tourKey;

    void loadTourState(const QString& userKey) { tourKey.set(userKey); }
};

} // namespace kv
