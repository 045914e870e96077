#pragma once
// The data grid's rules that need no widget: column definitions, values and their text, the
// comparator and the sort, the stored layout, widths, visibility, the sort cycle and the pairing
// of two clicks into an "open". The grid widget only paints what these answer, so the rules are
// tested as plain functions.
#include <QDate>
#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include "models/json_read.h"
#include "util/appearance.h"
#include "util/decimal.h"

namespace kv {

enum class GridColumnKind { text, number, amount, date, boolean, status };
enum class GridAlign { left, center, right };

// One cell value: nothing, a number (amounts included, exact), a calendar date, a flag or a text.
using GridValue = std::variant<std::monostate, Decimal, QDate, bool, QString>;

// The part of a column definition the rules read; the widget adds nothing per column.
struct GridColumn {
    QString key;   // stable: key of stored widths, visibility and the sort
    QString label; // header text; the columns menu shows the key when empty
    GridColumnKind kind = GridColumnKind::text;
    double width = 120; // default width in logical pixels
    double minWidth = 44;
    bool total = false; // summed in the totals row
    bool sortable = true;
    bool hidden = false; // hidden until the user shows it
    std::optional<GridAlign> align;

    // A column headed by the catalogue text of `labelKey` (no header for an empty key).
    static GridColumn titled(const QString& key, const QString& labelKey, GridColumnKind kind, double width);

    GridAlign effectiveAlign() const;
    // Amount and number columns keep their widths when spare width is handed out.
    bool isFlexible() const;
};

struct GridSort {
    QString column;
    bool ascending = true;

    bool operator==(const GridSort&) const = default;
    Json toJson() const;
};

// What a grid remembers per grid id. Shared by every grid that shows the same id.
struct GridLayout {
    QMap<QString, double> widths; // only columns the user resized
    QMap<QString, bool> visible;  // only columns whose visibility differs from their default
    std::optional<GridSort> sort;
    bool sortChosen = false; // true once the user chose (possibly "no sort")

    Json toJson() const;
    // Throws kv::RecordReadError when a width is not a number or the sort column not a text.
    static GridLayout fromJson(const Json& object);
    bool operator==(const GridLayout&) const = default;
};

// ---- values and their text ----

// The text of a value in a column of `kind`, in the interface language `language`
// (fr, nl, en, de): empty for nothing, the language's date pattern, "✓" for true, the amount
// format (two decimals, grouped) for amount columns, whole numbers without decimals.
QString formatGridValue(const GridValue& value, GridColumnKind kind, const QString& language);
QString formatGridAmount(const Decimal& amount, const QString& language);
QString gridDatePattern(const QString& language);

// <0, 0, >0. Missing values sort after present ones; numbers, dates and flags by their own
// order; anything else (mixed kinds too) by the lower-cased text forms.
int compareGridValues(const GridValue& a, const GridValue& b);

// The rows (0..count-1) in displayed order. No sort, or a sort on a key no column has: the
// given order. Equal values keep their given order in both directions.
std::vector<int> sortGridRows(int count, const QList<GridColumn>& columns, const std::optional<GridSort>& sort,
                              const std::function<GridValue(int row, int column)>& valueOf);

// ---- sort cycle ----

std::optional<GridSort> effectiveGridSort(const GridLayout& layout, const std::optional<GridSort>& defaultSort);
// A header click on `key`: ascending, then descending, then back to the grid's default sort.
void toggleGridSort(GridLayout& layout, const std::optional<GridSort>& defaultSort, const QString& key);

// ---- visibility ----

bool isGridColumnVisible(const GridColumn& column, const GridLayout& layout);
// Indexes of the visible columns in order; all of them when the layout hides every column.
QList<int> visibleGridColumns(const QList<GridColumn>& columns, const GridLayout& layout);
void setGridColumnVisible(GridLayout& layout, const GridColumn& column, bool visible);
// Width and visibility go back to the defaults; the sort stays.
void resetGridColumns(GridLayout& layout);

// ---- widths ----

struct GridFixedParts {
    bool selection = false;  // a leading selection column of 32
    double actionsWidth = 0; // a trailing actions column when above 0
    double total() const { return (selection ? 32.0 : 0.0) + actionsWidth + 30.0; }
};

double effectiveGridWidth(const GridColumn& column, const GridLayout& layout);
// Display widths of `visible` (indexes into `columns`), in the same order.
// Widths that give up `excess` between them, each in proportion to what it can give above its
// minimum and never below it; unchanged when nothing is in excess or nothing can give.
std::vector<double> shrinkWidths(const std::vector<double>& widths, const std::vector<double>& minimums, double excess);
std::vector<double> displayGridWidths(const QList<GridColumn>& columns, const QList<int>& visible,
                                      const GridLayout& layout, double available, const GridFixedParts& fixed);
double gridContentWidth(const std::vector<double>& widths, const GridFixedParts& fixed);
// A drag step on a resize handle: the stored width becomes max(min, current + dx).
void resizeGridColumn(GridLayout& layout, const GridColumn& column, double dx);
void resetGridColumnWidth(GridLayout& layout, const GridColumn& column);

// ---- rows ----

int gridRowHeight(GridDensity density, double paletteScale, double gridFontScale);
// Index (into `visible`) of the column that carries the totals label: the first visible
// column without a total; -1 when every visible column has one (then no label is shown).
int gridTotalsLabelColumn(const QList<GridColumn>& columns, const QList<int>& visible);

// Pairs two clicks on the same row into an "open": the second must come strictly less than
// 350 ms after the first. A pair is consumed, so a third quick click starts a new one.
class GridTapPairing {
public:
    static constexpr std::int64_t kPairMs = 350;
    // Records the click and answers whether it completes a pair.
    bool tap(int index, std::int64_t nowMs);
    // A click the view took for itself never pairs with the next one.
    void clear() { m_lastTime.reset(); }

private:
    int m_lastIndex = -1;
    std::optional<std::int64_t> m_lastTime;
};

} // namespace kv
