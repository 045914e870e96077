/*
 * Plans the menus as plain rows, then turns the rows into actions only when they differ from those
 * shown. A change of the dispatcher, the language or the dock queues one rebuild, which makes a
 * new plan, compares it, applies it if needed and re-reads what is enabled. A row either carries
 * its own function to run or an id that is dispatched like its key. The gate is asked both when
 * actions are enabled and, for rows with their own function, again when one is chosen.
 */
#include "shell/menu_bar.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMenu>
#include <QPushButton>

#include <algorithm>

#include "kit/dialogs/alert_dialog.h"
#include "kit/dock/sheet_dock.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/session_context.h"
#include "shell/feature_registry.h"
#include "shell/shortcut_dispatcher.h"

namespace kv {

namespace {

// Marks that apply() leaves on the actions and refreshEnabled() reads back, so that enabling needs
// no look at the rows. One that was not set reads as false or as an empty string.
const char* kIdProperty = "kvShortcutId";
const char* kAlwaysProperty = "kvAlwaysEnabled";
const char* kPassesGateProperty = "kvPassesGate";
// Set on the menus rather than on their actions; menuNamed() searches by it.
const char* kTitleKeyProperty = "kvTitleKey";

// Menu texts treat "&" as a mnemonic marker: labels are shown as they are.
QString plain(const QString& text)
{
    // "A & B" becomes "A && B", which Qt draws with a single ampersand instead of underlining the
    // next letter.
    QString out = text;
    return out.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Qt draws what follows the tab in the shortcut column, so "Save" with the caption "Ctrl+S" shows
// both without the action owning a key.
QString withCaption(const QString& label, const QString& caption)
{
    return caption.isEmpty() ? plain(label) : plain(label) + QLatin1Char('\t') + caption;
}

} // namespace

MenuBar::MenuBar(QWidget* parent, ShortcutDispatcher* dispatcher)
    : QMenuBar(parent), m_dispatcher(dispatcher ? dispatcher : &ShortcutDispatcher::instance())
{
    // Keeps the bar inside the window on platforms that would otherwise move it to a system-wide
    // one.
    setNativeMenuBar(false);
    // The window-level actions of this desktop, reached by their keys through the dispatcher
    // like every other shortcut. Quit is the application's quit, not a close of its windows:
    // beside the tray a close only hides the main window.
    m_scope = new ShortcutScope(this,
                                {{Shortcuts::quitId(), [this] { m_quit ? m_quit() : QCoreApplication::quit(); }},
                                 {Shortcuts::fullScreenId(), [this] { toggleFullScreen(); }}},
                                true, m_dispatcher);
    connect(m_dispatcher, &ShortcutDispatcher::changed, this, &MenuBar::queueRebuild);
    connect(&AppLocale::instance().code, &NotifierBase::changed, this, &MenuBar::queueRebuild);
    // The first build is direct, so the bar has its menus when the constructor returns; later ones
    // are queued.
    rebuild();
}

MenuBar::~MenuBar() = default;

// Puts the rebuild off to a later turn of the event loop. Several changes in a row then cost one
// rebuild, and menus are not deleted inside the signal that reported the change. With the bar as
// its context, the call is dropped if the bar is destroyed first.
void MenuBar::queueRebuild()
{
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Lowered before the work, so that a change reported during the rebuild queues another
            // one instead of being lost.
            m_rebuildQueued = false;
            rebuild();
        },
        Qt::QueuedConnection);
}

void MenuBar::setDock(SheetDock* dock)
{
    // On the first call the connection is still empty, and disconnecting an empty one does
    // nothing.
    disconnect(m_dockListener);
    m_dock = dock;
    if (dock) {
        m_dockListener = connect(dock, &SheetDock::changed, this, &MenuBar::queueRebuild);
        // Gone with its session: the sheets leave the menu.
        connect(dock, &QObject::destroyed, this, &MenuBar::queueRebuild);
    }
    // Needed without a dock too: the rows of the former dock's sheets have to go.
    queueRebuild();
}

void MenuBar::setNavigator(Navigator* navigator) { m_navigator = navigator; }

void MenuBar::setGateOpen(std::function<bool()> gateOpen)
{
    // The gate affects only what is enabled, not the rows, so no rebuild is needed.
    m_gateOpen = std::move(gateOpen);
    refreshEnabled();
}

// Makes a row that is dispatched by its id. The rows registered for this window win over the
// general table. The text is the given label, else the table row's, else the id itself, so an id
// found in neither table still shows, without a caption.
MenuBar::Row MenuBar::item(const QString& id, const QString& label) const
{
    const Shortcut* row = Shortcuts::first(FeatureRegistry::shortcutRowsOf(this), id);
    if (!row)
        row = Shortcuts::first(id);
    const QString text = !label.isEmpty() ? label : row ? row->label() : id;
    const QString caption = row ? row->display() : QString();
    Row made;
    made.text = withCaption(text, caption);
    made.id = id;
    return made;
}

// Makes a row with its own function and no id. It counts as always available, so only the gate can
// disable it, and with `passesGate` not even that.
MenuBar::Row MenuBar::fixedItem(const QString& text, const QString& caption, std::function<void()> run,
                                bool passesGate) const
{
    Row made;
    made.text = withCaption(text, caption);
    made.always = true;
    made.passesGate = passesGate;
    made.run = std::move(run);
    return made;
}

// Compares the key and not the visible title, so the answer is the same in every language; null
// when no menu has the key.
QMenu* MenuBar::menuNamed(const QString& titleKey) const
{
    for (QAction* action : actions())
        if (action->menu() && action->menu()->property(kTitleKeyProperty).toString() == titleKey)
            return action->menu();
    return nullptr;
}

// Describes the whole bar without touching a widget, so that rebuild() can compare the result with
// what is shown. Rows gather with a section and an order, the features' commands join them, and
// only then is each menu sorted and its separators set.
std::vector<MenuBar::Menu> MenuBar::plan()
{
    const auto tr = [](const char* key) { return Strings::of(QString::fromLatin1(key)); };
    // The section decides the separators and the order the place within it; neither is kept in the
    // finished row.
    struct Placed {
        int section;
        int order;
        Row row;
    };
    std::vector<std::pair<Menu, std::vector<Placed>>> menus;
    const auto menu = [&](const QString& titleKey, const QString& title) {
        menus.push_back({{titleKey, title, {}}, {}});
    };
    // Adds to the menu opened last, so each menu() call must come before its rows. Orders in steps
    // of ten leave places between: a feature's command at order 15 of section 0 lands between
    // "create" and "create_alt".
    const auto add = [&](int section, int order, Row row) {
        menus.back().second.push_back({section, order, std::move(row)});
    };
    const auto withKey = [&](const char* id, const char* key) { return item(QString::fromLatin1(id), tr(key)); };
    const auto id = [&](const char* name) { return item(QString::fromLatin1(name)); };
    // For rows that stay enabled without asking the dispatcher whether their id has a handler,
    // though choosing them still dispatches the id.
    const auto always = [](Row row) {
        row.always = true;
        return row;
    };

    menu(QStringLiteral("app"), QStringLiteral("Kestravon"));
    add(0, 10, fixedItem(tr("menu.about"), {}, [this] { showAbout(); }));
    add(1, 10, withKey("preferences", "appearance.menu"));
    const Shortcut* quit = Shortcuts::first(Shortcuts::quitId());
    // Dispatches the same id as the key and so reaches the handler set up in the constructor. The
    // last argument keeps it enabled while the gate is closed.
    add(2, 10,
        fixedItem(
            tr("menu.quit"), quit ? quit->display() : QString(),
            [this] { m_dispatcher && m_dispatcher->dispatch(Shortcuts::quitId()); }, true));

    menu(QStringLiteral("menu.file"), tr("menu.file"));
    add(0, 10, id("create"));
    add(0, 20, id("create_alt"));
    add(1, 10, id("switch_company"));
    add(2, 10, id("save"));
    add(2, 20, id("validate"));
    add(2, 30, id("export"));
    add(3, 10, id("delete"));

    menu(QStringLiteral("menu.edit"), tr("menu.edit"));
    add(0, 10, id("find"));
    add(0, 20, id("palette"));
    add(1, 10, id("preview"));

    menu(QStringLiteral("menu.view"), tr("menu.view"));
    // The workspace tabs' rows: those on the digit row, then the others, in table order.
    const std::vector<Shortcut>& rows = FeatureRegistry::shortcutRowsOf(this);
    int place = 0;
    // One counter serves both sections, which keeps the table order in each: rows with, without
    // and with a physical key get places 1, 2 and 3, so section 0 holds 1 and 3 and section 1
    // holds 2.
    for (const Shortcut& row : rows)
        if (row.group == QStringLiteral("navigation"))
            add(row.physicalKey ? 0 : 1, ++place, item(row.id));
    add(2, 10, id("refresh"));
    const Shortcut* full = Shortcuts::first(Shortcuts::fullScreenId());
    add(3, 10, fixedItem(tr("menu.full_screen"), full ? full->display() : QString(), [this] { toggleFullScreen(); }));

    menu(QStringLiteral("menu.window"), tr("menu.window"));
    add(0, 10, fixedItem(tr("menu.minimize_window"), {}, [this] {
            if (QWidget* w = window())
                w->showMinimized();
        }));
    add(1, 10, id("minimize"));
    add(1, 20, id("restore"));
    // Captured as a guarded pointer: a row chosen after the dock is gone does nothing.
    QPointer<SheetDock> dock = m_dock;
    place = 0;
    for (const DockedSheet& sheet : m_dock ? m_dock->sheets() : std::vector<DockedSheet>{}) {
        // The sheet is looked up when chosen: its draft may have changed since the menu was made.
        Row row = fixedItem(sheet.title, {}, [dock, sheetId = sheet.id] {
            if (!dock)
                return;
            QObject* context = dock->navigatorContext();
            if (!context)
                return;
            for (const DockedSheet& docked : dock->sheets())
                if (docked.id == sheetId) {
                    // Leaves the loop right after restoring, so nothing reads the list or `docked`
                    // once the dock has acted on the sheet.
                    dock->restore(context, docked);
                    return;
                }
        });
        // Comparing rows ignores their functions. Without the key, replacing one sheet by another
        // of the same title would look like no change, and the old row would go on looking for the
        // sheet that left.
        row.key = sheet.id;
        add(2, ++place, std::move(row));
    }

    menu(QStringLiteral("menu.help"), tr("menu.help"));
    Row documentation = always(withKey("help", "help.menu.documentation"));
    // Replaces the text made above, so that F1 is the caption whatever the shortcut table holds.
    documentation.text = withCaption(tr("help.menu.documentation"), QStringLiteral("F1"));
    add(0, 10, std::move(documentation));
    add(0, 20, withKey("shortcuts_help", "help.menu.shortcuts"));
    add(1, 10, always(withKey("help_tour", "help.menu.tour")));
    add(1, 20, always(withKey("help_changelog", "help.menu.changelog")));
    add(1, 30, always(withKey("help_support", "help.menu.support")));

    // The features' commands at the places they registered.
    if (const FeatureRegistry* features = FeatureRegistry::of(this))
        for (const CommandSpec& command : features->commands()) {
            if (!command.menu)
                continue;
            // A command whose menu key matches none of the menus above is not shown. One with a
            // key of its own passes an empty label, which makes item() take the label from the
            // shortcut table.
            for (auto& [planned, placed] : menus)
                if (planned.titleKey == command.menu->menu)
                    placed.push_back({command.menu->section, command.menu->order,
                                      item(command.id, command.key ? QString() : Strings::of(command.labelKey))});
        }

    std::vector<Menu> made;
    for (auto& [planned, placed] : menus) {
        // Stable, so rows with equal section and order stay as they were added: the bar's own
        // first, then the features' in their registered order.
        std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
            return a.section != b.section ? a.section < b.section : a.order < b.order;
        });
        for (size_t i = 0; i < placed.size(); ++i) {
            // Sections 0, 0, 1, 3 give separators before the third and fourth rows. An empty
            // section therefore leaves no double line, and a menu never starts with one.
            placed[i].row.separatorBefore = i > 0 && placed[i].section != placed[i - 1].section;
            planned.rows.push_back(std::move(placed[i].row));
        }
        made.push_back(std::move(planned));
    }
    return made;
}

void MenuBar::rebuild()
{
    std::vector<Menu> menus = plan();
    if (menus != m_shown)
        apply(std::move(menus));
    // Runs even when the rows are unchanged, because handlers may have come or gone without
    // altering any text.
    refreshEnabled();
}

// Replaces all menus. They are deleted outright with their actions, so this must not run from a
// handler of one of those actions; queueRebuild() takes the work out of such calls.
void MenuBar::apply(std::vector<Menu> menus)
{
    // The bar's clear() takes the menus' actions away but leaves the menus themselves, which
    // addMenu() made as the bar's children: they go with the rows they showed.
    clear();
    for (QMenu* menu : m_menus)
        delete menu;
    m_menus.clear();
    for (const Menu& planned : menus) {
        QMenu* menu = addMenu(plain(planned.title));
        menu->setProperty(kTitleKeyProperty, planned.titleKey);
        // Availability is read again at each opening, so it need not be kept current in between.
        connect(menu, &QMenu::aboutToShow, this, &MenuBar::refreshEnabled);
        m_menus.push_back(menu);
        for (const Row& row : planned.rows) {
            if (row.separatorBefore)
                menu->addSeparator();
            QAction* action = menu->addAction(row.text);
            if (row.run) {
                action->setProperty(kAlwaysProperty, true);
                action->setProperty(kPassesGateProperty, row.passesGate);
                // The function and flag are copied, since the action outlives this loop's `row`.
                // The gate is asked again here because the enabled state dates from the last
                // refresh.
                connect(action, &QAction::triggered, this, [this, passesGate = row.passesGate, run = row.run] {
                    if (passesGate || gateOpen())
                        run();
                });
                continue;
            }
            action->setProperty(kIdProperty, row.id);
            if (row.always)
                action->setProperty(kAlwaysProperty, true);
            connect(action, &QAction::triggered, this, [this, id = row.id] {
                if (m_dispatcher)
                    m_dispatcher->dispatch(id); // a handler gone meanwhile runs nothing
            });
        }
    }
    // Last, because the loops above still read from `menus`.
    m_shown = std::move(menus);
}

// The order of the tests matters. With the gate closed, Quit stays enabled while About and Save
// are disabled. With it open, About is enabled without a question and Save only if the dispatcher
// has its id available.
void MenuBar::refreshEnabled()
{
    const bool open = gateOpen();
    for (QAction* top : actions()) {
        QMenu* menu = top->menu();
        if (!menu)
            continue;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            if (action->property(kPassesGateProperty).toBool()) {
                action->setEnabled(true);
            } else if (!open) {
                action->setEnabled(false);
            } else if (action->property(kAlwaysProperty).toBool()) {
                action->setEnabled(true);
            } else {
                const QString id = action->property(kIdProperty).toString();
                action->setEnabled(m_dispatcher && m_dispatcher->isAvailable(id));
            }
        }
    }
}

// The function set by the owner wins over the dispatcher's gate; with neither, the gate counts as
// open.
bool MenuBar::gateOpen() const
{
    if (m_gateOpen)
        return m_gateOpen();
    return !m_dispatcher || m_dispatcher->gateOpen();
}

void MenuBar::toggleFullScreen()
{
    QWidget* w = window();
    if (!w)
        return;
    if (w->isFullScreen())
        w->showNormal();
    else
        w->showFullScreen();
}

// Tries the "about" handler first and builds a plain dialog only when nothing took the id.
void MenuBar::showAbout()
{
    // The help shows its own about block when it is there.
    if (m_dispatcher && m_dispatcher->dispatch(QStringLiteral("about")))
        return;
    // Checked before the dialog is made, so none is left without an owner when there is no
    // navigator.
    Navigator* navigator = m_navigator;
    if (!navigator)
        return;
    auto* dialog = new AlertDialog;
    dialog->setTitle(Strings::of(QStringLiteral("menu.about")));
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty())
        version = QStringLiteral("—");
    dialog->setContentText(Strings::of(QStringLiteral("menu.about.version"),
                                       {{QStringLiteral("version"), version},
                                        {QStringLiteral("build"), SessionContext::kBuildToken}}));
    auto* ok = new QPushButton(Strings::of(QStringLiteral("menu.about.ok")));
    connect(ok, &QPushButton::clicked, dialog, [dialog] { dialog->finish(std::nullopt); });
    dialog->addAction(ok);
    navigator->open(RouteKind::dialog, dialog, DialogOptions{true, QStringLiteral("about"), false});
}

} // namespace kv
