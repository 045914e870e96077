#pragma once
// What the catalogue shows of three pieces other features provide (the assistant-protocol entry
// card, the WinAuditor connector page, the drafts mandate card) where their entry is not found
// (a view outside a window with the registry, a program made without them): each in its least
// form, behind the one call the catalogue makes.
#include <QString>
#include <QWidget>

#include <functional>

#include <qcoro/qcorotask.h>

#include "models/dossier_token.h"

namespace kv {

class ApiClient;

// The compact assistant-protocol card, for the dossier's firm (empty: none).
QWidget* mcpEntryCard(const QString& firmToken, QWidget* parent = nullptr);

struct WinauditorPageInputs {
    DossierToken token;
    std::function<void()> reload;  // with each of the page's own reloads
    std::function<void()> details; // its settings button: the integration's detail dialog
    QString name;
    QString zone;
};
// Opens the dossier's WinAuditor page and completes when it is closed.
QCoro::Task<void> openWinauditorConnectPage(QWidget* context, ApiClient& api, WinauditorPageInputs inputs);

// The drafts mandate card of the dossier.
QWidget* draftMandateCard(ApiClient& api, const DossierToken& token, QWidget* parent = nullptr);

} // namespace kv
