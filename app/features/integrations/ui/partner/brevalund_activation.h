#pragma once
// The invitation of a linked dossier's client to the sibling product: the group the compliance
// view holds (where the invitation stands, send and withdraw), the invitation dialog in which
// the firm has the service e-mail the client a link, and the dialog that shows the group alone.
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "kit/controls/compliance_parts.h"
#include "kit/dialogs/wide_alert_dialog.h"
#include "kit/navigation/focus_path.h"
#include "models/json_read.h"
#include "shell/workspace_context.h"

class QLabel;
class QPushButton;

namespace kv {

class ApiClient;
class FormField;
class SegmentedControl;

class BrevalundActivationGroup : public CpGroup {
    Q_OBJECT
public:
    BrevalundActivationGroup(ApiClient& api, DossierScope scope, QWidget* parent = nullptr);
    ~BrevalundActivationGroup() override;

    // Whether the dossier may have its client invited: linked, and not in a demonstration.
    static bool offeredFor(const DossierScope& scope);

    QCoro::Task<void> load();
    QCoro::Task<void> send();
    QCoro::Task<void> revoke();

    const std::optional<Json>& record() const { return m_record; }
    bool isBusy() const { return m_busy; }
    QPushButton* sendButton() const { return m_send; }
    QPushButton* revokeButton() const { return m_revoke; }

private:
    void refresh();
    void fill();
    ApiClient& m_api;
    DossierScope m_scope;
    std::optional<Json> m_record;
    bool m_busy = false;
    QPushButton* m_send = nullptr;
    QPushButton* m_revoke = nullptr;
    // The keyboard's place while a call keeps the buttons off.
    FocusHold m_focus;
};

// The invitation: an address and the e-mail's language. While it sends it keeps its backdrop
// and Escape: closed then, the client would be mailed with nobody left to hear the answer, and
// a second press would mail them again.
class InvitationDialog : public WideAlertDialog {
    Q_OBJECT
public:
    InvitationDialog(ApiClient& api, Company company, const Json& record, QWidget* parent = nullptr);

    QCoro::Task<void> submit();
    bool isSending() const { return m_sending; }
    FormField* emailField() const { return m_email; }
    SegmentedControl* languages() const { return m_languages; }
    QLabel* errorLabel() const { return m_error; }
    QString locale() const { return m_locale; }
    void setAnswerSlot(std::shared_ptr<std::optional<Json>> slot) { m_answer = std::move(slot); }

private:
    void setSending(bool sending);
    ApiClient& m_api;
    Company m_company;
    QString m_locale;
    bool m_sending = false;
    FormField* m_email = nullptr;
    SegmentedControl* m_languages = nullptr;
    QLabel* m_missing = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_sendNow = nullptr;
    std::shared_ptr<std::optional<Json>> m_answer;
};

// The new activation record once the invitation was sent; none when cancelled or closed.
QCoro::Task<std::optional<Json>> showBrevalundActivationSendDialog(QWidget* context, ApiClient& api, Company company,
                                                                   Json record);
// The group alone in a dialog; completes when it closes.
QCoro::Task<void> showBrevalundActivationDialog(QWidget* context, ApiClient& api, DossierScope scope);

} // namespace kv
