#pragma once
// The offline strip of the dossier list and the workspace, fed by the offline layer.
#include <QString>
#include <QWidget>

#include <functional>

namespace kv {

class OfflineBanner;
class OfflineHub;

// A strip that follows the status and cache notice of `hub` (none: no offline layer, and the
// strip takes no room); a hub that goes away leaves the plain online screen. `zone` gives the
// user's time zone for the dates it writes.
OfflineBanner* makeOfflineBanner(OfflineHub* hub, std::function<QString()> zone, QWidget* parent = nullptr);

} // namespace kv
