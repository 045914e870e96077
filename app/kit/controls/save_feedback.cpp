/*
 * Saves bytes to a file through a FileSaver and tells the user how it went in a message bar. The
 * public save functions all lead to saveAndTell(), which does the work and returns saved,
 * cancelled or failed; the overloads without a saver first fill in FileSaver::instance(). They
 * differ in whether the caller sees the full outcome or just a bool, and in whether an extra line
 * joins the message. Failures of the save call are turned into text by describeSaveError() and do
 * not reach the caller as exceptions.
 */
#include "kit/controls/save_feedback.h"

#include <QPointer>

#include "kit/controls/message_bar.h"
#include "kit/navigation/navigator.h"
#include "l10n/strings.h"
#include "util/async.h"
#include "util/file_names.h"
#include "util/file_saver.h"
#include "util/user_failure.h"

using namespace Qt::StringLiterals;

namespace kv {

// Rethrows the stored exception so that the catch clauses can sort it by type. They are tried from
// top to bottom, so the service's own wording takes precedence and the catch-all has to stay last.
// `failure` must not be null, as rethrowing a null pointer is undefined.
QString describeSaveError(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const UserFacingFailure& e) {
        // The service's refusal is already written for the user.
        return e.userText();
    } catch (const FileSystemError&) {
        return describeSaveFailure(std::current_exception());
    } catch (const HostError&) {
        return describeSaveFailure(std::current_exception());
    } catch (...) {
        // The system's own words about a file are worth reading; anything else is ours.
        return Strings::of(u"exports.error_generic"_s, {{u"detail"_s, failureText(std::current_exception())}});
    }
}

void showSaveError(QWidget* context, std::exception_ptr failure)
{
    MessageBar::show(context, describeSaveError(failure), kErrorBarColour, kSaveMessageTime);
}

QCoro::Task<bool> saveFileWithFeedback(QWidget* context, QString fileName, QByteArray bytes)
{
    const bool saved =
        co_await saveFileWithFeedback(context, std::move(fileName), std::move(bytes), FileSaver::instance());
    co_return saved;
}

namespace {

// Saves through `saver` and shows the outcome: the green bar (its text, its time, "exports.reveal"
// when the path is known; "exports.done" naming the file when the host kept the path to itself),
// or the red bar of a failure. A cancelled save shows nothing.
QCoro::Task<SaveOutcome> saveAndTell(QWidget* context, QString fileName, QByteArray bytes,
                                     std::optional<QString> infoLine, FileSaver& saver)
{
    // The widget may be destroyed while the save is awaited, so after that point only this guarded
    // pointer is used, not `context`.
    QPointer<QWidget> view(context);
    // A screen that has left while its file was on its way offers nothing for saving.
    if (Navigator::hasLeft(context))
        co_return SaveOutcome::cancelled;
    // The name is needed again for the message after the save, whereas the bytes are moved into
    // the saver and are gone from here.
    const QString name = fileName;
    std::exception_ptr failure;
    SaveResult result;
    try {
        result = co_await saver.saveFile(name, std::move(bytes), Strings::of(u"exports.save_dialog_title"_s));
    } catch (...) {
        failure = std::current_exception();
    }
    // The outcome is failed even when the view has gone and no bar can be shown.
    if (failure) {
        if (view)
            showSaveError(view, failure);
        co_return SaveOutcome::failed;
    }
    // Tested before the view, so a cancelled save is reported as cancelled whether or not the
    // screen still exists.
    if (result.cancelled)
        co_return SaveOutcome::cancelled;
    // The file has been written by now; losing the view costs only the message, not the result.
    if (!view)
        co_return SaveOutcome::saved;
    // A missing path and an empty one are treated alike: the message names the file and there is
    // no reveal action.
    const QString path = result.path.value_or(QString());
    QString text = path.isEmpty() ? Strings::of(u"exports.done"_s, {{u"file"_s, safeFilename(name)}})
                                  : Strings::of(u"exports.saved_to"_s, {{u"path"_s, path}});
    std::chrono::milliseconds duration = path.isEmpty() ? kSaveDoneMessageTime : kSaveMessageTime;
    // The extra line goes below the message after a line break, and its display time replaces
    // either of the two chosen above.
    if (infoLine) {
        text += u'\n' + *infoLine;
        duration = kSaveInfoMessageTime;
    }
    std::optional<MessageBar::Action> reveal;
    if (!path.isEmpty()) {
        // The bar's action can be pressed long after this coroutine has ended, so it holds its own
        // copy of the path and a guarded pointer to the saver; once the saver is gone, pressing it
        // does nothing.
        QPointer<FileSaver> owner(&saver);
        reveal = MessageBar::Action{Strings::of(u"exports.reveal"_s), [owner, path] {
                                        if (owner)
                                            launch(owner->revealFile(path), u"reveal saved file"_s);
                                    }};
    }
    MessageBar::show(view, text, kSavedBarColour, duration, std::move(reveal));
    co_return SaveOutcome::saved;
}

} // namespace

// False covers a cancelled save as well as a failed one, and also a screen that had already left.
// A caller that must tell them apart needs saveFileWithOutcome().
QCoro::Task<bool> saveFileWithFeedback(QWidget* context, QString fileName, QByteArray bytes, FileSaver& saver)
{
    const SaveOutcome outcome =
        co_await saveAndTell(context, std::move(fileName), std::move(bytes), std::nullopt, saver);
    co_return outcome == SaveOutcome::saved;
}

QCoro::Task<SaveOutcome> saveFileWithOutcome(QWidget* context, QString fileName, QByteArray bytes)
{
    const SaveOutcome outcome =
        co_await saveFileWithOutcome(context, std::move(fileName), std::move(bytes), FileSaver::instance());
    co_return outcome;
}

// Hands on the outcome unchanged; by then a failure has already been shown if the view still
// existed, so the caller need not show it again.
QCoro::Task<SaveOutcome> saveFileWithOutcome(QWidget* context, QString fileName, QByteArray bytes, FileSaver& saver)
{
    const SaveOutcome outcome =
        co_await saveAndTell(context, std::move(fileName), std::move(bytes), std::nullopt, saver);
    co_return outcome;
}

QCoro::Task<bool> saveWithInfo(QWidget* context, QString fileName, QByteArray bytes, std::optional<QString> infoLine)
{
    const bool saved = co_await saveWithInfo(context, std::move(fileName), std::move(bytes), std::move(infoLine),
                                             FileSaver::instance());
    co_return saved;
}

// An empty `infoLine` gives the same message and display time as saveFileWithFeedback(). The line
// appears only after a successful save, not with an error or a cancellation.
QCoro::Task<bool> saveWithInfo(QWidget* context, QString fileName, QByteArray bytes, std::optional<QString> infoLine,
                               FileSaver& saver)
{
    const SaveOutcome outcome =
        co_await saveAndTell(context, std::move(fileName), std::move(bytes), std::move(infoLine), saver);
    co_return outcome == SaveOutcome::saved;
}

} // namespace kv
