#pragma once
// What the views show of the offline layer beside their records: the badge of a record that
// waits in the outbox, and the undo of a deletion that moved a record to the dossier's trash
// (the bar that offers it and the undo itself, which drops a deletion still waiting in the
// outbox rather than asking the service to restore what it never deleted).
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdint>
#include <functional>

#include "kit/controls/small_controls.h"

namespace kv {

class MessageBar;
class OfflineHub;

// "offline.pending_badge" in the warning colour with a cloud-upload icon and the hint
// "offline.pending_badge_hint" as its tooltip.
class PendingSyncBadge : public StatusBadge {
    Q_OBJECT
public:
    explicit PendingSyncBadge(QWidget* parent = nullptr);
};

// How long the trash bar offers its undo.
inline constexpr std::chrono::seconds kTrashSnackTime{8};

using UndoStep = std::function<QCoro::Task<void>()>;

// Shows "trash.moved" with the action "common.cancel" in the window of `context`. The action
// awaits `undo`; when it succeeds it calls `afterRestore` (while `context` still exists) and
// says "trash.restored", when it fails "trash.restore_failed" followed by the failure's text.
// Nothing is shown (and nullptr given) when `context` has no window to show a bar in.
MessageBar* showTrashSnack(QWidget* context, std::function<void()> afterRestore, UndoStep undo);

// Undoes the deletion of record `id` of `resource` in dossier `company`: a deletion that still
// waits in the signed-in user's outbox is dropped (the service never hears of it); otherwise,
// and when the deletion reached the service meanwhile, `restore` asks the service to bring the
// record back from the trash. Failures of `restore` reach the caller.
QCoro::Task<void> undoDeletion(QString company, std::int64_t id, QString resource, UndoStep restore);
// The same with a given offline layer (none: there is none).
QCoro::Task<void> undoDeletion(OfflineHub* hub, QString company, std::int64_t id, QString resource, UndoStep restore);

} // namespace kv
