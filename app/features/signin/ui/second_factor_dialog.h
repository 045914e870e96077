#pragma once
// The second step of a password sign-in: the user picks one of the offered methods, types the
// code (or confirms the passkey) and the dialog hands back the code and the method. Its only
// request is the one that sends a code by text message.
#include <QPointer>
#include <QStringList>

#include <optional>

#include <qcoro/qcorotask.h>

#include "kit/dialogs/alert_dialog.h"
#include "security/sign_in_flow.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace kv {

class ApiClient;
class Navigator;

class SecondFactorDialog : public AlertDialog {
    Q_OBJECT
public:
    // `methods`: the offered methods in display order (never empty; the sign-in flow filters them).
    SecondFactorDialog(ApiClient& api, QStringList methods, std::optional<QString> mfaToken,
                       std::optional<QString> smsPhone, QWidget* parent = nullptr);

    // Shows the dialog on `navigator` (a click outside dismisses it): the answer, or none.
    static QCoro::Task<std::optional<SecondFactorAnswer>> ask(Navigator* navigator, ApiClient& api, QStringList methods,
                                                              std::optional<QString> mfaToken,
                                                              std::optional<QString> smsPhone);
    // The answer carried by a route's result.
    static std::optional<SecondFactorAnswer> answerOf(const std::optional<QVariant>& result);

    const QString& method() const { return m_method; }
    bool isSending() const { return m_sending; }

    void select(const QString& method);
    QCoro::Task<void> sendSms();

private:
    void confirm();
    void refresh();
    void applyTexts();

    ApiClient& m_api;
    QStringList m_methods;
    std::optional<QString> m_mfaToken;
    std::optional<QString> m_smsPhone;
    QString m_method;
    bool m_sending = false;
    std::optional<QString> m_phone;
    std::optional<QString> m_error;

    QList<QPushButton*> m_chips;
    QLabel* m_help = nullptr;
    QLabel* m_smsStatus = nullptr;
    QLabel* m_passkeyIcon = nullptr;
    QLineEdit* m_code = nullptr;
    QPushButton* m_resend = nullptr;
    QLabel* m_errorLabel = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_confirm = nullptr;
};

} // namespace kv
