// The grid widget driven with simulated clicks and keys (offscreen), and its offscreen look.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMouseEvent>
#include <QTest>

#include "support/screen_theme.h"
#include "support/wait.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <QHelpEvent>
#include <QToolTip>

#include "kit/controls/reachability.h"
#include "kit/grid/data_grid.h"
#include "kit/grid/grid_layout_store.h"
#include "l10n/strings.h"
#include "theme/palette.h"
#include "util/preferences.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

// Drives a DataGrid with synthetic mouse and key events and checks its callbacks, cursor, geometry
// and the layout it saves as JSON. Lines serves a vector of these records to the grid, and the
// fixture joins it with three columns whose order matches its value method. The layout store is a
// process-wide singleton, so the fixture plugs in a backend over its own Preferences before the
// grid gets its id and unplugs it afterwards. Click pairing is timed by the fixture's own clock,
// so tests advance it by hand between clicks that must not count as a pair.
struct Line {
    QString label;
    Decimal amount;
    QDate date;
};

class Lines : public GridRows {
public:
    explicit Lines(std::vector<Line> lines) : m_lines(std::move(lines)) {}
    int count() const override { return int(m_lines.size()); }
    // Column numbers follow the order of columns() below: label, date, amount. Reordering one
    // without the other would put values under the wrong headings.
    GridValue value(int row, int column) const override
    {
        // There is no range check, so row must lie between 0 and count() - 1.
        const Line& l = m_lines[std::size_t(row)];
        switch (column) {
        case 0:
            return l.label;
        case 1:
            return l.date;
        default:
            return l.amount;
        }
    }

private:
    std::vector<Line> m_lines;
};

void mouse(QWidget* w, QEvent::Type type, QPoint at)
{
    // Qt lists the buttons still held after the event: a press or double click includes the left
    // one, a release no longer does.
    const bool down = type != QEvent::MouseButtonRelease;
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton,
                  down ? Qt::MouseButtons(Qt::LeftButton) : Qt::MouseButtons(), Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void click(QWidget* w, QPoint at)
{
    mouse(w, QEvent::MouseButtonPress, at);
    mouse(w, QEvent::MouseButtonRelease, at);
}

// Follows Qt's own sequence, in which the second press arrives as a double-click event and not as
// another press. A widget that handles presses alone would miss it.
void doubleClick(QWidget* w, QPoint at)
{
    click(w, at);
    mouse(w, QEvent::MouseButtonDblClick, at);
    mouse(w, QEvent::MouseButtonRelease, at);
}

void key(QWidget* w, int k)
{
    // Sends the press without a release and carries no text, so it suits navigation keys but not
    // typing.
    QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Sets the four properties the tests vary; the rest keep the defaults of GridColumn.
GridColumn column(const QString& key, const QString& label, GridColumnKind kind, double width)
{
    GridColumn c;
    c.key = key;
    c.label = label;
    c.kind = kind;
    c.width = width;
    return c;
}

QList<GridColumn> columns()
{
    GridColumn label = column(u"label"_s, u"Libellé"_s, GridColumnKind::text, 200);
    GridColumn date = column(u"date"_s, u"Date"_s, GridColumnKind::date, 92);
    GridColumn amount = column(u"amount"_s, u"Montant"_s, GridColumnKind::amount, 110);
    amount.total = true;
    return {label, date, amount};
}

std::shared_ptr<Lines> sampleRows(int n = 12)
{
    std::vector<Line> lines;
    // Amounts grow by 1111 units a row, and each third row is negative. With 12 rows the lowest is
    // row 11 at -(12345 + 12221) = -24566 units and the highest is row 10 at 23455, which the
    // sorting tests rely on.
    for (int i = 0; i < n; ++i)
        lines.push_back({u"Facture %1"_s.arg(i + 1), Decimal::fromUnits((i % 3 == 2 ? -1 : 1) * (12345 + i * 1111), 2),
                         QDate(2024, 1, 1).addDays(i * 3)});
    return std::make_shared<Lines>(std::move(lines));
}

class DataGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to come before setGridId, because giving the grid an id loads the layout stored
        // under it.
        GridLayoutStore::instance().setBackend(std::make_shared<PreferencesGridStateBackend>(prefs));
        grid.resize(600, 400);
        grid.setClock([this] { return now; });
        grid.setGridId(u"documents"_s);
        grid.setColumns(columns());
        grid.setRows(sampleRows());
        grid.show();
    }
    // The store outlives the test while prefs does not, so the backend is taken out before the
    // fixture's members are destroyed.
    void TearDown() override { GridLayoutStore::instance().setBackend(nullptr); }

    // Lies 100 pixels left of the row's centre, which is in the label column at the fixture's
    // width of 600; the cell tap test counts on column 0 here.
    QPoint rowPoint(int index) { return grid.rowRect(index).center() - QPoint(100, 0); }

    // Both prefs and now are declared before the grid, so they are destroyed after it and its
    // clock can still read now.
    Preferences prefs;
    qint64 now = 10'000;
    DataGrid grid;
};

} // namespace

TEST_F(DataGridTest, SecondClickWithin350MsOpens)
{
    std::vector<int> opened;
    std::vector<std::optional<int>> current;
    grid.callbacks().onOpen = [&](int row) { opened.push_back(row); };
    grid.callbacks().onCurrentChanged = [&](std::optional<int> row) { current.push_back(row); };
    click(grid.viewport(), rowPoint(2));
    // The clicks come at 10000 and 10349. The second opens the row, and since the current row
    // stays the same, onCurrentChanged is heard once.
    now += 349;
    click(grid.viewport(), rowPoint(2));
    EXPECT_EQ(opened, std::vector<int>{2});
    EXPECT_EQ(current, (std::vector<std::optional<int>>{2}));
    // At 10449 this is only 100 after the click before, yet it must not open: that click was used
    // up by the first pair.
    now += 100;
    click(grid.viewport(), rowPoint(2)); // third: a new pair
    EXPECT_EQ(opened.size(), 1u);
    // At 10799 exactly 350 have passed since the third click, so the limit itself is already too
    // late.
    now += 350;
    click(grid.viewport(), rowPoint(2));
    EXPECT_EQ(opened.size(), 1u);

    // An intercepted click never pairs with the next one.
    grid.callbacks().interceptTap = [](int) { return true; };
    now += 1000;
    click(grid.viewport(), rowPoint(4));
    grid.callbacks().interceptTap = {};
    // Only 10 later and on the same row. It would open if the intercepted click had been
    // remembered; instead it just moves the cursor.
    now += 10;
    click(grid.viewport(), rowPoint(4));
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(grid.cursor(), 4);
}

TEST_F(DataGridTest, CellTapCarriesTheColumnAndTheClickModifiers)
{
    struct Tap {
        int row;
        int column;
        Qt::KeyboardModifiers modifiers;
    };
    std::vector<Tap> taps;
    // Captured by reference, so changing it later switches the installed callback from taking the
    // tap to letting it through.
    bool consume = true;
    grid.callbacks().interceptCellTap = [&](int row, int column, Qt::KeyboardModifiers modifiers) {
        taps.push_back({row, column, modifiers});
        return consume;
    };
    // The x comes from the header cell and the y from the row, which together give a point inside
    // one cell.
    const QRect amountCell = grid.headerCellRect(2);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      QPoint(amountCell.center().x(), grid.rowRect(3).center().y()));
    ASSERT_EQ(taps.size(), 1u);
    EXPECT_EQ(taps[0].row, 3);
    EXPECT_EQ(taps[0].column, 2);
    EXPECT_EQ(taps[0].modifiers, Qt::KeyboardModifiers(Qt::ShiftModifier));
    EXPECT_EQ(grid.cursor(), -1); // consumed: the highlighted row stays

    // Not consumed: the grid moves its highlighted row as for any click.
    consume = false;
    // Keeps this click from pairing with the earlier one.
    now += 1000;
    click(grid.viewport(), rowPoint(5));
    ASSERT_EQ(taps.size(), 2u);
    EXPECT_EQ(taps[1].column, 0);
    EXPECT_EQ(taps[1].modifiers, Qt::KeyboardModifiers(Qt::NoModifier));
    EXPECT_EQ(grid.cursor(), 5);

    // A shift-click on a row's selection circle says so too.
    std::vector<std::pair<int, Qt::KeyboardModifiers>> checks;
    // The set is empty, but selection is now on, so a click at x = 16 lands on the row's circle
    // and not on its first cell.
    grid.setSelection(QSet<QString>{});
    grid.callbacks().onCheck = [&](int row, Qt::KeyboardModifiers modifiers) { checks.emplace_back(row, modifiers); };
    kvtest::drainEvents();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ShiftModifier, QPoint(16, grid.rowRect(2).center().y()));
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].first, 2);
    EXPECT_EQ(checks[0].second, Qt::KeyboardModifiers(Qt::ShiftModifier));
    EXPECT_EQ(taps.size(), 2u); // the circle is no tap on the row
}

TEST_F(DataGridTest, LongPressReportsTheRowUnlessReleasedOrMovedFirst)
{
    std::vector<int> held;
    grid.callbacks().onLongPress = [&](int row) { held.push_back(row); };
    // With no delay the timer is due at the next turn of the event loop, so the cases need no real
    // waiting.
    grid.setLongPressDelay(0);

    // Released before the delay: no long press.
    QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, rowPoint(1));
    // Follows the press before the event loop turns, so the release has to cancel the pending
    // timer; otherwise drainEvents would report the row.
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, rowPoint(1));
    kvtest::drainEvents();
    EXPECT_TRUE(held.empty());

    // Held while the pointer wanders off: a drag, not a long press.
    now += 1000;
    QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, rowPoint(2));
    // Moves 40 pixels down with the left button still held, enough for the press to stop counting
    // as held in place.
    QMouseEvent move(QEvent::MouseMove, QPointF(rowPoint(2) + QPoint(0, 40)), QPointF(), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(grid.viewport(), &move);
    kvtest::drainEvents();
    EXPECT_TRUE(held.empty());
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, rowPoint(2) + QPoint(0, 40));

    // Held in place: the row (in the rows' own numbering) is reported once.
    now += 1000;
    QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, rowPoint(3));
    // Waits while the button is still down, so the report must come from the hold itself and not
    // from the release.
    ASSERT_TRUE(kvtest::runUntil([&] { return !held.empty(); }));
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, rowPoint(3));
    EXPECT_EQ(held, std::vector<int>{3});
}

TEST_F(DataGridTest, FooterSitsBelowTheFrameAndNeverCoversRows)
{
    // Created without a parent; setFooter adopts it, as the parent check below shows.
    auto* footer = new QLabel(u"Page 1 / 3"_s);
    footer->setFixedHeight(32);
    grid.setFooter(footer);
    kvtest::drainEvents();
    EXPECT_EQ(footer->parentWidget(), &grid);
    // QRect's bottom is top + height - 1, so the last pixel row of the grid is height() - 1.
    EXPECT_EQ(footer->geometry().bottom(), grid.height() - 1);
    EXPECT_LE(grid.viewport()->geometry().bottom(), footer->geometry().top()) << "the rows end above the footer";
    const int withFooter = grid.viewport()->height();
    grid.setFooter(nullptr);
    // Taking the footer away returns its 32 pixels to the rows.
    EXPECT_EQ(grid.viewport()->height(), withFooter + 32);
}

TEST_F(DataGridTest, HeaderClicksCycleSortAndSaveTheLayout)
{
    // Kept 10 pixels left of the centre, well away from the resize handle at the cell's right
    // edge.
    const QPoint amountHeader = grid.headerCellRect(2).center() - QPoint(10, 0);
    click(grid.viewport(), amountHeader);
    // The first click sorts ascending. In the saved layout "s" holds the sort, with the column's
    // key in "c" and the ascending flag in "a".
    EXPECT_EQ(prefs.string(u"kestravon.grid.documents"_s), uR"({"s":{"c":"amount","a":true}})"_s);
    // Holds row numbers of the source in the order shown; the rows themselves are not moved.
    const auto& order = grid.displayedRows();
    ASSERT_EQ(order.size(), 12u);
    EXPECT_EQ(order.front(), 11); // most negative first
    click(grid.viewport(), amountHeader);
    EXPECT_EQ(grid.displayedRows().front(), 10); // largest positive first
    click(grid.viewport(), amountHeader);
    // The third click removes the sort. A layout equal to the defaults is saved as an empty
    // object, and the rows return to their source order.
    EXPECT_EQ(prefs.string(u"kestravon.grid.documents"_s), u"{}"_s);
    EXPECT_EQ(grid.displayedRows().front(), 0);
}

TEST_F(DataGridTest, QuickSecondClickOnAHeaderStillCyclesTheSort)
{
    // Within the desktop's double-click interval the second click arrives as a double click.
    const QPoint amountHeader = grid.headerCellRect(2).center() - QPoint(10, 0);
    // Both halves must count: the plain click sorts ascending, and the double-click event turns
    // that into descending. Dropping the second would leave row 11 in front.
    doubleClick(grid.viewport(), amountHeader);
    EXPECT_EQ(grid.displayedRows().front(), 10); // descending: largest positive first
    EXPECT_EQ(prefs.string(u"kestravon.grid.documents"_s), uR"({"s":{"c":"amount","a":false}})"_s);
    click(grid.viewport(), amountHeader);
    EXPECT_EQ(grid.displayedRows().front(), 0);
    EXPECT_EQ(prefs.string(u"kestravon.grid.documents"_s), u"{}"_s);
}

TEST_F(DataGridTest, DoubleClickOnHandleResetsWidth)
{
    const QRect cell = grid.headerCellRect(1); // date: not flexible, drawn at its width
    // The resize handle is taken 2 pixels inside the cell's right edge.
    const QPoint handle(cell.right() - 2, cell.center().y());
    mouse(grid.viewport(), QEvent::MouseButtonPress, handle);
    QMouseEvent move(QEvent::MouseMove, QPointF(handle + QPoint(40, 0)),
                     grid.viewport()->mapToGlobal(QPointF(handle + QPoint(40, 0))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(grid.viewport(), &move);
    EXPECT_FALSE(prefs.contains(u"kestravon.grid.documents"_s)); // not saved while dragging
    mouse(grid.viewport(), QEvent::MouseButtonRelease, handle + QPoint(40, 0));
    // The drag of 40 takes the date column from 92 to 132, and the release is what saves it.
    EXPECT_EQ(prefs.string(u"kestravon.grid.documents"_s), uR"({"w":{"date":132.0}})"_s);
    // Read again because the column's right edge, and the handle with it, has moved by the drag.
    const QRect wider = grid.headerCellRect(1);
    doubleClick(grid.viewport(), QPoint(wider.right() - 2, wider.center().y()));
    // The reset removes the stored width instead of saving 92, so the column follows its default
    // again.
    EXPECT_EQ(prefs.string(u"kestravon.grid.documents"_s), u"{}"_s);
    EXPECT_EQ(grid.displayWidths()[1], 92);
}

TEST_F(DataGridTest, KeyboardMovesTheCursorAndEnterOpens)
{
    grid.setRows(sampleRows(3));
    std::vector<int> opened;
    grid.callbacks().onOpen = [&](int row) { opened.push_back(row); };
    grid.setFocus();
    key(&grid, Qt::Key_Up);
    EXPECT_EQ(grid.cursor(), 0); // from no cursor, previous selects the first row too
    // Five steps over three rows: the cursor stops on the last row and does not go round.
    for (int i = 0; i < 5; ++i)
        key(&grid, Qt::Key_Down);
    EXPECT_EQ(grid.cursor(), 2);
    key(&grid, Qt::Key_Home);
    EXPECT_EQ(grid.cursor(), 0);
    key(&grid, Qt::Key_End);
    key(&grid, Qt::Key_Return);
    EXPECT_EQ(opened, std::vector<int>{2});

    grid.setRows(sampleRows(0));
    // Without rows there is nothing to point at, so the cursor goes back to -1, the value for
    // none, and a key does not move it.
    EXPECT_EQ(grid.cursor(), -1);
    key(&grid, Qt::Key_Down);
    EXPECT_EQ(grid.cursor(), -1);
}

TEST_F(DataGridTest, PageDownScrollsTheCursorIntoView)
{
    grid.setRows(sampleRows(500));
    grid.setFocus();
    // Puts the cursor on the first row, since a new grid has none; the page step then starts from
    // there.
    key(&grid, Qt::Key_Down);
    key(&grid, Qt::Key_PageDown);
    const QRect r = grid.rowRect(grid.cursor());
    EXPECT_GT(grid.cursor(), 5);
    // The header and the totals are drawn inside the viewport, so being in view means lying
    // between them, not merely within the viewport.
    EXPECT_GE(r.top(), grid.headerHeight());
    EXPECT_LE(r.bottom(), grid.viewport()->height() - grid.totalsHeight());
}

TEST_F(DataGridTest, ColumnsMenuKeepsTheLastColumn)
{
    grid.toggleColumnsMenu();
    ASSERT_TRUE(grid.columnsMenuOpen());
    auto actions = grid.columnsMenu()->actions();
    actions[0]->trigger();
    // The actions are fetched again after each trigger, so the test does not hold on to entries
    // that the menu may have rebuilt.
    actions = grid.columnsMenu()->actions();
    actions[1]->trigger();
    EXPECT_EQ(grid.visibleColumns(), QList<int>{2});
    actions = grid.columnsMenu()->actions();
    // Hiding the last visible column would leave an empty grid, so its entry is disabled while the
    // others can still be switched on.
    EXPECT_FALSE(actions[2]->isEnabled());
    EXPECT_TRUE(grid.columnsMenuOpen());
    // Hidden columns are stored as false under "v". The JSON object sorts its keys, so date comes
    // before label although label was hidden first.
    EXPECT_EQ(prefs.string(u"kestravon.grid.documents"_s), uR"({"v":{"date":false,"label":false}})"_s);
    grid.resetColumns();
    EXPECT_EQ(grid.visibleColumns(), (QList<int>{0, 1, 2}));
    grid.toggleColumnsMenu();
    EXPECT_FALSE(grid.columnsMenuOpen());
}

TEST_F(DataGridTest, ChangingTheIdLoadsThatLayout)
{
    // Written straight into the preferences before the grid knows this id, so the hidden date
    // column can come only from loading.
    prefs.setString(u"kestravon.grid.journals"_s, uR"({"v":{"date":false}})"_s);
    grid.setGridId(u"journals"_s);
    EXPECT_EQ(grid.visibleColumns(), (QList<int>{0, 2}));
}

TEST(DataGridActionSlots, SizedActionsKeepTheirWidthAndTheOthersShareTheRest)
{
    // A width of 0 means unsized: such an action takes an equal part of what the sized ones leave.
    const auto sized = [](double width) {
        GridRowAction a;
        a.width = width;
        return a;
    };
    using Slots = QList<std::pair<double, double>>;
    // Pairs are left edge and width. The sized action takes 28, which leaves 110 - 28 = 82 for the
    // other. In the third case 100 - 40 - 20 leaves 40 in the middle.
    EXPECT_EQ(gridActionSlots({sized(0), sized(28)}, 110), (Slots{{0, 82}, {82, 28}}));
    EXPECT_EQ(gridActionSlots({sized(0), sized(0)}, 110), (Slots{{0, 55}, {55, 55}}));
    EXPECT_EQ(gridActionSlots({sized(40), sized(0), sized(20)}, 100), (Slots{{0, 40}, {40, 40}, {80, 20}}));
    // Sized actions wider than the column leave nothing to share, never a negative width.
    EXPECT_EQ(gridActionSlots({sized(0), sized(120)}, 110), (Slots{{0, 0}, {0, 120}}));
    EXPECT_TRUE(gridActionSlots({}, 110).isEmpty());
}

TEST_F(DataGridTest, AClickInTheActionsColumnReachesTheActionWhoseSlotHoldsIt)
{
    QString hit;
    grid.setActionsWidth(110);
    // The grid asks for a row's actions through this callback; the triggers write into the test's
    // own variable, which shows which one ran.
    grid.callbacks().actions = [&](int) {
        GridRowAction open;
        open.text = u"Comparer"_s;
        open.button = true;
        open.trigger = [&] { hit = u"open"_s; };
        GridRowAction remove;
        remove.icon = QIcon(QPixmap(16, 16));
        remove.width = 28;
        remove.trigger = [&] { hit = u"delete"_s; };
        return QList<GridRowAction>{open, remove};
    };
    // Sweep the row: the button answers over the column's first 82 pixels, the bin over its last
    // 28 (with equal halves the bin took the button's right part).
    const int y = grid.rowRect(1).center().y();
    // Counts the pixels along the row at which each action answered.
    QMap<QString, int> reach;
    for (int x = 0; x < grid.viewport()->width(); ++x) {
        hit.clear();
        // Spaces the clicks of the sweep apart, so neighbouring ones do not pair up as a double
        // click on the row.
        now += 1000;
        click(grid.viewport(), QPoint(x, y));
        if (!hit.isEmpty())
            ++reach[hit];
    }
    EXPECT_EQ(reach.value(u"open"_s), 82);
    EXPECT_EQ(reach.value(u"delete"_s), 28);
}

// While the service is out of reach, an action marked as needing it looks and acts like a
// control wrapped in RequiresConnection: dimmed, explained in its tooltip and refusing the
// click. The other actions are left alone, and all come back with the service.
TEST_F(DataGridTest, ActionsThatNeedTheServiceAreDimmedAndRefusedWhileItIsOutOfReach)
{
    QPixmap solid(16, 16);
    // One flat colour makes the comparison reliable: a pixel of the icon can change only if the
    // icon is drawn differently.
    solid.fill(QColor(0x15, 0x80, 0x3D));
    QStringList hits;
    grid.setActionsWidth(80);
    // Every column in view: a click must not scroll the actions away between two looks.
    grid.resize(1600, 400);
    kvtest::drainEvents();
    // The sweep uses fixed x positions, which would mean something else if the columns could
    // scroll.
    ASSERT_EQ(grid.horizontalScrollBar()->maximum(), 0);
    grid.callbacks().actions = [&](int) {
        GridRowAction book;
        book.icon = QIcon(solid);
        book.tooltip = u"Book"_s;
        book.needsService = true;
        book.trigger = [&] { hits << u"book"_s; };
        GridRowAction ignore;
        ignore.icon = QIcon(solid);
        ignore.tooltip = u"Ignore"_s;
        ignore.trigger = [&] { hits << u"ignore"_s; };
        return QList<GridRowAction>{book, ignore};
    };
    const int y = grid.rowRect(1).center().y();
    // Where each action answers, found as a user would: by clicking along the row.
    QMap<QString, QList<int>> reach;
    // Rebuilds the map from nothing, so it can be run again after each change of reachability.
    const auto sweep = [&] {
        reach.clear();
        for (int x = 0; x < grid.viewport()->width(); ++x) {
            hits.clear();
            now += 1000;
            click(grid.viewport(), QPoint(x, y));
            if (!hits.isEmpty())
                reach[hits.first()] << x;
        }
    };
    sweep();
    // Neither action has a width, so they share the 80 pixels as 40 each.
    ASSERT_EQ(reach.value(u"book"_s).size(), 40);
    ASSERT_EQ(reach.value(u"ignore"_s).size(), 40);
    // Entry 20 of the 40 answering pixels is near the middle of the slot, where the icon is drawn.
    const QPoint book(reach.value(u"book"_s).at(20), y);
    const QPoint ignore(reach.value(u"ignore"_s).at(20), y);
    const auto tooltipAt = [&](QPoint at) {
        QHelpEvent help(QEvent::ToolTip, at, grid.viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid.viewport(), &help);
        return QToolTip::text();
    };
    // Taken after the first sweep, when row 1 is already the current row. The later picture then
    // differs by the dimming and not by the highlight.
    const QImage online = grid.viewport()->grab().toImage();
    EXPECT_EQ(tooltipAt(book), u"Book"_s);

    // Overrides the process-wide state: false means out of reach, true within reach, and an empty
    // optional at the end gives up the override.
    Reachability::instance().setOverride(false);
    kvtest::drainEvents();
    const QImage offline = grid.viewport()->grab().toImage();
    sweep();
    EXPECT_TRUE(reach.value(u"book"_s).isEmpty()) << "refused while out of reach";
    EXPECT_EQ(reach.value(u"ignore"_s).size(), 40);
    EXPECT_NE(offline.pixelColor(book), online.pixelColor(book)) << "dimmed";
    EXPECT_EQ(offline.pixelColor(ignore), online.pixelColor(ignore));
    // The reason replaces the action's own tooltip while it is refused.
    EXPECT_EQ(tooltipAt(book), Strings::of(u"offline.requires_connection"_s));
    EXPECT_EQ(tooltipAt(ignore), u"Ignore"_s);

    Reachability::instance().setOverride(true);
    kvtest::drainEvents();
    EXPECT_EQ(grid.viewport()->grab().toImage().pixelColor(book), online.pixelColor(book));
    sweep();
    EXPECT_EQ(reach.value(u"book"_s).size(), 40);
    // The object is shared by the whole process, so an override left in place would reach the
    // tests that follow.
    Reachability::instance().setOverride(std::nullopt);
    QToolTip::hideText();
}

// Offscreen pictures of the grid with totals and its columns menu in a light and a dark theme.
// Written only when KV_SHOT_DIR names a folder.
TEST_F(DataGridTest, Pictures)
{
    const QString dir = shotDir();
    // A normal run has no folder set, so the test reports itself as skipped and does not pass
    // without checking anything.
    if (dir.isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    QDir().mkpath(dir);
    const Palette before = ThemeHub::instance().palette();
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        Palette pal;
        pal.roles = ThemeSpec::byId(theme);
        ThemeHub::instance().setPalette(pal);
        // A new host for each theme, painted in that theme's colours behind the grid.
        QWidget host;
        host.resize(760, 420);
        paintAsScreen(host, pal);
        grid.setParent(&host);
        grid.setGeometry(12, 12, 736, 396);
        grid.setSelection(QSet<QString>{u"1"_s, u"4"_s});
        grid.setActionsWidth(0);
        host.show();
        grid.next();
        grid.next();
        if (!grid.columnsMenuOpen())
            grid.toggleColumnsMenu();
        QApplication::processEvents();
        QPixmap shot = host.grab();
        {
            // The menu is a window of its own and is missing from the host's picture, so it is
            // drawn in at its mapped position. The braces end the painter before the pixmap is
            // saved.
            QPainter p(&shot);
            const QPoint at = host.mapFromGlobal(grid.columnsMenu()->pos());
            p.drawPixmap(at, grid.columnsMenu()->grab());
        }
        EXPECT_TRUE(kvtest::savePicture(shot, dir + u"/grid-"_s + theme + u".png"_s));
        grid.toggleColumnsMenu();
        // The grid is a member of the fixture, not a heap object. Left as a child, it would be
        // deleted by the host's destructor at the end of this pass.
        grid.setParent(nullptr);
    }
    ThemeHub::instance().setPalette(before);
}

// A grid narrower than its columns keeps its row actions in view: the text columns give up
// width first, and what still does not fit scrolls beneath the actions at the right edge,
// which answer the same wherever the columns are scrolled to.
TEST_F(DataGridTest, RowActionsStayInViewWhenTheColumnsDoNotFit)
{
    QStringList hits;
    grid.setActionsWidth(80);
    grid.callbacks().actions = [&](int) {
        GridRowAction book;
        book.text = u"Book"_s;
        book.trigger = [&] { hits << u"book"_s; };
        return QList<GridRowAction>{book};
    };
    // The columns ask for 200 + 92 + 110 = 402, and the actions add 80. That fits in 600 but not
    // in 260.
    for (const int width : {600, 260}) {
        SCOPED_TRACE(width);
        grid.resize(width, 400);
        kvtest::drainEvents();
        // Tries both ends of the scroll range; where nothing scrolls, the two are the same
        // position.
        for (const int scroll : {0, grid.horizontalScrollBar()->maximum()}) {
            grid.horizontalScrollBar()->setValue(scroll);
            kvtest::drainEvents();
            // The whole 80-pixel strip must lie inside the viewport, not just its left edge.
            const double left = grid.actionsLeft();
            EXPECT_GE(left, 0);
            EXPECT_LE(left + 80, grid.viewport()->width());
            hits.clear();
            now += 1000;
            // Adds 40 to reach the middle of the strip, which a single action fills.
            click(grid.viewport(), QPoint(int(left) + 40, grid.rowRect(1).center().y()));
            EXPECT_EQ(hits, QStringList{u"book"_s}) << "scrolled to " << scroll;
        }
    }
    // The loop ends on 260, so this checks the narrow grid.
    EXPECT_GT(grid.horizontalScrollBar()->maximum(), 0) << "the narrow grid still scrolls what does not fit";
}

// A column whose default width is under its heading is widened to the heading, and the heading
// then shows whole, ellipsis-free, whatever the grid's width: "Openstaande posten" read
// "Openstaande post…" when the column was given the heading's advance to the pixel.
TEST_F(DataGridTest, AHeadingWiderThanItsColumnShowsWhole)
{
    const QString headings[] = {u"Openstaande posten"_s, u"Openstaand saldo"_s, u"Offene Posten"_s,
                                u"Postes ouverts"_s,     u"Encours"_s,          u"Verschuldigde btw"_s};
    for (const QString& heading : headings) {
        GridColumn name = column(u"name"_s, u"Naam"_s, GridColumnKind::text, 137);
        // The default of 40 is far less than these headings need, so the grid has to widen the
        // column itself.
        GridColumn open = column(u"open"_s, heading, GridColumnKind::number, 40);
        open.sortable = false;
        GridColumn owed = column(u"owed"_s, heading, GridColumnKind::amount, 40);
        grid.setColumns({name, open, owed});
        for (const int width : {300, 401, 523, 638, 977}) {
            grid.resize(width, 300);
            kvtest::drainEvents();
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(grid.headingText(i), grid.columns().at(grid.visibleColumns().at(i)).label)
                    << heading.toStdString() << " at " << width;
        }
    }
}

// A grid narrower than its columns narrows the text columns, but never under what their
// heading needs: a heading cut to "DA…" names nothing. What does not fit scrolls sideways.
TEST_F(DataGridTest, ANarrowGridKeepsEveryHeadingWhole)
{
    GridColumn party = column(u"party"_s, u"Fournisseur ou client"_s, GridColumnKind::text, 220);
    // A minimum of 44 is less than the heading takes up, so the heading's need has to win over the
    // column's own minimum.
    party.minWidth = 44;
    GridColumn status = column(u"status"_s, u"Statut du document"_s, GridColumnKind::status, 160);
    status.minWidth = 44;
    GridColumn amount = column(u"amount"_s, u"Montant"_s, GridColumnKind::amount, 110);
    grid.setColumns({party, status, amount});
    grid.resize(260, 400);
    kvtest::drainEvents();
    // Rebuilds the font the headings are measured in. If the grid's heading style changes, these
    // two settings must change with it, or the widths below say nothing.
    QFont heading = grid.font();
    heading.setPixelSize(11);
    heading.setWeight(QFont::DemiBold);
    const QFontMetrics fm(heading);
    const std::vector<double> widths = grid.displayWidths();
    ASSERT_EQ(widths.size(), 3u);
    // The column needs 12 pixels beyond the text's own advance, so a width equal to the text is
    // not enough.
    EXPECT_GE(widths[0], fm.horizontalAdvance(party.label) + 12);
    EXPECT_GE(widths[1], fm.horizontalAdvance(status.label) + 12);
    EXPECT_GT(grid.horizontalScrollBar()->maximum(), 0);
}
