#include "kit/controls/save_feedback.h"

#include <QPointer>

#include "kit/controls/message_bar.h"
#include "l10n/strings.h"
#include "services/api_exception.h"
#include "util/async.h"
#include "util/file_saver.h"

using namespace Qt::StringLiterals;

namespace kv {

QString describeSaveError(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& e) {
        return e.message;
    } catch (...) {
        return describeSaveFailure(std::current_exception());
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

QCoro::Task<bool> saveFileWithFeedback(QWidget* context, QString fileName, QByteArray bytes, FileSaver& saver)
{
    QPointer<QWidget> view(context);
    std::exception_ptr failure;
    SaveResult result;
    try {
        result =
            co_await saver.saveFile(std::move(fileName), std::move(bytes), Strings::of(u"exports.save_dialog_title"_s));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (view)
            showSaveError(view, failure);
        co_return false;
    }
    if (result.cancelled || !result.path)
        co_return false;
    if (view) {
        const QString path = *result.path;
        QPointer<FileSaver> owner(&saver);
        MessageBar::show(view, Strings::of(u"exports.saved_to"_s, {{u"path"_s, path}}), kSavedBarColour,
                         kSaveMessageTime,
                         MessageBar::Action{Strings::of(u"exports.reveal"_s), [owner, path] {
                                                if (owner)
                                                    launch(owner->revealFile(path), u"reveal saved file"_s);
                                            }});
    }
    co_return true;
}

QCoro::Task<bool> saveWithInfo(QWidget* context, QString fileName, QByteArray bytes, std::optional<QString> infoLine)
{
    const bool saved = co_await saveWithInfo(context, std::move(fileName), std::move(bytes), std::move(infoLine),
                                             FileSaver::instance());
    co_return saved;
}

QCoro::Task<bool> saveWithInfo(QWidget* context, QString fileName, QByteArray bytes, std::optional<QString> infoLine,
                               FileSaver& saver)
{
    if (!infoLine) {
        const bool saved = co_await saveFileWithFeedback(context, std::move(fileName), std::move(bytes), saver);
        co_return saved;
    }
    QPointer<QWidget> view(context);
    std::exception_ptr failure;
    SaveResult result;
    try {
        result =
            co_await saver.saveFile(std::move(fileName), std::move(bytes), Strings::of(u"exports.save_dialog_title"_s));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (view)
            showSaveError(view, failure);
        co_return false;
    }
    if (result.cancelled)
        co_return false;
    if (view) {
        const QString path = result.path.value_or(QString());
        const QString head =
            path.isEmpty() ? Strings::of(u"exports.done"_s) : Strings::of(u"exports.saved_to"_s, {{u"path"_s, path}});
        std::optional<MessageBar::Action> reveal;
        if (!path.isEmpty()) {
            QPointer<FileSaver> owner(&saver);
            reveal = MessageBar::Action{Strings::of(u"exports.reveal"_s), [owner, path] {
                                            if (owner)
                                                launch(owner->revealFile(path), u"reveal saved file"_s);
                                        }};
        }
        MessageBar::show(view, head + u'\n' + *infoLine, kSavedBarColour, kSaveInfoMessageTime, std::move(reveal));
    }
    co_return true;
}

} // namespace kv
