#pragma once
// The window's menu bar. Items are made from the shortcut table: each shows the row's caption
// and, when chosen, runs the handler the key would run (through the dispatcher). Menus bind no
// key of their own; the caption is text only. While the app lock is closed only Quit answers.
#include <QMenuBar>
#include <QPointer>

#include <functional>
#include <vector>

class QAction;
class QMenu;

namespace kv {

class Navigator;
class SheetDock;
class ShortcutDispatcher;
class ShortcutScope;

class MenuBar : public QMenuBar {
    Q_OBJECT
public:
    explicit MenuBar(QWidget* parent = nullptr, ShortcutDispatcher* dispatcher = nullptr);
    ~MenuBar() override;

    // The navigator in which the About dialog opens.
    void setNavigator(Navigator* navigator);
    // While this answers false (the app lock is closed) every item but Quit is disabled; without
    // it the dispatcher's gate is used.
    void setGateOpen(std::function<bool()> gateOpen);
    // The signed-in user's sheet dock, whose sheets the Window menu lists; none while signed out.
    void setDock(SheetDock* dock);
    // What Quit does (default: close every window, which ends the application).
    void setQuitAction(std::function<void()> quit) { m_quit = std::move(quit); }

    // Makes the menus afresh when their rows differ from those shown (a change of the language,
    // of the registered rows or of the dock's sheets), else only re-reads what is enabled. Done
    // after each change of the dispatcher, the dock and the language.
    void rebuild();
    // Re-reads what is enabled without rebuilding (each menu does it when it opens).
    void refreshEnabled();

    QMenu* menuNamed(const QString& titleKey) const;

private:
    // A row of a menu as it is shown: what it dispatches or runs, and its separator before.
    struct Row {
        QString text; // with its caption after a tab
        QString id;   // the dispatched id; empty for a row that runs `run`
        QString key;  // what else tells two rows apart (a sheet's id)
        bool always = false;
        bool passesGate = false;
        bool separatorBefore = false;
        std::function<void()> run;
        bool operator==(const Row& other) const
        {
            return text == other.text && id == other.id && key == other.key && always == other.always
                   && passesGate == other.passesGate && separatorBefore == other.separatorBefore;
        }
    };
    struct Menu {
        QString titleKey;
        QString title;
        std::vector<Row> rows;
        bool operator==(const Menu& other) const
        {
            return titleKey == other.titleKey && title == other.title && rows == other.rows;
        }
    };
    std::vector<Menu> plan();
    void apply(std::vector<Menu> menus);
    Row item(const QString& id, const QString& label = {}) const;
    Row fixedItem(const QString& text, const QString& caption, std::function<void()> run,
                  bool passesGate = false) const;
    void showAbout();
    void toggleFullScreen();
    bool gateOpen() const;
    void queueRebuild();

    QPointer<ShortcutDispatcher> m_dispatcher;
    QPointer<Navigator> m_navigator;
    QPointer<SheetDock> m_dock;
    QMetaObject::Connection m_dockListener;
    ShortcutScope* m_scope = nullptr;
    std::function<bool()> m_gateOpen;
    std::function<void()> m_quit;
    bool m_rebuildQueued = false;
    // The menus shown and the rows they were made from: a rebuild with the same rows keeps them.
    std::vector<QMenu*> m_menus;
    std::vector<Menu> m_shown;
};

} // namespace kv
