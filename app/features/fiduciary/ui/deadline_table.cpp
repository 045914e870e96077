/*
 * Turns deadline rows into a read-only grid, with a coloured badge for the status and a mark for
 * how sure a date is. The constructor formats every row once into ready cells, held in a row model
 * that the widget, the grid and the click callbacks share. Painting, tooltips and the cell text
 * asked for from outside then read those cells and never go back to the JSON. The list of column
 * keys built in the constructor drives both the grid's columns and the model, so a column number
 * means the same thing in both. With no rows there is a message and no grid at all.
 */
#include "features/fiduciary/ui/deadline_table.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <memory>

#include "features/fiduciary/logic/obligations_rules.h"
#include "features/fiduciary/ui/fidu_kit.h"
#include "kit/controls/styled_label.h"
#include "kit/grid/data_grid.h"
#include "kit/icons/icon.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "theme/palette.h"
#include "theme/tones.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

constexpr int kBadgeRadius = 8;
constexpr int kMarkSize = 14;

// Holds formatted cells rather than the JSON, so the vector passed in may go away after
// construction. Row arguments index m_cells directly and must lie between 0 and count() - 1.
class DeadlineRows : public GridRows {
public:
    DeadlineRows(const std::vector<Json>& rows, QStringList columns, const QString& zone)
        : m_columns(std::move(columns))
    {
        // The language is read once here; cells already built keep it even if the application's
        // language changes later.
        const QString language = AppLocale::instance().code.value();
        m_cells.reserve(rows.size());
        for (const Json& row : rows)
            m_cells.push_back(deadlineCells(row, language, zone));
    }
    int count() const override { return int(m_cells.size()); }
    GridValue value(int row, int column) const override { return cellText(row, column); }
    QString tooltip(int row, int column) const override
    {
        // QStringList::value gives an empty text for a column out of range, so such a column
        // simply has no tooltip.
        return m_columns.value(column) == u"source" ? m_cells[std::size_t(row)].source : QString();
    }
    // Returns true for the two columns drawn here, status and source, and false for the others,
    // which it leaves undrawn.
    bool paintCell(QPainter* painter, const QRect& rect, int row, int column) const override
    {
        const DeadlineCells& cells = m_cells[std::size_t(row)];
        const QString& key = m_columns.value(column);
        if (key == u"status") {
            // A badge: the label on its tone, lightly tinted.
            const QColor tone = toneColour(cells.tone);
            QFont font = painter->font();
            font.setWeight(QFont::DemiBold);
            painter->setFont(font);
            const QFontMetrics metrics(font);
            // The badge hugs its label with 8 pixels each side but stays inside the cell. In a
            // cell 120 wide, a label of 60 gives a badge of 76, while one of 130 is capped at 112
            // and its text elided to 104.
            const int width = std::min(rect.width() - 8, metrics.horizontalAdvance(cells.statusLabel) + 16);
            const QRect badge(rect.left() + 4, rect.center().y() - metrics.height() / 2 - 2, width,
                              metrics.height() + 4);
            QColor fill = tone;
            fill.setAlphaF(0.16);
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(fill);
            painter->drawRoundedRect(badge, kBadgeRadius, kBadgeRadius);
            // Text is drawn with the pen, which was switched off for the fill, so it has to be set
            // again before drawText.
            painter->setPen(kit::mix(tone, Palette::current().ink(), 0.3));
            painter->drawText(badge, int(Qt::AlignCenter),
                              metrics.elidedText(cells.statusLabel, Qt::ElideRight, badge.width() - 8));
            return true;
        }
        if (key == u"source") {
            const QColor colour = cells.certain ? toneColour(Tone::green) : toneColour(Tone::amber);
            const QIcon mark = makeIcon(cells.certain ? u"verified" : u"help", colour);
            const QRect box(rect.left() + 6, rect.center().y() - kMarkSize / 2, kMarkSize, kMarkSize);
            mark.paint(painter, box);
            // The mark covers 6 to 20 pixels from the left edge, and the text starts at 14 + 12 =
            // 26, which leaves a gap of 6.
            painter->drawText(rect.adjusted(kMarkSize + 12, 0, -4, 0), int(Qt::AlignLeft | Qt::AlignVCenter),
                              cellText(row, column));
            return true;
        }
        return false;
    }
    QString cellText(int row, int column) const
    {
        const DeadlineCells& cells = m_cells[std::size_t(row)];
        const QString& key = m_columns.value(column);
        if (key == u"due")
            return cells.due;
        if (key == u"company")
            return cells.company;
        if (key == u"obligation")
            return cells.obligation;
        if (key == u"period")
            return cells.period;
        if (key == u"status")
            return cells.statusLabel;
        // What is left is the source column, shown as the words for certain or uncertain; a new
        // column key needs its own branch above or it would show these words too.
        return Strings::of(cells.certain ? u"fd.deadlines.certain"_s : u"fd.deadlines.uncertain"_s);
    }
    const DeadlineCells& cells(int row) const { return m_cells[std::size_t(row)]; }

private:
    // Keys by column number, in the same order as the grid's columns.
    QStringList m_columns;
    std::vector<DeadlineCells> m_cells;
};

} // namespace

DeadlineTable::DeadlineTable(const std::vector<Json>& rows, bool showCompany,
                             std::function<void(QString)> onOpenCompany, QString zone, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"deadlineTable"_s);
    auto* column = fiduColumn(this);
    if (rows.empty()) {
        auto* empty = styledLabel(Strings::of(u"fd.deadlines.empty"_s), TextStyle::bodySmall,
                                  {.wrap = true, .tone = TextTone::muted});
        empty->setObjectName(u"deadlinesEmpty"_s);
        empty->setContentsMargins(0, 8, 0, 8);
        column->addWidget(empty);
        // m_grid and m_rows stay null here, which is why rowCount() and cellText() check them
        // first.
        return;
    }
    QStringList keys{u"due"_s};
    if (showCompany)
        keys << u"company"_s;
    keys << u"obligation"_s << u"period"_s << u"status"_s << u"source"_s;
    // Title key and width per column. Reading a missing key from this const hash yields an empty
    // title and width 0, so each key added to the list above needs an entry here.
    const QHash<QString, std::pair<QString, double>> heads{
        {u"due"_s, {u"fd.deadlines.col_due"_s, 104}},
        {u"company"_s, {u"fd.deadlines.col_company"_s, 200}},
        {u"obligation"_s, {u"fd.deadlines.col_obligation"_s, 240}},
        {u"period"_s, {u"fd.deadlines.col_period"_s, 110}},
        {u"status"_s, {u"fd.deadlines.col_status"_s, 120}},
        {u"source"_s, {u"fd.deadlines.col_source"_s, 130}},
    };
    QList<GridColumn> columns;
    for (const QString& key : keys) {
        GridColumn c = GridColumn::titled(key, heads[key].first, GridColumnKind::text, heads[key].second);
        c.sortable = false;
        columns << c;
    }
    m_grid = new DataGrid;
    m_grid->setObjectName(u"deadlineGrid"_s);
    m_grid->setGridId(showCompany ? u"fidu_firm_deadlines"_s : u"fidu_deadlines"_s);
    m_grid->setColumns(columns);
    m_grid->setDefaultSort(std::nullopt);
    // The callbacks below capture this shared pointer, so the cells they read live as long as the
    // callbacks do.
    auto model = std::make_shared<DeadlineRows>(rows, keys, zone);
    m_grid->setRows(model);
    m_rows = model;
    if (showCompany && onOpenCompany) {
        const int companyColumn = int(keys.indexOf(u"company"_s));
        m_grid->callbacks().interceptCellTap = [model, companyColumn, onOpenCompany](int row, int col,
                                                                                     Qt::KeyboardModifiers) {
            // Only a tap on the dossier's name is taken; false tells the grid that the tap was not
            // handled here.
            if (col != companyColumn)
                return false;
            onOpenCompany(model->cells(row).companyToken);
            return true;
        };
        // The keyboard's way: Enter on a row opens its dossier.
        m_grid->callbacks().onOpen = [model, onOpenCompany](int row) { onOpenCompany(model->cells(row).companyToken); };
    }
    // Long lists scroll within the table; short ones take their own height.
    m_grid->setFixedHeight(m_grid->naturalHeight(std::min<int>(int(rows.size()), 18)));
    column->addWidget(m_grid);
}

int DeadlineTable::rowCount() const { return m_rows ? m_rows->count() : 0; }

// Finds the column's number in the grid, then asks the model for that number. "period" is column 2
// without the company column and 3 with it, so callers use keys instead of numbers. An unknown
// key, or a table without rows, gives an empty text.
QString DeadlineTable::cellText(int row, const QString& column) const
{
    if (!m_grid)
        return {};
    const auto& columns = m_grid->columns();
    // The cast below holds because m_rows is only ever set from a DeadlineRows.
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].key == column)
            return static_cast<const DeadlineRows*>(m_rows.get())->cellText(row, i);
    return {};
}

} // namespace kv
