#pragma once
// The entries register in the data grid: thirteen columns over the rows the register holds,
// the row looks (unbalanced, reversed, pending) and the status labels.
#include <QList>
#include <QString>

#include <memory>
#include <vector>

#include "features/books/logic/entries_register.h"
#include "kit/grid/data_grid.h"

namespace kv {

class EntriesGridRows : public GridRows {
public:
    // The rows are borrowed from the register: a new object is made for every change of them.
    explicit EntriesGridRows(std::vector<const JournalEntry*> rows);

    static QList<GridColumn> columns();
    // Column positions in columns().
    enum Column {
        Date,
        JournalCol,
        Number,
        Label,
        ThirdParty,
        Reference,
        Due,
        AccountCol,
        Debit,
        Credit,
        Lines,
        Status,
        Document
    };

    int count() const override { return int(m_rows.size()); }
    GridValue value(int row, int column) const override;
    std::optional<QString> text(int row, int column) const override;
    QString key(int row) const override;
    std::optional<GridRowStyle> style(int row) const override;
    QString tooltip(int row, int column) const override;
    bool paintCell(QPainter* painter, const QRect& rect, int row, int column) const override;
    const JournalEntry& entry(int row) const { return *m_rows[std::size_t(row)]; }

    static QString statusLabel(const QString& status);

private:
    std::vector<const JournalEntry*> m_rows;
};

} // namespace kv
