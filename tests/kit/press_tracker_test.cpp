// The press tracker behind the rows' click and long press: a hold runs its action once and eats
// the click, a move past the drag distance cancels the hold, and only a left press released
// inside the widget clicks. Time moves on the fake clock.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWidget>

#include <memory>

#include "kit/controls/press_tracker.h"
#include "support/fake_clock.h"
#include "support/wait.h"

using namespace kv;
using namespace std::chrono_literals;

namespace {

QMouseEvent mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    return QMouseEvent(type, pos, pos, button, held, Qt::NoModifier);
}

class PressTrackerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        widget.resize(100, 40);
        tracker.setHoldAction([this] { ++holds; });
    }
    bool press(QPoint pos, Qt::MouseButton button = Qt::LeftButton)
    {
        const QMouseEvent e = mouse(QEvent::MouseButtonPress, pos, button);
        return tracker.press(&e);
    }
    void move(QPoint pos)
    {
        const QMouseEvent e = mouse(QEvent::MouseMove, pos);
        tracker.move(&e);
    }
    bool release(QPoint pos, Qt::MouseButton button = Qt::LeftButton)
    {
        const QMouseEvent e = mouse(QEvent::MouseButtonRelease, pos, button);
        return tracker.release(&e);
    }
    // Gives a stopped hold every chance to fire anyway: far past its interval.
    bool holdFires()
    {
        clock.advance(10min);
        return holds > 0;
    }

    kvtest::FakeClock clock;
    QWidget widget;
    PressTracker tracker{&widget, clock.factory()};
    int holds = 0;
};

TEST_F(PressTrackerTest, HoldWithoutMovingRunsTheActionOnceAndEatsTheClick)
{
    tracker.setHoldInterval(500);
    ASSERT_TRUE(press({10, 10}));
    // Within the drag distance the finger still counts as still.
    move({11, 10});
    clock.advance(499ms);
    EXPECT_EQ(holds, 0) << "held before the interval";
    clock.advance(1ms);
    EXPECT_EQ(holds, 1);
    // Held on and on, it is still one hold.
    clock.advance(10s);
    EXPECT_EQ(holds, 1);
    EXPECT_FALSE(release({11, 10}));

    // The next press starts afresh: released before the interval, it clicks.
    ASSERT_TRUE(press({10, 10}));
    clock.advance(499ms);
    EXPECT_TRUE(release({10, 10}));
    clock.advance(10min);
    EXPECT_EQ(holds, 1) << "a hold after the release";
}

// By default the hold lasts the platform's interval, read at each press.
TEST_F(PressTrackerTest, TheHoldLastsThePlatformsInterval)
{
    const int interval = QGuiApplication::styleHints()->mousePressAndHoldInterval();
    ASSERT_GT(interval, 1);
    ASSERT_TRUE(press({10, 10}));
    clock.advance(std::chrono::milliseconds(interval - 1));
    EXPECT_EQ(holds, 0);
    clock.advance(1ms);
    EXPECT_EQ(holds, 1);
    EXPECT_FALSE(release({10, 10}));
}

TEST_F(PressTrackerTest, MovePastTheDragDistanceCancelsTheHold)
{
    tracker.setHoldInterval(500);
    const int far = QGuiApplication::styleHints()->startDragDistance() + 1;
    ASSERT_TRUE(press({10, 10}));
    move({10 + far, 10});
    EXPECT_FALSE(holdFires());
    // Still a click: the press started here and ends inside.
    EXPECT_TRUE(release({10 + far, 10}));
}

TEST_F(PressTrackerTest, LeavingCancelsTheHold)
{
    tracker.setHoldInterval(500);
    ASSERT_TRUE(press({10, 10}));
    tracker.cancelHold();
    EXPECT_FALSE(holdFires());
    EXPECT_TRUE(release({10, 10}));
}

TEST_F(PressTrackerTest, OnlyALeftPressReleasedInsideClicks)
{
    tracker.setHoldInterval(60'000);
    // Released outside.
    ASSERT_TRUE(press({10, 10}));
    EXPECT_FALSE(release({150, 10}));
    // A release whose press went elsewhere.
    EXPECT_FALSE(release({10, 10}));
    // Other buttons are left to the widget.
    EXPECT_FALSE(press({10, 10}, Qt::RightButton));
    EXPECT_FALSE(release({10, 10}, Qt::RightButton));
    // A right release ends a left press.
    ASSERT_TRUE(press({10, 10}));
    EXPECT_FALSE(release({10, 10}, Qt::RightButton));
    EXPECT_FALSE(release({10, 10}));
    EXPECT_EQ(holds, 0);
}

TEST(PressTracker, WithoutAnActionNoHoldIsTimed)
{
    kvtest::FakeClock clock;
    QWidget widget;
    widget.resize(100, 40);
    PressTracker tracker(&widget, clock.factory());
    tracker.setHoldInterval(1);
    const QMouseEvent down = mouse(QEvent::MouseButtonPress, {10, 10});
    ASSERT_TRUE(tracker.press(&down));
    // A slow click still clicks.
    clock.advance(10min);
    const QMouseEvent up = mouse(QEvent::MouseButtonRelease, {10, 10});
    EXPECT_TRUE(tracker.release(&up));
}

// By default the hold is timed on Qt's timers, and its action may delete the tracker, as a
// view rebuilt by it does with the row that held it.
TEST(PressTracker, OnQtsTimersAHoldMayDeleteItsTracker)
{
    QWidget widget;
    widget.resize(100, 40);
    auto tracker = std::make_unique<PressTracker>(&widget);
    int holds = 0;
    tracker->setHoldInterval(1);
    tracker->setHoldAction([&] {
        ++holds;
        tracker.reset();
    });
    const QMouseEvent down = mouse(QEvent::MouseButtonPress, {10, 10});
    ASSERT_TRUE(tracker->press(&down));
    ASSERT_TRUE(kvtest::runUntil([&] { return holds > 0; }));
    kvtest::drainEvents();
    EXPECT_EQ(holds, 1);
    EXPECT_FALSE(tracker);
}

} // namespace
