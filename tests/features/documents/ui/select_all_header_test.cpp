// The select-all cell of the documents' selection column: all, none or some selected.
#include <gtest/gtest.h>

#include <QTest>

#include "features/documents/ui/select_all_header.h"
#include "l10n/app_locale.h"
#include "support/screen_theme.h"
#include "support/wait.h"
#include "util/doc_selection.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

// Drives one header cell through mouse clicks and through direct changes to the DocSelection it
// was built on, and reads its mark and tooltip after each step. SetUp gives that selection five
// visible keys, since "all" is judged against them. The tooltip names what the next click will do,
// so a partial mark still offers to select all.
class SelectAllHeaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppLocale::instance().code.set(u"en"_s);
        useTheme(u"papier"_s);
        selection.setVisibleKeys({u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s});
    }
    DocSelection selection;
};

TEST_F(SelectAllHeaderTest, States)
{
    SelectAllHeader header(selection);
    header.resize(32, 32);
    header.show();
    kvtest::drainEvents();
    using Mark = SelectAllHeader::Mark;
    EXPECT_EQ(header.mark(), Mark::empty);
    EXPECT_EQ(header.toolTip(), u"Select all"_s);

    QTest::mouseClick(&header, Qt::LeftButton);
    EXPECT_TRUE(selection.allVisibleSelected());
    EXPECT_EQ(header.mark(), Mark::all);
    EXPECT_EQ(header.toolTip(), u"Unselect all"_s);

    selection.toggle(u"C"_s);
    EXPECT_EQ(header.mark(), Mark::partial);
    EXPECT_EQ(header.toolTip(), u"Select all"_s);

    // Keys kept from another page: unselecting the displayed rows leaves the box partly ticked.
    selection.toggle(u"C"_s);
    // Z is not a visible key, so the selection now holds A to E plus Z. The click removes the five
    // visible ones and Z alone stays.
    selection.toggle(u"Z"_s);
    QTest::mouseClick(&header, Qt::LeftButton);
    EXPECT_EQ(selection.selectedKeys(), QStringList{u"Z"_s});
    EXPECT_EQ(header.mark(), Mark::partial);
    EXPECT_EQ(header.toolTip(), u"Select all"_s);
}

} // namespace
