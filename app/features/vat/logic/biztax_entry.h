#pragma once
// What the VAT feature offers the others: the corporate-tax preparation page of one dossier
// and fiscal year. The annual accounts and the firm's corporate-tax pane find it in the
// registry by type and label their button with "bz.open".
#include <functional>

#include <qcoro/qcorotask.h>

#include "models/company.h"

class QWidget;

namespace kv {

class ApiClient;

struct BiztaxEntry {
    // Pushes the page over `context`'s window; completes when it is closed.
    std::function<QCoro::Task<void>(QWidget* context, ApiClient& api, Company company, FiscalYear fiscalYear)> open;
};

} // namespace kv
