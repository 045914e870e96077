/*
 * Feeds one inventory answer to a table or a narrow list and paints the cells that need more than
 * plain text. setInventory() and setSearch() fill m_shown with indexes into the inventory's lines;
 * lineAt() turns a view row into a line through it, and data() builds each cell from that line on
 * request. The two delegates read the model through its display text and its own roles, not
 * through StockLine. The model shares ownership of the inventory and does not alter it.
 */
#include "features/integrations/ui/partner/inventory_rows.h"

#include <QPainter>
#include <QTextLayout>

#include "l10n/strings.h"
#include "theme/palette.h"
#include "theme/theme.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace kv::partner;

InventoryRows::InventoryRows(QObject* parent) : QAbstractTableModel(parent) {}

// The lines are matched against an empty search, so a search set earlier no longer applies and has
// to be set again by the caller if it should. A null inventory gives a table with no rows. The
// inventory and the indexes into it change inside the same reset, so no view reads one with the
// other's old value.
void InventoryRows::setInventory(std::shared_ptr<const Inventory> inventory, bool allWarehouses)
{
    beginResetModel();
    m_inventory = std::move(inventory);
    m_allWarehouses = allWarehouses;
    m_shown = m_inventory ? matchingLines(*m_inventory, {}) : std::vector<int>{};
    endResetModel();
}

// Matches against the whole inventory rather than the rows now shown, so shortening the search
// brings lines back. Row numbers change meaning here, hence the full reset.
void InventoryRows::setSearch(const QString& search)
{
    beginResetModel();
    m_shown = m_inventory ? matchingLines(*m_inventory, search) : std::vector<int>{};
    endResetModel();
}

// Goes from view row to line in two steps: with m_shown = {0, 4, 7}, row 2 is lines[7]. A row out
// of range or a missing inventory gives null. The pointer is into the shared inventory, so do not
// keep it past the next setInventory() unless something else holds that inventory.
const StockLine* InventoryRows::lineAt(int row) const
{
    if (!m_inventory || row < 0 || row >= static_cast<int>(m_shown.size()))
        return nullptr;
    return &m_inventory->lines[static_cast<std::size_t>(m_shown[static_cast<std::size_t>(row)])];
}

// A valid parent means a cell is asked for its children; a flat table has none.
int InventoryRows::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_shown.size());
}

// kColumns stands last in the enum and so equals the number of real columns, 7. A new column has
// to go before it.
int InventoryRows::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

// An index without a line gives an empty value for every role. Roles not handled here, and columns
// without an answer, fall through to the empty value at the end, which lets the view use its
// default.
QVariant InventoryRows::data(const QModelIndex& index, int role) const
{
    const StockLine* line = lineAt(index.row());
    if (!line)
        return {};
    const int column = index.column();
    const Palette& pal = Palette::current();
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case reference:
            return line->reference;
        case product:
            return line->name;
        case category:
            return line->category;
        case quantity:
            return quantityWithUnit(*line);
        case unitCost:
            return unitCostText(line->unitCost);
        case value:
            // A line without a valuation shows a dash, which keeps it apart from a line worth
            // zero.
            return line->valued() ? amountText(line->value) : u"-"_s;
        case source:
            // For a negative line the note that it is not valued takes the place of the cost's
            // source.
            return line->negative ? Strings::of(u"rqinv.not_valued"_s) : Strings::of(sourceKey(line->costSource));
        }
        break;
    // The three roles of this model ignore the column, so a delegate can ask any cell of the row
    // for them.
    case kEanRole:
        return line->ean;
    case kTileSubtitleRole:
        return tileSubtitle(*line);
    case kNegativeRole:
        return line->negative;
    case Qt::ToolTipRole:
        if (column == quantity) {
            const QString tip = warehouseTooltip(*line, m_allWarehouses);
            if (!tip.isEmpty())
                return tip;
        }
        break;
    case Qt::TextAlignmentRole:
        if (column == quantity || column == unitCost || column == value)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        // Red goes to the quantity and source cells of a negative line; the rest of the row keeps
        // its colours. In the source column negative is tested before noCost, so a line that is
        // both shows the error colour and not the warning.
        if (column == quantity && line->negative)
            return pal.error();
        if (column == source)
            return line->negative ? pal.error() : line->noCost ? pal.warning() : pal.inkMuted();
        if (column == category)
            return pal.inkMuted();
        return pal.ink();
    case Qt::FontRole: {
        // The reference shares the figures' font although it is aligned left like the text
        // columns.
        if (column == reference || column == quantity || column == unitCost || column == value) {
            QFont font = TextStyles::font(TextStyle::amount);
            if (column == value)
                font.setWeight(QFont::DemiBold);
            return font;
        }
        if (column == category || column == source)
            return TextStyles::font(TextStyle::bodySmall);
        return TextStyles::font(TextStyle::bodyMedium);
    }
    default:
        break;
    }
    return {};
}

QVariant InventoryRows::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    // Headings follow the same split as the cells in data(): a column moved to the right there
    // must be added here too.
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(
            (section == quantity || section == unitCost || section == value ? Qt::AlignRight : Qt::AlignLeft)
            | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    // Indexed by the Column enum, so the order here must match the enum's. The range check below
    // has to come before the lookup.
    static constexpr const char16_t* keys[] = {u"rqinv.col_reference", u"rqinv.col_product",   u"rqinv.col_category",
                                               u"rqinv.col_quantity",  u"rqinv.col_unit_cost", u"rqinv.col_value",
                                               u"rqinv.col_source"};
    if (section < 0 || section >= kColumns)
        return {};
    return Strings::of(QString::fromUtf16(keys[section]));
}

// A product without an EAN goes to the standard painting, which uses the model's font and colour
// roles. With one, both lines are drawn here from the theme's styles, and each is cut with an
// ellipsis at the cell's width.
void ProductCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QString ean = index.data(InventoryRows::kEanRole).toString();
    if (ean.isEmpty()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The table selects nothing: the cell has no background of its own to draw.
    const QRect box = option.rect.adjusted(3, 3, -3, -3);
    const QFont nameFont = TextStyles::font(TextStyle::bodyMedium);
    const QFont eanFont = TextStyles::font(TextStyle::bodySmall);
    const QFontMetrics nameMetrics(nameFont);
    const QFontMetrics eanMetrics(eanFont);
    // Centres the two lines as one block: in a box 40 high with lines of 17 and 14, the block
    // starts (40 - 31) / 2 = 4 below the top, and the EAN 17 further down.
    const int top = box.top() + (box.height() - nameMetrics.height() - eanMetrics.height()) / 2;
    painter->save();
    painter->setFont(nameFont);
    painter->setPen(Palette::current().ink());
    painter->drawText(QRect(box.left(), top, box.width(), nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      nameMetrics.elidedText(index.data().toString(), Qt::ElideRight, box.width()));
    painter->setFont(eanFont);
    painter->setPen(Palette::current().inkMuted());
    painter->drawText(QRect(box.left(), top + nameMetrics.height(), box.width(), eanMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, eanMetrics.elidedText(ean, Qt::ElideRight, box.width()));
    painter->restore();
}

namespace {

// Used by both sizeHint() and paint(), so the height asked for and the area drawn in change
// together.
constexpr int kTilePadding = 8;
constexpr int kTileGap = 12;

// At most `lines` lines of `text` in `width`, the last one cut with an ellipsis when more follow.
QStringList wrappedLines(const QString& text, const QFont& font, int width, int lines)
{
    QStringList out;
    QTextLayout layout(text, font);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The line has no length until its width is set, so this must come before textLength() is
        // read below.
        line.setLineWidth(width);
        // With lines = 2, the first pass adds the line as it was wrapped. The second finds one
        // line already there, takes everything from its start to the end of the text and stops.
        if (int(out.size()) == lines - 1) {
            // The last line there is room for takes the rest, cut when it does not fit.
            out << QFontMetrics(font).elidedText(text.mid(line.textStart()).trimmed(), Qt::ElideRight, width);
            break;
        }
        out << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return out;
}

} // namespace

// Leaves room for two name lines whatever the name's length, so tiles do not differ in height.
// With a name line of 17 and a lower line of 14 this is 16 + 34 + 14 + 1 = 65, the last pixel
// being for the divider.
QSize InventoryTileDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    const QFontMetrics name(TextStyles::font(TextStyle::bodyMedium));
    const QFontMetrics under(TextStyles::font(TextStyle::bodySmall));
    return {option.rect.width(), 2 * kTilePadding + 2 * name.height() + under.height() + 1};
}

// The value is measured first and gets its full width; the name and the line under it share what
// is left. The index is that of the product column, so its display text is the name, and the value
// comes from the same row's value column.
void InventoryTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const Palette& pal = Palette::current();
    const QRect box = option.rect.adjusted(kTilePadding, kTilePadding, -kTilePadding, -kTilePadding);
    const QFont nameFont = TextStyles::font(TextStyle::bodyMedium);
    const QFont underFont = TextStyles::font(TextStyle::bodySmall);
    QFont valueFont = TextStyles::font(TextStyle::amount);
    valueFont.setWeight(QFont::DemiBold);
    const QString value = index.siblingAtColumn(InventoryRows::value).data().toString();
    const int valueWidth = QFontMetrics(valueFont).horizontalAdvance(value);
    // In a box 300 wide with a value of 80, the text gets 300 - 80 - 12 = 208. The floor of 1
    // keeps the width positive when the value alone fills the tile.
    const int textWidth = std::max(1, box.width() - valueWidth - kTileGap);
    const QFontMetrics nameMetrics(nameFont);
    const QFontMetrics underMetrics(underFont);
    painter->save();
    painter->setFont(valueFont);
    painter->setPen(pal.ink());
    // QRect::right() is left + width - 1, hence the + 1: with left 8, width 300 and a value of 80,
    // the text starts at 228 and its last pixel is 307.
    painter->drawText(QRect(box.right() + 1 - valueWidth, box.top(), valueWidth, box.height()),
                      Qt::AlignRight | Qt::AlignVCenter, value);
    painter->setFont(nameFont);
    const QStringList nameLines = wrappedLines(index.data().toString(), nameFont, textWidth, 2);
    // Uses the number of lines the name really took, so a short name stays centred. In a box 49
    // high with lines of 17 and 14, two name lines start at 0 and a single one at 9.
    int top = box.top() + (box.height() - int(nameLines.size()) * nameMetrics.height() - underMetrics.height()) / 2;
    for (const QString& line : nameLines) {
        painter->drawText(QRect(box.left(), top, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          line);
        top += nameMetrics.height();
    }
    painter->setFont(underFont);
    painter->setPen(index.data(InventoryRows::kNegativeRole).toBool() ? pal.error() : pal.inkMuted());
    const QString subtitle = index.data(InventoryRows::kTileSubtitleRole).toString();
    painter->drawText(QRect(box.left(), top, textWidth, underMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      underMetrics.elidedText(subtitle, Qt::ElideRight, textWidth));
    painter->setPen(pal.border());
    // Drawn on the tile's outer rectangle and not on the padded box, so it runs from edge to edge.
    painter->drawLine(option.rect.left(), option.rect.bottom(), option.rect.right(), option.rect.bottom());
    painter->restore();
}

} // namespace kv
