#pragma once
// The phone layout's lock and privacy signals and choices: a counter whose every increase asks
// the lock gate to lock now, the cover laid over the content while the application is out of
// the foreground, the delay after which a stay in the background locks, and the calls to the
// phone's native side on the "kestravon/privacy" channel (unserved on this desktop: every call
// then simply gets no answer). One per phone window, made by the frame and handed down.
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <array>
#include <functional>
#include <optional>

#include <QCoro/QCoroTask>

#include "features/account_security/logic/app_lock.h"
#include "util/notifier.h"

namespace kv {

class MobileSecurity : public QObject {
    Q_OBJECT
public:
    static const QString kDelaySetting;        // "delay"
    static const QString kHideSwitcherSetting; // "hide_switcher"
    static constexpr int kDefaultDelay = 60;
    static constexpr int kOnlyAtStart = -1;
    // The delays offered, in the order the settings show them (seconds; -1: only at start).
    static constexpr std::array<int, 7> kDelays{0, 30, 60, 300, 900, 3600, kOnlyAtStart};

    // Sends one call to the native side; failures and no answer are the caller's to ignore.
    using PrivacyCall = std::function<QCoro::Task<void>(QString method, QVariantMap arguments)>;

    MobileSecurity(AppLock lock, PrivacyCall privacy, QObject* parent = nullptr);

    // Each increase is a request to lock now; the value itself means nothing.
    Notifier<int>& relock() { return m_relock; }
    void requestRelock() { m_relock.set(m_relock.value() + 1); }
    // On while the application is out of the foreground and hiding is chosen.
    Notifier<bool>& privacyCover() { return m_privacyCover; }
    // The hiding choice as last applied, for the lifecycle's handler, which cannot wait.
    bool hideChoice() const { return m_hideChoice; }

    QCoro::Task<void> setBadge(int count);
    // The stored delay in seconds; anything but one of kDelays reads as 60.
    QCoro::Task<int> lockDelay();
    QCoro::Task<void> setLockDelay(int seconds);
    // Every stored value but "0" (a missing one too) means on.
    QCoro::Task<bool> hideInSwitcher();
    QCoro::Task<void> setHideInSwitcher(bool on);
    // Reads the hiding choice, keeps it for the lifecycle and tells the native side.
    QCoro::Task<void> applyPrivacy();

    AppLock& lock() { return m_lock; }

    // The delay a stored text stands for.
    static int delayFrom(const std::optional<QString>& stored);
    // The catalogue key of a delay's label.
    static QString delayLabelKey(int seconds);

private:
    QCoro::Task<void> call(QString method, QVariantMap arguments);

    AppLock m_lock;
    PrivacyCall m_privacy;
    Notifier<int> m_relock{0};
    Notifier<bool> m_privacyCover{false};
    bool m_hideChoice = true;
};

} // namespace kv
