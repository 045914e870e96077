#pragma once
// The one path for keyboard shortcuts: an event filter on the application hands every key press
// to the dispatcher, which finds the matching row of the shortcut table and the registered scope
// that answers for its id. Menus and the command palette fire actions through dispatch().
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

#include "shell/shortcut_table.h"

class QKeyEvent;

namespace kv {

// Action id -> handler. A key present with an empty function switches the id off for every
// older scope.
using ShortcutHandlers = std::map<QString, std::function<void()>>;

class ShortcutDispatcher : public QObject {
    Q_OBJECT
public:
    using EntryId = quint64;

    explicit ShortcutDispatcher(QObject* parent = nullptr);
    ~ShortcutDispatcher() override;

    // The application's dispatcher (created on first use).
    static ShortcutDispatcher& instance();

    // Starts filtering the application's key presses.
    void install();
    void uninstall();

    // While this answers false (the app lock is closed) nothing but Quit is dispatched.
    void setGateOpen(std::function<bool()> gateOpen) { m_gateOpen = std::move(gateOpen); }
    bool gateOpen() const { return !m_gateOpen || m_gateOpen(); }
    // Whether a widget lies in a route covered by another route (default: its navigator says).
    void setCoverTest(std::function<bool(const QWidget*)> covered) { m_covered = std::move(covered); }
    // The widget holding the keyboard focus (default: the application's focus widget).
    void setFocusProvider(std::function<QWidget*()> focus) { m_focus = std::move(focus); }

    EntryId registerScope(QWidget* owner, ShortcutHandlers handlers, bool global = false);
    void updateScope(EntryId entry, ShortcutHandlers handlers);
    void unregisterScope(EntryId entry);

    // Resolves a key press; true when a handler ran (the event is then consumed).
    bool handleKey(const QKeyEvent& event);
    // Runs the handler that answers for the id now; true when one ran.
    bool dispatch(const QString& id);
    std::function<void()> handlerOf(const QString& id) const;
    bool isAvailable(const QString& id) const { return bool(handlerOf(id)); }
    // The table's ids (in table order, without repeats) that have a handler now; the table of
    // `context`'s window when one is named, else of the window holding the focus.
    QStringList available(const QObject* context = nullptr) const;
    // The shortcut table of the window holding the focus (with its workspace tabs' rows).
    const std::vector<Shortcut>& rows() const;

    // Whether the focus is in (or inside) a field that edits text.
    bool isTyping() const;
    static bool isTextField(const QWidget* w);

Q_SIGNALS:
    // Once per event-loop turn after registrations, updates and removals.
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        EntryId id;
        QPointer<QWidget> owner;
        bool hasOwner;
        ShortcutHandlers handlers;
        bool global;
    };
    void notifySoon();
    bool answers(const Entry& entry) const;
    bool runRow(const Shortcut& row);
    // Whether a scope lives in `window`.
    bool servesWindow(const QWidget* window) const;

    std::vector<Entry> m_entries;
    EntryId m_next = 1;
    bool m_pending = false;
    bool m_installed = false;
    std::function<bool()> m_gateOpen;
    std::function<bool(const QWidget*)> m_covered;
    std::function<QWidget*()> m_focus;
};

// Offers actions while its owner widget lives: registers with the dispatcher when made,
// unregisters when the owner (its parent) goes.
class ShortcutScope : public QObject {
    Q_OBJECT
public:
    ShortcutScope(QWidget* owner, ShortcutHandlers handlers, bool global = false,
                  ShortcutDispatcher* dispatcher = nullptr);
    ~ShortcutScope() override;
    void setHandlers(ShortcutHandlers handlers);

private:
    QPointer<ShortcutDispatcher> m_dispatcher;
    ShortcutDispatcher::EntryId m_entry = 0;
};

} // namespace kv
