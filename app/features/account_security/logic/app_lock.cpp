/*
 * Keeps a PIN lock as separate items in a secret store; the object caches none of them. setPin
 * writes a salt and a derived key, setEnabled writes the flag, and state() answers on only when
 * flag and key are both found, so locking takes both calls. verifyPin first honours a wait in
 * force, then asks matchesPin, then either clears the counters or hands over to countFailure. Item
 * keys go through scoped(), except in adoptLegacyFor and forgetScope, which build the named
 * account's keys themselves.
 */
#include "features/account_security/logic/app_lock.h"

#include <QFuture>
#include <QTimeZone>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>

#include "security/device_owner_check.h"
#include "security/panel_bridge.h"
#include "security/secret_store.h"
#include "security/secure_vault.h"

namespace kv {

using namespace Qt::StringLiterals;

// These are the names of items already stored: with the flag's or the hash's key changed, a lock
// set earlier would read as off.
const QString AppLock::kEnabledKey = u"app_lock_enabled"_s;
const QString AppLock::kPinHashKey = u"app_lock_pin_hash"_s;
const QString AppLock::kPinSaltKey = u"app_lock_pin_salt"_s;
const QString AppLock::kBiometricsKey = u"app_lock_biometrics"_s;
const QString AppLock::kSettingPrefix = u"app_lock_setting_"_s;
const QString AppLock::kFailures = u"failures"_s;
const QString AppLock::kBlockedUntil = u"blocked_until"_s;

namespace {

constexpr int kSaltBytes = 16;
// Also fixes the stored hex at 64 characters; parseStored refuses a key of any other length.
constexpr int kKeyBytes = 32;
// A stored form naming more rounds than this is not ours: it would only stall the check.
constexpr int kMostIterations = 10'000'000;
constexpr std::chrono::seconds kFirstWait{30};
constexpr std::chrono::seconds kLongestWait{3600};
const QString kStoredPrefix = u"pbkdf2_sha256$"_s;

bool isFound(const SecretRead& read) { return read.status == SecretRead::Status::Found; }
bool isFailed(const SecretRead& read) { return read.status == SecretRead::Status::Failed; }

// The key and its rounds from a stored form; none for anything else (an old or a tampered item).
struct StoredKey {
    int iterations = 0;
    QByteArray key;
};
std::optional<StoredKey> parseStored(const QString& text)
{
    // For "pbkdf2_sha256$600000$" followed by 64 hex digits, the text after the prefix splits into
    // exactly two parts, giving 600000 rounds and a 32-byte key.
    if (!text.startsWith(kStoredPrefix))
        return std::nullopt;
    const QStringList parts = text.mid(kStoredPrefix.size()).split(u'$');
    if (parts.size() != 2)
        return std::nullopt;
    bool ok = false;
    const int iterations = parts[0].toInt(&ok);
    if (!ok || iterations < 1 || iterations > kMostIterations || parts[1].size() != kKeyBytes * 2)
        return std::nullopt;
    const QByteArray key = QByteArray::fromHex(parts[1].toLatin1());
    // fromHex skips characters that are not hex digits, so the key is encoded again and compared
    // with the text. As toHex writes lower case, a form in capitals is refused too.
    if (key.size() != kKeyBytes || key.toHex() != parts[1].toLatin1())
        return std::nullopt;
    return StoredKey{iterations, key};
}

} // namespace

std::optional<QString> acceptablePin(const QString& typed)
{
    const QString pin = typed.trimmed();
    if (pin.size() < 4 || pin.size() > 8)
        return std::nullopt;
    // Compared with '0' to '9' because QChar::isDigit would also accept the digits of other
    // scripts. Blanks inside are refused as well: " 1234 " gives "1234", but "12 34" gives none.
    if (!std::all_of(pin.cbegin(), pin.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    return pin;
}

std::chrono::seconds lockoutDelay(int failures)
{
    if (failures <= AppLock::kMaxFailuresBeforeWait)
        return std::chrono::seconds(0);
    std::chrono::seconds wait = kFirstWait;
    // Five failures skip the loop and give 30 s, six give 60 s, eleven 1920 s; at twelve the
    // doubling reaches 3840 s and is cut to 3600. Stopping at the longest wait keeps a huge stored
    // count from overflowing.
    for (int n = AppLock::kMaxFailuresBeforeWait + 1; n < failures && wait < kLongestWait; ++n)
        wait *= 2;
    return std::min(wait, kLongestWait);
}

QByteArray derivePinKey(const QString& pin, const QByteArray& salt, int iterations)
{
    const QByteArray bytes = pin.toUtf8();
    QByteArray key(kKeyBytes, '\0');
    const int done = PKCS5_PBKDF2_HMAC(
        bytes.constData(), int(bytes.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
        int(salt.size()), iterations, EVP_sha256(), kKeyBytes, reinterpret_cast<unsigned char*>(key.data()));
    // OpenSSL answers 1 on success. The empty key stands for failure: setPin refuses to store it
    // and matchesPin never takes it for a match.
    if (done != 1)
        return {};
    return key;
}

QString AppLock::storedForm(const QByteArray& key, int iterations)
{
    return kStoredPrefix + QString::number(iterations) + u'$' + QString::fromLatin1(key.toHex());
}

AppLock::AppLock(Services services) : m_services(std::move(services)) {}

AppLock::Services AppLock::standard()
{
    // randomSalt and scope stay unset, so the salt comes from OpenSSL and the items keep their
    // plain keys unless the caller fills in a scope.
    Services services;
    services.store = &SecureVault::instance();
    services.owner = &DeviceOwnerCheck::instance();
    services.now = [] { return QDateTime::currentDateTimeUtc(); };
    // The arguments are taken by value because the coroutine outlives the call that starts it;
    // references could dangle across the co_await.
    services.derive = [](QString pin, QByteArray salt, int iterations) -> QCoro::Task<QByteArray> {
        // Long on purpose: off the interface thread, so the window keeps drawing meanwhile.
        QFuture<QByteArray> derived =
            QtConcurrent::run([pin, salt, iterations] { return derivePinKey(pin, salt, iterations); });
        const QByteArray key = co_await derived;
        co_return key;
    };
    services.publish = [](bool enabled) { QxPanelBridge::instance().publishAppLock(enabled); };
    return services;
}

QString AppLock::scoped(const QString& key) const
{
    // Read at each call rather than once, so the account in force must stay the same until a
    // running operation ends, or its later steps would use another account's items.
    if (!m_services.scope || !m_services.scope->account())
        return key;
    return key + u'@' + *m_services.scope->account();
}

const QStringList& AppLock::settingNames()
{
    // forgetScope deletes by this list: a setting stored under a name that is not in it would
    // outlive its account.
    static const QStringList names{u"pin_length"_s, kFailures, kBlockedUntil, u"delay"_s, u"hide_switcher"_s};
    return names;
}

QCoro::Task<void> AppLock::adoptLegacyFor(QString account)
{
    const QString suffix = u'@' + account;
    // The PIN hash alone decides whether the account has its own lock.
    const SecretRead own = co_await m_services.store->readChecked(kPinHashKey + suffix);
    // An account that has a lock of its own keeps it; one the keychain cannot answer for is
    // left alone too, rather than risk replacing its PIN.
    if (isFound(own) || isFailed(own))
        co_return;
    // Items are copied, not moved: the plain ones stay, and one that is missing or cannot be read
    // is skipped.
    for (const QString& key : {kEnabledKey, kPinHashKey, kPinSaltKey, kBiometricsKey}) {
        const SecretRead legacy = co_await m_services.store->readChecked(key);
        if (isFound(legacy))
            (void)co_await m_services.store->write(key + suffix, legacy.value);
    }
}

QCoro::Task<void> AppLock::forgetScope(QString account)
{
    const QString suffix = u'@' + account;
    QStringList keys{kEnabledKey, kPinHashKey, kPinSaltKey, kBiometricsKey};
    for (const QString& name : settingNames())
        keys << kSettingPrefix + name;
    for (const QString& key : keys)
        co_await m_services.store->remove(key + suffix);
}

QDateTime AppLock::now() const { return nowFrom(m_services.now).toUTC(); }

QCoro::Task<LockState> AppLock::state()
{
    const SecretRead flag = co_await m_services.store->readChecked(scoped(kEnabledKey));
    LockState state = LockState::unknown;
    if (isFailed(flag)) {
        state = LockState::unknown;
    } else if (!isFound(flag) || flag.value != u"1"_s) {
        // Any value other than "1" counts as off, just like a missing flag.
        state = LockState::off;
    } else {
        const SecretRead hash = co_await m_services.store->readChecked(scoped(kPinHashKey));
        // A flag without a hash is off, since no PIN could ever open such a lock; a hash that
        // could not be read is unknown, so a keychain failure does not pass for off.
        state = isFailed(hash) ? LockState::unknown : isFound(hash) ? LockState::on : LockState::off;
    }
    // The listener takes only a bool, so an unknown is withheld instead of being told as on or
    // off.
    if (m_services.publish && state != LockState::unknown)
        m_services.publish(state == LockState::on);
    co_return state;
}

QCoro::Task<bool> AppLock::hasPin()
{
    const SecretRead hash = co_await m_services.store->readChecked(scoped(kPinHashKey));
    // A failed read answers false too, so false does not prove that there is no PIN; state() tells
    // the two apart.
    co_return isFound(hash);
}

QCoro::Task<std::optional<QDateTime>> AppLock::blockedUntil()
{
    const SecretRead read = co_await m_services.store->readChecked(scoped(kSettingPrefix + kBlockedUntil));
    if (!isFound(read))
        co_return std::nullopt;
    bool ok = false;
    const qint64 ms = read.value.toLongLong(&ok);
    if (!ok)
        co_return std::nullopt;
    const QDateTime current = now();
    // An end equal to the current time is already over. The expired item is left in the store;
    // verifyPin removes it at the next right PIN.
    if (ms <= current.toMSecsSinceEpoch())
        co_return std::nullopt;
    // A clock set back must not hold the user off for longer than the longest wait.
    const QDateTime until = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    const QDateTime latest = current.addSecs(kLongestWait.count());
    co_return std::min(until, latest);
}

QCoro::Task<PinAttempt> AppLock::verifyPin(QString typed)
{
    PinAttempt attempt;
    const SecretRead blocked = co_await m_services.store->readChecked(scoped(kSettingPrefix + kBlockedUntil));
    const SecretRead failures = co_await m_services.store->readChecked(scoped(kSettingPrefix + kFailures));
    // Both items are read before the PIN is looked at: if either read fails, the outcome keeps its
    // default, storeFailed, and no guess is tried.
    if (isFailed(blocked) || isFailed(failures))
        co_return attempt; // storeFailed
    // A stored text that is not a number counts as 0, and a negative one is raised to 0.
    attempt.failures = isFound(failures) ? std::max(0, failures.value.toInt()) : 0;
    // Once the wait is over the check goes on, but the count stands: after five failures and their
    // 30 s, the next wrong PIN is the sixth and brings 60 s.
    if (isFound(blocked)) {
        const std::optional<QDateTime> until = co_await blockedUntil();
        if (until) {
            attempt.outcome = PinAttempt::Outcome::blocked;
            attempt.blockedUntil = until;
            co_return attempt;
        }
    }
    const std::optional<bool> matches = co_await matchesPin(typed);
    if (!matches)
        co_return attempt;
    const bool right = *matches;
    if (!right) {
        // The result comes from countFailure's own attempt, whose count already includes this
        // failure.
        PinAttempt counted = co_await countFailure(attempt.failures + 1);
        co_return counted;
    }
    // Only a right PIN clears the count here, so waiting alone never resets it.
    co_await m_services.store->remove(scoped(kSettingPrefix + kFailures));
    co_await m_services.store->remove(scoped(kSettingPrefix + kBlockedUntil));
    attempt.outcome = PinAttempt::Outcome::right;
    attempt.failures = 0;
    co_return attempt;
}

QCoro::Task<std::optional<bool>> AppLock::matchesPin(QString typed)
{
    const SecretRead salt = co_await m_services.store->readChecked(scoped(kPinSaltKey));
    const SecretRead hash = co_await m_services.store->readChecked(scoped(kPinHashKey));
    if (isFailed(salt) || isFailed(hash))
        co_return std::nullopt;
    // A refused text does not return early: like a missing item or an unreadable stored form, it
    // leaves `right` false, and verifyPin counts it as a wrong PIN. Only a failed read gives none.
    const std::optional<QString> pin = acceptablePin(typed);
    const std::optional<StoredKey> stored = isFound(hash) ? parseStored(hash.value) : std::nullopt;
    bool right = false;
    if (pin && stored && isFound(salt)) {
        const QByteArray saltBytes = QByteArray::fromBase64(salt.value.toLatin1());
        QByteArray key;
        // The rounds come from the stored form, not from m_services.iterations, so a PIN set under
        // another count still matches after that setting changes.
        if (m_services.derive)
            key = co_await m_services.derive(*pin, saltBytes, stored->iterations);
        else
            key = derivePinKey(*pin, saltBytes, stored->iterations);
        // The sizes must be compared first, because CRYPTO_memcmp reads the same number of bytes
        // from both keys. It is used because its running time does not depend on where the bytes
        // differ.
        right = key.size() == stored->key.size() && !saltBytes.isEmpty()
                && CRYPTO_memcmp(key.constData(), stored->key.constData(), std::size_t(key.size())) == 0;
    }
    co_return right;
}

QCoro::Task<PinAttempt> AppLock::countFailure(int failures)
{
    PinAttempt attempt;
    attempt.failures = failures;
    // Not counted is not checked: a wrong PIN whose count cannot be kept gives no answer.
    const bool counted =
        co_await m_services.store->write(scoped(kSettingPrefix + kFailures), QString::number(failures));
    if (!counted)
        co_return attempt;
    const std::chrono::seconds wait = lockoutDelay(failures);
    // Up to four failures nothing is written and `blockedUntil` stays empty. At the fifth the item
    // holds the current time plus 30,000 ms, and the outcome is still wrong; it is the next check
    // that answers blocked.
    if (wait.count() > 0) {
        const QDateTime until = now().addSecs(wait.count());
        const bool kept = co_await m_services.store->write(scoped(kSettingPrefix + kBlockedUntil),
                                                           QString::number(until.toMSecsSinceEpoch()));
        if (!kept)
            co_return attempt;
        attempt.blockedUntil = until;
    }
    attempt.outcome = PinAttempt::Outcome::wrong;
    co_return attempt;
}

QCoro::Task<bool> AppLock::setPin(QString typed)
{
    const std::optional<QString> pin = acceptablePin(typed);
    if (!pin)
        co_return false;
    QByteArray salt;
    if (m_services.randomSalt) {
        salt = m_services.randomSalt();
    } else {
        salt = QByteArray(kSaltBytes, '\0');
        // RAND_bytes answers 1 only on success; going on otherwise would leave the salt all zeros.
        if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltBytes) != 1)
            co_return false;
    }
    QByteArray key;
    if (m_services.derive)
        key = co_await m_services.derive(*pin, salt, m_services.iterations);
    else
        key = derivePinKey(*pin, salt, m_services.iterations);
    // Stops a failed derivation before anything is written, as its stored form could never be
    // parsed back.
    if (key.isEmpty())
        co_return false;
    const bool saltKept = co_await m_services.store->write(scoped(kPinSaltKey), QString::fromLatin1(salt.toBase64()));
    if (!saltKept)
        co_return false;
    const bool hashKept = co_await m_services.store->write(scoped(kPinHashKey), storedForm(key, m_services.iterations));
    co_return hashKept;
}

QCoro::Task<bool> AppLock::setEnabled()
{
    // Does not look for a PIN, so setPin must have succeeded before; with the flag alone, state()
    // would answer off.
    const bool kept = co_await m_services.store->write(scoped(kEnabledKey), u"1"_s);
    if (kept && m_services.publish)
        m_services.publish(true);
    co_return kept;
}

QCoro::Task<bool> AppLock::disable()
{
    // Only the two settings that count wrong PINs go; the others, such as "delay", are kept for
    // the next time the lock is set up.
    const QStringList keys{kEnabledKey,
                           kBiometricsKey,
                           kPinHashKey,
                           kPinSaltKey,
                           kSettingPrefix + kFailures,
                           kSettingPrefix + kBlockedUntil};
    for (const QString& key : keys)
        co_await m_services.store->remove(scoped(key));
    // Removals say nothing of their outcome: only a definite "off" read back counts.
    const LockState after = co_await state();
    // An unknown gives false, although some items may be gone by then. When the answer is
    // definite, state() has already published it.
    co_return after == LockState::off;
}

QCoro::Task<bool> AppLock::biometricsEnabled()
{
    const SecretRead read = co_await m_services.store->readChecked(scoped(kBiometricsKey));
    // A failed read counts as not enabled.
    co_return isFound(read) && read.value == u"1"_s;
}

QCoro::Task<bool> AppLock::setBiometrics(bool on)
{
    // Off is written as "0" instead of removing the item, so that the store's answer can be
    // returned.
    const bool kept = co_await m_services.store->write(scoped(kBiometricsKey), on ? u"1"_s : u"0"_s);
    co_return kept;
}

QCoro::Task<bool> AppLock::biometricsAvailable()
{
    if (!m_services.owner)
        co_return false;
    const bool available = co_await m_services.owner->available();
    co_return available;
}

QCoro::Task<bool> AppLock::authenticateBiometric(QString reason)
{
    if (!m_services.owner)
        co_return false;
    // Asked again here, so callers need not call biometricsAvailable first. Neither result touches
    // the count of wrong PINs or a wait in force.
    const bool available = co_await m_services.owner->available();
    if (!available)
        co_return false;
    const bool done = co_await m_services.owner->authenticate(std::move(reason));
    co_return done;
}

QCoro::Task<std::optional<QString>> AppLock::readSetting(QString name)
{
    const SecretRead read = co_await m_services.store->readChecked(scoped(kSettingPrefix + name));
    // A missing setting and a failed read both give none, so callers cannot tell them apart.
    if (!isFound(read))
        co_return std::nullopt;
    co_return read.value;
}

QCoro::Task<bool> AppLock::writeSetting(QString name, std::optional<QString> value)
{
    if (!value) {
        co_await m_services.store->remove(scoped(kSettingPrefix + name));
        // remove() reports no outcome, so this only says that the removal was requested.
        co_return true;
    }
    const bool kept = co_await m_services.store->write(scoped(kSettingPrefix + name), *value);
    co_return kept;
}

} // namespace kv
