#pragma once
// The application's local lock: a PIN of the user's choosing, an on/off flag, an optional
// unlock by the system's own authentication of the owner, and a few named settings, all kept
// as items of the keychain and none of it on the service.
//
// The lock encrypts nothing: it only keeps the window closed. What it guards against is a
// person at an unattended, unlocked computer; so the PIN is never kept in a form that reads
// back at once (PBKDF2-HMAC-SHA256 with a random salt, derived off the interface thread),
// guessing is slowed down after the fifth wrong PIN (the count survives a restart), and a
// keychain that fails or does not answer never counts as "no lock".
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

#include <QCoro/QCoroTask>

#include "util/clock.h"

namespace kv {

class SecretStore;
class DeviceOwnerCheck;

// What the keychain says of the lock: on, off (the flag or the PIN is definitely missing), or
// unknown (the keychain failed or did not answer).
enum class LockState { off, on, unknown };

// What the window's lock gate is told of a state, in the gate's own answer type (its header is
// the shell's, which this layer may not include): only a definite off opens it, and a lock that
// could not be read keeps it closed as an unknown, never as off. The desktop's gate and the
// phone layout's both answer through this one mapping.
template <typename GateAnswer>
constexpr GateAnswer gateAnswerOf(LockState state)
{
    switch (state) {
    case LockState::on:
        return GateAnswer::on;
    case LockState::off:
        return GateAnswer::off;
    case LockState::unknown:
        break;
    }
    return GateAnswer::unknown;
}

// Whose lock it is when one computer keeps several accounts (the phone layout): while an
// account is named, every item of the lock is kept under its key followed by "@" and the
// account, so that each account has its own PIN, flag and settings. Owned by whoever keeps the
// accounts; the desktop never names one, and its items keep their plain keys.
class AppLockScope {
public:
    const std::optional<QString>& account() const { return m_account; }
    void set(std::optional<QString> account) { m_account = std::move(account); }

private:
    std::optional<QString> m_account;
};

// A PIN check's outcome.
struct PinAttempt {
    enum class Outcome {
        right,
        wrong,       // counted; `blockedUntil` is set when the next check must wait
        blocked,     // not checked: too many wrong PINs, wait until `blockedUntil`
        storeFailed, // the keychain failed: nothing checked, nothing counted
    };
    Outcome outcome = Outcome::storeFailed;
    std::optional<QDateTime> blockedUntil; // UTC
    int failures = 0;
};

// 4 to 8 ASCII digits once the surrounding blanks are gone: the PIN as it is stored and
// checked, or none for a text the lock refuses (too short, too long, not only digits).
std::optional<QString> acceptablePin(const QString& typed);

// The wait after `failures` wrong PINs in a row: none up to four, 30 s at the fifth, doubled
// at each further one, at most an hour.
std::chrono::seconds lockoutDelay(int failures);

// PBKDF2-HMAC-SHA256 of the PIN's UTF-8 bytes with `salt`, 32 bytes.
QByteArray derivePinKey(const QString& pin, const QByteArray& salt, int iterations);

class AppLock {
public:
    static const QString kEnabledKey;    // "app_lock_enabled"
    static const QString kPinHashKey;    // "app_lock_pin_hash"
    static const QString kPinSaltKey;    // "app_lock_pin_salt"
    static const QString kBiometricsKey; // "app_lock_biometrics"
    static const QString kSettingPrefix; // "app_lock_setting_"
    static const QString kFailures;      // setting "failures"
    static const QString kBlockedUntil;  // setting "blocked_until" (UTC milliseconds since the epoch)
    static constexpr int kIterations = 600000;
    static constexpr int kMaxFailuresBeforeWait = 4;

    // Runs the key derivation; the application's runs it on a worker thread.
    using Derive = std::function<QCoro::Task<QByteArray>(QString pin, QByteArray salt, int iterations)>;

    struct Services {
        SecretStore* store = nullptr;
        DeviceOwnerCheck* owner = nullptr; // none: no owner check on this computer
        Now now;                           // the current time (UTC)
        Derive derive;                     // none: derives on the calling thread
        // Hears every answer of state() and every change this lock makes (the quick panel).
        std::function<void(bool enabled)> publish;
        int iterations = kIterations;
        // Draws the salt; none: 16 bytes of OpenSSL's random generator.
        std::function<QByteArray()> randomSalt;
        // The account the items belong to, read at each step (none: the plain keys).
        const AppLockScope* scope = nullptr;
    };

    explicit AppLock(Services services);

    // The application's lock: the keychain, the polkit owner check, the system clock, a
    // worker thread for the derivation and the quick panel.
    static Services standard();

    // On when the flag reads "1" and a PIN hash exists; off when either is missing.
    QCoro::Task<LockState> state();
    QCoro::Task<bool> hasPin();
    // Checks `pin` (as typed; it is trimmed here), counting wrong ones, refusing while blocked.
    QCoro::Task<PinAttempt> verifyPin(QString pin);
    // Whether `pin` is the stored one, counting nothing (the phone's lock screen counts wrong
    // PINs itself); none when the keychain failed.
    QCoro::Task<std::optional<bool>> matchesPin(QString pin);
    // When the lock-out in force ends, none when there is none (or the keychain failed).
    QCoro::Task<std::optional<QDateTime>> blockedUntil();

    // The write operations answer false when the keychain refused or failed.
    QCoro::Task<bool> setPin(QString pin);
    QCoro::Task<bool> setEnabled();
    QCoro::Task<bool> disable();
    QCoro::Task<bool> biometricsEnabled();
    QCoro::Task<bool> setBiometrics(bool on);
    // Whether the owner can be asked here (polkit knows our action); false on any failure.
    QCoro::Task<bool> biometricsAvailable();
    QCoro::Task<bool> authenticateBiometric(QString reason);

    QCoro::Task<std::optional<QString>> readSetting(QString name);
    // None: removes the setting. False when the keychain refused.
    QCoro::Task<bool> writeSetting(QString name, std::optional<QString> value);

    // The first account saved on this computer takes over the lock set up before accounts
    // were kept: each of the four unscoped items that exists is copied under `account`, unless
    // that account has a PIN of its own already. Failures are ignored.
    QCoro::Task<void> adoptLegacyFor(QString account);
    // Deletes every item of the lock kept for `account` (the four items and the named
    // settings), so that no keychain listing is needed. Failures are ignored.
    QCoro::Task<void> forgetScope(QString account);
    // The names of the settings the lock and the phone layout keep.
    static const QStringList& settingNames();

    // The lock's clock (UTC): what its waits are measured by.
    QDateTime now() const;

    // The stored form of a derived key: "pbkdf2_sha256$<iterations>$<hex>".
    static QString storedForm(const QByteArray& key, int iterations);

private:
    QCoro::Task<PinAttempt> countFailure(int failures);
    // `key` as stored for the scope in force.
    QString scoped(const QString& key) const;

    Services m_services;
};

} // namespace kv
