#pragma once
// What other features open of the connector, found in the registry by type: the dossier's
// WinAuditor page, which the dossier's integrations catalogue opens for an active WinAuditor
// connection.
#include <QString>

#include <functional>

#include <qcoro/qcorotask.h>

#include "models/dossier_token.h"

class QWidget;

namespace kv {

class ApiClient;
struct DossierScope;

struct WinauditorConnectEntry {
    struct Inputs {
        std::function<void()> reload;  // with each of the page's own reloads
        std::function<void()> details; // its settings button: the integration's detail dialog
    };
    // Pushes the page of the dossier `scope` works in over `context`'s window; completes when it
    // is closed.
    std::function<QCoro::Task<void>(QWidget* context, ApiClient& api, const DossierScope& scope, Inputs inputs)> open;
};

// The integration overview (comparison and ledger) of `slug` for the dossier `company`, which
// the page shows as its second tab; the integrations catalogue owns it. Nobody providing it, the
// tab says where the comparison opens.
struct IntegrationOverviewEntry {
    // `zone`: the user's, for the times it shows.
    QWidget* (*make)(ApiClient& api, const DossierToken& company, const QString& slug, const QString& zone,
                     QWidget* parent) = nullptr;
};

} // namespace kv
