// The bank tab's rows against the large seeded register: the data grid in grid mode with its
// cells, row looks and totals, and selecting rows with Ctrl, Shift and a long press in both the
// plain table and the grid.
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "features/bank/ui/bank_grid.h"
#include "features/bank/ui/bank_rows.h"
#include "features/bank/ui/bank_view.h"
#include "features/bank/ui/bank_view_harness.h"
#include "kit/controls/segmented_control.h"
#include "kit/grid/data_grid.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "shell/shortcut_dispatcher.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "theme/palette.h"
#include "util/app_preferences.h"
#include "util/doc_selection.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

void bankGridMode(bool on)
{
    auto state = AppPreferences::instance().state.value();
    state.gridMode = on;
    AppPreferences::instance().state.set(state);
}

// Sends one mouse event straight to `target`, with the modifiers of the event itself.
void bankMouse(QWidget* target, QEvent::Type type, const QPoint& pos, Qt::KeyboardModifiers modifiers = {})
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(pos), QPointF(target->mapToGlobal(pos)), button, buttons, modifiers);
    QApplication::sendEvent(target, &event);
}

void bankClick(QWidget* target, const QPoint& pos, Qt::KeyboardModifiers modifiers = {})
{
    bankMouse(target, QEvent::MouseButtonPress, pos, modifiers);
    bankMouse(target, QEvent::MouseButtonRelease, pos, modifiers);
    kvtest::drainEvents();
}

class BankGridFixture : public kvtest::BankViewHarness {
protected:
    BankGridFixture() : BankViewHarness(QSize(1600, 1000)) {}
    void TearDown() override
    {
        BankViewHarness::TearDown();
        bankGridMode(false);
    }

    // The inbox dossier holds the large register: every status, link type and proposal.
    BankView* open() { return openBank(QString::fromStdString(seed().dossiers.back().publicToken), u"D7"_s); }
    // The view in grid mode once its grid shows; none when it never does.
    BankView* openGrid()
    {
        bankGridMode(true);
        BankView* view = open();
        if (!kvtest::runUntil([&] { return view->gridArea()->isVisible(); }))
            return nullptr;
        kvtest::drainEvents();
        return view;
    }
    // Where a click on the amount's header sorts by it; a null point without that column.
    static QPoint amountHeaderOf(DataGrid* grid)
    {
        const int at = int(grid->visibleColumns().indexOf(BankGridRows::Amount));
        return at < 0 ? QPoint() : grid->headerCellRect(at).center() - QPoint(10, 0);
    }
};

TEST_F(BankGridFixture, GridModeShowsTheRowsWithTheirCellsLooksAndTotals)
{
    bankGridMode(true);
    BankView* view = open();
    DataGrid* grid = view->gridArea();
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(kvtest::runUntil([&] { return grid->isVisible(); }));
    EXPECT_FALSE(view->listArea()->isVisible());
    EXPECT_EQ(grid->gridId(), u"bank"_s);
    const auto& rows = view->model().rows();
    ASSERT_EQ(rows.size(), 200u) << "the first page only";
    ASSERT_EQ(static_cast<int>(grid->displayedRows().size()), 200);
    EXPECT_TRUE(grid->totalsShown());

    // The grid sums what the rows give as values: exact decimals, the same as the register's total.
    const BankGridRows table(rows);
    Decimal summed;
    for (int r = 0; r < table.count(); ++r) {
        const GridValue value = table.value(r, BankGridRows::Amount);
        if (const auto* d = std::get_if<Decimal>(&value))
            summed += *d;
    }
    EXPECT_EQ(summed, bankRowsTotal(rows));
    EXPECT_NE(summed, Decimal());

    const Palette& pal = Palette::current();
    const auto rowWhere = [&](const std::function<bool(const BankTransaction&)>& test) {
        for (int r = 0; r < table.count(); ++r)
            if (test(table.transaction(r)))
                return r;
        return -1;
    };
    struct Case {
        const char* what;
        std::function<bool(const BankTransaction&)> find;
        std::function<void(int row)> check;
    };
    const std::vector<Case> cases = {
        {"no journal: amber text, empty value", [](const BankTransaction& t) { return !t.journal; },
         [&](int r) {
             EXPECT_EQ(std::get<QString>(table.value(r, BankGridRows::JournalCol)), QString());
             EXPECT_EQ(table.text(r, BankGridRows::JournalCol), Strings::of(u"bank.no_journal"_s));
         }},
        {"a link of an unknown type without label or reference reads as its kind",
         [](const BankTransaction& t) {
             return t.links.size() == 1 && t.links[0].type == u"loyalty"_s && !t.links[0].label && !t.links[0].reference
                    && !t.links[0].document;
         },
         [&](int r) {
             const auto badges = bankJustificationBadges(table.transaction(r), u"fr"_s);
             ASSERT_EQ(badges.size(), 1u);
             EXPECT_EQ(badges[0].text, u"Autre"_s);
             EXPECT_EQ(badges[0].colour, QColor(0x5B, 0x64, 0x72));
         }},
        {"a proposal that is not high is in the warning colour",
         [](const BankTransaction& t) { return t.hasProposal() && t.matchConfidence != u"high"_s; },
         [&](int r) {
             const auto style = table.style(r);
             ASSERT_TRUE(style && style->foreground);
             EXPECT_EQ(*style->foreground, pal.warning());
             EXPECT_FALSE(style->icon.isNull());
             EXPECT_EQ(bankReconciliationBadges(table.transaction(r)).back().text, u"Probable"_s);
         }},
        {"a high proposal is in the success colour",
         [](const BankTransaction& t) { return t.hasProposal() && t.matchConfidence == u"high"_s; },
         [&](int r) {
             const auto style = table.style(r);
             ASSERT_TRUE(style && style->foreground);
             EXPECT_EQ(*style->foreground, pal.success());
         }},
        {"ignored keeps its muted look with a matched entry",
         [](const BankTransaction& t) { return t.isIgnored() && t.matchedEntry; },
         [&](int r) {
             const auto style = table.style(r);
             ASSERT_TRUE(style);
             EXPECT_TRUE(style->muted);
             EXPECT_FALSE(style->foreground);
             const auto badges = bankReconciliationBadges(table.transaction(r));
             ASSERT_EQ(badges.size(), 1u);
             EXPECT_EQ(badges[0].text, u"Ignoré"_s);
         }},
        {"unjustified and not booked: a faint warning background",
         [](const BankTransaction& t) {
             return t.links.empty() && !t.isBooked() && !t.isIgnored() && !t.hasProposal();
         },
         [&](int r) {
             const auto style = table.style(r);
             ASSERT_TRUE(style && style->background);
             EXPECT_EQ(style->background->rgb(), pal.warning().rgb());
             EXPECT_NEAR(style->background->alphaF(), 0.05, 0.01);
             EXPECT_EQ(table.text(r, BankGridRows::Justified), u"Non justifié"_s);
         }},
        {"booked: the booked badge, then the account's when known",
         [](const BankTransaction& t) { return t.isBooked(); },
         [&](int r) {
             const BankTransaction& t = table.transaction(r);
             const auto badges = bankReconciliationBadges(t);
             ASSERT_EQ(badges.size(), t.bookedAccount ? 2u : 1u);
             EXPECT_TRUE(badges[0].text.startsWith(u"Comptabilisé"_s)) << badges[0].text.toStdString();
             EXPECT_EQ(badges[0].colour, QColor(0x15, 0x80, 0x3D));
         }},
        {"from a CODA file: ticked", [](const BankTransaction& t) { return t.codaFileId.has_value(); },
         [&](int r) { EXPECT_EQ(std::get<bool>(table.value(r, BankGridRows::Coda)), true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int r = rowWhere(c.find);
        ASSERT_GE(r, 0) << "the seeded register has no such row";
        c.check(r);
    }

    // Leaving grid mode brings the table back.
    bankGridMode(false);
    ASSERT_TRUE(kvtest::runUntil([&] { return view->listArea()->isVisible(); }));
    EXPECT_FALSE(grid->isVisible());
    EXPECT_EQ(view->listArea()->rowCount(), 200);
}

// Ctrl toggles, Shift ranges from the anchor, a plain click selects nothing, a press held in
// place starts the selection and a press that moves does not: in the table and in the grid.
TEST_F(BankGridFixture, NextAndPreviousFollowTheGridsOwnOrder)
{
    BankView* view = openGrid();
    ASSERT_NE(view, nullptr);
    DataGrid* grid = view->gridArea();
    // Sorted by amount from its header, the grid shows the rows in an order of its own.
    const QPoint amountHeader = amountHeaderOf(grid);
    ASSERT_FALSE(amountHeader.isNull());
    bankClick(grid->viewport(), amountHeader);
    const std::vector<int> shown = grid->displayedRows();
    ASSERT_GE(shown.size(), 3u);
    ASSERT_NE(std::vector<int>(shown.begin(), shown.begin() + 3), (std::vector<int>{0, 1, 2}))
        << "the sort left the model's order";

    // The highlighted row and the model's cursor move together, in the order the grid shows.
    const auto& actions = view->shortcutActions();
    actions.at(u"next"_s)();
    actions.at(u"next"_s)();
    ASSERT_TRUE(grid->currentRow().has_value());
    EXPECT_EQ(*grid->currentRow(), shown[1]);
    EXPECT_EQ(view->model().cursor(), shown[1]);
    actions.at(u"previous"_s)();
    EXPECT_EQ(*grid->currentRow(), shown[0]);
    EXPECT_EQ(view->model().cursor(), shown[0]);

    // Descending, then unsorted again: the layout the next case finds is the one it had.
    bankClick(grid->viewport(), amountHeader);
    bankClick(grid->viewport(), amountHeader);
    EXPECT_EQ(grid->displayedRows().front(), 0);
}

// Sorted from a header, a Shift range takes the rows shown between the two clicks and no others.
TEST_F(BankGridFixture, AShiftRangeRunsOverTheRowsAsTheGridSortsThem)
{
    BankView* view = openGrid();
    ASSERT_NE(view, nullptr);
    DataGrid* grid = view->gridArea();
    const QPoint amountHeader = amountHeaderOf(grid);
    ASSERT_FALSE(amountHeader.isNull());
    bankClick(grid->viewport(), amountHeader);
    const std::vector<int> shown = grid->displayedRows();
    ASSERT_GE(shown.size(), 5u);
    ASSERT_NE(std::vector<int>(shown.begin(), shown.begin() + 5), (std::vector<int>{0, 1, 2, 3, 4}));

    const auto pointOf = [&](int index) {
        grid->verticalScrollBar()->setValue(0);
        kvtest::drainEvents();
        return QPoint(grid->headerCellRect(0).center().x(), grid->rowRect(index).center().y());
    };
    QSet<QString> five;
    for (int i = 0; i < 5; ++i)
        five.insert(bankTransactionKey(view->model().rows()[std::size_t(shown[std::size_t(i)])].id));
    bankClick(grid->viewport(), pointOf(0), Qt::ControlModifier);
    bankClick(grid->viewport(), pointOf(4), Qt::ShiftModifier);
    const QStringList picked = view->selection().selectedKeys();
    EXPECT_EQ(QSet<QString>(picked.begin(), picked.end()), five);

    // A reload keeps the grid's order for the next range.
    view->selection().clear();
    view->model().reload();
    ASSERT_TRUE(kvtest::runUntil([&] { return !view->model().query().loading(); }));
    kvtest::drainEvents();
    bankClick(grid->viewport(), pointOf(0), Qt::ControlModifier);
    bankClick(grid->viewport(), pointOf(4), Qt::ShiftModifier);
    const QStringList again = view->selection().selectedKeys();
    EXPECT_EQ(QSet<QString>(again.begin(), again.end()), five);

    // Descending, then unsorted again: the layout the next case finds is the one it had.
    view->selection().clear();
    bankClick(grid->viewport(), amountHeader);
    bankClick(grid->viewport(), amountHeader);
    EXPECT_EQ(grid->displayedRows().front(), 0);
}

TEST_F(BankGridFixture, CtrlShiftAndLongPressSelectRowsInTheTableAndTheGrid)
{
    for (const bool gridMode : {false, true}) {
        SCOPED_TRACE(gridMode ? "grid" : "table");
        bankGridMode(gridMode);
        BankView* view = open();
        view->setLongPressDelay(0);
        DocSelection& selection = view->selection();
        QWidget* surface = gridMode ? view->gridArea()->viewport() : view->listArea()->viewport();
        ASSERT_TRUE(kvtest::runUntil([&] { return surface->isVisible(); }));
        kvtest::drainEvents();

        // The point of the date cell of the row shown at `index`, and its key. The list is
        // scrolled back to its top first, as a user would: the selection bar, opening, scrolls
        // the rows by its height so that they stay where they were on screen, which takes the
        // first ones under it.
        const auto pointOf = [&](int index) {
            if (gridMode) {
                view->gridArea()->verticalScrollBar()->setValue(0);
                kvtest::drainEvents();
                return QPoint(view->gridArea()->headerCellRect(0).center().x(),
                              view->gridArea()->rowRect(index).center().y());
            }
            view->listArea()->scrollToTop();
            kvtest::drainEvents();
            return view->listArea()->visualItemRect(view->listArea()->item(index, kBankColDate)).center();
        };
        const auto keyOf = [&](int index) {
            const int row = gridMode ? view->gridArea()->displayedRows()[std::size_t(index)] : index;
            return bankTransactionKey(view->model().rows()[std::size_t(row)].id);
        };

        bankClick(surface, pointOf(1));
        EXPECT_EQ(selection.count(), 0) << "a plain click only moves the cursor";

        bankClick(surface, pointOf(0), Qt::ControlModifier);
        bankClick(surface, pointOf(2), Qt::ControlModifier);
        EXPECT_EQ(selection.selectedKeys(), (QStringList{keyOf(0), keyOf(2)}));
        bankClick(surface, pointOf(0), Qt::ControlModifier);
        EXPECT_EQ(selection.selectedKeys(), (QStringList{keyOf(2)})) << "Ctrl again unselects";

        // The range runs from the anchor, the row Ctrl last touched.
        ASSERT_EQ(selection.anchorKey(), std::optional<QString>(keyOf(0)));
        bankClick(surface, pointOf(4), Qt::ShiftModifier);
        const QStringList& visible = selection.visibleKeys();
        const auto from = visible.indexOf(keyOf(0));
        const auto to = visible.indexOf(keyOf(4));
        ASSERT_GE(from, 0);
        ASSERT_GE(to, 0);
        for (auto i = std::min(from, to); i <= std::max(from, to); ++i)
            EXPECT_TRUE(selection.contains(visible[i])) << visible[i].toStdString();
        EXPECT_EQ(selection.count(), std::abs(to - from) + 1);

        selection.clear();
        kvtest::drainEvents();
        // Held in place: the row is selected and selection mode is on.
        const QPoint held = pointOf(6);
        bankMouse(surface, QEvent::MouseButtonPress, held);
        kvtest::drainEvents();
        bankMouse(surface, QEvent::MouseButtonRelease, held);
        kvtest::drainEvents();
        EXPECT_TRUE(selection.contains(keyOf(6)));
        EXPECT_TRUE(selection.selectionMode());

        // Moved before the hold interval ends: nothing.
        const QPoint moved = pointOf(8);
        bankMouse(surface, QEvent::MouseButtonPress, moved);
        bankMouse(surface, QEvent::MouseMove, moved + QPoint(40, 0));
        kvtest::drainEvents();
        bankMouse(surface, QEvent::MouseButtonRelease, moved + QPoint(40, 0));
        kvtest::drainEvents();
        EXPECT_FALSE(selection.contains(keyOf(8)));

        // Released before it ends: nothing.
        const QPoint released = pointOf(9);
        bankMouse(surface, QEvent::MouseButtonPress, released);
        bankMouse(surface, QEvent::MouseButtonRelease, released);
        kvtest::drainEvents();
        EXPECT_FALSE(selection.contains(keyOf(9)));

        nav->pop();
        nav->finishAnimations();
        kvtest::drainEvents();
    }
}

// Below the phone breakpoint the header is the phone one: no filter bar, the search under the
// title, the filters in a sheet that follows every change and the active count on its button.
TEST_F(BankGridFixture, APhoneSizedWindowTakesThePhoneHeaderAndTheFiltersSheet)
{
    BankView* view = open();
    window->resize(600, 900);
    ASSERT_TRUE(kvtest::runUntil([&] { return view->phoneHeader()->isVisible(); }));
    EXPECT_FALSE(view->filterBar()->isVisible());
    EXPECT_TRUE(view->phoneHeader()->isAncestorOf(view->searchField()));
    EXPECT_EQ(view->filtersButton()->text(), QString());
    EXPECT_TRUE(view->listArea()->isVisible() || view->gridArea()->isVisible());

    view->filtersButton()->click();
    QWidget* sheet = nullptr;
    ASSERT_TRUE(kvtest::runUntil([&] {
        sheet = window->findChild<QWidget*>(u"bankFiltersSheet"_s);
        return sheet && sheet->isVisible();
    }));
    nav->finishAnimations();
    auto* status = sheet->findChild<SegmentedControl*>(u"bankStatusFilter"_s);
    ASSERT_NE(status, nullptr);
    auto* reset = sheet->findChild<QPushButton*>(u"bankSheetReset"_s);
    ASSERT_NE(reset, nullptr);
    EXPECT_FALSE(reset->isVisible());
    Q_EMIT status->changeRequested(u"booked"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return status->value() == QVariant(u"booked"_s); }));
    EXPECT_EQ(view->model().filters().status, u"booked"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return reset->isVisible(); }));
    EXPECT_EQ(view->filtersButton()->text(), u"1"_s);
    sheet->findChild<QPushButton*>(u"bankSheetClose"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return !window->findChild<QWidget*>(u"bankFiltersSheet"_s); }));

    // Wide again: the desktop header takes the search back.
    window->resize(1400, 900);
    ASSERT_TRUE(kvtest::runUntil([&] { return view->filterBar()->isVisible(); }));
    EXPECT_FALSE(view->phoneHeader()->isVisible());
    EXPECT_FALSE(view->phoneHeader()->isAncestorOf(view->searchField()));
}

TEST_F(BankGridFixture, Pictures)
{
    const QString dir = shotDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    QDir().mkpath(dir);
    bankGridMode(true);
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        BankView* view = open();
        ASSERT_TRUE(kvtest::runUntil([&] { return view->gridArea()->isVisible(); }));
        view->selection().toggle(bankTransactionKey(view->model().rows()[1].id));
        kvtest::drainEvents();
        kvtest::savePicture(window->grab(), dir + u"/bank-grid-"_s + theme + u".png"_s);
        bankGridMode(false);
        window->resize(600, 1000);
        ASSERT_TRUE(kvtest::runUntil([&] { return view->phoneHeader()->isVisible(); }));
        kvtest::drainEvents();
        kvtest::savePicture(window->grab(), dir + u"/bank-phone-"_s + theme + u".png"_s);
        window->resize(1600, 1000);
        bankGridMode(true);
        nav->pop();
        nav->finishAnimations();
        kvtest::drainEvents();
    }
}

} // namespace
