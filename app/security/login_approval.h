#pragma once
// The new device's side of a login challenge: waits for a trusted device to approve, or for a
// code (by e-mail or from the authenticator) to be accepted, then completes the sign-in once.
//
// The waiting screen drives this controller and draws its state; the controller asks the
// status every 2 s, counts the clock down every second (and, once it reads 0:00 while the
// service still says "pending", asks every second as well), and finishes exactly once: true
// when the session opened, false when the user cancelled or went back. The poll secret is
// sent in every request body and never shown or logged.
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "models/json_read.h"
#include "util/clock.h"

namespace kv {

class ApiClient;

class LoginApproval : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kStatusInterval{2};
    static constexpr std::chrono::seconds kClockInterval{1};

    LoginApproval(ApiClient& api, Json challenge, TickerFactory tickers = {}, QObject* parent = nullptr);
    ~LoginApproval() override;

    // Starts the status and clock timers.
    void start();

    // ---- what the screen shows ----
    QString status() const;
    int secondsLeft() const { return m_left; }
    QString clockText() const { return clockText(m_left); }
    static QString clockText(int seconds);
    bool hasDevice() const;
    bool hasTotp() const;
    std::optional<QString> number() const;
    QStringList trustedDeviceNames() const;
    QString email() const;
    // "email" or "totp".
    QString codeMethod() const { return m_method; }
    bool codeFormShown() const { return m_codeForm; }
    // The hint to ask for an e-mail code first.
    bool showsAskCodeHint() const;
    bool isBusy() const { return m_busy; }
    bool isCompleting() const { return m_completing; }
    bool timersRunning() const;
    const std::optional<QString>& error() const { return m_error; }
    const std::optional<QString>& info() const { return m_info; }
    bool isFinished() const { return m_result.has_value(); }
    std::optional<bool> result() const { return m_result; }

    // ---- what the user does ----
    void chooseMethod(const QString& method);
    void showCodeForm();
    QCoro::Task<void> verify(QString code);
    QCoro::Task<void> sendEmail();
    QCoro::Task<void> cancel();
    // Leaves the ended view.
    void back();

    // ---- steps, public for the timers and the tests ----
    QCoro::Task<void> refresh();
    QCoro::Task<void> complete();

Q_SIGNALS:
    void changed();
    // Once: true when the session is open, false otherwise.
    void finished(bool signedIn);

private:
    void finish(bool signedIn);
    void stopTimers();
    void onClock();

    ApiClient& m_api;
    TickerFactory m_tickers;
    QString m_token;
    QString m_secret;
    Json m_state;
    int m_left = 300;
    QString m_method = QStringLiteral("email");
    bool m_codeForm = false;
    bool m_busy = false;
    bool m_completing = false;
    std::optional<QString> m_error;
    std::optional<QString> m_info;
    std::optional<bool> m_result;
    std::unique_ptr<Ticker> m_statusTimer;
    std::unique_ptr<Ticker> m_clockTimer;
};

} // namespace kv
