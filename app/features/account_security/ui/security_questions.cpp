/*
 * Asks the security pages' questions in dialogs and gives the answers back as awaitable results.
 * The asking functions build an AlertDialog, hand it to the navigator's showDialog and wait; the
 * buttons, and Enter in a field, end the wait with a QVariant. No value or an invalid QVariant
 * means cancelled, and a context without a navigator is answered the same way, while a field
 * confirmed empty comes back as an empty string. The remaining functions report an outcome in a
 * short message bar.
 */
#include "features/account_security/ui/security_questions.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "kit/controls/buttons.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/styled_label.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/icons/icon.h"
#include "kit/navigation/navigator.h"
#include "l10n/strings.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {
constexpr int kCodeFontSize = 20;
constexpr int kCodeSpacing = 6;
constexpr auto kSnackTime = std::chrono::seconds(4);
} // namespace

// Expects the field to be inside the dialog already: answer reads it through a plain pointer,
// which is valid as long as the dialog that owns it, and the focus asked for before showing is
// remembered along the field's parents. Cancel finishes with no value, confirm with a valid
// QVariant even for an empty field, which is how the two are told apart.
void addFieldAnswers(AlertDialog* dialog, QLineEdit* field, const QString& cancelName, const QString& confirmName,
                     const QString& confirmText)
{
    QPointer<AlertDialog> guard(dialog);
    auto* cancel = makeButton(cancelName, ButtonVariant::Text);
    cancel->setText(Strings::of(u"common.cancel"_s));
    QObject::connect(cancel, &QPushButton::clicked, dialog, [guard] {
        if (guard)
            guard->finish(std::nullopt);
    });
    dialog->addAction(cancel);
    auto* confirm = makeButton(confirmName, ButtonVariant::Filled);
    confirm->setText(confirmText);
    const auto answer = [guard, field] {
        if (guard)
            guard->finish(QVariant(field->text().trimmed()));
    };
    QObject::connect(confirm, &QPushButton::clicked, dialog, answer);
    // QLineEdit emits this only when its validator accepts the text; the PIN validator takes zero
    // to eight digits, so Enter works for a short PIN too.
    QObject::connect(field, &QLineEdit::returnPressed, dialog, answer);
    dialog->addAction(confirm);
    field->setFocus(Qt::OtherFocusReason);
}

// The question is taken by value, so the coroutine's frame owns it across the wait. After the wait
// neither the context nor the dialog is used here; callers check their own page before going on.
// An entry of 123456 with spaces around it comes back as 123456.
QCoro::Task<std::optional<QString>> askSecurityQuestion(QWidget* context, SecurityQuestion question)
{
    Navigator* nav = Navigator::of(context);
    if (!nav)
        co_return std::nullopt;
    // Made after the navigator check, so the early return leaves no dialog without an owner.
    auto* dialog = new AlertDialog;
    dialog->setObjectName(question.name);
    dialog->setTone(DialogTone::neutral);
    dialog->setIcon(makeIcon(question.code ? u"help_outline" : u"sms", PaletteRole::accent));
    dialog->setTitle(question.title);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::gap());
    if (!question.help.isEmpty()) {
        auto* help = styledLabel(question.help, TextStyle::bodySmall);
        help->setObjectName(u"questionHelp"_s);
        help->setWordWrap(true);
        column->addWidget(help);
    }
    if (!question.label.isEmpty()) {
        auto* label = styledLabel(question.label, TextStyle::labelMedium);
        column->addWidget(label);
    }
    auto* field = new QLineEdit;
    field->setObjectName(u"questionField"_s);
    if (question.masked) {
        field->setEchoMode(QLineEdit::Password);
        applyStyle(field, {StyleRule(u"QLineEdit"_s).set(u"lineedit-password-character", u"8226"_s)});
    }
    // The hints are gathered first and set in one call, as setInputMethodHints replaces the
    // earlier set. A masked PIN ends with digits only, sensitive data and no predictive text.
    Qt::InputMethodHints hints = question.hints;
    if (question.code) {
        field->setPlaceholderText(u"123456"_s);
        field->setAlignment(Qt::AlignHCenter);
        QFont font = field->font();
        font.setPixelSize(kCodeFontSize);
        font.setLetterSpacing(QFont::AbsoluteSpacing, kCodeSpacing);
        field->setFont(font);
        hints |= Qt::ImhDigitsOnly;
    }
    if (question.pin) {
        // No least length is enforced here, and an empty entry passes; the callers judge it, as
        // definePin does with acceptablePin.
        field->setMaxLength(8);
        field->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]{0,8}"_s), field));
    }
    if (question.masked)
        hints |= Qt::ImhSensitiveData | Qt::ImhNoPredictiveText;
    field->setInputMethodHints(hints);
    column->addWidget(field);
    dialog->setContent(content);
    addFieldAnswers(dialog, field, u"questionCancel"_s, u"questionConfirm"_s, Strings::of(u"common.confirm"_s));

    DialogOptions options;
    options.name = question.name;
    const std::optional<QVariant> result = co_await nav->showDialog(dialog, options);
    if (!result || !result->isValid())
        co_return std::nullopt;
    co_return result->toString();
}

// Two fields do not fit the single string of askSecurityQuestion, so the answer travels through
// finish as a map and is unpacked after the wait.
QCoro::Task<std::optional<IdentityAnswer>> askIdentity(QWidget* context, QString name, QString title, QString help,
                                                       bool asksCode)
{
    Navigator* nav = Navigator::of(context);
    if (!nav)
        co_return std::nullopt;
    auto* dialog = new AlertDialog;
    dialog->setObjectName(name);
    dialog->setTone(DialogTone::neutral);
    dialog->setIcon(makeIcon(u"help_outline", PaletteRole::accent));
    dialog->setTitle(title);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::gap());
    auto* helpLabel = styledLabel(help, TextStyle::bodySmall);
    helpLabel->setWordWrap(true);
    column->addWidget(helpLabel);
    column->addWidget(styledLabel(Strings::of(u"login.password"_s), TextStyle::labelMedium));
    auto* password = new QLineEdit;
    password->setObjectName(u"identityPassword"_s);
    password->setEchoMode(QLineEdit::Password);
    password->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    applyStyle(password, {StyleRule(u"QLineEdit"_s).set(u"lineedit-password-character", u"8226"_s)});
    column->addWidget(password);
    QLineEdit* code = nullptr;
    if (asksCode) {
        column->addWidget(styledLabel(Strings::of(u"da.wait.code_totp"_s), TextStyle::labelMedium));
        code = new QLineEdit;
        code->setObjectName(u"identityCode"_s);
        code->setPlaceholderText(u"123456"_s);
        code->setInputMethodHints(Qt::ImhDigitsOnly);
        column->addWidget(code);
    }
    dialog->setContent(content);
    QPointer<AlertDialog> guard(dialog);
    auto* cancel = makeButton(u"questionCancel"_s, ButtonVariant::Text);
    cancel->setText(Strings::of(u"common.cancel"_s));
    QObject::connect(cancel, &QPushButton::clicked, dialog, [guard] {
        if (guard)
            guard->finish(std::nullopt);
    });
    dialog->addAction(cancel);
    auto* confirm = makeButton(u"questionConfirm"_s, ButtonVariant::Filled);
    confirm->setText(Strings::of(u"common.confirm"_s));
    // The password as typed; the code trimmed, sent even when empty once asked.
    const auto answer = [guard, password, code] {
        if (!guard)
            return;
        QVariantMap value{{u"password"_s, password->text()}};
        // The code key is present only when the field was made. Asked and left empty, the code is
        // an empty string; not asked, the key is missing and IdentityAnswer::code stays without a
        // value.
        if (code)
            value.insert(u"code"_s, code->text().trimmed());
        guard->finish(QVariant(value));
    };
    QObject::connect(confirm, &QPushButton::clicked, dialog, answer);
    QObject::connect(password, &QLineEdit::returnPressed, dialog, answer);
    if (code)
        QObject::connect(code, &QLineEdit::returnPressed, dialog, answer);
    dialog->addAction(confirm);
    password->setFocus(Qt::OtherFocusReason);
    DialogOptions options;
    options.name = name;
    const std::optional<QVariant> result = co_await nav->showDialog(dialog, options);
    if (!result || !result->isValid())
        co_return std::nullopt;
    const QVariantMap map = result->toMap();
    IdentityAnswer identity;
    identity.password = map.value(u"password"_s).toString();
    if (map.contains(u"code"_s))
        identity.code = map.value(u"code"_s).toString();
    co_return identity;
}

// Cancel carries an invalid QVariant, whose toBool is false, and a dismissal carries no value;
// both give false, as does a missing navigator.
QCoro::Task<bool> confirmSecurityAction(QWidget* context, QString name, QString title, QString text,
                                        QString confirmLabel, QString icon)
{
    Navigator* nav = Navigator::of(context);
    if (!nav)
        co_return false;
    auto* dialog = new AlertDialog;
    dialog->setObjectName(name);
    dialog->setTone(DialogTone::neutral);
    dialog->setIcon(makeIcon(icon, PaletteRole::accent));
    dialog->setTitle(title);
    dialog->setContentText(text);
    dialog->addAnswer(Strings::of(u"common.cancel"_s), u"questionCancel"_s, false, QVariant());
    dialog->addAnswer(confirmLabel, u"questionConfirm"_s, true, QVariant(true));
    DialogOptions options;
    options.name = name;
    const std::optional<QVariant> result = co_await nav->showDialog(dialog, options);
    co_return result && result->toBool();
}

void securityDone(QWidget* context, const QString& text)
{
    MessageBar::show(context, text, kSavedBarColour, kSnackTime);
}

void securityFailed(QWidget* context, const QString& text)
{
    MessageBar::show(context, text, kNeutralBarColour, kSnackTime);
}

// Takes no text, because the lock's storing calls report just true or false and leave no message
// to show.
void securitySaveFailed(QWidget* context)
{
    MessageBar::show(context, Strings::of(u"lock.save_failed"_s), kErrorBarColour, kSnackTime);
}

} // namespace kv
