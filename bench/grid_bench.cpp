// Our data grid against a plain QTableView over a QStandardItemModel, same data, same run:
// load, sort by one column, paint one viewport offscreen, scroll 100 pages. Prints the time of
// each step, the ratio ours/plain (goal: at most 1.0) and the heap bytes per row of each.
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>

#include <malloc.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "kit/grid/data_grid.h"
#include "kit/grid/grid_layout_store.h"
#include "util/preferences.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

// The columns are also spelled out one by one in BenchRows::value, in the list in runOurs and in
// the setItem calls of runPlain; a change of kCols or of their order has to reach all three.
constexpr int kRows = 100'000;
constexpr int kCols = 8;
constexpr int kSortColumn = 3; // the amount
// The step name "scroll 100 pages" in main is plain text and does not follow this number.
constexpr int kPages = 100;

struct Row {
    QString label;
    QString party;
    QDate date;
    Decimal amount;
    Decimal vat;
    int number;
    QString status;
    bool flag;
};

// Converts nothing ahead: a GridValue is built each time a cell is asked for, so the load step of
// our grid holds no per-cell objects made here.
class BenchRows : public GridRows {
public:
    explicit BenchRows(std::vector<Row> rows) : m_rows(std::move(rows)) {}
    int count() const override { return int(m_rows.size()); }
    // The row must lie in 0 to count() - 1, as the vector is read unchecked. Column 7 and any
    // number without a case give the flag.
    GridValue value(int r, int c) const override
    {
        const Row& row = m_rows[std::size_t(r)];
        switch (c) {
        case 0:
            return row.label;
        case 1:
            return row.party;
        case 2:
            return row.date;
        case 3:
            return row.amount;
        case 4:
            return row.vat;
        case 5:
            return Decimal(row.number);
        case 6:
            return row.status;
        default:
            return row.flag;
        }
    }

private:
    std::vector<Row> m_rows;
};

// The seed is fixed and braced initialisers are evaluated left to right, so every run of the
// program draws the same values in the same order.
std::vector<Row> makeData()
{
    std::vector<Row> rows;
    rows.reserve(kRows);
    const QStringList statuses{u"booked"_s, u"draft"_s, u"ignored"_s, u"merged"_s};
    quint32 seed = 12345;
    // The unsigned product wraps at 2^32, which is part of the generator. The first value is
    // 3554416254.
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    for (int i = 0; i < kRows; ++i) {
        // The remainder becomes signed before the subtraction, so amounts can be negative: they
        // run from -5000.00 to 14999.99. The first draw leaves 416254, hence -83746 cents, or
        // -837.46; its VAT is -83746 * 21 / 100 = -17586 cents, cut towards zero.
        const qint64 cents = qint64(next() % 2'000'000) - 500'000;
        rows.push_back({u"Facture %1"_s.arg(next() % 900'000), u"Client %1"_s.arg(next() % 5000),
                        QDate(2020, 1, 1).addDays(next() % 1500), Decimal::fromUnits(cents, 2),
                        Decimal::fromUnits(cents * 21 / 100, 2), int(next() % 10'000), statuses.at(int(next() % 4)),
                        next() % 2 == 0});
    }
    return rows;
}

std::size_t heapInUse() { return mallinfo2().uordblks; }

// Lets the show and layout events of a new window run before the clock starts, so they are not
// charged to the load.
void pump() { QCoreApplication::processEvents(); }

// The steps are in milliseconds; bytesPerRow is heap growth divided by kRows.
struct Times {
    double load = 0, sort = 0, paint = 0, scroll = 0;
    double bytesPerRow = 0;
};

Preferences memoryPrefs;

Times runOurs(const std::vector<Row>& data)
{
    Times t;
    // The Preferences object is never deleted, so a reference to it stays valid after this
    // function returns.
    GridLayoutStore::instance().setBackend(
        std::make_shared<PreferencesGridStateBackend>(*new Preferences())); // memory only
    auto column = [](const QString& key, GridColumnKind kind, double width) {
        GridColumn c;
        c.key = key;
        c.label = key;
        c.kind = kind;
        c.width = width;
        return c;
    };
    const QList<GridColumn> columns{
        column(u"label"_s, GridColumnKind::text, 200),   column(u"party"_s, GridColumnKind::text, 160),
        column(u"date"_s, GridColumnKind::date, 92),     column(u"amount"_s, GridColumnKind::amount, 110),
        column(u"vat"_s, GridColumnKind::amount, 100),   column(u"number"_s, GridColumnKind::number, 70),
        column(u"status"_s, GridColumnKind::status, 90), column(u"flag"_s, GridColumnKind::boolean, 50)};
    DataGrid grid;
    grid.resize(1200, 800);
    grid.setGridId(u"bench"_s);
    grid.setColumns(columns);
    grid.show();
    pump();

    // Read once the empty grid is on screen, so the widget's own memory stays out of the figure.
    const std::size_t before = heapInUse();
    QElapsedTimer timer;
    timer.start();
    // The row vector is copied inside the timed step, but QString shares its text, so the copy
    // raises reference counts and duplicates no characters. runPlain's items share the same text,
    // so neither memory figure includes it.
    grid.setRows(std::make_shared<BenchRows>(data));
    t.load = timer.nsecsElapsed() / 1e6;
    t.bytesPerRow = double(heapInUse() - before) / kRows;

    // A click on the amount header, as the user sorts.
    const QPoint at = grid.headerCellRect(kSortColumn).center() - QPoint(10, 0);
    timer.restart();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), grid.viewport()->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers the press directly, without the event queue, so its handler has run when
    // the call returns.
    QApplication::sendEvent(grid.viewport(), &press);
    // Called before the clock is read, so that any work it does to bring the rows in order counts
    // as sorting.
    grid.displayedRows();
    t.sort = timer.nsecsElapsed() / 1e6;

    timer.restart();
    // grab() paints at once into a pixmap; update() would only queue a repaint, which the timer
    // would miss.
    QPixmap shot = grid.viewport()->grab();
    t.paint = timer.nsecsElapsed() / 1e6;

    timer.restart();
    QScrollBar* v = grid.verticalScrollBar();
    for (int i = 0; i < kPages; ++i) {
        // Each page is painted before the next move, as queued repaints would be merged into one.
        // The scroll bar clamps the value at its maximum.
        v->setValue(v->value() + v->pageStep());
        shot = grid.viewport()->grab();
    }
    t.scroll = timer.nsecsElapsed() / 1e6;
    return t;
}

Times runPlain(const std::vector<Row>& data)
{
    Times t;
    QTableView view;
    view.resize(1200, 800);
    view.show();
    pump();

    const std::size_t before = heapInUse();
    QElapsedTimer timer;
    timer.start();
    // Left alive to the end of the program: taking 800,000 items down one by one, each telling
    // the view's persistent indexes, costs minutes that nothing here measures.
    auto* model = new QStandardItemModel(kRows, kCols);
    for (int r = 0; r < kRows; ++r) {
        const Row& row = data[std::size_t(r)];
        model->setItem(r, 0, new QStandardItem(row.label));
        model->setItem(r, 1, new QStandardItem(row.party));
        auto* date = new QStandardItem;
        date->setData(row.date, Qt::DisplayRole);
        model->setItem(r, 2, date);
        auto* amount = new QStandardItem;
        // Stored as a double, not as text, so that the model sorts by number: as text, 1000 would
        // come before 200.
        amount->setData(row.amount.toDouble(), Qt::DisplayRole);
        model->setItem(r, 3, amount);
        auto* vat = new QStandardItem;
        vat->setData(row.vat.toDouble(), Qt::DisplayRole);
        model->setItem(r, 4, vat);
        auto* number = new QStandardItem;
        number->setData(row.number, Qt::DisplayRole);
        model->setItem(r, 5, number);
        model->setItem(r, 6, new QStandardItem(row.status));
        auto* flag = new QStandardItem;
        flag->setData(row.flag, Qt::DisplayRole);
        model->setItem(r, 7, flag);
    }
    // The view gets the model only once it is full, so the 800,000 setItem calls notify no view.
    // Attaching it is still part of the load.
    view.setModel(model);
    t.load = timer.nsecsElapsed() / 1e6;
    t.bytesPerRow = double(heapInUse() - before) / kRows;

    timer.restart();
    // The model is sorted before this returns, so no events need to be processed before reading
    // the clock.
    view.sortByColumn(kSortColumn, Qt::AscendingOrder);
    t.sort = timer.nsecsElapsed() / 1e6;

    timer.restart();
    QPixmap shot = view.viewport()->grab();
    t.paint = timer.nsecsElapsed() / 1e6;

    timer.restart();
    QScrollBar* v = view.verticalScrollBar();
    for (int i = 0; i < kPages; ++i) {
        v->setValue(v->value() + v->pageStep());
        shot = view.viewport()->grab();
    }
    t.scroll = timer.nsecsElapsed() / 1e6;
    return t;
}

// A ratio below 1 means our grid costs less: 50 against 100 prints 0.500. A plain figure of zero
// prints 0.000 instead of dividing by it.
void line(const char* step, double ours, double plain, const char* unit)
{
    std::printf("%-22s %12.2f %12.2f %8.3f  %s\n", step, ours, plain, plain > 0 ? ours / plain : 0.0, unit);
}

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this has to come first. A
    // value already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::vector<Row> data = makeData();
    std::printf("%d rows x %d columns\n", kRows, kCols);
    // The plain model is still in memory while our grid runs; runOurs takes its own starting heap
    // figure, so the model does not enter its bytes per row.
    const Times plain = runPlain(data);
    const Times ours = runOurs(data);
    std::printf("%-22s %12s %12s %8s\n", "step", "ours", "plain", "ratio");
    line("load", ours.load, plain.load, "ms");
    line("sort by amount", ours.sort, plain.sort, "ms");
    line("paint one viewport", ours.paint, plain.paint, "ms");
    line("scroll 100 pages", ours.scroll, plain.scroll, "ms");
    line("memory per row", ours.bytesPerRow, plain.bytesPerRow, "bytes (heap)");
    return 0;
}
