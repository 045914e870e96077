#pragma once
// The bar that follows a deletion which moved a record to the dossier's trash: it says so and
// offers to take the deletion back for a few seconds.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>

#include "features/books/logic/undo_deletion.h"

namespace kv {

class ApiClient;
class MessageBar;
class OfflineHub;

// How long the trash bar offers its undo.
inline constexpr std::chrono::seconds kTrashSnackTime{8};

// Shows "trash.moved" with the action "common.cancel" in the window of `context`. The action
// awaits `undo`; when it succeeds it calls `afterRestore` (while `context` still exists) and
// says "trash.restored", when it fails "trash.restore_failed" followed by the failure's text.
// Nothing is shown (and nullptr given) when `context` has no window to show a bar in.
MessageBar* showTrashSnack(QWidget* context, std::function<void()> afterRestore, UndoStep undo);

// The same bar for record `id` of `resource` deleted in dossier `dossier`, its undo made
// by undoDeletion through `offline` and the service's trash (what TrashOfferEntry provides).
void offerTrashUndo(QWidget* context, ApiClient& api, QPointer<OfflineHub> offline, DossierToken dossier,
                    std::int64_t id, QString resource, std::function<void()> afterRestore);

} // namespace kv
