#pragma once
// The one table control of the application: a fixed header with sort, resize handles and the
// columns button, a virtualised body of equal-height rows (only the rows in view are painted),
// an optional totals row, a selection column and a trailing actions column. Widths, the sort
// and column visibility are remembered per grid id (grid/grid_layout_store.h).
//
// The grid reads its rows through GridRows: one call per painted cell, no item objects, so a
// list of a hundred thousand rows costs the view only its own records plus one index per row.
#include <QAbstractScrollArea>
#include <QColor>
#include <QHash>
#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

#include "kit/grid/grid_model.h"

class QPainter;
class QTimer;

namespace kv {

struct GridRowStyle {
    std::optional<QColor> background;
    std::optional<QColor> foreground;
    bool bold = false;
    bool strike = false;
    bool muted = false; // muted text colour when no foreground
    QIcon icon;         // marker before the first cell's content
    QString iconTooltip;
};

// A small action offered in a row's actions column.
struct GridRowAction {
    QIcon icon;
    QString text; // shown when there is no icon
    QString tooltip;
    std::function<void()> trigger;
    // The width of its slot; actions without one share what the others leave equally.
    double width = 0;
    // A text action drawn as a compact tonal button, greyed while it has no trigger.
    bool button = false;
    // Needs the service: while it is out of reach the action is drawn dimmed, says so in its
    // tooltip and does nothing, as a control wrapped in RequiresConnection does.
    bool needsService = false;
};

// The left edge and width of each action's slot in an actions column `width` wide.
QList<std::pair<double, double>> gridActionSlots(const QList<GridRowAction>& actions, double width);

// The rows as the grid sees them. Row indexes are the view's own (its given order); column
// indexes are positions in the grid's column list.
class GridRows {
public:
    virtual ~GridRows() = default;
    virtual int count() const = 0;
    // Used for sorting, totals and the default text.
    virtual GridValue value(int row, int column) const = 0;
    // Replaces the formatted value as cell text.
    virtual std::optional<QString> text(int /*row*/, int /*column*/) const { return std::nullopt; }
    // Identity of a row for the selection.
    virtual QString key(int row) const { return QString::number(row); }
    virtual std::optional<GridRowStyle> style(int /*row*/) const { return std::nullopt; }
    virtual QString tooltip(int /*row*/, int /*column*/) const { return {}; }
    // Paints custom content in place of the text; answers false to fall back to the text. The
    // painter comes with the font and pen the text would have (row style included).
    virtual bool paintCell(QPainter* /*painter*/, const QRect& /*rect*/, int /*row*/, int /*column*/) const
    {
        return false;
    }
};

class DataGrid;

// The columns menu: one check item per column and "default columns". Toggling an item keeps
// the menu open so several columns can be changed in a row.
class GridColumnsMenu : public QMenu {
    Q_OBJECT
public:
    explicit GridColumnsMenu(DataGrid* grid);
    void rebuild();
    void sync();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyTheme();
    DataGrid* m_grid;
};

class DataGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(int row)> onOpen;
        std::function<void(int row)> onPreview;
        std::function<bool(int row)> canPreview;
        std::function<void(int row)> onToggleSelect;
        // A click on a row's selection circle with the click's modifiers (shift: a range);
        // used instead of onToggleSelect when set.
        std::function<void(int row, Qt::KeyboardModifiers modifiers)> onCheck;
        std::function<void(std::optional<int> row)> onCurrentChanged;
        std::function<bool(int row)> interceptTap; // true: the view took the click
        // Asked before interceptTap, with the clicked column (index into columns()) and the
        // click's modifiers: for cells that act by themselves and for selections that read
        // shift and control.
        std::function<bool(int row, int column, Qt::KeyboardModifiers modifiers)> interceptCellTap;
        std::function<void(const std::vector<int>& displayed)> onRowsSorted;
        std::function<QList<GridRowAction>(int row)> actions;
        std::function<void(int row)> onLongPress;
    };

    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    // Loads the id's stored layout (again when the id changes).
    void setGridId(const QString& id);
    QString gridId() const { return m_id; }
    void setColumns(QList<GridColumn> columns);
    const QList<GridColumn>& columns() const { return m_columns; }
    // A view that changes its rows hands over a new object; the same object keeps the cached order.
    void setRows(std::shared_ptr<const GridRows> rows);
    void setDefaultSort(std::optional<GridSort> sort);
    // Keys of the selected rows; nullopt removes the selection column.
    void setSelection(std::optional<QSet<QString>> selected);
    // Shown in the selection column's header (e.g. select all); the grid takes it over.
    void setSelectionHeader(QWidget* header);
    // Shown below the grid's frame (views put their paging bar there); the grid takes it
    // over. nullptr removes it.
    void setFooter(QWidget* footer);
    QWidget* footer() const { return m_footer; }
    // How long a press must be held to count as a long press (the platform's hold interval
    // unless a test sets its own).
    void setLongPressDelay(int ms);
    void setActionsWidth(double width);
    void setEmptyText(const QString& text);
    // Totals the caller holds (a service's), by column key, shown under `label` in place of the
    // grid's own sums of the shown rows; a summed column the caller has no total for shows 0.
    struct GivenTotals {
        QString label;
        QHash<QString, Decimal> byKey;
    };
    // None: the grid sums its rows again.
    void setGivenTotals(std::optional<GivenTotals> totals);
    const std::optional<GivenTotals>& givenTotals() const { return m_givenTotals; }
    void setGridDensity(GridDensity density);
    void setGridFontScale(double scale);
    // Milliseconds of a monotonic clock; tests inject their own.
    void setClock(std::function<qint64()> clock);
    Callbacks& callbacks() { return m_callbacks; }

    int rowHeight() const;
    int headerHeight() const { return rowHeight() + 4; }
    int totalsHeight() const { return rowHeight() + 2; }
    bool totalsShown() const;
    // Height that shows `rows` rows without scrolling (at least one row).
    int naturalHeight(int rows) const;

    int cursor() const { return m_cursor; }
    std::optional<int> currentRow() const;
    // Puts the cursor on the row whose key is `key` (none when no row has it) without telling
    // the callbacks: a view that makes its grid again for each answer keeps the row the keyboard
    // was on, so that Down goes on from there rather than from the first row.
    void placeCursorOn(const QString& key);
    const std::vector<int>& displayedRows();
    const GridLayout& layout() const { return *m_layout; }
    QList<int> visibleColumns() const { return m_visible; }
    std::vector<double> displayWidths() const { return m_widths; }
    // Viewport rectangles, for tests and the columns menu's placement.
    QRect columnsButtonRect() const;
    QRect headerCellRect(int visibleIndex) const;
    // The heading a visible column shows in its cell, cut with an ellipsis when it does not fit.
    QString headingText(int visibleIndex) const;
    QRect rowRect(int displayIndex) const;
    // Where the row actions begin, in viewport coordinates: after the columns, or at the right
    // edge over them when they do not fit.
    double actionsLeft() const;
    GridColumnsMenu* columnsMenu() const { return m_menu; }
    bool columnsMenuOpen() const;

public Q_SLOTS:
    void next();
    void previous();
    void openCurrent();
    void previewCurrent();
    void toggleColumnsMenu();
    void resetColumns();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class GridColumnsMenu;
    struct Fonts;

    void relayout();
    void ensureSorted();
    void saveLayout();
    void moveCursorBy(int delta);
    void setCursorTo(int index, bool notify);
    void placeFooter();
    void ensureVisible(int index);
    void tapRow(int index, int column, Qt::KeyboardModifiers modifiers);
    void setColumnVisible(int column, bool visible);
    void endResize();

    int bodyTop() const { return headerHeight(); }
    int bodyHeight() const;
    int xOffset() const;
    // Column (visible index) whose resize handle is under x, or -1.
    int handleAt(int x) const;
    int headerColumnAt(int x) const;
    int rowAt(int y) const;
    double columnLeft(int visibleIndex) const;
    // Whether the actions stand over columns scrolled beneath them (the columns are wider than the grid).
    bool actionsOverColumns() const;

    QFont headerFont() const;
    void paintHeader(QPainter& p, const Fonts& f);
    void paintRow(QPainter& p, const Fonts& f, int displayIndex, int y);
    void paintTotals(QPainter& p, const Fonts& f, int y);
    void paintColumnsButton(QPainter& p, const QRect& r);
    Decimal columnTotal(int column);

    QString m_id;
    QList<GridColumn> m_columns;
    std::shared_ptr<const GridRows> m_rows;
    std::optional<GridSort> m_defaultSort;
    std::optional<QSet<QString>> m_selected;
    QPointer<QWidget> m_selectionHeader;
    QPointer<QWidget> m_footer;
    QTimer* m_longPress = nullptr;
    int m_longPressRow = -1;
    QPoint m_pressPos;
    double m_actionsWidth = 0;
    QString m_emptyText;
    std::optional<GivenTotals> m_givenTotals;
    GridDensity m_density = GridDensity::normal;
    double m_gridFontScale = 1.0;
    std::function<qint64()> m_clock;
    Callbacks m_callbacks;

    std::shared_ptr<GridLayout> m_layout;
    QList<int> m_visible;
    std::vector<double> m_widths;
    double m_contentWidth = 0;

    // Sorted order cache: rebuilt only when the rows object, the sort or the column keys change.
    const GridRows* m_sortedFrom = nullptr;
    std::optional<GridSort> m_sortedBy;
    QString m_sortedKeys;
    bool m_sortedValid = false;
    std::vector<int> m_order;

    int m_cursor = -1;
    int m_hoverRow = -1;
    GridTapPairing m_taps;
    QString m_resizing; // key of the column being resized
    int m_resizeLastX = 0;
    GridColumnsMenu* m_menu = nullptr;
    const GridRows* m_totalsFrom = nullptr;
    QHash<int, Decimal> m_totals;
};

} // namespace kv
