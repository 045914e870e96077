#include "features/integrations/ui/partner/inventory_rows.h"

#include <QPainter>

#include "l10n/strings.h"
#include "theme/palette.h"
#include "theme/theme.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace kv::partner;

InventoryRows::InventoryRows(QObject* parent) : QAbstractTableModel(parent) {}

void InventoryRows::setInventory(std::shared_ptr<const Inventory> inventory, bool allWarehouses)
{
    beginResetModel();
    m_inventory = std::move(inventory);
    m_allWarehouses = allWarehouses;
    m_shown = m_inventory ? matchingLines(*m_inventory, {}) : std::vector<int>{};
    endResetModel();
}

void InventoryRows::setSearch(const QString& search)
{
    beginResetModel();
    m_shown = m_inventory ? matchingLines(*m_inventory, search) : std::vector<int>{};
    endResetModel();
}

const StockLine* InventoryRows::lineAt(int row) const
{
    if (!m_inventory || row < 0 || row >= static_cast<int>(m_shown.size()))
        return nullptr;
    return &m_inventory->lines[static_cast<std::size_t>(m_shown[static_cast<std::size_t>(row)])];
}

int InventoryRows::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_shown.size());
}

int InventoryRows::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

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
            return line->valued() ? amountText(line->value) : u"-"_s;
        case source:
            return line->negative ? Strings::of(u"rqinv.not_valued"_s) : Strings::of(sourceKey(line->costSource));
        }
        break;
    case kEanRole:
        return line->ean;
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
        if (column == quantity && line->negative)
            return pal.error();
        if (column == source)
            return line->negative ? pal.error() : line->noCost ? pal.warning() : pal.inkMuted();
        if (column == category)
            return pal.inkMuted();
        return pal.ink();
    case Qt::FontRole: {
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
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(
            (section == quantity || section == unitCost || section == value ? Qt::AlignRight : Qt::AlignLeft)
            | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    static constexpr const char16_t* keys[] = {u"rqinv.col_reference", u"rqinv.col_product",   u"rqinv.col_category",
                                               u"rqinv.col_quantity",  u"rqinv.col_unit_cost", u"rqinv.col_value",
                                               u"rqinv.col_source"};
    if (section < 0 || section >= kColumns)
        return {};
    return Strings::of(QString::fromUtf16(keys[section]));
}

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

} // namespace kv
