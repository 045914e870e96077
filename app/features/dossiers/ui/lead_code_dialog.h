#pragma once
// Takes on a business of the sibling product by the lead code it handed the firm: look the
// code up, see whose it is, then link it (an active business) or invite it (one not active
// yet). Answers true when a dossier was linked, false when closed without a link, and
// nothing when the backdrop dismissed it.
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

#include "kit/controls/status_parts.h"
#include "kit/dialogs/wide_alert_dialog.h"
#include "models/json_read.h"

class QLineEdit;
class QPushButton;
class QTimer;

namespace kv {

class ApiClient;
class LookupTextField;

QCoro::Task<std::optional<bool>> showLeadCodeDialog(QWidget* context, ApiClient& api, QString firmToken);

namespace leads {
// Only the JSON value true counts.
bool isTrue(const Json& object, std::string_view key);
// A text value, or a number's text; empty otherwise.
QString text(const Json& object, std::string_view key);
// The code as sent: blanks around removed, upper case.
QString normalizedCode(const QString& typed);
// "vat · city", each part only when not empty.
QString detailLine(const Json& lead);
} // namespace leads

// The lead's box: name, identity line and status, tinted by the status.
class LeadBox : public QWidget {
    Q_OBJECT
public:
    explicit LeadBox(QWidget* parent = nullptr);
    void setLead(const Json& lead);
    bool isActive() const { return m_active; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QWidget* m_name;
    QWidget* m_detail;
    QWidget* m_status;
    bool m_active = false;
};

class LeadCodeDialog : public WideAlertDialog {
    Q_OBJECT
public:
    LeadCodeDialog(ApiClient& api, QString firmToken, QWidget* parent = nullptr);

    QCoro::Task<void> lookup();
    QCoro::Task<void> claim();
    void another();

    const std::optional<Json>& lead() const { return m_lead; }
    bool isBusy() const { return m_busy; }
    bool isLinked() const { return m_linked; }
    bool isEmailNeeded() const { return m_emailNeeded; }
    bool isEmailShown() const;
    const std::optional<QString>& errorMessage() const { return m_error; }
    const std::optional<QString>& successMessage() const { return m_success; }

    QLineEdit* codeEdit() const { return m_code; }
    QLineEdit* emailEdit() const { return m_email; }
    QPushButton* lookupButton() const { return m_lookup; }
    QPushButton* claimButton() const { return m_claim; }
    QPushButton* anotherButton() const { return m_another; }
    QPushButton* closeAction() const { return m_close; }

protected:
    void showEvent(QShowEvent*) override;

private:
    void refresh();
    void refreshClaimIcon();

    ApiClient& m_api;
    QString m_firm;
    std::optional<Json> m_lead;
    bool m_emailNeeded = false;
    bool m_busy = false;
    bool m_linked = false;
    std::optional<QString> m_error;
    std::optional<QString> m_success;

    QLineEdit* m_code = nullptr;
    QLineEdit* m_email = nullptr;
    ToneLabel* m_hint = nullptr;
    LookupTextField* m_codeField = nullptr;
    LookupTextField* m_emailField = nullptr;
    QPushButton* m_lookup = nullptr;
    LeadBox* m_box = nullptr;
    ToneLabel* m_errorLabel = nullptr;
    ToneLabel* m_successLabel = nullptr;
    QPushButton* m_another = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_claim = nullptr;
    QTimer* m_ringTimer = nullptr;
    int m_ringAngle = 0;
};

} // namespace kv
