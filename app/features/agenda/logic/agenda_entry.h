#pragma once
// What the agenda offers the other features: its screen for a firm, and the editor that plans
// an event for one dossier. The dossier list finds it in the registry by type.
#include <QString>

#include <functional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/company.h"
#include "session/screen_scope.h"

class QWidget;

namespace kv {

class ApiClient;

struct AgendaEntry {
    // Pushes the agenda of `firm` (its public token) over `context`'s window; completes when it
    // is closed. `companies` are the firm's dossiers, offered by the editor; `scope` is what the
    // dossier list works in, which a dossier opened from the agenda gets as well.
    std::function<QCoro::Task<void>(QWidget* context, ApiClient& api, ScreenScope scope, QString firm,
                                    std::vector<Company> companies)>
        open;
    // The editor for a new event of `company` starting now; completes when it closes.
    std::function<QCoro::Task<void>(QWidget* context, ApiClient& api, ScreenScope scope, QString firm,
                                    std::vector<Company> companies, Company company)>
        createFor;
};

} // namespace kv
