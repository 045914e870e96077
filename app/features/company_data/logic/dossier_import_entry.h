#pragma once
// The dossier import dialog (accounts, entries or third parties from a file, a dry run before
// the commit), as the feature that owns it provides it to the registry. Screens that offer an
// import find it by type at the moment the user asks; while nobody provides it they say so.
#include <functional>

#include <QCoro/QCoroTask>

#include "models/company.h"

class QWidget;

namespace kv {

class ApiClient;

struct DossierImportEntry {
    // Completes when the dialog closes; what it imported is the dialog's business.
    std::function<QCoro::Task<void>(QWidget* context, ApiClient& api, Company company)> show;
};

} // namespace kv
