/*
 * Paints and drives a scrollable table whose rows come from a shared, read-only object and whose
 * column choice, widths and sort live in a layout stored per grid id. Most state changes go
 * through relayout(), which sorts, picks the visible columns, fits their widths and sets the
 * scroll ranges; painting and hit tests read the results. Three numberings meet here: a row of the
 * rows object, a display position in m_order, and a column's place among the visible ones. The
 * cursor and the hover are display positions, while callbacks receive row numbers.
 */
#include "kit/grid/data_grid.h"

#include <QGuiApplication>

#include <QStyleHints>

#include <QTimer>

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolTip>

#include <algorithm>
#include <cmath>

#include "kit/controls/reachability.h"
#include "kit/controls/requires_connection.h"
#include "kit/grid/grid_layout_store.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/theme.h"

namespace kv {

namespace {

// Sizes of the grid's fixed parts, in logical pixels.
constexpr int kSelectionWidth = 32;
constexpr int kButtonWidth = 30;
// The strip that grabs a resize lies inside the column, along its right edge; see handleAt().
constexpr int kHandleWidth = 8;
constexpr int kCellPadding = 6;
// How far left of the columns button the menu's left edge opens, so that the menu extends back
// over the grid.
constexpr int kMenuOffsetX = 220;
constexpr int kMenuOffsetY = 4;
constexpr int kIconSize = 16;
constexpr int kDotSize = 6;
constexpr int kDotInset = 5;
constexpr int kEmptyPadding = 24;
// Font sizes at scale 1, in pixels; painting multiplies them by the theme's scale and the grid's
// own font scale.
constexpr double kBaseFontSize = 12.0;
constexpr double kEmptyFontSize = 14.0;

QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(float(alpha));
    return c;
}

Qt::Alignment qtAlign(GridAlign a)
{
    switch (a) {
    case GridAlign::right:
        return Qt::AlignRight | Qt::AlignVCenter;
    case GridAlign::center:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// A value that holds no Decimal counts as not negative, and so does zero.
bool isNegative(const GridValue& v)
{
    const auto* d = std::get_if<Decimal>(&v);
    return d && d->sign() < 0;
}

// Whether the action may not act now: it needs the service and the service is out of reach.
bool actionBlocked(const GridRowAction& action) { return action.needsService && !serviceReachable(); }

// The action under x (from the actions column's left edge) of a column `width` wide, or -1.
int actionIndexAt(const QList<GridRowAction>& actions, double width, double x)
{
    // The slots come from the same function that paintRow() draws with, so a click lands on the
    // action seen there. Each slot includes its left edge and excludes its right one, so a border
    // between two actions belongs to the right-hand one; a slot of zero width is not hit.
    const auto slots = gridActionSlots(actions, width);
    for (int i = 0; i < slots.size(); ++i)
        if (x >= slots.at(i).first && x < slots.at(i).first + slots.at(i).second)
            return i;
    return -1;
}

// A compact tonal button: 22 high, 11-point text, greyed while it cannot act.
void paintActionButton(QPainter& p, const QRect& slot, const GridRowAction& action, const QFont& body)
{
    constexpr int kButtonHeight = 22;
    constexpr int kButtonInset = 3;
    constexpr double kButtonRadius = 6;
    const Palette& pal = Palette::current();
    // An action without a trigger is drawn greyed. One that is blocked by the missing service
    // keeps these colours and is dimmed by the opacity that paintRow() sets beforehand.
    const bool enabled = bool(action.trigger);
    const QColor fill = enabled ? pal.accentSoft() : pal.surfaceAlt();
    const QColor ink = enabled ? pal.accentTextOn(fill) : withAlpha(pal.inkMuted(), 0.7);
    const QRectF box(slot.left() + kButtonInset, slot.center().y() - kButtonHeight / 2.0 + 0.5,
                     slot.width() - 2 * kButtonInset, kButtonHeight);
    QFont font = body;
    font.setPointSizeF(body.pointSizeF() * 11.0 / kBaseFontSize);
    font.setWeight(QFont::Medium);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(box, kButtonRadius, kButtonRadius);
    p.setFont(font);
    p.setPen(ink);
    const QRect textBox = box.toAlignedRect().adjusted(4, 0, -4, 0);
    p.drawText(textBox, Qt::AlignCenter, QFontMetrics(font).elidedText(action.text, Qt::ElideRight, textBox.width()));
    p.restore();
}

// Milliseconds since the first call. Only differences between two readings mean anything, which is
// all that pairing two clicks needs.
qint64 steadyMs()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

} // namespace

// Gives each action its left edge and width, relative to the actions column. Actions with a width
// of their own keep it, and the others split what is left evenly: in a column 100 wide, widths 30,
// 0 and 0 give (0, 30), (30, 35) and (65, 35).
QList<std::pair<double, double>> gridActionSlots(const QList<GridRowAction>& actions, double width)
{
    double sized = 0;
    int shared = 0;
    for (const GridRowAction& a : actions) {
        if (a.width > 0)
            sized += a.width;
        else
            ++shared;
    }
    // When the fixed widths already fill the column, the others get a width of zero rather than a
    // negative one, and the fixed ones may run past the column's edge.
    const double share = shared > 0 ? std::max(0.0, width - sized) / shared : 0.0;
    QList<std::pair<double, double>> slots;
    double left = 0;
    for (const GridRowAction& a : actions) {
        const double w = a.width > 0 ? a.width : share;
        slots.append({left, w});
        left += w;
    }
    return slots;
}

// The fonts of one paint pass, built in paintEvent() and handed to the row, header and totals
// painters so that they agree on sizes. `size` is the body font's pixel size, which also sets the
// size of the selection mark.
struct DataGrid::Fonts {
    QFont body;
    QFont bodyBold;
    QFont mono;
    QFont monoBold;
    QFont header;
    QFont empty;
    int size = 12;
};

// ---------------------------------------------------------------- columns menu

GridColumnsMenu::GridColumnsMenu(DataGrid* grid) : QMenu(grid), m_grid(grid)
{
    applyTheme();
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, &GridColumnsMenu::applyTheme);
}

// Runs at construction and again at each theme change, since the colours are copied into the
// widget's palette and would otherwise stay those of the old theme.
void GridColumnsMenu::applyTheme()
{
    const Palette& pal = Palette::current();
    QPalette qp = palette();
    qp.setColor(QPalette::Window, pal.surface());
    qp.setColor(QPalette::Base, pal.surface());
    qp.setColor(QPalette::WindowText, pal.ink());
    qp.setColor(QPalette::Text, pal.ink());
    qp.setColor(QPalette::ButtonText, pal.ink());
    qp.setColor(QPalette::Highlight, pal.accentSoft());
    qp.setColor(QPalette::HighlightedText, pal.ink());
    qp.setColor(QPalette::Disabled, QPalette::Text, pal.inkMuted());
    qp.setColor(QPalette::Disabled, QPalette::WindowText, pal.inkMuted());
    qp.setColor(QPalette::Disabled, QPalette::ButtonText, pal.inkMuted());
    setPalette(qp);
}

// Fills the menu from scratch: one checkable action per column, in column order, then a separator
// and the reset action. sync() relies on this layout to match actions with columns by position.
void GridColumnsMenu::rebuild()
{
    clear();
    const auto& columns = m_grid->m_columns;
    const QList<int> visible = m_grid->m_visible;
    for (int i = 0; i < columns.size(); ++i) {
        const GridColumn& col = columns.at(i);
        // A column without a label is listed under its key, so that its entry is not blank.
        QAction* a = addAction(col.label.isEmpty() ? col.key : col.label);
        a->setCheckable(true);
        const bool shown = visible.contains(i);
        a->setChecked(shown);
        // The last visible column cannot be hidden: a grid never shows zero columns.
        a->setEnabled(!shown || visible.size() > 1);
        // Connected after setChecked(), so that setting the initial state does not come back to
        // the grid as a change of visibility.
        connect(a, &QAction::toggled, this, [this, i](bool on) { m_grid->setColumnVisible(i, on); });
    }
    addSeparator();
    QAction* reset =
        addAction(style()->standardIcon(QStyle::SP_BrowserReload), Strings::of(QStringLiteral("grid.columns_reset")));
    connect(reset, &QAction::triggered, m_grid, &DataGrid::resetColumns);
}

void GridColumnsMenu::sync()
{
    // Toggling happens inside an action's own signal: update the items in place rather than
    // deleting the one being triggered.
    const auto& columns = m_grid->m_columns;
    const QList<int> visible = m_grid->m_visible;
    const QList<QAction*> items = actions();
    // The two extra entries are the separator and the reset action. When the count differs, the
    // menu was built for other columns, or not built yet, and positions would not match.
    if (items.size() != columns.size() + 2)
        return;
    for (int i = 0; i < columns.size(); ++i) {
        QAction* a = items.at(i);
        const bool shown = visible.contains(i);
        // Without the blocker, setChecked() would emit toggled and call setColumnVisible() again
        // from within its own update.
        const QSignalBlocker block(a);
        a->setChecked(shown);
        a->setEnabled(!shown || visible.size() > 1);
    }
}

// Handles releases over the column entries itself, because QMenu would close after triggering them
// and several columns are often switched in one go. The reset action is not checkable, so it takes
// the usual path and closes the menu.
void GridColumnsMenu::mouseReleaseEvent(QMouseEvent* event)
{
    QAction* a = actionAt(event->position().toPoint());
    if (a && a->isCheckable()) {
        // A disabled entry, such as the last visible column, swallows the click and leaves the
        // menu open.
        if (a->isEnabled())
            a->trigger();
        return; // stays open
    }
    QMenu::mouseReleaseEvent(event);
}

// The keyboard counterpart of mouseReleaseEvent(): Return, Enter and Space toggle a column entry
// without closing the menu, and other keys keep QMenu's behaviour.
void GridColumnsMenu::keyPressEvent(QKeyEvent* event)
{
    QAction* a = activeAction();
    if (a && a->isCheckable()
        && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        if (a->isEnabled())
            a->trigger();
        return;
    }
    QMenu::keyPressEvent(event);
}

// ---------------------------------------------------------------- grid

DataGrid::DataGrid(QWidget* parent) : QAbstractScrollArea(parent), m_layout(std::make_shared<GridLayout>())
{
    m_longPress = new QTimer(this);
    m_longPress->setSingleShot(true);
    m_longPress->setInterval(QGuiApplication::styleHints()->mousePressAndHoldInterval());
    connect(m_longPress, &QTimer::timeout, this, [this] {
        // The pending row is taken and cleared before the callback runs, so one press reports at
        // most one long press. It is a row number of the rows object, not a display position.
        const int row = std::exchange(m_longPressRow, -1);
        if (row >= 0 && m_callbacks.onLongPress)
            m_callbacks.onLongPress(row);
    });
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events would arrive only while a button is held, and neither the
    // hovered row nor the resize cursor would follow the pointer.
    viewport()->setMouseTracking(true);
    // Qt no longer clears the viewport before a paint, so paintEvent() has to cover every pixel;
    // it does so with its first fill.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_clock = steadyMs;
    m_menu = new GridColumnsMenu(this);
    // The theme carries a scale as well as colours, so row heights, heading widths and scroll
    // ranges have to be worked out again, not just repainted.
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, [this] {
        relayout();
        viewport()->update();
    });
    AppLocale::instance().code.listen(this, [this](const QString&) {
        if (m_menu->isVisible())
            m_menu->rebuild(); // texts only; no action of the menu is running here
        viewport()->update();
    });
    // Actions that need the service dim and light up with it.
    connect(&Reachability::instance(), &Reachability::changed, viewport(), [this] { viewport()->update(); });
}

DataGrid::~DataGrid() = default;

// Switches to the layout stored under this id, with its column choice, widths and sort. Nothing
// happens when the id is unchanged, so calling it again does not reload the layout.
void DataGrid::setGridId(const QString& id)
{
    if (id == m_id && m_layout)
        return;
    m_id = id;
    m_layout = GridLayoutStore::instance().load(id);
    // Forces a new sort even when the loaded layout sorts by the same column as before, which also
    // makes onRowsSorted report the order again.
    m_sortedValid = false;
    relayout();
}

void DataGrid::setColumns(QList<GridColumn> columns)
{
    m_columns = std::move(columns);
    // The cached sums are keyed by column index, and the same index may now stand for another
    // column.
    m_totals.clear();
    relayout();
}

// Replaces the data. ensureSorted() recognises unchanged data by the address of the rows object,
// so changed content has to arrive as a new object to be sorted again.
void DataGrid::setRows(std::shared_ptr<const GridRows> rows)
{
    m_rows = std::move(rows);
    // The hovered position belonged to the old rows; the next mouse move finds it again.
    m_hoverRow = -1;
    relayout();
}

void DataGrid::setDefaultSort(std::optional<GridSort> sort)
{
    m_defaultSort = std::move(sort);
    relayout();
}

// No value means a grid without a selection column, while an empty set shows the column with
// nothing checked. The difference shifts all the columns by the selection column's width, hence
// the relayout.
void DataGrid::setSelection(std::optional<QSet<QString>> selected)
{
    m_selected = std::move(selected);
    if (m_selectionHeader)
        m_selectionHeader->setVisible(m_selected.has_value());
    relayout();
}

// The grid takes ownership: the former header is deleted and the new one becomes a child of the
// viewport, where relayout() and scrollContentsBy() keep it over the selection column.
void DataGrid::setSelectionHeader(QWidget* header)
{
    delete m_selectionHeader.data();
    m_selectionHeader = header;
    if (header) {
        header->setParent(viewport());
        // Qt hides a widget when its parent changes, so its visibility is set after setParent().
        header->setVisible(m_selected.has_value());
    }
    relayout();
}

void DataGrid::setActionsWidth(double width)
{
    // Zero stands for no actions column; a negative width is treated the same way.
    m_actionsWidth = std::max(0.0, width);
    relayout();
}

void DataGrid::setEmptyText(const QString& text)
{
    m_emptyText = text;
    viewport()->update();
}

// Totals supplied from outside take the place of the sums and of the label in the totals row. They
// do not decide whether that row is shown, so a repaint is enough.
void DataGrid::setGivenTotals(std::optional<GivenTotals> totals)
{
    m_givenTotals = std::move(totals);
    viewport()->update();
}

void DataGrid::setGridDensity(GridDensity density)
{
    m_density = density;
    relayout();
}

void DataGrid::setGridFontScale(double scale)
{
    // A scale of zero or less falls back to 1, since row heights and font sizes are derived from
    // it.
    m_gridFontScale = scale > 0 ? scale : 1.0;
    relayout();
}

void DataGrid::setClock(std::function<qint64()> clock)
{
    // The clock times the pairs of clicks in tapRow(); an empty function restores the built-in
    // one.
    m_clock = clock ? std::move(clock) : std::function<qint64()>(steadyMs);
}

// Worked out at each call from the density, the theme's scale and the font scale. Whatever changes
// one of them must call relayout(), or the scroll ranges keep the old height.
int DataGrid::rowHeight() const { return gridRowHeight(m_density, Palette::current().scale, m_gridFontScale); }

// The totals row needs at least one data row and one visible column marked for a total. Hiding the
// last such column removes the row and gives its height back to the body.
bool DataGrid::totalsShown() const
{
    if (!m_rows || m_rows->count() == 0)
        return false;
    for (int c : m_visible) {
        if (m_columns.at(c).total)
            return true;
    }
    return false;
}

// The height that shows `rows` rows without scrolling. With a row height of 24, three rows give 28
// + 72 + 26 + 2 = 128; zero rows count as one, which leaves room for the empty text. The sum is
// the same whether or not the totals row is shown.
int DataGrid::naturalHeight(int rows) const
{
    const int h = rowHeight();
    return (h + 4) + std::max(1, rows) * h + (h + 2) + 2;
}

// Translates the cursor from a display position to a row of the rows object; empty when there is
// no cursor.
std::optional<int> DataGrid::currentRow() const
{
    if (m_cursor < 0 || m_cursor >= int(m_order.size()))
        return std::nullopt;
    return m_order[std::size_t(m_cursor)];
}

// Puts the cursor on the row with this key, or clears it when no row has the key. It neither
// scrolls nor calls onCurrentChanged, so an owner can restore a position without hearing its own
// change back.
void DataGrid::placeCursorOn(const QString& key)
{
    // Positions only make sense in the current order, so the sort comes before the search.
    ensureSorted();
    int found = -1;
    for (std::size_t i = 0; m_rows && i < m_order.size() && found < 0; ++i)
        if (m_rows->key(m_order[i]) == key)
            found = int(i);
    setCursorTo(found, false);
}

// Row numbers in the order shown. The reference is to the grid's own list, whose content changes
// with the next sort.
const std::vector<int>& DataGrid::displayedRows()
{
    ensureSorted();
    return m_order;
}

int DataGrid::bodyHeight() const
{
    // Floored at zero for a viewport too low to hold the header and the totals.
    return std::max(0, viewport()->height() - headerHeight() - (totalsShown() ? totalsHeight() : 0));
}

int DataGrid::xOffset() const { return horizontalScrollBar()->value(); }

// The left edge of a visible column in viewport coordinates, scrolling included. An index equal to
// the number of columns gives the right edge of the last one: with the selection column (32),
// widths 100 and 80 and a scroll of 50, columnLeft(2) is 32 - 50 + 180 = 162.
double DataGrid::columnLeft(int visibleIndex) const
{
    double x = (m_selected ? kSelectionWidth : 0) - xOffset();
    for (int i = 0; i < visibleIndex && i < int(m_widths.size()); ++i)
        x += m_widths[std::size_t(i)];
    return x;
}

// In a viewport 600 wide with 60 of actions, the limit is 600 - 30 - 60 = 510: columns that end at
// 400 have the actions right behind them at 400, columns that end at 700 are covered from 510 on.
double DataGrid::actionsLeft() const
{
    // The row actions and the columns button stay in view: when the columns run wider than the
    // grid, they stand at its right edge over the columns that scroll beneath them.
    return std::min(columnLeft(int(m_widths.size())), double(viewport()->width()) - kButtonWidth - m_actionsWidth);
}

// The half pixel of tolerance keeps rounding in the fractional widths from counting as an overlap.
bool DataGrid::actionsOverColumns() const { return actionsLeft() < columnLeft(int(m_widths.size())) - 0.5; }

QRect DataGrid::columnsButtonRect() const
{
    return QRect(int(std::lround(actionsLeft() + m_actionsWidth)), 0, kButtonWidth, headerHeight());
}

// Rounds both edges rather than the width, so that neighbours meet without a gap or an overlap:
// two columns of 100.4 starting at 0 become 0 to 100 and 100 to 201. Rows and totals reuse this
// rectangle, which keeps their cells in line with the header.
QRect DataGrid::headerCellRect(int visibleIndex) const
{
    const double l = columnLeft(visibleIndex);
    return QRect(int(std::lround(l)), 0,
                 int(std::lround(l + m_widths[std::size_t(visibleIndex)])) - int(std::lround(l)), headerHeight());
}

// The heading as it is drawn, shortened to its cell. Room for the arrow is taken off only while
// the column is the sorted one.
QString DataGrid::headingText(int visibleIndex) const
{
    const GridColumn& col = m_columns.at(m_visible.at(visibleIndex));
    const auto sort = effectiveGridSort(*m_layout, m_defaultSort);
    const bool sorted = sort && sort->column == col.key;
    const QFontMetrics fm(headerFont());
    const int arrowW = sorted ? fm.horizontalAdvance(QStringLiteral("\u2191")) + 2 : 0;
    const QRect text = headerCellRect(visibleIndex).adjusted(kCellPadding, 0, -kCellPadding, 0);
    return fm.elidedText(col.label, Qt::ElideRight, std::max(0, text.width() - arrowW));
}

// Where a display position stands in the viewport; the result may lie outside the visible body
// when the row is scrolled away.
QRect DataGrid::rowRect(int displayIndex) const
{
    const int h = rowHeight();
    return QRect(0, bodyTop() + displayIndex * h - verticalScrollBar()->value(), viewport()->width(), h);
}

bool DataGrid::columnsMenuOpen() const { return m_menu && m_menu->isVisible(); }

// Rebuilds m_order when the rows object, the effective sort or the column keys have changed, and
// otherwise returns at once. That makes it cheap enough to call before any use of display
// positions, including in every paint.
void DataGrid::ensureSorted()
{
    QStringList keys;
    keys.reserve(m_columns.size());
    for (const auto& c : m_columns)
        keys.append(c.key);
    const QString joined = keys.join(u'|');
    const auto sort = effectiveGridSort(*m_layout, m_defaultSort);
    if (m_sortedValid && m_sortedFrom == m_rows.get() && m_sortedBy == sort && m_sortedKeys == joined)
        return;
    // With no rows object the count passed is 0, so there is no row for the lambda to read through
    // the null pointer.
    const GridRows* rows = m_rows.get();
    m_order =
        sortGridRows(rows ? rows->count() : 0, m_columns, sort, [rows](int r, int c) { return rows->value(r, c); });
    m_sortedFrom = rows;
    m_sortedBy = sort;
    m_sortedKeys = joined;
    // The cache is marked valid before onRowsSorted is called, so a callback that asks for
    // displayedRows() gets the new order instead of starting another sort.
    m_sortedValid = true;
    // Shorter data pulls the cursor back to the last row, or to -1 when no rows are left.
    if (m_cursor >= int(m_order.size()))
        m_cursor = int(m_order.size()) - 1;
    if (m_callbacks.onRowsSorted)
        m_callbacks.onRowsSorted(m_order);
}

// The one place that derives order, visible columns, widths and scroll ranges. The sequence
// matters: the vertical range needs bodyHeight(), which asks totalsShown(), which reads the rows
// and m_visible.
void DataGrid::relayout()
{
    ensureSorted();
    m_visible = visibleGridColumns(m_columns, *m_layout);
    const GridFixedParts fixed{m_selected.has_value(), m_actionsWidth};
    // A column gives up width only down to what its heading needs: "Date" and "TVA" cut to
    // "DA…" and "TV…" name nothing. Past that the grid scrolls sideways.
    QList<GridColumn> measured = m_columns;
    const QFontMetrics heading(headerFont());
    // Reserved for sortable columns even while they are not sorted, so that clicking a heading
    // does not cut its text to make room for the arrow.
    const int arrow = heading.horizontalAdvance(QStringLiteral("\u2191")) + 2;
    for (GridColumn& column : measured)
        if (!column.label.isEmpty())
            // A pixel more than the measured text: its advance is counted in whole pixels while
            // its glyphs end on a fraction, and a heading given exactly its advance is cut.
            column.minWidth = std::max(column.minWidth, double(heading.horizontalAdvance(column.label)
                                                               + 2 * kCellPadding + (column.sortable ? arrow : 0) + 1));
    m_widths = displayGridWidths(measured, m_visible, *m_layout, viewport()->width(), fixed);
    m_contentWidth = gridContentWidth(m_widths, fixed);

    const int vw = viewport()->width();
    const double over = m_contentWidth - vw;
    QScrollBar* h = horizontalScrollBar();
    // Less than half a pixel of excess is rounding and brings up no scroll bar. Beyond that the
    // range is rounded up so that the last fraction can be reached: 10.2 too wide gives a range of
    // 11.
    h->setRange(0, over > 0.5 ? int(std::ceil(over)) : 0);
    h->setPageStep(std::max(1, vw));
    h->setSingleStep(rowHeight());

    const int rh = rowHeight();
    const int n = int(m_order.size());
    QScrollBar* v = verticalScrollBar();
    // With 100 rows of 24 and a body of 240 the range is 2160, which puts the last row at the
    // bottom of the body; rows that fit leave a range of 0.
    v->setRange(0, std::max(0, n * rh - bodyHeight()));
    v->setPageStep(std::max(1, bodyHeight()));
    v->setSingleStep(rh);

    if (m_selectionHeader) {
        // The header widget moves with the horizontal scroll, like the selection marks below it.
        m_selectionHeader->setGeometry(-xOffset(), 0, kSelectionWidth, headerHeight());
        m_selectionHeader->raise();
    }
    viewport()->update();
}

void DataGrid::saveLayout()
{
    // A grid without an id keeps its layout for its own lifetime and stores nothing.
    if (!m_id.isEmpty())
        GridLayoutStore::instance().save(m_id, m_layout);
}

void DataGrid::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The footer goes first because it changes the viewport's margins, and relayout() fits the
    // columns to the viewport's size.
    placeFooter();
    relayout();
}

// The grid takes the footer over as its child and disposes of the former one; null removes the
// footer and its margin.
void DataGrid::setFooter(QWidget* footer)
{
    if (m_footer == footer)
        return;
    // Deleted through the event loop, so a footer may be replaced from one of its own signals.
    if (m_footer)
        m_footer->deleteLater();
    m_footer = footer;
    if (footer) {
        footer->setParent(this);
        footer->show();
    }
    placeFooter();
    relayout();
}

void DataGrid::placeFooter()
{
    // The footer sits in the scroll area's bottom margin, outside the frame and below the
    // horizontal scroll bar, so it never scrolls with the rows.
    const int h = m_footer ? m_footer->sizeHint().height() : 0;
    setViewportMargins(0, 0, 0, h);
    if (m_footer)
        m_footer->setGeometry(0, height() - h, width(), h);
}

void DataGrid::setLongPressDelay(int ms) { m_longPress->setInterval(std::max(0, ms)); }

// The viewport is repainted as a whole instead of being shifted, because the header, the totals
// and the covering actions stay in place. The selection header is a real widget, so it has to be
// moved separately.
void DataGrid::scrollContentsBy(int, int)
{
    if (m_selectionHeader)
        m_selectionHeader->move(-xOffset(), 0);
    viewport()->update();
}

// ---------------------------------------------------------------- cursor and keys

void DataGrid::setCursorTo(int index, bool notify)
{
    m_cursor = index;
    viewport()->update();
    if (notify && m_callbacks.onCurrentChanged)
        m_callbacks.onCurrentChanged(currentRow());
}

// Scrolls no further than needed: a row above the view goes to its top, a row below goes to its
// bottom. With rows of 24 and a body of 240 scrolled to 0, position 20 ends at 504, so the view
// moves to 264.
void DataGrid::ensureVisible(int index)
{
    const int h = rowHeight();
    const int top = index * h;
    QScrollBar* v = verticalScrollBar();
    if (top < v->value())
        v->setValue(top);
    else if (top + h > v->value() + bodyHeight())
        v->setValue(std::min(top + h - bodyHeight(), v->maximum()));
}

// Moves within the rows and stops at both ends. onCurrentChanged is called even when the position
// stays the same, and Home and End depend on that.
void DataGrid::moveCursorBy(int delta)
{
    const int n = int(m_order.size());
    if (n == 0)
        return;
    // From no cursor, both directions start at the first row.
    const int index = m_cursor < 0 ? 0 : std::clamp(m_cursor + delta, 0, n - 1);
    m_cursor = index;
    ensureVisible(index);
    setCursorTo(index, true);
}

void DataGrid::next() { moveCursorBy(1); }

void DataGrid::previous() { moveCursorBy(-1); }

// Does nothing without a cursor or without an onOpen callback.
void DataGrid::openCurrent()
{
    if (const auto row = currentRow(); row && m_callbacks.onOpen)
        m_callbacks.onOpen(*row);
}

void DataGrid::previewCurrent()
{
    const auto row = currentRow();
    if (!row || !m_callbacks.onPreview)
        return;
    // canPreview is an optional filter; without it, any current row may be previewed.
    if (m_callbacks.canPreview && !m_callbacks.canPreview(*row))
        return;
    m_callbacks.onPreview(*row);
}

void DataGrid::keyPressEvent(QKeyEvent* event)
{
    const int n = int(m_order.size());
    // A page is the number of whole rows that fit in the body, and at least one, so that the page
    // keys still move in a very low grid.
    const int page = std::max(1, bodyHeight() / std::max(1, rowHeight()));
    // A handled key returns and leaves the event accepted. A key that finds nothing to act on
    // breaks out and is ignored below, so Enter still reaches the enclosing window when no row is
    // current.
    switch (event->key()) {
    case Qt::Key_Down:
        if (n > 0)
            return next();
        break;
    case Qt::Key_Up:
        if (n > 0)
            return previous();
        break;
    case Qt::Key_PageDown:
        if (n > 0)
            return moveCursorBy(page);
        break;
    case Qt::Key_PageUp:
        if (n > 0)
            return moveCursorBy(-page);
        break;
    case Qt::Key_Home:
        if (n > 0) {
            // The cursor is set straight to its target, and the move by zero then does the
            // scrolling and the notification.
            m_cursor = 0;
            return moveCursorBy(0);
        }
        break;
    case Qt::Key_End:
        if (n > 0) {
            m_cursor = n - 1;
            return moveCursorBy(0);
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (currentRow() && m_callbacks.onOpen)
            return openCurrent();
        break;
    default:
        break;
    }
    // Not ours: the enclosing handlers get it.
    event->ignore();
}

// ---------------------------------------------------------------- layout changes

void DataGrid::setColumnVisible(int column, bool visible)
{
    if (column < 0 || column >= m_columns.size())
        return;
    // The menu disables its entry for the last visible column; this check holds the same rule for
    // callers that do not come through the menu.
    if (!visible && m_visible.contains(column) && m_visible.size() <= 1)
        return;
    setGridColumnVisible(*m_layout, m_columns.at(column), visible);
    relayout();
    saveLayout();
    if (m_menu->isVisible())
        m_menu->sync();
}

void DataGrid::resetColumns()
{
    resetGridColumns(*m_layout);
    relayout();
    // The reset is stored like any other change, so it replaces the saved layout.
    saveLayout();
    if (m_menu->isVisible())
        m_menu->sync();
}

void DataGrid::toggleColumnsMenu()
{
    if (m_menu->isVisible()) {
        m_menu->close();
        return;
    }
    // Built afresh at each opening, so that it reflects the current columns, labels and language.
    m_menu->rebuild();
    const QRect b = columnsButtonRect();
    m_menu->popup(viewport()->mapToGlobal(QPoint(b.left() - kMenuOffsetX, b.bottom() + 1 + kMenuOffsetY)));
}

// Closes a column drag and stores the layout once, instead of at each mouse move. Calling it with
// no drag under way does nothing.
void DataGrid::endResize()
{
    if (m_resizing.isEmpty())
        return;
    m_resizing.clear();
    viewport()->update();
    saveLayout();
}

// ---------------------------------------------------------------- hit tests

int DataGrid::handleAt(int x) const
{
    if (x >= actionsLeft())
        return -1; // under the actions that stand over the columns
    for (int i = 0; i < int(m_widths.size()); ++i) {
        const double right = columnLeft(i) + m_widths[std::size_t(i)];
        if (x >= right - kHandleWidth && x < right)
            return i;
    }
    return -1;
}

// The visible column under x, or -1. Cells share the header's horizontal positions, so clicks and
// tooltips in the body use it too. Columns hidden beneath the actions do not count.
int DataGrid::headerColumnAt(int x) const
{
    if (x >= actionsLeft())
        return -1;
    for (int i = 0; i < int(m_widths.size()); ++i) {
        const double l = columnLeft(i);
        if (x >= l && x < l + m_widths[std::size_t(i)])
            return i;
    }
    return -1;
}

int DataGrid::rowAt(int y) const
{
    if (y < bodyTop() || y >= bodyTop() + bodyHeight())
        return -1;
    // With the body starting at 28, a scroll of 30 and rows of 24, y 50 gives (50 - 28 + 30) / 24,
    // position 2. The range check above keeps the dividend from being negative.
    const int index = (y - bodyTop() + verticalScrollBar()->value()) / rowHeight();
    // The empty space below the last row belongs to no row.
    return index < int(m_order.size()) ? index : -1;
}

// ---------------------------------------------------------------- mouse

void DataGrid::tapRow(int index, int column, Qt::KeyboardModifiers modifiers)
{
    if (index < 0 || index >= int(m_order.size()))
        return;
    const int row = m_order[std::size_t(index)];
    if ((m_callbacks.interceptCellTap && m_callbacks.interceptCellTap(row, column, modifiers))
        || (m_callbacks.interceptTap && m_callbacks.interceptTap(row))) {
        // A consumed click must not count as the first half of a pair, or the next click on the
        // row would open it.
        m_taps.clear();
        return;
    }
    const bool second = m_taps.tap(index, m_clock());
    // The cursor moves before the row is opened, so onOpen runs with the clicked row as the
    // current one.
    if (index != m_cursor)
        setCursorTo(index, true);
    if (second && m_callbacks.onOpen)
        m_callbacks.onOpen(row);
}

// Header clicks are tried as columns button, resize strip, then sort; body clicks as selection
// mark, row action, then cell. The first match ends the handling, so checking a row or running its
// action does not move the cursor.
void DataGrid::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    const QPoint pos = event->position().toPoint();
    setFocus(Qt::MouseFocusReason);
    if (pos.y() < headerHeight()) {
        if (columnsButtonRect().contains(pos))
            return toggleColumnsMenu();
        // Checked before the sort, because the strip lies within the heading and grabbing it would
        // otherwise sort the column too.
        if (const int h = handleAt(pos.x()); h >= 0) {
            m_resizing = m_columns.at(m_visible.at(h)).key;
            m_resizeLastX = pos.x();
            viewport()->update();
            return;
        }
        if (const int c = headerColumnAt(pos.x()); c >= 0) {
            const GridColumn& col = m_columns.at(m_visible.at(c));
            if (col.sortable) {
                toggleGridSort(*m_layout, m_defaultSort, col.key);
                // The cursor is a display position, and in the new order it would point at an
                // unrelated row.
                m_cursor = -1;
                relayout();
                saveLayout();
            }
        }
        return;
    }
    const int index = rowAt(pos.y());
    if (index < 0)
        return;
    const int row = m_order[std::size_t(index)];
    const double x = pos.x();
    // The selection column scrolls sideways with the others, so its range moves with the offset.
    if (m_selected && x >= -xOffset() && x < kSelectionWidth - xOffset()) {
        // onCheck also receives the keyboard modifiers and takes precedence; onToggleSelect serves
        // owners that do not set it.
        if (m_callbacks.onCheck)
            m_callbacks.onCheck(row, event->modifiers());
        else if (m_callbacks.onToggleSelect)
            m_callbacks.onToggleSelect(row);
        return;
    }
    if (m_actionsWidth > 0 && m_callbacks.actions) {
        const double left = actionsLeft();
        if (x >= left && x < left + m_actionsWidth) {
            const auto actions = m_callbacks.actions(row);
            // Actions without a trigger, or blocked while the service is out of reach, do nothing.
            // The click still ends here, so missing an action does not select or open the row.
            if (const int i = actionIndexAt(actions, m_actionsWidth, x - left);
                i >= 0 && actions.at(i).trigger && !actionBlocked(actions.at(i)))
                actions.at(i).trigger();
            return;
        }
    }
    // The timer is armed in addition to the ordinary tap: a held press moves the cursor at once
    // and reports the long press later, unless a release or a move cancels it.
    if (m_callbacks.onLongPress) {
        m_longPressRow = row;
        m_pressPos = pos;
        m_longPress->start();
    }
    const int c = headerColumnAt(pos.x());
    // The interceptor gets the column's index among all columns, or -1 when the click lies beside
    // them.
    tapRow(index, c >= 0 ? m_visible.at(c) : -1, event->modifiers());
}

void DataGrid::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    // Small jitters are tolerated; a movement beyond the platform's drag distance means the press
    // is no longer a hold.
    if (m_longPressRow >= 0
        && (pos - m_pressPos).manhattanLength() > QGuiApplication::styleHints()->startDragDistance()) {
        m_longPress->stop();
        m_longPressRow = -1;
    }
    if (!m_resizing.isEmpty()) {
        for (const auto& col : m_columns) {
            if (col.key == m_resizing) {
                // The drag is applied in steps, each measured from the previous mouse position, so
                // the column is laid out again as it moves. Storing waits for endResize().
                resizeGridColumn(*m_layout, col, pos.x() - m_resizeLastX);
                break;
            }
        }
        m_resizeLastX = pos.x();
        relayout();
        return;
    }
    const bool onHandle = pos.y() < headerHeight() && handleAt(pos.x()) >= 0;
    viewport()->setCursor(onHandle ? Qt::SplitHCursor : Qt::ArrowCursor);
    const int hover = rowAt(pos.y());
    // Repaints only when the pointer reaches another row, not at each move within one.
    if (hover != m_hoverRow) {
        m_hoverRow = hover;
        viewport()->update();
    }
}

void DataGrid::mouseReleaseEvent(QMouseEvent* event)
{
    // A release before the delay has run out turns the press into a plain click.
    m_longPress->stop();
    m_longPressRow = -1;
    if (!m_resizing.isEmpty())
        return endResize();
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void DataGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (pos.y() < headerHeight()) {
        if (const int h = handleAt(pos.x()); h >= 0) {
            // The width is being reset, so no drag may stay open for the coming release to finish.
            m_resizing.clear();
            // Forgets the width the user gave the column, and relayout() then works it out again
            // from the column's own settings.
            resetGridColumnWidth(*m_layout, m_columns.at(m_visible.at(h)));
            relayout();
            saveLayout();
            return;
        }
    }
    // Qt turns the second of two quick presses into this event instead of a press. Away from a
    // resize handle it is just a click: a header's sort moves on a step, and rows pair clicks
    // themselves (with the grid's clock).
    mousePressEvent(event);
}

void DataGrid::leaveEvent(QEvent* event)
{
    m_hoverRow = -1;
    viewport()->update();
    QAbstractScrollArea::leaveEvent(event);
}

// Catches the viewport's Leave and ToolTip events, whose positions are in the same coordinates as
// the hit tests; the rest goes to the base class.
bool DataGrid::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Leave) {
        m_hoverRow = -1;
        if (!m_resizing.isEmpty())
            endResize(); // a drag that leaves the grid counts as ended
        viewport()->update();
    }
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QPoint pos = help->pos();
        QString tip;
        if (pos.y() < headerHeight()) {
            if (columnsButtonRect().contains(pos))
                tip = Strings::of(QStringLiteral("grid.columns"));
        } else if (const int index = rowAt(pos.y()); index >= 0 && m_rows) {
            const int row = m_order[std::size_t(index)];
            // `c` is a place among the visible columns, hence m_visible for the lookup in the rows
            // object.
            if (const int c = headerColumnAt(pos.x()); c >= 0) {
                tip = m_rows->tooltip(row, m_visible.at(c));
                // The row's icon is drawn in the first visible column, so its tooltip answers
                // there, and only when the cell has none of its own.
                if (tip.isEmpty() && c == 0) {
                    if (auto st = m_rows->style(row); st && !st->icon.isNull())
                        tip = st->iconTooltip;
                }
            } else if (m_actionsWidth > 0 && m_callbacks.actions) {
                const double left = actionsLeft();
                const auto actions = m_callbacks.actions(row);
                if (pos.x() >= left && pos.x() < left + m_actionsWidth) {
                    // A blocked action explains that it needs a connection in place of its usual
                    // tooltip.
                    if (const int i = actionIndexAt(actions, m_actionsWidth, pos.x() - left); i >= 0)
                        tip = actionBlocked(actions.at(i)) ? Strings::of(QStringLiteral("offline.requires_connection"))
                                                           : actions.at(i).tooltip;
                }
            }
        }
        // Hides a tooltip left from the previous position when the new one has nothing to say.
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport());
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// ---------------------------------------------------------------- painting

void DataGrid::paintEvent(QPaintEvent*)
{
    ensureSorted();
    const Palette& pal = Palette::current();
    QPainter p(viewport());
    const QRect all = viewport()->rect();
    p.fillRect(all, pal.background());
    p.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath frame;
    frame.addRoundedRect(QRectF(all).adjusted(0.5, 0.5, -0.5, -0.5), Radii::control, Radii::control);
    p.fillPath(frame, pal.surface());
    p.setRenderHint(QPainter::Antialiasing, false);
    // The rows are drawn without the frame's rounded clip: a path clip is replayed at every
    // restore of the painter, and the cells save and restore it many times each. What they
    // draw past the rounded corners is painted over once at the end.
    p.save();

    Fonts f;
    // Floored so that the pixel sizes below stay positive, as Qt requires: at 0.1 the body font
    // comes to 1 pixel.
    const double scale = std::max(0.1, Palette::current().scale * m_gridFontScale);
    f.size = int(std::lround(kBaseFontSize * scale));
    f.body = font();
    f.body.setPixelSize(f.size);
    f.bodyBold = f.body;
    f.bodyBold.setWeight(QFont::DemiBold);
    f.mono = TextStyles::mono(f.size);
    f.monoBold = f.mono;
    f.monoBold.setWeight(QFont::DemiBold);
    f.header = headerFont();
    f.empty = f.body;
    f.empty.setPixelSize(int(std::lround(kEmptyFontSize * scale)));

    const int n = int(m_order.size());
    const int rh = rowHeight();
    const int top = bodyTop();
    const int bh = bodyHeight();
    if (n == 0) {
        p.setFont(f.empty);
        p.setPen(pal.inkMuted());
        const QString text = m_emptyText.isEmpty() ? Strings::of(QStringLiteral("grid.empty")) : m_emptyText;
        p.drawText(
            QRect(0, top, all.width(), bh).adjusted(kEmptyPadding, kEmptyPadding, -kEmptyPadding, -kEmptyPadding),
            Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
    } else {
        p.save();
        // Rows at both ends of the view are usually cut, and without this clip they would draw
        // into the header and the totals.
        p.setClipRect(QRect(0, top, all.width(), bh), Qt::IntersectClip);
        const int offset = verticalScrollBar()->value();
        const int first = offset / rh;
        // Only rows that touch the view are painted. With rows of 24, a scroll of 30 and a body of
        // 240, these are positions 1 to 11, the first starting 6 pixels above the body.
        const int last = std::min(n - 1, (offset + bh) / rh);
        for (int i = first; i <= last; ++i)
            paintRow(p, f, i, top + i * rh - offset);
        p.restore();
    }
    paintHeader(p, f);
    if (totalsShown())
        paintTotals(p, f, top + bh);
    // Drops the fonts, pens and clips set since the save, so that the corners and the border are
    // drawn over the whole viewport.
    p.restore();
    QPainterPath outside;
    outside.addRect(QRectF(all));
    // Covers what the square rows, header and totals drew beyond the rounded frame; the border
    // then goes over the seam.
    p.fillPath(outside.subtracted(frame), pal.background());
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(pal.border(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(frame);
}

// Draws a small table symbol with two dividers. When a column is hidden it turns to the accent
// colour and gains a dot, so the user can tell that the grid is not showing everything.
void DataGrid::paintColumnsButton(QPainter& p, const QRect& r)
{
    const Palette& pal = Palette::current();
    const bool anyHidden = m_visible.size() < m_columns.size();
    const QColor c = anyHidden ? pal.accent() : pal.inkMuted();
    const QRect icon(r.center().x() - kIconSize / 2 + 1, r.center().y() - kIconSize / 2 + 1, kIconSize - 2,
                     kIconSize - 2);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(c, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(icon).adjusted(0.5, 1.5, -0.5, -1.5), 2, 2);
    const double third = icon.width() / 3.0;
    p.drawLine(QPointF(icon.left() + third, icon.top() + 2), QPointF(icon.left() + third, icon.bottom() - 1));
    p.drawLine(QPointF(icon.left() + 2 * third, icon.top() + 2), QPointF(icon.left() + 2 * third, icon.bottom() - 1));
    if (anyHidden) {
        p.setPen(Qt::NoPen);
        p.setBrush(pal.accent());
        p.drawEllipse(QRect(r.right() - kDotInset - kDotSize + 1, r.top() + kDotInset, kDotSize, kDotSize));
    }
    p.restore();
}

// One pixel smaller than the body font, so 11 at scale 1. relayout() measures with it,
// headingText() shortens with it and paintHeader() draws with it; a font changed in one of them
// alone would cut headings that should fit.
QFont DataGrid::headerFont() const
{
    const double scale = std::max(0.1, Palette::current().scale * m_gridFontScale);
    QFont header = font();
    header.setPixelSize(std::max(1, int(std::lround(kBaseFontSize * scale - 1))));
    header.setWeight(QFont::DemiBold);
    return header;
}

void DataGrid::paintHeader(QPainter& p, const Fonts& f)
{
    const Palette& pal = Palette::current();
    const int hh = headerHeight();
    const int w = viewport()->width();
    p.fillRect(QRect(0, 0, w, hh), pal.surfaceAlt());
    const auto sort = effectiveGridSort(*m_layout, m_defaultSort);
    // Set before the save() below, so the font is still in force for the actions heading, which is
    // drawn after the matching restore().
    p.setFont(f.header);
    const QFontMetrics fm(f.header);
    // Columns scrolled under the actions standing at the right edge are hidden by them.
    p.save();
    if (actionsOverColumns())
        p.setClipRect(QRect(0, 0, int(std::lround(actionsLeft())), hh), Qt::IntersectClip);
    for (int i = 0; i < int(m_widths.size()); ++i) {
        const GridColumn& col = m_columns.at(m_visible.at(i));
        const QRect cell = headerCellRect(i);
        if (cell.right() < 0 || cell.left() > w)
            continue;
        const bool sorted = sort && sort->column == col.key;
        const QString arrow =
            sorted ? (sort->ascending ? QStringLiteral("\u2191") : QStringLiteral("\u2193")) : QString();
        // Includes the gap of 2 between label and arrow, so that alignment treats the two as one
        // block.
        const int arrowW = sorted ? fm.horizontalAdvance(arrow) + 2 : 0;
        QRect text = cell.adjusted(kCellPadding, 0, -kCellPadding, 0);
        const QString label = headingText(i);
        const int labelW = fm.horizontalAdvance(label);
        int x = text.left();
        const GridAlign a = col.effectiveAlign();
        // QRect::right() is the last pixel inside, hence the + 1. In a cell from 0 to 100 with a
        // label of 30 and an arrow block of 10, the label starts at 94 - 40 = 54.
        if (a == GridAlign::right)
            x = text.right() + 1 - labelW - arrowW;
        else if (a == GridAlign::center)
            x = text.left() + (text.width() - labelW - arrowW) / 2;
        p.setPen(sorted ? pal.accent() : pal.ink());
        p.drawText(QRect(x, cell.top(), labelW, cell.height()), Qt::AlignLeft | Qt::AlignVCenter, label);
        if (sorted) {
            p.setPen(pal.accent());
            p.drawText(QRect(x + labelW + 2, cell.top(), arrowW, cell.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       arrow);
        }
        // Right border, doubling as the resize handle's line.
        p.setPen(col.key == m_resizing ? pal.accent() : pal.border());
        p.drawLine(cell.right(), cell.top(), cell.right(), cell.bottom());
    }
    p.restore();
    // Outside the clip above, a line marks where the actions begin to cover the columns.
    if (actionsOverColumns()) {
        p.setPen(pal.borderStrong());
        const int edge = int(std::lround(actionsLeft()));
        p.drawLine(edge, 0, edge, hh - 1);
    }
    if (m_selected) {
        p.setPen(pal.border());
        p.drawLine(kSelectionWidth - 1 - xOffset(), 0, kSelectionWidth - 1 - xOffset(), hh - 1);
    }
    if (m_actionsWidth > 0) {
        const QRect r(int(std::lround(actionsLeft())), 0, int(std::lround(m_actionsWidth)), hh);
        p.setPen(pal.inkMuted());
        p.drawText(r, Qt::AlignCenter,
                   fm.elidedText(Strings::of(QStringLiteral("grid.col.actions")), Qt::ElideRight, r.width()));
    }
    paintColumnsButton(p, columnsButtonRect());
    p.setPen(pal.borderStrong());
    p.drawLine(0, hh - 1, w, hh - 1);
}

// Draws one row at height y, whatever the display position. The columns are clipped where the
// actions cover them; the actions follow once that clip is lifted.
void DataGrid::paintRow(QPainter& p, const Fonts& f, int displayIndex, int y)
{
    const Palette& pal = Palette::current();
    const int row = m_order[std::size_t(displayIndex)];
    const int rh = rowHeight();
    const int w = viewport()->width();
    const QRect full(0, y, w, rh);
    const auto style = m_rows->style(row);

    QColor bg;
    // Striped by display position, not by row number, so the stripes still alternate after a sort.
    if (displayIndex % 2 == 1)
        bg = withAlpha(pal.ink(), 0.03);
    // Each later state replaces the colour before it: stripe, the row's own background, selection,
    // cursor. Only the hover is laid over the result.
    if (style && style->background)
        bg = *style->background;
    const bool selected = m_selected && m_selected->contains(m_rows->key(row));
    if (selected)
        bg = withAlpha(pal.accent(), 0.10);
    if (displayIndex == m_cursor)
        bg = withAlpha(pal.accent(), 0.16);
    if (bg.isValid())
        p.fillRect(full, bg);
    if (displayIndex == m_hoverRow)
        p.fillRect(full, withAlpha(pal.accent(), 0.05));

    if (m_selected) {
        const int size = f.size + 3;
        // Centred in the selection column and in the row, and shifted by the horizontal scroll
        // like the column itself.
        const QRect mark(kSelectionWidth / 2 - size / 2 - xOffset(), y + (rh - size) / 2, size, size);
        p.save();
        p.setRenderHint(QPainter::Antialiasing, true);
        if (selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(pal.accent());
            p.drawEllipse(mark);
            p.setPen(QPen(pal.onAccent(), 1.6));
            const QPointF c = QRectF(mark).center();
            const double s = size / 4.0;
            p.drawPolyline(
                QPolygonF(QList<QPointF>{c + QPointF(-s, 0), c + QPointF(-s / 3, s * 0.7), c + QPointF(s, -s * 0.6)}));
        } else {
            p.setPen(QPen(pal.inkMuted(), 1.4));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(mark).adjusted(1, 1, -1, -1));
        }
        p.restore();
        p.setPen(pal.border());
        p.drawLine(kSelectionWidth - 1 - xOffset(), y, kSelectionWidth - 1 - xOffset(), y + rh - 1);
    }

    p.save();
    if (actionsOverColumns())
        p.setClipRect(QRect(0, y, int(std::lround(actionsLeft())), rh), Qt::IntersectClip);
    const QString language = AppLocale::instance().code.value();
    for (int i = 0; i < int(m_widths.size()); ++i) {
        // The header's cell moved down to the row and given the row's height, so the column edges
        // match the header to the pixel.
        const QRect cell = headerCellRect(i).translated(0, y).adjusted(0, 0, 0, rh - headerHeight());
        if (cell.right() < 0 || cell.left() > w)
            continue;
        const int c = m_visible.at(i);
        const GridColumn& col = m_columns.at(c);
        // The additional pixel on the right keeps the text clear of the column line.
        QRect content = cell.adjusted(kCellPadding, 0, -kCellPadding - 1, 0);
        // The icon belongs to the row, not to a column: it stands in whichever column is first at
        // the moment and pushes that cell's content to the right.
        if (i == 0 && style && !style->icon.isNull()) {
            const int iconSize = int(std::lround(kBaseFontSize * Palette::current().scale * m_gridFontScale)) + 1;
            style->icon.paint(&p, QRect(content.left(), y + (rh - iconSize) / 2, iconSize, iconSize));
            content.setLeft(content.left() + iconSize + 4);
        }
        p.save();
        // Leaves out the last pixel column, where the dividing line is drawn after the cell.
        p.setClipRect(cell.adjusted(0, 0, -1, 0), Qt::IntersectClip);
        const bool mono = col.kind == GridColumnKind::amount || col.kind == GridColumnKind::number;
        QFont font = mono ? f.mono : f.body;
        QColor pen = pal.ink();
        if (style) {
            // An explicit colour wins over the muted look. Weight and strike-out apply on top of
            // either.
            if (style->foreground)
                pen = *style->foreground;
            else if (style->muted)
                pen = pal.inkMuted();
            if (style->bold)
                font.setWeight(QFont::DemiBold);
            font.setStrikeOut(style->strike);
        }
        p.setFont(font);
        p.setPen(pen);
        // The rows object may draw the cell itself, with the font and pen already set and the clip
        // in place; the text is drawn only when it declines.
        if (!m_rows->paintCell(&p, content, row, c)) {
            const GridValue value = m_rows->value(row, c);
            const auto custom = m_rows->text(row, c);
            // A text supplied by the rows object replaces the formatted value, but the sign below
            // is still judged by the value itself.
            const QString text = custom ? *custom : formatGridValue(value, col.kind, language);
            // A negative amount turns to the error colour even when the row's style names a
            // foreground of its own.
            if (col.kind == GridColumnKind::amount && isNegative(value))
                p.setPen(pal.error());
            const QFontMetrics fm(font);
            p.drawText(content, qtAlign(col.effectiveAlign()), fm.elidedText(text, Qt::ElideRight, content.width()));
        }
        p.restore();
        p.setPen(pal.border());
        p.drawLine(cell.right(), y, cell.right(), y + rh - 1);
    }

    p.restore();
    if (actionsOverColumns()) {
        p.setPen(pal.borderStrong());
        const int edge = int(std::lround(actionsLeft()));
        p.drawLine(edge, y, edge, y + rh - 1);
    }

    if (m_actionsWidth > 0 && m_callbacks.actions) {
        // Asked for at each paint of the row, and again for clicks and tooltips, so the callback
        // should be quick and give the same list for the same row.
        const auto actions = m_callbacks.actions(row);
        if (!actions.isEmpty()) {
            const double left = actionsLeft();
            const auto slots = gridActionSlots(actions, m_actionsWidth);
            p.setFont(f.body);
            for (int i = 0; i < actions.size(); ++i) {
                const QRect r(int(std::lround(left + slots.at(i).first)), y, int(slots.at(i).second), rh);
                const GridRowAction& a = actions.at(i);
                p.save();
                // The opacity lasts until the restore() at the end of this action, so a blocked
                // action does not dim its neighbours.
                if (actionBlocked(a))
                    p.setOpacity(RequiresConnection::kBlockedOpacity);
                if (!a.icon.isNull()) {
                    // In a row 24 high and a slot 14 wide, the icon shrinks from 16 to 12.
                    const int icon = std::min(kIconSize, std::min(rh - 6, r.width() - 2)); // scaled down to fit
                    a.icon.paint(&p, QRect(r.center().x() - icon / 2, r.center().y() - icon / 2, icon, icon));
                } else if (a.button) {
                    paintActionButton(p, r, a, f.body);
                } else {
                    p.setPen(pal.accent());
                    p.drawText(r, Qt::AlignCenter, QFontMetrics(f.body).elidedText(a.text, Qt::ElideRight, r.width()));
                }
                p.restore();
            }
        }
    }
    p.setPen(pal.border());
    p.drawLine(0, y + rh - 1, w, y + rh - 1);
}

// The sum over all rows of one column, kept until the rows object or the columns change. `column`
// is an index into all the columns.
Decimal DataGrid::columnTotal(int column)
{
    // Summed once per rows object, not on every paint.
    if (m_totalsFrom != m_rows.get()) {
        m_totals.clear();
        m_totalsFrom = m_rows.get();
    }
    // A stored sum of zero is a valid answer, so the lookup tests for presence and not for the
    // value.
    if (auto it = m_totals.constFind(column); it != m_totals.cend())
        return it.value();
    Decimal sum;
    const int n = m_rows ? m_rows->count() : 0;
    for (int row = 0; row < n; ++row) {
        const GridValue v = m_rows->value(row, column);
        if (const auto* d = std::get_if<Decimal>(&v))
            sum += *d; // values that are not numbers are skipped
    }
    m_totals.insert(column, sum);
    return sum;
}

void DataGrid::paintTotals(QPainter& p, const Fonts& f, int y)
{
    const Palette& pal = Palette::current();
    const int h = totalsHeight();
    const int w = viewport()->width();
    p.fillRect(QRect(0, y, w, h), pal.surfaceAlt());
    p.setPen(pal.borderStrong());
    p.drawLine(0, y, w, y);
    const QString language = AppLocale::instance().code.value();
    // A negative answer means that there is no column for the label; it is then left out.
    const int labelAt = gridTotalsLabelColumn(m_columns, m_visible);
    // The label runs on over the columns without a total that follow its own, so that a
    // narrow first column (an icon column) does not cut it short.
    int labelEnd = labelAt;
    // With the columns icon, name, date and amount, where amount has a total and the label starts
    // at the icon, the label runs to the date.
    while (labelAt >= 0 && labelEnd + 1 < int(m_widths.size()) && !m_columns.at(m_visible.at(labelEnd + 1)).total)
        ++labelEnd;
    p.save();
    if (actionsOverColumns())
        p.setClipRect(QRect(0, y, int(std::lround(actionsLeft())), h), Qt::IntersectClip);
    for (int i = 0; i < int(m_widths.size()); ++i) {
        const int c = m_visible.at(i);
        const GridColumn& col = m_columns.at(c);
        const QRect cell = headerCellRect(i).translated(0, y).adjusted(0, 0, 0, h - headerHeight());
        const QRect content = cell.adjusted(kCellPadding, 1, -kCellPadding - 1, 0);
        if (col.total) {
            // Given totals are looked up by column key, the computed ones by index.
            const Decimal sum = m_givenTotals ? m_givenTotals->byKey.value(col.key) : columnTotal(c);
            p.setFont(f.monoBold);
            p.setPen(sum.sign() < 0 ? pal.error() : pal.ink());
            // An explicit alignment decides; without one, amounts and numbers go to the right,
            // beneath their values.
            const bool right = col.align ? *col.align == GridAlign::right
                                         : (col.kind == GridColumnKind::amount || col.kind == GridColumnKind::number);
            p.drawText(content, (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                       formatGridValue(sum, col.kind, language));
        }
        // Lines that fall within the label's span are left out, so they do not cut through its
        // text. Without a label column both ends are negative and all the lines are drawn.
        if (i < labelAt || i >= labelEnd) {
            p.setPen(pal.border());
            p.drawLine(cell.right(), y + 1, cell.right(), y + h - 1);
        }
    }
    if (labelAt >= 0) {
        const QRect first = headerCellRect(labelAt).translated(0, y).adjusted(0, 0, 0, h - headerHeight());
        // Only the right edge of this cell is used below, so its height is not adjusted.
        const QRect last = headerCellRect(labelEnd).translated(0, y);
        const QRect content = QRect(QPoint(first.left(), first.top()), QPoint(last.right(), first.bottom()))
                                  .adjusted(kCellPadding, 1, -kCellPadding - 1, 0);
        // Given totals bring their own label; otherwise it joins the word for the total with the
        // number of rows displayed.
        const QString label =
            m_givenTotals
                ? m_givenTotals->label
                : Strings::of(QStringLiteral("grid.total")) + QStringLiteral(" \u00B7 ")
                      + Strings::of(QStringLiteral("grid.rows"), {{QStringLiteral("n"), QString::number(m_order.size())}});
        p.setFont(f.bodyBold);
        p.setPen(pal.ink());
        p.drawText(content, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(f.bodyBold).elidedText(label, Qt::ElideRight, content.width()));
    }
    p.restore();
}

} // namespace kv
