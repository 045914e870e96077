/*
 * Edits the firm's account with the service: the form fields are made once in the constructor,
 * while rebuild() makes anew what depends on the item, such as the status, the hints and the last
 * test. save(), test() and remove() follow one pattern: refuse to start while a call runs, switch
 * the busy flag around runAction(), check that the card still exists, report the result and ask
 * the owner to reload. The reload comes back through setItem(), which leaves typed text alone.
 * What a test made here found is kept apart from the item and wins over what the item remembers.
 */
#include "features/connector/ui/winauditor_firm_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "features/connector/logic/firm_catalogue.h"
#include "features/connector/ui/connector_parts.h"
#include "kit/controls/buttons.h"
#include "kit/controls/form_parts.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/styled_label.h"
#include "kit/dialogs/wide_alert_dialog.h"
#include "kit/icons/icon.h"
#include "kit/navigation/focus_path.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/endpoints/firm_integrations.h"
#include "theme/palette.h"
#include "util/async.h"
#include "util/formats.h"
#include "util/screen_action.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace kv::connector;

namespace {

// A field that keeps what is typed to itself: no echo, no suggestions, nothing for autofill.
void makeSecret(QLineEdit* edit)
{
    edit->setEchoMode(QLineEdit::Password);
    // This call replaces the whole set of hints, so all that the field needs are listed together.
    edit->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText
                              | Qt::ImhHiddenText);
    edit->setContextMenuPolicy(Qt::NoContextMenu);
}

} // namespace

WinauditorFirmCard::WinauditorFirmCard(ApiClient& api, QString firm, Json item, std::function<void()> reload,
                                       QString zone, QWidget* parent)
    : QWidget(parent), m_api(api), m_firm(std::move(firm)), m_item(std::move(item)), m_reload(std::move(reload)),
      m_zone(std::move(zone))
{
    setObjectName(u"winauditorFirmCard"_s);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_header = new QWidget;
    // A layout made with a widget as its parent installs itself there, which is why its pointer is
    // not kept; rebuild() reaches it through layout().
    new QVBoxLayout(m_header);
    m_header->layout()->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(m_header);

    m_name = new FormField(u"waName"_s);
    m_name->setLabel(Strings::of(u"fi.f_name"_s));
    m_name->edit()->setPlaceholderText(Strings::of(u"fi.f_name_hint"_s));
    // The name is the one stored value put into a field as text. For the login and the secret
    // rebuild() shows hints in the placeholder, so an untouched field stays empty.
    m_name->edit()->setText(textOf(json::at(state(), "name")));
    m_column->addWidget(m_name);
    m_login = new FormField(u"waLogin"_s);
    m_login->setLabel(Strings::of(u"fi.f_login"_s));
    m_login->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    m_secret = new FormField(u"waSecret"_s);
    m_secret->setLabel(Strings::of(u"fi.f_secret"_s));
    makeSecret(m_secret->edit());
    // The callback uses m_eye, which is assigned from this very call. That works because the
    // callback runs on a press, after the assignment.
    m_eye = addEyeButton(m_secret->edit(), [this] {
        m_secretShown = !m_secretShown;
        applyEye(m_eye, m_secret->edit(), m_secretShown);
    });
    applyEye(m_eye, m_secret->edit(), false);
    auto* credentials = new QHBoxLayout;
    credentials->addWidget(m_login, 1, Qt::AlignTop);
    credentials->addWidget(m_secret, 1, Qt::AlignTop);
    m_column->addLayout(credentials);
    m_totp = new FormField(u"waTotp"_s);
    m_totp->setLabel(Strings::of(u"fi.f_totp"_s));
    m_totp->edit()->setPlaceholderText(Strings::of(u"fi.f_totp_hint"_s));
    makeSecret(m_totp->edit());
    m_column->addWidget(m_totp);
    auto* note = new QHBoxLayout;
    auto* lock = new QLabel;
    setIconPixmap(lock, u"lock", PaletteRole::inkMuted, 16);
    note->addWidget(lock, 0, Qt::AlignTop);
    note->addWidget(textLabel(Strings::of(u"fi.security_note"_s), {.wrap = true, .tone = TextTone::muted}), 1);
    m_column->addLayout(note);
    m_banner = new QWidget;
    new QVBoxLayout(m_banner);
    m_banner->layout()->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(m_banner);

    m_save = makeButton(u"waSave"_s, ButtonVariant::Filled);
    m_save->setText(Strings::of(u"fi.save"_s));
    m_save->setIcon(makeIcon(u"save", PaletteRole::onAccent));
    connect(m_save, &QPushButton::clicked, this, [this] { launch(save(), u"firm winauditor save"_s); });
    m_test = makeButton(u"waTest"_s, ButtonVariant::Outlined);
    // This button gets no text here: applyBusy() sets it, as it changes while a test runs.
    m_test->setIcon(makeIcon(u"network_check", PaletteRole::accent));
    connect(m_test, &QPushButton::clicked, this, [this] { launch(test(), u"firm winauditor test"_s); });
    m_delete = makeButton(u"waDelete"_s, ButtonVariant::Text);
    m_delete->setText(Strings::of(u"fi.delete"_s));
    m_delete->setIcon(makeIcon(u"delete", PaletteRole::error));
    connect(m_delete, &QPushButton::clicked, this, [this] { launch(remove(), u"firm winauditor delete"_s); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_delete);
    buttons->addWidget(m_test);
    buttons->addWidget(m_save);
    m_column->addLayout(buttons);
    // Needs all fields and buttons above to exist, as it sets their hints, visibility and enabled
    // state.
    rebuild();
}

// Returns a copy. A pointer that json::at() gives into it is good only as long as that copy, so
// rebuild() keeps the copy in a local while it uses such pointers.
Json WinauditorFirmCard::state() const { return mapOf(json::at(m_item, "state")); }

bool WinauditorFirmCard::configured() const { return isTrue(json::at(state(), "configured")); }

void WinauditorFirmCard::setItem(Json item)
{
    m_item = std::move(item);
    // A reload can arrive while the user is typing. Only an empty name field takes the stored
    // name, so a half-typed one is not overwritten.
    if (m_name->text().isEmpty())
        m_name->edit()->setText(textOf(json::at(state(), "name")));
    rebuild();
}

void WinauditorFirmCard::rebuild()
{
    // The fields stay (what is typed stays); what reads the item is made anew.
    clearLayout(m_header->layout());
    clearLayout(m_banner->layout());
    const Json s = state();
    const bool isConfigured = configured();
    auto* headRow = new QWidget;
    auto* head = new QHBoxLayout(headRow);
    head->setContentsMargins(0, 0, 0, 0);
    head->addWidget(new PartnerLogo(u"winauditor"_s, 44), 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    auto* titleLine = new QHBoxLayout;
    titleLine->addWidget(
        textLabel(Strings::of(u"fi.wa_label"_s), {.wrap = true, .tone = TextTone::ink, .weight = QFont::Bold}));
    auto* status = statusPill(accountStatus(s));
    status->setObjectName(u"waStatus"_s);
    titleLine->addWidget(status);
    if (const auto count = visibleDossiers(s))
        titleLine->addWidget(
            new StatusBadge(Strings::plural(u"fi.dossiers"_s, *count, {{u"n"_s, QString::number(*count)}}),
                            PaletteRole::accent, makeIcon(u"folder", PaletteRole::accent)));
    titleLine->addStretch(1);
    titles->addLayout(titleLine);
    titles->addWidget(textLabel(Strings::of(u"fi.wa_desc"_s), {.wrap = true, .tone = TextTone::muted}));
    head->addLayout(titles, 1);
    m_header->layout()->addWidget(headRow);

    const QString loginHint = textOf(json::at(s, "login_hint"));
    // A stored account shows its own login hint, and the general hint when that is empty.
    m_login->edit()->setPlaceholderText(isConfigured && !loginHint.isEmpty() ? loginHint
                                                                             : Strings::of(u"fi.f_login_hint"_s));
    const QString secretHint = textOf(json::at(s, "secret_hint"));
    m_secret->edit()->setPlaceholderText(isConfigured ? secretHint : Strings::of(u"fi.f_secret_hint"_s));
    // Tells the user that a stored secret is kept, with dots in place of an empty hint. Without an
    // account the empty string takes the note away again, as the field itself is not made anew.
    m_secret->setNote(
        isConfigured ? Strings::of(u"fi.f_secret_keep"_s, {{u"hint"_s, secretHint.isEmpty() ? u"••••"_s : secretHint}})
                     : QString());
    m_totp->setNote(isTrue(json::at(s, "has_totp")) ? Strings::of(u"fi.f_totp_saved"_s) : QString());

    // The last test: the one made here, else the one the service remembers.
    const Json* lastAt = json::at(s, "last_test_at");
    // Empty both when the item has no time and when the time cannot be read; in either case a
    // remembered test is not shown.
    const auto lastInstant = lastAt ? json::parseIsoDate(textOf(lastAt)) : std::nullopt;
    const Json* lastMessage = json::at(s, "last_test_message");
    // A test made here needs only its message. A remembered one needs a readable time and a
    // message, so an account that was never tested has no banner.
    if (m_testMessage || (lastInstant && lastMessage)) {
        const bool ok = m_testMessage ? m_testOk.value_or(false) : isTrue(json::at(s, "last_test_ok"));
        const QString message = m_testMessage ? *m_testMessage : textOf(lastMessage);
        auto* banner = new QWidget;
        banner->setObjectName(u"testBanner"_s);
        auto* line = new QHBoxLayout(banner);
        auto* mark = new QLabel;
        mark->setPixmap(
            makeIcon(ok ? u"check_circle" : u"error", ok ? PaletteRole::success : PaletteRole::error).pixmap(18, 18));
        line->addWidget(mark);
        auto* text = textLabel(Strings::of(ok ? u"fi.test_ok"_s : u"fi.test_ko"_s) + u" · "_s + message,
                               {.wrap = true, .tone = ok ? TextTone::success : TextTone::error});
        text->setObjectName(u"testText"_s);
        line->addWidget(text, 1);
        m_banner->layout()->addWidget(banner);
        // The date belongs to the remembered test. A result from this card has just come in and
        // goes without one.
        if (!m_testMessage && lastInstant)
            m_banner->layout()->addWidget(
                textLabel(Strings::of(u"fi.last_test"_s, {{u"date"_s, dateTimeFormat(m_zone).format(*lastInstant)}}),
                          {.wrap = true, .tone = TextTone::muted}));
    }
    // Both act on a stored account, so they are hidden until there is one.
    m_delete->setVisible(isConfigured);
    m_test->setVisible(isConfigured);
    // Comes after the widgets are set up, so a rebuild in the middle of a call keeps the busy
    // state and the button's text.
    applyBusy();
    Q_EMIT changed();
}

void WinauditorFirmCard::applyBusy()
{
    // The button pressed (or the field left with Enter) refuses the keyboard while the call runs:
    // the keyboard waits on it and is back there at the end.
    const bool busy = working();
    for (QPushButton* button : {m_save, m_test, m_delete})
        setEnabledKeepingFocus(button, !busy);
    // The fields lock while saving or deleting but not during a test: a test sends only the firm,
    // so typing cannot change what is being tested.
    for (FormField* field : {m_name, m_login, m_secret, m_totp})
        setEnabledKeepingFocus(field, !m_saving);
    m_test->setText(Strings::of(m_testing ? u"fi.testing"_s : u"fi.test"_s));
    // While a call runs the dialog cannot be dismissed, so the user is there to see the result.
    if (m_host)
        m_host->setDismissible(!busy);
}

QCoro::Task<void> WinauditorFirmCard::save()
{
    // Disabled buttons already hold back a second press; this also covers a start that comes some
    // other way.
    if (working())
        co_return;
    // The check is told whether an account is already stored, so it can judge empty fields
    // differently for a new account and an existing one.
    if (credentialsMissing(configured(), m_login->text(), m_secret->text())) {
        connectorSnack(this, Strings::of(u"fi.required"_s), true);
        co_return;
    }
    QPointer<WinauditorFirmCard> self(this);
    // The fields are read before the first wait, so the request carries what was in them when the
    // user saved.
    FirmIntegrationFields fields{
        .name = m_name->text(), .login = m_login->text(), .secret = m_secret->text(), .totpSecret = m_totp->text()};
    // The step captures the client and the firm rather than the card, so the request can run to
    // its end even if the card is destroyed. The client itself has to outlive the call.
    ApiClient* client = &m_api;
    const QString firm = m_firm;
    BusySwitch mark = [self](bool on) {
        if (!self)
            return;
        self->m_saving = on;
        self->applyBusy();
    };
    // The lambda is a coroutine and reads its captures through the closure, which therefore has to
    // live until the request ends. Held in a local, it stays in this coroutine's frame during the
    // wait.
    ActionStep step = [client, firm, fields]() -> QCoro::Task<void> {
        (void)co_await client->firmIntegrations().saveFirmIntegration(firm, fields);
    };
    const ActionResult result = co_await runAction(this, mark, step);
    if (!self)
        co_return;
    if (result.done()) {
        // After a save the typed credentials leave the form, while the name stays. After a failure
        // everything stays, so the user can correct it and try again.
        m_login->edit()->clear();
        m_secret->edit()->clear();
        m_totp->edit()->clear();
        connectorSnack(this, Strings::of(u"fi.saved"_s));
    } else {
        connectorSnack(this, result.message, true);
    }
    // Whatever the answer, the catalogue reads the account again: a save that failed half-way
    // may still have changed it.
    if (m_reload)
        m_reload();
}

QCoro::Task<void> WinauditorFirmCard::test()
{
    if (working())
        co_return;
    QPointer<WinauditorFirmCard> self(this);
    // Drops the earlier result, so a rebuild during this call does not show it as the outcome of
    // the new test.
    m_testMessage.reset();
    // The step returns nothing, so the answer comes back through this shared object. Each copy of
    // the step holds a share, which keeps the target of the write alive.
    auto answer = std::make_shared<Json>();
    ApiClient* client = &m_api;
    const QString firm = m_firm;
    BusySwitch mark = [self](bool on) {
        if (!self)
            return;
        self->m_testing = on;
        self->applyBusy();
    };
    ActionStep step = [client, firm, answer]() -> QCoro::Task<void> {
        *answer = co_await client->firmIntegrations().testFirmIntegration(firm);
    };
    const ActionResult result = co_await runAction(this, mark, step);
    if (!self)
        co_return;
    // Two questions are kept apart: done() says that the call went through, "ok" in the answer
    // says that the account passed. A call that went through can still report a failed test, with
    // the service's own message.
    if (result.done()) {
        m_testOk = isTrue(json::at(*answer, "ok"));
        m_testMessage = textOf(json::at(*answer, "message"));
    } else {
        m_testOk = false;
        m_testMessage = result.message;
    }
    // Shows the result at once, without waiting for the reload. The rebuild that follows the
    // reload keeps the banner, as m_testMessage stays set.
    rebuild();
    if (m_reload)
        m_reload();
}

QCoro::Task<void> WinauditorFirmCard::remove()
{
    if (working())
        co_return;
    QPointer<WinauditorFirmCard> self(this);
    const bool yes =
        co_await askConnectorQuestion(this, u"deleteFirmIntegration"_s, Strings::of(u"fi.delete_title"_s),
                                      Strings::of(u"fi.delete_body"_s), Strings::of(u"fi.delete"_s), u"delete"_s);
    // The question can stay open for a long time, so the card is checked before anything else of
    // it is used. Closing the question counts as no.
    if (!self || !yes)
        co_return;
    ApiClient* client = &m_api;
    const QString firm = m_firm;
    BusySwitch mark = [self](bool on) {
        if (!self)
            return;
        // Deleting shares the flag with saving, so applyBusy() locks the fields as well as the
        // buttons.
        self->m_saving = on;
        self->applyBusy();
    };
    ActionStep step = [client, firm]() -> QCoro::Task<void> {
        (void)co_await client->firmIntegrations().deleteFirmIntegration(firm);
    };
    const ActionResult result = co_await runAction(this, mark, step);
    if (!self)
        co_return;
    if (result.done()) {
        // An empty name lets setItem() fill in whatever the reloaded item holds, and the forgotten
        // test result keeps the deleted account's banner from staying.
        m_name->edit()->clear();
        m_testMessage.reset();
        m_testOk.reset();
        connectorSnack(this, Strings::of(u"fi.deleted"_s));
    } else {
        connectorSnack(this, result.message, true);
    }
    // Runs after a failure too, so the card and the catalogue show what the service really holds.
    if (m_reload)
        m_reload();
}

} // namespace kv
