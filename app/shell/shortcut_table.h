#pragma once
// The fixed table of keyboard shortcuts. Every shortcut of the application is one row; views
// never read keys for these actions themselves but register handlers in a ShortcutScope.
//
// On this desktop the table's "command" modifier is Ctrl, its "control" modifier is Meta (the
// Super key) and "option" is Alt. Digit-row rows also match by physical key (the native scan
// code of the digit row), so that Ctrl+1 works on layouts that put "&" or "!" on that key.
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QKeyEvent;

namespace kv {

struct CommandSpec;
struct TabSpec;

struct Shortcut {
    QString id;                         // action id under which scopes register a handler
    int key = 0;                        // Qt::Key
    QList<int> alternatives;            // further keys that fire the row with the same modifiers
    std::optional<quint32> physicalKey; // native scan code (X11/evdev key code) of a key position
    bool command = false;               // Ctrl must be held; when false it must not be held
    bool shift = false;                 // Shift must be held
    bool shiftOptional = false;         // with shift false: the Shift state is not looked at
    bool notWhileTyping = false;        // never fires while the focus is inside a text field
    QString labelKey;                   // translation key of the description
    QString group;                      // heading key "shortcuts.group." + group
    int order = 0;                      // the table's rows rise by it (command_registration.h)
    QString icon;                       // its glyph in the command palette; empty: the bolt
    bool inPalette = true;              // offered in the command palette
    QString scope;                      // the tab whose view answers it; empty: any view

    // "Ctrl", "Shift" (as the row asks), then the key's label.
    QStringList keycaps() const;
    // The key caps joined with "+".
    QString display() const;
    // The translated description (the id when the row has no label).
    QString label() const;
    static QString keyLabel(int key);
    bool matches(const QKeyEvent& event) const;
};

// Two rows that one key press could run in one scope: the later one is never reached.
struct ShortcutClash {
    QString first;
    QString second;
    bool operator==(const ShortcutClash&) const = default;
};

// Native scan code of the digit-row key that carries `digit` (0-9) on X11 and Wayland
// (evdev code + 8): 10 for "1" … 18 for "9", 19 for "0".
quint32 digitRowScanCode(int digit);

class Shortcuts {
public:
    // The shell's own rows in table order; the workspace tabs' navigation rows and the features'
    // commands come from their registrations (`assemble`).
    static const std::vector<Shortcut>& table();
    // The shell's rows with the navigation rows of `tabs` after the global ones (digit rows by
    // digit, 1 to 9 then 0, then the other keys by the tabs' sidebar order) and the keyed
    // `commands` at their places (`CommandSpec::order`).
    static std::vector<Shortcut> assemble(const std::vector<TabSpec>& tabs, const std::vector<CommandSpec>& commands);
    // The row of a command with a key.
    static Shortcut rowOf(const CommandSpec& command);
    // The pairs of `rows` that share an id, or a key with the same modifiers in scopes that
    // answer at the same time (a scope overlaps itself and the rows of any view). A row whose
    // Shift is optional is taken by its own form (Ctrl+, is not Ctrl+Shift+,).
    static std::vector<ShortcutClash> clashes(const std::vector<Shortcut>& rows);
    // The first row of `rows` with that id, or nullptr.
    static const Shortcut* first(const std::vector<Shortcut>& rows, const QString& id);
    // Window-level rows of this desktop that the system menus carry on other platforms: Quit
    // (Ctrl+Q, answers even while the app lock is closed) and Full screen (F11).
    static const std::vector<Shortcut>& systemRows();
    static QString quitId() { return QStringLiteral("quit"); }
    static QString fullScreenId() { return QStringLiteral("full_screen"); }

    // The first row (table, then system rows) with that id, or nullptr.
    static const Shortcut* first(const QString& id);
    // The caption of the row when its hint is shown and the row exists.
    static std::optional<QString> display(const QString& id);
    // `text` followed by " (caption)" when the id has a caption, else `text` unchanged.
    static QString tip(const QString& text, const QString& id);
};

enum class ShortcutSurface { desktop };

class ShortcutHints {
public:
    static ShortcutSurface surface() { return ShortcutSurface::desktop; }
    static bool isShown(const QString&) { return true; }
};

} // namespace kv
