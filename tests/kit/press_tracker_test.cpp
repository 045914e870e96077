// The press tracker behind the rows' click and long press: a hold runs its action once and eats
// the click, a move past the drag distance cancels the hold, and only a left press released
// inside the widget clicks.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWidget>

#include "kit/controls/press_tracker.h"
#include "support/wait.h"

using namespace kv;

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
    // Gives a stopped hold every chance to fire anyway.
    bool holdFires()
    {
        return kvtest::runUntil([this] { return holds > 0; }, 200);
    }

    QWidget widget;
    PressTracker tracker{&widget};
    int holds = 0;
};

TEST_F(PressTrackerTest, HoldWithoutMovingRunsTheActionAndEatsTheClick)
{
    tracker.setHoldInterval(1);
    ASSERT_TRUE(press({10, 10}));
    // Within the drag distance the finger still counts as still.
    move({11, 10});
    ASSERT_TRUE(kvtest::runUntil([this] { return holds == 1; }));
    EXPECT_FALSE(release({11, 10}));
    EXPECT_EQ(holds, 1);

    // The next press starts afresh.
    tracker.setHoldInterval(60'000);
    ASSERT_TRUE(press({10, 10}));
    EXPECT_TRUE(release({10, 10}));
}

TEST_F(PressTrackerTest, MovePastTheDragDistanceCancelsTheHold)
{
    tracker.setHoldInterval(1);
    const int far = QGuiApplication::styleHints()->startDragDistance() + 1;
    ASSERT_TRUE(press({10, 10}));
    move({10 + far, 10});
    EXPECT_FALSE(holdFires());
    // Still a click: the press started here and ends inside.
    EXPECT_TRUE(release({10 + far, 10}));
}

TEST_F(PressTrackerTest, LeavingCancelsTheHold)
{
    tracker.setHoldInterval(1);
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
    QWidget widget;
    widget.resize(100, 40);
    PressTracker tracker(&widget);
    tracker.setHoldInterval(1);
    const QMouseEvent down = mouse(QEvent::MouseButtonPress, {10, 10});
    ASSERT_TRUE(tracker.press(&down));
    // A slow click still clicks.
    kvtest::runUntil([] { return false; }, 200);
    const QMouseEvent up = mouse(QEvent::MouseButtonRelease, {10, 10});
    EXPECT_TRUE(tracker.release(&up));
}

} // namespace
