#pragma once
// What other features show of developer access, found in the registry by type: the assistant
// entry card, which the firm's catalogue (full) and a dossier's integrations (compact) place.
#include <QString>

class QWidget;

namespace kv {

class ApiClient;

struct McpEntryCard {
    // The card for `firm` (its public token; empty: none), which opens the assistant access view.
    QWidget* (*make)(ApiClient& api, const QString& firm, bool compact, QWidget* parent) = nullptr;
};

} // namespace kv
