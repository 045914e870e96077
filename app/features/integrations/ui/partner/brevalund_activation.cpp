/*
 * Shows an activation record from the server as one row, with buttons that send an invitation or
 * revoke it through dialogs. The group requests the record when it is constructed, and a
 * successful send or revoke replaces it with the server's answer; after such a change the row is
 * built anew from the record rather than patched. The coroutines that touch their widget after a
 * wait hold a QPointer and test it first, because the widget may be destroyed while a call or
 * dialog is open. The send dialog makes its own request and passes the answer back through a
 * shared slot, so the result outlives the dialog. The group can sit in any parent, and the last
 * function wraps it in a dialog of its own.
 */
#include "features/integrations/ui/partner/brevalund_activation.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "features/integrations/logic/partner/activation_reading.h"
#include "features/integrations/ui/partner/partner_parts.h"
#include "kit/controls/buttons.h"
#include "kit/controls/flow_layout.h"
#include "kit/controls/form_parts.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/segmented_control.h"
#include "kit/controls/spinner.h"
#include "kit/controls/styled_label.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/focus_path.h"
#include "kit/navigation/navigator.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/endpoints/zorv.h"
#include "session/session.h"
#include "theme/follow_theme.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "util/async.h"
#include "util/user_failure.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace kv::partner;

namespace {

constexpr int kInvitationWidth = 460;
constexpr int kActivationWidth = 480;
// Used for the bars after a sent invitation, a revocation and a failed revocation. A failed send
// appears inside its dialog instead.
constexpr auto kActivationBarTime = std::chrono::seconds(4);

} // namespace

BrevalundActivationGroup::BrevalundActivationGroup(ApiClient& api, DossierScope scope, QWidget* parent)
    : CpGroup(Strings::of(u"rqa.section"_s), parent), m_api(api), m_scope(std::move(scope))
{
    setObjectName(u"rqaGroup"_s);
    if (!offeredFor(m_scope)) {
        // No room at all: the dossier has no client to invite there.
        hide();
        // Returning here means no request is started and m_record stays empty, which also makes
        // send() and revoke() return at once.
        return;
    }
    // Draws the spinner row first, since m_record is still empty; load() draws again when the
    // answer or the failure is in.
    refresh();
    launch(load(), u"activation state"_s);
}

BrevalundActivationGroup::~BrevalundActivationGroup() = default;

// A scope without a session counts as not being a demo, so the company's source alone decides
// then.
bool BrevalundActivationGroup::offeredFor(const DossierScope& scope)
{
    const bool demo = scope.session && scope.session->demo().active.value();
    return !demo && scope.company.source == u"brevalund";
}

void BrevalundActivationGroup::refresh()
{
    // The row is made again for every answer and every busy turn: the keyboard stays on the
    // button it used, and waits while the call keeps the buttons off. A withdrawal takes its
    // button away: the keyboard goes to the invitation's.
    const bool ours = isAncestorOf(QApplication::focusWidget()) || (!QApplication::focusWidget() && m_focus.holds());
    {
        // The inner block destroys the keeper before the fallback below asks which widget has the
        // focus. `ours` is read ahead of the block because fill() removes the very button that may
        // hold the focus.
        const FocusKeep keep(m_focus, this);
        fill();
        if (auto* card = findChild<QWidget*>(u"cpGroupCard"_s))
            showAddedNow(card->layout());
    }
    // Runs only if the focus was the group's before the rebuild and nothing holds it now, so it
    // takes the keyboard from no other widget. While m_busy is set the new buttons are disabled
    // and could not accept it.
    if (ours && !m_busy && !QApplication::focusWidget() && m_send)
        m_send->setFocus(Qt::OtherFocusReason);
}

// Builds one of three rows from the current state: a spinner without a record, a neutral pill with
// a message when the reading is not available, or the full row with its lines and buttons. It
// reads m_record and m_busy, so callers set both before refresh().
void BrevalundActivationGroup::fill()
{
    clearRows();
    // The old buttons belonged to the rows just cleared. Both pointers stay null unless this pass
    // makes new buttons, and refresh() relies on that when it tests m_send.
    m_send = nullptr;
    m_revoke = nullptr;
    if (!m_record) {
        auto* waiting = new QWidget;
        auto* row = new QHBoxLayout(waiting);
        row->setContentsMargins(12, 12, 12, 12);
        auto* ring = new Spinner(18, waiting);
        ring->setObjectName(u"rqaLoading"_s);
        row->addWidget(ring, 0, Qt::AlignLeft);
        addRow(waiting);
        return;
    }
    const ActivationReading read = readActivation(*m_record, Session::zoneOf(m_scope.session));
    if (!read.available) {
        auto* pill = new CpPill(Strings::of(u"rqa.unknown"_s), CpTone::neutral, true);
        pill->setObjectName(u"rqaPill"_s);
        addRow(new CpRow({.icon = icon::personAdd.toString(),
                          .label = Strings::of(u"rqa.title"_s),
                          .sub = read.message,
                          .trailing = pill}));
        return;
    }
    auto* pill = new CpPill(read.pill, activationTone(read.step), true);
    pill->setObjectName(u"rqaPill"_s);
    QWidget* below = nullptr;
    // The lower part exists only if there is something to put in it. With no lines, an empty
    // sendKey and canRevoke false, `below` stays null and the row is just title, hint and pill;
    // with canRevoke alone it holds the single revoke button.
    const bool buttons = !read.sendKey.isEmpty() || read.canRevoke;
    if (!read.lines.isEmpty() || buttons) {
        below = new QWidget;
        auto* column = new QVBoxLayout(below);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        for (const QString& line : read.lines) {
            auto* label = styledLabel(line, TextStyle::bodySmall, {.tone = TextTone::muted, .parent = below});
            label->setObjectName(u"rqaLine"_s);
            label->setWordWrap(true);
            column->addWidget(label);
        }
        if (buttons) {
            auto* actions = new QWidget(below);
            auto* flow = new FlowLayout(8, actions, 8);
            flow->setContentsMargins(0, 6, 0, 0);
            if (!read.sendKey.isEmpty()) {
                m_send = makeButton(u"rqaSend"_s, ButtonVariant::Filled, actions);
                m_send->setText(Strings::of(read.sendKey));
                m_send->setIcon(makeIcon(icon::forwardToInbox, PaletteRole::onAccent));
                // m_busy is set while a revocation is under way, so neither button can start
                // another action until the answer is in.
                m_send->setEnabled(!m_busy);
                connect(m_send, &QPushButton::clicked, this, [this] { launch(send(), u"activation send"_s); });
                flow->addWidget(m_send);
            }
            if (read.canRevoke) {
                m_revoke = makeButton(u"rqaRevoke"_s, ButtonVariant::Text, actions);
                m_revoke->setText(Strings::of(u"rqa.revoke"_s));
                m_revoke->setIcon(makeIcon(icon::linkOff, PaletteRole::accent));
                m_revoke->setEnabled(!m_busy);
                connect(m_revoke, &QPushButton::clicked, this, [this] { launch(revoke(), u"activation revoke"_s); });
                flow->addWidget(m_revoke);
            }
            column->addWidget(actions);
        }
    }
    addRow(new CpRow({.icon = (read.activated ? icon::verifiedUser : icon::personAdd).toString(),
                      .label = Strings::of(u"rqa.title"_s),
                      .sub = read.hintKey.isEmpty() ? QString() : Strings::of(read.hintKey),
                      .trailing = pill,
                      .below = below}));
}

// Success and failure both end in a record, so fill() needs no separate error state and the
// spinner is replaced either way.
QCoro::Task<void> BrevalundActivationGroup::load()
{
    QPointer<BrevalundActivationGroup> self(this);
    ApiClientZorv* zorv = &m_api.zorv();
    // The token and the endpoint pointer are taken into locals before the wait, so nothing is read
    // from the group until `self` has been tested.
    const DossierToken company = m_scope.company.token();
    Json record;
    try {
        Json answer = co_await zorv->brevalundActivation(company);
        record = std::move(answer);
    } catch (const std::exception& e) {
        // An unreadable state is the group's unavailable row, with the reason as its sub text.
        record = unreadableActivation(failureText(e));
    }
    if (!self)
        co_return;
    m_record = std::move(record);
    refresh();
}

// The dialog is prefilled from the record, so there is nothing to open before load() has finished.
// An empty answer, as after a cancel, leaves the record and the row as they were.
QCoro::Task<void> BrevalundActivationGroup::send()
{
    if (!m_record || m_busy)
        co_return;
    QPointer<BrevalundActivationGroup> self(this);
    std::optional<Json> answer = co_await showBrevalundActivationSendDialog(this, m_api, m_scope.company, *m_record);
    if (!self || !answer)
        co_return;
    m_record = std::move(*answer);
    refresh();
}

// Asks for confirmation first and sets m_busy only after a yes, so backing out changes nothing in
// the row. A failed call keeps the old record and shows the reason in a bar.
QCoro::Task<void> BrevalundActivationGroup::revoke()
{
    if (!m_record || m_busy)
        co_return;
    QPointer<BrevalundActivationGroup> self(this);
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    auto* dialog = new AlertDialog;
    dialog->setObjectName(u"rqaRevokeDialog"_s);
    dialog->setTone(DialogTone::danger);
    dialog->setIcon(makeIcon(icon::linkOff, PaletteRole::error));
    dialog->setTitle(Strings::of(u"rqa.revoke"_s));
    dialog->setContentText(Strings::of(u"rqa.revoke_confirm"_s));
    dialog->addAnswer(Strings::of(u"common.cancel"_s), u"cancel"_s, false, false);
    dialog->addAnswer(Strings::of(u"rqa.revoke"_s), u"confirm"_s, true, true);
    DialogOptions options;
    options.name = u"activation-revoke"_s;
    const std::optional<QVariant> confirmed = co_await navigator->showDialog(dialog, options);
    // No answer at all and an answer of false both count as a refusal; only true goes on to the
    // call.
    if (!self || !confirmed || !confirmed->toBool())
        co_return;
    // Set before refresh(), because fill() copies the flag into the enabled state of the buttons
    // it makes.
    m_busy = true;
    refresh();
    ApiClientZorv* zorv = &m_api.zorv();
    const DossierToken company = m_scope.company.token();
    try {
        Json answer = co_await zorv->revokeBrevalundActivation(company);
        if (self) {
            // The message is read before the answer is moved into m_record, since a moved-from
            // value can no longer be relied on.
            const QString message = readActivation(answer, {}).message;
            m_record = std::move(answer);
            MessageBar::show(this, message, kSavedBarColour, kActivationBarTime);
        }
    } catch (const std::exception& e) {
        if (self)
            MessageBar::show(this, failureText(e), kErrorBarColour, kActivationBarTime);
    }
    if (!self)
        co_return;
    // Reached after success and failure alike. The flag is cleared before the redraw, otherwise
    // the new buttons would stay disabled and the focus fallback in refresh() would be skipped.
    m_busy = false;
    refresh();
}

// The record is read only during construction, for the starting address, language and link
// lifetime; the dialog keeps no reference to it.
InvitationDialog::InvitationDialog(ApiClient& api, Company company, const Json& record, QWidget* parent)
    : WideAlertDialog(parent), m_api(api), m_company(std::move(company))
{
    setObjectName(u"rqaSendDialog"_s);
    setTone(DialogTone::neutral);
    setIcon(makeIcon(icon::forwardToInbox, PaletteRole::accent));
    setTitle(Strings::of(u"rqa.send"_s));
    const InvitationStart start = invitationStart(record);
    m_locale = start.locale;

    auto* body = new QWidget;
    body->setFixedWidth(kInvitationWidth);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* intro = styledLabel(Strings::of(u"rqa.send_intro"_s, {{u"company"_s, m_company.name}}), TextStyle::bodyMedium,
                              {.parent = body});
    intro->setWordWrap(true);
    column->addWidget(intro);
    m_email = new FormField(u"rqaEmail"_s, body);
    m_email->setLabel(Strings::of(u"rqa.email"_s));
    m_email->edit()->setText(start.email);
    m_email->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    // The note tells of the address the dialog opened with: it is not redrawn while typing.
    if (start.email.isEmpty())
        m_email->setNote(Strings::of(u"rqa.email_missing"_s));
    // textEdited fires for the user's typing and not for setText(), so an error from submit()
    // disappears with the first correction.
    connect(m_email->edit(), &QLineEdit::textEdited, m_email, [this] { m_email->setError({}); });
    connect(m_email->edit(), &QLineEdit::returnPressed, this, [this] { launch(submit(), u"activation invite"_s); });
    column->addWidget(m_email);
    column->addWidget(styledLabel(Strings::of(u"rqa.language"_s), TextStyle::labelMedium, {.parent = body}));
    m_languages = new SegmentedControl(body);
    m_languages->setObjectName(u"rqaLanguages"_s);
    m_languages->setGroupLabel(Strings::of(u"rqa.language"_s));
    m_languages->setSegments({{u"fr"_s, Strings::of(u"rqa.lang.fr"_s), {}, {}, {}},
                              {u"nl"_s, Strings::of(u"rqa.lang.nl"_s), {}, {}, {}},
                              {u"en"_s, Strings::of(u"rqa.lang.en"_s), {}, {}, {}}});
    // A language no segment offers ("de") selects none and is sent as it came.
    m_languages->setValue(m_locale);
    connect(m_languages, &SegmentedControl::changeRequested, this, [this](const QVariant& value) {
        // submit() has already copied m_locale when the call starts; a change accepted now would
        // show a language other than the one being sent.
        if (m_sending)
            return;
        m_locale = value.toString();
        m_languages->setValue(value);
    });
    column->addWidget(m_languages, 0, Qt::AlignLeft);
    auto* note = styledLabel(Strings::of(u"rqa.send_note"_s, {{u"days"_s, QString::number(start.linkDays)}}),
                             TextStyle::bodySmall, {.tone = TextTone::muted, .parent = body});
    note->setObjectName(u"rqaSendNote"_s);
    note->setWordWrap(true);
    column->addWidget(note);
    m_error = styledLabel(QString(), TextStyle::bodySmall, {.parent = body});
    m_error->setObjectName(u"rqaSendError"_s);
    m_error->setWordWrap(true);
    setTextRole(m_error, PaletteRole::error);
    m_error->hide();
    column->addWidget(m_error);
    setContent(body);

    m_cancel = makeButton(u"cancel"_s, ButtonVariant::Text);
    m_cancel->setText(Strings::of(u"common.cancel"_s));
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // Finishing with no value leaves the answer slot empty, which the caller sees as nothing
        // sent.
        if (!m_sending)
            finish(std::nullopt);
    });
    addAction(m_cancel);
    m_sendNow = makeButton(u"sendNow"_s, ButtonVariant::Filled);
    m_sendNow->setText(Strings::of(u"rqa.send_now"_s));
    m_sendNow->setIcon(makeIcon(icon::send, PaletteRole::onAccent));
    connect(m_sendNow, &QPushButton::clicked, this, [this] { launch(submit(), u"activation invite"_s); });
    addAction(m_sendNow);
    // The zero timer sets the focus once control is back in the event loop, after this constructor
    // has ended. The edit is the timer's context object, so nothing runs if the field is destroyed
    // first.
    if (start.email.isEmpty())
        QTimer::singleShot(0, m_email->edit(), [edit = m_email->edit()] { edit->setFocus(Qt::OtherFocusReason); });
}

// Locks and unlocks the whole form around the call: while sending, the dialog cannot be dismissed
// or cancelled and the address is read-only, though still legible.
void InvitationDialog::setSending(bool sending)
{
    m_sending = sending;
    setDismissible(!sending);
    m_cancel->setEnabled(!sending);
    m_email->edit()->setReadOnly(sending);
    partner_ui::showBusy(m_sendNow, sending, makeIcon(icon::send, PaletteRole::onAccent));
}

// Reached from the button and from Return in the address field, so the m_sending test is what
// keeps one call at a time whichever way it is started.
QCoro::Task<void> InvitationDialog::submit()
{
    if (m_sending)
        co_return;
    // Trimmed before the check, so an address of blanks alone is judged as empty and surrounding
    // spaces are never sent.
    const QString email = m_email->text().trimmed();
    if (const std::optional<QString> wrong = invitationEmailError(email)) {
        m_email->setError(Strings::of(*wrong));
        co_return;
    }
    QPointer<InvitationDialog> self(this);
    m_error->hide();
    setSending(true);
    ApiClientZorv* zorv = &m_api.zorv();
    const DossierToken company = m_company.token();
    const QString locale = m_locale;
    // Stays empty if the call throws, which is how the code after the catch tells a failure from
    // an answer.
    std::optional<Json> answer;
    try {
        Json sent = co_await zorv->sendBrevalundActivation(company, email, locale);
        answer = std::move(sent);
    } catch (const std::exception& e) {
        if (self) {
            m_error->setText(failureText(e));
            m_error->show();
        }
    }
    if (!self)
        co_return;
    // Unlocks the form after either outcome. On a failure the dialog stays open with the reason
    // and the typed address, ready for another try.
    setSending(false);
    if (!answer)
        co_return;
    MessageBar::show(this, readActivation(*answer, {}).message, kSavedBarColour, kActivationBarTime);
    // The slot is filled before finish(), because the coroutine waiting on the dialog reads it as
    // soon as it resumes. The bar above has already used the answer, which is moved away here.
    if (m_answer)
        *m_answer = std::move(*answer);
    finish(true);
}

// Gives the server's answer after a successful send, and nothing if there is no navigator or the
// dialog closes without one. The record is taken by value, so the caller's copy may change while
// the dialog is open.
QCoro::Task<std::optional<Json>> showBrevalundActivationSendDialog(QWidget* context, ApiClient& api, Company company,
                                                                   Json record)
{
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        co_return std::nullopt;
    auto* dialog = new InvitationDialog(api, std::move(company), record);
    // Owned jointly by this coroutine and the dialog, so it can still be read after the dialog is
    // gone. The dialog's own return value is ignored; the slot alone carries the result.
    auto answer = std::make_shared<std::optional<Json>>();
    dialog->setAnswerSlot(answer);
    DialogOptions options;
    options.name = u"activation-send"_s;
    (void)co_await navigator->showDialog(dialog, options);
    co_return std::optional<Json>(*answer);
}

QCoro::Task<void> showBrevalundActivationDialog(QWidget* context, ApiClient& api, DossierScope scope)
{
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        co_return;
    auto* dialog = new WideAlertDialog;
    dialog->setObjectName(u"rqaDialog"_s);
    dialog->setTone(DialogTone::neutral);
    dialog->setIcon(makeIcon(icon::personAdd, PaletteRole::accent));
    dialog->setTitle(Strings::of(u"rqa.title"_s));
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setFixedWidth(kActivationWidth);
    // The group keeps its own height; the room under it stays empty.
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    // The group loads and redraws itself here just as elsewhere. It also applies offeredFor()
    // itself and hides for a scope that does not qualify, so callers should test that before
    // opening this dialog.
    column->addWidget(new BrevalundActivationGroup(api, std::move(scope), holder));
    column->addStretch(1);
    scroll->setWidget(holder);
    dialog->setContent(scroll);
    dialog->addAnswer(Strings::of(u"common.close"_s), u"close"_s, false, true);
    DialogOptions options;
    options.name = u"activation"_s;
    (void)co_await navigator->showDialog(dialog, options);
}

} // namespace kv
