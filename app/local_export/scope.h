#pragma once
// Whether this device may make an export of a dossier without the service. A local export
// does not pass through the service's rights, so the device applies limits of its own from
// what it cached: an open store, data of the user who asks, a dossier the service last listed
// for that user, and, for a dossier reached only through a firm the user has left, its
// documents and nothing else. Holds no state: the former-firm mark lives in the store.
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

#include "models/dossier_token.h"

namespace kv {

class OfflineHub;

namespace local_export_scope {

// Completes when the export of `code` ("general-ledger", "full-dossier", "documents-zip",
// "bank-statements", ...) may go ahead; raises LocalExportDenied before any data is read.
// `demoActive`: whether a demonstration runs (its data lives in the hub's "demo" scope).
QCoro::Task<void> check(OfflineHub& hub, DossierToken token, QString code, bool demoActive);

// The stored former-firm mark of the dossier in the current scope; nothing when none is a
// boolean.
std::optional<bool> isFormer(const OfflineHub& hub, const DossierToken& token);
// "lx_former|" scope "|" token.
QString formerKey(const OfflineHub& hub, const DossierToken& token);
// Recorded each time the workspace opens the dossier and the service answered who still
// reaches it through a firm.
void rememberFormer(OfflineHub& hub, const DossierToken& token, bool former);

} // namespace local_export_scope
} // namespace kv
