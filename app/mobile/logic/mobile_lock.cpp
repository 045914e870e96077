/*
 * Takes a PIN digit by digit, has the account's lock check it, and turns wrong entries into a
 * stored count and growing waits. open() restores that state; typeDigit() then ends a check in
 * succeed(), in countWrong() or with the entry left standing, and deleteDigit() may also end in
 * countWrong(). The model can be destroyed while a coroutine is suspended, so the coroutines call
 * a local copy of the lock and test a QPointer before they touch members again. m_busy holds back
 * further keys during a check, and changed() tells the screen to read the state anew.
 */
#include "mobile/logic/mobile_lock.h"

#include <QElapsedTimer>

#include <algorithm>

namespace kv {

using namespace Qt::StringLiterals;

const QString MobileLockModel::kPinLengthSetting = u"pin_length"_s;

namespace {
constexpr int kFirstCounted = 5;
constexpr std::chrono::seconds kFirstWait{30};
constexpr std::chrono::seconds kLongestWait{3600};
constexpr int kShortestPin = 4;

std::optional<int> integerOf(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qlonglong value = text->trimmed().toLongLong(&ok);
    // Read as 64 bits first, so that a number too large for int, such as 3000000000, is refused
    // instead of wrapping to another value.
    if (!ok || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(value);
}
} // namespace

std::chrono::seconds mobileLockPenalty(int failures)
{
    if (failures < kFirstCounted)
        return std::chrono::seconds(0);
    // Five failures give k = 0 and 30 s, eight give k = 3 and 240 s. From twelve on k stays 7: 30
    // s * 128 is 3840 s, cut to 3600 s. The clamp also keeps the shift within int for a very large
    // count.
    const int k = std::clamp(failures - kFirstCounted, 0, 7);
    return std::min(kFirstWait * (1 << k), kLongestWait);
}

MonotonicNow steadyClock()
{
    // The epoch of this clock is arbitrary, so its values serve only to be compared within a run;
    // what is stored comes from wallNow.
    return [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    };
}

MobileLockModel::MobileLockModel(Services services, QObject* parent) : QObject(parent), m_services(std::move(services))
{
    if (!m_services.monotonic)
        m_services.monotonic = steadyClock();
}

std::chrono::milliseconds MobileLockModel::monotonicNow() const { return m_services.monotonic(); }

QCoro::Task<void> MobileLockModel::open()
{
    QPointer<MobileLockModel> self(this);
    // The screen may go (a second relock replaces it) while the keychain answers: every step
    // below works on this copy, and the model is touched again only once it is known alive.
    AppLock lock = m_services.lock;
    const std::optional<QString> length = co_await lock.readSetting(kPinLengthSetting);
    const std::optional<QString> failures = co_await lock.readSetting(AppLock::kFailures);
    const std::optional<QString> blockedUntil = co_await lock.readSetting(AppLock::kBlockedUntil);
    bool offered = false;
    const bool enabled = co_await lock.biometricsEnabled();
    // Asked only when the user has turned biometrics on; the offer needs both answers.
    if (enabled)
        offered = co_await lock.biometricsAvailable();
    if (!self)
        co_return;
    const std::optional<int> storedLength = integerOf(length);
    m_lengthKnown = storedLength.has_value();
    // Without a readable length the entry may grow to eight digits. A stored 2 becomes 4 and a
    // stored 12 becomes 8.
    m_pinLength = std::clamp(storedLength.value_or(kUnknownLength), kShortestPin, kUnknownLength);
    m_failures = std::max(0, integerOf(failures).value_or(0));
    m_biometrics = offered;
    m_blockedUntil.reset();
    if (blockedUntil) {
        bool ok = false;
        const qint64 endMs = blockedUntil->trimmed().toLongLong(&ok);
        if (ok) {
            const qint64 nowMs = nowFrom(m_services.wallNow).toMSecsSinceEpoch();
            // A stored end further off than the count of wrong PINs earns was written under a
            // clock set forward then, or is read under one set back now: it is cut to that wait.
            const qint64 longest = qint64(std::chrono::milliseconds(mobileLockPenalty(m_failures)).count());
            // With six failures the longest wait is 60 s, so a stored end two hours away leaves 60
            // s. Under five failures it is 0, and no wait is restored whatever end is stored.
            const qint64 left = std::min(endMs - nowMs, longest);
            // What is left is moved onto the monotonic clock, which blocked() and tick() compare
            // with.
            if (left > 0)
                m_blockedUntil = monotonicNow() + std::chrono::milliseconds(left);
        }
    }
    m_loaded = true;
    // Announced before the system's check starts, so the screen can show the loaded state while
    // that check is pending.
    Q_EMIT changed();
    if (m_biometrics)
        co_await tryBiometrics();
}

bool MobileLockModel::blocked() const { return m_blockedUntil && monotonicNow() < *m_blockedUntil; }

int MobileLockModel::secondsLeft() const
{
    if (!blocked())
        return 0;
    const std::chrono::milliseconds left = *m_blockedUntil - monotonicNow();
    // The division drops the started second and the plus one gives it back: 29500 ms shows 30 and
    // 400 ms shows 1. If the wait runs out between the two clock readings, the result is still 1.
    return int(left.count() / 1000) + 1;
}

void MobileLockModel::tick()
{
    if (m_blockedUntil && monotonicNow() >= *m_blockedUntil)
        m_blockedUntil.reset();
    // Sent even when no wait has ended, because the seconds shown change with each tick.
    Q_EMIT changed();
}

QCoro::Task<void> MobileLockModel::typeDigit(QChar digit)
{
    // A digit that comes during a check or a wait is dropped, not kept for later.
    if (m_busy || blocked() || m_entered.size() >= m_pinLength || !digit.isDigit())
        co_return;
    m_entered += digit;
    m_error = false;
    m_checkedWrong = false;
    Q_EMIT changed();
    // Shorter entries are never sent to the lock. From four digits on, each added digit starts a
    // check, so a PIN of six is tried at four, five and six digits.
    if (m_entered.size() < kShortestPin)
        co_return;
    if (m_services.haptics)
        m_services.haptics->feedback(MobileHaptics::Kind::lightImpact);
    // Set before the first suspension, so that a second key cannot start another check or change
    // the entry under this one. It must be lifted on every path that leaves the model in use;
    // succeed() and countWrong() do so for theirs.
    m_busy = true;
    QPointer<MobileLockModel> self(this);
    const QString entry = m_entered;
    AppLock lock = m_services.lock;
    const std::optional<bool> matches = co_await lock.matchesPin(entry);
    if (!self)
        co_return;
    if (matches && *matches) {
        co_await succeed();
        co_return;
    }
    if (!matches) {
        // The keychain did not answer: nothing was checked, so nothing is counted.
        m_busy = false;
        m_entered.clear();
        m_error = true;
        Q_EMIT changed();
        co_return;
    }
    // The entry is not full yet, so the refusal may only mean that digits are still to come. It
    // stays and is not counted: with a length of six, refusals at four and five digits end here,
    // and the one at six goes on to countWrong().
    if (m_entered.size() < m_pinLength) {
        m_busy = false;
        m_checkedWrong = true;
        Q_EMIT changed();
        co_return;
    }
    co_await countWrong();
}

QCoro::Task<void> MobileLockModel::deleteDigit()
{
    if (m_busy || blocked() || m_entered.isEmpty())
        co_return;
    // With its length unknown, a PIN is tried at every length from four digits on; giving up
    // an entry that was tried and refused counts as a wrong PIN, or the delete key would let
    // anyone try every shorter PIN without end.
    if (!m_lengthKnown && m_checkedWrong) {
        m_busy = true;
        co_await countWrong();
        co_return;
    }
    m_entered.chop(1);
    m_checkedWrong = false;
    Q_EMIT changed();
}

QCoro::Task<void> MobileLockModel::countWrong()
{
    QPointer<MobileLockModel> self(this);
    // Raised in memory before the write, whose result is ignored, so the count grows on this
    // screen even if storing fails.
    ++m_failures;
    if (m_services.haptics)
        m_services.haptics->feedback(MobileHaptics::Kind::heavyImpact);
    // Copied to a local because the wait is still worked out after the next suspension, when the
    // model may be gone.
    const int failures = m_failures;
    AppLock lock = m_services.lock;
    (void)co_await lock.writeSetting(AppLock::kFailures, QString::number(failures));
    const std::chrono::seconds delay = mobileLockPenalty(failures);
    if (delay.count() > 0 && self) {
        m_blockedUntil = monotonicNow() + std::chrono::milliseconds(delay);
        // The same wait is kept twice: on the monotonic clock for this run, and as a wall clock
        // time in milliseconds from which open() can restore it.
        const qint64 endMs = nowFrom(m_services.wallNow).toMSecsSinceEpoch() + qint64(delay.count()) * 1000;
        (void)co_await lock.writeSetting(AppLock::kBlockedUntil, QString::number(endMs));
    }
    if (!self)
        co_return;
    // Keys are taken again only after the writes are over, so two counts cannot overlap.
    m_busy = false;
    m_error = true;
    m_checkedWrong = false;
    m_entered.clear();
    Q_EMIT changed();
}

QCoro::Task<void> MobileLockModel::succeed()
{
    QPointer<MobileLockModel> self(this);
    // The stored count and end are cleared before unlocked() is sent, so a lock screen opened in
    // answer to it does not read the old ones.
    AppLock lock = m_services.lock;
    (void)co_await lock.writeSetting(AppLock::kFailures, std::nullopt);
    (void)co_await lock.writeSetting(AppLock::kBlockedUntil, std::nullopt);
    if (!self)
        co_return;
    m_failures = 0;
    m_blockedUntil.reset();
    m_busy = false;
    m_error = false;
    Q_EMIT unlocked();
}

QCoro::Task<void> MobileLockModel::tryBiometrics()
{
    QPointer<MobileLockModel> self(this);
    AppLock lock = m_services.lock;
    const bool passed = co_await lock.authenticateBiometric(m_services.biometricReason);
    // A check that does not pass changes nothing: it is not counted as a wrong PIN, and the digits
    // typed remain.
    if (passed && self)
        co_await succeed();
}

} // namespace kv
