/*
 * Handles both halves of a forgotten password: asking for a reset mail in a dialog, and setting a
 * new password from a reset link. Both classes work alike: submit() refuses to run twice, checks
 * the input, sets a flag, calls refresh(), awaits the client and then turns the outcome into state
 * or a message. Each holds a QPointer to itself across the wait and stops if it was destroyed. The
 * dialog swaps to a confirmation when done, while the form reports to its owner through callbacks
 * and leaves its own removal to that owner.
 */
#include "features/signin/ui/password_reset.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>
#include <QVBoxLayout>

#include "kit/controls/buttons.h"
#include "kit/controls/form_parts.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "theme/metrics.h"
#include "theme/theme.h"
#include "util/async.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

// Counted in QString units (UTF-16), not in visible characters.
constexpr int kMinPasswordLength = 8;
// The HTTP status for too many requests.
constexpr int kResetThrottled = 429;

bool validEmail(const QString& text)
{
    static const QRegularExpression pattern(u"^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"_s);
    return pattern.match(text.trimmed()).hasMatch();
}

} // namespace

// Answers at most once per run, so a sign-in screen built later, for example after a sign-out,
// does not open the same reset again.
std::optional<ResetLink> takeResetLinkFromLaunch()
{
    static bool taken = false;
    if (taken)
        return std::nullopt;
    // Set before parsing, so a link that fails to parse also uses up the one attempt.
    taken = true;
    try {
        return links::parseReset(QUrl::fromLocalFile(QDir::currentPath()));
    } catch (...) {
        // Whatever goes wrong while parsing means no reset, and the ordinary sign-in form is
        // shown.
        return std::nullopt;
    }
}

// ---- forgot password -----------------------------------------------------------------------

ForgotPasswordDialog::ForgotPasswordDialog(ApiClient& api, const QString& email, QWidget* parent)
    : AlertDialog(parent), m_api(api)
{
    setObjectName(u"forgotPasswordDialog"_s);
    setTone(DialogTone::neutral);
    setIcon(QIcon::fromTheme(u"security-high"_s));
    setTitle(Strings::of(u"auth.forgot_title"_s));

    auto* content = new QWidget;
    content->setFixedWidth(Widths::smallDialog);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // The input and the confirmation below are both built now; refresh() shows one of them at a
    // time, depending on m_sent.
    m_form = new QWidget;
    auto* form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    m_intro = messageLabel(u"intro"_s, TextTone::muted);
    m_intro->setFont(TextStyles::bodySmall());
    showMessage(m_intro, Strings::of(u"auth.forgot_intro"_s));
    form->addWidget(m_intro);
    m_email = new FormField(u"email"_s);
    m_email->setLabel(Strings::of(u"login.email"_s));
    m_email->edit()->setText(email);
    connect(m_email->edit(), &QLineEdit::returnPressed, this, [this] { launch(submit(), u"forgot password"_s); });
    form->addWidget(m_email);
    m_errorLabel = messageLabel(u"error"_s, TextTone::error);
    form->addWidget(m_errorLabel);
    column->addWidget(m_form);

    m_sentBox = new QWidget;
    auto* sent = new QHBoxLayout(m_sentBox);
    sent->setContentsMargins(0, 0, 0, 0);
    auto* mailIcon = new QLabel;
    mailIcon->setPixmap(QIcon::fromTheme(u"mail-read"_s).pixmap(24, 24));
    sent->addWidget(mailIcon, 0, Qt::AlignTop);
    m_sentText = messageLabel(u"sent"_s, TextTone::success);
    showMessage(m_sentText, Strings::of(u"auth.forgot_sent"_s));
    sent->addWidget(m_sentText, 1);
    column->addWidget(m_sentBox);
    setContent(content);

    m_cancel = new QPushButton(Strings::of(u"common.cancel"_s));
    m_cancel->setObjectName(u"cancel"_s);
    setButtonVariant(m_cancel, ButtonVariant::Text);
    connect(m_cancel, &QPushButton::clicked, this, [this] { finish(std::nullopt); });
    addAction(m_cancel);
    m_send = new QPushButton;
    m_send->setObjectName(u"send"_s);
    setButtonVariant(m_send, ButtonVariant::Filled);
    connect(m_send, &QPushButton::clicked, this, [this] { launch(submit(), u"forgot password"_s); });
    addAction(m_send);
    // Takes the place of the other two buttons once the request counts as sent.
    m_close = new QPushButton(Strings::of(u"common.close"_s));
    m_close->setObjectName(u"close"_s);
    setButtonVariant(m_close, ButtonVariant::Filled);
    connect(m_close, &QPushButton::clicked, this, [this] { finish(QVariant(true)); });
    addAction(m_close);
    refresh();
    m_email->edit()->setFocus();
}

// Derives the whole dialog from m_sent, m_sending and m_error. The buttons are locked while a
// request runs, so Cancel cannot close the dialog in the middle of it.
void ForgotPasswordDialog::refresh()
{
    m_form->setVisible(!m_sent);
    m_sentBox->setVisible(m_sent);
    m_cancel->setVisible(!m_sent);
    m_send->setVisible(!m_sent);
    m_close->setVisible(m_sent);
    m_cancel->setEnabled(!m_sending);
    m_send->setEnabled(!m_sending);
    m_send->setText(Strings::of(m_sending ? u"auth.forgot_sending"_s : u"auth.forgot_send"_s));
    showMessage(m_errorLabel, m_error);
}

QCoro::Task<void> ForgotPasswordDialog::submit()
{
    // The Return key bypasses the disabled button, so both states are tested here.
    if (m_sending || m_sent)
        co_return;
    if (!validEmail(m_email->text())) {
        m_email->setError(Strings::of(u"login.email_required"_s));
        co_return;
    }
    m_email->setError(QString());
    QPointer<ForgotPasswordDialog> self(this);
    m_sending = true;
    m_error.clear();
    refresh();
    const QString email = m_email->text().trimmed();
    const QString locale = AppLocale::instance().code.value();
    std::optional<ApiException> failure;
    bool otherFailure = false;
    try {
        co_await m_api.forgotPassword(email, locale);
    } catch (const ApiException& e) {
        failure = e;
    } catch (const std::exception&) {
        otherFailure = true;
    }
    // The dialog can be gone by now, and everything below writes to its members.
    if (!self)
        co_return;
    if (otherFailure) {
        m_error = Strings::of(u"auth.forgot_failed"_s);
    } else if (!failure) {
        m_sent = true;
    } else if (failure->statusCode == kResetThrottled) {
        m_error = Strings::of(u"auth.throttled"_s);
    } else if (!failure->statusCode) {
        m_error = failure->message;
    } else if (*failure->statusCode < 500) {
        // Never tell whether the address is known.
        m_sent = true;
    } else {
        m_error = Strings::of(u"auth.forgot_failed"_s);
    }
    m_sending = false;
    refresh();
}

// Opens the dialog on the navigator that belongs to the given widget and waits until it closes.
// Without a navigator nothing opens. The dialog's result is ignored.
QCoro::Task<void> ForgotPasswordDialog::present(QWidget* from, ApiClient& api, QString email)
{
    Navigator* nav = Navigator::of(from);
    if (!nav)
        co_return;
    DialogOptions options;
    options.name = u"forgot-password"_s;
    co_await nav->showDialog(new ForgotPasswordDialog(api, email), options);
}

// ---- reset form ----------------------------------------------------------------------------

ResetPasswordForm::ResetPasswordForm(ApiClient& api, ResetLink link, std::function<void(QString)> onDone,
                                     std::function<void()> onCancel, QWidget* parent)
    : QWidget(parent), m_api(api), m_link(std::move(link)), m_onDone(std::move(onDone)), m_onCancel(std::move(onCancel))
{
    setObjectName(u"resetPasswordForm"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* title = new QLabel(Strings::of(u"auth.reset_title"_s));
    title->setFont(TextStyles::titleLarge());
    column->addWidget(title);
    auto* intro = messageLabel(u"intro"_s, TextTone::muted);
    intro->setFont(TextStyles::bodySmall());
    showMessage(intro, Strings::of(u"auth.reset_intro"_s, {{u"email"_s, m_link.email}}));
    column->addWidget(intro);

    // Both eyes share one flag, so the two passwords are shown or hidden together.
    auto toggle = [this] {
        m_shown = !m_shown;
        refresh();
    };
    m_password = new FormField(u"newPassword"_s);
    m_password->setLabel(Strings::of(u"auth.reset_new_password"_s));
    m_password->setNote(Strings::of(u"auth.reset_min_length"_s));
    m_eye1 = addEyeButton(m_password->edit(), toggle);
    column->addWidget(m_password);
    m_confirm = new FormField(u"confirmPassword"_s);
    m_confirm->setLabel(Strings::of(u"auth.reset_confirm_password"_s));
    m_eye2 = addEyeButton(m_confirm->edit(), toggle);
    column->addWidget(m_confirm);
    for (auto* f : {m_password, m_confirm})
        connect(f->edit(), &QLineEdit::returnPressed, this, [this] { launch(submit(), u"reset password"_s); });

    m_errorLabel = messageLabel(u"error"_s, TextTone::error);
    column->addWidget(m_errorLabel);
    m_submit = new QPushButton;
    m_submit->setObjectName(u"submit"_s);
    setButtonVariant(m_submit, ButtonVariant::Filled);
    m_submit->setIcon(QIcon::fromTheme(u"view-refresh"_s));
    connect(m_submit, &QPushButton::clicked, this, [this] { launch(submit(), u"reset password"_s); });
    column->addWidget(m_submit);
    m_back = new QPushButton(Strings::of(u"auth.reset_back"_s));
    m_back->setObjectName(u"back"_s);
    setButtonVariant(m_back, ButtonVariant::Text);
    connect(m_back, &QPushButton::clicked, this, [this] {
        // The form does not close itself; the owner's callback removes it, and without a callback
        // the button has no effect.
        if (m_onCancel)
            m_onCancel();
    });
    column->addWidget(m_back, 0, Qt::AlignHCenter);
    refresh();
    m_password->edit()->setFocus();
}

// Called after each change to m_shown or m_saving. The back button is locked during a request, so
// the form is not abandoned while the server may be changing the password.
void ResetPasswordForm::refresh()
{
    applyEye(m_eye1, m_password->edit(), m_shown);
    applyEye(m_eye2, m_confirm->edit(), m_shown);
    m_submit->setEnabled(!m_saving);
    m_back->setEnabled(!m_saving);
    m_submit->setText(Strings::of(m_saving ? u"auth.reset_saving"_s : u"auth.reset_submit"_s));
}

QCoro::Task<void> ResetPasswordForm::submit()
{
    if (m_saving)
        co_return;
    const QString password = m_password->text();
    const QString confirmation = m_confirm->text();
    const bool longEnough = password.size() >= kMinPasswordLength;
    // Both marks are set or cleared on each attempt. Seven matching characters mark only the first
    // field; eight with a different repeat mark only the second; two empty fields count as
    // matching but fail on length.
    m_password->setError(longEnough ? QString() : Strings::of(u"auth.reset_min_length"_s));
    m_confirm->setError(confirmation == password ? QString() : Strings::of(u"auth.reset_mismatch"_s));
    if (!longEnough || confirmation != password)
        co_return;
    QPointer<ResetPasswordForm> self(this);
    m_saving = true;
    showMessage(m_errorLabel, QString());
    refresh();
    std::optional<QString> error;
    try {
        // The address and token come from the link, not from the user, so the password is the only
        // thing entered here.
        co_await m_api.resetPassword(m_link.email, password, confirmation, m_link.token);
    } catch (const ApiException& e) {
        // The status code is optional; an empty one does not equal 429, so a failure without an
        // HTTP answer shows its own message.
        error = e.statusCode == kResetThrottled ? Strings::of(u"auth.throttled"_s) : e.message;
    } catch (const std::exception& e) {
        error = failureText(e);
    }
    if (!self)
        co_return;
    // Unlocked before the outcome is handled, so after an error the user can try again with the
    // same link.
    m_saving = false;
    refresh();
    if (error) {
        showMessage(m_errorLabel, *error);
        co_return;
    }
    if (m_onDone)
        m_onDone(Strings::of(u"auth.reset_success"_s));
}

} // namespace kv
