/*
 * Asks the user to confirm a revert, sends it and reports the outcome. confirmAndRevert shows the
 * dialog made by revertDialog, copies the reason out while it is typed, and calls the operation or
 * the revision endpoint according to the target. A refusal is explained in a second dialog and
 * gives false; every other outcome that comes back from the request gives true and a message bar.
 * Widgets may vanish during each wait, so they are held by guarded pointers and tested again
 * afterwards.
 */
#include "features/books/ui/history_revert.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "features/books/ui/history_widgets.h"
#include "kit/controls/buttons.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/save_feedback.h"
#include "kit/controls/styled_label.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/navigator.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/history.h"
#include "theme/theme.h"
#include "util/screen_action.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// The revert's question: what will happen, the trace note and the optional reason.
AlertDialog* revertDialog(const RevertTarget& target, QPlainTextEdit** reasonOut)
{
    // The dialog is made without a parent and handed to the caller, who shows it. `reasonOut`
    // receives a field inside that dialog, so it is valid only as long as the dialog is.
    auto* dialog = new AlertDialog;
    dialog->setObjectName(u"historyRevertDialog"_s);
    dialog->setTone(DialogTone::warning);
    dialog->setIcon(makeIcon(icon::undo, PaletteRole::warning));
    const QString title = revertTitle(target);
    dialog->setTitle(title);

    auto* content = new QWidget;
    content->setFixedWidth(HistoryWidths::revertContent);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    if (const QString subject = revertSubjectLine(target); !subject.isEmpty()) {
        auto* line = textLabel(subject, {.name = u"revertSubject"_s});
        QFont bold = line->font();
        bold.setBold(true);
        line->setFont(bold);
        column->addWidget(line);
    }
    auto* body = textLabel(revertExplanation(target), {.name = u"revertExplanation"_s});
    body->setWordWrap(true);
    column->addWidget(body);
    auto* traced = mutedLabel(Strings::of(u"history.revert_traced"_s), u"revertTraced"_s, TextStyle::bodySmall);
    traced->setWordWrap(true);
    column->addWidget(traced);
    auto* caption = textLabel(Strings::of(u"history.reason"_s), {.name = u"revertReasonLabel"_s});
    column->addWidget(caption);
    auto* reason = new QPlainTextEdit;
    reason->setObjectName(u"revertReason"_s);
    // Tab moves on to the buttons instead of typing a tab character into the reason.
    reason->setTabChangesFocus(true);
    const int lineHeight = reason->fontMetrics().lineSpacing();
    // Room for two lines and 16 pixels around them: a line spacing of 17 gives a height of 50.
    reason->setFixedHeight(lineHeight * 2 + 16);
    column->addWidget(reason);
    dialog->setContent(content);
    *reasonOut = reason;

    auto* cancel = new QPushButton(Strings::of(u"common.cancel"_s));
    cancel->setObjectName(u"cancel"_s);
    setButtonVariant(cancel, ButtonVariant::Text);
    // The value given to finish is the answer confirmAndRevert waits for: false here, true from
    // the confirm button.
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->finish(false); });
    auto* confirm = new QPushButton(title);
    confirm->setObjectName(u"confirm"_s);
    setButtonVariant(confirm, ButtonVariant::Filled);
    QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog] { dialog->finish(true); });
    dialog->addAction(cancel);
    dialog->addAction(confirm);
    return dialog;
}

// The refusal, worded, with one button to close it.
QCoro::Task<void> showRefusal(Navigator* navigator, QString text)
{
    // The caller has to check the navigator before calling, as it is used here without a test. The
    // dialog's answer is ignored; the wait only holds the caller back until the user has closed
    // it.
    auto* dialog = new AlertDialog;
    dialog->setObjectName(u"historyRevertFailed"_s);
    dialog->setTone(DialogTone::danger);
    dialog->setIcon(makeIcon(icon::errorOutline, PaletteRole::error));
    dialog->setTitle(Strings::of(u"history.revert_failed"_s));
    dialog->setContentText(text);
    auto* close = new QPushButton(Strings::of(u"common.close"_s));
    close->setObjectName(u"close"_s);
    setButtonVariant(close, ButtonVariant::Filled);
    QObject::connect(close, &QPushButton::clicked, dialog, [dialog] { dialog->finish(true); });
    dialog->addAction(close);
    DialogOptions options;
    options.name = u"history-revert-failed"_s;
    co_await navigator->showDialog(dialog, options);
}

} // namespace

QCoro::Task<bool> confirmAndRevert(QWidget* context, ApiClient& api, DossierToken company, RevertTarget target)
{
    QPointer<QWidget> view(context);
    QPointer<Navigator> navigator = Navigator::of(context);
    // Nothing is asked when there is no navigator to show the dialog.
    if (!view || !navigator)
        co_return false;
    QPlainTextEdit* reasonField = nullptr;
    AlertDialog* dialog = revertDialog(target, &reasonField);
    QPointer<QPlainTextEdit> reasonGuard(reasonField);
    // The reason is read when the dialog answers, before its widgets go.
    QString reason;
    // Each edit copies the text into a local of this coroutine, which outlives the field. If the
    // user types nothing, the reason stays empty.
    QObject::connect(reasonField, &QPlainTextEdit::textChanged, dialog, [&reason, reasonGuard] {
        if (reasonGuard)
            reason = reasonGuard->toPlainText();
    });
    DialogOptions options;
    options.name = u"history-revert"_s;
    const std::optional<QVariant> answer = co_await navigator->showDialog(dialog, options);
    // A dialog closed without an answer counts as a cancel, and so does an answer that is not a
    // bool. The type is tested first because toBool would also turn a number such as 1 into true.
    const bool confirmed = answer && answer->typeId() == QMetaType::Bool && answer->toBool();
    // When the opener has gone in the meantime, the request is not sent even if the user
    // confirmed.
    if (!confirmed || !view)
        co_return false;

    // A reason made of blanks or line breaks only is sent as an empty one.
    const QString trimmed = reason.trimmed();
    // The step refers to locals of this frame, which is sound because it is awaited before the
    // function goes on. A target that is not an operation must carry a revision, as it is
    // dereferenced without a test.
    ActionStep step = [&]() -> QCoro::Task<void> {
        if (target.isOperation())
            co_await api.history().revertOperation(company, target.operationId, trimmed);
        else
            co_await api.history().revertRevision(company, target.revision->id, trimmed);
    };
    const ActionResult outcome = co_await runAction(view, nullptr, std::move(step));
    if (outcome.refused()) {
        // A refusal from the service is worded by historyErrorMessage; one of another kind keeps
        // the message the action came with.
        const std::optional<ApiException> failure = outcome.failureAs<ApiException>();
        const QString refusal = failure ? historyErrorMessage(*failure) : outcome.message;
        if (view && navigator)
            co_await showRefusal(navigator, refusal);
        // False tells the opener that nothing changed, so it does not load the history again.
        co_return false;
    }
    // An answer that could not be read may follow a revert done: the opener reads the history
    // again, as after one that is.
    if (view)
        MessageBar::show(view, outcome.done() ? Strings::of(u"history.reverted"_s) : outcome.message,
                         outcome.done() ? kSavedBarColour : kErrorBarColour, kSaveMessageTime);
    // This is reached even if the opener has gone, so callers test their own widget before they
    // act on it.
    co_return true;
}

} // namespace kv
