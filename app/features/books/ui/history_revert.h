#pragma once
// The one way the application asks the service to undo a change: the dialog that says what
// will happen and takes an optional reason, the request, the green confirmation, and the
// dialog that explains a refusal.
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "features/books/logic/history_labels.h"
#include "models/dossier_token.h"

namespace kv {

class ApiClient;

// True when the service accepted the revert; false when the user cancelled, `context` went
// away or the service refused (the refusal is explained in a dialog first). Failures other than
// the service's refusal reach the caller.
QCoro::Task<bool> confirmAndRevert(QWidget* context, ApiClient& api, DossierToken company, RevertTarget target);

} // namespace kv
