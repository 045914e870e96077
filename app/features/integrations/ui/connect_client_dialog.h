#pragma once
// Connects a client's own account at an outside package to the dossier, with the client's
// recorded agreement, then tests the connection (and hands over the authorisation page when
// the package asks for one). Busy, it keeps its backdrop: a second "Connect" would record a
// second agreement.
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/integrations/logic/integration_forms.h"
#include "kit/dialogs/wide_alert_dialog.h"
#include "kit/navigation/focus_path.h"
#include "models/dossier_token.h"
#include "models/integration.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kv {

class ApiClient;

class ConnectClientDialog : public WideAlertDialog {
    Q_OBJECT
public:
    ConnectClientDialog(ApiClient& api, DossierToken token, Integration integration, QString zone, QString userName,
                        QWidget* parent = nullptr);

    QCoro::Task<void> connectAccount();
    QCoro::Task<void> check();
    void openAuthorisation();
    void copyAuthorisation();

    bool isBusy() const { return m_busy; }
    bool isActivated() const { return m_activated; }
    const Integration& integration() const { return m_integration; }
    integrations::ConnectState state() const { return integrations::connectState(m_integration, m_lastTest); }
    QCheckBox* consentBox() const { return m_consent; }
    void setAnswerSlot(std::shared_ptr<std::optional<Integration>> slot) { m_answerSlot = std::move(slot); }

protected:
    bool event(QEvent* event) override;

private:
    void refresh();
    void setBusy(bool busy);
    void close(bool withIntegration);

    ApiClient& m_api;
    DossierToken m_token;
    Integration m_integration;
    QString m_zone;
    QString m_userName;
    bool m_consentGiven = false;
    bool m_consentMissing = false;
    bool m_busy = false;
    bool m_activated = false;
    std::optional<IntegrationTestResult> m_lastTest;
    std::optional<QString> m_error;
    std::shared_ptr<std::optional<Integration>> m_answerSlot;

    QWidget* m_body = nullptr;
    QVBoxLayout* m_column = nullptr;
    QCheckBox* m_consent = nullptr;
    // The keyboard's place in the body while a call keeps its control disabled.
    FocusHold m_focus;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_primary = nullptr;
    QPushButton* m_checkAction = nullptr;
};

// The integration as it stands once activated (closed with "close"), none when cancelled
// before the activation.
QCoro::Task<std::optional<Integration>> showConnectClientDialog(QWidget* context, ApiClient& api, DossierToken token,
                                                                Integration integration, QString zone,
                                                                QString userName);

// Opens an authorisation address from the service only when it is a web page; says so otherwise.
void openAuthorisationAddress(QWidget* context, const QString& address);
// Puts the address on the clipboard and says so.
void copyAuthorisationAddress(QWidget* context, const QString& address);

} // namespace kv
