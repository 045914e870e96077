#pragma once
// The stock lines of one inventory answer under the tab's table: a model that makes each cell
// as the view paints it, over the lines the search keeps, and the delegate that writes a
// product's EAN under its name, or a narrow window's tile of a line.
#include <QAbstractTableModel>
#include <QStyledItemDelegate>

#include <memory>
#include <vector>

#include "features/integrations/logic/partner/inventory_reading.h"

namespace kv {

class InventoryRows : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { reference, product, category, quantity, unitCost, value, source, kColumns };
    static constexpr int kEanRole = Qt::UserRole + 1;
    // What a narrow window's tile writes under the name, and whether the line is negative.
    static constexpr int kTileSubtitleRole = Qt::UserRole + 2;
    static constexpr int kNegativeRole = Qt::UserRole + 3;

    explicit InventoryRows(QObject* parent = nullptr);
    // A new answer: every line shown until a search narrows them.
    void setInventory(std::shared_ptr<const partner::Inventory> inventory, bool allWarehouses);
    void setSearch(const QString& search);
    const partner::StockLine* lineAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::shared_ptr<const partner::Inventory> m_inventory;
    std::vector<int> m_shown;
    bool m_allWarehouses = true;
};

// The product cell: its name, and its EAN small and muted under it.
class ProductCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// A narrow window's tile of one line, in a list over the product column: the name on at most
// two lines, the reference, category, quantity and unit cost under it (red for a negative line),
// the value at the end and a thin divider below.
class InventoryTileDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace kv
