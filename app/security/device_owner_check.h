#pragma once
// The check that the person at the computer is its owner, asked before a saved password is
// released or a sign-in of another device is approved.
//
// On Linux the system's own authentication is asked through polkit: our action
// "eu.kestravon.client.verify-owner" (packaging/eu.kestravon.client.policy, "auth_self")
// with user interaction allowed, so the desktop's polkit agent asks for the user's password.
// The check reports itself unavailable when polkit does not answer or does not know the
// action, and a refused, cancelled or unanswered authentication is simply "no".
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

#include <qcoro/qcorotask.h>

namespace kv {

class DeviceOwnerCheck {
public:
    virtual ~DeviceOwnerCheck() = default;
    // Whether the owner can be asked at all on this computer. Never throws.
    virtual QCoro::Task<bool> available() = 0;
    // True only when the owner authenticated; false on refusal, cancel or any failure.
    // `reason` is the text the application shows for why it asks. Never throws.
    virtual QCoro::Task<bool> authenticate(QString reason) = 0;

    // The process-wide check (polkit unless a test installed another).
    static DeviceOwnerCheck& instance();
    static void setInstance(DeviceOwnerCheck* check);
};

class PolkitOwnerCheck : public DeviceOwnerCheck {
public:
    static const QString kActionId; // "eu.kestravon.client.verify-owner"

    // How long polkit may take to answer without interaction, and with the agent's dialog.
    explicit PolkitOwnerCheck(std::chrono::milliseconds probeTimeout = std::chrono::seconds(3),
                              std::chrono::milliseconds interactionTimeout = std::chrono::minutes(2));

    QCoro::Task<bool> available() override;
    QCoro::Task<bool> authenticate(QString reason) override;

private:
    // 1 authorised, 0 not (or a challenge when `interactive` is false), -1 no answer.
    QCoro::Task<int> check(bool interactive);

    std::chrono::milliseconds m_probeTimeout;
    std::chrono::milliseconds m_interactionTimeout;
};

} // namespace kv
