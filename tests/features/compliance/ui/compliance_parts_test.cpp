// The compliance pieces of the kit: a group's dividers, a row's sub line and press, the pill's
// tint, the floating illustration under reduced motion, and the list pulled past its top.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "features/compliance/ui/pull_to_reload.h"
#include "kit/controls/compliance_parts.h"
#include "support/screen_theme.h"
#include "support/wait.h"
#include "theme/palette.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Checks small widgets one at a time with no service behind them; the theme is the state they
// share. SetUp puts the light theme back before each test, because a test may leave the dark one
// in place. Input is sent as made-up Qt events, and the effect is read from the widget's own
// getters or from a counter that its callback raises.
class CompliancePartsTest : public ::testing::Test {
protected:
    void SetUp() override { useTheme(u"papier"_s); }
};

TEST_F(CompliancePartsTest, AGroupDividesOnlyBetweenRows)
{
    for (const int rows : {0, 1, 3}) {
        CpGroup group(u"Statut"_s);
        for (int i = 0; i < rows; ++i)
            group.addRow(new CpRow({.icon = u"business"_s, .label = u"Row"_s}));
        // n rows have n - 1 dividers: 1 row gives none and 3 rows give 2. The max keeps the empty
        // group at 0 instead of -1.
        EXPECT_EQ(group.dividerCount(), std::max(0, rows - 1)) << rows;
    }
    CpGroup untitled;
    EXPECT_EQ(untitled.titleLabel(), nullptr);
}

TEST_F(CompliancePartsTest, ARowShowsItsSubLineOnlyWithTextAndPressesOnlyWithATap)
{
    CpRow inert({.icon = u"business"_s, .label = u"Statut BCE"_s, .sub = QString()});
    // An empty text makes no label at all, so callers of subLabel() must expect null.
    EXPECT_EQ(inert.subLabel(), nullptr);
    EXPECT_FALSE(inert.tappable());
    inert.resize(300, 60);
    QTest::mousePress(&inert, Qt::LeftButton);
    EXPECT_FALSE(inert.pressed());

    int taps = 0;
    CpRow row({.icon = u"business"_s, .label = u"Statut BCE"_s, .sub = u"one\ntwo"_s, .onTap = [&taps] { ++taps; }});
    row.resize(300, 80);
    ASSERT_NE(row.subLabel(), nullptr);
    EXPECT_EQ(row.subLabel()->text(), u"one\ntwo"_s);
    QTest::mousePress(&row, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(row.pressed());
    QTest::mouseRelease(&row, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(row.pressed());
    EXPECT_EQ(taps, 1);
}

TEST_F(CompliancePartsTest, PillTints)
{
    const Palette& palette = Palette::current();
    ASSERT_FALSE(palette.roles.dark);
    EXPECT_EQ(CpPill::background(CpTone::neutral, palette), palette.surfaceAlt());
    const QColor ok = CpPill::background(CpTone::ok, palette);
    // rgb() leaves the opacity out, so the colour and the opacity of the tint are checked apart;
    // the tolerance allows for the rounding of QColor's stored alpha.
    EXPECT_EQ(ok.rgb(), palette.success().rgb());
    EXPECT_NEAR(ok.alphaF(), 0.09, 0.005);
    useTheme(u"encre"_s);
    // The dark theme tints more strongly, 0.16 against 0.09. The palette is asked for again
    // because the theme has just changed.
    EXPECT_NEAR(CpPill::background(CpTone::bad, Palette::current()).alphaF(), 0.16, 0.005);
    EXPECT_EQ(cpToneColor(CpTone::neutral, Palette::current()), Palette::current().inkMuted());
}

TEST_F(CompliancePartsTest, UnderReducedMotionTheIllustrationStandsStillAtFullSize)
{
    const QByteArray svg =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><rect width="10" height="10"/></svg>)";
    CpFloatingArt art(svg, 110);
    art.show(); // useTheme turns motion off
    // Without motion the art stands at the end of its entrance, 1.0, and at the rest point of its
    // float, 0.0.
    EXPECT_EQ(art.entrance(), 1.0);
    EXPECT_EQ(art.floatValue(), 0.0);
    EXPECT_FALSE(art.floating());
    // useTheme turns motion off, so the state with motion on is built by hand. The art is already
    // shown and has to follow the change both ways.
    AppPreferencesState moving;
    moving.themeId = u"papier"_s;
    moving.reduceMotion = false;
    kv::applyTheme(*qApp, moving, false);
    EXPECT_TRUE(art.floating());
    useTheme(u"papier"_s);
    EXPECT_FALSE(art.floating());
}

TEST_F(CompliancePartsTest, PullingPastTheTopReloadsOnce)
{
    int reloads = 0;
    auto* list = new QListWidget;
    for (int i = 0; i < 200; ++i)
        list->addItem(u"row %1"_s.arg(i));
    PullToReload pull(list, [&reloads] { ++reloads; });
    pull.resize(300, 200);
    pull.show();
    kvtest::drainEvents();
    QWidget* viewport = list->viewport();
    const auto wheel = [&](int delta) {
        // A positive vertical angle delta turns the wheel up, towards the top of the list.
        QWheelEvent e(QPointF(20, 20), viewport->mapToGlobal(QPointF(20, 20)), {}, QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &e);
    };
    // Scrolled down, the wheel going up only scrolls.
    list->verticalScrollBar()->setValue(50);
    wheel(PullToReload::kWheelDistance);
    EXPECT_EQ(reloads, 0);
    // At the top: a short turn is not enough, a longer one is.
    list->verticalScrollBar()->setValue(0);
    wheel(PullToReload::kWheelDistance / 2);
    EXPECT_EQ(reloads, 0);
    // The two halves add up across separate events: the first alone asks nothing, the second
    // completes the distance.
    wheel(PullToReload::kWheelDistance / 2);
    EXPECT_EQ(reloads, 1);
    // While it reloads, pulling again asks nothing.
    pull.setReloading(true);
    wheel(PullToReload::kWheelDistance);
    EXPECT_EQ(reloads, 1);
    pull.setReloading(false);
    // A drag downwards from the top.
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(20, 10));
    // Sent by hand as Qt describes a move during a drag: no button caused the event, the left one
    // is held down.
    QMouseEvent move(QEvent::MouseMove, QPointF(20, 10 + PullToReload::kDragDistance),
                     viewport->mapToGlobal(QPointF(20, 10 + PullToReload::kDragDistance)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(20, 10 + PullToReload::kDragDistance));
    // The whole drag, move and release together, adds one reload to the one from the wheel.
    EXPECT_EQ(reloads, 2);
}

} // namespace
