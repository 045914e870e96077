#include "kit/controls/offline_marks.h"

#include <QPointer>

#include <exception>
#include <memory>

#include "kit/controls/message_bar.h"
#include "kit/controls/save_feedback.h"
#include "kit/controls/status_parts.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "l10n/strings.h"
#include "offline/offline_hub.h"
#include "offline/outbox.h"
#include "offline/sync_engine.h"
#include "services/api_exception.h"
#include "util/async.h"

using namespace Qt::StringLiterals;

namespace kv {

PendingSyncBadge::PendingSyncBadge(QWidget* parent)
    : StatusBadge(Strings::of(u"offline.pending_badge"_s), kit::warningTone(),
                  makeIcon(icon::cloudUpload, kit::warningTone()), false, parent)
{
    setObjectName(u"pendingSyncBadge"_s);
    setToolTip(Strings::of(u"offline.pending_badge_hint"_s));
}

namespace {

// The failure as the user reads it: a service failure's message, else what it says.
QString undoFailureText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return failureText(e).trimmed();
    } catch (...) {
    }
    return {};
}

QCoro::Task<void> runTrashUndo(QPointer<QWidget> context, std::function<void()> afterRestore, UndoStep undo)
{
    std::exception_ptr failure;
    try {
        co_await undo();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!context)
        co_return;
    if (failure) {
        const QString text =
            QString(Strings::of(u"trash.restore_failed"_s) + u' ' + undoFailureText(failure)).trimmed();
        MessageBar::show(context, text, kErrorBarColour, kSaveMessageTime);
        co_return;
    }
    if (afterRestore)
        afterRestore();
    if (context)
        MessageBar::show(context, Strings::of(u"trash.restored"_s), kSavedBarColour, kSaveMessageTime);
}

// Tells deletions apart whatever form of the resource word the caller has ("journal-rules" as
// in a path, "journal_rules" as in the trash).
QString resourceKey(QString resource) { return resource.replace(u'-', u'_'); }

} // namespace

MessageBar* showTrashSnack(QWidget* context, std::function<void()> afterRestore, UndoStep undo)
{
    if (!context)
        return nullptr;
    QPointer<QWidget> guard(context);
    MessageBar::Action action{Strings::of(u"common.cancel"_s), [guard, afterRestore, undo]() {
                                  launch(runTrashUndo(guard, afterRestore, undo), u"trash undo"_s);
                              }};
    return MessageBar::show(context, Strings::of(u"trash.moved"_s), kNeutralBarColour, kTrashSnackTime,
                            std::move(action));
}

QCoro::Task<void> undoDeletion(QString company, std::int64_t id, QString resource, UndoStep restore)
{
    co_await undoDeletion(OfflineHub::instance(), std::move(company), id, std::move(resource), std::move(restore));
}

QCoro::Task<void> undoDeletion(OfflineHub* hub, QString company, std::int64_t id, QString resource, UndoStep restore)
{
    if (hub) {
        QPointer<OfflineHub> alive(hub);
        const QString wanted = resourceKey(resource);
        Outbox::Change pending;
        for (const auto& change : hub->outbox().forCompany(hub->userScope(), company)) {
            if (change->isPending() && change->op == u"delete" && change->id == id
                && resourceKey(change->resource) == wanted) {
                pending = change;
                break;
            }
        }
        if (pending) {
            const SyncEngine::DiscardResult result = co_await hub->engine().discard(pending);
            if (alive)
                alive->refreshStatus();
            // A deletion whose push landed meanwhile is in the service's trash after all.
            if (result == SyncEngine::DiscardResult::Discarded)
                co_return;
        }
    }
    co_await restore();
}

} // namespace kv
