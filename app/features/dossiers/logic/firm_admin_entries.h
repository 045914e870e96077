#pragma once
// What the dossier list opens of the firm's administration, provided by the feature that owns
// it and found in the registry by type; without a provider the list keeps its pages. The firm
// settings find the cards of other features here the same way: a card nobody provides takes no
// room.
#include <QString>

#include <functional>

#include <qcoro/qcorotask.h>

#include "session/screen_scope.h"

class QWidget;

namespace kv {

class ApiClient;

struct FirmAdminScreens {
    // Pushes the team screen, or the firm settings, of `firm` (its public token) over
    // `context`'s window; completes when it is closed.
    std::function<QCoro::Task<void>(QWidget* context, ApiClient& api, ScreenScope scope, QString firm)> openTeam;
    std::function<QCoro::Task<void>(QWidget* context, ApiClient& api, ScreenScope scope, QString firm)>
        openFirmSettings;
};

// The block of the firm's link requests between the list's toolbar and its dossiers: nothing
// while none waits. `onLinked` runs after an accepted request made the link.
struct LinkRequestsEntry {
    std::function<QWidget*(ApiClient& api, ScreenScope scope, QString firm, std::function<void()> onLinked,
                           QWidget* parent)>
        make;
};

// The firm's device security card, shown under the firm settings' identity form.
struct FirmDeviceSecurityCard {
    QWidget* (*make)(ApiClient& api, const ScreenScope& scope, QWidget* parent) = nullptr;
};

// The firm's developer section (tokens and webhooks), shown under the device security card.
struct FirmDevelopersSection {
    QWidget* (*make)(ApiClient& api, const ScreenScope& scope, QWidget* parent) = nullptr;
};

} // namespace kv
