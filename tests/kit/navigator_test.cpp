/*
 * Opens pages, dialogs, sheets and popups on one Navigator in a shown window and checks what they
 * return, how they cover each other and where focus, keys and clicks go. A test opens a route
 * either through the awaitable calls, whose result a small coroutine stores, or directly to keep
 * the route itself. Closing delivers the result and lowers the depth at once, while the content
 * lives on through its transition; tests therefore finish the animations and then flush deferred
 * deletions before they expect it gone. Theme, motion, blur policy and preferences are
 * process-wide, so the fixture sets them anew for each test.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "kit/controls/motion.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/navigation/focus_path.h"
#include "kit/navigation/navigator.h"
#include "support/scoped_connection.h"
#include "support/screen_theme.h"
#include "support/wait.h"
#include "theme/palette.h"
#include "util/app_preferences.h"
#include "util/blur_policy.h"

using namespace kv;

namespace {

// What a route gave back. `done` is kept apart from the value because a route dismissed without an
// answer also leaves the value empty.
struct Awaited {
    bool done = false;
    std::optional<QVariant> value;
};

// Waits for a route's result and stores it through `out`. That pointer is written when the route
// pops, so a test with a local Awaited has to close the route before it returns.
QCoro::Task<void> collect(QCoro::Task<std::optional<QVariant>> task, Awaited* out)
{
    out->value = co_await task;
    out->done = true;
}

void flushDeletes()
{
    // Draining events alone may leave objects marked with deleteLater alive, because Qt holds such
    // deletions until control is back in the right event loop. Sending them explicitly makes the
    // moment certain; the drain then handles what the deletions set off.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    kvtest::drainEvents();
}

void setTheme(const QString& id, bool reduceMotion = false)
{
    // Starts from a default palette and not the current one, so a call without the second argument
    // also ends the reduced motion an earlier test asked for.
    Palette p;
    p.roles = ThemeSpec::byId(id);
    p.reduceMotion = reduceMotion;
    ThemeHub::instance().setPalette(p);
}

// The window owns the navigator and the root page, so the raw pointers here are valid only until
// TearDown resets the window.
class NavigatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Put in place before any route opens, as blur and motion are read from these shared
        // objects.
        BlurPolicy::instance().resetForTest();
        Motion::setPlatformRequests(false, false);
        AppPreferences::instance().setModalBlur(true);
        setTheme(QStringLiteral("papier"));
        window = std::make_unique<QWidget>();
        window->resize(900, 600);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        nav = new Navigator(window.get());
        layout->addWidget(nav);
        rootPage = new QWidget;
        rootEdit = new QLineEdit(rootPage);
        rootEdit->setGeometry(10, 10, 200, 30);
        // The root route counts in depth(), so one open dialog makes it 2. Its result stays
        // pending while it is the only route, since a pop does not remove the first one.
        tasks.push_back(collect(nav->pushPage(rootPage, QStringLiteral("root")), &rootResult));
        window->show();
        window->activateWindow();
        // The outcome is ignored on purpose: a platform may never activate the window, and the
        // tests that depend on the keyboard check for that and skip.
        kvtest::runUntil([&] { return window->isActiveWindow(); });
    }
    void TearDown() override
    {
        // The window goes first, while the tasks and the root result are still there for whatever
        // its end sets off; the deletions it leaves behind are then flushed.
        window.reset();
        flushDeletes();
        setTheme(QStringLiteral("papier"));
        BlurPolicy::instance().resetForTest();
    }

    // Makes a widget with one line edit and no parent, to be handed to the navigator. `edit` gives
    // access to the field where a test needs it.
    QWidget* dialogContent(QLineEdit** edit = nullptr)
    {
        auto* w = new QWidget;
        auto* l = new QVBoxLayout(w);
        auto* e = new QLineEdit(w);
        l->addWidget(e);
        if (edit)
            *edit = e;
        return w;
    }

    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;
    QWidget* rootPage = nullptr;
    QLineEdit* rootEdit = nullptr;
    Awaited rootResult;
    std::vector<QCoro::Task<void>> tasks;
};

TEST_F(NavigatorTest, DialogResultsArriveWhenTheRoutePops)
{
    Awaited closed;
    // The QPointer turns null when the widget is deleted, which is how the test sees the end of
    // its life.
    QPointer<QWidget> content = dialogContent();
    tasks.push_back(collect(nav->showDialog(content), &closed));
    ASSERT_EQ(nav->depth(), 2);
    EXPECT_EQ(nav->topmost()->kind(), RouteKind::dialog);
    EXPECT_EQ(Navigator::of(content), nav);
    nav->finishAnimations();
    nav->topmost()->close(QVariant(42));
    // No event loop runs between the close and this check: the waiting coroutine is resumed within
    // close() itself.
    ASSERT_TRUE(closed.done);
    ASSERT_TRUE(closed.value.has_value());
    EXPECT_EQ(closed.value->toInt(), 42);
    EXPECT_EQ(nav->depth(), 1);
    // The content lives through its closing transition, then goes.
    EXPECT_FALSE(content.isNull());
    nav->finishAnimations();
    flushDeletes();
    EXPECT_TRUE(content.isNull());

    // Dismissed through the barrier: no value.
    Awaited dismissed;
    tasks.push_back(collect(nav->showSheet(dialogContent()), &dismissed));
    nav->finishAnimations();
    // A pop without an argument ends the route with an empty optional, not with an invalid
    // QVariant inside one.
    nav->pop();
    EXPECT_TRUE(dismissed.done);
    EXPECT_FALSE(dismissed.value.has_value());

    // The first route stays: a pop with only it does nothing.
    nav->pop(QVariant(1));
    EXPECT_EQ(nav->depth(), 1);
    EXPECT_FALSE(rootResult.done);
}

TEST_F(NavigatorTest, NestedModalsDoNotBlurAndGetTheDarkerVeil)
{
    struct Case {
        const char* theme;
        double first;
        double nested;
    };
    // The first modal blurs under a light veil, and a second over it gets a denser veil and no
    // blur: 0.20 and 0.46 in papier, 0.42 and 0.62 in encre. The tolerance leaves room for the
    // rounding of alpha.
    for (const Case& c : {Case{"papier", 0.20, 0.46}, Case{"encre", 0.42, 0.62}}) {
        setTheme(QString::fromLatin1(c.theme));
        Route* first = nav->open(RouteKind::dialog, dialogContent());
        Route* second = nav->open(RouteKind::sheet, dialogContent());
        EXPECT_TRUE(first->blursBackdrop()) << c.theme;
        EXPECT_FALSE(first->isNested());
        EXPECT_NEAR(first->veil().alphaF(), c.first, 0.01) << c.theme;
        EXPECT_FALSE(second->blursBackdrop()) << c.theme;
        EXPECT_TRUE(second->isNested());
        EXPECT_NEAR(second->veil().alphaF(), c.nested, 0.01) << c.theme;
        // Nested modals count as well, even though only the first one blurs.
        EXPECT_EQ(BlurPolicy::instance().openCount(), 2);
        nav->popToFirst();
        nav->finishAnimations();
        flushDeletes();
        // The count has to be back at zero before the next theme, or its first dialog would not
        // start from a clean state.
        EXPECT_EQ(BlurPolicy::instance().openCount(), 0) << c.theme;
    }
    // Popups are no backdrop routes: no veil, not counted.
    Route* popup = nav->openPopup(dialogContent(), PopupOptions{QRect(20, 20, 100, 30), true, {}});
    EXPECT_EQ(popup->veil().alpha(), 0);
    EXPECT_EQ(BlurPolicy::instance().openCount(), 0);
}

TEST_F(NavigatorTest, AThemeChangedUnderAnOpenModalRepaintsItsVeilAndBackdrop)
{
    Route* route = nav->open(RouteKind::dialog, dialogContent());
    nav->finishAnimations();
    kvtest::drainEvents();
    ASSERT_TRUE(route->blursBackdrop());
    // Reads a pixel four in from the left and bottom edges, away from the dialog in the middle, so
    // it sees only the backdrop and its veil.
    const auto cornerLightness = [&] {
        return window->grab().toImage().pixelColor(4, window->height() - 4).lightnessF();
    };
    EXPECT_NEAR(route->veil().alphaF(), 0.20, 0.01);
    const double light = cornerLightness();

    setTheme(QStringLiteral("encre"));
    kvtest::drainEvents();
    // The route was opened under papier, so reaching encre's value shows that the veil is worked
    // out again and not kept from the opening.
    EXPECT_NEAR(route->veil().alphaF(), 0.42, 0.01);
    EXPECT_LT(cornerLightness(), light - 0.15) << "the modal still shows the light theme's veil";
    nav->pop();
    nav->finishAnimations();
}

TEST_F(NavigatorTest, BlurFollowsThePolicy)
{
    // Applies one change, opens a first modal, notes whether it blurs, then closes it and puts
    // motion and preference back. Slow openings recorded in the policy are not undone here, so the
    // case that records them has to come last.
    auto blursWith = [&](auto change) {
        change();
        Route* r = nav->open(RouteKind::dialog, dialogContent());
        const bool blur = r->blursBackdrop();
        const double alpha = r->veil().alphaF();
        nav->popToFirst();
        nav->finishAnimations();
        flushDeletes();
        Motion::setPlatformRequests(false, false);
        AppPreferences::instance().setModalBlur(true);
        // A lone modal that may not blur takes the denser 0.46, the same as a nested one in this
        // theme, to make up for the missing blur.
        if (!blur) {
            EXPECT_NEAR(alpha, 0.46, 0.01);
        }
        return blur;
    };
    EXPECT_TRUE(blursWith([] {}));
    EXPECT_FALSE(blursWith([] { AppPreferences::instance().setModalBlur(false); }));
    EXPECT_FALSE(blursWith([] { Motion::setPlatformRequests(false, true); }));
    EXPECT_FALSE(blursWith([] { Motion::setPlatformRequests(true, false); }));
    const QList<double> slow{30, 30, 30, 30};
    // Two slow openings are recorded before the dialog opens, and the policy then refuses the
    // blur. SetUp and TearDown reset it for the tests that follow.
    EXPECT_FALSE(blursWith([&] {
        BlurPolicy::instance().recordOpening(slow);
        BlurPolicy::instance().recordOpening(slow);
    }));
}

TEST_F(NavigatorTest, PopToFirstRunsTheGuardBeforeAnyRouteGoes)
{
    Awaited page, dialog;
    tasks.push_back(collect(nav->pushPage(new QWidget, QStringLiteral("second")), &page));
    tasks.push_back(collect(nav->showDialog(dialogContent()), &dialog));
    nav->finishAnimations();
    // Both start at values the checks below reject, so a guard that is never called fails the
    // test.
    int depthSeenByGuard = -1;
    bool anyFinished = true;
    nav->setProgrammaticPopGuard([&] {
        depthSeenByGuard = nav->depth();
        anyFinished = page.done || dialog.done;
    });
    nav->popToFirst();
    // Root, page and dialog are all still there when the guard runs, and neither result has been
    // delivered.
    EXPECT_EQ(depthSeenByGuard, 3);
    EXPECT_FALSE(anyFinished);
    EXPECT_EQ(nav->depth(), 1);
    // Both waiting callers are released by the one call, each without a value.
    EXPECT_TRUE(page.done && dialog.done);
    EXPECT_FALSE(page.value.has_value());
    EXPECT_FALSE(dialog.value.has_value());
    EXPECT_EQ(nav->topmost()->content(), rootPage);
    nav->finishAnimations();
    flushDeletes();
    EXPECT_TRUE(rootPage->isVisible());
}

TEST_F(NavigatorTest, TopmostAndCovered)
{
    int changes = 0;
    // Declared after the counter it writes to, so it disconnects before the counter goes out of
    // scope; the navigator outlives both.
    const kvtest::ScopedConnection listening =
        QObject::connect(nav, &Navigator::topmostChanged, nav, [&] { ++changes; });
    auto* second = new QWidget;
    auto* secondEdit = new QLineEdit(second);
    Route* page = nav->open(RouteKind::page, second, {false, QStringLiteral("second"), false});
    EXPECT_EQ(nav->topmost(), page);
    EXPECT_EQ(page->name(), QStringLiteral("second"));
    // The root field is covered by a page here, and the second field by a dialog below: both kinds
    // of route cover what lies under them.
    EXPECT_TRUE(nav->isCovered(rootEdit));
    EXPECT_FALSE(nav->isCovered(secondEdit));
    QLineEdit* dialogEdit = nullptr;
    Route* dialog = nav->open(RouteKind::dialog, dialogContent(&dialogEdit));
    EXPECT_EQ(nav->topmost(), dialog);
    EXPECT_TRUE(nav->isCovered(secondEdit));
    EXPECT_FALSE(nav->isCovered(dialogEdit));
    EXPECT_EQ(nav->routeOf(dialogEdit), dialog);
    dialog->close();
    EXPECT_EQ(nav->topmost(), page);
    EXPECT_FALSE(nav->isCovered(secondEdit));
    // One for the page opening, one for the dialog opening and one for the dialog closing.
    EXPECT_EQ(changes, 3);
    // Closing a route below the top takes the routes above it too.
    nav->open(RouteKind::dialog, dialogContent());
    page->close(QVariant(QStringLiteral("done")));
    // The page was second of three routes; its close takes the dialog above it along, from depth 3
    // straight to 1.
    EXPECT_EQ(nav->depth(), 1);
    nav->finishAnimations();
    flushDeletes();
    EXPECT_FALSE(nav->isCovered(rootEdit));
}

// A widget whose page or dialog was closed has left, through its closing and until it goes;
// one still shown, or one outside any navigator, has not.
TEST_F(NavigatorTest, AWidgetOfAClosedRouteHasLeftUntilItGoes)
{
    auto* page = new QWidget;
    auto* field = new QLineEdit(page);
    Route* route = nav->open(RouteKind::page, page, {false, QStringLiteral("leaving"), false});
    nav->finishAnimations();
    EXPECT_FALSE(Navigator::hasLeft(field));
    EXPECT_FALSE(Navigator::hasLeft(rootEdit));
    // It has no navigator above it, so there is no route it could have left.
    QWidget loose;
    EXPECT_FALSE(Navigator::hasLeft(&loose));
    QPointer<QLineEdit> kept(field);
    route->close();
    // Between the close and the end of the transition the field still exists. Code that finishes
    // late can thus hold a live pointer to a widget the user has already left, and hasLeft() tells
    // the two apart.
    ASSERT_TRUE(kept);
    EXPECT_TRUE(Navigator::hasLeft(field));
    EXPECT_FALSE(Navigator::hasLeft(rootEdit));
    nav->finishAnimations();
    flushDeletes();
    EXPECT_TRUE(kept.isNull());
}

TEST_F(NavigatorTest, EscapeClosesOnlyADismissibleTopmostModal)
{
    QLineEdit* edit = nullptr;
    Awaited locked;
    // The first option is what makes the dialog refuse Escape.
    tasks.push_back(collect(nav->showDialog(dialogContent(&edit), {false, {}, false}), &locked));
    nav->finishAnimations();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(edit, &escape);
    EXPECT_FALSE(locked.done);
    // The option stops only the user's dismissal; a pop from code still closes the dialog. It also
    // ends the wait on the local result before the second half begins.
    nav->pop();
    nav->finishAnimations();

    Awaited open;
    tasks.push_back(collect(nav->showDialog(dialogContent(&edit)), &open));
    nav->finishAnimations();
    QKeyEvent escape2(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(edit, &escape2);
    EXPECT_TRUE(open.done);
    EXPECT_FALSE(open.value.has_value());
    // On a page Escape does nothing.
    QKeyEvent escape3(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(rootEdit, &escape3);
    EXPECT_EQ(nav->depth(), 1);
}

TEST_F(NavigatorTest, ReturnPressesTheDialogButtonWithTheKeyboard)
{
    // Return and Enter press a focused push or tool button; a field's Return stays its own,
    // and a button that is off, or a toggle, is not pressed by it.
    struct Case {
        const char* name;
        Qt::Key key;
        bool toolButton, enabled, checkable, pressed;
    };
    const Case cases[] = {
        {"Return on a button", Qt::Key_Return, false, true, false, true},
        {"Enter on a button", Qt::Key_Enter, false, true, false, true},
        {"Return on a tool button", Qt::Key_Return, true, true, false, true},
        {"a disabled button", Qt::Key_Return, false, false, false, false},
        {"a toggle", Qt::Key_Return, false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        // The two branches have different types, so one is cast to the common base for the
        // conditional to compile.
        QAbstractButton* button = c.toolButton ? static_cast<QAbstractButton*>(new QToolButton(content))
                                               : new QPushButton(QStringLiteral("OK"), content);
        button->setEnabled(c.enabled);
        button->setCheckable(c.checkable);
        button->setFocusPolicy(Qt::StrongFocus);
        column->addWidget(button);
        int clicks = 0;
        // Disconnects at the end of each round, before the counter it refers to goes.
        const kvtest::ScopedConnection listening =
            QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicks; });
        Route* route = nav->open(RouteKind::dialog, content);
        nav->finishAnimations();
        button->setFocus();
        // The Enter of the numeric pad arrives with the keypad modifier, so a check for no
        // modifiers at all would miss it.
        QKeyEvent press(QEvent::KeyPress, c.key, c.key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QApplication::sendEvent(button, &press);
        EXPECT_EQ(clicks, c.pressed ? 1 : 0);
        // Closed and flushed in each round, so the next dialog is again the only one over the root
        // page.
        route->close();
        nav->finishAnimations();
        flushDeletes();
    }
}

TEST_F(NavigatorTest, FocusMovesIntoTheDialogAndBack)
{
    if (!window->isActiveWindow())
        GTEST_SKIP() << "the platform gives no active window";
    rootEdit->setFocus();
    // Focus has to be settled in the root field first, since that is the control the dialog must
    // remember.
    ASSERT_TRUE(kvtest::runUntil([&] { return rootEdit->hasFocus(); }));
    QLineEdit* edit = nullptr;
    Route* dialog = nav->open(RouteKind::dialog, dialogContent(&edit));
    nav->finishAnimations();
    EXPECT_TRUE(edit->hasFocus());
    dialog->close();
    // Checked without finishing the animations: the keyboard is back as soon as the dialog closes,
    // while its content may still be fading.
    EXPECT_TRUE(rootEdit->hasFocus());
}

// A dialog whose content is made again may delete the control that had the keyboard: the
// keyboard is then nowhere, and a Tab reaches the window. It goes into the topmost dialog, not
// to the page under the veil nor into a dialog that one covers.
TEST_F(NavigatorTest, ATabWithTheKeyboardNowhereGoesIntoTheTopmostDialog)
{
    if (!window->isActiveWindow())
        GTEST_SKIP() << "the platform gives no active window";
    for (const int dialogs : {1, 2}) {
        SCOPED_TRACE(dialogs == 1 ? "one dialog" : "a dialog over another");
        rootEdit->setFocus();
        ASSERT_TRUE(kvtest::runUntil([&] { return rootEdit->hasFocus(); }));
        std::vector<Route*> opened;
        // Both are overwritten for each dialog, so after the loop they name the fields of the
        // topmost one.
        QLineEdit* doomed = nullptr;
        QLineEdit* kept = nullptr;
        for (int i = 0; i < dialogs; ++i) {
            auto* content = new QWidget;
            auto* column = new QVBoxLayout(content);
            doomed = new QLineEdit(content);
            kept = new QLineEdit(content);
            column->addWidget(doomed);
            column->addWidget(kept);
            opened.push_back(nav->open(RouteKind::dialog, content));
            nav->finishAnimations();
        }
        ASSERT_TRUE(doomed->hasFocus());
        // A direct delete and not deleteLater: the focused widget vanishes on the spot and the
        // application has no focus widget at all.
        delete doomed;
        ASSERT_EQ(QApplication::focusWidget(), nullptr);
        // The key goes to the window itself, as there is no focused widget to receive it.
        QTest::keyClick(window.get(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), kept);
        // Closed from the top down: closing the lower dialog first would take the upper one with
        // it, and its pointer would then be stale.
        for (auto it = opened.rbegin(); it != opened.rend(); ++it) {
            (*it)->close();
            nav->finishAnimations();
        }
        flushDeletes();
    }
}

// A dialog opened while the keyboard waits for a control busy with its work (a result shown as
// the work ends) gives the keyboard back to that control when it closes: at once when the
// control is on again by then, else once it is, rather than to the page's first control.
TEST_F(NavigatorTest, ADialogOverABusyControlGivesTheKeyboardBackToIt)
{
    if (!window->isActiveWindow())
        GTEST_SKIP() << "the platform gives no active window";
    for (const bool onBeforeTheClose : {true, false}) {
        SCOPED_TRACE(onBeforeTheClose ? "on again before the dialog closes" : "on again after it closed");
        auto* busy = new QPushButton(QStringLiteral("work"), rootPage);
        busy->setGeometry(10, 50, 100, 30);
        busy->show();
        busy->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(kvtest::runUntil([&] { return busy->hasFocus(); }));
        // Switches the control off as if its work had begun. Plain disabling would let the
        // keyboard move on, and the dialog would have nothing to give it back to.
        setEnabledKeepingFocus(busy, false);
        Route* dialog = nav->open(RouteKind::dialog, dialogContent());
        nav->finishAnimations();
        if (onBeforeTheClose)
            setEnabledKeepingFocus(busy, true);
        dialog->close();
        nav->finishAnimations();
        // With the control still off when the dialog closes, the keyboard stays nowhere; it may
        // not settle on the root field in the meantime, and switching the control on brings it
        // back.
        if (!onBeforeTheClose) {
            EXPECT_EQ(QApplication::focusWidget(), nullptr) << "the keyboard went on while the control was busy";
            setEnabledKeepingFocus(busy, true);
        }
        EXPECT_EQ(QApplication::focusWidget(), busy);
        // Deleted at once, so the next round's button does not share the page with this one.
        delete busy;
        flushDeletes();
    }
}

TEST_F(NavigatorTest, ReducedMotionDropsTransitions)
{
    // Durations pass through Motion::of: 280 stays 280 in normal motion and becomes 0 when motion
    // is reduced.
    EXPECT_EQ(Motion::of(280), 280);
    setTheme(QStringLiteral("papier"), true);
    EXPECT_TRUE(Motion::reduced());
    EXPECT_EQ(Motion::of(280), 0);
    EXPECT_EQ(Motion::of(160), 0);

    QPointer<QWidget> content = dialogContent();
    Route* dialog = nav->open(RouteKind::dialog, content);
    EXPECT_FALSE(nav->isAnimating());
    EXPECT_TRUE(content->isVisible());
    dialog->close();
    EXPECT_FALSE(nav->isAnimating());
    // No finishAnimations() is needed here: without a transition the content is released by the
    // close, and only its deferred deletion remains.
    flushDeletes();
    EXPECT_TRUE(content.isNull());

    // Pages switch at once too.
    auto* page = new QWidget;
    nav->open(RouteKind::page, page);
    EXPECT_FALSE(nav->isAnimating());
    EXPECT_TRUE(page->isVisible());
    // With animation the page below is hidden only once the transition has settled; here that is
    // already so when open() returns.
    EXPECT_FALSE(rootPage->isVisible());
    nav->pop();
    EXPECT_FALSE(nav->isAnimating());
    EXPECT_TRUE(rootPage->isVisible());
}

TEST_F(NavigatorTest, AnimatedPagesSettleThroughTheEventLoop)
{
    auto* page = new QWidget;
    nav->open(RouteKind::page, page);
    EXPECT_TRUE(nav->isAnimating());
    // Lets the animation run in real time instead of cutting it short, so its own end has to put
    // the pages in their final state.
    ASSERT_TRUE(kvtest::runUntil([&] { return !nav->isAnimating(); }));
    EXPECT_TRUE(page->isVisible());
    EXPECT_FALSE(rootPage->isVisible());
    nav->pop();
    // The root page is shown as soon as the pop starts, because it has to be seen behind the page
    // that leaves.
    EXPECT_TRUE(rootPage->isVisible());
    ASSERT_TRUE(kvtest::runUntil([&] { return !nav->isAnimating(); }));
}

// While a modal comes in, its content is painted from a still image; a click the user aims at
// a control they already see must still reach it.
TEST_F(NavigatorTest, AClickOnAModalStillComingInReachesTheControlUnderIt)
{
    const struct {
        RouteKind kind;
        const char* name;
    } cases[] = {
        {RouteKind::dialog, "dialog"},
        {RouteKind::generalDialog, "general dialog"},
        {RouteKind::sheet, "sheet"},
        {RouteKind::popup, "popup"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("coming"));
        auto* column = new QVBoxLayout(content);
        auto* button = new QPushButton(QStringLiteral("Go"), content);
        column->addWidget(button);
        int clicks = 0;
        const kvtest::ScopedConnection listening =
            QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
        Route* route = nav->open(c.kind, content);
        // The click has to fall inside the transition; with the content already in place the test
        // would prove nothing.
        ASSERT_TRUE(nav->isAnimating());
        // The layer above the navigator takes the press while the content is hidden.
        QWidget* layer = nav->childAt(button->mapTo(nav, button->rect().center()));
        // childAt() skips hidden widgets. The real button is hidden while its image is shown, so
        // the widget found at its place is the layer.
        ASSERT_NE(layer, nullptr);
        ASSERT_FALSE(button->isVisible());
        // Clicks the layer at the spot where the button will be, with the button's centre mapped
        // into the layer's own coordinates.
        QTest::mouseClick(layer, Qt::LeftButton, {}, button->mapTo(layer, button->rect().center()));
        // One click, neither lost nor doubled. The content is now really shown, and the press was
        // not taken for one on the barrier, which would have closed the route.
        EXPECT_EQ(clicks, 1);
        EXPECT_TRUE(button->isVisible());
        EXPECT_FALSE(route->isDone());
        route->close();
        nav->finishAnimations();
        flushDeletes();
    }
}

TEST_F(NavigatorTest, APressOnAModalComingInOverAPlainAreaEndsThere)
{
    // What lies under the pointer ignores the mouse (a label, the content's own ground): the
    // press and release it hands back to the layer end there, with the route still open.
    for (const bool release : {false, true}) {
        SCOPED_TRACE(release ? "a click" : "a drag");
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        auto* label = new QLabel(QStringLiteral("Fiche"), content);
        // Large enough that the centre of the label and the point four pixels further on both lie
        // over it.
        label->setMinimumSize(200, 80);
        column->addWidget(label);
        Route* route = nav->open(RouteKind::generalDialog, content);
        ASSERT_TRUE(nav->isAnimating());
        QWidget* layer = nav->childAt(label->mapTo(nav, label->rect().center()));
        ASSERT_NE(layer, nullptr);
        const QPoint at = label->mapTo(layer, label->rect().center());
        // Qt passes a mouse event that a widget ignores on to its parents, so the press given to
        // the label climbs back to the layer. If the layer handed it down again, the two would go
        // round without end.
        QTest::mousePress(layer, Qt::LeftButton, {}, at);
        QTest::mouseMove(layer, at + QPoint(4, 2));
        if (release)
            QTest::mouseRelease(layer, Qt::LeftButton, {}, at + QPoint(4, 2));
        EXPECT_FALSE(route->isDone());
        route->close();
        nav->finishAnimations();
        flushDeletes();
    }
}

TEST_F(NavigatorTest, KeysTypedWhileAModalComesInAreNotLost)
{
    // A letter goes to the field the content puts the keyboard in; a Tab brings the keyboard
    // into that field rather than being lost.
    for (const bool tab : {false, true}) {
        SCOPED_TRACE(tab ? "Tab" : "a letter");
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        auto* first = new QLineEdit(content);
        auto* second = new QLineEdit(content);
        column->addWidget(first);
        column->addWidget(second);
        Route* route = nav->open(RouteKind::dialog, content);
        ASSERT_TRUE(nav->isAnimating());
        // While the content is hidden its fields cannot hold the keyboard, so the layer has it and
        // receives what is typed.
        QWidget* layer = QApplication::focusWidget();
        ASSERT_NE(layer, nullptr);
        ASSERT_FALSE(first->isVisible()) << "the content is already in";
        QTest::keyClick(layer, tab ? Qt::Key_Tab : Qt::Key_A);
        // The first key cuts the transition short, which brings in the real content that can take
        // it.
        EXPECT_FALSE(nav->isAnimating());
        EXPECT_EQ(QApplication::focusWidget(), first);
        // The letter that ended the transition is also typed into the field. The Tab is used up by
        // entering the first field; it neither leaves a character nor skips to the second.
        EXPECT_EQ(first->text(), tab ? QString() : QStringLiteral("a"));
        // Once in, Tab moves on as usual.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), second);
        route->close();
        nav->finishAnimations();
        flushDeletes();
    }
}

TEST_F(NavigatorTest, AlertDialogPaddingsAndPhoneCard)
{
    auto* plain = new AlertDialog;
    plain->setContentText(QStringLiteral("Body"));
    // Without a title or an icon above it the text keeps 22 at the top; with either of them the
    // gap is 14.
    EXPECT_EQ(plain->contentPadding().top(), 22);
    auto* titled = new AlertDialog;
    titled->setTitle(QStringLiteral("Title"));
    EXPECT_EQ(titled->contentPadding().top(), 14);
    EXPECT_EQ(titled->titlePadding(), QMargins(24, 22, 24, 0));
    EXPECT_EQ(titled->actionsPadding(), QMargins(24, 12, 24, 20));
    auto* iconOnly = new AlertDialog;
    iconOnly->setIcon(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning));
    // The tone is set after the icon and still reaches it, as the dialog made this icon itself.
    iconOnly->setTone(DialogTone::danger);
    EXPECT_EQ(iconOnly->contentPadding().top(), 14);
    ASSERT_NE(iconOnly->iconWidget(), nullptr);
    EXPECT_EQ(iconOnly->iconWidget()->tone(), DialogTone::danger);
    // A ready icon keeps its own tone.
    auto* own = new AlertDialog;
    own->setIconWidget(new DialogIcon(QIcon(), DialogTone::warning));
    own->setTone(DialogTone::danger);
    EXPECT_EQ(own->iconWidget()->tone(), DialogTone::warning);
    // These three were never shown, so no navigator owns them and the test deletes them. `titled`
    // goes to the navigator below.
    delete plain;
    delete iconOnly;
    delete own;

    // Narrow window: bottom card whose close button dismisses.
    window->resize(600, 500);
    kvtest::drainEvents();
    Awaited result;
    titled->addAction(new QPushButton(QStringLiteral("OK")));
    tasks.push_back(collect(nav->showDialog(titled), &result));
    nav->finishAnimations();
    ASSERT_TRUE(titled->isPhoneCard());
    // The card keeps 8 pixels from the sides and the bottom. In a navigator of 600 by 500 it is
    // 584 wide and its last row is 491, because QRect::bottom() names the last row inside: 500 - 1
    // - 8.
    EXPECT_EQ(titled->geometry().left(), 8);
    EXPECT_EQ(titled->geometry().width(), nav->width() - 16);
    EXPECT_EQ(titled->geometry().bottom(), nav->height() - 1 - 8);
    ASSERT_NE(titled->closeButton(), nullptr);
    titled->closeButton()->click();
    EXPECT_TRUE(result.done);
    EXPECT_FALSE(result.value.has_value());
}

// A part of the content that shows once the dialog is open (a field for "other", an error)
// makes the card taller, and the card gives the room back when the part goes again.
TEST_F(NavigatorTest, AnOpenDialogTakesTheHeightOfWhatItsContentShowsNow)
{
    auto* dialog = new AlertDialog;
    dialog->setTitle(QStringLiteral("Title"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new QLabel(QStringLiteral("Reason")));
    // A plain part that shows: the theme's style sheet holds line edits at its own height, so
    // a tall line edit here would measure the style sheet rather than the dialog.
    auto* extra = new QWidget;
    // Hidden at first, so it has no part in the height measured below.
    extra->setMinimumHeight(120);
    extra->hide();
    column->addWidget(extra);
    dialog->setContent(content);
    dialog->addAction(new QPushButton(QStringLiteral("OK")));
    Awaited result;
    tasks.push_back(collect(nav->showDialog(dialog), &result));
    nav->finishAnimations();
    kvtest::drainEvents();
    // Measured after the transition and the pending layout, so it is the settled height to which
    // the card must return.
    const int closed = dialog->height();

    extra->show();
    // Waits, because the new height comes through layout events and not within show(). At least
    // 120 more, since the column may add spacing around the part.
    EXPECT_TRUE(kvtest::runUntil([&] { return dialog->height() >= closed + 120; })) << dialog->height();
    kvtest::drainEvents();
    // The whole of the part is visible: a card that grew too little would cut it off and leave a
    // smaller region.
    EXPECT_EQ(extra->visibleRegion(), QRegion(extra->rect()));
    extra->hide();
    EXPECT_TRUE(kvtest::runUntil([&] { return dialog->height() == closed; })) << dialog->height();
    nav->pop();
    EXPECT_TRUE(result.done);
}

// A scrollable dialog taller than its window: the card stays inside the window and its content
// scrolls, the last control reachable, however often the card is built again (a new title, the
// phone card and back): each build took the content into a new scroll area while the old one
// still held it.
TEST_F(NavigatorTest, AScrollableDialogScrollsItsContentThroughEveryRebuild)
{
    auto* dialog = new AlertDialog;
    dialog->setTitle(QStringLiteral("Transfers"));
    auto* content = new QWidget;
    auto* rows = new QVBoxLayout(content);
    QPushButton* last = nullptr;
    // Forty buttons need far more than the 600 pixels of the window, so the content has to scroll.
    for (int i = 0; i < 40; ++i) {
        last = new QPushButton(QStringLiteral("Row %1").arg(i), content);
        last->setObjectName(QStringLiteral("row%1").arg(i));
        rows->addWidget(last);
    }
    dialog->setContent(content);
    dialog->setScrollable(true);
    auto* ok = new QPushButton(QStringLiteral("OK"));
    dialog->addAction(ok);
    Awaited result;
    tasks.push_back(collect(nav->showDialog(dialog), &result));
    nav->finishAnimations();
    // Each of the next steps builds the card again: the new title, the narrow window with its
    // phone card, and the wide window after it.
    dialog->setTitle(QStringLiteral("Transfers, again"));
    window->resize(600, 500);
    kvtest::drainEvents();
    ASSERT_TRUE(dialog->isPhoneCard());
    window->resize(900, 600);
    kvtest::drainEvents();
    // Scroll areas replaced on the way may still await their deferred deletion and would be
    // counted below.
    flushDeletes();
    ASSERT_FALSE(dialog->isPhoneCard());

    // True if the middle of `w` lies within the card and the widget found there is `w` or a part
    // of it. A row that is scrolled out of view or covered by something else fails.
    const auto under = [&](QWidget* w) {
        const QPoint middle = w->mapTo(window.get(), w->rect().center());
        QWidget* hit = window->childAt(middle);
        return dialog->geometry().contains(w->mapTo(nav, w->rect().center())) && hit
               && (hit == w || w->isAncestorOf(hit));
    };
    EXPECT_TRUE(nav->rect().contains(dialog->geometry())) << "the card leaves the window";
    EXPECT_GT(dialog->height(), 300) << "a scrollable card still takes the room there is";
    EXPECT_TRUE(under(ok));
    auto* scroll = dialog->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // The content must have ended up in the scroll area that survived and not have gone with a
    // replaced one.
    EXPECT_EQ(scroll->widget(), content);
    EXPECT_EQ(dialog->findChildren<QScrollArea*>().size(), 1) << "the old scroll areas are gone";
    // The last row is out of sight before the scrolling, so the check after it shows that the
    // scroll bar made the difference.
    EXPECT_FALSE(under(last));
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    kvtest::drainEvents();
    EXPECT_TRUE(under(last));
    nav->topmost()->close();
    EXPECT_TRUE(result.done);
}

// Offscreen pictures for a look at the result: KV_SHOT_DIR=/tmp/kv-shots.
TEST_F(NavigatorTest, Screenshots)
{
    const QString dir = shotDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    QDir().mkpath(dir);
    for (const char* theme : {"papier", "encre"}) {
        setTheme(QString::fromLatin1(theme));
        // Slow openings under the first theme could otherwise switch the blur off in the second
        // one's pictures.
        BlurPolicy::instance().resetForTest();
        auto* page = new QWidget;
        page->setAutoFillBackground(true);
        QPalette pal = page->palette();
        pal.setColor(QPalette::Window, Palette::current().background());
        pal.setColor(QPalette::WindowText, Palette::current().ink());
        page->setPalette(pal);
        auto* l = new QVBoxLayout(page);
        for (int i = 0; i < 8; ++i) {
            auto* label = new QLabel(
                QStringLiteral("Écriture %1 — Facture fournisseur 2026-%2  1 234,56").arg(i + 1).arg(i + 10), page);
            QFont f = label->font();
            f.setPixelSize(18);
            label->setFont(f);
            l->addWidget(label);
        }
        auto* accent = new QLabel(QStringLiteral("Nouvelle écriture"), page);
        accent->setAutoFillBackground(true);
        QPalette ap = accent->palette();
        ap.setColor(QPalette::Window, Palette::current().accent());
        ap.setColor(QPalette::WindowText, Palette::current().onAccent());
        accent->setPalette(ap);
        accent->setMinimumHeight(40);
        l->addWidget(accent);
        window->resize(1000, 640);
        nav->open(RouteKind::page, page);
        nav->finishAnimations();
        auto* alert = new AlertDialog;
        alert->setTone(DialogTone::danger);
        alert->setIcon(QApplication::style()->standardIcon(QStyle::SP_TrashIcon));
        alert->setTitle(QStringLiteral("Supprimer l'écriture ?"));
        alert->setContentText(
            QStringLiteral("Cette écriture sera supprimée définitivement. Cette action est irréversible."));
        alert->addAction(new QPushButton(QStringLiteral("Annuler")));
        alert->addAction(new QPushButton(QStringLiteral("Supprimer")));
        nav->open(RouteKind::dialog, alert);
        nav->finishAnimations();
        kvtest::drainEvents();
        kvtest::savePicture(window->grab(), dir + QStringLiteral("/nav-%1.png").arg(QString::fromLatin1(theme)));
        // The open dialog goes through the resize, so the second picture shows the same dialog in
        // its narrow form.
        window->resize(600, 640);
        kvtest::drainEvents();
        kvtest::savePicture(window->grab(), dir + QStringLiteral("/nav-%1-phone.png").arg(QString::fromLatin1(theme)));
        // Takes the dialog and the page away together, so the next theme starts again from the
        // root page.
        nav->popToFirst();
        nav->finishAnimations();
        flushDeletes();
    }
}

} // namespace

// A popup hangs under its anchor, pushed back inside the window with an 8-point margin when its
// anchor sits at a side; a window too narrow for the margin still holds the whole popup.
TEST_F(NavigatorTest, PopupsKeepClearOfTheWindowSides)
{
    struct Case {
        int anchorX;
        int windowWidth;
        int expectedLeft;
    };
    // The popup is 200 wide. Anchored at 880 of 900 it would run out at the right, so it moves to
    // 692; at 0 it is pushed in to 8; at 300 it fits and stays.
    for (const Case& c : {Case{880, 900, 900 - 200 - 8}, Case{0, 900, 8}, Case{300, 900, 300}, Case{50, 210, 5}}) {
        window->resize(c.windowWidth, 600);
        kvtest::drainEvents();
        // A fixed size hint keeps the arithmetic independent of fonts and style.
        struct Panel : QWidget {
            QSize sizeHint() const override { return {200, 120}; }
        };
        auto* content = new Panel;
        Route* popup = nav->openPopup(content, PopupOptions{QRect(c.anchorX, 20, 20, 30), true, {}});
        nav->finishAnimations();
        kvtest::drainEvents();
        // Measures the content in the navigator's coordinates, whatever widgets the popup places
        // in between.
        const QRect placed(content->mapTo(nav, QPoint(0, 0)), content->size());
        // 216 is the popup plus a margin of 8 on both sides. At 210 there is no room for both, so
        // only staying inside the window is asked.
        if (c.windowWidth >= 216) {
            EXPECT_EQ(placed.left(), c.expectedLeft) << c.anchorX;
        } else {
            EXPECT_GE(placed.left(), 0) << c.windowWidth;
            // QRect::right() is the last column inside the rectangle, hence the comparison with
            // the width less one.
            EXPECT_LE(placed.right(), nav->width() - 1) << c.windowWidth;
        }
        // The anchor covers rows 20 to 49, so the popup starts at row 53.
        EXPECT_EQ(placed.top(), 20 + 30 - 1 + 4) << c.anchorX; // 4 points under the anchor's last row
        popup->close(QVariant());
        nav->finishAnimations();
        flushDeletes();
    }
}
