// The row's selection box: what it shows, what a click with modifiers does, when the box takes
// no room, and what assistive technology hears.
#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QTest>

#include "kit/icons/icon.h"
#include "kit/selection/selection_check.h"
#include "l10n/app_locale.h"
#include "support/screen_theme.h"
#include "support/wait.h"
#include "util/doc_selection.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

// Row order matters here: shift ranges run along it, and the index passed to click() is a position
// in this list.
QStringList checkRows() { return {u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s}; }

class SelectionCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppLocale::instance().code.set(u"en"_s);
        useTheme(u"papier"_s);
        selection.setVisibleKeys(checkRows());
    }

    // A window of `width` holding one box per row.
    void showRows(int width)
    {
        // Replacing the window deletes the former one along with the boxes it owns, so the
        // pointers left in `checks` are dangling until the clear below.
        window = std::make_unique<QWidget>();
        window->resize(width, 120);
        auto* layout = new QHBoxLayout(window.get());
        checks.clear();
        for (const QString& key : checkRows()) {
            checks.append(new SelectionCheck(selection, key));
            layout->addWidget(checks.last());
        }
        layout->addStretch(1);
        window->show();
        kvtest::drainEvents();
    }
    void click(int row, Qt::KeyboardModifiers modifiers)
    {
        // The box is wider than its icon by a trailing gap, so the click aims at the middle of the
        // icon, not of the widget.
        SelectionCheck* check = checks.at(row);
        QTest::mouseClick(check, Qt::LeftButton, modifiers,
                          QPoint(SelectionCheck::kDefaultIconSize / 2, check->height() / 2));
    }

    // Declared before the window so that it is destroyed after it: the boxes are built on this
    // selection and must not outlive it.
    DocSelection selection;
    std::unique_ptr<QWidget> window;
    QList<SelectionCheck*> checks;
};

TEST_F(SelectionCheckTest, ClicksActWithTheirModifiers)
{
    // `selected` is compared in order, not as a set. Clicking row 4 and then shift-clicking row 2
    // gives E, C, D: E was already selected and keeps its place, and the range adds C and D after
    // it.
    const struct {
        const char* name;
        std::vector<std::pair<int, Qt::KeyboardModifiers>> clicks;
        QStringList selected;
    } cases[] = {
        {"a plain click toggles", {{1, {}}}, {u"B"_s}},
        {"twice unselects", {{1, {}}, {1, {}}}, {}},
        {"control toggles as well", {{1, Qt::ControlModifier}, {3, Qt::MetaModifier}}, {u"B"_s, u"D"_s}},
        {"shift ranges from the anchor", {{1, {}}, {3, Qt::ShiftModifier}}, {u"B"_s, u"C"_s, u"D"_s}},
        {"shift first, even with control",
         {{4, {}}, {2, Qt::ShiftModifier | Qt::ControlModifier}},
         {u"E"_s, u"C"_s, u"D"_s}},
        {"shift without an anchor toggles", {{2, Qt::ShiftModifier}}, {u"C"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one selection, so this must drop the anchor as well as the keys. With
        // the anchor left on a row by the case before, the last case would select a range instead
        // of C alone.
        selection.clear();
        showRows(900);
        for (const auto& [row, modifiers] : c.clicks)
            click(row, modifiers);
        EXPECT_EQ(selection.selectedKeys(), c.selected);
        for (SelectionCheck* check : checks) {
            EXPECT_EQ(check->ticked(), c.selected.contains(check->key()));
            EXPECT_EQ(check->property("kvChecked").toBool(), check->ticked()); // what a screen reader hears
        }
    }
}

TEST_F(SelectionCheckTest, SpaceActsLikeAClick)
{
    showRows(900);
    checks[0]->setFocus();
    QTest::keyClick(checks[0], Qt::Key_Space);
    checks[2]->setFocus();
    QTest::keyClick(checks[2], Qt::Key_Space, Qt::ShiftModifier);
    // B never had a key press; it comes from the range between the anchor that Space set on A and
    // Shift+Space on C.
    EXPECT_EQ(selection.selectedKeys(), (QStringList{u"A"_s, u"B"_s, u"C"_s}));
    EXPECT_EQ(checks[0]->accessibleName(), u"Select row"_s);
    EXPECT_EQ(checks[0]->property("kvCheckable").toBool(), true);
}

TEST_F(SelectionCheckTest, CompactListsHideTheBoxUntilSelecting)
{
    // One pixel under the width at which boxes show without a selection; 720 below is the first
    // that does.
    showRows(719);
    EXPECT_FALSE(checks[0]->shown());
    EXPECT_EQ(checks[0]->size(), QSize(0, 0));
    // Selecting B alone brings out the box of A too, since showing depends on the whole selection
    // and not on the box's own row.
    selection.enter(u"B"_s); // a long press
    EXPECT_TRUE(checks[0]->shown());
    EXPECT_EQ(checks[0]->width(), SelectionCheck::kDefaultIconSize + SelectionCheck::kTrailingGap);
    EXPECT_TRUE(checks[1]->ticked());
    selection.clear();
    EXPECT_FALSE(checks[0]->shown());

    // The selection is empty again by now, so only the width can make the box show.
    showRows(720);
    EXPECT_TRUE(checks[0]->shown());
    EXPECT_EQ(checks[0]->height(), SelectionCheck::kDefaultIconSize);
}

TEST(SelectionIcons, TheFontHasThem)
{
    for (const char* name : {"check_box", "check_box_outline_blank", "indeterminate_check_box", "archive", "print"})
        EXPECT_NE(iconCodepoint(QString::fromLatin1(name)), 0) << name;
}

} // namespace
