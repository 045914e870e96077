#pragma once
// The full-page screen that trades a sign-on token from the web application for a session, and
// settles on the way what the service asks: a trusted device's approval, an authenticator code,
// or the creation of the user's firm. Every way out returns to the application's first route.
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "models/company.h"
#include "models/json_read.h"
#include "util/clock.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kv {

class ApiClient;
class DialogIcon;
class SsoFlow;

class FormField;

class SsoScreen : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // Pushes the wait for a trusted device's approval and completes when it closes
        // (the approval screen on this navigator when absent).
        std::function<QCoro::Task<bool>(Json challenge)> waitForApproval;
        // Asks before a session of another user replaces the one signed in (a dialog when absent).
        std::function<QCoro::Task<bool>(CurrentUser current, CurrentUser incoming)> confirmReplace;
        // Timers of the approval wait (real ones when absent).
        TickerFactory approvalTickers;
    };

    SsoScreen(ApiClient& api, QString token, QWidget* parent = nullptr);
    SsoScreen(ApiClient& api, QString token, Options options, QWidget* parent = nullptr);

    SsoFlow& flow() const { return *m_flow; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildWorking();
    QWidget* buildError();
    QWidget* buildTotp();
    QWidget* buildFirm();
    QWidget* buildEmpty();
    void refresh();
    void rebuildProposal();
    void submitTotp();
    void returnToFirst();
    static QCoro::Task<bool> askReplace(QPointer<SsoScreen> self, CurrentUser current, CurrentUser incoming);

    SsoFlow* m_flow = nullptr;
    bool m_started = false;
    bool m_proposalShown = false;

    QWidget* m_working = nullptr;
    QLabel* m_workingText = nullptr;

    QWidget* m_error = nullptr;
    QLabel* m_errorTitle = nullptr;
    QLabel* m_errorMessage = nullptr;
    QPushButton* m_signIn = nullptr;

    QWidget* m_totp = nullptr;
    QLabel* m_totpTitle = nullptr;
    QLabel* m_totpHelp = nullptr;
    FormField* m_code = nullptr;
    QPushButton* m_validate = nullptr;
    QPushButton* m_cancel = nullptr;

    QWidget* m_firm = nullptr;
    QLabel* m_firmTitle = nullptr;
    QLabel* m_firmHelp = nullptr;
    QWidget* m_proposal = nullptr;
    QPushButton* m_create = nullptr;
    QPushButton* m_later = nullptr;

    QWidget* m_empty = nullptr;
    QPushButton* m_emptySignIn = nullptr;

    QList<DialogIcon*> m_icons;
};

} // namespace kv
