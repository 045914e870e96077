#pragma once
// The phone's lock screen without its widgets: the digits typed, the checks, the count of wrong
// PINs and the growing waits after the fifth. The count and the end of a wait are stored with the
// account's lock, so they outlive the screen and the program; within a run the wait is counted on
// the monotonic clock, so that moving the computer's clock neither ends it nor stretches it.
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

#include <QCoro/QCoroTask>

#include "features/account_security/logic/app_lock.h"
#include "mobile/logic/mobile_haptics.h"
#include "util/clock.h"

namespace kv {

// The wait after `failures` wrong PINs in a row: none below five, then 30 s doubled with each
// further one, at most an hour.
std::chrono::seconds mobileLockPenalty(int failures);

// Time since some fixed point that never goes back (the monotonic clock).
using MonotonicNow = std::function<std::chrono::milliseconds()>;
MonotonicNow steadyClock();

class MobileLockModel : public QObject {
    Q_OBJECT
public:
    static const QString kPinLengthSetting; // "pin_length"
    static constexpr int kUnknownLength = 8;

    struct Services {
        AppLock lock;
        Now wallNow;            // UTC, for the stored end of a wait
        MonotonicNow monotonic; // for the wait within this run
        MobileHaptics* haptics = nullptr;
        QString biometricReason; // the text the system's check shows
    };

    explicit MobileLockModel(Services services, QObject* parent = nullptr);

    // Reads the stored length, count and wait, and starts the system's check when it is on.
    QCoro::Task<void> open();
    QCoro::Task<void> typeDigit(QChar digit);
    QCoro::Task<void> deleteDigit();
    QCoro::Task<void> tryBiometrics();
    // Ends a wait whose time has passed; the screen calls it every second while blocked.
    void tick();

    bool loaded() const { return m_loaded; }
    const QString& entered() const { return m_entered; }
    int pinLength() const { return m_pinLength; }
    bool lengthKnown() const { return m_lengthKnown; }
    bool error() const { return m_error; }
    bool busy() const { return m_busy; }
    bool biometricsOffered() const { return m_biometrics; }
    int failures() const { return m_failures; }
    bool blocked() const;
    // Whole seconds left plus one, as the countdown shows them; 0 when not blocked.
    int secondsLeft() const;

Q_SIGNALS:
    void changed();
    void unlocked();

private:
    QCoro::Task<void> countWrong();
    QCoro::Task<void> succeed();
    std::chrono::milliseconds monotonicNow() const;

    Services m_services;
    QString m_entered;
    int m_pinLength = 6;
    bool m_lengthKnown = false;
    bool m_loaded = false;
    bool m_error = false;
    bool m_busy = false;
    bool m_biometrics = false;
    // The entry as it stands was checked and is not the PIN (a shorter entry of a PIN of
    // unknown length, which is not counted until it is given up).
    bool m_checkedWrong = false;
    int m_failures = 0;
    std::optional<std::chrono::milliseconds> m_blockedUntil; // on the monotonic clock
};

} // namespace kv
