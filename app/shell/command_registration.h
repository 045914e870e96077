#pragma once
// A command a feature brings to the shell: an action a view of the feature answers (through a
// ShortcutScope handler under the command's id), with what the shell shows of it: its row in the
// shortcut table (and so in the help and the command palette), its row in a menu of the menu
// bar, its glyph in the palette. The shell makes the table, the menus and the palette from the
// registrations and names no feature's command itself.
#include <QList>
#include <QString>

#include <optional>

namespace kv {

// The keys that run a command, with the shortcut table's modifiers (Ctrl is "command").
struct CommandKey {
    int key = 0;             // Qt::Key
    QList<int> alternatives; // further keys that run it with the same modifiers
    bool command = false;    // Ctrl must be held; when false it must not be held
    bool shift = false;      // Shift must be held
    bool shiftOptional = false;
    bool notWhileTyping = false; // never runs while the focus is inside a text field
};

// The places of the shortcut table's groups, by which its rows rise (in registration order
// within one place): the shell's global rows, the tabs' navigation rows, its forms and lists
// rows, then the features' commands, then the shell's rows of the minimised sheets.
namespace command_order {
inline constexpr int global = 100;
inline constexpr int navigation = 200;
inline constexpr int forms = 300;
inline constexpr int lists = 400;
inline constexpr int features = 500;
inline constexpr int sheets = 900;
} // namespace command_order

// Where a command's row stands in the menu bar: the menu by its title key ("menu.file",
// "menu.edit", "menu.view", "menu.window", "menu.help"), the section within it (separators part
// the sections) and its place in the section; rows rise by section, then by order. The shell's
// own rows hold these places (a feature's row takes a free one beside those it belongs with):
// File 0: create (10), create_alt (20); 1: switch_company (10); 2: save (10), validate (20),
// export (30); 3: delete (10). Edit 0: find (10), palette (20); 1: preview (10). View 0 and 1:
// the tabs; 2: refresh (10); 3: full screen (10). Window 0: minimise the window (10); 1:
// minimize (10), restore (20); 2: the docked sheets. Help 0: help (10), shortcuts_help (20);
// 1: help_tour (10), help_changelog (20), help_support (30).
struct MenuPlace {
    QString menu;
    int section = 0;
    int order = 0;
};

struct CommandSpec {
    QString id{};       // the handler's id in a ShortcutScope; unique among the table's rows
    QString labelKey{}; // catalogue key of its description (help, menu, palette)
    // Its shortcut; none: it runs from its menu row and the palette only.
    std::optional<CommandKey> key{};
    QString group{}; // the help's heading, "shortcuts.group." + group
    int order = command_order::features;
    std::optional<MenuPlace> menu{};
    bool inPalette = true; // offered in the palette while a handler answers it
    QString icon{};        // its glyph in the palette (Material icon name); empty: the bolt
    // The tab whose view answers it; empty: any view, as the shell's rows. Two commands may share
    // a key only when they never answer in the same scope.
    QString scope{};
};

} // namespace kv
