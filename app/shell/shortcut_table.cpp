/*
 * Builds the rows that tie action ids to keys, and answers questions about them. The shell's own
 * rows sit in a static table; assemble() copies it, adds rows made from the given tabs and
 * commands, and sorts the result by order. A key press is tested against one row at a time by
 * matches(), so where two rows match, their sequence decides which is tried first. The caption
 * helpers at the end look ids up in the static tables alone, not in an assembled list.
 */
#include "shell/shortcut_table.h"

#include <QKeyEvent>
#include <QKeySequence>

#include "kit/icons/icon_names.h"
#include "l10n/strings.h"
#include "shell/command_registration.h"
#include "util/workspace_tab.h"

#include <algorithm>

namespace kv {

namespace {

// Any group not named here sorts with the sheets rows, so a new heading needs its own branch to
// get its own place.
int orderOf(QStringView group)
{
    if (group == u"global")
        return command_order::global;
    if (group == u"forms")
        return command_order::forms;
    if (group == u"lists")
        return command_order::lists;
    return command_order::sheets;
}

// A row of the shell's own, with its glyph in the palette (none: the bolt).
Shortcut row(const char* id, int key, QList<int> alternatives, bool command, bool shift, bool shiftOptional,
             bool notWhileTyping, const char* labelKey, const char* group, QStringView icon = {})
{
    Shortcut s;
    s.id = QString::fromLatin1(id);
    s.key = key;
    s.alternatives = std::move(alternatives);
    s.command = command;
    s.shift = shift;
    s.shiftOptional = shiftOptional;
    s.notWhileTyping = notWhileTyping;
    s.labelKey = QString::fromLatin1(labelKey);
    s.group = QString::fromLatin1(group);
    // Derived from the group just stored, so the group must be set first.
    s.order = orderOf(s.group);
    s.icon = icon.isNull() ? QString() : icon.toString();
    return s;
}

// A row the palette does not offer (itself, moves in a list, closing).
Shortcut hidden(Shortcut s)
{
    s.inPalette = false;
    return s;
}

// A tab's navigation row: Ctrl and its key; a digit also by its position on the digit row.
Shortcut tabRow(const TabSpec& tab)
{
    // Dereferenced unchecked: the tab must have a key. assemble() filters out those without one
    // before calling.
    const TabKey& key = *tab.key;
    Shortcut s;
    s.id = tab.shortcutId();
    s.command = true;
    s.labelKey = tab.labelKey;
    s.group = QStringLiteral("navigation");
    s.order = command_order::navigation;
    s.icon = tab.paletteIcon.isEmpty() ? tab.icon : tab.paletteIcon;
    if (key.digit) {
        // Qt's digit key codes are consecutive, so digit 3 gives Qt::Key_3.
        s.key = Qt::Key_0 + *key.digit;
        // Some layouts type digits with Shift held, so its state must not decide whether the row
        // fires.
        s.shiftOptional = true;
        s.physicalKey = digitRowScanCode(*key.digit);
    } else {
        s.key = key.key;
        s.shift = key.shift;
        s.shiftOptional = key.shiftOptional;
    }
    return s;
}

// Rows of equal order keep the sequence written here, since assemble() sorts stably. Rows may
// share a key if their modifiers differ: create and create_alt are both N and are told apart by
// Shift, validate and open are both Return and are told apart by Ctrl.
std::vector<Shortcut> buildTable()
{
    return {
        hidden(row("palette", Qt::Key_K, {}, true, false, false, false, "shortcuts.palette", "global")),
        row("switch_company", Qt::Key_O, {}, true, false, false, false, "shortcuts.switch_company", "global",
            icon::folderOpen),
        row("refresh", Qt::Key_R, {}, true, false, false, false, "shortcuts.refresh", "global", icon::refresh),
        row("preferences", Qt::Key_Comma, {}, true, false, true, false, "shortcuts.preferences", "global", icon::tune),
        row("shortcuts_help", Qt::Key_Slash, {Qt::Key_Colon}, true, false, true, false, "shortcuts.shortcuts_help",
            "global", icon::keyboard),
        row("create", Qt::Key_N, {}, true, false, false, false, "shortcuts.create", "forms", icon::addCircleOutline),
        row("create_alt", Qt::Key_N, {}, true, true, false, false, "shortcuts.create_alt", "forms",
            icon::addCircleOutline),
        row("save", Qt::Key_S, {}, true, false, false, false, "shortcuts.save", "forms", icon::save),
        row("validate", Qt::Key_Return, {Qt::Key_Enter}, true, false, false, false, "shortcuts.validate", "forms",
            icon::checkCircleOutline),
        // In every text field of this desktop Ctrl+Delete and Ctrl+Backspace delete a word: the
        // field keeps them, and the row fires only outside text fields.
        row("delete", Qt::Key_Delete, {Qt::Key_Backspace}, true, false, false, true, "shortcuts.delete", "forms",
            icon::deleteOutline),
        row("export", Qt::Key_E, {}, true, false, false, false, "shortcuts.export", "forms", icon::share),
        hidden(row("close", Qt::Key_Escape, {}, false, false, false, false, "shortcuts.close_modal", "forms")),
        row("find", Qt::Key_F, {}, true, false, false, false, "shortcuts.find", "lists", icon::search),
        hidden(row("next", Qt::Key_Down, {}, false, false, false, true, "shortcuts.next_row", "lists")),
        hidden(row("previous", Qt::Key_Up, {}, false, false, false, true, "shortcuts.previous_row", "lists")),
        hidden(row("open", Qt::Key_Return, {Qt::Key_Enter}, false, false, false, true, "shortcuts.open_row", "lists")),
        row("preview", Qt::Key_Space, {}, false, false, false, true, "shortcuts.preview", "lists", icon::visibility),
        row("select_all", Qt::Key_A, {}, true, false, false, true, "shortcuts.select_all", "lists"),
        row("copy", Qt::Key_C, {}, true, false, false, true, "shortcuts.copy_rows", "lists"),
        row("minimize", Qt::Key_M, {}, true, true, false, false, "shortcuts.minimize", "sheets", icon::remove),
        row("restore", Qt::Key_T, {}, true, true, false, false, "shortcuts.restore", "sheets", icon::openInBrowser),
    };
}

} // namespace

quint32 digitRowScanCode(int digit) { return digit == 0 ? 19u : static_cast<quint32>(9 + digit); }

// Shows the main key alone: alternatives are left out, and an optional Shift is not mentioned. The
// delete row gives "Ctrl" and "⌦", with no sign of Backspace.
QStringList Shortcut::keycaps() const
{
    QStringList caps;
    if (command)
        caps << QStringLiteral("Ctrl");
    if (shift)
        caps << QStringLiteral("Shift");
    caps << keyLabel(key);
    return caps;
}

QString Shortcut::display() const { return keycaps().join(QLatin1Char('+')); }

QString Shortcut::label() const { return labelKey.isEmpty() ? id : Strings::of(labelKey); }

QString Shortcut::keyLabel(int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("↩");
    case Qt::Key_Escape:
        return QStringLiteral("Esc");
    case Qt::Key_Space:
        return QStringLiteral("␣");
    case Qt::Key_Up:
        return QStringLiteral("↑");
    case Qt::Key_Down:
        return QStringLiteral("↓");
    case Qt::Key_Left:
        return QStringLiteral("←");
    case Qt::Key_Right:
        return QStringLiteral("→");
    case Qt::Key_Backspace:
        return QStringLiteral("⌫");
    case Qt::Key_Delete:
        return QStringLiteral("⌦");
    case Qt::Key_Comma:
        return QStringLiteral(",");
    case Qt::Key_Slash:
        return QStringLiteral("/");
    case Qt::Key_F1:
        return QStringLiteral("F1");
    case Qt::Key_Tab:
        return QStringLiteral("Tab");
    default:
        break;
    }
    // Portable text does not depend on the user's language. Single characters are upper-cased,
    // while longer names such as "F11" stay as Qt spells them.
    const QString text = QKeySequence(key).toString(QKeySequence::PortableText);
    return text.size() == 1 ? text.toUpper() : text;
}

// Modifiers are settled first, then the key. The keypad modifier is not looked at, so a row
// listing Qt::Key_Enter also fires from the keypad.
bool Shortcut::matches(const QKeyEvent& event) const
{
    const Qt::KeyboardModifiers mods = event.modifiers();
    const bool commandDown = mods.testFlag(Qt::ControlModifier);
    const bool controlDown = mods.testFlag(Qt::MetaModifier);
    const bool optionDown = mods.testFlag(Qt::AltModifier);
    const bool shiftDown = mods.testFlag(Qt::ShiftModifier);
    // Meta or Alt rules out every row, and Ctrl must agree both ways: plain S does not save, and
    // Ctrl+Space does not preview.
    if (commandDown != command || controlDown || optionDown)
        return false;
    // Without the option Shift must agree exactly, which keeps Ctrl+N from firing create_alt. With
    // it, a row that asks for Shift still needs it, and one that does not accepts either state.
    if (!shiftOptional) {
        if (shiftDown != shift)
            return false;
    } else if (shift && !shiftDown) {
        return false;
    }
    const int k = event.key();
    if (k == key || alternatives.contains(k))
        return true;
    // Reached when the layout reports another key code. If the "1" key yields "&", key() is not
    // Qt::Key_1, but its scan code 10 still matches. Rows without a physical key end here as no
    // match.
    return physicalKey && event.nativeScanCode() == *physicalKey;
}

// Built on first call and kept for the life of the program, so references and pointers into it
// stay valid.
const std::vector<Shortcut>& Shortcuts::table()
{
    static const std::vector<Shortcut> rows = buildTable();
    return rows;
}

const std::vector<Shortcut>& Shortcuts::systemRows()
{
    static const std::vector<Shortcut> rows = {
        row("quit", Qt::Key_Q, {}, true, false, false, false, "menu.quit", "global"),
        row("full_screen", Qt::Key_F11, {}, false, false, false, false, "menu.full_screen", "global"),
    };
    return rows;
}

// A command without a key yields a row whose key stays 0. No physical key is set, so command rows
// match by key code alone.
Shortcut Shortcuts::rowOf(const CommandSpec& command)
{
    Shortcut s;
    s.id = command.id;
    s.labelKey = command.labelKey;
    s.group = command.group;
    s.order = command.order;
    s.icon = command.icon;
    s.inPalette = command.inPalette;
    s.scope = command.scope;
    if (command.key) {
        s.key = command.key->key;
        s.alternatives = command.key->alternatives;
        s.command = command.key->command;
        s.shift = command.key->shift;
        s.shiftOptional = command.key->shiftOptional;
        s.notWhileTyping = command.key->notWhileTyping;
    }
    return s;
}

std::vector<Shortcut> Shortcuts::assemble(const std::vector<TabSpec>& tabs, const std::vector<CommandSpec>& commands)
{
    // Points into the caller's tabs, which is enough because the pointers do not outlive this
    // call.
    std::vector<const TabSpec*> keyed;
    for (const TabSpec& tab : tabs)
        if (tab.key)
            keyed.push_back(&tab);
    // 1 to 9, then 0 (the keys' own order on the digit row), then the others by sidebar order.
    const auto rank = [](const TabSpec* tab) { return tab->key->digit ? (*tab->key->digit + 9) % 10 : 10; };
    // The rank turns 1 into 0, 9 into 8 and 0 into 9; tabs without a digit all get 10 and fall
    // back to their own order.
    std::stable_sort(keyed.begin(), keyed.end(), [&](const TabSpec* a, const TabSpec* b) {
        return rank(a) != rank(b) ? rank(a) < rank(b) : a->order < b->order;
    });
    std::vector<Shortcut> rows = table();
    for (const TabSpec* tab : keyed)
        rows.push_back(tabRow(*tab));
    for (const CommandSpec& command : commands)
        if (command.key)
            rows.push_back(rowOf(command));
    // The sort must be stable: among equal orders the shell's rows stay ahead of tab rows, and
    // those ahead of commands, each in the sequence they were added.
    std::stable_sort(rows.begin(), rows.end(), [](const Shortcut& a, const Shortcut& b) { return a.order < b.order; });
    return rows;
}

// Compares each pair once, so `first` names the earlier row. A shared id counts as a clash
// whatever the keys or scopes.
std::vector<ShortcutClash> Shortcuts::clashes(const std::vector<Shortcut>& rows)
{
    const auto sameKey = [](const Shortcut& a, const Shortcut& b) {
        if (a.command != b.command || a.shift != b.shift)
            return false;
        // The first test matters: two empty optionals compare equal, and rows without a physical
        // key would otherwise all clash.
        if (a.physicalKey && a.physicalKey == b.physicalKey)
            return true;
        const QList<int> keys = QList<int>{a.key} + a.alternatives;
        // Key 0 means no key was set, so two such rows do not count as sharing one.
        for (const int key : QList<int>{b.key} + b.alternatives)
            if (key != 0 && keys.contains(key))
                return true;
        return false;
    };
    const auto overlap = [](const Shortcut& a, const Shortcut& b) {
        return a.scope.isEmpty() || b.scope.isEmpty() || a.scope == b.scope;
    };
    std::vector<ShortcutClash> found;
    for (size_t i = 0; i < rows.size(); ++i)
        for (size_t j = i + 1; j < rows.size(); ++j)
            if (rows[i].id == rows[j].id || (overlap(rows[i], rows[j]) && sameKey(rows[i], rows[j])))
                found.push_back({rows[i].id, rows[j].id});
    return found;
}

// The result points into `rows`, so it must not be used after that vector is changed or destroyed.
const Shortcut* Shortcuts::first(const std::vector<Shortcut>& rows, const QString& id)
{
    for (const Shortcut& s : rows)
        if (s.id == id)
            return &s;
    return nullptr;
}

// Searches the static tables, so the pointer stays valid, but ids that come from tabs or commands
// give nullptr.
const Shortcut* Shortcuts::first(const QString& id)
{
    for (const auto* rows : {&table(), &systemRows()})
        for (const Shortcut& s : *rows)
            if (s.id == id)
                return &s;
    return nullptr;
}

std::optional<QString> Shortcuts::display(const QString& id)
{
    const Shortcut* s = first(id);
    if (!s || !ShortcutHints::isShown(id))
        return std::nullopt;
    return s->display();
}

// For "save" the caption is "Ctrl+S", so a text of "Save" becomes "Save (Ctrl+S)".
QString Shortcuts::tip(const QString& text, const QString& id)
{
    const auto caption = display(id);
    return caption ? text + QStringLiteral(" (") + *caption + QLatin1Char(')') : text;
}

} // namespace kv
