/*
 * Shows the bar that follows a deletion and, when its action is pressed, runs the undo as a
 * launched coroutine. offerTrashUndo() builds the undo step, showTrashSnack() ties it to the
 * button, and runTrashUndo() awaits it and reports the result.
 */
#include "features/books/ui/trash_snack.h"

#include <QPointer>

#include <exception>

#include "kit/controls/message_bar.h"
#include "kit/controls/save_feedback.h"
#include "l10n/strings.h"
#include "offline/offline_hub.h"
#include "services/api_client.h"
#include "services/endpoints/history.h"
#include "util/async.h"
#include "util/user_failure.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// The failure as the user reads it: a service failure's message, else what it says.
QString undoFailureText(std::exception_ptr failure)
{
    // Rethrowing is the way to read an exception_ptr. Anything not derived from std::exception
    // gives an empty text, and trimming the message then drops the space left after
    // "trash.restore_failed".
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return failureText(e).trimmed();
    } catch (...) {
    }
    return {};
}

// Takes its arguments by value: the coroutine may outlive the bar and the lambda that started it.
QCoro::Task<void> runTrashUndo(QPointer<QWidget> context, std::function<void()> afterRestore, UndoStep undo)
{
    std::exception_ptr failure;
    try {
        co_await undo();
    } catch (...) {
        failure = std::current_exception();
    }
    // The undo has run to its end even if the widget is gone; only the report is dropped.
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
    // Checked again because afterRestore() may itself have destroyed the widget.
    if (context)
        MessageBar::show(context, Strings::of(u"trash.restored"_s), kSavedBarColour, kSaveMessageTime);
}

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

void offerTrashUndo(QWidget* context, ApiClient& api, QPointer<OfflineHub> offline, DossierToken dossier,
                    std::int64_t id, QString resource, std::function<void()> afterRestore)
{
    // Held as a plain pointer by the lambdas, so the client must outlive the bar and its undo.
    ApiClient* client = &api;
    showTrashSnack(context, std::move(afterRestore), [client, offline, dossier, id, resource]() {
        UndoStep restore = [client, dossier, id, resource]() {
            return client->history().restoreTrash(dossier, resource, id);
        };
        return undoDeletion(offline.data(), dossier, id, resource, std::move(restore));
    });
}

} // namespace kv
