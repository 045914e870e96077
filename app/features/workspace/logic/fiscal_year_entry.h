#pragma once
// The dialog of a fiscal year's periods and closing, which the workspace provides: the
// workspace's own year menu opens it, and so does the dossier's settings page. Declared here,
// where the settings reach it.
#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "models/company.h"

class QWidget;

namespace kv {

class ApiClient;

struct FiscalYearEntry {
    // Over `context`, closing dates in `zone`; answers whether the user changed something, none
    // when the dialog could not be shown.
    std::function<QCoro::Task<std::optional<bool>>(QWidget* context, ApiClient& api, Company company, FiscalYear year,
                                                   QString zone)>
        show;
};

} // namespace kv
