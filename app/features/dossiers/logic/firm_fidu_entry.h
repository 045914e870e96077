#pragma once
// The firm's fiduciary tools, which the dossier list opens from its firm actions; provided by
// the fiduciary feature and found in the registry by type. Without a provider the list keeps
// its page.
#include <QString>

#include <functional>

#include <qcoro/qcorotask.h>

#include "session/screen_scope.h"

class QWidget;

namespace kv {

class ApiClient;

struct FirmFiduEntry {
    // Pushes the firm screen of `firm` (its public token) over `context`'s window; completes
    // when it is closed.
    std::function<QCoro::Task<void>(QWidget* context, ApiClient& api, ScreenScope scope, QString firm)> open;
};

} // namespace kv
