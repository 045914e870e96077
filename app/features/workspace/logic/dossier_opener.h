#pragma once
// How a screen of another feature opens a dossier's workspace: which dossier, on which tab,
// with which link's search, made within the screen's own scope (the session keeper and the
// offline layer it was handed). The workspace provides it from its registration; a screen
// finds it by type when it opens a dossier, so every dossier it opens has its session, dock
// and offline copy, as one opened from the dossier list has.
#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "models/dossier_token.h"
#include "session/screen_scope.h"

class QWidget;

namespace kv {

class ApiClient;

struct DossierOpening {
    DossierToken dossier;
    // The tab it opens on; none: the user's home tab.
    std::optional<QString> tab;
    // The search text a link hands the cloud tab.
    std::optional<QString> search;
};

struct DossierOpener {
    // Pushes the workspace over `from`'s window; completes when it is closed (at once when
    // `from` is in no window).
    std::function<QCoro::Task<void>(QWidget* from, ApiClient& api, ScreenScope scope, DossierOpening opening)> open;
};

} // namespace kv
