#pragma once
// What the compliance feature offers the title bars of the dossier list and the workspace: the
// notification bell. The bars find it in the registry by type and place what it makes; while
// nobody provides it they show no bell.
#include <QString>

#include <functional>
#include <optional>

#include "models/dossier_token.h"
#include "util/clock.h"

class QWidget;

namespace kv {

class ApiClient;
class OfflineHub;
class Session;
class SessionKeeper;

struct ComplianceBellHost {
    // Opens the firm's compliance dashboard; none: the panel offers no way there.
    std::function<void()> openAlerts;
    // Shows the firm's link requests; none: their count and banner stay out of the bell.
    std::function<void()> openLinkRequests;
    int iconSize = 18;
    // The signed-in user's session (the zone of dates, the pending link requests); none: signed out.
    Session* session = nullptr;
    // Shows a dossier's status tab; none: the bell pushes the workspace itself, made with the
    // two below.
    std::function<void(DossierToken dossier)> openDossier;
    SessionKeeper* sessions = nullptr;
    OfflineHub* offline = nullptr;
    // The bell's periodic refresh and the clock its times are told against (none: Qt's).
    TickerFactory tickers;
    Now now;
};

struct ComplianceEntry {
    // A bell for a title bar, owned by `parent`.
    std::function<QWidget*(ApiClient& api, ComplianceBellHost host, QWidget* parent)> bell;
};

} // namespace kv
