#pragma once
// Undoing the deletion of a record that went to the dossier's trash. A deletion that still waits
// in the signed-in user's outbox is dropped there (the service never hears of it); otherwise, and
// when the deletion reached the service meanwhile, the service is asked to bring the record back.
#include <QString>

#include "models/dossier_token.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>

namespace kv {

class OfflineHub;

using UndoStep = std::function<QCoro::Task<void>()>;

// Undoes the deletion of record `id` of `resource` in dossier `company`, through the offline layer
// of this run (none: there is none); `restore` asks the service to bring the record back from the
// trash. Failures of `restore` reach the caller.
QCoro::Task<void> undoDeletion(OfflineHub* hub, DossierToken company, std::int64_t id, QString resource,
                               UndoStep restore);

} // namespace kv
