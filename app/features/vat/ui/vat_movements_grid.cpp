/*
 * Hands the data grid the movements of one VAT grid, row by row, in the order the dialog chose. A
 * row number goes through m_shown to an index into the borrowed movements, and values, texts, keys
 * and tooltips are looked up by that index. value() gives what a cell is worth, text() may replace
 * how it reads, and paintCell() draws the journal, the account and the two money columns itself.
 * The movements must outlive this object, since it keeps a reference to them.
 */
#include "features/vat/ui/vat_movements_grid.h"

#include <QFontMetrics>
#include <QPainter>

#include "kit/controls/journal_chip.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "theme/palette.h"
#include "theme/theme.h"
#include "theme/palette_role.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// A missing amount stays an empty value and does not become zero, so a line without a base can be
// told from one whose base is 0.00.
GridValue movGridAmount(const std::optional<Decimal>& value)
{
    if (value)
        return *value;
    return std::monostate{};
}

} // namespace

QString vatMovementAccountTip(const VatGridMovement& movement)
{
    if (!movement.vatCode)
        return movement.accountLabel;
    return movement.accountLabel + u"\n"_s + Strings::of(u"vat.movements.vat_code"_s) + u' ' + *movement.vatCode;
}

VatMovementsGridRows::VatMovementsGridRows(const VatMovements& movements, std::vector<std::size_t> shown)
    : m_movements(movements), m_shown(std::move(shown))
{}

QList<GridColumn> VatMovementsGridRows::columns()
{
    const auto col = [](const char16_t* key, const char16_t* label, GridColumnKind kind, double width,
                        bool total = false) {
        GridColumn c = GridColumn::titled(QString::fromUtf16(key), QString::fromUtf16(label), kind, width);
        c.total = total;
        return c;
    };
    // The entry number is a number for the order but reads from the left like a reference.
    GridColumn number = col(u"number", u"vat.movements.col_number", GridColumnKind::number, 72);
    number.align = GridAlign::left;
    // The order must match the Column enum: the other methods receive a position, so a column
    // moved here alone would show its neighbour's data. Base and Vat are the two columns marked
    // for a total.
    return {
        col(u"date", u"vat.movements.col_date", GridColumnKind::date, 92),
        col(u"journal", u"vat.movements.col_journal", GridColumnKind::text, 70),
        number,
        col(u"third_party", u"vat.movements.col_third_party", GridColumnKind::text, 200),
        col(u"label", u"vat.movements.col_label", GridColumnKind::text, 260),
        col(u"account", u"vat.movements.col_account", GridColumnKind::text, 80),
        col(u"base", u"vat.movements.col_base", GridColumnKind::amount, 110, true),
        col(u"vat", u"vat.movements.col_vat", GridColumnKind::amount, 110, true),
    };
}

GridValue VatMovementsGridRows::value(int row, int column) const
{
    const VatGridMovement& m = movement(row);
    switch (column) {
    case Date:
        return m.entryDate.date();
    case Journal:
        return m.journalCode;
    case Number:
        // As a number, 9 comes before 10; as text it would come after. text() supplies the form
        // that is shown.
        return Decimal(m.number);
    case ThirdParty:
        return m.thirdParty.value_or(QString());
    case Label:
        return m.label;
    case Account:
        return m.accountNumber;
    case Base:
        return movGridAmount(m_movements.baseOf(index(row)));
    case Vat:
        return movGridAmount(m_movements.vatOf(index(row)));
    default:
        return std::monostate{};
    }
}

std::optional<QString> VatMovementsGridRows::text(int row, int column) const
{
    if (column == Number)
        return movement(row).formattedNumber();
    return std::nullopt;
}

// The line's id follows a movement through sorting and filtering, while its row number changes
// with both.
QString VatMovementsGridRows::key(int row) const { return QString::number(movement(row).lineId); }

QString VatMovementsGridRows::tooltip(int row, int column) const
{
    const VatGridMovement& m = movement(row);
    switch (column) {
    case ThirdParty:
        return m.entryReference.value_or(QString());
    case Label:
        // The entry's own label is worth a tooltip where it adds something: absent, empty or equal
        // to the line's label, it gives none.
        return m.entryLabel && !m.entryLabel->isEmpty() && *m.entryLabel != m.label ? *m.entryLabel : QString();
    case Account:
        return vatMovementAccountTip(m);
    default:
        return {};
    }
}

bool VatMovementsGridRows::paintCell(QPainter* painter, const QRect& rect, int row, int column) const
{
    const VatGridMovement& m = movement(row);
    switch (column) {
    case Journal: {
        const JournalChip::Look look =
            JournalChip::lookFor(m.journalType.value_or(QString()), std::nullopt, std::nullopt);
        const QSize size = JournalChip::chipSize(m.journalCode, look);
        painter->save();
        JournalChip::paint(*painter, QPoint(rect.left(), rect.top() + (rect.height() - size.height()) / 2),
                           m.journalCode, look);
        painter->restore();
        return true;
    }
    // A font sized in points reports a pixel size of -1, so the floor of 1 keeps the size valid.
    case Account: {
        // Account numbers stand in the amounts' figures, as in the list.
        QFont font = TextStyles::mono(std::max(1, painter->font().pixelSize()));
        font.setWeight(painter->font().weight());
        painter->save();
        painter->setFont(font);
        painter->drawText(rect, Qt::AlignVCenter | Qt::AlignLeft,
                          QFontMetrics(font).elidedText(m.accountNumber, Qt::ElideRight, rect.width()));
        painter->restore();
        return true;
    }
    case Base:
    case Vat: {
        const std::optional<Decimal> amount =
            column == Base ? m_movements.baseOf(index(row)) : m_movements.vatOf(index(row));
        // True with nothing drawn: the cell counts as painted and stays blank.
        if (!amount)
            return true;
        // True for the column that holds the grid's value. With valueInVatColumn() true, Vat gives
        // true == true and Base gives false == true; with it false, the two swap. A negative
        // amount turns to the error colour in that column alone.
        const bool carriesValue = (column == Vat) == m_movements.valueInVatColumn();
        const Palette& palette = Palette::current();
        painter->save();
        QFont font = painter->font();
        if (carriesValue) {
            font.setWeight(QFont::DemiBold);
            if (amount->sign() < 0)
                painter->setPen(palette.error());
        } else {
            painter->setPen(roleColour(palette, PaletteRole::inkMuted));
        }
        painter->setFont(font);
        const QString text = formatGridValue(*amount, GridColumnKind::amount, AppLocale::instance().code.value());
        painter->drawText(rect, Qt::AlignVCenter | Qt::AlignRight,
                          QFontMetrics(font).elidedText(text, Qt::ElideRight, rect.width()));
        painter->restore();
        return true;
    }
    default:
        return false;
    }
}

} // namespace kv
