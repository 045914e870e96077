// The phone's lock screen as a model: every length of a PIN whose length is unknown is tried but
// never given up for free, the waits after wrong PINs survive a restart, and moving the wall
// clock neither ends a wait nor stretches it past what the count of wrong PINs earns.
#include <gtest/gtest.h>

#include "mobile/logic/mobile_lock.h"
#include "support/memory_secret_store.h"
#include "support/run_task.h"
#include "support/wait.h"
#include "util/async.h"

using namespace Qt::StringLiterals;
using namespace kv;
using namespace std::chrono_literals;

namespace {

class MobileLockTest : public ::testing::Test {
protected:
    AppLock lock()
    {
        AppLock::Services services;
        services.store = &store;
        services.iterations = 2;
        services.scope = &scope;
        services.now = [this] { return wall; };
        return AppLock(services);
    }
    // A model over the stored lock, opened as the screen opens it.
    std::unique_ptr<MobileLockModel> opened()
    {
        auto model = std::make_unique<MobileLockModel>(MobileLockModel::Services{
            .lock = lock(), .wallNow = [this] { return wall; }, .monotonic = [this] { return mono; }});
        QObject::connect(model.get(), &MobileLockModel::unlocked, [this] { ++unlocks; });
        kvtest::run(model->open());
        return model;
    }
    void withPin(const QString& pin, std::optional<int> storedLength)
    {
        AppLock l = lock();
        ASSERT_TRUE(*kvtest::run(l.setPin(pin)).value);
        ASSERT_TRUE(*kvtest::run(l.setEnabled()).value);
        if (storedLength)
            (void)kvtest::run(l.writeSetting(MobileLockModel::kPinLengthSetting, QString::number(*storedLength)));
    }
    void type(MobileLockModel& model, const QString& digits)
    {
        for (const QChar d : digits)
            kvtest::run(model.typeDigit(d));
    }
    QString setting(const QString& name) { return store.items.value(AppLock::kSettingPrefix + name + u"@7"_s); }

    kvtest::MemorySecretStore store;
    AppLockScope scope;
    QDateTime wall = QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);
    std::chrono::milliseconds mono{1'000'000};
    int unlocks = 0;

    void SetUp() override { scope.set(u"7"_s); }
};

TEST(MobileLockPenalty, WaitsGrowFromTheFifthWrongPinUpToAnHour)
{
    const std::pair<int, int> table[] = {{0, 0},   {1, 0},   {4, 0},    {5, 30},    {6, 60},    {7, 120},
                                         {8, 240}, {9, 480}, {10, 960}, {11, 1920}, {12, 3600}, {40, 3600}};
    for (const auto& [failures, seconds] : table)
        EXPECT_EQ(mobileLockPenalty(failures).count(), seconds) << failures;
}

TEST_F(MobileLockTest, APinOfUnknownLengthIsTriedAtEveryLengthAndGivingUpATriedEntryCounts)
{
    withPin(u"246813"_s, std::nullopt);
    auto model = opened();
    EXPECT_EQ(model->pinLength(), 8);
    type(*model, u"2468"_s);
    EXPECT_EQ(model->failures(), 0) << "a shorter entry is tried, not counted";
    EXPECT_FALSE(model->error());
    type(*model, u"13"_s);
    EXPECT_EQ(unlocks, 1) << "unlocked on the sixth digit";

    // Probing: a wrong four-digit entry, then the delete key, again and again.
    struct Case {
        const char* name;
        QString digits;
        int deletes;
        int failures;
        QString left;
    } cases[] = {
        {"three digits are never tried", u"111"_s, 1, 0, u"11"_s},
        {"a tried four-digit entry given up", u"1111"_s, 1, 1, u""_s},
        {"a tried five-digit entry given up", u"11111"_s, 1, 2, u""_s},
    };
    auto probed = opened();
    for (const Case& c : cases) {
        type(*probed, c.digits);
        for (int i = 0; i < c.deletes; ++i)
            kvtest::run(probed->deleteDigit());
        EXPECT_EQ(probed->failures(), c.failures) << c.name;
        EXPECT_EQ(probed->entered(), c.left) << c.name;
        EXPECT_EQ(probed->error(), c.failures > 0 && c.left.isEmpty()) << c.name;
        while (!probed->entered().isEmpty())
            kvtest::run(probed->deleteDigit());
    }
    EXPECT_EQ(setting(AppLock::kFailures), u"2"_s) << "the count is stored";
}

TEST_F(MobileLockTest, AStoredLengthCountsTheFullEntryAndTheDeleteKeyOnlyRemovesADigit)
{
    withPin(u"2468"_s, 4);
    auto model = opened();
    EXPECT_EQ(model->pinLength(), 4);
    type(*model, u"1111"_s);
    EXPECT_EQ(model->failures(), 1);
    EXPECT_TRUE(model->error());
    EXPECT_TRUE(model->entered().isEmpty());
    type(*model, u"12"_s);
    kvtest::run(model->deleteDigit());
    EXPECT_EQ(model->entered(), u"1"_s);
    EXPECT_EQ(model->failures(), 1);
}

TEST_F(MobileLockTest, TheFifthWrongPinBlocksOnTheMonotonicClockAndARestartKeepsTheWait)
{
    withPin(u"2468"_s, 4);
    auto model = opened();
    for (int i = 0; i < 4; ++i)
        type(*model, u"1111"_s);
    EXPECT_FALSE(model->blocked()) << "four wrong PINs block nothing";
    type(*model, u"1111"_s);
    ASSERT_TRUE(model->blocked());
    EXPECT_EQ(model->secondsLeft(), 31);
    type(*model, u"2468"_s);
    EXPECT_EQ(unlocks, 0) << "digits do nothing while blocked";

    // The wall clock moved an hour forward does not end the wait; ten seconds of real time do count.
    wall = wall.addSecs(3600);
    mono += 10s;
    model->tick();
    EXPECT_TRUE(model->blocked());
    EXPECT_EQ(model->secondsLeft(), 21);

    // A restart reads the stored end against the wall clock, cut to what five wrong PINs earn.
    struct Case {
        const char* name;
        qint64 storedEndFromNowMs;
        int secondsLeft;
    } cases[] = {
        {"restart mid wait", 12'000, 13},
        {"clock set back: an end far off", 5 * 3600 * 1000, 31},
        {"wait over", -1, 0},
    };
    for (const Case& c : cases) {
        store.items.insert(AppLock::kSettingPrefix + AppLock::kBlockedUntil + u"@7"_s,
                           QString::number(wall.toMSecsSinceEpoch() + c.storedEndFromNowMs));
        auto restarted = opened();
        EXPECT_EQ(restarted->failures(), 5) << c.name;
        EXPECT_EQ(restarted->secondsLeft(), c.secondsLeft) << c.name;
    }

    mono += 31s;
    model->tick();
    EXPECT_FALSE(model->blocked());
    type(*model, u"2468"_s);
    EXPECT_EQ(unlocks, 1) << "the keypad works again once the time has passed";
    EXPECT_FALSE(store.items.contains(AppLock::kSettingPrefix + AppLock::kFailures + u"@7"_s));
    EXPECT_FALSE(store.items.contains(AppLock::kSettingPrefix + AppLock::kBlockedUntil + u"@7"_s));
}

TEST_F(MobileLockTest, TheTwelfthWrongPinAndEveryLaterOneWaitAnHour)
{
    withPin(u"2468"_s, 4);
    store.items.insert(AppLock::kSettingPrefix + AppLock::kFailures + u"@7"_s, u"11"_s);
    auto model = opened();
    type(*model, u"1111"_s);
    EXPECT_EQ(model->failures(), 12);
    EXPECT_EQ(model->secondsLeft(), 3601);
    EXPECT_EQ(setting(AppLock::kBlockedUntil), QString::number(wall.toMSecsSinceEpoch() + 3600 * 1000));
}

} // namespace

// A second relock replaces the lock screen while the keychain is still answering the first:
// the model goes mid-step, and what it had started ends without touching it or the keychain.
TEST_F(MobileLockTest, AModelThatGoesWhileTheKeychainAnswersIsLeftAlone)
{
    struct Case {
        const char* name;
        const char* typed; // before the model goes, after it has opened; none: it goes while opening
    } cases[] = {{"opening", nullptr}, {"checking the right PIN", "2468"}, {"counting a wrong PIN", "1111"}};
    for (const Case& c : cases) {
        store.items.clear();
        withPin(u"2468"_s, 4);
        const QMap<QString, QString> before = store.items;
        auto model = std::make_unique<MobileLockModel>(MobileLockModel::Services{
            .lock = lock(), .wallNow = [this] { return wall; }, .monotonic = [this] { return mono; }});
        if (c.typed) {
            kvtest::run(model->open());
            const QString digits = QString::fromLatin1(c.typed);
            for (qsizetype i = 0; i + 1 < digits.size(); ++i)
                kvtest::run(model->typeDigit(digits.at(i)));
            launch(model->typeDigit(digits.back()), u"last digit"_s);
        } else {
            launch(model->open(), u"lock screen"_s);
        }
        model.reset();
        // The store answers on later turns, one step at a time: more turns than any step takes.
        for (int turn = 0; turn < 40; ++turn)
            kvtest::drainEvents();
        EXPECT_EQ(store.items, before) << c.name << ": a model gone wrote nothing of its own";
    }
}
