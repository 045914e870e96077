#pragma once
// The forced password change: shown instead of the dossier list while the client says the
// signed-in user must change the password. Success switches the client's notifier off and the
// root view moves on; signing out returns to the sign-in screen.
#include <QWidget>

#include <qcoro/qcorotask.h>

class QAction;
class QLabel;
class QPushButton;

namespace kv {

class ApiClient;
class FormField;
class SessionKeeper;

class PasswordChangeScreen : public QWidget {
    Q_OBJECT
public:
    // `sessions`: whose session's sign-out work a sign-out waits for, as every sign-out does.
    explicit PasswordChangeScreen(ApiClient& api, SessionKeeper* sessions = nullptr, QWidget* parent = nullptr);

    bool isCurrentKnown() const { return m_currentKnown; }
    bool isBusy() const { return m_busy; }
    QCoro::Task<void> submit();
    QCoro::Task<void> signOut();

private:
    void applyTexts();
    void refresh();
    bool validate();

    ApiClient& m_api;
    SessionKeeper* m_sessions = nullptr;
    bool m_busy = false;
    bool m_shown = false;
    bool m_currentKnown = false;

    QLabel* m_title = nullptr;
    QLabel* m_intro = nullptr;
    QLabel* m_email = nullptr;
    FormField* m_current = nullptr;
    FormField* m_new = nullptr;
    FormField* m_confirm = nullptr;
    QAction* m_eyes[3] = {};
    QLabel* m_errorLabel = nullptr;
    QPushButton* m_submit = nullptr;
    QPushButton* m_logout = nullptr;
    QLabel* m_help = nullptr;
};

} // namespace kv
