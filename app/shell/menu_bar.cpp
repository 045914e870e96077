#include "shell/menu_bar.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMenu>
#include <QPushButton>

#include "kit/dialogs/alert_dialog.h"
#include "kit/dock/sheet_dock.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "shell/feature_registry.h"
#include "shell/shortcut_dispatcher.h"

namespace kv {

namespace {

const char* kIdProperty = "kvShortcutId";
const char* kAlwaysProperty = "kvAlwaysEnabled";
const char* kPassesGateProperty = "kvPassesGate";
const char* kTitleKeyProperty = "kvTitleKey";

// Menu texts treat "&" as a mnemonic marker: labels are shown as they are.
QString plain(const QString& text)
{
    QString out = text;
    return out.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QString withCaption(const QString& label, const QString& caption)
{
    return caption.isEmpty() ? plain(label) : plain(label) + QLatin1Char('\t') + caption;
}

} // namespace

MenuBar::MenuBar(QWidget* parent, ShortcutDispatcher* dispatcher)
    : QMenuBar(parent), m_dispatcher(dispatcher ? dispatcher : &ShortcutDispatcher::instance())
{
    setNativeMenuBar(false);
    // The window-level actions of this desktop, reached by their keys through the dispatcher
    // like every other shortcut.
    m_scope = new ShortcutScope(this,
                                {{Shortcuts::quitId(), [this] { m_quit ? m_quit() : QApplication::closeAllWindows(); }},
                                 {Shortcuts::fullScreenId(), [this] { toggleFullScreen(); }}},
                                true, m_dispatcher);
    connect(m_dispatcher, &ShortcutDispatcher::changed, this, &MenuBar::queueRebuild);
    connect(&AppLocale::instance().code, &NotifierBase::changed, this, &MenuBar::queueRebuild);
    rebuild();
}

MenuBar::~MenuBar() = default;

void MenuBar::queueRebuild()
{
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_rebuildQueued = false;
            rebuild();
        },
        Qt::QueuedConnection);
}

void MenuBar::setDock(SheetDock* dock)
{
    disconnect(m_dockListener);
    m_dock = dock;
    if (dock) {
        m_dockListener = connect(dock, &SheetDock::changed, this, &MenuBar::queueRebuild);
        // Gone with its session: the sheets leave the menu.
        connect(dock, &QObject::destroyed, this, &MenuBar::queueRebuild);
    }
    queueRebuild();
}

void MenuBar::setNavigator(Navigator* navigator) { m_navigator = navigator; }

void MenuBar::setGateOpen(std::function<bool()> gateOpen)
{
    m_gateOpen = std::move(gateOpen);
    refreshEnabled();
}

QAction* MenuBar::item(QMenu* menu, const QString& id, const QString& label)
{
    const Shortcut* row = Shortcuts::first(FeatureRegistry::shortcutRowsOf(this), id);
    if (!row)
        row = Shortcuts::first(id);
    const QString text = !label.isEmpty() ? label : row ? row->label() : id;
    const QString caption = row ? row->display() : QString();
    QAction* action = menu->addAction(withCaption(text, caption));
    action->setProperty(kIdProperty, id);
    connect(action, &QAction::triggered, this, [this, id] {
        if (m_dispatcher)
            m_dispatcher->dispatch(id); // a handler gone meanwhile runs nothing
    });
    return action;
}

QAction* MenuBar::fixedItem(QMenu* menu, const QString& text, const QString& caption, std::function<void()> run,
                            bool passesGate)
{
    QAction* action = menu->addAction(withCaption(text, caption));
    action->setProperty(kAlwaysProperty, true);
    action->setProperty(kPassesGateProperty, passesGate);
    connect(action, &QAction::triggered, this, [this, passesGate, run = std::move(run)] {
        if (passesGate || gateOpen())
            run();
    });
    return action;
}

QMenu* MenuBar::menuNamed(const QString& titleKey) const
{
    for (QAction* action : actions())
        if (action->menu() && action->menu()->property(kTitleKeyProperty).toString() == titleKey)
            return action->menu();
    return nullptr;
}

void MenuBar::rebuild()
{
    clear();
    const auto addMenuFor = [this](const QString& titleKey, const QString& title) {
        QMenu* menu = addMenu(plain(title));
        menu->setProperty(kTitleKeyProperty, titleKey);
        connect(menu, &QMenu::aboutToShow, this, &MenuBar::refreshEnabled);
        return menu;
    };
    const auto tr = [](const char* key) { return Strings::of(QString::fromLatin1(key)); };

    QMenu* app = addMenuFor(QStringLiteral("app"), QStringLiteral("Kestravon"));
    fixedItem(app, tr("menu.about"), {}, [this] { showAbout(); });
    app->addSeparator();
    item(app, QStringLiteral("preferences"), tr("appearance.menu"));
    app->addSeparator();
    const Shortcut* quit = Shortcuts::first(Shortcuts::quitId());
    fixedItem(
        app, tr("menu.quit"), quit ? quit->display() : QString(),
        [this] { m_dispatcher && m_dispatcher->dispatch(Shortcuts::quitId()); }, true);

    QMenu* file = addMenuFor(QStringLiteral("menu.file"), tr("menu.file"));
    item(file, QStringLiteral("create"));
    item(file, QStringLiteral("create_alt"));
    file->addSeparator();
    item(file, QStringLiteral("switch_company"));
    file->addSeparator();
    item(file, QStringLiteral("save"));
    item(file, QStringLiteral("validate"));
    item(file, QStringLiteral("export"));
    file->addSeparator();
    item(file, QStringLiteral("delete"));

    QMenu* edit = addMenuFor(QStringLiteral("menu.edit"), tr("menu.edit"));
    item(edit, QStringLiteral("find"));
    item(edit, QStringLiteral("palette"));
    edit->addSeparator();
    item(edit, QStringLiteral("preview"));
    item(edit, QStringLiteral("match"));
    item(edit, QStringLiteral("vat_grid"));

    QMenu* view = addMenuFor(QStringLiteral("menu.view"), tr("menu.view"));
    // The workspace tabs' rows: those on the digit row, then the others.
    const std::vector<Shortcut>& rows = FeatureRegistry::shortcutRowsOf(this);
    for (const bool digitRow : {true, false}) {
        for (const Shortcut& row : rows)
            if (row.group == QStringLiteral("navigation") && row.physicalKey.has_value() == digitRow)
                item(view, row.id);
        view->addSeparator();
    }
    item(view, QStringLiteral("refresh"));
    view->addSeparator();
    const Shortcut* full = Shortcuts::first(Shortcuts::fullScreenId());
    fixedItem(view, tr("menu.full_screen"), full ? full->display() : QString(), [this] { toggleFullScreen(); });

    QMenu* windowMenu = addMenuFor(QStringLiteral("menu.window"), tr("menu.window"));
    fixedItem(windowMenu, tr("menu.minimize_window"), {}, [this] {
        if (QWidget* w = window())
            w->showMinimized();
    });
    windowMenu->addSeparator();
    item(windowMenu, QStringLiteral("minimize"));
    item(windowMenu, QStringLiteral("restore"));
    const auto sheets = m_dock ? m_dock->sheets() : std::vector<DockedSheet>{};
    if (!sheets.empty()) {
        windowMenu->addSeparator();
        QPointer<SheetDock> dock = m_dock;
        for (const DockedSheet& sheet : sheets)
            fixedItem(windowMenu, sheet.title, {}, [dock, sheet] {
                if (!dock)
                    return;
                if (QObject* context = dock->navigatorContext())
                    dock->restore(context, sheet);
            });
    }

    QMenu* help = addMenuFor(QStringLiteral("menu.help"), tr("menu.help"));
    QAction* documentation = item(help, QStringLiteral("help"), tr("help.menu.documentation"));
    documentation->setText(withCaption(tr("help.menu.documentation"), QStringLiteral("F1")));
    documentation->setProperty(kAlwaysProperty, true);
    item(help, QStringLiteral("shortcuts_help"), tr("help.menu.shortcuts"));
    help->addSeparator();
    for (const auto& [id, key] :
         {std::pair{"help_tour", "help.menu.tour"}, std::pair{"help_changelog", "help.menu.changelog"},
          std::pair{"help_support", "help.menu.support"}})
        item(help, QString::fromLatin1(id), tr(key))->setProperty(kAlwaysProperty, true);

    refreshEnabled();
}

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

void MenuBar::showAbout()
{
    Navigator* navigator = m_navigator;
    if (!navigator)
        return;
    auto* dialog = new AlertDialog;
    dialog->setTitle(Strings::of(QStringLiteral("menu.about")));
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty())
        version = QStringLiteral("—");
    dialog->setContentText(Strings::of(QStringLiteral("menu.about.version"), {{QStringLiteral("version"), version}}));
    auto* ok = new QPushButton(Strings::of(QStringLiteral("menu.about.ok")));
    connect(ok, &QPushButton::clicked, dialog, [dialog] { dialog->finish(std::nullopt); });
    dialog->addAction(ok);
    navigator->open(RouteKind::dialog, dialog, DialogOptions{true, QStringLiteral("about"), false});
}

} // namespace kv
