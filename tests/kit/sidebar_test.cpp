// The sidebar's rows: a pointed row shows its shortcut only beside its whole label, and a row
// whose label or shortcut finds no room names both in its tooltip.
#include <gtest/gtest.h>

#include <QApplication>

#include "kit/navigation/sidebar.h"
#include "support/screen_theme.h"
#include "support/wait.h"

using namespace Qt::StringLiterals;

namespace {

TEST(SidebarRows, TheShortcutNeverCutsTheLabel)
{
    useTheme(u"papier"_s);
    struct Case {
        const char* name;
        QString label;
        QString shortcut;
        bool whole;      // the pointed row shows the label whole
        bool namedInTip; // the tooltip holds label and shortcut
    };
    const Case cases[] = {
        {"room for both", u"Banque"_s, u"Ctrl+5"_s, true, false},
        {"the shortcut would cut the label", u"Opérations diverses"_s, u"Ctrl+Shift+O"_s, true, true},
        {"a label longer than the row", u"Opérations diverses et écritures de clôture de l'exercice"_s,
         u"Ctrl+Shift+O"_s, false, true},
        {"no shortcut", u"Tableau de bord"_s, QString(), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kv::Sidebar bar;
        bar.resize(kv::Sidebar::expandedWidth, 600);
        bar.setItems({kv::SidebarItem{u"company.tab.row"_s, c.shortcut, QIcon(), c.label}});
        bar.setLayoutInputs(false, 1600);
        bar.show();
        kvtest::drainEvents();
        kv::SidebarEntry* row = bar.entry(0);
        ASSERT_NE(row, nullptr);
        row->setHoverLook(true);
        EXPECT_EQ(row->shownLabel() == c.label, c.whole) << row->shownLabel().toStdString();
        EXPECT_EQ(row->toolTip().contains(c.label) && row->toolTip().contains(c.shortcut), c.namedInTip)
            << row->toolTip().toStdString();
    }
}

} // namespace
