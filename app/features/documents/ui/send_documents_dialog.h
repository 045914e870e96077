#pragma once
// The dialog that mails documents of the dossier (by their ids) or an export of its data (by
// its description) to one or more recipients, as attachments or as a download link. It
// collects the recipients, the subject and the message, checks them, sends one request and
// shows where the service refused; it closes only after a successful send (or Cancel).
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "features/documents/logic/send_documents_rules.h"
#include "kit/dialogs/alert_dialog.h"
#include "models/company.h"
#include "models/json_read.h"
#include "models/third_party.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace kv {

class ApiClient;
class Session;
class FormField;
class SendDocumentsRecipientsField;
class Spinner;
class SwitchTile;

// What a caller hands the dialog.
struct SendDocumentsRequest {
    Company company;
    QStringList items;                       // one line per attachment, shown only
    std::optional<QString> subject{};        // the subject it starts with
    std::vector<std::int64_t> documentIds{}; // the documents to send
    std::optional<Json> exportDescription{}; // or an export to produce and send
    QPointer<Session> session{};             // the signed-in user's: their time zone dates the links
};

// Shows the dialog over `context`'s window; true only when it closed after a successful send,
// whose sentence then shows in the window's message bar.
QCoro::Task<bool> showSendDocumentsDialog(QWidget* context, ApiClient& api, SendDocumentsRequest request);

class SendDocumentsDialog : public AlertDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 560;

    SendDocumentsDialog(ApiClient& api, SendDocumentsRequest request, QWidget* parent = nullptr);

    // Runs the checks and, when they pass, the request (nothing while one runs).
    void send();

    bool sending() const { return m_sending; }
    const QStringList& to() const { return m_to; }
    const QStringList& cc() const { return m_cc; }
    const std::vector<ThirdParty>& contacts() const { return m_contacts; }
    // The sentence of the send that closed the dialog.
    const QString& successText() const { return m_successText; }

    SendDocumentsRecipientsField* toField() const { return m_toField; }
    SendDocumentsRecipientsField* ccField() const { return m_ccField; } // null until shown
    QPushButton* addCcButton() const { return m_addCc; }
    FormField* subjectField() const { return m_subject; }
    QPlainTextEdit* messageEdit() const { return m_message; }
    QLabel* messageError() const { return m_messageError; }
    SwitchTile* linkSwitch() const { return m_linkSwitch; }
    QLabel* errorLabel() const { return m_error; }
    QPushButton* sendButton() const { return m_send; }
    QPushButton* cancelButton() const { return m_cancel; }
    QWidget* attachments() const { return m_attachments; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<void> loadContacts();
    QCoro::Task<void> run();
    void showCc();
    void setAsLink(bool on);
    void setSending(bool on);
    void applyErrors(const sendmail::FormErrors& errors);
    void clearFieldError(const QString& field);
    void showErrors();
    void fillAttachments();

    ApiClient& m_api;
    SendDocumentsRequest m_request;
    QStringList m_to;
    QStringList m_cc;
    std::vector<ThirdParty> m_contacts;
    bool m_asLink = false;
    bool m_sending = false;
    bool m_focused = false;
    sendmail::FormErrors m_errors;
    QString m_successText;

    QVBoxLayout* m_column = nullptr;
    SendDocumentsRecipientsField* m_toField = nullptr;
    SendDocumentsRecipientsField* m_ccField = nullptr;
    QPushButton* m_addCc = nullptr;
    FormField* m_subject = nullptr;
    QPlainTextEdit* m_message = nullptr;
    QLabel* m_messageError = nullptr;
    QWidget* m_attachments = nullptr;
    SwitchTile* m_linkSwitch = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_send = nullptr;
    Spinner* m_spinner = nullptr;
};

} // namespace kv
