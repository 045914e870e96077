#pragma once
// Getting back into an account without a session: the dialog that asks the service to mail a
// reset link, and the form that sets the new password with a reset link's token.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "kit/dialogs/alert_dialog.h"
#include "security/signin_links.h"

class QAction;
class QLabel;
class QPushButton;

namespace kv {

class ApiClient;
class FormField;

// The reset link of the address the application was opened on; only the first call in a run
// looks, every later call gives nothing. The desktop reports its working folder as that address.
std::optional<ResetLink> takeResetLinkFromLaunch();

class ForgotPasswordDialog : public AlertDialog {
    Q_OBJECT
public:
    ForgotPasswordDialog(ApiClient& api, const QString& email, QWidget* parent = nullptr);
    static QCoro::Task<void> present(QWidget* from, ApiClient& api, QString email);

    bool isSent() const { return m_sent; }
    QCoro::Task<void> submit();

private:
    void refresh();

    ApiClient& m_api;
    bool m_sending = false;
    bool m_sent = false;
    QString m_error;
    QLabel* m_intro = nullptr;
    FormField* m_email = nullptr;
    QLabel* m_errorLabel = nullptr;
    QWidget* m_form = nullptr;
    QWidget* m_sentBox = nullptr;
    QLabel* m_sentText = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_send = nullptr;
    QPushButton* m_close = nullptr;
};

class ResetPasswordForm : public QWidget {
    Q_OBJECT
public:
    // `onDone` receives the success notice; `onCancel` runs when the user goes back.
    ResetPasswordForm(ApiClient& api, ResetLink link, std::function<void(QString)> onDone,
                      std::function<void()> onCancel, QWidget* parent = nullptr);
    QCoro::Task<void> submit();

private:
    void refresh();

    ApiClient& m_api;
    ResetLink m_link;
    std::function<void(QString)> m_onDone;
    std::function<void()> m_onCancel;
    bool m_saving = false;
    bool m_shown = false;
    FormField* m_password = nullptr;
    FormField* m_confirm = nullptr;
    QAction* m_eye1 = nullptr;
    QAction* m_eye2 = nullptr;
    QLabel* m_errorLabel = nullptr;
    QPushButton* m_submit = nullptr;
    QPushButton* m_back = nullptr;
};

} // namespace kv
