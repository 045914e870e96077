#pragma once
// The trusted device's side of a login challenge: shows where the attempt comes from, counts
// the time down, and approves with the number the other device shows, or denies.
//
// Approving asks the device-owner check first whenever it is available (nothing is sent
// unless the owner confirmed), so someone at an unlocked desk cannot let a sign-in through
// with one click. The screen asks the user to confirm a denial before calling deny().
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "models/json_read.h"
#include "security/signin_timers.h"

namespace kv {

class ApiClient;
class DeviceOwnerCheck;

class ApproveLogin : public QObject {
    Q_OBJECT
public:
    ApproveLogin(ApiClient& api, QString token, std::optional<Json> challenge, DeviceOwnerCheck* ownerCheck = nullptr,
                 TickerFactory tickers = {}, QObject* parent = nullptr);
    ~ApproveLogin() override;

    // Starts the clock and loads the challenge from the service.
    QCoro::Task<void> start();

    // ---- what the screen shows ----
    const std::optional<Json>& challenge() const { return m_challenge; }
    // "pending", "approved", "denied" or another ended status; empty while nothing is shown.
    QString status() const;
    int secondsLeft() const { return m_left; }
    QStringList choices() const;
    const std::optional<QString>& selected() const { return m_selected; }
    const std::optional<QString>& error() const { return m_error; }
    // The load failure shown instead of the challenge while nothing else is shown.
    const std::optional<QString>& loadError() const { return m_loadError; }
    bool isBusy() const { return m_busy; }
    bool canApprove() const { return !m_busy && m_selected.has_value() && status() == QStringLiteral("pending"); }

    // ---- what the user does ----
    void select(const QString& choice);
    QCoro::Task<void> approve();
    // After the user confirmed the denial.
    QCoro::Task<void> deny();

    // One clock tick (the timer's, or a test's).
    void tick();
    // Shows a challenge object.
    void set(const Json& challenge);

Q_SIGNALS:
    void changed();

private:
    ApiClient& m_api;
    QString m_token;
    DeviceOwnerCheck* m_ownerCheck;
    TickerFactory m_tickers;
    std::unique_ptr<Ticker> m_clock;
    std::optional<Json> m_challenge;
    std::optional<QString> m_selected;
    std::optional<QString> m_error;
    std::optional<QString> m_loadError;
    bool m_busy = false;
    int m_left = 0;
};

} // namespace kv
