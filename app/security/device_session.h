#pragma once
// Keeps the signed-in computer known to the service as a device and makes it the place where
// sign-ins of the user's other devices are approved.
//
// While a user is signed in outside demo mode: registers the device once, polls the pending
// login challenges every 12 s, announces each new one with a desktop notice and opens the
// approval screen (one at a time, never while the app lock covers the window). Right after
// a password sign-in it offers once to save the login, but only when the device-owner check
// can later release it. This desktop has no push channel: the device is registered without
// a push token and approvals are learnt by the poll alone.
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "models/json_read.h"
#include "util/clock.h"

namespace kv {

class ApiClient;
class CredentialVault;
class DesktopNotifier;
class DeviceOwnerCheck;
class Ticker;

class DeviceSession : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kPollInterval{12};
    static constexpr std::chrono::milliseconds kOfferDelay{1200};

    struct Hooks {
        // Pushes the approval screen for a challenge; completes when that route is finished.
        std::function<QCoro::Task<void>(QString token, std::optional<Json> challenge)> openApproval;
        // Whether there is a navigator to push on yet (true when absent).
        std::function<bool()> canNavigate;
        // The app-lock gate's locked flag (false when absent).
        std::function<bool()> locked;
        // The save offer: true to save, false for "not now", none when dismissed.
        std::function<QCoro::Task<std::optional<bool>>(QString kind)> askSave;
        DesktopNotifier* notifier = nullptr;
        DeviceOwnerCheck* ownerCheck = nullptr;
        CredentialVault* vault = nullptr;
        TickerFactory tickers;
        SleepFor sleep;
    };

    DeviceSession(ApiClient& api, Hooks hooks, QObject* parent = nullptr);
    ~DeviceSession() override;

    // Listens to the signed-in and demo states and acts on the current one.
    void start();
    // Stops listening and polling for good.
    void stop();

    bool isPolling() const { return m_timer != nullptr; }
    bool isApprovalOpen() const { return m_opening; }
    const QSet<QString>& seenChallenges() const { return m_seen; }

    // One poll of the pending challenges (a second one while the first runs does nothing).
    QCoro::Task<void> poll();
    // Opens the approval screen for a challenge unless one is open or the app is locked.
    void open(const QString& token, std::optional<Json> challenge);

Q_SIGNALS:
    // After every poll that reached its end, and after the registration.
    void pollFinished();
    void registered();

private:
    void changed();
    // A password sign-in's login the client passed on (ApiClient::loginOffered).
    void loginOffered(const QString& email, const QString& password);
    QCoro::Task<void> present();
    QCoro::Task<void> offerSave(QString email, QString password);

    ApiClient& m_api;
    Hooks m_hooks;
    std::unique_ptr<Ticker> m_timer;
    QSet<QString> m_seen;
    bool m_polling = false;
    bool m_opening = false;
    QList<QMetaObject::Connection> m_listeners;
};

} // namespace kv
