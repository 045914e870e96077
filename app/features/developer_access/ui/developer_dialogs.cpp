/*
 * Builds the feature's short dialogs and reports its failures and results. The question and the
 * secret dialog both create a dialog without a parent, fill it and hand it to runDeveloperDialog,
 * which passes it to the navigator or deletes it. An answer comes back as an optional value, where
 * none means that the dialog was dismissed or could not be opened. The coroutines take their texts
 * by value, since they go on after the caller's own strings may be gone.
 */
#include "features/developer_access/ui/developer_dialogs.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "kit/controls/buttons.h"
#include "kit/controls/form_parts.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/secret_clipboard.h"
#include "kit/dialogs/wide_alert_dialog.h"
#include "kit/icons/icon.h"
#include "kit/navigation/navigator.h"
#include "l10n/strings.h"
#include "services/api_exception.h"
#include "theme/theme.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

constexpr int kQuestionWidth = 420;
constexpr int kSecretWidth = 480;
constexpr std::chrono::seconds kSnackTime{5};

} // namespace

// Takes over `dialog` in both cases: it is deleted here when there is no navigator, so a caller
// must not touch it after this call.
QCoro::Task<std::optional<QVariant>> runDeveloperDialog(QWidget* context, WideAlertDialog* dialog, QString name,
                                                        bool dismissible)
{
    Navigator* navigator = Navigator::of(context);
    if (!navigator) {
        delete dialog;
        co_return std::nullopt;
    }
    DialogOptions options;
    options.name = std::move(name);
    options.barrierDismissible = dismissible;
    // The same flag goes to the options, for the barrier, and to the dialog itself. Setting one
    // alone would leave the two disagreeing on whether the dialog can be dismissed.
    dialog->setDismissible(dismissible);
    co_return co_await navigator->showDialog(dialog, options);
}

QCoro::Task<bool> askDeveloperQuestion(QWidget* context, QString name, QString title, QString text, QString confirm)
{
    auto* dialog = new WideAlertDialog;
    dialog->setObjectName(name);
    dialog->setTone(DialogTone::neutral);
    dialog->setIcon(makeIcon(u"help_outline", PaletteRole::accent));
    dialog->setTitle(title);
    auto* body = new QLabel(text);
    // A QLabel guesses its format by default, so text that looks like markup would be rendered.
    // Plain text shows it as it stands.
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    body->setMaximumWidth(kQuestionWidth);
    dialog->setContent(body);
    dialog->addAnswer(Strings::of(u"common.cancel"_s), u"cancel"_s, false, false);
    QPushButton* yes = dialog->addAnswer(confirm, u"confirm"_s, true, true);
    yes->setProperty("danger", true);
    const std::optional<QVariant> answer = co_await runDeveloperDialog(context, dialog, std::move(name), true);
    // True needs an answer that is present and true. Cancel gives false, while a dismissal or a
    // missing navigator gives none, and both read as no.
    co_return answer && answer->toBool();
}

QCoro::Task<void> showSecretOnce(QWidget* context, QString title, QString hint, QString secret)
{
    auto* dialog = new WideAlertDialog;
    dialog->setObjectName(u"secretDialog"_s);
    dialog->setTone(DialogTone::neutral);
    dialog->setIcon(makeIcon(u"key", PaletteRole::accent));
    dialog->setTitle(title);
    auto* clipboard = new SecretClipboard(secret);
    // The helper gets no parent here, so its life is not tied to the dialog's. The guard turns
    // null once it is deleted, and both uses below test it first.
    QPointer<SecretClipboard> guard(clipboard);

    auto* content = new QWidget;
    content->setMaximumWidth(kSecretWidth);
    // Equal limits fix the width, so a long hint or value changes only the height.
    content->setMinimumWidth(kSecretWidth);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto* warning = new QHBoxLayout;
    auto* mark = new QLabel;
    setIconPixmap(mark, u"warning_amber", PaletteRole::warning, 18);
    warning->addWidget(mark, 0, Qt::AlignTop);
    auto* hintLabel = new QLabel(hint);
    hintLabel->setObjectName(u"secretHint"_s);
    hintLabel->setWordWrap(true);
    hintLabel->setTextFormat(Qt::PlainText);
    warning->addWidget(hintLabel, 1);
    column->addLayout(warning);

    auto* box = new QFrame;
    box->setObjectName(u"secretBox"_s);
    box->setFrameShape(QFrame::StyledPanel);
    auto* line = new QHBoxLayout(box);
    auto* value = new QLabel(secret);
    value->setObjectName(u"secretValue"_s);
    value->setTextFormat(Qt::PlainText);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    value->setWordWrap(true);
    value->setFont(TextStyles::mono(0));
    line->addWidget(value, 1);
    auto* copy = makeButton(u"copySecret"_s, ButtonVariant::Tonal);
    copy->setText(Strings::of(u"dev.copy"_s));
    copy->setIcon(makeIcon(u"content_copy", PaletteRole::accent));
    line->addWidget(copy);
    column->addWidget(box);
    auto* copied = messageLabel(u"secretCopied"_s, TextTone::success);
    column->addWidget(copied);
    dialog->setContent(content);
    // The dialog is the connection's context, so the handler and its copy of the secret go when
    // the dialog does. The labels it touches belong to the same dialog.
    QObject::connect(copy, &QPushButton::clicked, dialog, [guard, secret, copied, copy] {
        if (guard)
            guard->copy(secret);
        showMessage(copied, Strings::of(u"dev.copied"_s));
        copy->setIcon(makeIcon(u"check", PaletteRole::success));
    });
    dialog->addAnswer(Strings::of(u"dev.understood"_s), u"understood"_s, true, true);
    // Only the button closes it: the secret is never shown again.
    (void)co_await runDeveloperDialog(context, dialog, u"secretDialog"_s, false);
    // Reached after the await, so the helper learns of the closing once the dialog has ended, and
    // also when no dialog could be opened.
    if (guard)
        guard->viewClosed();
}

// An exception_ptr can only be examined by throwing it again. A null one is answered first,
// because rethrowing null is undefined.
std::optional<int> failureStatus(std::exception_ptr failure)
{
    if (!failure)
        return std::nullopt;
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& e) {
        return e.statusCode;
    } catch (...) {
    }
    return std::nullopt;
}

// A null context is accepted and shows nothing, which suits callers whose widget may be gone after
// an await.
void developerSnack(QWidget* context, const QString& text, bool error)
{
    if (!context)
        return;
    MessageBar::show(context, text, error ? kErrorBarColour : kNeutralBarColour, kSnackTime);
}

} // namespace kv
