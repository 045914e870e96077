#pragma once
// The keyboard shortcuts dialog's list: the window's rows grouped by area in a fixed order,
// the few keys the table does not hold, and the filter the user types.
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace kv {

struct ShortcutLine {
    QString group; // "global", "navigation", ...
    QStringList caps;
    QString label; // translated
};

struct ShortcutGroup {
    QString name;
    QString heading; // translated, "shortcuts.group." + name
    std::vector<ShortcutLine> lines;
};

// The groups shown, in the order they are shown.
const QStringList& shortcutGroupOrder();

// `rows` (the table's, in its order, already without those whose hint is hidden) with the
// fixed rows appended, filtered: trimmed and lower-cased, the filter keeps a row whose label or
// joined caps contain it, and every row of a group whose heading does. Groups left empty and
// groups outside the order are dropped. `heading` translates a group's key.
std::vector<ShortcutGroup> shortcutGroups(std::vector<ShortcutLine> rows, const QString& filter,
                                          const std::function<QString(const QString& key)>& translate);

} // namespace kv
