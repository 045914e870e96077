// The shortcuts dialog's list: the fixed order of its groups and what a filter keeps.
#include <gtest/gtest.h>

#include "features/help/logic/shortcut_groups.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Groups a small table of shortcuts under a filter and compares the outcome as flat group:label
// strings. The headings come from this function, and the one for bank shares no word with its
// line's label, so a filter on rapprochement can only match through the heading.
QString translate(const QString& key)
{
    if (key == u"shortcuts.group.bank")
        return u"RAPPROCHEMENT BANCAIRE"_s;
    // The prefix is 16 characters long, so the heading is the rest of the key in capitals:
    // shortcuts.group.help gives HELP.
    if (key.startsWith(u"shortcuts.group."))
        return key.mid(16).toUpper();
    return key;
}

// The rows are deliberately out of display order: bank comes first here but third in the result.
// The group unknown is not among the listed ones, so its line is expected nowhere, even without a
// filter.
std::vector<ShortcutLine> table()
{
    return {{u"bank"_s, {u"Ctrl"_s, u"L"_s}, u"Lettrer automatiquement"_s},
            {u"global"_s, {u"Ctrl"_s, u"K"_s}, u"Recherche globale"_s},
            {u"help"_s, {u"F1"_s}, u"Aide de l'écran"_s},
            {u"navigation"_s, {u"Ctrl"_s, u"1"_s}, u"Écritures"_s},
            {u"unknown"_s, {u"Ctrl"_s, u"U"_s}, u"Hors liste"_s}};
}

// Keeps the order of groups and lines, so one comparison covers both. A group without lines leaves
// no trace in the list.
QStringList shown(const std::vector<ShortcutGroup>& groups)
{
    QStringList out;
    for (const ShortcutGroup& group : groups)
        for (const ShortcutLine& line : group.lines)
            out << group.name + u':' + line.label;
    return out;
}

TEST(ShortcutGroups, FiltersByLabelCapsOrHeading)
{
    // The filter is trimmed, ignores case and also matches the caps joined without a separator, so
    // CTRLK between spaces finds Ctrl and K. The two general rows are not in table():
    // shortcutGroups adds them, and their labels are bare keys because translate returns those
    // unchanged.
    const struct {
        QString filter;
        QStringList rows;
    } cases[] = {
        {u""_s,
         {u"global:Recherche globale"_s, u"navigation:Écritures"_s, u"bank:Lettrer automatiquement"_s,
          u"help:Aide de l'écran"_s, u"general:shortcuts.next_field"_s, u"general:shortcuts.remove_recipient"_s}},
        {u"ctrl"_s, {u"global:Recherche globale"_s, u"navigation:Écritures"_s, u"bank:Lettrer automatiquement"_s}},
        {u"  CTRLK "_s, {u"global:Recherche globale"_s}},
        {u"rapprochement"_s, {u"bank:Lettrer automatiquement"_s}}, // the heading keeps its group
        {u"écran"_s, {u"help:Aide de l'écran"_s}},
        {u"zzz"_s, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shown(shortcutGroups(table(), c.filter, translate)), c.rows) << c.filter.toStdString();
}

} // namespace
