#pragma once
// What the dossier list shows of the firm's dossier transfers, provided by the feature that
// owns them and found in the registry by type; without a provider the list keeps its page.
#include <QString>

#include <functional>

#include <qcoro/qcorotask.h>

class QToolButton;
class QWidget;

namespace kv {

class ApiClient;

struct DossierTransfersEntry {
    // The signed-in user's time zone, asked when dates are shown.
    using Zone = std::function<QString()>;
    // The header's transfers button for `firm` (its public token), counting the requests that
    // wait; `afterClose` runs each time the dialog it opens has closed.
    std::function<QToolButton*(ApiClient& api, QString firm, Zone zone, std::function<void()> afterClose)> makeButton;
    // The transfers dialog alone (the folded actions menu); completes when it closes.
    std::function<QCoro::Task<void>(QWidget* context, ApiClient& api, QString firm, Zone zone)> open;
};

} // namespace kv
