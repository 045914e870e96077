// A feature adds a workspace tab, a command and a link with one registration each: the workspace
// offers the tab's row and makes its view, the shortcut table holds the tab's and the command's
// keys, the menus and the command palette list them, and the link reaches its handler.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

#include "features/workspace/logic/workspace_rules.h"
#include "features/workspace/ui/workspace_views.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "session/session.h"
#include "shell/command_palette.h"
#include "shell/menu_bar.h"
#include "shell/shortcut_dispatcher.h"
#include "support/features.h"
#include "support/memory_secret_store.h"
#include "support/wait.h"
#include "util/preferences.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

// What a new feature writes in its registration function, and nothing else.
void registerTestFeature(FeatureRegistry& registry)
{
    registry.addTab({.id = u"reminders"_s,
                     .labelKey = u"nav.quality"_s,
                     .icon = u"verified"_s,
                     .key = TabKey{.key = Qt::Key_Y, .shift = true},
                     .helpPath = u"closing/reminders"_s,
                     .viewName = u"RemindersView"_s,
                     .order = 1350,
                     .reloadsOnLocalChange = true,
                     .view = [](ApiClient&, WorkspaceContext&) -> QWidget* {
                         auto* view = new QLabel(u"reminders"_s);
                         view->setObjectName(u"remindersView"_s);
                         return view;
                     }});
    registry.addCommand({.id = u"remind_all"_s,
                         .labelKey = u"nav.quality"_s,
                         .key = CommandKey{.key = Qt::Key_J, .command = true},
                         .group = u"reminders"_s,
                         .menu = MenuPlace{.menu = u"menu.edit"_s, .section = 1, .order = 40},
                         .icon = u"notifications"_s,
                         .scope = u"reminders"_s});
    registry.addLinkRoute(
        {.pattern = u"reminders/*"_s, .handle = [](const LinkScope& scope, const QxPanelTarget& link) {
             auto* page = new QLabel(link.company.value_or(QString()));
             page->setObjectName(u"reminderPage"_s);
             scope.openPage(page, u"reminder"_s);
         }});
}

TEST(TabRegistration, OneRegistrationEachReachesTheWorkspaceTheKeysTheMenusThePaletteAndTheLinks)
{
    AppLocale::instance().code.set(u"en"_s);
    kvtest::registerTabsOnly();
    FeatureRegistry& registry = kvtest::testRegistry();
    registerTestFeature(registry);
    const QString label = Strings::of(u"nav.quality"_s);

    // The workspace: its row right after the third parties' graph, its view, its help page.
    const std::vector<QString> order =
        workspace::sidebarOrder(registry.tabs(), workspace::SidebarInputs{true, false, false, false, false});
    const auto row = workspace::selectedRow(order, u"reminders"_s);
    ASSERT_TRUE(row);
    EXPECT_EQ(order[std::size_t(*row - 1)], u"graph"_s);
    EXPECT_EQ(workspace::helpPathFor(registry.tabs(), u"reminders"_s), u"closing/reminders"_s);
    EXPECT_EQ(workspace::tabForShortcut(registry.tabs(), u"go_reminders"_s), u"reminders"_s);
    kvtest::MemorySecretStore vault;
    Preferences prefs;
    DeviceIdentity device{vault, prefs};
    ApiClient api{ApiClient::dioFor(u"http://127.0.0.1:1"_s), prefs, vault, device};
    WorkspaceContext context({}, &registry);
    std::unique_ptr<QWidget> view(buildTabView(u"reminders"_s, api, context));
    EXPECT_EQ(view->objectName(), u"remindersView"_s);

    // The shortcut table: Ctrl+Shift+Y, among the navigation rows.
    const Shortcut* key = Shortcuts::first(registry.shortcutRows(), u"go_reminders"_s);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->display(), u"Ctrl+Shift+Y"_s);
    EXPECT_EQ(key->group, u"navigation"_s);

    // The command: after the features' rows, in no clash with any.
    const Shortcut* command = Shortcuts::first(registry.shortcutRows(), u"remind_all"_s);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->display(), u"Ctrl+J"_s);
    EXPECT_EQ(registry.shortcutRows().back().group, u"sheets"_s);
    EXPECT_TRUE(registry.shortcutClashes().empty());

    // The View menu of a window holding the registry.
    QWidget window;
    FeatureRegistry::attach(&window, &registry);
    ShortcutDispatcher dispatcher;
    auto* bar = new MenuBar(&window, &dispatcher);
    int opened = 0;
    ShortcutScope scope(&window, {{u"go_reminders"_s, [&] { ++opened; }}}, false, &dispatcher);
    kvtest::drainEvents();
    QAction* item = nullptr;
    for (QAction* a : bar->menuNamed(u"menu.view"_s)->actions())
        if (a->text() == label + u"\tCtrl+Shift+Y"_s)
            item = a;
    ASSERT_NE(item, nullptr);
    item->trigger();
    EXPECT_EQ(opened, 1);
    // The Edit menu: the command's row after the current view's row actions.
    int reminded = 0;
    ShortcutScope commandScope(&window, {{u"remind_all"_s, [&] { ++reminded; }}}, false, &dispatcher);
    kvtest::drainEvents();
    const QList<QAction*> edit = bar->menuNamed(u"menu.edit"_s)->actions();
    ASSERT_FALSE(edit.isEmpty());
    EXPECT_EQ(edit.back()->text(), label + u"\tCtrl+J"_s);
    EXPECT_TRUE(edit.back()->isEnabled());
    edit.back()->trigger();
    EXPECT_EQ(reminded, 1);

    // The command palette's views, with its key caps.
    PaletteContext palette;
    palette.available = {u"go_reminders"_s};
    palette.registryHolder = &window;
    for (const TabSpec& tab : registry.tabs())
        if (tab.key)
            palette.tabs.push_back(tab);
    palette.available.insert(u"remind_all"_s);
    CommandPalette shown(std::move(palette));
    ASSERT_EQ(shown.visible().size(), 2u);
    const PaletteItem* listed = shown.visibleItem(0);
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->section, PaletteSection::views);
    EXPECT_EQ(listed->label, label);
    EXPECT_EQ(ShortcutKeycaps::captionFor(&window, u"go_reminders"_s), u"Ctrl+Shift+Y"_s);
    const PaletteItem* action = shown.visibleItem(1);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->section, PaletteSection::actions);
    EXPECT_EQ(action->targetId, u"remind_all"_s);
    EXPECT_EQ(action->icon, u"notifications"_s);

    // The link: its path reaches the handler, which opens its page with the scope it is given.
    const QxPanelTarget link{u"reminders"_s, u"r1"_s, std::nullopt, std::nullopt, std::nullopt};
    const LinkRoute* route = registry.linkRoute(linkPath(link));
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(registry.linkRoute(u"reminders"_s), nullptr) << "the pattern wants the reminder's identifier";
    std::unique_ptr<QWidget> page;
    QString openedAs;
    Session session(api);
    const LinkScope linkScope{api, session, registry, [](ScreenArguments&) {},
                              [&](QWidget* made, const QString& name) {
                                  page.reset(made);
                                  openedAs = name;
                              }};
    route->handle(linkScope, link);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->objectName(), u"reminderPage"_s);
    EXPECT_EQ(openedAs, u"reminder"_s);
    registry.clear();
}

} // namespace
