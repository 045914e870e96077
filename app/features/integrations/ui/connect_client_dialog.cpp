/*
 * Leads the user through connecting an outside account: consent, activation, and then a check that
 * may ask for authorisation in the browser. The dialog's state sits in a few members, such as
 * m_activated, m_busy, m_consentGiven, m_lastTest and m_error, and refresh rebuilds the whole body
 * from them. Code that changes them therefore calls refresh or setBusy afterwards. connectAccount
 * activates the integration, through the settings dialog if it has settings, and goes straight on
 * to check. Once activated, the current integration is kept in the answer slot, so the caller
 * receives it however the dialog is closed.
 */
#include "features/integrations/ui/connect_client_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "features/integrations/logic/integration_rules.h"
#include "features/integrations/ui/config_dialog.h"
#include "features/integrations/ui/integration_card.h"
#include "kit/controls/buttons.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/spinner.h"
#include "kit/controls/styled_label.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/focus_path.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/integrations.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "util/async.h"
#include "util/file_saver.h"
#include "util/formats.h"
#include "util/user_failure.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace integrations;

namespace {

constexpr int kConnectWidth = 520;
constexpr int kConnectLogo = 40;
constexpr auto kConnectBarTime = std::chrono::seconds(4);

// Puts a small muted icon before a text that may wrap: the icon stays level with the first line
// and the label takes the remaining width. The icon has no parent here and gets one when the row
// joins a widget's layout.
QHBoxLayout* iconLine(const QString& iconName, QLabel* label)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* mark = new QLabel;
    setIconPixmap(mark, iconName, PaletteRole::inkMuted, 16);
    row->addWidget(mark, 0, Qt::AlignTop);
    row->addWidget(label, 1);
    return row;
}

} // namespace

// Opens the address in the browser if it passes isOpenableAuthorisation, and otherwise shows an
// error bar and opens nothing.
void openAuthorisationAddress(QWidget* context, const QString& address)
{
    // The service's address goes to the browser only as a web page: a "file:" or one of our own
    // links would be handed to the desktop or to this application.
    if (!isOpenableAuthorisation(address)) {
        MessageBar::show(context, Strings::of(u"disc.int.oauth_unsafe"_s), kErrorBarColour, kConnectBarTime);
        return;
    }
    // Blanks around the address are cut off here, so they do not end up in the parsed URL.
    FileSaver::instance().openUrl(QUrl(address.trimmed()));
}

// Puts the text on the clipboard exactly as it was received and confirms that with a bar.
void copyAuthorisationAddress(QWidget* context, const QString& address)
{
    QApplication::clipboard()->setText(address);
    MessageBar::show(context, Strings::of(u"integrations.connector_copied"_s), kSavedBarColour, kConnectBarTime);
}

// Builds the fixed frame of the dialog: an empty body and three buttons. The client is not owned
// here and is used by later calls, so it must outlive them.
ConnectClientDialog::ConnectClientDialog(ApiClient& api, DossierToken token, Integration integration, QString zone,
                                         QString userName, QWidget* parent)
    : WideAlertDialog(parent), m_api(api), m_token(std::move(token)), m_integration(std::move(integration)),
      m_zone(std::move(zone)), m_userName(std::move(userName))
{
    setObjectName(u"connectClientDialog"_s);
    setTone(DialogTone::neutral);
    setTitle(Strings::of(u"disc.int.connect_title"_s, {{u"name"_s, m_integration.name}}));
    // The body widget and its column stay for the dialog's whole life, while their contents are
    // replaced by each refresh. Pointers to widgets inside the body must not be kept across one.
    m_body = new QWidget;
    m_body->setFixedWidth(kConnectWidth);
    m_column = new QVBoxLayout(m_body);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(12);
    setContent(m_body);

    m_cancel = makeButton(u"cancel"_s, ButtonVariant::Text);
    m_cancel->setText(Strings::of(u"common.cancel"_s));
    connect(m_cancel, &QPushButton::clicked, this, [this] { close(false); });
    addAction(m_cancel);
    m_checkAction = makeButton(u"checkAction"_s, ButtonVariant::Outlined);
    m_checkAction->setText(Strings::of(u"disc.int.oauth_check"_s));
    m_checkAction->setIcon(makeIcon(icon::refresh, PaletteRole::accent));
    connect(m_checkAction, &QPushButton::clicked, this,
            [this] { launch([this]() -> QCoro::Task<void> { co_await check(); }, u"integration check"_s); });
    addAction(m_checkAction);
    m_primary = makeButton(u"primary"_s, ButtonVariant::Filled);
    // One button serves both stages, and the choice is made at the moment of the click: before
    // activation it starts the connection, afterwards it closes the dialog with the integration.
    connect(m_primary, &QPushButton::clicked, this, [this] {
        if (m_activated)
            close(true);
        else
            launch([this]() -> QCoro::Task<void> { co_await connectAccount(); }, u"integration connect"_s);
    });
    addAction(m_primary);
    // The consent's box and the texts take their colours as they are made: made again in a theme
    // chosen meanwhile.
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, &ConnectClientDialog::refresh);
    // Must stay after the buttons have been made, since refresh sets their text, icon and
    // visibility as well as filling the body.
    refresh();
}

bool ConnectClientDialog::event(QEvent* event) { return WideAlertDialog::event(event); }

// Ends the dialog unless a call is running. The slot is filled when the caller asks for it, and
// also whenever the account is already activated, because the service has changed by then even if
// the user backs out.
void ConnectClientDialog::close(bool withIntegration)
{
    if (m_busy)
        return;
    if (m_answerSlot && (withIntegration || m_activated))
        *m_answerSlot = m_integration;
    finish(withIntegration ? std::optional<QVariant>(true) : std::nullopt);
}

// The flag is set before refresh, which reads it to disable controls and to show the spinner. Each
// call rebuilds the body, so anything to be displayed, such as m_error, has to be set beforehand.
void ConnectClientDialog::setBusy(bool busy)
{
    m_busy = busy;
    setDismissible(!busy);
    refresh();
}

// Rebuilds the body and adjusts the buttons from the members alone. The order matters: remember
// the focus, clear, build, update the buttons, place the dialog, and then give the focus back.
void ConnectClientDialog::refresh()
{
    const Palette& pal = Palette::current();
    // The body is made again as the consent is ticked, as a call starts and ends, and in a new
    // theme: the keyboard stays on the control it was on, and waits while a call keeps that
    // control disabled. The old control lets go first, or hiding it would hand the keyboard to
    // the dialog's buttons.
    QWidget* focused = QApplication::focusWidget();
    // Has to be taken while the old widgets still exist, as it records which of them had the
    // keyboard.
    FocusPath place = m_focus.capture(m_body);
    if (focused && m_body->isAncestorOf(focused))
        focused->clearFocus();
    clearLayout(m_column);
    auto* head = new QHBoxLayout;
    head->setSpacing(12);
    head->addWidget(new IntegrationLogo(m_integration, kConnectLogo, m_body), 0, Qt::AlignTop);
    head->addWidget(styledLabel(Strings::of(u"disc.int.connect_intro"_s, {{u"name"_s, m_integration.name}}),
                                TextStyle::bodyMedium, {.wrap = true, .tone = TextTone::muted, .parent = m_body}),
                    1);
    m_column->addLayout(head);
    const QColor error = pal.error();
    // The old checkbox goes with the cleared layout. The pointer is set again only in the stage
    // that has a consent box, and stays null after activation.
    m_consent = nullptr;

    if (!m_activated) {
        auto* box = new QFrame(m_body);
        box->setObjectName(u"consentBox"_s);
        applyStyle(box, {StyleRule(u"QFrame#consentBox"_s).border(m_consentMissing ? error : pal.border()).radius(8)});
        auto* boxRow = new QHBoxLayout(box);
        boxRow->setContentsMargins(10, 8, 10, 8);
        m_consent = new QCheckBox(box);
        m_consent->setObjectName(u"consent"_s);
        // The tick is restored before the signal is connected. The other way round, a given
        // consent would fire toggled on every rebuild and queue yet another rebuild, without end.
        m_consent->setChecked(m_consentGiven);
        m_consent->setEnabled(!m_busy);
        connect(m_consent, &QCheckBox::toggled, this, [this](bool on) {
            m_consentGiven = on;
            // Any change of the tick takes back the complaint about missing consent, and the next
            // rebuild returns the border to its normal colour.
            m_consentMissing = false;
            // Queued because refresh removes the very checkbox that is sending this signal. The
            // rebuild waits until the handler has returned.
            QMetaObject::invokeMethod(
                this, [this] { refresh(); }, Qt::QueuedConnection);
        });
        boxRow->addWidget(m_consent, 0, Qt::AlignTop);
        auto* label = styledLabel(Strings::of(u"disc.int.consent_label"_s, {{u"name"_s, m_integration.name}}),
                                  TextStyle::bodyMedium, {.wrap = true, .parent = box});
        label->setObjectName(u"consentLabel"_s);
        boxRow->addWidget(label, 1);
        m_column->addWidget(box);
        // Appears only after connect was pressed without the tick, not when the dialog first
        // opens.
        if (m_consentMissing) {
            auto* missing = styledLabel(Strings::of(u"disc.int.consent_required"_s), TextStyle::bodyMedium,
                                        {.wrap = true, .colour = error, .parent = m_body});
            missing->setObjectName(u"consentRequired"_s);
            m_column->addWidget(missing);
        }
        m_column->addLayout(
            iconLine(u"shield"_s, styledLabel(Strings::of(u"disc.int.consent_note"_s), TextStyle::bodyMedium,
                                              {.wrap = true, .tone = TextTone::muted, .parent = m_body})));
        // The same condition makes connectAccount open the settings dialog, so the hint about
        // credentials is shown exactly when they are going to be asked for.
        if (!m_integration.configSchema.empty())
            m_column->addLayout(iconLine(
                u"key"_s,
                styledLabel(Strings::of(u"disc.int.credentials_hint"_s, {{u"name"_s, m_integration.name}}),
                            TextStyle::bodyMedium, {.wrap = true, .tone = TextTone::muted, .parent = m_body})));
    } else {
        // From activation on, the body is drawn from the state that state() reports, and no longer
        // from the consent.
        const ConnectState s = state();
        QString label;
        PaletteRole colour = PaletteRole::inkMuted;
        QString iconName;
        // Picks text, colour and icon together. The error and not-connected badges share an icon
        // and differ in colour and wording.
        switch (s.badge) {
        case ConnectBadge::connected:
            label = u"disc.int.status_connected"_s, colour = PaletteRole::success, iconName = u"check_circle_outline"_s;
            break;
        case ConnectBadge::notConnected:
            label = u"disc.int.status_not_connected"_s, colour = PaletteRole::inkMuted, iconName = u"link_off"_s;
            break;
        case ConnectBadge::error:
            label = u"disc.int.status_error"_s, colour = PaletteRole::error, iconName = u"link_off"_s;
            break;
        case ConnectBadge::pending:
            label = u"disc.int.status_pending"_s, colour = PaletteRole::warning, iconName = u"hourglass_empty"_s;
            break;
        }
        auto* statusRow = new QHBoxLayout;
        statusRow->setSpacing(8);
        auto* badge = new StatusBadge(Strings::of(label), colour, makeIcon(iconName, colour), false, m_body);
        badge->setObjectName(u"connectBadge"_s);
        statusRow->addWidget(badge);
        // Before activation there is no such row, and a running call shows only through the
        // disabled controls.
        if (m_busy) {
            statusRow->addWidget(new Spinner(16, m_body));
            statusRow->addWidget(styledLabel(Strings::of(u"disc.int.test_running"_s), TextStyle::bodyMedium,
                                             {.wrap = true, .tone = TextTone::muted, .parent = m_body}));
        }
        statusRow->addStretch(1);
        m_column->addLayout(statusRow);
        // The message of the last test helps as long as the account is not connected, and is
        // dropped once it is. It turns red only if the test failed: a test that went well but
        // still waits for authorisation keeps the muted colour.
        if (!s.connected && m_lastTest && !m_lastTest->message.isEmpty()) {
            auto* message = styledLabel(
                m_lastTest->message, TextStyle::bodyMedium,
                {.wrap = true, .colour = m_lastTest->ok ? Palette::current().inkMuted() : error, .parent = m_body});
            message->setObjectName(u"testMessage"_s);
            m_column->addWidget(message);
        }
        // The box is there only while an authorisation address is known. It offers opening the
        // page, checking again, and copying the address for use elsewhere.
        if (s.authorizeUrl) {
            auto* box = new QFrame(m_body);
            box->setObjectName(u"authorizeBox"_s);
            QColor shade = pal.surfaceAlt();
            shade.setAlphaF(0.5);
            applyStyle(box, {StyleRule(u"QFrame#authorizeBox"_s).background(shade).radius(8)});
            auto* boxColumn = new QVBoxLayout(box);
            boxColumn->setContentsMargins(12, 10, 12, 10);
            boxColumn->addWidget(styledLabel(Strings::of(u"disc.int.oauth_hint"_s, {{u"name"_s, m_integration.name}}),
                                             TextStyle::bodyMedium, {.wrap = true, .parent = box}));
            auto* buttons = new QHBoxLayout;
            auto* openButton = makeButton(u"oauthOpen"_s, ButtonVariant::Outlined, box);
            openButton->setText(Strings::of(u"disc.int.oauth_open"_s));
            openButton->setIcon(makeIcon(icon::openInNew, PaletteRole::accent));
            connect(openButton, &QPushButton::clicked, this, &ConnectClientDialog::openAuthorisation);
            buttons->addWidget(openButton);
            auto* checkButton = makeButton(u"oauthCheck"_s, ButtonVariant::Outlined, box);
            checkButton->setText(Strings::of(u"disc.int.oauth_check"_s));
            checkButton->setIcon(makeIcon(icon::refresh, PaletteRole::accent));
            // Only the check is disabled during a call, since it would start another one. Opening
            // and copying send nothing to the service and stay available.
            checkButton->setEnabled(!m_busy);
            connect(checkButton, &QPushButton::clicked, this,
                    [this] { launch([this]() -> QCoro::Task<void> { co_await check(); }, u"integration check"_s); });
            buttons->addWidget(checkButton);
            auto* copyButton = makeButton(u"oauthCopy"_s, ButtonVariant::Text, box);
            copyButton->setText(Strings::of(u"integrations.connector_copy"_s));
            copyButton->setIcon(makeIcon(icon::contentCopy, PaletteRole::accent));
            connect(copyButton, &QPushButton::clicked, this, &ConnectClientDialog::copyAuthorisation);
            buttons->addWidget(copyButton);
            buttons->addStretch(1);
            boxColumn->addLayout(buttons);
            m_column->addWidget(box);
        }
        // The connection details are optional in the model, so a connected state alone is not
        // enough to read them.
        if (s.connected && m_integration.connection) {
            const IntegrationConnection& c = *m_integration.connection;
            m_column->addWidget(
                styledLabel(c.lastSyncAt ? Strings::of(u"integrations.last_sync"_s,
                                                       {{u"date"_s, dateTimeFormat(m_zone).format(*c.lastSyncAt)}})
                                         : Strings::of(u"integrations.never_synced"_s),
                            TextStyle::bodyMedium, {.wrap = true, .tone = TextTone::muted, .parent = m_body}));
            // Formats the date in the pattern of dateFormat(), the language chosen in the app and
            // the zone given to the dialog.
            const UserDateFormat day(dateFormat().pattern(), QLocale(intlTagFor(AppLocale::instance().code.value())),
                                     m_zone);
            const QDateTime given =
                c.consent && c.consent->givenAt ? *c.consent->givenAt : QDateTime::currentDateTimeUtc();
            // A recorded name that is missing or empty is replaced by the user name the dialog was
            // opened with.
            const QString by = c.consent && c.consent->by && !c.consent->by->isEmpty() ? *c.consent->by : m_userName;
            auto* recorded = styledLabel(
                Strings::of(u"disc.int.consent_recorded"_s, {{u"date"_s, day.format(given)}, {u"by"_s, by}}),
                TextStyle::bodyMedium, {.wrap = true, .tone = TextTone::muted, .parent = m_body});
            recorded->setObjectName(u"consentRecorded"_s);
            m_column->addWidget(recorded);
        }
    }
    // Belongs to both stages and comes last in the body. It stays through rebuilds, for instance
    // after a theme change, until a new call resets it.
    if (m_error) {
        auto* failure = styledLabel(*m_error, TextStyle::bodyMedium, {.wrap = true, .colour = error, .parent = m_body});
        failure->setObjectName(u"error"_s);
        m_column->addWidget(failure);
    }

    // From here on the lasting buttons are brought in line with the stage. Cancel goes after
    // activation, when the filled button takes over as the close button.
    const ConnectState s = state();
    m_cancel->setVisible(!m_activated);
    m_cancel->setEnabled(!m_busy);
    // Steps in when the account is not connected and there is no authorisation box. That box has a
    // check button of its own, so the two are not shown together.
    m_checkAction->setVisible(m_activated && !s.authorizeUrl && !s.connected);
    m_checkAction->setEnabled(!m_busy);
    m_primary->setText(Strings::of(m_activated ? u"common.close"_s : u"disc.int.connect_button"_s));
    m_primary->setIcon(m_activated ? QIcon() : makeIcon(icon::link, PaletteRole::onAccent));
    m_primary->setEnabled(!m_busy);
    // Written on every rebuild after activation, so a dismissal by Escape or the backdrop, which
    // need not pass through close(), still leaves the latest integration for the caller.
    if (m_activated && m_answerSlot)
        *m_answerSlot = m_integration;
    showAddedNow(m_column);
    placeAgain();
    // Must be read before the next line, which moves the path away.
    const bool inTheBody = !place.isEmpty();
    m_focus.restore(std::move(place), m_body);
    // The consent box goes once the account is activated: the keyboard goes on to the next step,
    // the authorisation's first button, or the dialog's own button when there is none.
    if (inTheBody && !m_busy && !QApplication::focusWidget()) {
        // The dialog's own button is the fallback. The loop below takes the first button in the
        // body that is visible, enabled and reachable by Tab. It runs only if the keyboard was in
        // the body and nothing holds it after the restore, so it does not pull the focus away from
        // another control.
        QWidget* next = m_primary;
        for (QAbstractButton* button : m_body->findChildren<QAbstractButton*>())
            if (button->isVisibleTo(m_body) && button->isEnabled() && (button->focusPolicy() & Qt::TabFocus)) {
                next = button;
                break;
            }
        next->setFocus(Qt::OtherFocusReason);
    }
}

// Activates the integration and then checks it. It does nothing during a call or after activation,
// so the service is asked to activate once, however often the button is pressed.
QCoro::Task<void> ConnectClientDialog::connectAccount()
{
    if (m_busy || m_activated)
        co_return;
    // Without consent no request is made. The missing tick is noted and shown, and the user can
    // tick the box and press again.
    if (!m_consentGiven) {
        m_consentMissing = true;
        refresh();
        co_return;
    }
    // Each wait below can outlast the dialog, so this pointer is tested after every one of them
    // before a member is used.
    QPointer<ConnectClientDialog> self(this);
    // Built once, now: the agreement's moment is when connect was pressed.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const Json consent = consentPayload(m_integration.name, now);
    // Token, slug and client pointer are copied out of the members, so the calls below do not
    // depend on the dialog still being there.
    const DossierToken company = m_token;
    const QString slug = m_integration.slug;
    ApiClient* api = &m_api;
    std::optional<Integration> answer;
    if (!m_integration.configSchema.empty()) {
        // A coroutine lambda reads its captures from the lambda object, which must therefore
        // outlive the call. ConfigDialog::submit sees to that by copying the callback into its own
        // frame.
        ConfigSubmit submit = [api, company, slug, consent](Json values) -> QCoro::Task<Integration> {
            co_return co_await api->integrations().activateIntegration(company, slug, std::move(values), consent);
        };
        // The settings dialog sends the request itself and shows refusals beside its fields, so
        // this branch sets neither m_busy nor m_error. Cancelling it gives no answer and leads
        // back here, with the consent still ticked.
        answer = co_await showConfigDialog(this, m_integration, true, std::move(submit));
        if (!self)
            co_return;
    } else {
        // Reset before setBusy, so that the rebuild it triggers already drops the old failure.
        m_error.reset();
        setBusy(true);
        try {
            // With no settings in the schema, the values are passed as absent and only the consent
            // goes along.
            Integration got = co_await api->integrations().activateIntegration(company, slug, std::nullopt, consent);
            answer = std::move(got);
        } catch (const std::exception& e) {
            // Stored while the dialog is still busy. The setBusy(false) below then rebuilds the
            // body with the message in it.
            if (self)
                m_error = failureText(e);
        }
        if (!self)
            co_return;
        setBusy(false);
    }
    // Covers both a cancelled settings dialog and a failed activation. The dialog stays in its
    // first stage, ready for another try.
    if (!answer)
        co_return;
    // The service's version replaces the one the dialog was opened with before refresh draws the
    // second stage from it and puts it in the answer slot.
    m_integration = std::move(*answer);
    m_activated = true;
    refresh();
    // The first check follows without another click. Both branches arrive here with m_busy false,
    // otherwise check would return at once.
    co_await check();
}

// Tests the connection and, if it stands, fetches the integration anew. It is reached from
// connectAccount and from both check buttons, and a call during a running one is ignored.
QCoro::Task<void> ConnectClientDialog::check()
{
    if (m_busy)
        co_return;
    QPointer<ConnectClientDialog> self(this);
    m_error.reset();
    setBusy(true);
    const DossierToken company = m_token;
    const QString slug = m_integration.slug;
    ApiClient* api = &m_api;
    try {
        IntegrationTestResult result = co_await api->integrations().testIntegration(company, slug);
        if (!self)
            co_return;
        // Kept before the second request, so the test's outcome remains even if loading the list
        // fails.
        m_lastTest = result;
        // A good test that still brings an authorisation address means the user has a step to do,
        // so nothing is reloaded. With ok true and an address the body offers the authorisation;
        // with ok true and a missing or empty address the list is fetched.
        if (result.ok && !(result.authorizeUrl && !result.authorizeUrl->isEmpty())) {
            std::vector<Integration> all = co_await api->integrations().integrations(company);
            if (!self)
                co_return;
            // The slug identifies the entry. If the list has none with it, m_integration stays as
            // it was.
            for (Integration& entry : all)
                if (entry.slug == slug) {
                    m_integration = std::move(entry);
                    break;
                }
        }
    } catch (const std::exception& e) {
        // A failed test leaves the result of an earlier one in m_lastTest, and the failure is
        // shown in addition to it.
        if (self)
            m_error = failureText(e);
    }
    if (!self)
        co_return;
    // This rebuild is what shows the new badge, message or failure, and it makes the buttons
    // usable again.
    setBusy(false);
}

// The address is taken from the state at the time of the click, and without one nothing happens.
void ConnectClientDialog::openAuthorisation()
{
    if (const auto url = state().authorizeUrl)
        openAuthorisationAddress(this, *url);
}

void ConnectClientDialog::copyAuthorisation()
{
    if (const auto url = state().authorizeUrl)
        copyAuthorisationAddress(this, *url);
}

QCoro::Task<std::optional<Integration>> showConnectClientDialog(QWidget* context, ApiClient& api, DossierToken token,
                                                                Integration integration, QString zone, QString userName)
{
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        co_return std::nullopt;
    // The dialog gets the client by reference, so the caller must keep it alive for as long as the
    // dialog and its calls run.
    auto* dialog =
        new ConnectClientDialog(api, std::move(token), std::move(integration), std::move(zone), std::move(userName));
    // Shared between this coroutine and the dialog, so the answer survives if the dialog is
    // destroyed before it is read. It stays empty when the dialog is left before activation.
    auto answer = std::make_shared<std::optional<Integration>>();
    dialog->setAnswerSlot(answer);
    DialogOptions options;
    options.name = u"integration-connect"_s;
    (void)co_await navigator->showDialog(dialog, options);
    // Once activated, any way out hands back the integration as it stands.
    co_return std::optional<Integration>(*answer);
}

} // namespace kv
