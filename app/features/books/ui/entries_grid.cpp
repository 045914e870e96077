/*
 * Presents journal entries to the grid as rows and columns. The value method returns raw data,
 * including the status as a code, while text, style, tooltip and paintCell derive from the same
 * entry what the user sees. The status code links them: statusLabel turns it into words and
 * entriesStatusColour into a colour. Rows are pointers to entries held elsewhere, and the methods
 * read them anew on each call.
 */
#include "features/books/ui/entries_grid.h"

#include <QPainter>

#include "kit/icons/icon.h"
#include "l10n/strings.h"
#include "theme/palette.h"
#include "theme/tones.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

const QColor kEntriesReversalBlue = toneColour(Tone::blue);

// Pairs a status code with the translation key of its label; statusLabel searches this table.
struct EntriesStatusOption {
    const char16_t* value;
    const char16_t* key;
};
constexpr EntriesStatusOption kEntriesStatusOptions[] = {
    {u"posted", u"grid.status.posted"},
    {u"reversed", u"grid.status.reversed"},
    {u"reversal", u"grid.status.reversal"},
    {u"draft", u"grid.status.draft"},
};

// An unknown status gives an invalid colour, which paintCell takes as the sign not to draw the
// cell itself.
QColor entriesStatusColour(const QString& status)
{
    const Palette& p = Palette::current();
    if (status == u"posted")
        return p.success();
    if (status == u"reversed")
        return p.warning();
    if (status == u"reversal")
        return kEntriesReversalBlue;
    if (status == u"draft")
        return roleColour(p, PaletteRole::inkMuted);
    return {};
}

} // namespace

// Pointers are stored, not copies: the entries must outlive this object and stay at the same
// address, so the container holding them must not reallocate meanwhile.
EntriesGridRows::EntriesGridRows(std::vector<const JournalEntry*> rows) : m_rows(std::move(rows)) {}

// The place in this list is the column number, from date at 0 to status at 11 and document at 12.
// The enumerators used in value, text, tooltip and paintCell have to follow the same order, so a
// new column is added in both places. Debit and credit alone are flagged for a total.
QList<GridColumn> EntriesGridRows::columns()
{
    const auto col = [](const char16_t* key, const char16_t* label, GridColumnKind kind, double width,
                        bool total = false) {
        GridColumn c = GridColumn::titled(QString::fromUtf16(key), QString::fromUtf16(label), kind, width);
        c.total = total;
        return c;
    };
    return {
        col(u"date", u"grid.col.date", GridColumnKind::date, 92),
        col(u"journal", u"grid.col.journal", GridColumnKind::text, 70),
        col(u"number", u"grid.col.number", GridColumnKind::text, 104),
        col(u"label", u"grid.col.label", GridColumnKind::text, 260),
        col(u"third_party", u"grid.col.third_party", GridColumnKind::text, 200),
        col(u"reference", u"grid.col.reference", GridColumnKind::text, 120),
        col(u"due", u"grid.col.due", GridColumnKind::date, 92),
        col(u"account", u"grid.col.account", GridColumnKind::text, 80),
        col(u"debit", u"grid.col.debit", GridColumnKind::amount, 110, true),
        col(u"credit", u"grid.col.credit", GridColumnKind::amount, 110, true),
        col(u"lines", u"grid.col.lines", GridColumnKind::number, 60),
        col(u"status", u"grid.col.status", GridColumnKind::status, 100),
        col(u"document", u"grid.col.document", GridColumnKind::text, 120),
    };
}

GridValue EntriesGridRows::value(int row, int column) const
{
    const JournalEntry& e = entry(row);
    switch (column) {
    case Date:
        return e.entryDate.date();
    case JournalCol:
        return e.journal.code;
    case Number:
        return e.formattedNumber();
    case Label:
        return e.label;
    case ThirdParty:
        return e.thirdPartyName.value_or(QString());
    case Reference:
        return e.reference.value_or(QString());
    case Due:
        if (e.dueDate)
            return e.dueDate->date();
        // A missing due date is an empty value, while missing texts such as the third party become
        // empty strings.
        return std::monostate{};
    case AccountCol:
        // Shows the account of the first line; tooltip lists them all. The check is needed because
        // front() on an empty vector is undefined.
        return e.lines.empty() ? QString() : e.lines.front().account.number;
    case Debit:
        return entries::entryDebit(e);
    case Credit:
        return entries::entryCredit(e);
    case Lines:
        return Decimal(std::int64_t(e.lines.size()));
    case Status:
        // The code itself, such as "posted", not the translated label, so the value does not
        // change with the language.
        return entries::statusValue(e);
    case Document:
        return e.document ? e.document->shortLabel() : QString();
    default:
        return std::monostate{};
    }
}

QString EntriesGridRows::statusLabel(const QString& status)
{
    for (const EntriesStatusOption& o : kEntriesStatusOptions)
        if (status == QStringView(o.value))
            return Strings::of(QString::fromUtf16(o.key));
    // An unknown code is shown as it is, so a new status stays visible even before it has a label.
    return status;
}

std::optional<QString> EntriesGridRows::text(int row, int column) const
{
    if (column == Status)
        return statusLabel(entries::statusValue(entry(row)));
    return std::nullopt;
}

// Uses the entry's id and not the row index, so the key stays with the entry when it moves to
// another row.
QString EntriesGridRows::key(int row) const { return QString::number(entry(row).id); }

std::optional<GridRowStyle> EntriesGridRows::style(int row) const
{
    const JournalEntry& e = entry(row);
    const Palette& p = Palette::current();
    GridRowStyle s;
    switch (entries::rowLook(e)) {
    case entries::RowLook::unbalanced: {
        QColor tint = p.error();
        // At ten per cent opacity the tint leaves text in the same error colour readable on it.
        tint.setAlphaF(0.10);
        s.background = tint;
        s.foreground = p.error();
        s.bold = true;
        s.icon = makeIcon(u"warning", PaletteRole::error);
        s.iconTooltip = Strings::of(u"grid.unbalanced"_s);
        return s;
    }
    case entries::RowLook::reversed:
        s.strike = true;
        s.muted = true;
        return s;
    case entries::RowLook::pending:
        s.icon = makeIcon(u"cloud_upload", PaletteRole::warning);
        s.iconTooltip = Strings::of(u"grid.pending_sync"_s);
        return s;
    case entries::RowLook::plain:
        break;
    }
    // The status column alone carries its colour.
    return std::nullopt;
}

// One text line per entry line, number then label, so an entry booked on 601 and 401 gives two. An
// entry without lines gives an empty string.
QString EntriesGridRows::tooltip(int row, int column) const
{
    if (column != AccountCol)
        return {};
    QStringList lines;
    for (const EntryLine& line : entry(row).lines)
        lines.append(line.account.number + u"  "_s + line.account.label);
    return lines.join(u'\n');
}

// Returns true only when it has drawn the cell: the status column with a known status.
bool EntriesGridRows::paintCell(QPainter* painter, const QRect& rect, int row, int column) const
{
    if (column != Status)
        return false;
    const QString status = entries::statusValue(entry(row));
    const QColor colour = entriesStatusColour(status);
    if (!colour.isValid())
        return false;
    painter->save();
    QFont font = painter->font();
    // The weight is set before the text is shortened below, so the width is measured with the font
    // that is drawn.
    font.setWeight(QFont::DemiBold);
    painter->setFont(font);
    painter->setPen(colour);
    // The padding grows with the row height: a cell 28 high and 100 wide gets 7 on either side,
    // which leaves 86 for the label.
    const int pad = rect.height() / 4;
    painter->drawText(rect.adjusted(pad, 0, -pad, 0), Qt::AlignVCenter | Qt::AlignLeft,
                      painter->fontMetrics().elidedText(statusLabel(status), Qt::ElideRight, rect.width() - 2 * pad));
    painter->restore();
    return true;
}

} // namespace kv
