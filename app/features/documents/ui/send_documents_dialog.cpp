/*
 * Shows a mail form for a company's documents and reports through an awaited bool whether the mail
 * went out. The constructor builds the form and starts loadContacts(), which fills in the
 * suggestions when they arrive. Sending goes from send() to run(), which checks the entries, locks
 * the form through setSending(), waits for the service, then closes with a sentence or puts errors
 * back on the form. Error texts live in m_errors and are drawn by showErrors(). Code that resumes
 * after waiting for the service tests a QPointer before touching a member, since the dialog may be
 * gone by then.
 */
#include "features/documents/ui/send_documents_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/documents/ui/documents_doors.h"
#include "features/documents/ui/send_documents_recipients_field.h"
#include "kit/controls/buttons.h"
#include "kit/controls/form_parts.h"
#include "kit/controls/kv_switch.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/requires_connection.h"
#include "kit/controls/spinner.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/documents.h"
#include "services/endpoints/third_parties.h"
#include "session/session.h"
#include "theme/palette_role.h"
#include "theme/theme.h"
#include "theme/tones.h"
#include "util/async.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace kv {

namespace {

constexpr int kMailSubjectMax = 200;
constexpr auto kMailSnackTime = 4s;

// The service is asked for the parties on a copy of what it needs: the dialog may go while
// the answer is on its way.
QCoro::Task<std::vector<ThirdParty>> mailContactsOf(ApiClient& api, DossierToken token)
{
    std::vector<ThirdParty> parties = co_await api.thirdParties().thirdParties(std::move(token));
    co_return sendmail::contactsFrom(parties);
}

// Token and mail are taken by value, so the coroutine's own frame holds them until the answer
// comes, whatever happens to the dialog.
QCoro::Task<Json> mailSendOf(ApiClient& api, DossierToken token, DocumentMail mail)
{
    Json answer = co_await api.documents().sendDocumentsByMail(std::move(token), std::move(mail));
    co_return answer;
}

} // namespace

// The request is owned by the dialog, but the client is held by reference and has to outlive both
// the dialog and the calls still waiting on it.
SendDocumentsDialog::SendDocumentsDialog(ApiClient& api, SendDocumentsRequest request, QWidget* parent)
    : AlertDialog(parent), m_api(api), m_request(std::move(request))
{
    setObjectName(u"sendDocumentsDialog"_s);
    setTone(DialogTone::neutral);
    setIcon(makeIcon(icon::outgoingMail, PaletteRole::accent));
    setTitle(Strings::of(u"mail.dialog_title"_s));
    // The card grows with its messages and suggestions (placeAgain); it holds a short form only.
    setScrollable(false);

    auto* body = new QWidget;
    // The same 48 is taken off again in fillAttachments() to find the room for a name; the two
    // have to change together.
    body->setFixedWidth(kWidth - 48);
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(12);

    // The field fills m_to itself, which is why run() reads the list without asking the field for
    // it. It is also given the Cc list, and a change in either field refreshes the other.
    m_toField = new SendDocumentsRecipientsField(u"mailTo"_s, Strings::of(u"mail.to"_s), Strings::of(u"mail.to_hint"_s),
                                                 m_to, &m_cc);
    connect(m_toField, &SendDocumentsRecipientsField::changed, this, [this] {
        clearFieldError(sendmail::kTo);
        if (m_ccField)
            m_ccField->refresh();
    });
    connect(m_toField, &SendDocumentsRecipientsField::resized, this, [this] { placeAgain(); });
    m_column->addWidget(m_toField);

    m_addCc = makeButton(u"mailAddCc"_s, ButtonVariant::Text);
    m_addCc->setText(Strings::of(u"mail.add_cc"_s));
    m_addCc->setIcon(makeIcon(icon::add, PaletteRole::accent));
    connect(m_addCc, &QPushButton::clicked, this, [this] { showCc(); });
    auto* addCcRow = new QHBoxLayout;
    addCcRow->setContentsMargins(0, 0, 0, 0);
    addCcRow->addWidget(m_addCc);
    addCcRow->addStretch();
    m_column->addLayout(addCcRow);

    m_subject = new FormField(u"mailSubject"_s);
    m_subject->setLabel(Strings::of(u"mail.subject"_s));
    m_subject->setNote(Strings::of(u"mail.subject_hint"_s));
    m_subject->edit()->setMaxLength(kMailSubjectMax);
    // Set after the maximum length, so a proposed subject is cut as well: one of 250 characters
    // keeps its first 200.
    m_subject->edit()->setText(m_request.subject.value_or(QString()));
    connect(m_subject->edit(), &QLineEdit::textEdited, this, [this] { clearFieldError(sendmail::kSubject); });
    m_column->addWidget(m_subject);

    auto* messageBlock = new QVBoxLayout;
    messageBlock->setSpacing(4);
    auto* messageLabelText = new QLabel(Strings::of(u"mail.message"_s));
    messageLabelText->setFont(TextStyles::labelMedium());
    m_message = new QPlainTextEdit;
    m_message->setObjectName(u"mailMessage"_s);
    m_message->setTabChangesFocus(true);
    const int line = QFontMetrics(m_message->font()).lineSpacing();
    // The box is between four and eight lines high, plus 16 pixels: with a line spacing of 17 that
    // is 84 to 152.
    m_message->setMinimumHeight(line * 4 + 16);
    m_message->setMaximumHeight(line * 8 + 16);
    m_message->setInputMethodHints(Qt::ImhNone);
    messageLabelText->setBuddy(m_message);
    connect(m_message, &QPlainTextEdit::textChanged, this, [this] { clearFieldError(sendmail::kMessage); });
    m_messageError = messageLabel(u"mailMessageError"_s, TextTone::error);
    m_messageError->setFont(TextStyles::bodySmall());
    messageBlock->addWidget(messageLabelText);
    messageBlock->addWidget(m_message);
    messageBlock->addWidget(m_messageError);
    m_column->addLayout(messageBlock);

    m_attachments = new QWidget;
    m_attachments->setObjectName(u"mailAttachments"_s);
    m_column->addWidget(m_attachments);
    fillAttachments();

    m_linkSwitch = new SwitchTile(Strings::of(u"mail.as_link"_s), Strings::of(u"mail.as_link_hint"_s));
    m_linkSwitch->setObjectName(u"mailAsLink"_s);
    // The wish goes through setAsLink(), so that the flag, the tile and the attachment icons
    // change together.
    connect(m_linkSwitch, &SwitchTile::toggleRequested, this, [this](bool wanted) { setAsLink(wanted); });
    m_column->addWidget(m_linkSwitch);

    m_error = messageLabel(u"mailError"_s, TextTone::error);
    m_column->addWidget(m_error);
    setContent(body);

    m_cancel = makeButton(u"mailCancel"_s, ButtonVariant::Text);
    m_cancel->setText(Strings::of(u"common.cancel"_s));
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (!m_sending)
            finish(QVariant(false));
    });
    addAction(m_cancel);

    auto* sendBox = new QWidget;
    auto* sendRow = new QHBoxLayout(sendBox);
    sendRow->setContentsMargins(0, 0, 0, 0);
    sendRow->setSpacing(8);
    m_spinner = new Spinner(18);
    m_spinner->setObjectName(u"mailSpinner"_s);
    m_spinner->hide();
    m_send = new PrimaryButton(
        Strings::of(u"mail.send"_s), [this] { send(); }, makeIcon(icon::send, PaletteRole::onAccent));
    m_send->setObjectName(u"mailSend"_s);
    sendRow->addWidget(m_spinner);
    sendRow->addWidget(m_send);
    // Spinner and button share one box, so they are wrapped and placed as a single action.
    addAction(new RequiresConnection(sendBox));

    // Started last, because loadContacts() writes to fields that must exist by then. The guard
    // covers a dialog destroyed before the task begins.
    QPointer<SendDocumentsDialog> self(this);
    launch(
        [self]() -> QCoro::Task<void> {
            if (self)
                co_await self->loadContacts();
        },
        u"mail contacts"_s);
}

void SendDocumentsDialog::keyPressEvent(QKeyEvent* event)
{
    // Escape cancels like the Cancel button, never while the mail is on its way.
    if (event->key() == Qt::Key_Escape) {
        if (!m_sending)
            finish(QVariant(false));
        // Accepted in both cases: during a send the key is swallowed here, so the base class does
        // not get to act on it.
        event->accept();
        return;
    }
    AlertDialog::keyPressEvent(event);
}

void SendDocumentsDialog::showEvent(QShowEvent* event)
{
    AlertDialog::showEvent(event);
    // The first recipient is typed at once.
    if (!m_focused) {
        // A dialog can be shown more than once; the flag keeps a later show from pulling the focus
        // away from where the user was.
        m_focused = true;
        // The zero timer waits until the show has been dealt with. With the input as its context,
        // the call is dropped if the input is destroyed first.
        QTimer::singleShot(0, m_toField->input(),
                           [input = m_toField->input()] { input->setFocus(Qt::OtherFocusReason); });
    }
}

QCoro::Task<void> SendDocumentsDialog::loadContacts()
{
    // Client and token are taken out of the dialog before the wait, and the answer lands in a
    // local, so no member is needed until self has been tested.
    QPointer<SendDocumentsDialog> self(this);
    ApiClient& api = m_api;
    const DossierToken token = m_request.company.token();
    std::vector<ThirdParty> contacts;
    try {
        contacts = co_await mailContactsOf(api, token);
    } catch (...) {
        // Without contacts the fields simply suggest nothing.
        co_return;
    }
    if (!self)
        co_return;
    // Kept for a Cc field opened later, which showCc() fills from here. One that is already open
    // gets the contacts just below, so either order works.
    m_contacts = std::move(contacts);
    m_toField->setContacts(m_contacts);
    if (m_ccField)
        m_ccField->setContacts(m_contacts); // its own connections were made with it
    qCDebug(lcUi).noquote() << "mail contacts" << m_contacts.size();
}

void SendDocumentsDialog::send()
{
    if (m_sending)
        return;
    QPointer<SendDocumentsDialog> self(this);
    launch(
        [self]() -> QCoro::Task<void> {
            if (self)
                co_await self->run();
        },
        u"mail send"_s);
}

QCoro::Task<void> SendDocumentsDialog::run()
{
    // The flag goes up only further down, after the checks, so a second send launched before that
    // is stopped here.
    if (m_sending)
        co_return;
    // Text typed but not yet turned into a recipient is taken in first. The Cc field is committed
    // even when the To field fails, so both are up to date before the check.
    bool ok = m_toField->commitPending();
    if (m_ccField && !m_ccField->commitPending())
        ok = false;
    const sendmail::SendCheck check = sendmail::checkBeforeSending(
        m_to, ok, m_message->toPlainText(), !m_request.documentIds.empty(), m_request.exportDescription.has_value());
    applyErrors(check.errors);
    if (!check.proceed)
        co_return;

    DocumentMail mail;
    // Copied rather than moved: the success sentence counts m_to, and after a failure the form
    // must still hold what was entered.
    mail.to = m_to;
    mail.cc = m_cc;
    mail.subject = m_subject->text();
    mail.message = m_message->toPlainText().trimmed();
    if (!m_request.documentIds.empty())
        mail.documentIds = m_request.documentIds;
    mail.exportDescription = m_request.exportDescription;
    mail.asLink = m_asLink;
    // Raised only after the checks have passed, so a form with errors is never locked.
    setSending(true);

    QPointer<SendDocumentsDialog> self(this);
    ApiClient& api = m_api;
    const DossierToken token = m_request.company.token();
    // At most one of these three is filled: the answer, the errors drawn from an ApiException, or
    // the text of another exception. If all stay empty, something else was thrown and the general
    // message at the end is used.
    std::optional<Json> answer;
    std::optional<sendmail::FormErrors> refused;
    QString failure;
    try {
        Json received = co_await mailSendOf(api, token, std::move(mail));
        answer = std::move(received);
    } catch (const ApiException& e) {
        refused = sendmail::serverErrors(e);
    } catch (const std::exception& e) {
        failure = failureText(e);
    } catch (...) {
    }
    if (!self)
        co_return;
    // Unlocked before any outcome is handled, so that a refused form can be corrected and sent
    // again.
    setSending(false);
    if (answer) {
        m_successText =
            sendmail::successText(*answer, m_to.size(), m_request.session ? &m_request.session->userTime() : nullptr,
                                  AppLocale::instance().code.value());
        qCDebug(lcUi).noquote() << "mail sent" << m_to.size() << m_cc.size();
        // The sentence travels with the closing value: the dialog is gone once it is read.
        finish(QVariant(m_successText));
        co_return;
    }
    if (refused) {
        QStringList fields;
        for (const auto& entry : refused->fields)
            fields.append(entry.first);
        qCDebug(lcUi).noquote() << "mail refused" << fields.join(u',') << (refused->general ? "general" : "");
        applyErrors(*refused);
        co_return;
    }
    // Anything else ends the send with a message; the form keeps what was entered.
    sendmail::FormErrors errors;
    errors.general = failure.trimmed().isEmpty() ? Strings::of(u"mail.error_failed"_s) : failure;
    applyErrors(errors);
}

// Opens the Cc field once; further calls return at once and nothing closes it again. Until then
// m_ccField is null, which is why the other methods test it.
void SendDocumentsDialog::showCc()
{
    if (m_ccField)
        return;
    m_ccField = new SendDocumentsRecipientsField(u"mailCc"_s, Strings::of(u"mail.cc"_s), Strings::of(u"mail.cc_hint"_s),
                                                 m_cc, &m_to);
    m_ccField->setContacts(m_contacts);
    connect(m_ccField, &SendDocumentsRecipientsField::resized, this, [this] { placeAgain(); });
    connect(m_ccField, &SendDocumentsRecipientsField::changed, this, [this] {
        clearFieldError(sendmail::kCc);
        m_toField->refresh();
    });
    // The To field is first in the column, at index 0, so Cc goes in at 1, ahead of the row with
    // the button that opened it.
    const int at = m_column->indexOf(m_toField) + 1;
    m_column->insertWidget(at, m_ccField);
    // Made last, the field would be reached by Tab after the dialog's buttons.
    stackAsLaidOut(m_column);
    m_addCc->hide();
    m_ccField->setEnabled(!m_sending);
    // Errors may have been stored before the field existed; this puts a waiting Cc error on it.
    showErrors();
    placeAgain();
}

// m_asLink is the value that run() sends. The attachment rows are rebuilt because their icon and
// object names depend on it.
void SendDocumentsDialog::setAsLink(bool on)
{
    m_asLink = on;
    m_linkSwitch->setValue(on);
    fillAttachments();
}

// Locks or frees the inputs and the buttons in one go. While locked, m_to cannot be edited, so the
// count in the success sentence matches what was sent. Escape is not covered here; keyPressEvent()
// tests m_sending itself.
void SendDocumentsDialog::setSending(bool on)
{
    m_sending = on;
    m_toField->setEnabled(!on);
    if (m_ccField)
        m_ccField->setEnabled(!on);
    m_addCc->setEnabled(!on);
    m_subject->setEnabled(!on);
    m_message->setReadOnly(on);
    m_message->setEnabled(!on);
    m_linkSwitch->setInteractive(!on);
    m_linkSwitch->setEnabled(!on);
    m_cancel->setEnabled(!on);
    m_send->setEnabled(!on);
    m_send->setText(Strings::of(on ? u"mail.sending"_s : u"mail.send"_s));
    m_spinner->setVisible(on);
    // The dialog may have no close button, hence the test.
    if (closeButton())
        closeButton()->setEnabled(!on);
}

void SendDocumentsDialog::applyErrors(const sendmail::FormErrors& errors)
{
    // Stored before showCc(), which ends in showErrors() and reads m_errors; the other way round,
    // the new field would first show the old errors.
    m_errors = errors;
    if (errors.openCc)
        showCc();
    showErrors();
}

// Called on each edit, but redraws only if that field had an error, so ordinary typing does not
// lay the dialog out again. With errors on To and subject, editing the subject leaves the one on
// To. The general message stays until the next applyErrors().
void SendDocumentsDialog::clearFieldError(const QString& field)
{
    if (m_errors.fields.erase(field) > 0)
        showErrors();
}

// Writes every slot from m_errors, so an entry erased from the map also leaves the form. The card
// is placed again at the end because the messages change its height.
void SendDocumentsDialog::showErrors()
{
    m_toField->setErrorText(m_errors.field(sendmail::kTo));
    if (m_ccField)
        m_ccField->setErrorText(m_errors.field(sendmail::kCc));
    m_subject->setError(m_errors.field(sendmail::kSubject));
    showMessage(m_messageError, m_errors.field(sendmail::kMessage));
    showMessage(m_error, m_errors.general.value_or(QString()));
    placeAgain();
}

void SendDocumentsDialog::fillAttachments()
{
    // The layout goes first, since a widget does not accept a second one while it has a layout.
    // Deleting it leaves the child widgets alive, so they are deleted next. Only direct children
    // are listed: a row takes its labels with it, and a recursive list would be left with pointers
    // to labels already destroyed.
    delete m_attachments->layout();
    for (QWidget* child : m_attachments->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        delete child;
    m_attachments->setVisible(!m_request.items.isEmpty());
    if (m_request.items.isEmpty())
        return;
    auto* list = new QVBoxLayout(m_attachments);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(6);
    auto* title = new QLabel(Strings::of(u"mail.attachments"_s), m_attachments);
    title->setFont(TextStyles::labelMedium());
    list->addWidget(title);
    const QIcon icon = makeIcon(m_asLink ? icon::link : icon::description, PaletteRole::accent);
    for (const QString& item : m_request.items) {
        auto* row = new QWidget(m_attachments);
        row->setObjectName(u"mailAttachment"_s);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto* mark = new QLabel;
        mark->setObjectName(m_asLink ? u"mailAttachmentLink"_s : u"mailAttachmentFile"_s);
        mark->setPixmap(icon.pixmap(18, 18));
        line->addWidget(mark);
        auto* text = new QLabel;
        // Plain text keeps a name containing something like <b> from being read as formatting.
        text->setTextFormat(Qt::PlainText);
        // The body width less the 18 pixel icon and the 8 pixel gap. A longer name is cut with an
        // ellipsis, and the tooltip keeps it whole.
        const int room = kWidth - 48 - 18 - 8;
        text->setText(QFontMetrics(text->font()).elidedText(item, Qt::ElideRight, room));
        text->setToolTip(item);
        line->addWidget(text, 1);
        list->addWidget(row);
    }
}

QCoro::Task<bool> showSendDocumentsDialog(QWidget* context, ApiClient& api, SendDocumentsRequest request)
{
    // The widget that asked may be destroyed while the dialog is open, so it is tested again
    // before the message bar is shown on it.
    QPointer<QWidget> host(context);
    Navigator* nav = context ? Navigator::of(context) : nullptr;
    // Without a widget or a navigator no dialog is made, and the caller gets the same false as for
    // a cancelled one.
    if (!nav)
        co_return false;
    auto* dialog = new SendDocumentsDialog(api, std::move(request));
    DialogOptions options;
    options.barrierDismissible = false;
    options.name = doors::kSendDocuments.toString();
    const std::optional<QVariant> result = co_await nav->showDialog(dialog, options);
    // A successful send closes with its sentence; Cancel closes with false.
    const QString text = result && result->typeId() == QMetaType::QString ? result->toString() : QString();
    // The type is tested above because QVariant(false) turns into the text "false", which is not
    // empty and would make Cancel look like a sent mail.
    if (text.isEmpty())
        co_return false;
    if (host) {
        MessageBar::show(host, text, kSavedBarColour, kMailSnackTime);
        qCDebug(lcUi).noquote() << "mail success shown";
    }
    // True even when the host is gone: the mail was sent, only the bar is left out.
    co_return true;
}

// Gathers loose values into a request for the overload above. It sets no exportDescription, so the
// documents are named by documentIds alone. The session may be null; run() then passes no user
// time to the success sentence.
QCoro::Task<bool> showSendDocumentsDialog(QWidget* context, ApiClient& api, Session* session, Company company,
                                          QStringList items, std::optional<QString> subject,
                                          std::vector<std::int64_t> documentIds)
{
    SendDocumentsRequest request;
    request.session = session;
    request.company = std::move(company);
    request.items = std::move(items);
    request.subject = std::move(subject);
    request.documentIds = std::move(documentIds);
    const bool sent = co_await showSendDocumentsDialog(context, api, std::move(request));
    co_return sent;
}

} // namespace kv
