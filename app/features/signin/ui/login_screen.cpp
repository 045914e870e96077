/*
 * Builds the sign-in page and connects it to a sign-in flow object that does the actual work. The
 * constructor prepares the flow's hooks, lays out the form, may stack a password reset over it,
 * and then subscribes to the flow, the language setting and the link hub. User input starts
 * coroutines through launch(); the flow answers with signals, and refresh() redraws buttons and
 * messages from the flow's state and m_notice. The widgets must exist before applyTexts() runs,
 * because it writes to them. Coroutines that touch the screen after a wait hold a QPointer to it,
 * since it can be destroyed meanwhile.
 */
#include "features/signin/ui/login_screen.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/signin/ui/login_approval_screen.h"
#include "features/signin/ui/password_reset.h"
#include "features/signin/ui/second_factor_dialog.h"
#include "features/signin/ui/signup_request_dialog.h"
#include "kit/controls/beta_badge.h"
#include "kit/controls/buttons.h"
#include "kit/controls/form_parts.h"
#include "kit/controls/theme_quick_button.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/icons/brand_logo.h"
#include "kit/icons/wordmark.h"
#include "kit/navigation/appearance_entry.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/credential_vault.h"
#include "security/passkey_bridge.h"
#include "security/sign_in_flow.h"
#include "security/signin_link_hub.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "shell/account_menu.h"
#include "shell/demo_widgets.h"
#include "shell/feature_registry.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/theme.h"
#include "util/async.h"
#include "util/user_failure.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

// The service-address button's glyph: two stacked server units, drawn in the muted ink so it
// reads the same under every icon theme (most have no server icon at all).
QIcon serverGlyph()
{
    // The pixmap has 40 by 40 real pixels at a device ratio of 2, so the coordinates below lie on
    // a 20 by 20 grid. The boxes span 3.5 to 9 and 11 to 16.5 vertically, which puts the centres
    // of their dots at 6.25 and 13.75.
    const int size = 20;
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The colour is painted into the pixels, so an icon already made does not follow a theme
    // change; it has to be drawn again.
    const QColor ink = Palette::current().inkMuted();
    p.setPen(QPen(ink, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(3, 3.5, 14, 5.5), 1.8, 1.8);
    p.drawRoundedRect(QRectF(3, 11, 14, 5.5), 1.8, 1.8);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawEllipse(QPointF(6.2, 6.25), 1.1, 1.1);
    p.drawEllipse(QPointF(6.2, 13.75), 1.1, 1.1);
    return QIcon(pixmap);
}

constexpr int kTopMargin = 24;
// The form takes the room up to its width before the margins beside it take any.
constexpr int kColumnStretch = 100;
constexpr int kLogoSize = 40;
constexpr double kLoginWordmarkSize = 22;
constexpr int kFormGap = 14;

// The service-address dialog: one field, cancel and save.
class ServerAddressDialog : public AlertDialog {
public:
    // Ends with no value on cancel and with the field's text on save; configureServer() awaits
    // that result. The text is handed over as typed, so saving an empty field still counts as a
    // save.
    explicit ServerAddressDialog(const QString& address)
    {
        setObjectName(u"serverAddressDialog"_s);
        setTone(DialogTone::neutral);
        setIcon(QIcon::fromTheme(u"network-server"_s));
        setTitle(Strings::of(u"app.api_server"_s));
        auto* field = new FormField(u"apiUrl"_s);
        field->setFixedWidth(Widths::smallDialog);
        field->setLabel(Strings::of(u"app.api_url"_s));
        field->edit()->setText(address);
        field->edit()->setInputMethodHints(Qt::ImhUrlCharactersOnly);
        setContent(field);
        auto* cancel = new QPushButton(Strings::of(u"common.cancel"_s));
        cancel->setObjectName(u"cancel"_s);
        setButtonVariant(cancel, ButtonVariant::Text);
        connect(cancel, &QPushButton::clicked, this, [this] { finish(std::nullopt); });
        addAction(cancel);
        auto* save = new QPushButton(Strings::of(u"common.save"_s));
        save->setObjectName(u"save"_s);
        setButtonVariant(save, ButtonVariant::Filled);
        // Shared by the Save button and the Return key, so both end the dialog the same way. The
        // field pointer is captured by value because the local variable is gone when this runs.
        auto accept = [this, field] { finish(QVariant(field->text())); };
        connect(save, &QPushButton::clicked, this, accept);
        connect(field->edit(), &QLineEdit::returnPressed, this, accept);
        addAction(save);
        field->edit()->setFocus();
    }
};

} // namespace

LoginScreen::LoginScreen(ApiClient& api, QWidget* parent) : LoginScreen(api, Options{}, parent) {}

LoginScreen::LoginScreen(ApiClient& api, Options options, QWidget* parent)
    : QWidget(parent), m_api(api), m_options(std::move(options))
{
    setObjectName(u"loginScreen"_s);
    // The option is an optional inside an optional. With the outer one unset, the launch link is
    // taken, which uses it up for this run. With the outer one set and the inner one empty there
    // is no reset, and the launch link is left untouched.
    m_resetLink = m_options.resetLink ? *m_options.resetLink : takeResetLinkFromLaunch();

    SignInFlow::Hooks hooks;
    hooks.ownerCheck = m_options.ownerCheck;
    hooks.vault = m_options.vault;
    hooks.passkeysSupported = passkey::supported();
    // The hooks are coroutines that can be called when the screen is already gone, so they hold
    // this guarded pointer instead of `this`. The client is captured by reference and must outlive
    // the flow.
    QPointer<LoginScreen> self(this);
    hooks.waitForApproval = m_options.waitForApproval;
    // A hook supplied in the options wins; the approval page is pushed only when there is none.
    if (!hooks.waitForApproval) {
        hooks.waitForApproval = [self, &api](Json challenge) -> QCoro::Task<bool> {
            Navigator* nav = self ? Navigator::of(self) : nullptr;
            if (!nav)
                co_return false;
            const auto result =
                co_await nav->pushPage(new LoginApprovalScreen(api, std::move(challenge)), u"login-approval"_s);
            // Only a page result that converts to true approves the sign-in. Leaving the page
            // without a result counts as a refusal, as does a missing screen or navigator above.
            co_return result && result->toBool();
        };
    }
    hooks.askSecondFactor = [self,
                             &api](QStringList methods, std::optional<QString> mfaToken,
                                   std::optional<QString> smsPhone) -> QCoro::Task<std::optional<SecondFactorAnswer>> {
        if (!self)
            co_return std::nullopt;
        auto answer = co_await SecondFactorDialog::ask(Navigator::of(self), api, std::move(methods),
                                                       std::move(mfaToken), std::move(smsPhone));
        co_return answer;
    };
    // The hooks are moved into the flow, so they have to be complete by this point. The flow must
    // also exist before applyTexts(), whose refresh() reads it.
    m_flow = new SignInFlow(api, std::move(hooks), this);

    // ---- layout: one centred, scrollable column ----
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    auto* page = new QWidget;
    page->setObjectName(u"loginPage"_s);
    scroll->setWidget(page);
    auto* pageRow = new QHBoxLayout(page);
    pageRow->setContentsMargins(Spacing::page(), kTopMargin + AppBar::titleBarInset(), Spacing::page(),
                                Spacing::page());
    // The form's width, centred; in a window narrower than that (the phone layout's) it takes
    // the room there is instead of running past the window's edge.
    auto* columnHost = new QWidget;
    columnHost->setMaximumWidth(Widths::signinColumn);
    columnHost->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    pageRow->addStretch(1);
    // The three stretches are 1, 100 and 1: of 510 points of room the column's share is 500, until
    // it reaches its maximum width and the side stretches take the rest. The alignment is vertical
    // only, as a horizontal one would stop the column from filling its share.
    pageRow->addWidget(columnHost, kColumnStretch, Qt::AlignTop);
    pageRow->addStretch(1);
    auto* column = new QVBoxLayout(columnHost);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::gap() + 8);

    // Header: mark, wordmark and tagline; appearance, language and service address at the right end.
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new BrandLogo(kLogoSize), 0, Qt::AlignTop);
    auto* brand = new QVBoxLayout;
    brand->setSpacing(2);
    auto* nameRow = new QHBoxLayout;
    nameRow->setContentsMargins(0, 0, 0, 0);
    nameRow->setSpacing(8); // the beta badge stands 8 points after the wordmark
    nameRow->addWidget(new Wordmark(kLoginWordmarkSize), 0, Qt::AlignVCenter);
    nameRow->addWidget(new BetaBadge, 0, Qt::AlignVCenter);
    nameRow->addStretch(1);
    brand->addLayout(nameRow);
    m_tagline = messageLabel(u"tagline"_s, TextTone::muted);
    m_tagline->setFont(TextStyles::bodySmall());
    brand->addWidget(m_tagline);
    header->addLayout(brand, 1);
    auto* theme = new ThemeQuickButton(20);
    // The entry is looked up at the moment of the click; if none is registered, or it has no show
    // function, the click does nothing.
    connect(theme, &ThemeQuickButton::appearanceSettingsRequested, this, [this] {
        if (const auto* appearance = FeatureRegistry::find<AppearanceEntry>(this); appearance && appearance->show)
            appearance->show(this);
    });
    header->addWidget(theme, 0, Qt::AlignTop);
    header->addWidget(new LanguageMenuButton, 0, Qt::AlignTop);
    m_serverButton = new QToolButton;
    m_serverButton->setObjectName(u"serverButton"_s);
    m_serverButton->setAutoRaise(true);
    m_serverButton->setIcon(serverGlyph());
    // The button is the context object, so the connection ends with the button and the captured
    // pointer is not used after that.
    connect(&ThemeHub::instance(), &ThemeHub::changed, m_serverButton,
            [button = m_serverButton] { button->setIcon(serverGlyph()); });
    connect(m_serverButton, &QToolButton::clicked, this, [this] { launch(configureServer(), u"service address"_s); });
    header->addWidget(m_serverButton, 0, Qt::AlignTop);
    column->addLayout(header);

    m_card = new FormCard;
    auto* cardPad = new QVBoxLayout(m_card);
    cardPad->setContentsMargins(Spacing::card() + 8, Spacing::card() + 8, Spacing::card() + 8, Spacing::card() + 8);
    auto* cardBody = new QWidget;
    m_cardStack = new QStackedLayout(cardBody);
    cardPad->addWidget(cardBody);
    m_form = new QWidget;
    // The form is built even when a reset will cover it, because closeReset() and the flow's
    // signal handlers write to its fields.
    buildForm(m_form);
    m_cardStack->addWidget(m_form);
    column->addWidget(m_card);

    m_hint = messageLabel(u"accountsHint"_s, TextTone::muted);
    m_hint->setFont(TextStyles::bodySmall());
    m_hint->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_hint);
    // A demo from here, except while the card holds a password reset.
    m_tryDemo = new TryDemoButton(api);
    m_tryDemo->setVisible(!m_resetLink);
    column->addWidget(m_tryDemo);
    column->addStretch(1);

    if (m_resetLink) {
        // Both ways out of the reset end in closeReset(): success brings a notice to show above
        // the sign-in button, going back brings none.
        m_reset = new ResetPasswordForm(
            api, *m_resetLink, [this](QString notice) { closeReset(std::move(notice)); },
            [this] { closeReset(std::nullopt); });
        m_cardStack->addWidget(m_reset);
        m_cardStack->setCurrentWidget(m_reset);
    }

    connect(m_flow, &SignInFlow::changed, this, &LoginScreen::refresh);
    // A saved login that has been released is written into the visible fields; the flow can later
    // ask for the password field to be emptied through passwordCleared.
    connect(m_flow, &SignInFlow::credentialsReleased, this, [this](const QString& email, const QString& password) {
        m_email->edit()->setText(email);
        m_password->edit()->setText(password);
    });
    connect(m_flow, &SignInFlow::passwordCleared, this, [this] { m_password->edit()->clear(); });
    connect(&AppLocale::instance().code, &Notifier<QString>::changed, this, &LoginScreen::applyTexts);
    // Covers an address that arrives while the screen is open. One that was already waiting raises
    // no signal here, so applySsoEmail() is also called once below.
    connect(&SignInLinkHub::instance().prefillEmail, &Notifier<std::optional<QString>>::changed, this,
            &LoginScreen::applySsoEmail);

    applyTexts();
    applySsoEmail();
    launch(
        [self]() -> QCoro::Task<void> {
            if (!self)
                co_return;
            co_await self->m_flow->loadQuickSignIn();
            // Checked after the wait: an address that the user typed or that a sign-in link filled
            // in meanwhile is kept, and the saved one goes only into an empty field.
            if (self && self->m_flow->savedEmail() && self->m_email->text().isEmpty())
                self->m_email->edit()->setText(*self->m_flow->savedEmail());
        },
        u"saved login"_s);
    // With a reset on top the e-mail field is hidden, and the reset form has already asked for the
    // focus itself.
    if (!m_reset)
        m_email->edit()->setFocus();
}

LoginScreen::~LoginScreen() = default;

void LoginScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The focus asked for while the screen was built had no window to land in: the first
    // show puts the keyboard in the e-mail field, unless the user already moved it.
    if (m_focusedOnce || m_reset)
        return;
    m_focusedOnce = true;
    const QWidget* focused = QApplication::focusWidget();
    // Focus already on a line edit inside this screen is kept. Focus on a button, on something
    // outside the screen, or nowhere is moved to the e-mail field.
    if (!focused || !isAncestorOf(focused) || !focused->inherits("QLineEdit"))
        m_email->edit()->setFocus(Qt::OtherFocusReason);
}

// Creates the sign-in widgets without their texts, which applyTexts() fills in so that a language
// change can use the same path. The handlers pass their coroutines to launch(), because a slot
// cannot await them.
void LoginScreen::buildForm(QWidget* host)
{
    auto* form = new QVBoxLayout(host);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(kFormGap);
    m_title = new QLabel;
    m_title->setObjectName(u"title"_s);
    m_title->setFont(TextStyles::titleLarge());
    form->addWidget(m_title);

    m_email = new FormField(u"email"_s);
    m_email->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    connect(m_email->edit(), &QLineEdit::returnPressed, this, [this] { launch(submit(), u"sign-in"_s); });
    form->addWidget(m_email);

    m_password = new FormField(u"password"_s);
    // The handler runs only after addEyeButton() has returned, so it can read m_eye through `this`
    // although the member is still being assigned here.
    m_eye = addEyeButton(m_password->edit(), [this] {
        m_showPassword = !m_showPassword;
        applyEye(m_eye, m_password->edit(), m_showPassword);
    });
    connect(m_password->edit(), &QLineEdit::returnPressed, this, [this] { launch(submit(), u"sign-in"_s); });
    form->addWidget(m_password);

    m_forgot = new QPushButton;
    m_forgot->setObjectName(u"forgotLink"_s);
    setButtonVariant(m_forgot, ButtonVariant::Text);
    connect(m_forgot, &QPushButton::clicked, this, [this] {
        launch(ForgotPasswordDialog::present(this, m_api, m_email->text().trimmed()), u"forgot password"_s);
    });
    form->addWidget(m_forgot, 0, Qt::AlignRight);

    m_signup = new QPushButton;
    m_signup->setObjectName(u"signupLink"_s);
    setButtonVariant(m_signup, ButtonVariant::Text);
    connect(m_signup, &QPushButton::clicked, this,
            [this] { launch(showSignupRequestDialog(this, m_api), u"sign-up request"_s); });
    form->addWidget(m_signup, 0, Qt::AlignRight);

    m_noticeLabel = messageLabel(u"notice"_s, TextTone::success);
    form->addWidget(m_noticeLabel);
    m_errorLabel = messageLabel(u"error"_s, TextTone::fixedRed);
    form->addWidget(m_errorLabel);

    m_signIn = new QPushButton;
    m_signIn->setObjectName(u"signIn"_s);
    setButtonVariant(m_signIn, ButtonVariant::Filled);
    m_signIn->setIcon(QIcon::fromTheme(u"go-next"_s));
    connect(m_signIn, &QPushButton::clicked, this, [this] { launch(submit(), u"sign-in"_s); });
    form->addWidget(m_signIn);

    m_vaultButton = new QPushButton;
    m_vaultButton->setObjectName(u"vaultButton"_s);
    // The second icon is the fallback for icon themes that have no fingerprint icon.
    m_vaultButton->setIcon(QIcon::fromTheme(u"fingerprint"_s, QIcon::fromTheme(u"dialog-password"_s)));
    // Stays hidden until refresh() finds a saved e-mail in the flow.
    m_vaultButton->hide();
    connect(m_vaultButton, &QPushButton::clicked, this,
            [this] { launch(m_flow->signInWithVault(Strings::of(u"da.vault.reason"_s)), u"saved login"_s); });
    form->addWidget(m_vaultButton);
}

// Runs once at construction and again on each language change. It ends in refresh() because the
// sign-in button's text depends on whether the flow is busy.
void LoginScreen::applyTexts()
{
    showMessage(m_tagline, Strings::of(u"app.tagline"_s));
    m_serverButton->setToolTip(Strings::of(u"app.api_server"_s));
    m_title->setText(Strings::of(u"login.title"_s));
    m_email->setLabel(Strings::of(u"login.email"_s));
    m_password->setLabel(Strings::of(u"login.password"_s));
    applyEye(m_eye, m_password->edit(), m_showPassword);
    m_forgot->setText(Strings::of(u"auth.forgot_link"_s));
    m_signup->setText(Strings::of(u"signup.link"_s));
    showMessage(m_hint, Strings::of(u"login.accounts_hint"_s));
    // The kind decides the wording: "fingerprint" on this platform.
    const QString kind = (m_options.vault ? m_options.vault : &CredentialVault::instance())->kind();
    // The key is put together from the vault's kind: "fingerprint" gives
    // "da.vault.login_fingerprint". A new kind therefore needs its own string.
    m_vaultButton->setText(Strings::of(u"da.vault.login_"_s + kind));
    refresh();
}

// Redraws everything that depends on the flow or on m_notice, and can be called at any time after
// construction. The error label is overwritten from the flow's error each time, so a message
// written straight into it, as configureServer() does, lasts only until the next call.
void LoginScreen::refresh()
{
    const bool busy = m_flow->isBusy();
    m_signIn->setText(Strings::of(busy ? u"login.signing_in"_s : u"login.sign_in"_s));
    m_signIn->setEnabled(!busy);
    m_forgot->setEnabled(!busy);
    m_signup->setEnabled(!busy);
    m_vaultButton->setEnabled(!busy);
    m_vaultButton->setVisible(m_flow->savedEmail().has_value());
    showMessage(m_noticeLabel, m_notice);
    showMessage(m_errorLabel, m_flow->error().value_or(QString()));
}

// Checks both fields before returning, so two mistakes are marked in one go, and clears the mark
// of a field that is now right. The address only needs an @: "anna" is refused, "anna@" passes.
bool LoginScreen::validate()
{
    const bool emailOk = m_email->text().contains(u'@');
    const bool passwordOk = !m_password->text().isEmpty();
    m_email->setError(emailOk ? QString() : Strings::of(u"login.email_required"_s));
    m_password->setError(passwordOk ? QString() : Strings::of(u"login.password_required"_s));
    return emailOk && passwordOk;
}

QCoro::Task<void> LoginScreen::submit()
{
    // The Return key reaches this even while the button is disabled, so the busy state is tested
    // here too. It comes first, so no field is marked during a running sign-in.
    if (m_flow->isBusy() || !validate())
        co_return;
    m_notice.clear();
    refresh();
    // Nothing is touched after this wait: results arrive through the flow's signals, and a
    // successful sign-in may already have replaced the screen.
    co_await m_flow->submit(m_email->text(), m_password->text());
}

void LoginScreen::applySsoEmail()
{
    auto& pending = SignInLinkHub::instance().prefillEmail;
    if (!pending.value())
        return;
    // The address is copied before the shared value is cleared. Clearing makes it a one-time
    // hand-over, so a later sign-in screen does not fill it in again; if it raises the change
    // signal, the nested call stops at the empty check above.
    const QString email = *pending.value();
    pending.set(std::nullopt);
    m_email->edit()->setText(email);
    // A password typed for the previous address does not belong to the new one.
    m_password->edit()->clear();
}

// Puts the sign-in form back in the card with the link's address filled in. The held link doubles
// as the guard: once it is dropped, a second call does nothing.
void LoginScreen::closeReset(std::optional<QString> notice)
{
    if (!m_resetLink)
        return;
    // Has to happen before m_resetLink is reset below, since the address is read from it.
    m_email->edit()->setText(m_resetLink->email);
    m_password->edit()->clear();
    m_notice = notice.value_or(QString());
    m_resetLink.reset();
    m_tryDemo->show();
    m_cardStack->setCurrentWidget(m_form);
    if (m_reset)
        m_reset->deleteLater();
    // Cleared by hand because the deferred deletion has not happened yet, and isResetShown() must
    // be false from here on.
    m_reset = nullptr;
    refresh();
    // The error belongs to the flow; an abandoned reset starts from a clean form.
    showMessage(m_errorLabel, QString());
    m_password->edit()->setFocus();
}

QCoro::Task<void> LoginScreen::configureServer()
{
    Navigator* nav = Navigator::of(this);
    if (!nav)
        co_return;
    QPointer<LoginScreen> self(this);
    DialogOptions options;
    options.name = u"service-address"_s;
    const auto result = co_await nav->showDialog(new ServerAddressDialog(m_api.baseUrl()), options);
    // No result means the dialog was cancelled. The screen is tested first, because m_api is a
    // member and is unreachable once the screen is gone.
    if (!self || !result)
        co_return;
    try {
        co_await m_api.changeUrl(result->toString());
    } catch (const std::exception& e) {
        // Tested again, as changing the address is a second wait in which the screen can
        // disappear. Success shows no message.
        if (self)
            showMessage(m_errorLabel, failureText(e));
    }
}

} // namespace kv
