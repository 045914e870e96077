// The window's menu bar: items follow what the scopes offer, show the dispatcher's captions,
// run through the dispatcher, and answer nothing but Quit behind the closed app lock.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include "kit/dialogs/alert_dialog.h"
#include "l10n/app_locale.h"
#include "shell/menu_bar.h"
#include "shell/shortcut_dispatcher.h"
#include "support/features.h"
#include "support/navigator_window.h"
#include "support/screen_theme.h"
#include "support/wait.h"
#include "theme/theme.h"

using namespace kv;

namespace {

// Returns the first action whose text begins with the prefix, or null when the menu is null or
// nothing matches. The tests match by prefix because an item's text carries its key caption behind
// a tab, as in "Save" followed by "\tCtrl+S", so comparing whole texts would tie each lookup to a
// key. Prefixes are English, which relies on the language chosen in SetUp.
QAction* findItem(QMenu* menu, const QString& startsWith)
{
    if (!menu)
        return nullptr;
    for (QAction* a : menu->actions())
        if (a->text().startsWith(startsWith))
            return a;
    return nullptr;
}

// Fixture that puts a real bar and a real dispatcher together with no key events. A test opens a
// ShortcutScope on the dispatcher, drains events so the bar catches up, then looks items up again
// and triggers them.
class MenuBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppLocale::instance().code.set(QStringLiteral("en"));
        // The lambda reads the member at each call, so a test closes the gate simply by setting
        // gateOpen to false.
        dispatcher.setGateOpen([this] { return gateOpen; });
        // The View menu lists the workspace tabs of the window's registry.
        kvtest::registerTabsOnly();
        // The registry goes onto the window before the bar is built, so the bar can find the tabs
        // from its first build.
        FeatureRegistry::attach(&window, &kvtest::testRegistry());
        bar = new MenuBar(&window, &dispatcher);
        kvtest::drainEvents();
    }

    QMenu* menu(const char* key) { return bar->menuNamed(QString::fromLatin1(key)); }

    // Declared before window so that it is destroyed after it: the window and its children go
    // first, while the dispatcher they were given still exists.
    ShortcutDispatcher dispatcher;
    bool gateOpen = true;
    QWidget window;
    MenuBar* bar = nullptr;
};

TEST_F(MenuBarTest, ItemsFollowTheScopesAndShowTheirCaptions)
{
    QAction* save = findItem(menu("menu.file"), QStringLiteral("Save"));
    ASSERT_NE(save, nullptr);
    EXPECT_TRUE(save->text().endsWith(QStringLiteral("\tCtrl+S")));
    EXPECT_TRUE(save->shortcut().isEmpty()); // the dispatcher is the only path for keys
    // No scope offers "save" yet, so the item is listed but greyed.
    EXPECT_FALSE(save->isEnabled());

    int saves = 0;
    QWidget page;
    ShortcutScope scope(&page, {{QStringLiteral("save"), [&] { ++saves; }}}, false, &dispatcher);
    kvtest::drainEvents(); // the coalesced change rebuilds the menus
    // Looked up again because a rebuild may have freed the action found earlier.
    save = findItem(menu("menu.file"), QStringLiteral("Save"));
    ASSERT_NE(save, nullptr);
    EXPECT_TRUE(save->isEnabled());
    save->trigger();
    EXPECT_EQ(saves, 1);
}

TEST_F(MenuBarTest, SettingsItemRunsGoSettingsEvenThoughItsKeyReachesPreferences)
{
    QStringList log;
    ShortcutScope scope(nullptr,
                        {{QStringLiteral("preferences"), [&] { log << QStringLiteral("preferences"); }},
                         {QStringLiteral("go_settings"), [&] { log << QStringLiteral("go_settings"); }}},
                        true, &dispatcher);
    kvtest::drainEvents();
    QAction* settings = findItem(menu("menu.view"), QStringLiteral("Settings"));
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->text().endsWith(QStringLiteral("\tCtrl+Shift+,")));
    settings->trigger();
    // Comparing the whole list also proves that "preferences" did not run as well and that nothing
    // ran twice.
    EXPECT_EQ(log, QStringList{QStringLiteral("go_settings")});
}

TEST_F(MenuBarTest, OnlyQuitAnswersWhileTheGateIsClosed)
{
    int quits = 0;
    bar->setQuitAction([&] { ++quits; });
    int tours = 0;
    ShortcutScope scope(nullptr, {{QStringLiteral("help_tour"), [&] { ++tours; }}, {QStringLiteral("find"), [] {}}},
                        true, &dispatcher);
    kvtest::drainEvents();
    gateOpen = false;
    // Setting a plain bool notifies nobody, so the bar must be told to ask the gate again.
    bar->refreshEnabled();
    for (QAction* top : bar->actions())
        for (QAction* a : top->menu()->actions())
            if (!a->isSeparator()) {
                // The equality checks both directions: Quit has to be enabled, and every other
                // item disabled, including "help_tour" and "find", which the scope does offer.
                EXPECT_EQ(a->isEnabled(), a->text().startsWith(QStringLiteral("Quit"))) << a->text().toStdString();
            }
    // Qt ignores trigger() on a disabled action, so the handler must not run and tours stays 0.
    findItem(menu("menu.help"), QStringLiteral("Guided tour"))->trigger();
    EXPECT_EQ(tours, 0);
    findItem(menu("app"), QStringLiteral("Quit"))->trigger();
    EXPECT_EQ(quits, 1);

    gateOpen = true;
    bar->refreshEnabled();
    // The scope is still alive, so reopening the gate is enough to bring back its "find" command,
    // shown as "Search".
    EXPECT_TRUE(findItem(menu("menu.edit"), QStringLiteral("Search"))->isEnabled());
}

// The bar makes its menus afresh only when their rows change, and a rebuild frees the menus it
// replaces: every change of what answers a key used to make six new menus and keep the old ones.
TEST_F(MenuBarTest, RebuildsOnlyWhenItsRowsChangeAndKeepsNoMenuItReplaced)
{
    // findChildren searches the whole tree below the bar, so a replaced menu that was still
    // parented there would raise the count.
    const auto menus = [&] { return bar->findChildren<QMenu*>().size(); };
    const qsizetype shown = menus();
    // A QPointer turns null when its object is deleted, so the later checks can tell a kept menu
    // from a freed one even if a new menu reuses the address.
    const QPointer<QMenu> file = menu("menu.file");
    for (int i = 0; i < 5; ++i) {
        // The scope ends with each pass, so five passes make "save" available and unavailable five
        // times over.
        ShortcutScope scope(nullptr, {{QStringLiteral("save"), [] {}}}, true, &dispatcher);
        kvtest::drainEvents();
        EXPECT_TRUE(findItem(menu("menu.file"), QStringLiteral("Save"))->isEnabled());
    }
    // Delivers the change left by the last scope closing, which no drain inside the loop has
    // covered.
    kvtest::drainEvents();
    EXPECT_EQ(menu("menu.file"), file.data()) << "a change of what answers leaves the rows as they are";
    EXPECT_EQ(menus(), shown);
    // SetUp chose "en", so each of the four steps is a real change of language; ending on "en"
    // lets the last lookup find "Save" again.
    for (const char* code : {"fr", "en", "fr", "en"}) {
        AppLocale::instance().code.set(QString::fromLatin1(code));
        kvtest::drainEvents();
        EXPECT_EQ(menus(), shown) << code;
    }
    EXPECT_TRUE(file.isNull()) << "the texts changed: the menus were made afresh";
    EXPECT_NE(findItem(menu("menu.file"), QStringLiteral("Save")), nullptr);
}

// Writes pictures of the bar with a menu open in a light and a dark theme when KV_SHOT_DIR names a
// folder, for a look by eye.
TEST_F(MenuBarTest, PicturesForReview)
{
    const QString dir = shotDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "set KV_SHOT_DIR to a folder to get the pictures";
    QDir().mkpath(dir);
    ShortcutScope scope(nullptr,
                        {{QStringLiteral("create"), [] {}},
                         {QStringLiteral("save"), [] {}},
                         {QStringLiteral("switch_company"), [] {}},
                         {QStringLiteral("delete"), [] {}}},
                        true, &dispatcher);
    for (const char* theme : {"papier", "encre"}) {
        AppPreferencesState state;
        state.themeId = QString::fromLatin1(theme);
        applyTheme(*qApp, state, false);
        QWidget shell;
        auto* layout = new QVBoxLayout(&shell);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* menuBar = new MenuBar(&shell, &dispatcher);
        layout->setMenuBar(menuBar);
        layout->addStretch();
        shell.resize(720, 420);
        shell.show();
        kvtest::drainEvents();
        QMenu* file = menuBar->menuNamed(QStringLiteral("menu.file"));
        // The rectangle is in the bar's coordinates. They serve as the shell's too, because zero
        // margins put the bar at the shell's top left corner.
        const QRect item = menuBar->actionGeometry(file->menuAction());
        menuBar->setActiveAction(file->menuAction());
        kvtest::drainEvents();
        // grab() renders only the shell and its children. An open menu is a window of its own, so
        // it has to be painted onto the picture afterwards.
        QImage picture = shell.grab().toImage();
        // If activating the item has already opened the menu, its actual position is used;
        // otherwise it is popped up by hand and painted just under its item.
        if (file->isVisible()) {
            // The painter's scope ends with this block, so it has finished with the image before
            // the picture is saved.
            QPainter painter(&picture);
            painter.drawPixmap(shell.mapFromGlobal(file->pos()), file->grab());
        } else {
            file->popup(shell.mapToGlobal(item.bottomLeft()));
            kvtest::drainEvents();
            QPainter painter(&picture);
            painter.drawPixmap(item.bottomLeft(), file->grab());
        }
        kvtest::savePicture(picture, dir + QStringLiteral("/shortcuts-menu-") + QString::fromLatin1(theme)
                                         + QStringLiteral(".png"));
        file->hide();
    }
}

} // namespace

namespace {

// The About dialog's version line names the build too, and how it looks in both themes.
TEST_F(MenuBarTest, AboutNamesTheVersionAndTheBuild)
{
    // Set before About is triggered, since the dialog's version line is expected to show this
    // value.
    QCoreApplication::setApplicationVersion(QStringLiteral("2.4.1"));
    std::unique_ptr<QWidget> host;
    kv::Navigator* navigator = kvtest::showNavigatorWindow(host, QSize(760, 520));
    bar->setNavigator(navigator);
    QAction* about = findItem(menu("app"), QStringLiteral("About"));
    ASSERT_NE(about, nullptr);
    about->trigger();
    auto* dialog = kvtest::topmostOf<AlertDialog>(host.get(), navigator);
    ASSERT_NE(dialog, nullptr);
    QStringList texts;
    for (const QLabel* label : dialog->findChildren<QLabel*>())
        texts << label->text();
    // Matches a label's complete text, so version and build must stand together in one label; on
    // failure all label texts are printed, separated by bars.
    EXPECT_TRUE(texts.contains(QStringLiteral("Version 2.4.1 (kv7qa)"))) << texts.join(u'|').toStdString();
    const QString shots = shotDir();
    // A plain return rather than a skip: the version check above has already run, and only the
    // pictures are optional.
    if (shots.isEmpty())
        return;
    QDir().mkpath(shots);
    for (const QString& theme : {QStringLiteral("papier"), QStringLiteral("minuit")}) {
        useTheme(theme);
        kvtest::drainEvents();
        EXPECT_TRUE(
            kvtest::savePicture(host->grab(), shots + QStringLiteral("/about-") + theme + QStringLiteral(".png")));
    }
    // The loop ends on "minuit"; without this the test would finish with that theme in force.
    useTheme(QStringLiteral("papier"));
}

} // namespace
