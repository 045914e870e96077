/*
 * Computes what a data grid shows from column definitions, cell values and a GridLayout: formatted
 * text, row order, visible columns and widths in pixels. The layout holds the user's deviations
 * from the column defaults, and the effective... functions merge the two. The display path runs
 * from visibleGridColumns, whose indexes feed displayGridWidths, to gridContentWidth, which adds
 * the fixed parts. Functions taking a non-const GridLayout change it in place and write nothing to
 * storage, so saving is left to the caller.
 */
#include "kit/grid/grid_model.h"

#include <algorithm>
#include <cmath>

#include "l10n/strings.h"

namespace kv {

namespace {

// The language-neutral text used to compare values of different kinds; the displayed text comes
// from formatGridValue.
QString textForm(const GridValue& v)
{
    if (const auto* d = std::get_if<Decimal>(&v))
        return d->toString(-1);
    if (const auto* date = std::get_if<QDate>(&v))
        return date->toString(Qt::ISODate);
    if (const auto* b = std::get_if<bool>(&v))
        return *b ? QStringLiteral("true") : QStringLiteral("false");
    if (const auto* s = std::get_if<QString>(&v))
        return *s;
    return {};
}

template <typename T>
int threeWay(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Same order as compareGridValues, with texts already lower-cased once per row (the sort of a
// large list would otherwise lower-case twice per comparison).
int compareNormalised(const GridValue& a, const GridValue& b)
{
    const bool aMissing = std::holds_alternative<std::monostate>(a);
    const bool bMissing = std::holds_alternative<std::monostate>(b);
    // Two missing values are equal, and a missing one counts as larger than a present one.
    // sortGridRows flips the sign for a descending sort, so missing values come first there.
    if (aMissing || bMissing)
        return aMissing == bMissing ? 0 : (aMissing ? 1 : -1);
    if (a.index() == b.index()) {
        if (const auto* x = std::get_if<Decimal>(&a))
            return threeWay(*x, std::get<Decimal>(b));
        if (const auto* x = std::get_if<QDate>(&a))
            return threeWay(*x, std::get<QDate>(b));
        if (const auto* x = std::get_if<bool>(&a))
            return threeWay(int(*x), int(std::get<bool>(b)));
        return std::get<QString>(a).compare(std::get<QString>(b));
    }
    return textForm(a).toLower().compare(textForm(b).toLower());
}

// Expects bare digits, without sign or decimals. A separator goes before a digit when the number
// of digits left is a multiple of three: "1234567" gets one with 6 left and one with 3 left,
// giving 1.234.567. The i > 0 test keeps "123" from starting with a separator.
QString groupDigits(const QString& digits, const QString& separator)
{
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += separator;
        out += digits.at(i);
    }
    return out;
}

} // namespace

GridColumn GridColumn::titled(const QString& key, const QString& labelKey, GridColumnKind kind, double width)
{
    GridColumn c;
    c.key = key;
    c.label = labelKey.isEmpty() ? QString() : Strings::of(labelKey);
    c.kind = kind;
    c.width = width;
    return c;
}

GridAlign GridColumn::effectiveAlign() const
{
    if (align)
        return *align;
    switch (kind) {
    case GridColumnKind::amount:
    case GridColumnKind::number:
        return GridAlign::right;
    case GridColumnKind::boolean:
        return GridAlign::center;
    default:
        return GridAlign::left;
    }
}

bool GridColumn::isFlexible() const { return kind == GridColumnKind::text || kind == GridColumnKind::status; }

// The short keys "c" and "a" are read back by GridLayout::fromJson, so both sides must change
// together or stored sorts are lost.
Json GridSort::toJson() const
{
    Json j = Json::object();
    j["c"] = column.toStdString();
    j["a"] = ascending;
    return j;
}

Json GridLayout::toJson() const
{
    Json j = Json::object();
    // Empty maps are left out, so an untouched layout is stored as {}.
    if (!widths.isEmpty()) {
        Json w = Json::object();
        for (auto it = widths.cbegin(); it != widths.cend(); ++it)
            w[it.key().toStdString()] = double(it.value());
        j["w"] = std::move(w);
    }
    // Three states are kept apart: no "s" means the grid's default sort applies, null means "no
    // sort" was chosen, and an object holds the chosen sort.
    if (sortChosen)
        j["s"] = sort ? sort->toJson() : Json(nullptr);
    if (!visible.isEmpty()) {
        Json v = Json::object();
        for (auto it = visible.cbegin(); it != visible.cend(); ++it)
            v[it.key().toStdString()] = it.value();
        j["v"] = std::move(v);
    }
    return j;
}

GridLayout GridLayout::fromJson(const Json& object)
{
    GridLayout layout;
    // The throws in this function abandon the whole layout; GridLayoutStore::decode catches them
    // and answers an empty one.
    if (!object.is_object())
        throw RecordReadError("grid layout: not an object");
    if (auto it = object.find("w"); it != object.end() && it->is_object()) {
        for (auto w = it->begin(); w != it->end(); ++w) {
            if (!w.value().is_number())
                throw RecordReadError("grid layout: width is not a number");
            layout.widths.insert(QString::fromStdString(w.key()), w.value().get<double>());
        }
    }
    if (auto it = object.find("s"); it != object.end()) {
        // The presence of "s" is enough to count as a choice, so null reads back as a chosen "no
        // sort".
        layout.sortChosen = true;
        if (it->is_object()) {
            auto c = it->find("c");
            if (c == it->end() || !c->is_string())
                throw RecordReadError("grid layout: sort column is not a text");
            auto a = it->find("a");
            // Only an explicit false means descending; a missing or non-boolean "a" reads as
            // ascending.
            const bool descending = a != it->end() && a->is_boolean() && !a->get<bool>();
            layout.sort = GridSort{QString::fromStdString(c->get<std::string>()), !descending};
        }
    }
    if (auto it = object.find("v"); it != object.end() && it->is_object()) {
        for (auto v = it->begin(); v != it->end(); ++v) {
            // A visibility entry that is not a boolean is skipped, unlike a bad width, which
            // rejects the whole layout.
            if (v.value().is_boolean())
                layout.visible.insert(QString::fromStdString(v.key()), v.value().get<bool>());
        }
    }
    return layout;
}

QString gridDatePattern(const QString& language)
{
    if (language == QLatin1String("de"))
        return QStringLiteral("dd.MM.yyyy");
    if (language == QLatin1String("nl"))
        return QStringLiteral("dd-MM-yyyy");
    return QStringLiteral("dd/MM/yyyy");
}

QString formatGridAmount(const Decimal& amount, const QString& language)
{
    // Two decimals, grouped as the language writes numbers, no currency sign.
    const QString plain = amount.abs().toString(2);
    // The sign was dropped by abs() and is put back at the end, so groupDigits sees digits alone.
    // In German, -1234.5 becomes "1234.50", is split into 1234 and 50, and ends as -1.234,50.
    const qsizetype dot = plain.indexOf(u'.');
    const QString whole = dot < 0 ? plain : plain.left(dot);
    const QString cents = dot < 0 ? QStringLiteral("00") : plain.mid(dot + 1);
    QString group = QStringLiteral(".");
    QString decimal = QStringLiteral(",");
    if (language == QLatin1String("en")) {
        group = QStringLiteral(",");
        decimal = QStringLiteral(".");
    } else if (language == QLatin1String("fr")) {
        group = QString(QChar(0x202F)); // narrow no-break space
    }
    // The sign is taken from the rounded amount, so -0.004 prints as a plain zero instead of a
    // negative one.
    const bool negative = amount.rounded(2).sign() < 0;
    return (negative ? QStringLiteral("-") : QString()) + groupDigits(whole, group) + decimal + cents;
}

QString formatGridValue(const GridValue& value, GridColumnKind kind, const QString& language)
{
    if (std::holds_alternative<std::monostate>(value))
        return {};
    // The value's own type decides first; the column kind matters only for numbers. A date in a
    // text column still gets the language's pattern.
    if (const auto* date = std::get_if<QDate>(&value))
        return date->toString(gridDatePattern(language));
    // False gives an empty text, the same as a missing value.
    if (const auto* b = std::get_if<bool>(&value))
        return *b ? QStringLiteral("\u2713") : QString();
    if (const auto* d = std::get_if<Decimal>(&value)) {
        if (kind == GridColumnKind::amount)
            return formatGridAmount(*d, language);
        return d->toString(-1); // whole numbers print without decimals
    }
    return std::get<QString>(value);
}

int compareGridValues(const GridValue& a, const GridValue& b)
{
    // compareNormalised expects lower-cased texts, so a pair of texts is lowered here first.
    if (const auto* x = std::get_if<QString>(&a); x && std::holds_alternative<QString>(b))
        return x->toLower().compare(std::get<QString>(b).toLower());
    return compareNormalised(a, b);
}

std::vector<int> sortGridRows(int count, const QList<GridColumn>& columns, const std::optional<GridSort>& sort,
                              const std::function<GridValue(int row, int column)>& valueOf)
{
    // A negative count gives an empty order, and the loops over count do not run.
    std::vector<int> order(std::size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        order[std::size_t(i)] = i;
    if (!sort)
        return order;
    int column = -1;
    for (int c = 0; c < columns.size(); ++c) {
        if (columns.at(c).key == sort->column) {
            column = c;
            break;
        }
    }
    if (column < 0)
        return order;
    // Each row's value is fetched once before sorting, so valueOf is called count times and not
    // once per comparison.
    std::vector<GridValue> values(order.size());
    for (int i = 0; i < count; ++i) {
        GridValue v = valueOf(i, column);
        if (auto* s = std::get_if<QString>(&v))
            *s = s->toLower();
        values[std::size_t(i)] = std::move(v);
    }
    const int direction = sort->ascending ? 1 : -1;
    // Stable: equal values keep the view's order whichever the direction.
    std::stable_sort(order.begin(), order.end(), [&](int l, int r) {
        // Equal values give 0 in either direction, so neither row goes before the other. Values 5,
        // 3, 5 sorted descending give rows 0, 2, 1; reversing an ascending result would give 2, 0,
        // 1 and swap the ties.
        return direction * compareNormalised(values[std::size_t(l)], values[std::size_t(r)]) < 0;
    });
    return order;
}

std::optional<GridSort> effectiveGridSort(const GridLayout& layout, const std::optional<GridSort>& defaultSort)
{
    // A chosen but empty sort wins over the default and leaves the rows unsorted.
    return layout.sortChosen ? layout.sort : defaultSort;
}

void toggleGridSort(GridLayout& layout, const std::optional<GridSort>& defaultSort, const QString& key)
{
    // The cycle starts from the sort in effect, default included. With a default of ascending on
    // this key, the first click already gives descending, and the next returns to the default.
    // Without a default, three clicks give ascending, descending and no sort.
    const auto current = effectiveGridSort(layout, defaultSort);
    std::optional<GridSort> next;
    if (!current || current->column != key)
        next = GridSort{key, true};
    else if (current->ascending)
        next = GridSort{key, false};
    else if (defaultSort == current)
        // Going back to a default that is this very descending sort would leave the click
        // without effect forever (a grid sorted newest first by default): ascend instead.
        next = GridSort{key, true};
    layout.sort = next;
    // An empty next also clears the flag, so the default applies again and toJson leaves "s" out.
    layout.sortChosen = next.has_value();
}

bool isGridColumnVisible(const GridColumn& column, const GridLayout& layout)
{
    const auto it = layout.visible.constFind(column.key);
    return it != layout.visible.cend() ? it.value() : !column.hidden;
}

QList<int> visibleGridColumns(const QList<GridColumn>& columns, const GridLayout& layout)
{
    QList<int> out;
    for (int i = 0; i < columns.size(); ++i) {
        if (isGridColumnVisible(columns.at(i), layout))
            out.append(i);
    }
    // A grid with columns never ends up with none to show, even if all of them are hidden by
    // default.
    if (out.isEmpty()) {
        for (int i = 0; i < columns.size(); ++i)
            out.append(i);
    }
    return out;
}

void setGridColumnVisible(GridLayout& layout, const GridColumn& column, bool visible)
{
    // Going back to the default removes the entry instead of storing it, so the map holds real
    // deviations and the column follows its definition again.
    if (visible == !column.hidden)
        layout.visible.remove(column.key);
    else
        layout.visible.insert(column.key, visible);
}

void resetGridColumns(GridLayout& layout)
{
    layout.visible.clear();
    layout.widths.clear();
}

double effectiveGridWidth(const GridColumn& column, const GridLayout& layout)
{
    // The minimum is applied on reading as well: a stored width of 20 with a minimum of 44 gives
    // 44, while the stored value stays as it is.
    return std::max(column.minWidth, layout.widths.value(column.key, column.width));
}

// The minimums must match the widths one for one. For widths 200 and 100, minimums of 50 each and
// an excess of 100, the room is 150 + 50 = 200, so the columns give up 75 and 25 and end at 125
// and 75.
std::vector<double> shrinkWidths(const std::vector<double>& widths, const std::vector<double>& minimums, double excess)
{
    double room = 0;
    for (std::size_t i = 0; i < widths.size(); ++i)
        room += std::max(0.0, widths[i] - minimums[i]);
    if (excess <= 0 || room <= 0)
        return widths;
    // Capped at the room: with an excess of 300 in that example, both columns stop at 50 and the
    // remaining 100 stays as overflow.
    const double take = std::min(excess, room);
    std::vector<double> out = widths;
    for (std::size_t i = 0; i < widths.size(); ++i)
        out[i] -= take * std::max(0.0, widths[i] - minimums[i]) / room;
    return out;
}

std::vector<double> displayGridWidths(const QList<GridColumn>& columns, const QList<int>& visible,
                                      const GridLayout& layout, double available, const GridFixedParts& fixed)
{
    std::vector<double> widths;
    widths.reserve(std::size_t(visible.size()));
    double sum = 0;
    for (int c : visible) {
        widths.push_back(effectiveGridWidth(columns.at(c), layout));
        sum += widths.back();
    }
    const double spare = available - (sum + fixed.total());
    if (widths.empty())
        return widths;
    if (spare < 0) {
        // Narrower than the columns: the text and status columns give up width down to their
        // minimum before anything scrolls out of view; the others keep theirs.
        std::vector<double> minimums;
        for (int i = 0; i < visible.size(); ++i) {
            const GridColumn& column = columns.at(visible.at(i));
            // Using its own width as the minimum gives a fixed column no room, so shrinkWidths
            // takes nothing from it.
            minimums.push_back(column.isFlexible() ? column.minWidth : widths[std::size_t(i)]);
        }
        return shrinkWidths(widths, minimums, -spare);
    }
    if (spare == 0)
        return widths;
    bool anyFlexible = false;
    for (int c : visible)
        anyFlexible = anyFlexible || columns.at(c).isFlexible();
    // Spare width is shared in proportion to current width, among the flexible columns or, if none
    // is visible, among all. With 500 available, 30 of fixed parts, a text column of 200 and an
    // amount column of 120, the spare 150 goes to the text column, which becomes 350.
    double flexSum = 0;
    for (int i = 0; i < visible.size(); ++i) {
        if (!anyFlexible || columns.at(visible.at(i)).isFlexible())
            flexSum += widths[std::size_t(i)];
    }
    // Guards the division below when the sharing columns have no width at all.
    if (flexSum <= 0)
        return widths;
    std::vector<double> out = widths;
    for (int i = 0; i < visible.size(); ++i) {
        if (!anyFlexible || columns.at(visible.at(i)).isFlexible())
            out[std::size_t(i)] += spare * widths[std::size_t(i)] / flexSum;
    }
    return out;
}

double gridContentWidth(const std::vector<double>& widths, const GridFixedParts& fixed)
{
    double sum = 0;
    for (double w : widths)
        sum += w;
    return sum + fixed.total();
}

void resizeGridColumn(GridLayout& layout, const GridColumn& column, double dx)
{
    // The step is added to the layout's width, not to the displayed one, which may include spare
    // width. Each step is clamped: from 120 with a minimum of 44, a step of -100 stores 44, and a
    // following +10 gives 54 at once.
    layout.widths.insert(column.key, std::max(column.minWidth, effectiveGridWidth(column, layout) + dx));
}

void resetGridColumnWidth(GridLayout& layout, const GridColumn& column) { layout.widths.remove(column.key); }

int gridRowHeight(GridDensity density, double paletteScale, double gridFontScale)
{
    const double base = density == GridDensity::compact ? 24.0 : 30.0;
    // The limit applies to the product, so one factor may offset the other: 1.5 and 0.8 give 1.2,
    // and a base of 30 becomes 36.
    const double scale = std::max(1.0, paletteScale * gridFontScale); // rows never shrink
    return int(std::lround(base * scale));
}

int gridTotalsLabelColumn(const QList<GridColumn>& columns, const QList<int>& visible)
{
    for (int i = 0; i < visible.size(); ++i) {
        // The answer is a position, not a column index: if visible is {1, 3} and only column 1 has
        // a total, the result is 1, not 3.
        if (!columns.at(visible.at(i)).total)
            return i;
    }
    return -1;
}

bool GridTapPairing::tap(int index, std::int64_t nowMs)
{
    // Clicks on one row at 0, 200, 300 and 600 ms answer false, true, false, true; a gap of
    // exactly 350 ms does not pair.
    const bool second = m_lastTime && index == m_lastIndex && nowMs - *m_lastTime < kPairMs;
    // An unpaired click replaces the remembered one, so a click on another row starts a new pair
    // there.
    m_lastIndex = index;
    m_lastTime = nowMs;
    if (second)
        m_lastTime.reset();
    return second;
}

} // namespace kv
