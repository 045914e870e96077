#pragma once
// The movements of one VAT grid as the data grid reads them, in the order the dialog shows
// them: date, journal (drawn as its chip), number (six digits), third party, label, account
// (in the amounts' figures), and the two money columns, the one that carries the grid's value
// in semibold and the other muted.
#include <QList>
#include <QString>

#include <cstddef>
#include <vector>

#include "features/vat/logic/vat_movements.h"
#include "kit/grid/data_grid.h"

namespace kv {

class VatMovementsGridRows : public GridRows {
public:
    // The movements are borrowed from the dialog, which makes a new object for every change.
    VatMovementsGridRows(const VatMovements& movements, std::vector<std::size_t> shown);

    static QList<GridColumn> columns();
    // Column positions in columns().
    enum Column { Date, Journal, Number, ThirdParty, Label, Account, Base, Vat };

    int count() const override { return int(m_shown.size()); }
    GridValue value(int row, int column) const override;
    std::optional<QString> text(int row, int column) const override;
    QString key(int row) const override;
    QString tooltip(int row, int column) const override;
    bool paintCell(QPainter* painter, const QRect& rect, int row, int column) const override;

    // The movement's index in the dialog's movements.
    std::size_t index(int row) const { return m_shown[std::size_t(row)]; }

private:
    const VatGridMovement& movement(int row) const { return m_movements.movement(index(row)); }

    const VatMovements& m_movements;
    std::vector<std::size_t> m_shown;
};

// The account's tooltip in both layouts: its label and, when the line has one, its VAT code.
QString vatMovementAccountTip(const VatGridMovement& movement);

} // namespace kv
