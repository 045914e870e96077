#pragma once
// What the dossier list opens of the firm's own integrations, provided by the feature that owns
// them and found in the registry by type; without a provider the list keeps its page.
#include <QString>

#include <functional>

#include <qcoro/qcorotask.h>

#include "session/screen_scope.h"

class QWidget;

namespace kv {

class ApiClient;

struct FirmIntegrationsEntry {
    // Pushes the catalogue of `firm` (its public token) over `context`'s window; completes when
    // it is closed.
    std::function<QCoro::Task<void>(QWidget* context, ApiClient& api, ScreenScope scope, QString firm)> open;
};

} // namespace kv
