/*
 * Collects the second sign-in factor and returns it as a pair of code and method. ask() builds the
 * dialog, waits for the navigator's result and has answerOf() decode what confirm() packed;
 * cancelling yields no answer. Inside the dialog, select() and sendSms() change the shared state
 * (m_method, m_sending, m_phone, m_error) and then call refresh(), which derives the look of the
 * widgets from it. applyTexts() handles a language change and ends in refresh() too, while a theme
 * change goes straight to refresh().
 */
#include "features/signin/ui/second_factor_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "kit/controls/buttons.h"
#include "kit/controls/kit_style.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "models/json_read.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "util/async.h"
#include "util/user_failure.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

constexpr int kFactorChipGap = 8;
constexpr int kChipIcon = 16;
constexpr int kPasskeyIcon = 52;
constexpr int kFactorCodeSize = 22;
constexpr double kFactorCodeSpacing = 8;
constexpr double kErrorSize = 12.5;

// The second fromTheme() argument is the fallback for icon themes that lack the first name.
// Methods other than sms and passkey, totp among them, take the last line.
QIcon methodIcon(const QString& method)
{
    if (method == u"sms"_s)
        return QIcon::fromTheme(u"mail-message"_s, QIcon::fromTheme(u"phone"_s));
    if (method == u"passkey"_s)
        return QIcon::fromTheme(u"fingerprint"_s, QIcon::fromTheme(u"dialog-password"_s));
    return QIcon::fromTheme(u"phone"_s, QIcon::fromTheme(u"security-high"_s));
}

} // namespace

SecondFactorDialog::SecondFactorDialog(ApiClient& api, QStringList methods, std::optional<QString> mfaToken,
                                       std::optional<QString> smsPhone, QWidget* parent)
    : AlertDialog(parent), m_api(api), m_methods(std::move(methods)), m_mfaToken(std::move(mfaToken)),
      m_smsPhone(std::move(smsPhone))
{
    // first() needs a non-empty list, so an empty one is turned into the single method totp before
    // the selection is made.
    if (m_methods.isEmpty())
        m_methods << u"totp"_s;
    m_method = m_methods.first();
    setObjectName(u"secondFactorDialog"_s);
    setTone(DialogTone::neutral);
    setIcon(QIcon::fromTheme(u"security-high"_s));

    auto* content = new QWidget;
    content->setFixedWidth(Widths::codeDialog);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // With one method there is nothing to choose, so no chips are built and m_chips stays empty.
    // Code that walks the chips must therefore loop over m_chips, not over m_methods.
    if (m_methods.size() >= 2) {
        auto* chips = new ActionsWrapLayout(nullptr, kFactorChipGap);
        chips->setLineAlignment(Qt::AlignLeft);
        for (const QString& method : std::as_const(m_methods)) {
            auto* chip = new QPushButton;
            chip->setObjectName(u"chip_"_s + method);
            chip->setCheckable(true);
            chip->setIconSize(QSize(kChipIcon, kChipIcon));
            chip->setIcon(methodIcon(method));
            // The method is captured by value, because the loop's reference is gone by the time
            // the chip is clicked.
            connect(chip, &QPushButton::clicked, this, [this, method] { select(method); });
            chips->addWidget(chip);
            // Chips are appended in the order of m_methods; applyTexts() and refresh() rely on
            // chip i belonging to method i.
            m_chips << chip;
        }
        column->addLayout(chips);
    }

    m_help = new QLabel;
    m_help->setWordWrap(true);
    m_help->setFont(TextStyles::bodyMedium());
    column->addWidget(m_help);

    m_passkeyIcon = new QLabel;
    m_passkeyIcon->setAlignment(Qt::AlignCenter);
    m_passkeyIcon->setPixmap(methodIcon(u"passkey"_s).pixmap(kPasskeyIcon, kPasskeyIcon));
    column->addWidget(m_passkeyIcon);

    m_smsStatus = new QLabel;
    m_smsStatus->setObjectName(u"smsStatus"_s);
    m_smsStatus->setWordWrap(true);
    m_smsStatus->setTextFormat(Qt::PlainText); // carries the phone the service named
    m_smsStatus->setFont(TextStyles::bodyMedium());
    column->addWidget(m_smsStatus);

    m_code = new QLineEdit;
    m_code->setObjectName(u"code"_s);
    m_code->setPlaceholderText(u"123456"_s);
    m_code->setAlignment(Qt::AlignCenter);
    m_code->setInputMethodHints(Qt::ImhDigitsOnly);
    QFont codeFont = TextStyles::bodyLarge();
    codeFont.setPixelSize(kFactorCodeSize);
    codeFont.setWeight(QFont::DemiBold);
    codeFont.setLetterSpacing(QFont::AbsoluteSpacing, kFactorCodeSpacing);
    m_code->setFont(codeFont);
    // Equal minimum and maximum heights fix the field at 22 * 2 + 4 = 48 whatever the large,
    // widely spaced font would ask for.
    applyStyle(m_code, {StyleRule(u"QLineEdit"_s)
                            .minHeight(kFactorCodeSize * 2 + 4)
                            .maxHeight(kFactorCodeSize * 2 + 4)
                            .fontSize(kFactorCodeSize)});
    connect(m_code, &QLineEdit::returnPressed, this, &SecondFactorDialog::confirm);
    column->addWidget(m_code);

    m_resend = new QPushButton;
    m_resend->setObjectName(u"resend"_s);
    setButtonVariant(m_resend, ButtonVariant::Text);
    m_resend->setIcon(QIcon::fromTheme(u"view-refresh"_s));
    connect(m_resend, &QPushButton::clicked, this, [this] { launch(sendSms(), u"second factor: text message"_s); });
    column->addWidget(m_resend, 0, Qt::AlignRight);

    m_errorLabel = new QLabel;
    m_errorLabel->setObjectName(u"error"_s);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setTextFormat(Qt::PlainText); // the service's message
    QFont errorFont = TextStyles::bodySmall();
    // Pixel sizes are whole numbers, so 12.5 is rounded to 13 here.
    errorFont.setPixelSize(qRound(kErrorSize));
    m_errorLabel->setFont(errorFont);
    column->addWidget(m_errorLabel);

    setContent(content);

    m_cancel = new QPushButton;
    m_cancel->setObjectName(u"cancel"_s);
    setButtonVariant(m_cancel, ButtonVariant::Text);
    connect(m_cancel, &QPushButton::clicked, this, [this] { finish(std::nullopt); });
    addAction(m_cancel);
    m_confirm = new QPushButton;
    m_confirm->setObjectName(u"confirm"_s);
    setButtonVariant(m_confirm, ButtonVariant::Filled);
    connect(m_confirm, &QPushButton::clicked, this, &SecondFactorDialog::confirm);
    addAction(m_confirm);

    connect(&AppLocale::instance().code, &Notifier<QString>::changed, this, &SecondFactorDialog::applyTexts);
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, &SecondFactorDialog::refresh);
    // Fills in the texts and, through refresh(), the first visibility and colours; until this call
    // the widgets of all methods are present side by side.
    applyTexts();
    m_code->setFocus();
}

// Sets the texts that depend on the language alone. Those that also depend on the method or on
// sending are set in refresh(), which therefore runs last.
void SecondFactorDialog::applyTexts()
{
    setTitle(Strings::of(u"mfa.title"_s));
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setText(Strings::of(u"mfa.method."_s + m_methods[i]));
    m_resend->setText(Strings::of(u"mfa.sms_resend"_s));
    m_cancel->setText(Strings::of(u"common.cancel"_s));
    refresh();
}

// Rebuilds the look from the state and keeps nothing of its own, so it can be called repeatedly. A
// change to m_method, m_sending, m_phone or m_error shows only after this has run.
void SecondFactorDialog::refresh()
{
    const Palette& pal = Palette::current();
    const bool passkey = m_method == u"passkey"_s;
    const bool sms = m_method == u"sms"_s;
    for (int i = 0; i < m_chips.size(); ++i) {
        const bool on = m_methods[i] == m_method;
        // A click toggles a checkable button by itself, so clicking the selected chip would leave
        // it unchecked; this sets it back. setChecked() does not emit clicked, so select() is not
        // entered again.
        m_chips[i]->setChecked(on);
        // The icon takes the accent when its method is selected, the muted ink otherwise.
        const QColor tint = on ? pal.accent() : pal.inkMuted();
        applyStyle(m_chips[i], {StyleRule(u"QPushButton"_s)
                                    .color(on ? pal.accent() : pal.ink())
                                    .borderColor(on ? pal.accent() : pal.borderStrong())});
        QPixmap px = methodIcon(m_methods[i]).pixmap(kChipIcon, kChipIcon);
        // A theme without the icon gives a null pixmap, which cannot be painted on. SourceIn keeps
        // the icon's transparency and replaces its colour with the tint, and the inner block ends
        // the painter before the pixmap is used.
        if (!px.isNull()) {
            QPainter p(&px);
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(px.rect(), tint);
        }
        m_chips[i]->setIcon(QIcon(px));
    }
    m_help->setVisible(!sms);
    m_help->setAlignment(passkey ? Qt::AlignCenter : Qt::AlignLeft);
    m_help->setText(Strings::of(passkey ? u"mfa.passkey_help"_s : u"totp.login_help"_s));
    m_passkeyIcon->setVisible(passkey);
    // The large icon is tinted only while it is shown. A theme change under another method is
    // caught up when select() switches to passkey and refreshes.
    if (passkey) {
        QPixmap px = methodIcon(u"passkey"_s).pixmap(kPasskeyIcon, kPasskeyIcon);
        if (!px.isNull()) {
            QPainter p(&px);
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(px.rect(), pal.accent());
        }
        m_passkeyIcon->setPixmap(px);
    }
    m_smsStatus->setVisible(sms);
    // m_phone tells the two texts apart by being set, not by having content: an empty string still
    // counts as sent.
    m_smsStatus->setText(m_phone ? Strings::of(u"mfa.sms_sent"_s, {{u"phone"_s, *m_phone}})
                                 : Strings::of(u"mfa.sms_sending"_s));
    m_code->setVisible(!passkey);
    m_resend->setVisible(sms);
    m_resend->setEnabled(!m_sending);
    m_resend->setIcon(m_sending ? QIcon::fromTheme(u"process-working"_s) : QIcon::fromTheme(u"view-refresh"_s));
    m_errorLabel->setVisible(m_error.has_value());
    m_errorLabel->setText(m_error.value_or(QString()));
    setTextTone(m_errorLabel, TextTone::error);
    m_confirm->setText(Strings::of(passkey ? u"mfa.passkey_use"_s : u"common.confirm"_s));
}

// Switching drops the typed code and the old error, since both belonged to the previous method.
// The refresh comes before the focus check because it decides whether the code field is hidden.
void SecondFactorDialog::select(const QString& method)
{
    m_method = method;
    m_code->clear();
    m_error.reset();
    refresh();
    // isHidden() reports only an explicit hide, so the test also works while the dialog itself is
    // not on screen yet.
    if (!m_code->isHidden())
        m_code->setFocus();
    // The first switch to sms requests a text by itself. Once m_phone is set, coming back sends
    // nothing and a further text takes the resend button; after a failed first attempt m_phone is
    // still unset, so selecting sms tries again.
    if (method == u"sms"_s && !m_phone)
        launch(sendSms(), u"second factor: text message"_s);
}

QCoro::Task<void> SecondFactorDialog::sendSms()
{
    // Without the sign-in's token there is nothing to send the request with, and m_sending keeps a
    // second request from starting while one is running.
    if (!m_mfaToken || m_sending)
        co_return;
    // The dialog can be closed and destroyed during the wait. The outcome is therefore gathered in
    // locals, and members are touched again only after this pointer has been checked.
    QPointer<SecondFactorDialog> self(this);
    m_sending = true;
    m_error.reset();
    refresh();
    std::optional<QString> failure;
    std::optional<QString> phone;
    try {
        phone = co_await m_api.requestLoginSms(*m_mfaToken);
    } catch (const RecordReadError&) {
        // The service took the request and said nothing we could read: a text may be on its way.
        failure = Strings::of(u"error.unsure_outcome"_s);
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    if (!self)
        co_return;
    m_sending = false;
    // A failure leaves m_phone as it was. On success the number the service returned wins, then
    // the one given to the constructor, then an empty string, which still marks the text as sent.
    if (failure)
        m_error = failure;
    else if (phone && !phone->isEmpty())
        m_phone = phone;
    else
        m_phone = m_smsPhone.value_or(QString());
    refresh();
}

// Packs the answer as code first, method second, the order answerOf() reads. A passkey has no
// code, so the fixed word "ok" takes its place: {"ok", "passkey"} against {"123456", "totp"}.
void SecondFactorDialog::confirm()
{
    QStringList answer;
    if (m_method == u"passkey"_s)
        answer = {u"ok"_s, m_method};
    else
        answer = {m_code->text().trimmed(), m_method};
    finish(QVariant(answer));
}

// No result means the dialog was dismissed or cancelled. A value that does not convert to exactly
// two strings is treated the same way, so the indexing below stays in range.
std::optional<SecondFactorAnswer> SecondFactorDialog::answerOf(const std::optional<QVariant>& result)
{
    if (!result)
        return std::nullopt;
    const QStringList pair = result->toStringList();
    if (pair.size() != 2)
        return std::nullopt;
    return SecondFactorAnswer{pair[0], pair[1]};
}

QCoro::Task<std::optional<SecondFactorAnswer>> SecondFactorDialog::ask(Navigator* navigator, ApiClient& api,
                                                                       QStringList methods,
                                                                       std::optional<QString> mfaToken,
                                                                       std::optional<QString> smsPhone)
{
    // Without a navigator the dialog cannot be shown, and the caller gets the same empty answer as
    // for a cancel.
    if (!navigator)
        co_return std::nullopt;
    auto* dialog = new SecondFactorDialog(api, std::move(methods), std::move(mfaToken), std::move(smsPhone));
    DialogOptions options;
    options.name = u"second-factor"_s;
    const auto result = co_await navigator->showDialog(dialog, options);
    co_return answerOf(result);
}

} // namespace kv
