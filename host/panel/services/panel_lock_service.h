#pragma once
// The quick panel's device-owner lock. Protection is the panel's own setting
// ("qx.panel.protect") once written, else the application's app lock ("qx.panel.appLock").
// While protected the panel is locked until the owner authenticates, and again after 900 s of
// uptime without activity (judged when asked) or a relock (screen locked, sleep, the session
// switched away). Time is the injected uptime; the owner is asked through an injected
// authenticator, one prompt at a time.
#include <QObject>

#include <functional>

#include "panel/model/panel_ports.h"

namespace kv {
class DeviceOwnerCheck;
}

namespace kv::panel {

// How a device-owner prompt ended.
enum class OwnerAnswer { unavailable, refused, passed };

// Asks the owner with `reason` and answers once, later, on the main thread.
using OwnerAuthenticator = std::function<void(const QString& reason, std::function<void(OwnerAnswer)> done)>;

// Over `check`: "unavailable" when it cannot ask at all (polkit without an agent), else the prompt's answer.
OwnerAuthenticator ownerAuthenticator(DeviceOwnerCheck& check);

class PanelLockService : public QObject, public QxPanelLock {
    Q_OBJECT
public:
    static constexpr double kIdleLimit = 900.0;

    PanelLockService(QxPanelSettings& settings, std::function<double()> uptime, OwnerAuthenticator authenticator,
                     QObject* parent = nullptr);

    bool unlocked() const override { return m_unlocked; }
    void touch() override;
    bool isLocked() const override;
    void setOnChange(std::function<void()> onChange) override { m_onChange = std::move(onChange); }
    void unlock(const QString& reason, std::function<void(bool)> done) override;
    void setEnabled(bool on, const QString& reason, std::function<void()> done) override;

    bool protectedNow() const;
    // A prompt of this lock is showing: a click outside the panel does not close it.
    bool prompting() const { return m_prompting; }
    // Closes the lock; runs onChange only when it was open.
    void relock();

private:
    void changed();
    // Unlocked from now on, and onChange told.
    void openNow();
    // Asks the owner unless a prompt shows already; `then` runs with the answer while this lives.
    void ask(const QString& reason, std::function<void(bool passed)> then);

    QxPanelSettings& m_settings;
    std::function<double()> m_uptime;
    OwnerAuthenticator m_authenticator;
    std::function<void()> m_onChange;
    bool m_unlocked = false;
    bool m_prompting = false;
    double m_lastActivity = 0;
};

} // namespace kv::panel
