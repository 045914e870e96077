// A feature adds a workspace tab with one registration: the workspace offers its row and makes
// its view, the shortcut table holds its key, and the View menu and the command palette list it.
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
}

TEST(TabRegistration, OneTabSpecReachesTheWorkspaceTheKeysTheMenuAndThePalette)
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

    // The command palette's views, with its key caps.
    PaletteContext palette;
    palette.available = {u"go_reminders"_s};
    palette.registryHolder = &window;
    for (const TabSpec& tab : registry.tabs())
        if (tab.key)
            palette.tabs.push_back(tab);
    CommandPalette shown(std::move(palette));
    ASSERT_EQ(shown.visible().size(), 1u);
    const PaletteItem* listed = shown.visibleItem(0);
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->section, PaletteSection::views);
    EXPECT_EQ(listed->label, label);
    EXPECT_EQ(ShortcutKeycaps::captionFor(&window, u"go_reminders"_s), u"Ctrl+Shift+Y"_s);
    registry.clear();
}

} // namespace
