#pragma once
// The parties and the aged balance as the data grid reads them. The plain table paints its
// marks into the cells (avatar, category pill, activity, 30bis, party kind, register, VIES,
// Peppol, flag); the grid form shows plain values the user can sort and hide.
#include <QList>
#include <QPointer>
#include <QSet>

#include <memory>
#include <vector>

#include "features/third_parties/logic/third_party_list.h"
#include "kit/controls/peppol_marks.h"
#include "kit/grid/data_grid.h"
#include "models/third_party_ledger.h"

namespace kv {

enum class PartyTableForm { table, grid };

QList<GridColumn> partyColumns(PartyTableForm form);
QList<GridColumn> agedColumns();

class ThirdPartyRows : public GridRows {
public:
    // `zone`: the user's, in which the tooltips tell the days of the checks.
    ThirdPartyRows(PartyTableForm form, std::vector<ThirdParty> parties, BalancesById balances, PeppolResults peppol,
                   QSet<std::int64_t> pending, bool belgianDossier, QString zone);

    // The pulse the pending Peppol marks follow; without one they stand still.
    void setPeppolPulse(const PeppolPulse* pulse) { m_pulse = pulse; }

    const ThirdParty& at(int row) const { return m_parties[std::size_t(row)]; }
    std::optional<ThirdPartyBalance> balanceOf(int row) const;

    int count() const override { return int(m_parties.size()); }
    GridValue value(int row, int column) const override;
    std::optional<QString> text(int row, int column) const override;
    QString key(int row) const override;
    std::optional<GridRowStyle> style(int row) const override;
    QString tooltip(int row, int column) const override;
    bool paintCell(QPainter* painter, const QRect& rect, int row, int column) const override;

private:
    QString keyOf(int column) const;

    PartyTableForm m_form;
    QList<GridColumn> m_columns;
    std::vector<ThirdParty> m_parties;
    BalancesById m_balances;
    PeppolResults m_peppol;
    QSet<std::int64_t> m_pending;
    QPointer<const PeppolPulse> m_pulse;
    bool m_belgian;
    QString m_zone;
};

class AgedRows : public GridRows {
public:
    explicit AgedRows(std::vector<AgedBalanceRow> rows) : m_rows(std::move(rows)) {}
    int count() const override { return int(m_rows.size()); }
    GridValue value(int row, int column) const override;
    std::optional<QString> text(int row, int column) const override;
    QString key(int row) const override;
    std::optional<GridRowStyle> style(int row) const override;
    bool paintCell(QPainter* painter, const QRect& rect, int row, int column) const override;

private:
    std::vector<AgedBalanceRow> m_rows;
};

// The tooltip of the register mark of a party's VAT number, empty when it shows none; the day of
// a check is told in `zone`.
QString registryTooltip(const ThirdParty& party, const QString& zone);
// The tooltip of its VIES mark, empty when it was never checked.
QString viesTooltip(const ThirdParty& party, const QString& zone);

} // namespace kv
