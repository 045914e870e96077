#pragma once
// What the messenger offers the title bars of the dossier list and the workspace: the button
// that leads to the firm's inbox with the user's unread count. The bars find it in the registry
// by type and place what it makes; while nobody provides it they show no such button.
#include <functional>

#include "util/clock.h"

class QWidget;

namespace kv {

class ApiClient;
class Session;

struct MessengerInboxHost {
    // The signed-in user's session (their zone, handled marks, demo mode); none: signed out.
    Session* session = nullptr;
    // The badge's periodic refresh (none: Qt's timers).
    TickerFactory tickers;
};

struct MessengerInboxEntry {
    // The inbox button for a title bar, owned by `parent`.
    std::function<QWidget*(ApiClient& api, MessengerInboxHost host, QWidget* parent)> button;
};

} // namespace kv
