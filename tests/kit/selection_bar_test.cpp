// The selection bar: which items it shows and when they can be used, their order, what each
// does, the slide of its height, the batch dialog it opens; pictures in a light and a dark
// theme.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "kit/controls/buttons.h"
#include "kit/controls/reachability.h"
#include "kit/controls/requires_connection.h"
#include "kit/selection/document_selection_bar.h"
#include "l10n/app_locale.h"
#include "support/screen_theme.h"
#include "support/wait.h"
#include "theme/theme.h"
#include "util/doc_selection.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

// Keys for the documents 1 to n, in that order; tests that select document 2 or 5 count on these
// being among the six displayed.
QStringList barRows(int n)
{
    QStringList keys;
    for (int i = 1; i <= n; ++i)
        keys << documentKey(i);
    return keys;
}

// Holds the selection that the bar and the test both work on: a test changes it directly or clicks
// the bar, then reads the other side. Batch requests are recorded in opened instead of opening a
// dialog. The selection is declared before the host, so it outlives the widgets that follow it.
class SelectionBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppLocale::instance().code.set(u"en"_s);
        useTheme(u"papier"_s);
    }

    // A bar in a shown window, with six rows displayed.
    DocumentSelectionBar* makeBar(int width = 900)
    {
        // A second call replaces the host and deletes the bar inside it, so pointers from an
        // earlier call are no longer valid. The selection is kept.
        host = std::make_unique<QWidget>();
        host->resize(width, 200);
        auto* layout = new QVBoxLayout(host.get());
        auto* bar = new DocumentSelectionBar(selection, {});
        layout->addWidget(bar);
        layout->addStretch(1);
        selection.setVisibleKeys(barRows(6));
        bar->setBatchOpener([this](const QString& action, const QStringList& keys) { opened.append({action, keys}); });
        host->show();
        kvtest::drainEvents();
        return bar;
    }
    QPushButton* button(DocumentSelectionBar* bar, const char* name)
    {
        // Gives null when no push button in the bar has that object name.
        return bar->findChild<QPushButton*>(QString::fromLatin1(name));
    }

    DocSelection selection;
    std::unique_ptr<QWidget> host;
    QList<std::pair<QString, QStringList>> opened;
};

TEST_F(SelectionBarTest, ItemsAndTheirStates)
{
    enum class Start { idle, modeOnly, some, allVisible, visibleNone };
    // The filter button needs three things at once: all displayed rows selected, a known total
    // above the number displayed, and an action to run. With six rows, 40 shows it, while 6 or no
    // total hides it. The batch buttons depend only on whether something is selected.
    const struct {
        const char* name;
        Start start;
        std::optional<std::int64_t> total;
        bool withAction;
        bool shown, toggleEnabled, filterShown, batchEnabled;
        const char* toggleText;
    } cases[] = {
        {"idle: an empty strip", Start::idle, 40, true, false, true, false, false, "Select all"},
        {"mode on, nothing selected", Start::modeOnly, 40, true, true, true, false, false, "Select all"},
        {"some rows selected", Start::some, 40, true, true, true, false, true, "Select all"},
        {"all displayed, more in the filter", Start::allVisible, 40, true, true, true, true, true, "Unselect all"},
        {"all displayed, as many in the filter", Start::allVisible, 6, true, true, true, false, true, "Unselect all"},
        {"all displayed, no filter total", Start::allVisible, std::nullopt, true, true, true, false, true,
         "Unselect all"},
        {"all displayed, no filter action", Start::allVisible, 40, false, true, true, false, true, "Unselect all"},
        {"nothing displayed", Start::visibleNone, 40, true, true, false, false, true, "Select all"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one selection, so what the last one left is cleared; makeBar then gives
        // back the six rows that a case may have taken away.
        selection.clear();
        auto* bar = makeBar();
        bar->setFilterTotal(c.total);
        if (c.withAction)
            bar->setOnSelectFilter([] {});
        switch (c.start) {
        case Start::idle:
            break;
        case Start::modeOnly:
            selection.setMode(true);
            break;
        case Start::some:
            selection.toggle(documentKey(2));
            break;
        case Start::allVisible:
            selection.selectAll();
            break;
        case Start::visibleNone:
            selection.toggle(documentKey(2));
            // The selected row is no longer displayed but stays selected. Hence the batch buttons
            // remain usable while the toggle, with no row to act on, does not.
            selection.setVisibleKeys({});
            selection.enter(); // the view rebuilds on some change after its new page
            break;
        }
        kvtest::drainEvents();
        EXPECT_EQ(bar->height() > 0, c.shown);
        EXPECT_EQ(bar->box()->isVisible(), c.shown);
        if (!c.shown)
            continue;
        EXPECT_EQ(bar->height(), bar->activeHeight());
        QPushButton* toggle = button(bar, "batch-toggle-visible");
        EXPECT_EQ(toggle->isEnabled(), c.toggleEnabled);
        EXPECT_EQ(toggle->text(), QString::fromLatin1(c.toggleText));
        EXPECT_EQ(button(bar, "batch-select-filter")->isVisible(), c.filterShown);
        if (c.filterShown) {
            EXPECT_EQ(button(bar, "batch-select-filter")->text(), u"Select all 40 results of the filter"_s);
        }
        EXPECT_EQ(button(bar, "batch-zip")->isEnabled(), c.batchEnabled);
        EXPECT_EQ(button(bar, "batch-print")->isEnabled(), c.batchEnabled);
        EXPECT_EQ(bar->findChild<QLabel*>(u"batch-count"_s)->text(),
                  QString::number(selection.count()) + u" selected"_s);
    }
}

TEST_F(SelectionBarTest, ItemsInOrderThenTheViewsOwn)
{
    // Wide enough for the items to fit on one line; if they wrapped, the left edges compared below
    // would start again.
    auto* bar = makeBar(1400);
    bar->setFilterTotal(40);
    bar->setOnSelectFilter([] {});
    auto* extra = makeButton(u"extra-mail"_s, ButtonVariant::Text);
    extra->setText(u"Mail"_s);
    bar->setExtraActions({extra});
    selection.selectAll();
    kvtest::drainEvents();
    const QList<QWidget*> items{bar->findChild<QToolButton*>(u"batch-clear"_s),
                                bar->findChild<QLabel*>(u"batch-count"_s),
                                button(bar, "batch-toggle-visible"),
                                button(bar, "batch-select-filter"),
                                button(bar, "batch-zip"),
                                button(bar, "batch-print"),
                                extra};
    // Starting at -1 lets the first item sit at 0, and each later one must lie strictly further
    // right.
    int x = -1;
    for (QWidget* item : items) {
        ASSERT_TRUE(item);
        EXPECT_TRUE(item->isVisible()) << item->objectName().toStdString();
        // Positions are taken relative to the bar because some buttons sit inside a wrapper, where
        // their own x would count from that wrapper.
        const int left = item->mapTo(bar, QPoint(0, 0)).x();
        EXPECT_GT(left, x) << item->objectName().toStdString();
        x = left;
    }
    EXPECT_EQ(bar->box()->objectName(), u"document-selection-bar"_s);

    // On a narrow window the items wrap onto more lines and the bar grows with them.
    const int wide = bar->height();
    host->resize(380, 400);
    kvtest::drainEvents();
    EXPECT_GT(bar->height(), wide);
    EXPECT_EQ(bar->height(), bar->activeHeight());
    EXPECT_GT(extra->mapTo(bar, QPoint(0, 0)).y(), items[0]->mapTo(bar, QPoint(0, 0)).y());
}

// The documents view gives its own actions once a selection exists, so the bar is already on
// screen when they arrive; they must show and take the keyboard all the same.
TEST_F(SelectionBarTest, ActionsGivenWhileTheBarIsShownAppear)
{
    auto* bar = makeBar(1400);
    selection.selectAll();
    kvtest::drainEvents();
    ASSERT_TRUE(bar->box()->isVisible());
    auto* extra = makeButton(u"extra-formats"_s, ButtonVariant::Text);
    extra->setText(u"Other formats"_s);
    bar->setExtraActions({extra});
    kvtest::drainEvents();
    EXPECT_TRUE(extra->isVisible());
    EXPECT_GT(extra->width(), 0);
    EXPECT_GT(extra->mapTo(bar, QPoint(0, 0)).x(), button(bar, "batch-print")->mapTo(bar, QPoint(0, 0)).x());
    // Given again (the view remakes them while a ZIP runs), the new ones show as well; the
    // keyboard of the one that went stays in the view.
    host->activateWindow();
    // The focus is placed on the very button that is about to be replaced; afterwards the window's
    // own widget must hold it, rather than no widget at all.
    extra->setFocus();
    kvtest::drainEvents();
    ASSERT_TRUE(extra->hasFocus());
    auto* again = makeButton(u"extra-formats"_s, ButtonVariant::Text);
    again->setText(u"Other formats"_s);
    bar->setExtraActions({again});
    kvtest::drainEvents();
    EXPECT_TRUE(again->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), host.get()) << "the keyboard went nowhere";
}

TEST_F(SelectionBarTest, EachItemActs)
{
    auto* bar = makeBar();
    int filterRuns = 0;
    bar->setFilterTotal(40);
    bar->setOnSelectFilter([&] { ++filterRuns; });
    // Document 5 is chosen before document 2, so that the order of selection can be told from the
    // order of the rows.
    selection.toggle(documentKey(5));
    selection.toggle(documentKey(2));
    kvtest::drainEvents();

    QTest::mouseClick(button(bar, "batch-zip"), Qt::LeftButton);
    QTest::mouseClick(button(bar, "batch-print"), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].first, u"zip"_s);
    EXPECT_EQ(opened[0].second, (QStringList{documentKey(5), documentKey(2)})); // selection order
    EXPECT_EQ(opened[1].first, u"print"_s);

    // Only two of the six rows are selected, so this first click selects the rest; the later click
    // on the same button finds all selected and unselects them. It also has to precede the filter
    // button, which is shown only once every displayed row is selected.
    QTest::mouseClick(button(bar, "batch-toggle-visible"), Qt::LeftButton);
    EXPECT_TRUE(selection.allVisibleSelected());
    QTest::mouseClick(button(bar, "batch-select-filter"), Qt::LeftButton);
    EXPECT_EQ(filterRuns, 1);
    QTest::mouseClick(button(bar, "batch-toggle-visible"), Qt::LeftButton);
    EXPECT_EQ(selection.count(), 0);
    EXPECT_TRUE(selection.active()); // select all turned the mode on; unselecting keeps it

    // Clearing goes further than unselecting: it also turns the mode off, and that is what closes
    // the bar.
    QTest::mouseClick(bar->findChild<QToolButton*>(u"batch-clear"_s), Qt::LeftButton);
    EXPECT_FALSE(selection.active());
    kvtest::drainEvents();
    EXPECT_EQ(bar->height(), 0);
}

TEST_F(SelectionBarTest, BatchButtonsAreInertWhileTheServiceIsOutOfReach)
{
    auto* bar = makeBar();
    selection.toggle(documentKey(4));
    Reachability::instance().setOverride(false);
    kvtest::drainEvents();
    for (const char* name : {"batch-zip", "batch-print"}) {
        QPushButton* b = button(bar, name);
        // The guard is the button's direct parent, so it is reached from there. The button's own
        // enabled state says nothing about the connection.
        auto* guard = qobject_cast<RequiresConnection*>(b->parentWidget());
        ASSERT_TRUE(guard) << name;
        EXPECT_TRUE(guard->blocked());
        QTest::mouseClick(b, Qt::LeftButton);
    }
    EXPECT_TRUE(opened.isEmpty());
    // The override belongs to the process-wide Reachability and this fixture has no TearDown, so
    // the test drops it itself.
    Reachability::instance().setOverride(std::nullopt);
    kvtest::drainEvents();
    QTest::mouseClick(button(bar, "batch-print"), Qt::LeftButton);
    // One request and not three: the clicks made while blocked were dropped, not kept for later.
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(SelectionBarTest, HeightSlidesUnlessMotionIsReduced)
{
    auto* bar = makeBar();
    // Reduced motion (the tests' theme): the height follows at once.
    selection.toggle(documentKey(1));
    // No events are run between the change and this check, so the height has to follow within the
    // same call.
    EXPECT_EQ(bar->height(), bar->activeHeight());
    selection.clear();
    EXPECT_EQ(bar->height(), 0);

    // A copy of the current palette with one flag changed, so the theme itself stays as it was.
    Palette moving = ThemeHub::instance().palette();
    moving.reduceMotion = false;
    ThemeHub::instance().setPalette(moving);
    selection.toggle(documentKey(1));
    // Checked before the event loop runs again, while the slide cannot have finished; running
    // events here would make the result depend on timing.
    EXPECT_LT(bar->height(), bar->activeHeight()); // on its way
    EXPECT_TRUE(kvtest::runUntil([&] { return bar->height() == bar->activeHeight(); }));
    selection.clear();
    EXPECT_TRUE(bar->box()->isVisible()); // still sliding up
    // Both conditions are awaited, since the box stays visible during the slide and is hidden at
    // its end.
    EXPECT_TRUE(kvtest::runUntil([&] { return bar->height() == 0 && !bar->box()->isVisible(); }));
    // ThemeHub is shared, so reduced motion is turned back on for whatever runs next.
    moving.reduceMotion = true;
    ThemeHub::instance().setPalette(moving);
}

// Pictures for a look by eye; not an assertion of pixels.
TEST_F(SelectionBarTest, Pictures)
{
    const QString dir = shotDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    QDir().mkpath(dir);
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        selection.clear();
        auto* bar = makeBar(960);
        // Repeated for each theme because makeBar builds a new host each time.
        paintAsScreen(*host, ThemeHub::instance().palette());
        bar->setFilterTotal(1200);
        bar->setOnSelectFilter([] {});
        selection.selectAll();
        // A second bar on the same selection, created after the rows were selected, so it has to
        // take up the existing state. Its 420 points of width are there to show the narrow layout
        // next to the wide one.
        auto* narrow = new DocumentSelectionBar(selection, {});
        narrow->setFixedWidth(420);
        host->layout()->addWidget(narrow);
        host->resize(960, 260);
        kvtest::drainEvents();
        EXPECT_TRUE(kvtest::savePicture(host->grab(), dir + u"/selection-bar-"_s + theme + u".png"_s));
    }
    useTheme(u"papier"_s);
}

} // namespace
