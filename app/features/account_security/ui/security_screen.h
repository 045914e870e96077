#pragma once
// The page where the signed-in user looks after the account and this computer: the
// authenticator app and its recovery codes, the text-message factor, the app lock with its
// PIN and the system's authentication, the way to the devices page and to the account's
// deletion. The second factors live on the service; the lock only on this computer.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include <QCoro/QCoroTask>

#include "features/account_security/logic/app_lock.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace kv {

class ApiClient;
class Session;
class SwitchTile;

class SecurityScreen : public QWidget {
    Q_OBJECT
public:
    struct Options {
        AppLock lock;
        QPointer<Session> session; // none: shown alone (no avatar card, no devices row)
        // Makes the user's messenger picture card (none: no card).
        std::function<QWidget*(ApiClient& api, const QString& name)> avatarCard;
        // Opens the devices page (none: the registry's, else no row).
        std::function<void(QWidget* context)> openDevices;
        // Starts the account's deletion (none: no row).
        std::function<void(QWidget* context)> startDeletion;
    };

    SecurityScreen(ApiClient& api, Options options, QWidget* parent = nullptr);
    ~SecurityScreen() override;

    bool busy() const { return m_busy; }
    bool loaded() const { return m_loaded; }
    bool totpOn() const { return m_totp; }
    bool smsOn() const { return m_sms; }
    bool lockOn() const { return m_lockOn; }
    bool biometricsOn() const { return m_bioOn; }

    // The flows, as their buttons start them.
    void enableTotp();
    void disableTotp();
    void enableSms();
    void disableSms();
    void toggleLock(bool wanted);
    void changePin();
    void toggleBiometrics(bool wanted);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QCoro::Task<void> load();
    QCoro::Task<void> runTotpSetup();
    QCoro::Task<void> runTotpDisable();
    QCoro::Task<void> runSmsSetup();
    QCoro::Task<void> runSmsDisable();
    QCoro::Task<void> runLockToggle(bool wanted);
    QCoro::Task<void> runChangePin();
    QCoro::Task<void> runBiometrics(bool wanted);
    // The PIN definition: true once a new PIN is stored.
    QCoro::Task<bool> definePin();
    // Asks the current PIN and checks it (counted like the lock screen's); true when right.
    QCoro::Task<bool> askCurrentPin(QString name, QString titleKey);
    QCoro::Task<std::optional<QString>> showTotpSetup(QString secret);
    QCoro::Task<void> showRecoveryCodes(QStringList codes);
    // Runs one second-factor step: busy meanwhile, its failure in a snack; true when done.
    QCoro::Task<bool> runFactorStep(std::function<QCoro::Task<void>()> step);
    void setBusy(bool busy);
    void build();
    void rebuild();
    void applyState();
    void leave();

    ApiClient& m_api;
    Options m_options;
    bool m_busy = false;
    bool m_loaded = false;
    bool m_lockBusy = false;
    bool m_totp = false;
    bool m_sms = false;
    std::optional<QString> m_smsPhone;
    bool m_smsAvailable = false;
    bool m_lockOn = false;
    bool m_bioOn = false;
    bool m_bioAvailable = false;
    int m_generation = 0;

    QPointer<QWidget> m_content;
    QPointer<QScrollArea> m_scroll;
    QVBoxLayout* m_column = nullptr;
    QLabel* m_totpBadge = nullptr;
    QPushButton* m_totpButton = nullptr;
    QWidget* m_smsCard = nullptr;
    QLabel* m_smsBadge = nullptr;
    QPushButton* m_smsButton = nullptr;
    SwitchTile* m_lockSwitch = nullptr;
    QWidget* m_changePin = nullptr;
    SwitchTile* m_bioSwitch = nullptr;
};

} // namespace kv
