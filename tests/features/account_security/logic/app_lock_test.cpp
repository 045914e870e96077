// The app lock over a keychain: which stored items make a lock, a keychain that fails is never
// "off", the PIN's form, its derivation against a vector made outside this code, and the
// lock-out after wrong PINs as a restart and the clock see it.
#include <gtest/gtest.h>

#include "features/account_security/logic/app_lock.h"
#include "support/memory_secret_store.h"
#include "support/run_task.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// A store whose reads of chosen keys fail (no answer) while the others answer.
class PartlyFailingStore : public kvtest::MemorySecretStore {
public:
    // The base class always does the read, and only afterwards is the answer for a key in failing
    // replaced by a default SecretRead. The lock can then tell "the keychain did not answer" from
    // "the item is not there", which the base reports for an absent key.
    QCoro::Task<SecretRead> readChecked(QString key) override
    {
        // Settled before the co_await, so a test that changes failing while the read is suspended
        // does not change the outcome of that read.
        const bool fails = failing.contains(key);
        SecretRead read = co_await kvtest::MemorySecretStore::readChecked(key);
        if (fails)
            read = SecretRead{};
        co_return read;
    }
    // Holds whole keychain keys, with the setting prefix where there is one. It acts on
    // readChecked alone; refused writes are asked for with failWrites.
    QSet<QString> failing;
};

// 16 bytes 0..15, and "2468" derived from them with 600,000 rounds (Python's hashlib.pbkdf2_hmac).
const QString kSalt = u"AAECAwQFBgcICQoLDA0ODw=="_s;
const QString kVector = u"ac310cc8527c6c3a4e20d2a2246ebd77d59766dae1c5fe843d65ecf6a7e20c65"_s;

// The locks of these tests work on the fixture's own store and clock. A second make() in one test
// is therefore a restart over the same keychain, and assigning now moves the time for locks that
// already exist.
class AppLockTest : public ::testing::Test {
protected:
    // Two rounds keep each derivation quick. The count goes into every item this lock writes, so a
    // test that compares stored text must expect 2 there and not the real number.
    AppLock make(int iterations = 2)
    {
        AppLock::Services services;
        services.store = &store;
        // Reads the member at each call instead of copying the time once; the lock-out test
        // depends on this when it moves the clock between two checks.
        services.now = [this] { return now; };
        services.iterations = iterations;
        services.publish = [this](bool on) { published.push_back(on); };
        return AppLock(services);
    }
    PinAttempt check(AppLock& lock, const QString& pin) { return *kvtest::run(lock.verifyPin(pin)).value; }
    // ASSERT_TRUE returns from the function it stands in, so this helper has to be void, and a
    // failure here ends the helper but not the test that called it.
    void withPin(AppLock& lock, const QString& pin)
    {
        // The PIN goes in before the flag: a flag without a hash reads as off, so the other order
        // would pass through a state that is no lock.
        ASSERT_TRUE(*kvtest::run(lock.setPin(pin)).value);
        ASSERT_TRUE(*kvtest::run(lock.setEnabled()).value);
    }

    PartlyFailingStore store;
    // A fixed moment in UTC, so expected ends of a wait are exact sums such as now plus 30
    // seconds, whatever the machine's clock or zone.
    QDateTime now = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    std::vector<bool> published;
};

TEST_F(AppLockTest, StoredItemsMakeALockOnlyTogetherAndAFailingKeychainIsUnknown)
{
    struct Case {
        const char* name;
        QMap<QString, QString> items;
        QSet<QString> failing;
        LockState expected;
    };
    // Well formed, but made from filler bytes and not from a PIN. That is enough here because
    // state() is asked and no PIN is checked.
    const QString hash = AppLock::storedForm(QByteArray(32, 'x'), 2);
    // The lock is on only when the flag is exactly "1" and a hash is present. The salt plays no
    // part: "flag and hash" has none and is still on, and its absence shows only when a PIN is
    // checked. In the last two cases the item that cannot be read decides the matter, so the
    // answer must be unknown and never off.
    const std::vector<Case> cases = {
        {"nothing", {}, {}, LockState::off},
        {"flag without hash", {{AppLock::kEnabledKey, u"1"_s}}, {}, LockState::off},
        {"hash without flag", {{AppLock::kPinHashKey, hash}, {AppLock::kPinSaltKey, kSalt}}, {}, LockState::off},
        {"flag other than 1", {{AppLock::kEnabledKey, u"true"_s}, {AppLock::kPinHashKey, hash}}, {}, LockState::off},
        {"flag and hash", {{AppLock::kEnabledKey, u"1"_s}, {AppLock::kPinHashKey, hash}}, {}, LockState::on},
        {"flag fails", {{AppLock::kPinHashKey, hash}}, {AppLock::kEnabledKey}, LockState::unknown},
        {"hash fails", {{AppLock::kEnabledKey, u"1"_s}}, {AppLock::kPinHashKey}, LockState::unknown},
    };
    // Items and failing keys are replaced as a whole and the lock is made anew, so nothing from
    // one case reaches the next. Only published grows across the cases.
    for (const Case& c : cases) {
        store.items = c.items;
        store.failing = c.failing;
        AppLock lock = make();
        EXPECT_EQ(*kvtest::run(lock.state()).value, c.expected) << c.name;
    }
    // Seven cases leave five entries in table order: four times off, once on, and nothing for the
    // two unknown states. A new case with a known state needs its entry here too.
    EXPECT_EQ(published, (std::vector<bool>{false, false, false, false, true})) << "an unknown state is not published";
}

TEST_F(AppLockTest, PinRuleTakesFourToEightDigitsWithoutTheBlanks)
{
    // The pairs 123 and 1234, then 12345678 and 123456789, stand on both sides of the limits.
    // Blanks around the PIN are cut from the result, so " 1234 " gives "1234". The Arabic-Indic
    // digits are refused although Unicode counts them as digits, so a check built on
    // QChar::isDigit would fail here.
    const std::vector<std::pair<QString, std::optional<QString>>> cases = {
        {u"123"_s, std::nullopt},       {u"1234"_s, u"1234"_s},    {u"12345678"_s, u"12345678"_s},
        {u"123456789"_s, std::nullopt}, {u"12a4"_s, std::nullopt}, {u" 1234 "_s, u"1234"_s},
        {u"abcd"_s, std::nullopt},      {u"١٢٣٤"_s, std::nullopt}, {u""_s, std::nullopt},
    };
    for (const auto& [typed, expected] : cases)
        EXPECT_EQ(acceptablePin(typed), expected) << typed.toStdString();
}

TEST_F(AppLockTest, DerivationMatchesAVectorMadeElsewhereAndIsWhatIsStored)
{
    // The salt is kept as base64 text but the derivation takes the decoded bytes; feeding it the
    // text itself would give another key.
    const QByteArray key = derivePinKey(u"2468"_s, QByteArray::fromBase64(kSalt.toLatin1()), AppLock::kIterations);
    EXPECT_EQ(QString::fromLatin1(key.toHex()), kVector);

    // The item written in the real rounds checks the same PIN, whoever wrote it.
    store.items = {{AppLock::kEnabledKey, u"1"_s},
                   {AppLock::kPinSaltKey, kSalt},
                   {AppLock::kPinHashKey, u"pbkdf2_sha256$600000$"_s + kVector}};
    // This lock is set to two rounds, yet it must accept an item written with 600,000. The rounds
    // for a check come from the stored item, so changing the setting does not shut out PINs stored
    // earlier.
    AppLock lock = make();
    EXPECT_EQ(check(lock, u"2468"_s).outcome, PinAttempt::Outcome::right);
    EXPECT_EQ(check(lock, u"2469"_s).outcome, PinAttempt::Outcome::wrong);
}

TEST_F(AppLockTest, EachPinGetsItsOwnSaltAndOnlyItsStoredFormMatches)
{
    AppLock lock = make();
    withPin(lock, u"1234"_s);
    const QString firstSalt = store.items.value(AppLock::kPinSaltKey);
    const QString firstHash = store.items.value(AppLock::kPinHashKey);
    EXPECT_EQ(QByteArray::fromBase64(firstSalt.toLatin1()).size(), 16);
    EXPECT_TRUE(firstHash.startsWith(u"pbkdf2_sha256$2$"_s)) << "the rounds are part of the item";
    // The same PIN again, with the same rounds: only a fresh salt can make the second hash differ
    // from the first.
    withPin(lock, u"1234"_s);
    EXPECT_NE(store.items.value(AppLock::kPinSaltKey), firstSalt);
    EXPECT_NE(store.items.value(AppLock::kPinHashKey), firstHash);

    EXPECT_EQ(check(lock, u" 1234 "_s).outcome, PinAttempt::Outcome::right) << "typed with blanks";

    // Forms that are not ours never open: upper-case hex, a plain digest, a missing salt.
    const QString stored = store.items.value(AppLock::kPinHashKey);
    // The first form changes nothing but the case of the hex after the last "$", so the comparison
    // has to be exact. The second drops the algorithm and the rounds and keeps the bare digest.
    const std::vector<std::pair<const char*, QString>> foreign = {
        {"upper case", stored.left(stored.lastIndexOf(u'$') + 1) + stored.mid(stored.lastIndexOf(u'$') + 1).toUpper()},
        {"plain digest", stored.mid(stored.lastIndexOf(u'$') + 1)},
    };
    // The salt in the store is still the right one, so the form of the hash alone causes the
    // refusal. The loop and the salt check below make three wrong answers; from the sixth on, the
    // answer would be blocked and not wrong.
    for (const auto& [name, text] : foreign) {
        store.items.insert(AppLock::kPinHashKey, text);
        EXPECT_EQ(check(lock, u"1234"_s).outcome, PinAttempt::Outcome::wrong) << name;
    }
    // The good hash goes back first, so that the missing salt is the only thing wrong in the last
    // check.
    store.items.insert(AppLock::kPinHashKey, stored);
    store.items.remove(AppLock::kPinSaltKey);
    EXPECT_EQ(check(lock, u"1234"_s).outcome, PinAttempt::Outcome::wrong) << "hash without salt";
}

// Traced on the clock: the fifth wrong PIN at 09:00:00 blocks until 09:00:30, a try at 09:00:29 is
// turned away, the sixth wrong PIN at 09:00:30 blocks until 09:01:30, and the right PIN at that
// moment opens.
TEST_F(AppLockTest, WrongPinsWaitFromTheFifthDoublingAndARightPinClearsTheCount)
{
    AppLock lock = make();
    withPin(lock, u"1234"_s);
    for (int n = 1; n <= 4; ++n) {
        const PinAttempt wrong = check(lock, u"0000"_s);
        EXPECT_EQ(wrong.outcome, PinAttempt::Outcome::wrong) << n;
        EXPECT_FALSE(wrong.blockedUntil) << n;
    }
    // The fifth PIN is still checked and answered as wrong; the wait it starts applies to the
    // tries after it.
    const PinAttempt fifth = check(lock, u"0000"_s);
    EXPECT_EQ(fifth.outcome, PinAttempt::Outcome::wrong);
    EXPECT_EQ(fifth.blockedUntil, now.addSecs(30));

    // A restart: a new lock over the same keychain still waits, even for the right PIN.
    AppLock restarted = make();
    now = now.addSecs(29);
    // A blocked try is not counted. If it were, the next wrong PIN would be the seventh and wait
    // 120 seconds, not the 60 expected below.
    const PinAttempt early = check(restarted, u"1234"_s);
    EXPECT_EQ(early.outcome, PinAttempt::Outcome::blocked);
    EXPECT_EQ(early.blockedUntil, now.addSecs(1));

    // Exactly at the end of the wait, which no longer belongs to it: the next try is checked
    // again.
    now = now.addSecs(1);
    const PinAttempt sixth = check(restarted, u"0000"_s);
    EXPECT_EQ(sixth.outcome, PinAttempt::Outcome::wrong);
    EXPECT_EQ(sixth.blockedUntil, now.addSecs(60));

    now = now.addSecs(60);
    EXPECT_EQ(check(restarted, u"1234"_s).outcome, PinAttempt::Outcome::right);
    // Success removes both items instead of writing zeros, so the keychain then looks as it did
    // before the first wrong PIN.
    EXPECT_FALSE(store.items.contains(AppLock::kSettingPrefix + AppLock::kFailures));
    EXPECT_FALSE(store.items.contains(AppLock::kSettingPrefix + AppLock::kBlockedUntil));
    EXPECT_FALSE(check(restarted, u"0000"_s).blockedUntil) << "counting starts again";
}

TEST_F(AppLockTest, LockoutDelays)
{
    // From the fifth failure the delay is 30 seconds doubled for each further one: the eleventh
    // gives 30 times 64, or 1920. The twelfth would give 3840 and is cut to 3600. The case of 400
    // failures makes sure that the doubling cannot overflow before the cut.
    const std::vector<std::pair<int, int>> cases = {{0, 0},   {4, 0},     {5, 30},    {6, 60},
                                                    {7, 120}, {11, 1920}, {12, 3600}, {400, 3600}};
    for (const auto& [failures, seconds] : cases)
        EXPECT_EQ(lockoutDelay(failures).count(), seconds) << failures;
}

TEST_F(AppLockTest, ABlockSetFarAheadByAClockSetBackLastsAtMostAnHour)
{
    AppLock lock = make();
    withPin(lock, u"1234"_s);
    // The end of a block is stored as decimal text in milliseconds since the epoch. One that lies
    // 300 days ahead is what remains when the clock has been set back since.
    store.items.insert(AppLock::kSettingPrefix + AppLock::kBlockedUntil,
                       QString::number(now.addDays(300).toMSecsSinceEpoch()));
    // The cut is measured from the present moment, so the user waits an hour at most and not the
    // 300 days that are stored.
    EXPECT_EQ(*kvtest::run(lock.blockedUntil()).value, now.addSecs(3600));
}

TEST_F(AppLockTest, AFailingKeychainIsNoWrongPin)
{
    AppLock lock = make();
    withPin(lock, u"1234"_s);
    // A check depends on each of these items, so they fail one at a time. Even the right PIN must
    // not open while one cannot be read: an unreadable block or count could be hiding a wait.
    const QStringList keys{AppLock::kPinHashKey, AppLock::kPinSaltKey, AppLock::kSettingPrefix + AppLock::kFailures,
                           AppLock::kSettingPrefix + AppLock::kBlockedUntil};
    for (const QString& key : keys) {
        store.failing = {key};
        EXPECT_EQ(check(lock, u"1234"_s).outcome, PinAttempt::Outcome::storeFailed) << key.toStdString();
        // Would be counted as a wrong PIN if the failure were overlooked; the look at the count
        // item after the loop catches that.
        EXPECT_EQ(check(lock, u"0000"_s).outcome, PinAttempt::Outcome::storeFailed) << key.toStdString();
    }
    store.failing.clear();
    EXPECT_FALSE(store.items.contains(AppLock::kSettingPrefix + AppLock::kFailures)) << "nothing was counted";

    // A wrong PIN whose count the keychain refuses to keep is not answered either.
    store.failWrites = true;
    // All reads work again here and only the write of the count fails. Answering "wrong" would
    // allow any number of guesses that never reach the fifth.
    EXPECT_EQ(check(lock, u"0000"_s).outcome, PinAttempt::Outcome::storeFailed);
}

TEST_F(AppLockTest, WritesReportARefusingKeychainAndDisableKeepsTheNamedSettings)
{
    AppLock lock = make();
    store.failWrites = true;
    EXPECT_FALSE(*kvtest::run(lock.setPin(u"1234"_s)).value);
    EXPECT_FALSE(*kvtest::run(lock.setEnabled()).value);
    EXPECT_FALSE(*kvtest::run(lock.setBiometrics(true)).value);
    store.failWrites = false;
    // Writes are allowed again, so the refusal can only come from the PIN's form.
    EXPECT_FALSE(*kvtest::run(lock.setPin(u"12a4"_s)).value) << "a PIN of the wrong form is never stored";
    EXPECT_TRUE(store.items.isEmpty());

    withPin(lock, u"1234"_s);
    ASSERT_TRUE(*kvtest::run(lock.setBiometrics(true)).value);
    ASSERT_TRUE(*kvtest::run(lock.writeSetting(u"delay"_s, u"30"_s)).value);
    EXPECT_TRUE(*kvtest::run(lock.biometricsEnabled()).value);
    // Switching the lock on may have published already; clearing leaves just what disable()
    // reports.
    published.clear();
    EXPECT_TRUE(*kvtest::run(lock.disable()).value);
    // The comparison takes in the whole store: the flag, hash, salt and biometrics items must all
    // be gone, and the setting is all that stays.
    EXPECT_EQ(store.items.keys(), QStringList{AppLock::kSettingPrefix + u"delay"_s});
    EXPECT_EQ(published, std::vector<bool>{false});

    // A keychain that does not answer after the removals is no success.
    withPin(lock, u"1234"_s);
    // Only the reading of the flag fails, not its removal, so disable() must read again afterwards
    // and report failure when it cannot confirm that the lock is off.
    store.failing = {AppLock::kEnabledKey};
    EXPECT_FALSE(*kvtest::run(lock.disable()).value);
}

TEST_F(AppLockTest, WithoutAnOwnerCheckNoOneIsAskedAndNothingIsAvailable)
{
    // make() sets no owner check in the services. Both calls must then answer false at once, not
    // wait for a prompt that nobody shows.
    AppLock lock = make();
    EXPECT_FALSE(*kvtest::run(lock.biometricsAvailable()).value);
    EXPECT_FALSE(*kvtest::run(lock.authenticateBiometric(u"why"_s)).value);
}

} // namespace

// One computer, several accounts: each account's lock is kept under its own keys, the first
// account takes over the lock set up before accounts, and forgetting an account leaves no item.
class AppLockScopeTest : public ::testing::Test {
protected:
    // The scope is passed by pointer, so scope.set() changes the account for a lock that already
    // exists. No publish callback is given, so setEnabled() has to work without one.
    AppLock make()
    {
        AppLock::Services services;
        services.store = &store;
        services.now = [] { return QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC); };
        services.iterations = 2;
        services.scope = &scope;
        return AppLock(services);
    }
    kvtest::MemorySecretStore store;
    AppLockScope scope;
};

TEST_F(AppLockScopeTest, EachAccountKeepsItsOwnLockUnderItsKeys)
{
    AppLock lock = make();
    scope.set(u"7"_s);
    ASSERT_TRUE(*kvtest::run(lock.setPin(u"2468"_s)).value);
    ASSERT_TRUE(*kvtest::run(lock.setEnabled()).value);
    (void)kvtest::run(lock.writeSetting(u"delay"_s, u"0"_s));
    // The account goes at the end of the whole key, after "@". For a setting that means prefix,
    // name, then account, as in "delay@7" after the prefix.
    EXPECT_TRUE(store.items.contains(AppLock::kPinHashKey + u"@7"_s));
    EXPECT_EQ(store.items.value(AppLock::kSettingPrefix + u"delay@7"_s), u"0"_s);
    EXPECT_FALSE(store.items.contains(AppLock::kPinHashKey));
    EXPECT_EQ(*kvtest::run(lock.state()).value, LockState::on);
    scope.set(u"8"_s);
    EXPECT_EQ(*kvtest::run(lock.state()).value, LockState::off) << "another account has no lock yet";
    // No account means the plain keys without a suffix, which the lock of account 7 must not have
    // touched.
    scope.set(std::nullopt);
    EXPECT_EQ(*kvtest::run(lock.state()).value, LockState::off) << "nor has the computer without an account";
}

TEST_F(AppLockScopeTest, TheFirstAccountTakesOverTheUnscopedItemsUnlessItHasAPin)
{
    struct Case {
        const char* name;
        bool ownPin;
        bool copied;
    } cases[] = {{"no PIN of its own", false, true}, {"a PIN of its own", true, false}};
    for (const Case& c : cases) {
        store.items = {{AppLock::kEnabledKey, u"1"_s},
                       {AppLock::kPinHashKey, u"old-hash"_s},
                       {AppLock::kPinSaltKey, u"old-salt"_s},
                       {AppLock::kBiometricsKey, u"1"_s},
                       {AppLock::kSettingPrefix + u"delay"_s, u"0"_s}};
        // Only the hash is given to the account. The salt, flag and biometrics items under "@7"
        // can then exist only if they were copied, which would mix the old salt with the account's
        // own hash.
        if (c.ownPin)
            store.items.insert(AppLock::kPinHashKey + u"@7"_s, u"own-hash"_s);
        AppLock lock = make();
        // The account comes as an argument and the scope is not set first. The old values are no
        // valid stored forms, so the items have to be copied as they are, without being read as a
        // PIN.
        kvtest::run(lock.adoptLegacyFor(u"7"_s));
        EXPECT_EQ(store.items.value(AppLock::kPinHashKey + u"@7"_s), c.copied ? u"old-hash"_s : u"own-hash"_s)
            << c.name;
        EXPECT_EQ(store.items.contains(AppLock::kPinSaltKey + u"@7"_s), c.copied) << c.name;
        EXPECT_EQ(store.items.contains(AppLock::kBiometricsKey + u"@7"_s), c.copied) << c.name;
        EXPECT_EQ(store.items.contains(AppLock::kEnabledKey + u"@7"_s), c.copied) << c.name;
        EXPECT_TRUE(store.items.contains(AppLock::kPinHashKey)) << c.name << ": the unscoped items stay";
    }
}

TEST_F(AppLockScopeTest, ForgettingAnAccountDeletesItsItemsAndSettingsAlone)
{
    for (const QString& account : {u"7"_s, u"8"_s}) {
        for (const QString& key :
             {AppLock::kEnabledKey, AppLock::kPinHashKey, AppLock::kPinSaltKey, AppLock::kBiometricsKey})
            store.items.insert(key + u'@' + account, u"x"_s);
        // The names come from the lock's own list, so a setting added there is covered here
        // without a change to the test.
        for (const QString& name : AppLock::settingNames())
            store.items.insert(AppLock::kSettingPrefix + name + u'@' + account, u"1"_s);
    }
    // Both accounts get the same items, so half of the store is what one of them owns.
    const int perAccount = int(store.items.size()) / 2;
    AppLock lock = make();
    kvtest::run(lock.forgetScope(u"7"_s));
    EXPECT_EQ(int(store.items.size()), perAccount);
    // The count alone would also be right if the wrong account had been emptied; the suffix shows
    // whose items are left.
    for (auto it = store.items.cbegin(); it != store.items.cend(); ++it)
        EXPECT_TRUE(it.key().endsWith(u"@8"_s)) << it.key().toStdString();
}
