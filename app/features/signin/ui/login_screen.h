#pragma once
// The screen shown while nobody is signed in: e-mail and password, the second factor, the
// saved login released by the device owner, the service address, the forgot-password dialog
// and, when the application was opened on a reset link, the reset form in its card.
//
// It never navigates after a successful sign-in: the client raises its signed-in notifier and
// the root view replaces this screen.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "models/json_read.h"
#include "security/signin_links.h"

class QLabel;
class QPushButton;
class QAction;
class QToolButton;
class QStackedLayout;

namespace kv {

class ApiClient;
class CredentialVault;
class DeviceOwnerCheck;
class SignInFlow;
class ResetPasswordForm;
class TryDemoButton;
class FormCard;
class FormField;

class LoginScreen : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // Defaults: the process-wide check and vault.
        DeviceOwnerCheck* ownerCheck = nullptr;
        CredentialVault* vault = nullptr;
        // The new device's approval wait; default: the approval page pushed on the navigator.
        std::function<QCoro::Task<bool>(Json challenge)> waitForApproval;
        // Default: the reset link of the launch address (taken once per run).
        std::optional<std::optional<ResetLink>> resetLink;
    };

    LoginScreen(ApiClient& api, QWidget* parent = nullptr);
    LoginScreen(ApiClient& api, Options options, QWidget* parent = nullptr);
    ~LoginScreen() override;

    SignInFlow& flow() const { return *m_flow; }
    bool isResetShown() const { return m_reset != nullptr; }

    QCoro::Task<void> submit();
    QCoro::Task<void> configureServer();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_focusedOnce = false;
    void buildForm(QWidget* host);
    void applyTexts();
    void refresh();
    void applySsoEmail();
    void closeReset(std::optional<QString> notice);
    bool validate();

    ApiClient& m_api;
    Options m_options;
    SignInFlow* m_flow = nullptr;
    std::optional<ResetLink> m_resetLink;
    bool m_showPassword = false;
    QString m_notice;

    FormCard* m_card = nullptr;
    QStackedLayout* m_cardStack = nullptr;
    QWidget* m_form = nullptr;
    QPointer<QWidget> m_reset; // the reset form while a reset link is held
    QLabel* m_tagline = nullptr;
    QToolButton* m_serverButton = nullptr;
    QLabel* m_title = nullptr;
    FormField* m_email = nullptr;
    FormField* m_password = nullptr;
    QAction* m_eye = nullptr;
    QPushButton* m_forgot = nullptr;
    QPushButton* m_signup = nullptr;
    QLabel* m_noticeLabel = nullptr;
    QLabel* m_errorLabel = nullptr;
    QPushButton* m_signIn = nullptr;
    QPushButton* m_vaultButton = nullptr;
    QLabel* m_hint = nullptr;
    TryDemoButton* m_tryDemo = nullptr;
};

} // namespace kv
