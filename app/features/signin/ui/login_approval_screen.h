#pragma once
// The new device's wait for a trusted device to approve its sign-in, with the way out through
// a code by e-mail or from the authenticator. Closes its route with true once the session is
// open, false when the user cancelled or went back.
#include <QWidget>

#include "models/json_read.h"
#include "util/clock.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedLayout;

namespace kv {

class ApiClient;
class LoginApproval;
class SegmentedControl;

class LoginApprovalScreen : public QWidget {
    Q_OBJECT
public:
    LoginApprovalScreen(ApiClient& api, Json challenge, TickerFactory tickers = {}, QWidget* parent = nullptr);
    LoginApproval& approval() const { return *m_approval; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void closeWith(bool signedIn);

    LoginApproval* m_approval = nullptr;
    bool m_started = false;
    bool m_closed = false;

    QStackedLayout* m_views = nullptr;
    QWidget* m_waiting = nullptr;
    QWidget* m_ended = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_help = nullptr;
    QLabel* m_number = nullptr;
    QLabel* m_numberHelp = nullptr;
    QProgressBar* m_running = nullptr;
    QLabel* m_expires = nullptr;
    QLabel* m_info = nullptr;
    QLabel* m_error = nullptr;
    QWidget* m_codeForm = nullptr;
    SegmentedControl* m_methods = nullptr;
    QLabel* m_codeLabel = nullptr;
    QLineEdit* m_code = nullptr;
    QPushButton* m_validate = nullptr;
    QPushButton* m_resend = nullptr;
    QPushButton* m_lostPhone = nullptr;
    QLabel* m_askHint = nullptr;
    QPushButton* m_cancel = nullptr;
    QLabel* m_endedIcon = nullptr;
    QLabel* m_endedTitle = nullptr;
    QLabel* m_endedText = nullptr;
    QPushButton* m_back = nullptr;
};

} // namespace kv
