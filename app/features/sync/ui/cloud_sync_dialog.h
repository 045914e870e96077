#pragma once
// The dossier's mirroring settings: which cloud documents the service puts in this computer's
// mirror, how much room they may take and how long they stay; saving the user's own choice
// brings the dossier's mirror up to date at once, with its progress. Also empties the
// dossier's mirror here.
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "models/company.h"

namespace kv {

class ApiClient;

// Shown over the window of `context`; ends when the dialog closes. A save or a clean-up still
// running then goes on, its later messages dropped.
QCoro::Task<void> showCloudSyncDialog(QWidget* context, ApiClient& api, Company company, QString mirrorRoot = {});

// The dialog's content, for the screen tests.
QWidget* makeCloudSyncDialog(ApiClient& api, Company company, QString mirrorRoot = {});

} // namespace kv
