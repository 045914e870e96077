#pragma once
// The two ends of a dossier's official status on the phone. The compliance feature provides the
// status card for a page outside it; the phone layout provides its compliance page, which holds
// that card, and only the phone layout does: a screen that finds the page entry is in the
// phone layout and opens a dossier's status there instead of in the workspace.
#include <functional>

#include <qcoro/qcorotask.h>

#include "models/company.h"

class QWidget;

namespace kv {

class ApiClient;
class Session;

struct ComplianceCardEntry {
    // The dossier's status card; `withTitle` off leaves its title to the page around it.
    std::function<QWidget*(ApiClient& api, Company company, Session* session, bool withTitle)> make;
};

struct PhoneCompliancePageEntry {
    // Pushes the dossier's compliance page over the navigator of `from`; completes when the
    // page is closed (at once when `from` is in no window).
    std::function<QCoro::Task<void>(QWidget* from, ApiClient& api, Company company, Session* session)> open;
};

} // namespace kv
