// The line under an entry form's totals: whether debit and credit balance, and how it moves.
#include <gtest/gtest.h>

#include <QDir>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "features/books/ui/balance_line.h"
#include "l10n/app_locale.h"
#include "support/screen_theme.h"
#include "support/wait.h"
#include "theme/palette.h"
#include "theme/theme.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Checks BalanceLine through what it says it draws: the lengths of its two halves, their colours
// and the animations it holds. A state change starts a short animation from the old look to the
// new one, and saving adds a repeating sweep that also depends on the widget being visible. The
// window is therefore shown in SetUp, before a line is put in its column. A further case saves
// pictures when a folder is set.
class BalanceLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppLocale::instance().code.set(u"en"_s);
        window.resize(700, 120);
        column = new QVBoxLayout(&window);
        window.show();
    }
    QWidget window;
    QVBoxLayout* column = nullptr;
};

TEST_F(BalanceLineTest, StatesAndTheirChanges)
{
    auto* line = new BalanceLine(BalanceState::difference, 0.04);
    EXPECT_EQ(line->sizeHint(), QSize(200, 2)) << "unbounded width is drawn 200 wide";
    column->addWidget(line);
    column->addStretch();
    // Fixes the width the lengths below are worked out from: 400 × 0.48 is 192, giving 201.6 on
    // the left and 182.4 on the right. Together they make 384, which leaves an opening of 16.
    line->setFixedWidth(400);
    kvtest::drainEvents();
    EXPECT_EQ(line->height(), 2);
    auto halves = line->shownHalves();
    EXPECT_NEAR(halves.left, 400 * 0.48 * 1.05, 1e-9);
    EXPECT_NEAR(halves.right, 400 * 0.48 * 0.95, 1e-9);

    // With motion, as the change is judged by its animation (every case starts without).
    Palette moving = Palette::current();
    // Has to be off before setState, otherwise there may be no change animation to look at.
    moving.reduceMotion = false;
    ThemeHub::instance().setPalette(moving);
    const Palette& pal = Palette::current();
    line->setState(BalanceState::balanced);
    ASSERT_TRUE(line->changeAnimation());
    EXPECT_EQ(line->changeAnimation()->duration(), 240);
    // Jumps to the end of the change, so the final lengths can be read without waiting out the 240
    // ms.
    line->finishChange();
    halves = line->shownHalves();
    EXPECT_DOUBLE_EQ(halves.left + halves.right, 400.0) << "the opening has closed";
    const auto fill = line->shownFill();
    EXPECT_EQ(fill, BalanceLine::fillFor(BalanceState::balanced, pal.roles.dark, pal.ink()));
    EXPECT_EQ(fill.leftTo, QColor::fromRgba(0xFF7C3AED)) << "the halves meet in violet";
    EXPECT_EQ(fill.rightFrom, QColor::fromRgba(0xFF7C3AED));
    EXPECT_EQ(fill.leftFrom, QColor::fromRgba(0xFF38BDF8));

    // The warning colour depends on the darkness of the theme: a light amber on dark, a deeper one
    // on light.
    EXPECT_EQ(BalanceLine::fillFor(BalanceState::warning, true, Qt::white).leftFrom, QColor::fromRgba(0xFFFBBF24));
    EXPECT_EQ(BalanceLine::fillFor(BalanceState::warning, false, Qt::black).leftFrom, QColor::fromRgba(0xFFB45309));

    // The sweep exists only while saving and shown.
    EXPECT_FALSE(line->sweepAnimation());
    line->setState(BalanceState::saving);
    ASSERT_TRUE(line->sweepAnimation());
    EXPECT_EQ(line->sweepAnimation()->duration(), 1200);
    // In Qt a loop count of -1 repeats until stopped, so it is the widget that has to end the
    // sweep, on hiding and on leaving the saving state.
    EXPECT_EQ(line->sweepAnimation()->loopCount(), -1);
    line->hide();
    EXPECT_FALSE(line->sweepAnimation());
    line->show();
    // Showing the line again brings the sweep back without another setState, as the state is still
    // saving.
    EXPECT_TRUE(line->sweepAnimation());
    line->setState(BalanceState::locked);
    EXPECT_FALSE(line->sweepAnimation());
}

TEST_F(BalanceLineTest, PicturesForReview)
{
    const QString dir = shotDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "set KV_SHOT_DIR to a folder to get the pictures";
    QDir().mkpath(dir);
    auto* line = new BalanceLine(BalanceState::difference, 0.12);
    line->setFixedWidth(460);
    column->addWidget(line);
    column->addStretch();
    for (const char* theme : {"papier", "encre"}) {
        AppPreferencesState state;
        state.themeId = QString::fromLatin1(theme);
        applyTheme(*qApp, state, false);
        // Lets the new theme reach the widgets before the window is grabbed.
        kvtest::drainEvents();
        EXPECT_TRUE(
            kvtest::savePicture(window.grab(), dir + u"/balance-line-"_s + QString::fromLatin1(theme) + u".png"_s));
    }
}

} // namespace
