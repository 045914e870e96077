/*
 * Walks the fixed group order and scans the rows anew for each group, so groups come out in that
 * order while rows inside one keep the order they arrived in. The fixed rows are appended before
 * filtering and are therefore searched like the others.
 */
#include "features/help/logic/shortcut_groups.h"

namespace kv {

using namespace Qt::StringLiterals;

const QStringList& shortcutGroupOrder()
{
    static const QStringList order = {u"global"_s, u"navigation"_s, u"forms"_s, u"lists"_s,  u"bank"_s,
                                      u"vat"_s,    u"sheets"_s,     u"help"_s,  u"general"_s};
    return order;
}

std::vector<ShortcutGroup> shortcutGroups(std::vector<ShortcutLine> rows, const QString& filter,
                                          const std::function<QString(const QString& key)>& translate)
{
    // Keys the table does not hold: the fields' own.
    rows.push_back({u"general"_s, {u"Tab"_s}, translate(u"shortcuts.next_field"_s)});
    rows.push_back({u"general"_s, {u"⌫"_s}, translate(u"shortcuts.remove_recipient"_s)});

    // A blank filter trims to empty, and an empty one lets each row of a known group through.
    const QString wanted = filter.trimmed().toLower();
    std::vector<ShortcutGroup> groups;
    for (const QString& name : shortcutGroupOrder()) {
        ShortcutGroup group{name, translate(u"shortcuts.group."_s + name), {}};
        const bool headingMatches = !wanted.isEmpty() && group.heading.toLower().contains(wanted);
        for (const ShortcutLine& row : rows) {
            if (row.group != name)
                continue;
            // Caps are joined without a separator, so the caps "Ctrl" and "K" match "ctrlk" but
            // not "ctrl k".
            if (wanted.isEmpty() || headingMatches || row.label.toLower().contains(wanted)
                || row.caps.join(QString()).toLower().contains(wanted))
                group.lines.push_back(row);
        }
        if (!group.lines.empty())
            groups.push_back(std::move(group));
    }
    return groups;
}

} // namespace kv
