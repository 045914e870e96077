// The tour's overlay over a window with a real sidebar: what it highlights and where its bubble
// goes, its keys (every key of the window is the tour's), a step overtaken while its way there
// runs, a resize, and pictures of a step on a sidebar entry in both themes.
#include <QAction>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <qcoro/qcorosignal.h>

#include "features/help/logic/tour_steps.h"
#include "features/help/ui/tour_overlay.h"
#include "kit/controls/motion.h"
#include "kit/navigation/sidebar.h"
#include "kit/navigation/tour_anchor.h"
#include "l10n/app_locale.h"
#include "support/scoped_connection.h"
#include "support/screen_theme.h"
#include "support/wait.h"
#include "util/app_preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

class TourOverlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        useTheme(u"papier"_s);
        window.resize(1280, 800);
        sidebar = new Sidebar(&window);
        sidebar->setItems({SidebarItem{u"company.tab.entries"_s, u"1"_s, {}, u"Écritures"_s},
                           SidebarItem{u"company.tab.documents"_s, u"2"_s, {}, u"Documents"_s},
                           SidebarItem{u"company.tab.bank"_s, u"3"_s, {}, u"Banque"_s}});
        sidebar->setGeometry(0, 0, Sidebar::expandedWidth, 800);
        target = new QPushButton(u"Exporter"_s, &window);
        target->setGeometry(1100, 20, 160, 40);
        setTourAnchor(target, u"tour2.exports.full"_s);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override { delete overlay.data(); }

    void start(std::vector<TourStep> steps, int index = 0)
    {
        controller = new TourController(
            std::move(steps), index, [this](bool done) { ended << done; }, {}, &window);
        overlay = new TourOverlay(controller, &window);
        overlay->setTime([](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; },
                         [this](int, std::function<void()> fire) { remeasures.push_back(std::move(fire)); });
        settle();
    }
    void settle()
    {
        ASSERT_TRUE(kvtest::runUntil([this] { return overlay && overlay->settled(); }));
    }
    QLabel* label(const char* name) const { return overlay->findChild<QLabel*>(QString::fromLatin1(name)); }
    QPushButton* button(const char* name) const { return overlay->findChild<QPushButton*>(QString::fromLatin1(name)); }

    static std::vector<TourStep> script()
    {
        return {
            TourStep{.anchor = u"company.tab.documents"_s,
                     .titleKey = u"tour2.documents.title"_s,
                     .bodyKey = u"tour2.documents.body"_s,
                     .icon = u"description"_s},
            TourStep{.anchor = u"tour2.exports.full"_s,
                     .fallback = u"company.tab.bank"_s,
                     .titleKey = u"tour2.exports.title"_s,
                     .bodyKey = u"tour2.exports.body"_s,
                     .icon = u"download"_s},
            TourStep{.anchor = u"nowhere"_s,
                     .fallback = u"nowhere.either"_s,
                     .titleKey = u"tour2.bank.title"_s,
                     .bodyKey = u"tour2.bank.body"_s,
                     .icon = u"account_balance"_s},
            TourStep{.titleKey = u"tour2.ready.title"_s, .bodyKey = u"tour2.ready.body"_s, .icon = u"check_circle"_s},
        };
    }

    QWidget window;
    Sidebar* sidebar = nullptr;
    QPushButton* target = nullptr;
    QPointer<TourController> controller;
    QPointer<TourOverlay> overlay;
    QList<bool> ended;
    std::vector<std::function<void()>> remeasures;
};

TEST_F(TourOverlayTest, HighlightsEachStepsTargetOrFallsBackOrCentres)
{
    start(script());
    const QWidget* row = findTourAnchor(&window, u"company.tab.documents"_s);
    ASSERT_TRUE(row);
    const QRectF rowRect(row->mapTo(&window, QPoint(0, 0)), row->size());
    EXPECT_EQ(overlay->highlight(), rowRect.adjusted(-6, -6, 6, 6));
    EXPECT_EQ(overlay->side(), tour_geometry::Side::right);
    EXPECT_EQ(label("tourCounter")->text(), u"ÉTAPE 1 SUR 4"_s);
    EXPECT_FALSE(button("tourPrevious")->isVisible());
    EXPECT_TRUE(button("tourSkip")->isVisible());

    // On the right edge with 300 px free on its left: no room beside it.
    target->setGeometry(306, 20, 968, 40);
    QTest::keyClick(&window, Qt::Key_Right);
    settle();
    EXPECT_EQ(overlay->side(), tour_geometry::Side::below);
    const QRectF bubble = overlay->bubble()->geometry();
    EXPECT_GE(bubble.left(), 12);
    EXPECT_LE(bubble.right(), 1280 - 12 + 1);

    target->hide(); // its tab is not shown: the step falls back on the sidebar row
    overlay->retarget(false);
    const QWidget* bank = findTourAnchor(&window, u"company.tab.bank"_s);
    EXPECT_EQ(overlay->highlight(), QRectF(bank->mapTo(&window, QPoint(0, 0)), bank->size()).adjusted(-6, -6, 6, 6));

    QTest::keyClick(&window, Qt::Key_Return);
    settle();
    EXPECT_EQ(overlay->highlight(), std::nullopt);
    EXPECT_EQ(overlay->side(), tour_geometry::Side::center);

    QTest::keyClick(&window, Qt::Key_Right);
    settle();
    EXPECT_FALSE(button("tourSkip")->isVisible());
    EXPECT_EQ(button("tourNext")->text(), u"Terminer"_s);
    EXPECT_TRUE(button("tourPrevious")->isVisible());
    EXPECT_FALSE(overlay->confettiRunning()); // none under reduced motion
    button("tourNext")->click();
    EXPECT_EQ(ended, QList<bool>{true});
}

TEST_F(TourOverlayTest, KeepsEveryKeyOfTheWindow)
{
    int helped = 0;
    auto* help = new QAction(&window);
    help->setShortcuts({QKeySequence(Qt::Key_F1), QKeySequence(Qt::CTRL | Qt::Key_Slash)});
    window.addAction(help);
    const kvtest::ScopedConnection listening = QObject::connect(help, &QAction::triggered, [&] { ++helped; });
    start(script());
    QTest::keyClick(&window, Qt::Key_F1);
    QTest::keyClick(&window, Qt::Key_Slash, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_Left); // on the first step: nothing
    EXPECT_EQ(helped, 0);
    EXPECT_EQ(controller->index(), 0);
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(ended, QList<bool>{false});
}

TEST_F(TourOverlayTest, AStepOvertakenWhileItsWayThereRunsNeverShows)
{
    QPushButton latch; // its click lets the way to step 2 end
    auto steps = script();
    steps[1].onEnter = [&latch]() -> QCoro::Task<void> { co_await qCoro(&latch, &QPushButton::clicked); };
    start(steps);
    QTest::keyClick(&window, Qt::Key_Right); // its entry waits
    QTest::keyClick(&window, Qt::Key_Right); // and is overtaken
    settle();
    EXPECT_EQ(overlay->shownIndex(), 2);
    latch.click();
    QCoreApplication::processEvents();
    EXPECT_EQ(overlay->shownIndex(), 2);
    EXPECT_EQ(overlay->highlight(), std::nullopt);
}

TEST_F(TourOverlayTest, FollowsItsTargetWhenTheWindowChangesSize)
{
    start(script(), 1);
    window.resize(1000, 700);
    target->move(840, 20);
    ASSERT_TRUE(kvtest::runUntil([this] { return overlay->highlight() && overlay->highlight()->left() == 840 - 6; }));
    EXPECT_EQ(overlay->geometry(), window.rect());
    // The later measures of the step catch a target that moved after it settled.
    target->move(700, 20);
    for (const auto& fire : remeasures)
        fire();
    EXPECT_EQ(overlay->highlight()->left(), 700 - 6);
}

// A change of step moves the bubble's progress, content and height together, from where the
// last step left them; under reduced motion it shows the new step at once.
TEST_F(TourOverlayTest, TheBubbleMovesToTheNextStepUnlessMotionIsReduced)
{
    for (const bool reduced : {false, true}) {
        AppPreferencesState look;
        look.themeId = u"papier"_s;
        look.reduceMotion = reduced;
        applyTheme(*qApp, look, false);
        ASSERT_EQ(Motion::reduced(), reduced);
        start(script());
        TourBubble* bubble = overlay->bubble();
        EXPECT_DOUBLE_EQ(bubble->shownProgress(), 0.25);
        const int before = bubble->height();
        bubble->showStep(1);
        QVariantAnimation* move = bubble->switchAnimation();
        EXPECT_EQ(move->state() == QAbstractAnimation::Running, !reduced) << reduced;
        EXPECT_DOUBLE_EQ(bubble->shownProgress(), reduced ? 0.5 : 0.25) << reduced;
        if (!reduced) {
            EXPECT_EQ(bubble->shownHeight(bubble->width()), before);
            move->setCurrentTime(move->duration());
            EXPECT_DOUBLE_EQ(bubble->shownProgress(), 0.5);
        }
        EXPECT_EQ(bubble->shownHeight(bubble->width()), bubble->naturalHeight(bubble->width())) << reduced;
        delete overlay.data();
    }
    useTheme(u"papier"_s);
}

// The last step celebrates once: coming back to it after a step back bursts no confetti again.
TEST_F(TourOverlayTest, TheLastStepsConfettiBurstsOnce)
{
    AppPreferencesState look;
    look.themeId = u"papier"_s;
    look.reduceMotion = false;
    applyTheme(*qApp, look, false);
    ASSERT_FALSE(Motion::reduced());
    controller = new TourController(
        script(), 3, [this](bool done) { ended << done; }, {}, &window);
    overlay = new TourOverlay(controller, &window);
    overlay->setTime([](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; },
                     [](int, std::function<void()>) {});
    QVariantAnimation* burst = nullptr;
    for (auto* animation : overlay->findChildren<QVariantAnimation*>(Qt::FindDirectChildrenOnly))
        if (animation->duration() == 1200)
            burst = animation;
    ASSERT_TRUE(burst);
    int bursts = 0;
    const kvtest::ScopedConnection listening =
        QObject::connect(burst, &QAbstractAnimation::stateChanged, [&](QAbstractAnimation::State now) {
            if (now == QAbstractAnimation::Running)
                ++bursts;
        });
    settle();
    EXPECT_EQ(bursts, 1);
    burst->setCurrentTime(burst->duration());
    EXPECT_FALSE(overlay->confettiRunning());
    QTest::keyClick(&window, Qt::Key_Left);
    settle();
    EXPECT_EQ(overlay->shownIndex(), 2);
    QTest::keyClick(&window, Qt::Key_Right);
    settle();
    EXPECT_EQ(overlay->shownIndex(), 3);
    EXPECT_EQ(bursts, 1);
    EXPECT_FALSE(overlay->confettiRunning());
    delete overlay.data();
    useTheme(u"papier"_s);
}

// A window too low for the step's card: the card keeps 12 px from the edges and its texts
// scroll inside it, the buttons still on show.
TEST_F(TourOverlayTest, ABubbleTallerThanTheWindowScrollsItsTexts)
{
    window.resize(1280, 150);
    start(script(), 3);
    TourBubble* bubble = overlay->bubble();
    EXPECT_LE(bubble->height(), 150 - 24);
    EXPECT_GT(bubble->naturalHeight(bubble->width()), bubble->height());
    auto* scroll = bubble->findChild<QScrollArea*>(u"tourScroll"_s);
    ASSERT_TRUE(scroll);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    const QPushButton* finish = button("tourNext");
    EXPECT_TRUE(finish->isVisible());
    EXPECT_LE(finish->mapTo(bubble, QPoint(0, finish->height())).y(), bubble->height());
}

// In every language, on the widest and the narrowest card, each of the bubble's buttons shows
// its whole text inside the card, none over another: Dutch's "skip" once left the other two no
// room and was cut at both ends.
TEST_F(TourOverlayTest, TheBubblesButtonsShowTheirWholeTextsInEveryLanguage)
{
    for (const QString& language : {u"fr"_s, u"nl"_s, u"en"_s, u"de"_s}) {
        AppLocale::instance().set(language);
        for (const int width : {1280, 380}) {
            window.resize(width, 800);
            delete overlay.data();
            start(script(), 1);
            kvtest::drainEvents(); // the card lays its buttons out
            TourBubble* bubble = overlay->bubble();
            QList<QRect> placed;
            for (const char* name : {"tourSkip", "tourPrevious", "tourNext"}) {
                const QPushButton* shown = button(name);
                const QRect at(shown->mapTo(bubble, QPoint(0, 0)), shown->size());
                const std::string what = language.toStdString() + " " + std::to_string(width) + " " + name;
                EXPECT_GE(shown->width(), shown->sizeHint().width()) << what;
                EXPECT_TRUE(bubble->rect().contains(at)) << what;
                for (const QRect& other : placed)
                    EXPECT_FALSE(at.intersects(other)) << what;
                placed << at;
            }
        }
    }
    AppLocale::instance().set(u"fr"_s);
}

TEST_F(TourOverlayTest, PicturesOfAStepOnASidebarEntry)
{
    if (shotDir().isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        paintAsScreen(window, Palette::current());
        delete overlay.data();
        start(script());
        QDir().mkpath(shotDir());
        kvtest::savePicture(window.grab(), shotDir() + u"/tour_sidebar_step_"_s + theme + u".png"_s);
        // In Dutch, the skip button above the other two.
        AppLocale::instance().set(u"nl"_s);
        delete overlay.data();
        start(script(), 1);
        kvtest::drainEvents();
        kvtest::savePicture(window.grab(), shotDir() + u"/tour_step_nl_"_s + theme + u".png"_s);
        AppLocale::instance().set(u"fr"_s);
    }
}

} // namespace
