#pragma once
// The movements behind one grid of a VAT return, without a widget: the two money columns, the
// search, the order, the sums, the gap with the amount the return shows, and the CSV of the
// movements shown. The texts a search looks in (the date and amount as shown included) are made
// once, when the movements arrive, so a keystroke costs one scan and no formatting.
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "models/vat.h"
#include "util/decimal.h"

namespace kv {

enum class VatMovementColumn { date, journal, number, thirdParty, label, account, base, vat };

// How dates and amounts are shown: a search finds what the user sees.
struct VatMovementFormats {
    std::function<QString(const QDateTime&)> date;
    std::function<QString(Decimal)> amount;
};

// Of the whole shown set.
struct VatMovementSums {
    Decimal base;
    Decimal vat;
    Decimal amount;
};

class VatMovements {
public:
    VatMovements(VatGridDetail detail, const VatMovementFormats& formats);

    const VatGridDetail& detail() const { return m_detail; }
    std::size_t count() const { return m_rows.size(); }
    const VatGridMovement& movement(std::size_t index) const { return m_detail.movements[index]; }

    // A VAT grid shows each line's base and amount (its VAT); a base grid its amount (the base)
    // and its VAT. None when the line has no such value.
    std::optional<Decimal> baseOf(std::size_t index) const { return m_rows[index].base; }
    std::optional<Decimal> vatOf(std::size_t index) const { return m_rows[index].vat; }
    // Whether the grid's own value stands in the VAT column (else in the base column).
    bool valueInVatColumn() const { return m_detail.isVatGrid(); }

    // The indices of the movements a search keeps (trimmed, case-blind; every movement for an
    // empty one), in the chosen order; a descending order reverses ties too.
    std::vector<std::size_t> visible(const QString& search, VatMovementColumn column, bool ascending) const;

    VatMovementSums sums(const std::vector<std::size_t>& shown) const;
    // What the movements add up to as the service computes the grid: the computed amount for a
    // balance grid, the total for the others.
    Decimal referenceValue() const;
    // The service's difference when it reports one, else the reference less what the return shows.
    Decimal gap(Decimal declaredAmount) const;
    // A gap of half a cent or more, either way.
    bool mismatch(Decimal declaredAmount) const;

    // The CSV of `shown` in their order: UTF-8 with a byte-order mark, ";" between fields, CR LF
    // after every line, then a total line and the grid's amount. The labels of those two lines
    // come in the interface language.
    QByteArray csv(const std::vector<std::size_t>& shown, const QString& totalLabel,
                   const QString& gridAmountLabel) const;

private:
    struct Row {
        std::optional<Decimal> base;
        std::optional<Decimal> vat;
        Decimal amount;
        QString thirdParty; // lower case, for the order
        QString label;      // lower case, for the order
        QString haystack;   // every searchable text, joined
    };

    int compare(std::size_t a, std::size_t b, VatMovementColumn column) const;

    VatGridDetail m_detail;
    std::vector<Row> m_rows;
};

// "tva_" + the period label with every run of other than ASCII letters and digits made one "_",
// "_grille_", the grid and ".csv", cleaned as any file name: T1 2024 and 54 give
// tva_T1_2024_grille_54.csv.
QString vatMovementsCsvName(const QString& label, const QString& grid);

} // namespace kv
