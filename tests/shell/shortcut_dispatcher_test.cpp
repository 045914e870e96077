// The shortcut dispatcher against fake scopes and routes: which row a key press matches, which
// scope answers, what typing keeps from it, and its silence behind the app lock.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "kit/navigation/navigator.h"
#include "shell/command_registration.h"
#include "shell/shortcut_dispatcher.h"
#include "shell/shortcut_table.h"
#include "support/features.h"
#include "support/scoped_connection.h"
#include "support/screen_theme.h"
#include "support/wait.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

constexpr auto Ctrl = Qt::ControlModifier;
constexpr auto Shift = Qt::ShiftModifier;

// Auto-repeat stays at the constructor's default of false, so a press built here counts as a first
// press. The scan code is 0 unless a case stands for a physical key, as 10 does for the 1 key in
// the AZERTY cases.
QKeyEvent press(int key, Qt::KeyboardModifiers mods = {}, const QString& text = {}, quint32 scanCode = 0)
{
    return QKeyEvent(QEvent::KeyPress, key, mods, scanCode, 0, 0, text);
}

// The dispatcher reads its surroundings through three callbacks into this fixture. They look at
// the members when called, so a test can change `focus`, `covered` or `gateOpen` between two
// presses without registering anything again.
class DispatcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The workspace tabs' rows come from the registry of the window the keys go to.
        kvtest::registerTabsOnly();
        // The keys go to `window` until a test moves `focus`. A test that moves it to a widget
        // outside this window and expects the tabs' or features' keys has to attach the registry
        // there as well.
        FeatureRegistry::attach(&window, &kvtest::testRegistry());
        dispatcher.setFocusProvider([this] { return focus; });
        // Covering is simulated: only membership of the set counts, so tests need no navigator and
        // no visible widgets to put one scope behind another.
        dispatcher.setCoverTest([this](const QWidget* w) { return covered.contains(w); });
        dispatcher.setGateOpen([this] { return gateOpen; });
    }

    // A scope on `owner` answering every id of the table (and the window rows) by recording it.
    ShortcutHandlers recordingAll(const QString& tag = {})
    {
        // An id that has several rows still ends with one handler, because a later assignment
        // replaces the earlier one. The id is copied into the lambda, so the handler doesn't
        // depend on the loop's `row` afterwards. `tag` goes in front of the recorded id, as in
        // "old:save", to show which scope answered.
        ShortcutHandlers handlers;
        for (const auto* rows : {&kvtest::testRegistry().shortcutRows(), &Shortcuts::systemRows()})
            for (const Shortcut& row : *rows)
                handlers[row.id] = [this, id = row.id, tag] { fired << tag + id; };
        return handlers;
    }

    QString fire(const QKeyEvent& event)
    {
        // The record is emptied first, so the result belongs to this key alone. The dispatcher's
        // return value must then agree with it: true exactly when a handler wrote to `fired`.
        // Handlers used with this helper must therefore record there. Two handlers run by one
        // press would come back joined, as "a,b", and fail the caller's comparison.
        fired.clear();
        const bool handled = dispatcher.handleKey(event);
        EXPECT_EQ(handled, !fired.isEmpty());
        return fired.isEmpty() ? QString() : fired.join(QLatin1Char(','));
    }

    ShortcutDispatcher dispatcher;
    // The window the keys go to when a case names no focus: it holds the features' registry.
    QWidget window;
    // Not owned. Tests point it at widgets on their own stack, or set it to null for a keyboard
    // that is nowhere, so it must be set again before a key is sent once such a widget is gone.
    QWidget* focus = &window;
    // Widgets the cover test reports as lying behind something. A scope is looked up here by its
    // own widget, so covering a page says nothing about a dialog's scope.
    QSet<const QWidget*> covered;
    bool gateOpen = true;
    QStringList fired;
};

// One press and the id it should run. `scanCode` 0 leaves the physical key unspecified, and
// `typing` chooses whether the line edit or the plain page has the focus.
struct KeyCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers mods;
    const char* text;
    quint32 scanCode;
    bool typing;
    const char* expected; // "" = nothing fires
};

// One scope answers every id here, so the outcome depends on which row matches and on what typing
// holds back, not on a choice between scopes.
TEST_F(DispatcherTest, KeyPressesResolveToTheRightRow)
{
    // The focus moves to this page instead of the fixture's window, so it needs the registry
    // itself for the tabs' and features' rows to be found.
    QWidget page;
    FeatureRegistry::attach(&page, &kvtest::testRegistry());
    ShortcutScope scope(&page, recordingAll(), false, &dispatcher);
    QLineEdit field(&page);
    QPushButton button(&page);

    // The digit cases separate the character from the physical key. On AZERTY the 1 key gives "&",
    // so Ctrl with Key_Ampersand and scan code 10 must still run go_dashboard, while the same key
    // without Ctrl runs nothing. Shift is tolerated only for some rows: Ctrl+Shift+"!" on the 1
    // key works, but Ctrl+Shift+K doesn't open the palette.
    const KeyCase cases[] = {
        {"ctrl K", Qt::Key_K, Ctrl, "k", 0, false, "palette"},
        {"ctrl shift K: shift not optional", Qt::Key_K, Ctrl | Shift, "K", 0, false, ""},
        {"ctrl shift comma goes to preferences first", Qt::Key_Comma, Ctrl | Shift, ",", 0, false, "preferences"},
        {"ctrl colon like ctrl slash", Qt::Key_Colon, Ctrl | Shift, ":", 0, false, "shortcuts_help"},
        {"ctrl 1", Qt::Key_1, Ctrl, "1", 10, false, "go_dashboard"},
        {"ctrl shift ! on the 1 key (layout needing shift)", Qt::Key_Exclam, Ctrl | Shift, "!", 10, false,
         "go_dashboard"},
        {"AZERTY ctrl & on the 1 key", Qt::Key_Ampersand, Ctrl, "&", 10, false, "go_dashboard"},
        {"AZERTY ctrl é on the 2 key", Qt::Key_Eacute, Ctrl, "é", 11, false, "go_entries"},
        {"AZERTY ctrl ( on the 5 key", Qt::Key_ParenLeft, Ctrl, "(", 14, false, "go_vat"},
        {"AZERTY ctrl à on the 0 key", Qt::Key_Agrave, Ctrl, "à", 19, false, "go_exports"},
        {"AZERTY & without ctrl fires nothing", Qt::Key_Ampersand, {}, "&", 10, false, ""},
        {"ctrl shift I", Qt::Key_I, Ctrl | Shift, "I", 0, false, "go_invoice"},
        {"I alone", Qt::Key_I, {}, "i", 0, false, "ignore"},
        {"L alone", Qt::Key_L, {}, "l", 0, false, "letter"},
        {"ctrl L", Qt::Key_L, Ctrl, "l", 0, false, "match"},
        {"Enter", Qt::Key_Return, {}, "\r", 0, false, "open"},
        {"ctrl Enter", Qt::Key_Return, Ctrl, "\r", 0, false, "validate"},
        {"ctrl keypad Enter", Qt::Key_Enter, Ctrl | Qt::KeypadModifier, "\r", 0, false, "validate"},
        {"ctrl alt K", Qt::Key_K, Ctrl | Qt::AltModifier, "k", 0, false, ""},
        {"ctrl meta K", Qt::Key_K, Ctrl | Qt::MetaModifier, "k", 0, false, ""},
        {"Escape outside a field", Qt::Key_Escape, {}, "", 0, false, "close"},
        {"ctrl Delete outside a field", Qt::Key_Delete, Ctrl, "", 0, false, "delete"},
        {"ctrl Backspace outside a field", Qt::Key_Backspace, Ctrl, "", 0, false, "delete"},
        {"ctrl Q", Qt::Key_Q, Ctrl, "q", 0, false, "quit"},
        {"F11", Qt::Key_F11, {}, "", 0, false, "full_screen"},
        // Typing: the field keeps its own keys.
        {"typing Escape", Qt::Key_Escape, {}, "", 0, true, ""},
        {"typing ctrl C", Qt::Key_C, Ctrl, "c", 0, true, ""},
        {"typing ctrl A", Qt::Key_A, Ctrl, "a", 0, true, ""},
        {"typing Down", Qt::Key_Down, {}, "", 0, true, ""},
        {"typing Enter", Qt::Key_Return, {}, "\r", 0, true, ""},
        {"typing Space", Qt::Key_Space, {}, " ", 0, true, ""},
        {"typing L", Qt::Key_L, {}, "l", 0, true, ""},
        {"typing I", Qt::Key_I, {}, "i", 0, true, ""},
        {"typing ctrl Delete deletes a word", Qt::Key_Delete, Ctrl, "", 0, true, ""},
        {"typing ctrl Backspace deletes a word", Qt::Key_Backspace, Ctrl, "", 0, true, ""},
        {"typing ctrl Enter", Qt::Key_Return, Ctrl, "\r", 0, true, "validate"},
        {"typing ctrl S", Qt::Key_S, Ctrl, "s", 0, true, "save"},
        {"typing AZERTY ctrl &", Qt::Key_Ampersand, Ctrl, "&", 10, true, "go_dashboard"},
    };
    for (const KeyCase& c : cases) {
        focus = c.typing ? &field : &page;
        // The text is decoded as UTF-8 because of "é" and "à"; the ids are plain ASCII. An
        // expected "" equals the null string `fire` returns when nothing ran, since QString
        // compares the two as equal.
        EXPECT_EQ(fire(press(c.key, c.mods, QString::fromUtf8(c.text), c.scanCode)), QString::fromLatin1(c.expected))
            << c.name;
    }

    // A button reached with Tab keeps Space (it presses it); the other list keys still fire.
    focus = &button;
    EXPECT_EQ(fire(press(Qt::Key_Space, {}, QStringLiteral(" "))), QString()) << "Space on a button";
    // The same Down and Ctrl+A run nothing from the line edit in the cases above, so a button
    // mustn't be treated as a typing field as a whole: only its Space is held back.
    EXPECT_EQ(fire(press(Qt::Key_Down)), QStringLiteral("next")) << "Down on a button";
    EXPECT_EQ(fire(press(Qt::Key_A, Ctrl, QStringLiteral("a"))), QStringLiteral("select_all")) << "ctrl A on a button";
}

TEST_F(DispatcherTest, TypingIsSeenFromInsideAnEditAndNotInReadOnlyFields)
{
    QWidget page;
    ShortcutScope scope(&page, recordingAll(), false, &dispatcher);
    QLineEdit readOnly(&page);
    readOnly.setReadOnly(true);
    focus = &readOnly;
    // Escape is the probe in both halves. It gives "close" where the focus isn't taken as typing
    // and nothing where it is. A read-only field has no text to protect, so it counts as the first
    // kind.
    EXPECT_EQ(fire(press(Qt::Key_Escape)), QStringLiteral("close"));

    // The focus on an inner part of an editing control still counts as typing.
    QLineEdit field(&page);
    // A plain QWidget, not an edit, so typing can only be recognised through its parent, the line
    // edit.
    QWidget inner(&field);
    focus = &inner;
    EXPECT_EQ(fire(press(Qt::Key_Escape)), QString());
}

TEST_F(DispatcherTest, KeyRepeatAndReleaseNeverFire)
{
    // The scope is global and has a handler for "palette", so the refusals below can only come
    // from the kind of event, not from a missing or covered scope.
    ShortcutScope scope(nullptr, recordingAll(), true, &dispatcher);
    // The last argument marks the press as an auto-repeat. Holding Ctrl+K down must not run the
    // command again and again.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_K, Ctrl, QStringLiteral("k"), true);
    EXPECT_FALSE(dispatcher.handleKey(repeat));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_K, Ctrl, QStringLiteral("k"));
    EXPECT_FALSE(dispatcher.handleKey(release));
}

// "Newest" means registered last. The two widgets are unrelated, so neither nesting nor focus
// decides between their scopes.
TEST_F(DispatcherTest, NewestScopeAnswersAndAnEmptyHandlerSwitchesTheIdOff)
{
    QWidget older, newer;
    ShortcutScope first(&older, recordingAll(QStringLiteral("old:")), false, &dispatcher);
    // Held by pointer so that the test can end this scope midway with `reset` while the older one
    // lives on.
    auto second = std::make_unique<ShortcutScope>(
        &newer,
        ShortcutHandlers{{QStringLiteral("save"), [this] { fired << QStringLiteral("new:save"); }},
                         {QStringLiteral("refresh"), nullptr}},
        false, &dispatcher);

    EXPECT_EQ(fire(press(Qt::Key_S, Ctrl)), QStringLiteral("new:save"));
    EXPECT_EQ(fire(press(Qt::Key_K, Ctrl)), QStringLiteral("old:palette")); // not in the newer map
    // An id with an empty handler differs from an id left out. "palette" is missing from the newer
    // map and falls through to the older scope, while "refresh" is present but empty and stops the
    // search, although the older scope could answer it.
    EXPECT_EQ(fire(press(Qt::Key_R, Ctrl)), QString());                     // switched off
    // Asking and dispatching by id follow the same rule as the key press, so a menu entry for a
    // switched-off id has nothing to run either.
    EXPECT_FALSE(dispatcher.isAvailable(QStringLiteral("refresh")));
    EXPECT_FALSE(dispatcher.dispatch(QStringLiteral("refresh")));

    // The whole map is replaced, not merged: "save" is no longer in it, so Ctrl+S falls to the
    // older scope. The scope keeps its place as the newest, which is why its "refresh" wins.
    second->setHandlers({{QStringLiteral("refresh"), [this] { fired << QStringLiteral("new:refresh"); }}});
    EXPECT_EQ(fire(press(Qt::Key_R, Ctrl)), QStringLiteral("new:refresh"));
    EXPECT_EQ(fire(press(Qt::Key_S, Ctrl)), QStringLiteral("old:save"));

    // Destroying the scope unregisters it, and the older handler for "refresh" becomes reachable
    // again.
    second.reset();
    EXPECT_EQ(fire(press(Qt::Key_R, Ctrl)), QStringLiteral("old:refresh"));
}

TEST_F(DispatcherTest, AMatchingRowWithoutHandlerLetsLaterRowsTry)
{
    // Without "preferences", Ctrl+Shift+comma reaches "go_settings".
    ShortcutScope scope(nullptr, {{QStringLiteral("go_settings"), [this] { fired << QStringLiteral("go_settings"); }}},
                        true, &dispatcher);
    // In the table of key cases the same press gives "preferences", because that row comes first
    // and has a handler there. Here no scope holds it, so matching must go on to the next row
    // instead of ending at the first match.
    EXPECT_EQ(fire(press(Qt::Key_Comma, Ctrl | Shift)), QStringLiteral("go_settings"));
}

// The third constructor argument makes a scope global. Such a scope goes on answering while its
// own widget is covered.
TEST_F(DispatcherTest, CoveredScopesAreSkippedButGlobalOnesAnswer)
{
    QWidget shell, page, dialog;
    ShortcutScope global(&shell, {{QStringLiteral("palette"), [this] { fired << QStringLiteral("shell:palette"); }}},
                         true, &dispatcher);
    ShortcutScope pageScope(&page, recordingAll(QStringLiteral("page:")), false, &dispatcher);
    auto dialogScope = std::make_unique<ShortcutScope>(
        &dialog, ShortcutHandlers{{QStringLiteral("close"), [this] { fired << QStringLiteral("dialog:close"); }}},
        false, &dispatcher);

    // `shell` is in the set on purpose: without it, "shell:palette" below would prove nothing
    // about global scopes.
    covered = {&page, &shell}; // a dialog lies over the page (and the shell's own route)
    EXPECT_EQ(fire(press(Qt::Key_S, Ctrl)), QString());
    EXPECT_EQ(fire(press(Qt::Key_Escape)), QStringLiteral("dialog:close"));
    EXPECT_EQ(fire(press(Qt::Key_K, Ctrl)), QStringLiteral("shell:palette"));
    // Only "close" from the dialog and "palette" from the global scope remain, though the covered
    // page has a handler for every id. They come in table order, not newest scope first.
    EXPECT_EQ(dispatcher.available(), QStringList({QStringLiteral("palette"), QStringLiteral("close")}));

    // The dialog closes: the page answers again without registering anew.
    dialogScope.reset();
    covered.clear();
    EXPECT_EQ(fire(press(Qt::Key_S, Ctrl)), QStringLiteral("page:save"));
    EXPECT_EQ(fire(press(Qt::Key_Escape)), QStringLiteral("page:close"));
}

TEST_F(DispatcherTest, AScopeWhoseViewIsGoneIsSkipped)
{
    QWidget older;
    ShortcutScope first(&older, recordingAll(QStringLiteral("old:")), false, &dispatcher);
    auto* gone = new QWidget;
    // Registered directly, without a ShortcutScope, so nothing unregisters the entry when the
    // widget is deleted. This leaves an entry whose view is gone, and being the newest it would
    // otherwise win Ctrl+S.
    ShortcutDispatcher::EntryId entry =
        dispatcher.registerScope(gone, {{QStringLiteral("save"), [this] { fired << QStringLiteral("gone:save"); }}});
    delete gone;
    EXPECT_EQ(fire(press(Qt::Key_S, Ctrl)), QStringLiteral("old:save"));
    // The entry is removed by its id, which stays usable after the widget's death.
    dispatcher.unregisterScope(entry);
}

// Here the cover test is the real one, driven by routes opened and closed on a Navigator. The
// handlers write to a local log, so the test dispatches by id instead of using `fire`.
TEST_F(DispatcherTest, RealNavigatorRoutesCoverThePage)
{
    ShortcutDispatcher real; // default cover test: the widget's navigator
    Navigator navigator;
    navigator.resize(800, 600);
    auto* page = new QWidget;
    navigator.open(RouteKind::page, page, DialogOptions{false, QStringLiteral("page"), false});
    QStringList log;
    ShortcutScope shellScope(&navigator, {{QStringLiteral("palette"), [&] { log << QStringLiteral("palette"); }}}, true,
                             &real);
    ShortcutScope pageScope(page, {{QStringLiteral("save"), [&] { log << QStringLiteral("save"); }}}, false, &real);
    EXPECT_TRUE(real.isAvailable(QStringLiteral("save")));

    auto* dialog = new QWidget;
    Route* route = navigator.open(RouteKind::dialog, dialog, DialogOptions{true, QStringLiteral("dialog"), false});
    // Animations are brought to their end before availability is read, so that the check doesn't
    // depend on timing.
    navigator.finishAnimations();
    EXPECT_FALSE(real.isAvailable(QStringLiteral("save")));
    EXPECT_TRUE(real.dispatch(QStringLiteral("palette")));

    route->close();
    navigator.finishAnimations();
    kvtest::drainEvents();
    EXPECT_TRUE(real.dispatch(QStringLiteral("save")));
    // The exact list also shows that "save" ran once, after the dialog closed, and not while it
    // was open.
    EXPECT_EQ(log, QStringList({QStringLiteral("palette"), QStringLiteral("save")}));

    // A page over it, closed and still sliding out, no longer answers: the key is the page's below.
    auto* over = new QWidget;
    navigator.open(RouteKind::page, over, DialogOptions{false, QStringLiteral("over"), false});
    navigator.finishAnimations();
    // This scope is now the newest with "save", so it would win if a page on its way out still
    // counted.
    new ShortcutScope(over, {{QStringLiteral("save"), [&] { log << QStringLiteral("over:save"); }}}, false, &real);
    const QPointer<QWidget> leaving(over);
    navigator.show();
    // Motion has to be on when `pop` is called, as that call starts the slide. It is turned off
    // again straight afterwards, before the assertions, so that one that ends the test early
    // doesn't leave it on for later tests.
    useTheme(QStringLiteral("papier"), false); // the page slides out only with motion on
    navigator.pop();
    useTheme(QStringLiteral("papier"));
    // The widget must still exist here. Were it already deleted, its scope would be skipped for
    // that reason and the check below would say nothing about a page that is leaving.
    ASSERT_TRUE(leaving); // hidden, its picture sliding out in its place
    ASSERT_FALSE(leaving->isVisible());
    log.clear();
    EXPECT_TRUE(real.dispatch(QStringLiteral("save")));
    EXPECT_EQ(log, QStringList({QStringLiteral("save")}));
    // The slide is finished while the navigator and the log are still alive.
    navigator.finishAnimations();
}

TEST_F(DispatcherTest, NothingButQuitAnswersWhileTheGateIsClosed)
{
    // Global and with a handler for every id, so the closed gate is the only thing that can keep a
    // key from being answered.
    ShortcutScope scope(nullptr, recordingAll(), true, &dispatcher);
    gateOpen = false;
    EXPECT_EQ(fire(press(Qt::Key_K, Ctrl)), QString());
    EXPECT_EQ(fire(press(Qt::Key_Escape)), QString());
    EXPECT_EQ(fire(press(Qt::Key_Ampersand, Ctrl, QStringLiteral("&"), 10)), QString());
    EXPECT_FALSE(dispatcher.dispatch(QStringLiteral("palette")));
    EXPECT_EQ(fire(press(Qt::Key_Q, Ctrl)), QStringLiteral("quit"));
    EXPECT_TRUE(dispatcher.dispatch(QStringLiteral("quit")));

    // The gate is asked at each press, so opening it is enough; the scope isn't registered again.
    gateOpen = true;
    EXPECT_EQ(fire(press(Qt::Key_K, Ctrl)), QStringLiteral("palette"));
}

// "help_tour" has a handler but no row. It can be run by id, yet it doesn't appear in `available`,
// which goes through the table: palette, validate, open, although the handlers are given as open,
// palette, validate.
TEST_F(DispatcherTest, DispatchReachesIdsOutsideTheTableAndAvailableKeepsTableOrder)
{
    QStringList log;
    ShortcutScope scope(nullptr,
                        {{QStringLiteral("help_tour"), [&] { log << QStringLiteral("help_tour"); }},
                         {QStringLiteral("open"), [] {}},
                         {QStringLiteral("palette"), [] {}},
                         {QStringLiteral("validate"), [] {}}},
                        true, &dispatcher);
    EXPECT_TRUE(dispatcher.dispatch(QStringLiteral("help_tour")));
    EXPECT_EQ(log, QStringList{QStringLiteral("help_tour")});
    EXPECT_FALSE(dispatcher.dispatch(QStringLiteral("unknown")));
    EXPECT_EQ(dispatcher.available(),
              QStringList({QStringLiteral("palette"), QStringLiteral("validate"), QStringLiteral("open")}));
}

TEST_F(DispatcherTest, ChangesAreNotifiedOncePerEventLoopTurn)
{
    // Declared before the connection, whose lambda holds it by reference, so the connection is
    // destroyed first.
    int notified = 0;
    const kvtest::ScopedConnection listening =
        QObject::connect(&dispatcher, &ShortcutDispatcher::changed, [&] { ++notified; });
    QWidget a, b;
    {
        // Two registrations and one change of handlers make three changes in this turn. The count
        // stays 0 until the event loop runs and then becomes 1.
        ShortcutScope one(&a, {}, false, &dispatcher);
        ShortcutScope two(&b, {}, false, &dispatcher);
        one.setHandlers({{QStringLiteral("save"), [] {}}});
        EXPECT_EQ(notified, 0);
        kvtest::drainEvents();
        EXPECT_EQ(notified, 1);
    }
    kvtest::drainEvents();
    // Both scopes ended at the closing brace. Their two removals share one further notification,
    // which takes the total from 1 to 2.
    EXPECT_EQ(notified, 2);
}

// A control made again takes the keyboard with it: until the user puts it somewhere, the keys
// go to the window, and the features' keys (held by the view inside it) must still answer.
TEST_F(DispatcherTest, WithTheKeyboardNowhereTheViewInTheWindowStillAnswersItsFeaturesKeys)
{
    QWidget main;
    auto* view = new QWidget(&main);
    // The registry hangs on the inner view and not on `main`. Starting from the window, the
    // dispatcher has to find it through the view inside.
    FeatureRegistry::attach(view, &kvtest::testRegistry());
    main.show();
    main.activateWindow();
    // Activation may arrive only after some events have been handled, and with no focus the active
    // window is all there is to start from. The rest would mean nothing without it, hence the
    // assertion.
    ASSERT_TRUE(kvtest::runUntil([&] { return QApplication::activeWindow() == &main; }));
    auto* scope = new ShortcutScope(view, recordingAll(), false, &dispatcher);
    focus = nullptr;
    // "go_dashboard" is a tab's row, which exists only in a registry, so this result shows that
    // the view's registry was found and its scope answered.
    EXPECT_EQ(fire(press(Qt::Key_1, Ctrl, u"1"_s, 10)), u"go_dashboard"_s);
    delete scope;
}

TEST_F(DispatcherTest, TheApplicationFilterHandsKeyPressesOnce)
{
    ShortcutDispatcher real;
    // From here the dispatcher sees events sent through the application, so the test uses
    // `sendEvent` and never calls `handleKey` itself.
    real.install();
    int count = 0;
    // This local hides the fixture's member of the same name. It has no registry attached, and
    // "palette" doesn't need one.
    QWidget window;
    QWidget child(&window);
    auto* scope = new ShortcutScope(&window, {{QStringLiteral("palette"), [&] { ++count; }}}, true, &real);
    QKeyEvent event = press(Qt::Key_K, Ctrl, QStringLiteral("k"));
    // Nothing has the focus offscreen: the window is the first receiver.
    QApplication::sendEvent(&window, &event);
    EXPECT_EQ(count, 1);
    // Sent to a child, the press climbs to the window but still fires once.
    QKeyEvent again = press(Qt::Key_K, Ctrl, QStringLiteral("k"));
    // Qt offers a key press that isn't accepted to the parent widget next, so one press can pass
    // the filter more than once. The count must go from 1 to 2, not to 3.
    QApplication::sendEvent(&child, &again);
    EXPECT_EQ(count, 2);
    // Another window (a file dialog over the main one) keeps its keys.
    QWidget dialog;
    QKeyEvent elsewhere = press(Qt::Key_K, Ctrl, QStringLiteral("k"));
    // The scope is global, yet it doesn't answer: global lifts the cover test within its window
    // but doesn't reach into another window's keys.
    QApplication::sendEvent(&dialog, &elsewhere);
    EXPECT_EQ(count, 2);
    delete scope;
}

TEST(ShortcutTable, CaptionsAndTips)
{
    EXPECT_EQ(Shortcuts::display(QStringLiteral("find")), QStringLiteral("Ctrl+F"));
    EXPECT_EQ(Shortcuts::display(QStringLiteral("validate")), QStringLiteral("Ctrl+↩"));
    EXPECT_EQ(Shortcuts::display(QStringLiteral("delete")), QStringLiteral("Ctrl+⌦"));
    EXPECT_EQ(Shortcuts::display(QStringLiteral("close")), QStringLiteral("Esc"));
    EXPECT_EQ(Shortcuts::tip(QStringLiteral("Search"), QStringLiteral("find")), QStringLiteral("Search (Ctrl+F)"));
    // An unknown id leaves the label as it is, without empty brackets, so a tip can be built
    // without checking the id first.
    EXPECT_EQ(Shortcuts::tip(QStringLiteral("Search"), QStringLiteral("nope")), QStringLiteral("Search"));
    EXPECT_EQ(Shortcuts::first(QStringLiteral("nope")), nullptr);
}

// The tabs' navigation rows join the fixed ones after the global rows: the digit rows by digit
// (1 to 9, then 0), then the other keys by sidebar order, as the help and the menus list them;
// the features' commands follow the shell's lists rows. Every registration has its row, and no
// two rows of the application's registrations answer one key in one scope.
TEST(ShortcutTable, EveryRegistrationHasItsRowInItsPlaceAndNoneClash)
{
    // A registry of its own, filled with the application's linked features instead of the
    // fixture's test set.
    kv::FeatureRegistry registry;
    kvtest::registerLinkedFeatures(registry);
    const std::vector<Shortcut>& rows = registry.shortcutRows();
    EXPECT_EQ(registry.shortcutClashes(), std::vector<ShortcutClash>{});

    // The pointers lead into the registry's own list of tabs, so nothing may be registered while
    // they are in use. Tabs without a key are left out because they have no navigation row.
    std::vector<const TabSpec*> keyed;
    for (const TabSpec& tab : registry.tabs())
        if (tab.key)
            keyed.push_back(&tab);
    QStringList navigation;
    for (const Shortcut& row : rows)
        if (row.group == u"navigation"_s)
            navigation << row.id;
    // Checked before the loop, which pairs rows with keyed tabs and would compare the wrong things
    // if the numbers differed. `tabOf` relies on a navigation row's id being the `shortcutId` of
    // one of these tabs.
    ASSERT_EQ(navigation.size(), qsizetype(keyed.size()));
    for (qsizetype i = 1; i < navigation.size(); ++i) {
        const auto tabOf = [&](const QString& id) {
            return *std::find_if(keyed.begin(), keyed.end(), [&](const TabSpec* t) { return t->shortcutId() == id; });
        };
        const TabSpec* before = tabOf(navigation[i - 1]);
        const TabSpec* after = tabOf(navigation[i]);
        // Puts 0 after 9: digit 1 gives (1 + 9) % 10 = 0, digit 9 gives 18 % 10 = 8 and digit 0
        // gives 9. A key that isn't a digit gets 10, after the whole digit row, and such tabs are
        // then compared by their sidebar order.
        const auto rank = [](const TabSpec* t) { return t->key->digit ? (*t->key->digit + 9) % 10 : 10; };
        EXPECT_TRUE(rank(before) < rank(after) || (rank(before) == rank(after) && before->order <= after->order))
            << navigation[i - 1].toStdString() << " before " << navigation[i].toStdString();
    }
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_LE(rows[i - 1].order, rows[i].order) << rows[i].id.toStdString();
    EXPECT_EQ(rows.front().group, u"global"_s);
    EXPECT_EQ(rows.back().group, u"sheets"_s);
    // A command may be registered without a key; it then needs no row and is passed over.
    for (const CommandSpec& command : registry.commands()) {
        if (command.key) {
            EXPECT_NE(Shortcuts::first(rows, command.id), nullptr) << command.id.toStdString();
        }
    }

    const struct {
        const char* id;
        const char* caption;
    } captions[] = {{"go_dashboard", "Ctrl+1"},
                    {"go_exports", "Ctrl+0"},
                    {"go_invoice", "Ctrl+Shift+I"},
                    {"go_misc", "Ctrl+Shift+D"},
                    {"go_settings", "Ctrl+Shift+,"},
                    {"match", "Ctrl+L"},
                    {"letter", "L"},
                    {"ignore", "I"},
                    {"vat_grid", "Ctrl+G"}};
    for (const auto& c : captions) {
        const Shortcut* row = Shortcuts::first(rows, QString::fromLatin1(c.id));
        ASSERT_NE(row, nullptr) << c.id;
        EXPECT_EQ(row->display(), QString::fromUtf8(c.caption)) << c.id;
    }
    // The shell's table is asked directly here. The rows found above must come from the registry
    // and not leak into the shared table.
    EXPECT_EQ(Shortcuts::first(Shortcuts::table(), u"go_bank"_s), nullptr) << "no tab row outside a registry";
    EXPECT_EQ(Shortcuts::first(Shortcuts::table(), u"match"_s), nullptr) << "no feature's row in the shell's own";
}

// Two registrations that one key press could run in one scope are reported, whatever kind they are.
TEST(ShortcutTable, AKeyTwoRegistrationsShareInOneScopeIsAClash)
{
    const auto tab = [](const char* id, TabKey key) {
        // The label is the same for every tab built here, since only the id and the key matter to
        // a clash. The tab's row is named after its id with "go_" in front, so tab "a" is reported
        // as "go_a".
        return TabSpec{.id = QString::fromLatin1(id), .labelKey = u"nav.bank"_s, .key = key};
    };
    const auto command = [](const char* id, CommandKey key, const char* scope) {
        return CommandSpec{.id = QString::fromLatin1(id),
                           .labelKey = u"shortcuts.find"_s,
                           .key = std::move(key),
                           .scope = QString::fromLatin1(scope)};
    };
    struct Case {
        const char* name;
        std::vector<TabSpec> tabs;
        std::vector<CommandSpec> commands;
        // Compared exactly, so the order within a pair counts. It follows the rows: a shell row
        // such as "find" comes before the command, while the window's "quit" comes after it.
        std::vector<ShortcutClash> expected;
    };
    // Most cases clash on the key, but the last clashes on the id: "save" on Ctrl+J is reported
    // because the shell already has a "save". Two views' scopes may share a key, as "bank" and
    // "vat" do with L. A tab or shell row reaches into every view, so it clashes with a command
    // whichever scope that names.
    const Case cases[] = {
        {"two tabs on one digit", {tab("a", {.digit = 4}), tab("b", {.digit = 4})}, {}, {{u"go_a"_s, u"go_b"_s}}},
        {"a tab on the digit row and a command on the same digit",
         {tab("a", {.digit = 4})},
         {command("four", {.key = Qt::Key_4, .command = true}, "vat")},
         {{u"go_a"_s, u"four"_s}}},
        {"two views' commands on one key",
         {},
         {command("x", {.key = Qt::Key_L}, "bank"), command("y", {.key = Qt::Key_L}, "vat")},
         {}},
        {"one view's commands on one key",
         {},
         {command("x", {.key = Qt::Key_L}, "bank"), command("y", {.key = Qt::Key_L}, "bank")},
         {{u"x"_s, u"y"_s}}},
        {"a view's command on a key of every view",
         {},
         {command("x", {.key = Qt::Key_F, .command = true}, "bank")},
         {{u"find"_s, u"x"_s}}},
        {"an alternative key",
         {},
         {command("x", {.key = Qt::Key_Colon, .command = true}, "bank")},
         {{u"shortcuts_help"_s, u"x"_s}}},
        {"the window's own key",
         {},
         {command("x", {.key = Qt::Key_Q, .command = true}, "bank")},
         {{u"x"_s, u"quit"_s}}},
        {"Shift tells two keys apart",
         {},
         {command("x", {.key = Qt::Key_F, .command = true, .shift = true}, "bank")},
         {}},
        {"an id the shell has",
         {},
         {command("save", {.key = Qt::Key_J, .command = true}, "bank")},
         {{u"save"_s, u"save"_s}}},
    };
    for (const Case& c : cases) {
        // A new registry for each case keeps one case's registrations out of the next. The shell's
        // rows are still taken into account, which is how "find", "shortcuts_help" and "quit" turn
        // up without being registered here.
        kv::FeatureRegistry registry;
        for (const TabSpec& t : c.tabs)
            registry.addTab(t);
        for (const CommandSpec& k : c.commands)
            registry.addCommand(k);
        EXPECT_EQ(registry.shortcutClashes(), c.expected) << c.name;
    }
}

} // namespace
