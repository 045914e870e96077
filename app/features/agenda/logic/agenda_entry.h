#pragma once
// What the agenda offers the other features: its screen for a firm, and the editor that plans
// an event for one dossier. The dossier list finds it in the registry by type.
#include <QString>

#include <functional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/company.h"

class QWidget;

namespace kv {

class ApiClient;

struct AgendaEntry {
    // Pushes the agenda of `firm` (its public token) over `context`'s window; completes when it
    // is closed. `companies` are the firm's dossiers, offered by the editor.
    std::function<QCoro::Task<void>(QWidget* context, ApiClient& api, QString firm, std::vector<Company> companies)>
        open;
    // The editor for a new event of `company` starting now; completes when it closes.
    std::function<QCoro::Task<void>(QWidget* context, ApiClient& api, QString firm, std::vector<Company> companies,
                                    Company company)>
        createFor;
};

} // namespace kv
