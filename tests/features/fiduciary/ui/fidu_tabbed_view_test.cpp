// The fiduciary views' frame: its tabs keep to one row that scrolls sideways when the view is
// too narrow for them, the chosen tab scrolled into sight, and the wheel moves the row.
#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <memory>

#include "features/fiduciary/ui/fidu_kit.h"
#include "kit/controls/segmented_control.h"
#include "l10n/app_locale.h"
#include "support/screen_theme.h"
#include "support/wait.h"
#include "theme/metrics.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

std::vector<FiduTab> eightTabs()
{
    std::vector<FiduTab> tabs;
    for (const char* id : {"deadlines", "bnb", "belcotax", "isoc", "ipp", "appropriation", "taxdep", "settings"})
        tabs.push_back(FiduTab{QString::fromLatin1(id), u"Onglet assez long "_s + QString::fromLatin1(id), u"event"_s,
                               [] { return new QLabel(u"volet"_s); }});
    return tabs;
}

class FiduTabStripTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppLocale::instance().code.set(u"fr"_s);
        useTheme(u"papier"_s);
    }
    // The view in a window `width` wide.
    FiduTabbedView* show(int width)
    {
        window = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        view = new FiduTabbedView(u"Obligations"_s, u"Sous-titre"_s, eightTabs());
        column->addWidget(view);
        window->resize(width, 700);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        kvtest::drainEvents();
        return view;
    }
    // Where the tab `index` stands in the strip's visible part.
    QRect shownRect(int index) const
    {
        const QRect inSegments = view->segments()->segmentRect(index);
        return QRect(view->segments()->mapTo(view->tabStrip()->viewport(), inSegments.topLeft()), inSegments.size());
    }

    std::unique_ptr<QWidget> window;
    FiduTabbedView* view = nullptr;
};

TEST_F(FiduTabStripTest, TabsTooWideForTheViewStayOnOneRowThatScrolls)
{
    struct Case {
        int width;
        bool scrolls;
    };
    for (const Case& c : {Case{520, true}, Case{2600, false}}) {
        SCOPED_TRACE(c.width);
        show(c.width);
        ASSERT_NE(view->tabStrip(), nullptr);
        // One row: the height of one control, whatever the width.
        EXPECT_EQ(view->segments()->height(), view->segments()->sizeHint().height());
        EXPECT_LE(view->tabStrip()->height(), view->segments()->height());
        const int last = int(view->segments()->segments().size()) - 1;
        EXPECT_EQ(shownRect(last).top(), shownRect(0).top());
        EXPECT_EQ(view->tabStrip()->horizontalScrollBar()->maximum() > 0, c.scrolls);
        EXPECT_FALSE(view->tabStrip()->horizontalScrollBar()->isVisible());
    }
}

TEST_F(FiduTabStripTest, TheChosenTabIsScrolledIntoSightAndTheWheelMovesTheRow)
{
    show(520);
    QScrollBar* bar = view->tabStrip()->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), 0);
    view->selectTab(u"settings"_s);
    kvtest::drainEvents();
    const QRect viewport = view->tabStrip()->viewport()->rect();
    EXPECT_TRUE(viewport.contains(shownRect(7))) << bar->value();
    view->selectTab(u"deadlines"_s);
    kvtest::drainEvents();
    EXPECT_TRUE(viewport.contains(shownRect(0)));
    EXPECT_EQ(bar->value(), 0);

    // A turn of the wheel away from the start scrolls the row, not the page.
    const QPoint at = viewport.center();
    QWheelEvent turn(at, view->tabStrip()->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view->tabStrip()->viewport(), &turn);
    EXPECT_GT(bar->value(), 0);
}

} // namespace
