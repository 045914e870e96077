/*
 * Pairs each movement of one grid with a row of values worked out in advance, then serves
 * searches, orderings, totals and the export from those pairs. The constructor fills the rows
 * index for index with the movements, and the other methods rely on that match without checking
 * it. A search returns indices rather than copies; the sums and the CSV take such a list, so it
 * must come from the same object. The gap and its mismatch test read the grid's own figures
 * instead, whatever the search has hidden.
 */
#include "features/vat/logic/vat_movements.h"

#include <QRegularExpression>

#include <algorithm>

#include "util/csv_text.h"
#include "util/file_names.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// Joins the searchable texts: no query a user types holds it, so no match spans two texts.
constexpr QChar kFieldSeparator = QChar(0x1F);

// Keeps a missing value apart from zero: the CSV leaves the first blank, while sums and ordering
// count it as 0.
std::optional<Decimal> decimalOf(const std::optional<JsonNumber>& value)
{
    if (!value)
        return std::nullopt;
    return value->toDecimal();
}

// Needs only `<` on the type; the result has the sign convention of QString::compare, so both
// kinds of result can be chained in compare().
template <class T>
int threeWay(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

QString amountField(const std::optional<Decimal>& value) { return value ? value->toString(2) : QString(); }

} // namespace

// `detail` is moved from before the body runs, so everything below must read m_detail.
VatMovements::VatMovements(VatGridDetail detail, const VatMovementFormats& formats) : m_detail(std::move(detail))
{
    const bool vatGrid = m_detail.isVatGrid();
    m_rows.reserve(m_detail.movements.size());
    for (const VatGridMovement& m : m_detail.movements) {
        Row row;
        // Set before the two columns, which reuse it: on a VAT grid the amount is the VAT and the
        // base is read from the line, on any other grid the reverse. An amount of 21.00 thus fills
        // `vat` on a VAT grid and `base` elsewhere.
        row.amount = m.amount.toDecimal();
        row.base = vatGrid ? decimalOf(m.base) : std::optional<Decimal>(row.amount);
        row.vat = vatGrid ? std::optional<Decimal>(row.amount) : decimalOf(m.vat);
        row.thirdParty = m.thirdParty.value_or(QString()).toLower();
        row.label = m.label.toLower();
        // The lower-case texts match the lower-cased query of visible(). An empty formatter leaves
        // an empty text, so the search then simply finds nothing by date or amount.
        const QStringList texts = {row.label,
                                   m.entryLabel.value_or(QString()).toLower(),
                                   row.thirdParty,
                                   m.entryReference.value_or(QString()).toLower(),
                                   m.reference.toLower(),
                                   m.formattedNumber(),
                                   m.journalCode.toLower(),
                                   m.accountNumber,
                                   m.accountLabel.toLower(),
                                   m.vatCode.value_or(QString()).toLower(),
                                   formats.date ? formats.date(m.entryDate) : QString(),
                                   formats.amount ? formats.amount(row.amount) : QString()};
        row.haystack = texts.join(kFieldSeparator);
        m_rows.push_back(std::move(row));
    }
}

// Three-way order of two movements on one column, before any reversal for a descending sort. Both
// indices must be below count().
int VatMovements::compare(std::size_t a, std::size_t b, VatMovementColumn column) const
{
    const VatGridMovement& ma = m_detail.movements[a];
    const VatGridMovement& mb = m_detail.movements[b];
    const Row& ra = m_rows[a];
    const Row& rb = m_rows[b];
    // Journal code first, then number within the journal; it also orders movements that share an
    // entry date.
    const auto byJournal = [&] {
        if (const int c = ma.journalCode.compare(mb.journalCode))
            return c;
        return threeWay(ma.number, mb.number);
    };
    int c = 0;
    switch (column) {
    case VatMovementColumn::date:
        c = threeWay(ma.entryDate, mb.entryDate);
        if (!c)
            c = byJournal();
        break;
    case VatMovementColumn::journal:
    case VatMovementColumn::number:
        c = byJournal();
        break;
    case VatMovementColumn::thirdParty:
        c = ra.thirdParty.compare(rb.thirdParty);
        break;
    case VatMovementColumn::label:
        c = ra.label.compare(rb.label);
        break;
    case VatMovementColumn::account:
        c = ma.accountNumber.compare(mb.accountNumber);
        break;
    case VatMovementColumn::base:
        // A line without a base sorts as 0, so it falls between negative and positive ones; the
        // VAT column does the same.
        c = threeWay(ra.base.value_or(Decimal()), rb.base.value_or(Decimal()));
        break;
    case VatMovementColumn::vat:
        c = threeWay(ra.vat.value_or(Decimal()), rb.vat.value_or(Decimal()));
        break;
    }
    // std::sort keeps no order among equals, so the line id settles ties and the same movements
    // come out in the same order each time.
    return c ? c : threeWay(ma.lineId, mb.lineId);
}

std::vector<std::size_t> VatMovements::visible(const QString& search, VatMovementColumn column, bool ascending) const
{
    const QString query = search.trimmed().toLower();
    std::vector<std::size_t> shown;
    shown.reserve(m_rows.size());
    // The separator sits in every haystack, so a query holding it could match across two fields;
    // it finds nothing instead.
    if (query.contains(kFieldSeparator))
        return shown;
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (query.isEmpty() || m_rows[i].haystack.contains(query))
            shown.push_back(i);
    std::sort(shown.begin(), shown.end(), [&](std::size_t a, std::size_t b) {
        const int c = compare(a, b, column);
        // Descending tests c > 0 instead of negating the ascending test, which would call equal
        // elements ordered and break the strict ordering std::sort requires.
        return ascending ? c < 0 : c > 0;
    });
    return shown;
}

VatMovementSums VatMovements::sums(const std::vector<std::size_t>& shown) const
{
    VatMovementSums sums;
    for (const std::size_t i : shown) {
        sums.base += m_rows[i].base.value_or(Decimal());
        sums.vat += m_rows[i].vat.value_or(Decimal());
        sums.amount += m_rows[i].amount;
    }
    return sums;
}

Decimal VatMovements::referenceValue() const
{
    return m_detail.isBalanceGrid() ? m_detail.computedAmount.toDecimal() : m_detail.total.toDecimal();
}

// Positive when the movements add up to more than the return shows: a reference of 1250.40 against
// 1250.00 declared gives 0.40. `declaredAmount` plays no part when the service reports a
// difference.
Decimal VatMovements::gap(Decimal declaredAmount) const
{
    if (m_detail.hasDifference())
        return m_detail.difference.toDecimal();
    return referenceValue() - declaredAmount;
}

bool VatMovements::mismatch(Decimal declaredAmount) const
{
    // The threshold is 0.005 and included: 0.004 passes as equal, 0.005 and -0.005 do not.
    return gap(declaredAmount).abs() >= Decimal::fromUnits(5, 3);
}

QByteArray VatMovements::csv(const std::vector<std::size_t>& shown, const QString& totalLabel,
                             const QString& gridAmountLabel) const
{
    // Becomes the UTF-8 byte-order mark in toUtf8() at the end, so it has to stay the first
    // character.
    QString text = u"\uFEFF"_s;
    // Joins fields as they come, with no quoting of its own: free text must go through
    // csvTextField first, or a ";" in a label would shift the columns.
    const auto line = [&text](const QStringList& fields) { text += fields.join(u';') + u"\r\n"_s; };
    line({u"date"_s, u"journal"_s, u"piece"_s, u"reference"_s, u"tiers"_s, u"libelle"_s, u"compte"_s,
          u"compte_libelle"_s, u"code_tva"_s, u"base_ht"_s, u"tva"_s, u"grille_"_s + m_detail.grid});
    for (const std::size_t i : shown) {
        const VatGridMovement& m = m_detail.movements[i];
        // Twelve fields in the order of the header line; a new column must be added to the header,
        // here and in both closing lines. The date is written year first, not in the format shown
        // on screen.
        line({m.entryDate.date().toString(u"yyyy-MM-dd"_s), csvTextField(m.journalCode),
              csvTextField(m.formattedNumber()), csvTextField(m.entryReference.value_or(QString())),
              csvTextField(m.thirdParty.value_or(QString())), csvTextField(m.label), csvTextField(m.accountNumber),
              csvTextField(m.accountLabel), csvTextField(m.vatCode.value_or(QString())), amountField(m_rows[i].base),
              amountField(m_rows[i].vat), m_rows[i].amount.toString(2)});
    }
    // Totals cover the movements in `shown` only, so after a search they can differ from the grid
    // amount on the last line.
    const VatMovementSums total = sums(shown);
    const QString none;
    line({none, none, none, none, none, csvTextField(totalLabel), none, none, none, total.base.toString(2),
          total.vat.toString(2), total.amount.toString(2)});
    line({none, none, none, none, none, csvTextField(gridAmountLabel), none, none, none, none, none,
          m_detail.gridAmount.toDecimal().toString(2)});
    return text.toUtf8();
}

// The label loses accented letters as well: "Février 2024" becomes F_vrier_2024. The grid is not
// put through this replacement, only through safeFilename with the rest.
QString vatMovementsCsvName(const QString& label, const QString& grid)
{
    static const QRegularExpression others(u"[^0-9A-Za-z]+"_s);
    QString stem = label;
    stem.replace(others, u"_"_s);
    return safeFilename(u"tva_"_s + stem + u"_grille_"_s + grid + u".csv"_s);
}

} // namespace kv
