/*
 * Shows the account's security page and runs its flows for the authenticator app, text-message
 * codes, the app lock and biometrics. build() makes the widgets, applyState() copies the state
 * members into them, and load() fills those members from the lock and the server. A button or
 * switch launches a coroutine that asks its questions, calls the API or the lock, and brings the
 * members up to date. m_busy keeps the factor flows from overlapping, m_lockBusy the lock flows.
 * The page can be closed during a wait, so flows test a QPointer to it before they touch a member
 * again.
 */
#include "features/account_security/ui/security_screen.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/account_security/logic/security_rules.h"
#include "features/account_security/ui/security_parts.h"
#include "features/account_security/ui/security_questions.h"
#include "kit/controls/buttons.h"
#include "kit/controls/form_parts.h"
#include "kit/controls/kv_switch.h"
#include "kit/controls/secret_clipboard.h"
#include "kit/controls/styled_label.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_mark.h"
#include "kit/navigation/focus_path.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "models/company.h"
#include "services/api_client.h"
#include "session/session.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "theme/tones.h"
#include "util/async.h"
#include "util/demo_mode.h"
#include "util/screen_action.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

constexpr int kSecurityPageMaxWidth = 640;
constexpr int kCardIcon = 22;

QString screenText(const char16_t* key) { return Strings::of(QString::fromUtf16(key)); }

} // namespace

// The object name and the frame layout come first, because build() names the header after the page
// and adds its content to layout(). The page is built with the members' starting values; load()
// runs from the event loop, after the constructor is done.
SecurityScreen::SecurityScreen(ApiClient& api, Options options, QWidget* parent)
    : QWidget(parent), m_api(api), m_options(std::move(options))
{
    setObjectName(u"securityScreen"_s);
    setAutoFillBackground(true);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    build();
    // Every text of the page is worded again in the language chosen while it is open.
    connect(&AppLocale::instance().code, &NotifierBase::changed, this, &SecurityScreen::rebuild);
    QPointer<SecurityScreen> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self)
                launch(self->load(), u"security screen"_s);
        },
        Qt::QueuedConnection);
}

SecurityScreen::~SecurityScreen() = default;

// The members keep the state, so build() can show it again without a new load. A flow that is
// waiting meanwhile reaches the widgets through the members, which build() points at the new ones,
// so no widget pointer of the page may be held in a local across a wait.
void SecurityScreen::rebuild()
{
    // The page is made again with what it knows; the reader keeps their place and the keyboard.
    QWidget* focused = QApplication::focusWidget();
    // The focused widget itself goes, so it is remembered by object name and looked up in the new
    // tree. Focus outside the content, in an open dialog for instance, or on an unnamed widget
    // gives an empty name and is left alone.
    const QString focusName =
        focused && m_content && m_content->isAncestorOf(focused) ? focused->objectName() : QString();
    const int scrolled = m_scroll ? m_scroll->verticalScrollBar()->value() : 0;
    if (m_content) {
        // Taken out of the page at once but deleted later from the event loop, so a handler still
        // running in one of the old widgets can finish.
        m_content->hide();
        m_content->setParent(nullptr);
        m_content->deleteLater();
    }
    build();
    if (!focusName.isEmpty())
        if (auto* again = m_content->findChild<QWidget*>(focusName))
            again->setFocus(Qt::OtherFocusReason);
    if (scrolled > 0) {
        // The new column has its height once laid out.
        QPointer<QScrollArea> scroll = m_scroll;
        // Set at once, a value of 300 would be cut to the new bar's still empty range and end at
        // 0.
        QMetaObject::invokeMethod(
            this,
            [scroll, scrolled] {
                if (scroll)
                    scroll->verticalScrollBar()->setValue(scrolled);
            },
            Qt::QueuedConnection);
    }
}

// The factor and lock sections are made each time, even when parts of them end up hidden, because
// applyState() uses their widgets without null checks and so has to come last. The picture,
// devices and deletion entries depend on what the options provide.
void SecurityScreen::build()
{
    m_content = new QWidget;
    m_content->setObjectName(u"securityContent"_s);
    layout()->addWidget(m_content);
    auto* outer = new QVBoxLayout(m_content);
    const int margin = Spacing::page();
    outer->setContentsMargins(margin, margin, margin, margin);
    outer->setSpacing(Spacing::gap());
    outer->addLayout(pageHeader(this, u"security.title"_s, [this] { leave(); }));

    auto* scroll = new QScrollArea;
    scroll->setObjectName(u"securityScroll"_s);
    m_scroll = scroll;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget;
    body->setMaximumWidth(kSecurityPageMaxWidth);
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(Spacing::gap());
    auto* holder = new QWidget;
    auto* centre = new QHBoxLayout(holder);
    centre->setContentsMargins(0, 0, 0, 0);
    // As wide as the window lets it up to its maximum, centred.
    centre->addStretch(1);
    // The stretches are 1, 100 and 1: in 1000 px the body stops at its maximum of 640 and the
    // sides share the other 360, 180 each; in 500 px it takes about 490.
    centre->addWidget(body, 100);
    centre->addStretch(1);
    scroll->setWidget(holder);
    outer->addWidget(scroll, 1);

    Session* session = m_options.session.data();
    const bool demo = session && session->demo().active.value();
    // 1. The messenger picture and the devices, outside a demo.
    if (session && !demo) {
        const QString name = session->user() ? session->user()->name : QString();
        if (m_options.avatarCard)
            m_column->addWidget(m_options.avatarCard(m_api, name));
        if (m_options.openDevices) {
            auto* devices = new SecurityRow(u"securityDevices"_s, u"devices", screenText(u"da.devices.title"),
                                            screenText(u"da.devices.open_help"));
            connect(devices, &QAbstractButton::clicked, this, [this] { m_options.openDevices(this); });
            m_column->addWidget(devices);
        }
    }

    // 2. The authenticator app.
    {
        auto* card = new SecurityCard(u"totpCard"_s, u"shield", screenText(u"totp.section"));
        m_totpBadge = card->addBadge(screenText(u"totp.enabled_badge"), toneColour(Tone::green));
        card->addHelp(screenText(u"totp.section_help"));
        m_totpButton = makeButton(u"totpButton"_s, ButtonVariant::Filled);
        // Which flow runs is decided at the click from m_totp, so the one button needs no new
        // connection when the state changes.
        connect(m_totpButton, &QPushButton::clicked, this, [this] { m_totp ? disableTotp() : enableTotp(); });
        card->addControl(m_totpButton);
        m_column->addWidget(card);
    }
    // 3. Text messages, while offered or on.
    {
        auto* card = new SecurityCard(u"smsCard"_s, u"sms", screenText(u"mfa.sms.section"));
        m_smsBadge = card->addBadge(QString(), toneColour(Tone::green).darker(140));
        card->addHelp(screenText(u"mfa.sms.section_help"));
        m_smsButton = makeButton(u"smsButton"_s, ButtonVariant::Filled);
        connect(m_smsButton, &QPushButton::clicked, this, [this] { m_sms ? disableSms() : enableSms(); });
        card->addControl(m_smsButton);
        m_smsCard = card;
        m_column->addWidget(card);
    }
    // 4. The app lock.
    {
        auto* card = new SecurityCard(u"lockCard"_s, u"lock", screenText(u"lock.section"));
        card->addHelp(screenText(u"lock.section_help"));
        m_lockSwitch = new SwitchTile(screenText(u"lock.enable"));
        m_lockSwitch->setObjectName(u"lockSwitch"_s);
        connect(m_lockSwitch, &SwitchTile::toggleRequested, this, &SecurityScreen::toggleLock);
        card->addControl(m_lockSwitch);
        auto* change = new SecurityRow(u"lockChangePin"_s, u"pin", screenText(u"lock.change_pin"), QString());
        connect(change, &QAbstractButton::clicked, this, &SecurityScreen::changePin);
        m_changePin = change;
        card->addControl(change);
        m_bioSwitch = new SwitchTile(screenText(u"lock.biometrics"), screenText(u"lock.biometrics_help"));
        m_bioSwitch->setObjectName(u"biometricsSwitch"_s);
        connect(m_bioSwitch, &SwitchTile::toggleRequested, this, &SecurityScreen::toggleBiometrics);
        card->addControl(m_bioSwitch);
        m_column->addWidget(card);
    }
    // 5. The account's deletion.
    if (m_options.startDeletion) {
        auto* remove = new SecurityRow(u"security-delete-account"_s, u"person_remove", screenText(u"acct.delete.title"),
                                       screenText(u"acct.delete.subtitle"), PaletteRole::error);
        connect(remove, &QAbstractButton::clicked, this, [this] { m_options.startDeletion(this); });
        m_column->addWidget(remove);
    }
    m_column->addStretch(1);
    applyState();
}

// Turns the state members into what the page shows; it can be called as often as wanted once
// build() has made the widgets. m_busy disables the two factor buttons and m_lockBusy the lock's
// controls, so a running factor call leaves the lock usable, and the reverse.
void SecurityScreen::applyState()
{
    m_totpBadge->setVisible(m_totp);
    m_totpButton->setText(m_totp ? screenText(u"totp.disable") : screenText(u"totp.enable"));
    setButtonVariant(m_totpButton, m_totp ? ButtonVariant::Outlined : ButtonVariant::Filled);
    // Off while their call runs, the buttons keep the keyboard they had for when it ends.
    setEnabledKeepingFocus(m_totpButton, !m_busy);

    m_smsCard->setVisible(smsCardShown(m_smsAvailable, m_sms));
    m_smsBadge->setVisible(m_sms);
    m_smsBadge->setText(smsBadge(m_smsPhone).value_or(screenText(u"totp.enabled_badge")));
    m_smsButton->setText(m_sms ? screenText(u"mfa.sms.disable") : screenText(u"mfa.sms.enable"));
    setButtonVariant(m_smsButton, m_sms ? ButtonVariant::Outlined : ButtonVariant::Filled);
    setEnabledKeepingFocus(m_smsButton, !m_busy);

    m_lockSwitch->setValue(m_lockOn);
    m_lockSwitch->setInteractive(!m_lockBusy);
    m_changePin->setVisible(m_lockOn);
    setEnabledKeepingFocus(m_changePin, !m_lockBusy);
    // Being on is not enough: without biometrics on the device the switch stays hidden, whatever
    // m_bioOn says.
    m_bioSwitch->setVisible(m_lockOn && m_bioAvailable);
    m_bioSwitch->setValue(m_bioOn);
    m_bioSwitch->setInteractive(!m_lockBusy);
}

void SecurityScreen::setBusy(bool busy)
{
    m_busy = busy;
    applyState();
}

// Gathers the lock's answers in locals and writes the members after the last wait, so a load that
// was overtaken changes nothing. The generation decides that: if load 1 still waits for me() when
// load 2 starts, m_generation is 2, load 1 compares its own 1 and leaves. It runs when the page
// opens and again after the lock or biometrics flows.
QCoro::Task<void> SecurityScreen::load()
{
    QPointer<SecurityScreen> self(this);
    const int generation = ++m_generation;
    AppLock& lock = m_options.lock;
    const LockState state = co_await lock.state();
    if (!self)
        co_return;
    const bool bioOn = co_await lock.biometricsEnabled();
    if (!self)
        co_return;
    const bool bioAvailable = co_await lock.biometricsAvailable();
    if (!self)
        co_return;
    try {
        const CurrentUser user = co_await m_api.me();
        // self is tested first, because m_generation is a member and cannot be read once the page
        // is gone.
        if (self && generation == m_generation) {
            m_totp = user.totpEnabled;
            m_sms = user.sms2faEnabled;
            m_smsPhone = user.sms2faPhone;
            m_smsAvailable = user.sms2faAvailable;
        }
    } catch (const std::exception&) {
        // The factors keep what they showed; the lock's card is filled all the same.
    }
    if (!self || generation != m_generation)
        co_return;
    m_lockOn = state == LockState::on;
    m_bioOn = bioOn;
    m_bioAvailable = bioAvailable;
    m_loaded = true;
    applyState();
    qCDebug(lcUi).noquote() << u"security page lock %1 authenticator %2 text messages %3"_s.arg(
        m_lockOn ? u"on"_s : u"off"_s, m_totp ? u"on"_s : u"off"_s, m_sms ? u"on"_s : u"off"_s);
}

// Runs one server call for the two turn-off flows. The page is busy while it runs and a failure
// shows its message; true means that the call succeeded and the page still exists, so the caller
// may update its members.
QCoro::Task<bool> SecurityScreen::runFactorStep(std::function<QCoro::Task<void>()> step)
{
    QPointer<SecurityScreen> self(this);
    BusySwitch busy = [self](bool on) {
        if (self)
            self->setBusy(on);
    };
    // Kept in a local for the whole wait: a lambda coroutine reads its captures from the closure
    // object, so the closure must outlive the call.
    ActionStep action = std::move(step);
    const ActionResult result = co_await runAction(this, busy, action);
    if (!self)
        co_return false;
    if (!result.done())
        securityFailed(this, result.message);
    co_return result.done();
}

// ---- authenticator app --------------------------------------------------------------

void SecurityScreen::enableTotp()
{
    // A QCoro task starts at once, so runTotpSetup has set m_busy before this returns, and a
    // second click is ignored.
    if (!m_busy)
        launch(runTotpSetup(), u"authenticator setup"_s);
}

void SecurityScreen::disableTotp()
{
    if (!m_busy)
        launch(runTotpDisable(), u"authenticator removal"_s);
}

// Three steps: the server gives a secret, the user enters a code from the app, the server confirms
// it and returns the recovery codes. m_totp changes only after the confirmation, so a cancel or
// failure before it leaves the page showing the authenticator as off. Busy lasts from start to
// end, so each exit with the page alive has to call setBusy(false).
QCoro::Task<void> SecurityScreen::runTotpSetup()
{
    QPointer<SecurityScreen> self(this);
    setBusy(true);
    ApiClient::TotpSetup setup;
    bool started = false;
    // runAction gets a busy switch that does nothing, because the flow holds the busy state itself
    // across the dialogs; a working one could release the buttons between two steps.
    BusySwitch none = [](bool) {};
    ActionStep ask = [this, &setup]() -> QCoro::Task<void> { setup = co_await m_api.totpSetup(); };
    const ActionResult asked = co_await runAction(this, none, ask);
    if (!self)
        co_return;
    started = asked.done();
    if (!started) {
        securityFailed(this, asked.message);
        setBusy(false);
        co_return;
    }
    const std::optional<QString> code = co_await showTotpSetup(setup.secret);
    if (!self)
        co_return;
    // Confirming with an empty field is treated like a cancel: no confirm request is sent.
    if (!code || code->isEmpty()) {
        setBusy(false);
        co_return;
    }
    QStringList codes;
    ActionStep confirm = [this, &codes, code]() -> QCoro::Task<void> { codes = co_await m_api.totpConfirm(*code); };
    const ActionResult confirmed = co_await runAction(this, none, confirm);
    if (!self)
        co_return;
    if (!confirmed.done()) {
        securityFailed(this, confirmed.message);
        setBusy(false);
        co_return;
    }
    // Applied before the recovery codes are shown, so the page behind the dialog already says
    // enabled.
    m_totp = true;
    applyState();
    co_await showRecoveryCodes(codes);
    if (self)
        setBusy(false);
}

// Returns the typed code, trimmed, or nothing when cancelled or without a navigator. The secret is
// a copy held by the coroutine, so it does not depend on the caller's variable during the wait.
QCoro::Task<std::optional<QString>> SecurityScreen::showTotpSetup(QString secret)
{
    Navigator* nav = Navigator::of(this);
    if (!nav)
        co_return std::nullopt;
    auto* dialog = new AlertDialog;
    dialog->setObjectName(u"totpSetupDialog"_s);
    dialog->setTone(DialogTone::neutral);
    dialog->setIcon(makeIcon(u"shield", PaletteRole::accent));
    dialog->setTitle(screenText(u"totp.setup_title"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::gap());
    auto* help = styledLabel(screenText(u"totp.setup_help"), TextStyle::bodySmall);
    help->setWordWrap(true);
    column->addWidget(help);
    const QString grouped = groupedSecret(secret);
    // Both forms are handed over, so text selected from the grouped key is known as well as the
    // ungrouped key that the copy button delivers.
    auto* clipboard = new SecretClipboard(QStringList{secret, grouped});
    connect(dialog, &QObject::destroyed, clipboard, &SecretClipboard::viewClosed);
    column->addWidget(secretBlock(u"totpSecret"_s, grouped, [clipboard, secret] { clipboard->copy(secret); }));
    column->addWidget(styledLabel(screenText(u"totp.enter_code"), TextStyle::bodyMedium));
    auto* field = new QLineEdit;
    field->setObjectName(u"totpCode"_s);
    field->setPlaceholderText(u"123456"_s);
    field->setAlignment(Qt::AlignHCenter);
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    column->addWidget(field);
    dialog->setContent(content);
    addFieldAnswers(dialog, field, u"totpCancel"_s, u"totpActivate"_s, screenText(u"totp.activate"));
    DialogOptions options;
    options.name = u"totpSetupDialog"_s;
    options.barrierDismissible = false;
    const std::optional<QVariant> result = co_await nav->showDialog(dialog, options);
    if (!result || !result->isValid())
        co_return std::nullopt;
    co_return result->toString();
}

// The codes are shown as one block, one per line: AAAA and BBBB become one string of two lines.
// Nothing is returned, since closing the dialog carries no decision.
QCoro::Task<void> SecurityScreen::showRecoveryCodes(QStringList codes)
{
    Navigator* nav = Navigator::of(this);
    if (!nav)
        co_return;
    auto* dialog = new AlertDialog;
    dialog->setObjectName(u"recoveryCodesDialog"_s);
    dialog->setTone(DialogTone::neutral);
    dialog->setIcon(makeIcon(u"shield", PaletteRole::accent));
    dialog->setTitle(screenText(u"totp.recovery_title"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::gap());
    auto* help = styledLabel(screenText(u"totp.recovery_help"), TextStyle::bodySmall);
    help->setWordWrap(true);
    column->addWidget(help);
    const QString joined = codes.join(u'\n');
    QStringList shown = codes;
    shown.append(joined);
    auto* clipboard = new SecretClipboard(shown);
    connect(dialog, &QObject::destroyed, clipboard, &SecretClipboard::viewClosed);
    // No copy callback here, as the dialog has a copy action of its own beside Close.
    column->addWidget(secretBlock(u"recoveryCodes"_s, joined, {}));
    dialog->setContent(content);
    auto* copy = makeButton(u"recoveryCopy"_s, ButtonVariant::Text);
    copy->setText(screenText(u"common.copy"));
    connect(copy, &QPushButton::clicked, dialog, [clipboard, joined] { clipboard->copy(joined); });
    dialog->addAction(copy);
    dialog->addAnswer(screenText(u"common.close"), u"recoveryClose"_s, true, QVariant(true));
    DialogOptions options;
    options.name = u"recoveryCodesDialog"_s;
    // These codes are shown once in this flow, so a click outside the dialog must not close it.
    options.barrierDismissible = false;
    (void)co_await nav->showDialog(dialog, options);
}

// Becomes busy only for the call itself, inside runFactorStep, not while the question is open. A
// cancelled or empty answer ends without a request, and m_totp turns false only when the server
// call succeeded.
QCoro::Task<void> SecurityScreen::runTotpDisable()
{
    QPointer<SecurityScreen> self(this);
    // Designated initialisers have to follow the order of the struct's members; what is not named
    // keeps its default, so masked and pin are false here.
    SecurityQuestion question{.name = u"totpDisableQuestion"_s,
                              .title = screenText(u"totp.disable_title"),
                              .help = screenText(u"totp.login_help"),
                              .code = true};
    const std::optional<QString> code = co_await askSecurityQuestion(this, question);
    if (!self || !code || code->isEmpty())
        co_return;
    std::function<QCoro::Task<void>()> call = [this, code]() -> QCoro::Task<void> {
        co_await m_api.totpDisable(*code);
    };
    const bool done = co_await runFactorStep(call);
    if (self && done) {
        m_totp = false;
        applyState();
    }
}

// ---- text messages ------------------------------------------------------------------

void SecurityScreen::enableSms()
{
    if (!m_busy)
        launch(runSmsSetup(), u"text-message setup"_s);
}

void SecurityScreen::disableSms()
{
    if (!m_busy)
        launch(runSmsDisable(), u"text-message removal"_s);
}

// The number is asked before the page turns busy; from then on the flow stays busy over both calls
// and the code question. A refused code ends the flow, and the user starts again from the number.
QCoro::Task<void> SecurityScreen::runSmsSetup()
{
    QPointer<SecurityScreen> self(this);
    SecurityQuestion ask{.name = u"smsPhoneQuestion"_s,
                         .title = screenText(u"mfa.sms.enable"),
                         .help = screenText(u"mfa.sms.phone_help"),
                         .label = screenText(u"mfa.sms.phone"),
                         .hints = Qt::ImhDialableCharactersOnly};
    const std::optional<QString> phone = co_await askSecurityQuestion(this, ask);
    if (!self || !phone || phone->isEmpty())
        co_return;
    setBusy(true);
    QString sentTo;
    BusySwitch none = [](bool) {};
    ActionStep send = [this, &sentTo, phone]() -> QCoro::Task<void> { sentTo = co_await m_api.sms2faSetup(*phone); };
    const ActionResult sent = co_await runAction(this, none, send);
    if (!self)
        co_return;
    if (!sent.done()) {
        securityFailed(this, sent.message);
        setBusy(false);
        co_return;
    }
    SecurityQuestion verify{.name = u"smsCodeQuestion"_s,
                            .title = screenText(u"mfa.sms.verify"),
                            .help = Strings::of(u"mfa.sms_sent"_s, {{u"phone"_s, sentTo}}),
                            .label = screenText(u"mfa.sms.code"),
                            .hints = Qt::ImhDigitsOnly};
    const std::optional<QString> code = co_await askSecurityQuestion(this, verify);
    if (!self)
        co_return;
    if (!code || code->isEmpty()) {
        setBusy(false);
        co_return;
    }
    QString confirmedPhone;
    ActionStep confirm = [this, &confirmedPhone, code]() -> QCoro::Task<void> {
        confirmedPhone = co_await m_api.sms2faConfirm(*code);
    };
    const ActionResult confirmed = co_await runAction(this, none, confirm);
    if (!self)
        co_return;
    if (confirmed.done()) {
        m_sms = true;
        // The number that the confirm call returned, not the one typed, feeds the badge.
        m_smsPhone = confirmedPhone;
        securityDone(this, screenText(u"mfa.sms.enabled_done"));
    } else {
        securityFailed(this, confirmed.message);
    }
    setBusy(false);
}

// Works like the authenticator's removal, with a masked password in place of the code. m_smsPhone
// is kept, as the badge is hidden while m_sms is false.
QCoro::Task<void> SecurityScreen::runSmsDisable()
{
    QPointer<SecurityScreen> self(this);
    SecurityQuestion ask{.name = u"smsPasswordQuestion"_s,
                         .title = screenText(u"mfa.sms.disable"),
                         .help = screenText(u"mfa.sms.disable_help"),
                         .label = screenText(u"mfa.sms.password"),
                         .masked = true};
    const std::optional<QString> password = co_await askSecurityQuestion(this, ask);
    if (!self || !password || password->isEmpty())
        co_return;
    std::function<QCoro::Task<void>()> call = [this, password]() -> QCoro::Task<void> {
        co_await m_api.sms2faDisable(*password);
    };
    const bool done = co_await runFactorStep(call);
    if (self && done) {
        m_sms = false;
        applyState();
    }
}

// ---- app lock -----------------------------------------------------------------------

void SecurityScreen::toggleLock(bool wanted)
{
    // The flow raises m_lockBusy itself before its first wait, so a second request is ignored
    // until it ends.
    if (!m_lockBusy)
        launch(runLockToggle(wanted), u"app lock switch"_s);
}

void SecurityScreen::changePin()
{
    if (!m_lockBusy)
        launch(runChangePin(), u"app lock PIN change"_s);
}

void SecurityScreen::toggleBiometrics(bool wanted)
{
    if (!m_lockBusy)
        launch(runBiometrics(wanted), u"app lock owner check"_s);
}

// True only for the right PIN. The other outcomes show their message here, so callers have nothing
// to report and just stop. A cancelled question is silent, while an empty entry is not a cancel
// and goes to verifyPin.
QCoro::Task<bool> SecurityScreen::askCurrentPin(QString name, QString titleKey)
{
    QPointer<SecurityScreen> self(this);
    SecurityQuestion question{.name = name,
                              .title = Strings::of(titleKey),
                              .help = screenText(u"lock.pin_hint"),
                              .masked = true,
                              .code = true,
                              .pin = true};
    const std::optional<QString> pin = co_await askSecurityQuestion(this, question);
    if (!self || !pin)
        co_return false;
    const PinAttempt attempt = co_await m_options.lock.verifyPin(*pin);
    if (!self)
        co_return false;
    switch (attempt.outcome) {
    case PinAttempt::Outcome::right:
        co_return true;
    case PinAttempt::Outcome::wrong:
        securityFailed(this, screenText(u"lock.wrong_pin"));
        break;
    case PinAttempt::Outcome::blocked: {
        // Whole seconds, rounded up: 4200 ms gives (4200 + 999) / 1000 = 5. The block can be over
        // by now: -500 ms gives 0, and the text then says 1, as it does without a blockedUntil.
        const qint64 left =
            attempt.blockedUntil ? (m_options.lock.now().msecsTo(*attempt.blockedUntil) + 999) / 1000 : 0;
        securityFailed(this,
                       Strings::of(u"lock.too_many"_s, {{u"seconds"_s, QString::number(std::max<qint64>(left, 1))}}));
        break;
    }
    case PinAttempt::Outcome::storeFailed:
        securityFailed(this, screenText(u"lock.store_unavailable"));
        break;
    }
    co_return false;
}

// Asks for the new PIN twice and stores it; true means it was stored. Nothing is written before
// setPin, so leaving at an earlier point keeps the PIN that was there.
QCoro::Task<bool> SecurityScreen::definePin()
{
    QPointer<SecurityScreen> self(this);
    SecurityQuestion first{.name = u"pinDefineQuestion"_s,
                           .title = screenText(u"lock.define_pin"),
                           .help = screenText(u"lock.pin_rules"),
                           .masked = true,
                           .code = true,
                           .pin = true};
    const std::optional<QString> typed = co_await askSecurityQuestion(this, first);
    if (!self || !typed)
        co_return false;
    // One rule with the lock screen: a PIN it could not take is refused like a short one.
    const std::optional<QString> pin = acceptablePin(*typed);
    if (!pin)
        co_return false;
    SecurityQuestion again{.name = u"pinConfirmQuestion"_s,
                           .title = screenText(u"lock.confirm_pin"),
                           .help = screenText(u"lock.pin_rules"),
                           .masked = true,
                           .code = true,
                           .pin = true};
    const std::optional<QString> confirmed = co_await askSecurityQuestion(this, again);
    if (!self)
        co_return false;
    if (!confirmed || *confirmed != *pin) {
        securityFailed(this, screenText(u"lock.pin_mismatch"));
        co_return false;
    }
    const bool kept = co_await m_options.lock.setPin(*pin);
    if (!self)
        co_return false;
    if (!kept)
        securitySaveFailed(this);
    co_return kept;
}

// Turning on needs a PIN, which is defined now if none is stored; turning off needs the current
// one. self is tested again after the waits, because m_options belongs to the page.
QCoro::Task<void> SecurityScreen::runLockToggle(bool wanted)
{
    QPointer<SecurityScreen> self(this);
    m_lockBusy = true;
    applyState();
    if (wanted) {
        const bool hasPin = co_await m_options.lock.hasPin();
        bool ready = self && hasPin;
        if (self && !hasPin)
            ready = co_await definePin();
        if (self && ready) {
            const bool kept = co_await m_options.lock.setEnabled();
            if (self && !kept)
                securitySaveFailed(this);
        }
    } else {
        const bool right = co_await askCurrentPin(u"lockDisableQuestion"_s, u"lock.disable_title"_s);
        if (self && right) {
            const bool off = co_await m_options.lock.disable();
            if (self && !off)
                securitySaveFailed(this);
        }
    }
    if (!self)
        co_return;
    // Cleared before load(), because the applyState() at its end reads the flag and enables the
    // controls again.
    m_lockBusy = false;
    // The switch shows what the keychain holds, whatever the flow did.
    co_await load();
}

// The current PIN comes first, so the new one can be set only by someone who knows it. definePin
// shows its own failures, so its result is dropped, and no load follows because this flow does not
// switch the lock on or off.
QCoro::Task<void> SecurityScreen::runChangePin()
{
    QPointer<SecurityScreen> self(this);
    m_lockBusy = true;
    applyState();
    const bool right = co_await askCurrentPin(u"pinCurrentQuestion"_s, u"lock.current_pin"_s);
    if (self && right)
        (void)co_await definePin();
    if (!self)
        co_return;
    m_lockBusy = false;
    applyState();
}

// Turning on asks for the owner check first; turning off goes straight to setBiometrics. After a
// refusal nothing was stored, so applyState() alone sets the switch back to m_bioOn. Otherwise
// load() reads the stored value again, also after a failed save.
QCoro::Task<void> SecurityScreen::runBiometrics(bool wanted)
{
    QPointer<SecurityScreen> self(this);
    m_lockBusy = true;
    applyState();
    bool allowed = true;
    if (wanted)
        allowed = co_await m_options.lock.authenticateBiometric(screenText(u"lock.bio_reason"));
    if (self && allowed) {
        const bool kept = co_await m_options.lock.setBiometrics(wanted);
        if (self && !kept)
            securitySaveFailed(this);
    }
    if (!self)
        co_return;
    m_lockBusy = false;
    if (allowed)
        co_await load();
    else
        applyState();
}

void SecurityScreen::keyPressEvent(QKeyEvent* event)
{
    if (!closePageOnEscape(this, event))
        QWidget::keyPressEvent(event);
}

void SecurityScreen::leave() { closePage(this); }

} // namespace kv
