#pragma once
// The bank register in the kit's data grid: ten columns over the rows the view shows, the row
// looks (ignored, proposals, unjustified) and the painted cells (journal chip, counterpart with
// its avatar, link chips, reconciliation badges).
#include <QColor>
#include <QHash>
#include <QList>
#include <QRect>
#include <QString>

#include <optional>
#include <vector>

#include "features/bank/logic/bank_view_model.h"
#include "kit/grid/data_grid.h"

namespace kv {

// One badge painted in a grid cell; `plain` is a bare text in `colour` without the box.
struct BankGridBadge {
    QString text;
    QColor colour;
    QString icon;
    bool eye = false;
    bool plain = false;
    int maxText = 220;
};

class BankGridRows : public GridRows {
public:
    explicit BankGridRows(std::vector<BankTransaction> rows);

    static QList<GridColumn> columns();
    // Column positions in columns().
    enum Column { Date, JournalCol, Counterpart, Iban, Communication, Amount, Justified, MatchedEntry, Status, Coda };

    int count() const override { return int(m_rows.size()); }
    GridValue value(int row, int column) const override;
    std::optional<QString> text(int row, int column) const override;
    QString key(int row) const override;
    std::optional<GridRowStyle> style(int row) const override;
    QString tooltip(int row, int column) const override;
    bool paintCell(QPainter* painter, const QRect& rect, int row, int column) const override;

    const BankTransaction& transaction(int row) const { return m_rows[std::size_t(row)]; }
    // The link chip painted under `pos` (viewport coordinates) in the row's justification cell,
    // as last painted.
    std::optional<BankLinkChip> chipAt(int row, const QPoint& pos) const;

private:
    std::vector<BankTransaction> m_rows;
    // Where each row's justification cell was painted last, for the clicks on its chips.
    mutable QHash<int, QRect> m_justifiedAt;
};

// The badges of the two shared cells, in the order they are painted.
std::vector<BankGridBadge> bankJustificationBadges(const BankTransaction& transaction, const QString& language);
std::vector<BankGridBadge> bankReconciliationBadges(const BankTransaction& transaction);
// The badges side by side from the left of `content`, 4 apart, centred in its height.
std::vector<QRect> bankBadgeRects(const QRect& content, const std::vector<BankGridBadge>& badges);

} // namespace kv
