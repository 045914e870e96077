// The panel's lock on a fake uptime and a fake owner prompt that answers when the test says.
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "panel/services/panel_lock_service.h"
#include "panel/services/panel_settings_store.h"

using namespace Qt::StringLiterals;
using namespace kv::panel;

namespace {

class PanelLockTest : public ::testing::Test {
protected:
    PanelLockTest()
    {
        lock.setOnChange([this] { ++changes; });
    }
    // Answers the oldest open prompt. The callback is taken out of the list before it runs, so one
    // that opens another prompt does not change the list under its own feet.
    void answer(OwnerAnswer value)
    {
        ASSERT_FALSE(prompts.empty());
        auto done = std::move(prompts.front());
        prompts.erase(prompts.begin());
        done(value);
    }
    // The clock is set first because the lock reads it through its callback when the unlock
    // succeeds, and the idle time is counted from there.
    void unlockAt(double when)
    {
        now = when;
        lock.unlock(u"show the Kestravon panel"_s, {});
        answer(OwnerAnswer::passed);
    }

    QTemporaryDir folder;
    QSettings file{folder.filePath(u"panel.ini"_s), QSettings::IniFormat};
    PanelSettingsStore settings{file};
    double now = 0;
    std::vector<std::function<void(OwnerAnswer)>> prompts;
    int changes = 0;
    // Comes last because its callbacks use `now` and `prompts`. The prompt just stores the
    // callback, so the owner's answer arrives when a test calls `answer`, not inside `unlock`.
    PanelLockService lock{
        settings, [this] { return now; },
        [this](const QString&, std::function<void(OwnerAnswer)> done) { prompts.push_back(std::move(done)); }};
};

TEST_F(PanelLockTest, ProtectionFollowsThePanelsOwnSettingElseTheAppLock)
{
    struct Case {
        std::optional<bool> protect;
        bool appLock;
        bool locked;
    };
    // The panel's own setting wins whenever there is one: false leaves it open under an active app
    // lock, and true locks it without one. With no setting of its own, it does as the app lock
    // does.
    const Case cases[] = {
        {std::nullopt, false, false}, {std::nullopt, true, true}, {false, true, false}, {true, false, true}};
    for (const Case& c : cases) {
        // Without this, the case with no setting could see the value of a case before it.
        settings.remove(u"protect"_s);
        if (c.protect)
            settings.setFlag(u"qx.panel.protect"_s, *c.protect);
        settings.setFlag(u"qx.panel.appLock"_s, c.appLock);
        EXPECT_EQ(lock.isLocked(), c.locked) << c.protect.value_or(-1) << c.appLock;
    }
    EXPECT_FALSE(lock.unlocked());
}

TEST_F(PanelLockTest, LocksOnceIdleForMoreThanNineHundredSeconds)
{
    settings.setFlag(u"qx.panel.protect"_s, true);
    unlockAt(1000);
    // Exactly 900 seconds after the unlock at 1000, which is still within the limit; half a second
    // more is over it.
    now = 1900;
    EXPECT_FALSE(lock.isLocked());
    now = 1900.5;
    EXPECT_TRUE(lock.isLocked());
    lock.touch();
    EXPECT_FALSE(lock.isLocked()) << "activity while unlocked moves the start of the idle time";
}

TEST_F(PanelLockTest, TwoClicksAskTheOwnerOnce)
{
    settings.setFlag(u"qx.panel.protect"_s, true);
    int answers = 0;
    lock.unlock(u"r"_s, [&](bool) { ++answers; });
    EXPECT_TRUE(lock.prompting());
    // The second click is dropped while the prompt is open, and its callback is not kept for
    // later. One answer therefore runs one callback.
    lock.unlock(u"r"_s, [&](bool) { ++answers; });
    ASSERT_EQ(prompts.size(), 1u);
    answer(OwnerAnswer::passed);
    EXPECT_EQ(answers, 1);
    EXPECT_FALSE(lock.prompting());
    EXPECT_FALSE(lock.isLocked());
    EXPECT_EQ(changes, 1);
}

TEST_F(PanelLockTest, ARelockWhileUnlockedRunsOnChangeOnceAndNotAgainWhileLocked)
{
    settings.setFlag(u"qx.panel.protect"_s, true);
    unlockAt(10);
    // Unlocking has already reported a change, so the count restarts here to cover the relocks
    // alone.
    changes = 0;
    lock.relock();
    lock.relock();
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(lock.isLocked());
}

TEST_F(PanelLockTest, SwitchingOnAsksNobodySwitchingOffNeedsTheOwner)
{
    bool done = false;
    lock.setEnabled(true, u"r"_s, [&] { done = true; });
    // The completion runs before `setEnabled` returns, as there is no owner to wait for.
    EXPECT_TRUE(done);
    EXPECT_TRUE(prompts.empty());
    EXPECT_EQ(settings.protection(), std::optional<bool>(true));
    EXPECT_FALSE(lock.isLocked()) << "whoever switched it on keeps the panel";

    struct Case {
        OwnerAnswer answer;
        std::optional<bool> protect;
    };
    // The order matters: protection is on at the start, the first two answers leave it on for the
    // next round, and the one that switches it off comes last.
    for (const Case c :
         {Case{OwnerAnswer::refused, true}, Case{OwnerAnswer::unavailable, true}, Case{OwnerAnswer::passed, false}}) {
        done = false;
        lock.setEnabled(false, u"r"_s, [&] { done = true; });
        answer(c.answer);
        // The completion runs whatever the owner answered, so it says that the request is
        // finished, not that it was granted. The setting tells which.
        EXPECT_TRUE(done);
        EXPECT_EQ(settings.protection(), c.protect);
    }
}

TEST_F(PanelLockTest, AnOwnerWhoCannotBeAskedLeavesThePanelLocked)
{
    settings.setFlag(u"qx.panel.appLock"_s, true);
    // Starts empty, so a callback that never ran is told apart from one that reported false.
    std::optional<bool> result;
    lock.unlock(u"r"_s, [&](bool passed) { result = passed; });
    answer(OwnerAnswer::unavailable);
    EXPECT_EQ(result, std::optional<bool>(false));
    EXPECT_TRUE(lock.isLocked());
    // The state was locked before and after, so there is no change to announce.
    EXPECT_EQ(changes, 0);
}

} // namespace
