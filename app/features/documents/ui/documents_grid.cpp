// The documents page as a data grid: fourteen columns, row marks, row actions and the grid's
// gestures wired to the tab's selection, cursor and document actions.
#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <QPointer>

#include "features/documents/logic/document_row_rules.h"
#include "features/documents/ui/document_actions.h"
#include "features/documents/ui/document_row_parts.h"
#include "features/documents/ui/document_rows.h"
#include "kit/controls/journal_chip.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/party_avatar.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "theme/palette.h"
#include "theme/tones.h"
#include "util/doc_selection.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// Sizes of the painted cells, in logical pixels.
constexpr int kGridEyeIcon = 17;
// Upper bound only: paintCell() takes the smaller of this and the cell's height, so a low row gets
// a smaller avatar.
constexpr int kGridAvatar = 24;
constexpr int kGridAvatarGap = 8;
constexpr int kGridPartyInset = 4; // with the grid's own cell padding: 10 on each side

// Columns are sortable and not summed unless the caller says otherwise. The minimum width set here
// replaces whatever titled() put there.
GridColumn gridColumn(const QString& key, const QString& labelKey, GridColumnKind kind, double width,
                      bool summed = false, bool sortable = true, double minWidth = 44)
{
    GridColumn c = GridColumn::titled(key, labelKey, kind, width);
    c.minWidth = minWidth;
    c.total = summed;
    c.sortable = sortable;
    return c;
}

// An absent time and an invalid one both come out as no day. The day is read in the value's own
// time zone, without conversion.
std::optional<QDate> gridDay(const std::optional<QDateTime>& value)
{
    if (!value || !value->isValid())
        return std::nullopt;
    return value->date();
}

// One page of documents as the grid reads it; every text is worked out once per page.
class DocumentGridRowsImpl final : public GridRows {
public:
    // Takes the page's documents: a row keeps its document, moved in rather than copied.
    DocumentGridRowsImpl(std::vector<ImportedDocument> documents, QDate today)
    {
        m_rows.reserve(documents.size());
        // A page holds a handful of types, directions and statuses: each is worded once, not
        // once a row (the catalogue's lookup was a tenth of the first paint at 10,000 rows).
        QHash<QString, QString> typeLabels, directionLabels, statusLabels;
        // The wording function runs only on a miss. The label is returned by value, so a later
        // insert that rehashes the memo cannot leave a row with a dangling reference.
        const auto worded = [](QHash<QString, QString>& memo, const QString& word, auto&& word_it) {
            auto it = memo.constFind(word);
            if (it == memo.constEnd())
                it = memo.insert(word, word_it());
            return *it;
        };
        for (ImportedDocument& d : documents) {
            Row r;
            // Everything down to the chip is read from d, so it has to come before the document is
            // moved into the row.
            r.mark = rowMark(d, today);
            r.overdue = isOverdue(d, today);
            r.subject = rowSubject(d);
            // The memo is keyed by the type while the wording gets the whole document: the first
            // document of a type settles the label for all its rows, so the label must depend on
            // the type alone.
            r.typeLabel = worded(typeLabels, d.type, [&] { return documentTypeLabel(d); });
            r.directionLabel =
                worded(directionLabels, d.direction, [&] { return Strings::of(u"grid.direction."_s + d.direction); });
            // A status without an option keeps its raw word as the label. It also has no tone, and
            // paintCell() then declines the status cell.
            r.status = documentStatusOption(d.status);
            if (r.status)
                r.statusLabel = worded(statusLabels, r.status->labelKey, [&] { return Strings::of(r.status->labelKey); });
            else
                r.statusLabel = d.status;
            r.chip = JournalChip::lookFor(d.journalType(), std::nullopt, std::nullopt);
            r.document = std::move(d);
            m_rows.push_back(std::move(r));
        }
    }

    int count() const override { return int(m_rows.size()); }

    // The row must lie between 0 and count() - 1, as the index is not checked. Status gives the
    // stored word here while text() gives its label; the type and the direction give their labels
    // directly. The preview column has no value and ends in the default case.
    GridValue value(int row, int column) const override
    {
        const Row& r = m_rows[std::size_t(row)];
        const ImportedDocument& d = r.document;
        switch (column) {
        case kDocColDate:
            if (auto day = gridDay(d.documentDate))
                return *day;
            return {};
        case kDocColType:
            return r.typeLabel;
        case kDocColNumber:
            return d.number.value_or(QString());
        case kDocColThirdParty:
            return d.thirdPartyName.value_or(QString());
        case kDocColSubject:
            return r.subject;
        case kDocColNet:
            return d.amountNet.toDecimal();
        case kDocColVat:
            return d.amountVat.toDecimal();
        case kDocColGross:
            return d.amountGross.toDecimal();
        case kDocColDue:
            if (auto day = gridDay(d.dueDate))
                return *day;
            return {};
        case kDocColPaid:
            return d.isPaid;
        case kDocColStatus:
            return d.status;
        case kDocColDirection:
            return r.directionLabel;
        case kDocColOrigin:
            return d.origin;
        default:
            return {};
        }
    }

    // An empty string and nullopt are different answers: the first is a text that happens to be
    // blank, the second says this class has no text of its own for the cell. A paid document
    // therefore returns nullopt and an unpaid one a blank text.
    std::optional<QString> text(int row, int column) const override
    {
        const Row& r = m_rows[std::size_t(row)];
        switch (column) {
        case kDocColPreview:
            return QString();
        case kDocColStatus:
            return r.statusLabel;
        case kDocColPaid:
            return r.document.isPaid ? std::optional<QString>() : QString();
        default:
            return std::nullopt;
        }
    }

    // The same documentKey() form is used for taps, for the visible keys and for placing the
    // cursor. Changing it in one place only would stop selected rows from matching.
    QString key(int row) const override { return documentKey(m_rows[std::size_t(row)].document.id); }

    // Colours and the tooltip are looked up on each call, unlike the labels stored in the rows. A
    // duplicate or pending row keeps the normal text colour and is marked by its icon, its tooltip
    // and, if the mark asks for one, a tint.
    std::optional<GridRowStyle> style(int row) const override
    {
        const RowMark& mark = m_rows[std::size_t(row)].mark;
        const Palette& pal = Palette::current();
        GridRowStyle s;
        switch (mark.kind) {
        case RowMarkKind::none:
            return std::nullopt;
        case RowMarkKind::mutedStruck:
            s.muted = true;
            s.strike = true;
            break;
        case RowMarkKind::overdue:
            s.foreground = pal.error();
            break;
        case RowMarkKind::duplicate:
        case RowMarkKind::pending:
            break;
        case RowMarkKind::thirdPartyWarning:
            s.foreground = pal.warning();
            break;
        }
        // The tint depends on the mark's alpha and not on its kind, so an overdue row with a
        // positive alpha has error-coloured text on a warning-coloured ground. Zero leaves the
        // background unset.
        if (mark.backgroundAlpha > 0)
            s.background = kit::withAlpha(pal.warning(), mark.backgroundAlpha);
        s.icon = rowMarkIcon(mark.kind);
        if (!mark.tooltipKey.isEmpty())
            s.iconTooltip = Strings::of(mark.tooltipKey);
        return s;
    }

    // Party and subject give their full text, since the cell may show them cut short. An empty
    // string means there is nothing to show.
    QString tooltip(int row, int column) const override
    {
        const Row& r = m_rows[std::size_t(row)];
        if (column == kDocColPreview && r.document.pdfUrl)
            return Strings::of(u"documents.preview"_s);
        if (column == kDocColThirdParty && r.document.thirdPartyName)
            return *r.document.thirdPartyName;
        if (column == kDocColSubject)
            return r.subject;
        return {};
    }

    // True means the cell is dealt with, even if nothing was drawn, as for a missing PDF or party
    // name. False is returned before the painter is touched, so its font and pen are still as the
    // caller set them.
    bool paintCell(QPainter* p, const QRect& rect, int row, int column) const override
    {
        const Row& r = m_rows[std::size_t(row)];
        const ImportedDocument& d = r.document;
        switch (column) {
        case kDocColPreview: {
            if (!d.pdfUrl)
                return true;
            // The icon shrinks to fit and stays square. In a 28 by 24 cell the side is 17, with
            // offsets (28 - 17) / 2 = 5 from the left and (24 - 17) / 2 = 3 from the top.
            const int size = std::min({kGridEyeIcon, rect.width(), rect.height()});
            const QRect box(rect.left() + (rect.width() - size) / 2, rect.top() + (rect.height() - size) / 2, size,
                            size);
            drawIcon(*p, box, icon::visibility, PaletteRole::accent);
            return true;
        }
        case kDocColType: {
            // Measured with the same label and look that are painted next, so that the chip can be
            // centred vertically; horizontally it starts at the cell's left edge.
            const QSize chip = JournalChip::chipSize(r.typeLabel, r.chip);
            JournalChip::paint(*p, QPoint(rect.left(), rect.top() + (rect.height() - chip.height()) / 2), r.typeLabel,
                               r.chip);
            return true;
        }
        case kDocColThirdParty: {
            if (!d.thirdPartyName || d.thirdPartyName->isEmpty())
                return true;
            // In a cell 200 wide and 40 high, the inner width is 192 and the avatar 24. The name
            // then starts at 4 + 24 + 8 = 36 from the left and is elided to 192 - 32 = 160.
            const QRect inner = rect.adjusted(kGridPartyInset, 0, -kGridPartyInset, 0);
            const int size = std::min(kGridAvatar, inner.height());
            PartyAvatar::paintInitialsAvatar(
                *p, QRectF(inner.left(), inner.top() + (inner.height() - size) / 2.0, size, size), *d.thirdPartyName);
            const QRect text = inner.adjusted(size + kGridAvatarGap, 0, 0, 0);
            p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                        QFontMetrics(p->font()).elidedText(*d.thirdPartyName, Qt::ElideRight, text.width()));
            return true;
        }
        case kDocColDue: {
            // Only overdue dates are painted here. The text still goes through value() and
            // formatGridValue(), so it follows the application's locale.
            if (!r.overdue)
                return false;
            QFont font = p->font();
            font.setWeight(QFont::DemiBold);
            p->setFont(font);
            p->setPen(Palette::current().error());
            p->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter,
                        formatGridValue(value(row, column), GridColumnKind::date, AppLocale::instance().code.value()));
            return true;
        }
        case kDocColStatus: {
            if (!r.status)
                return false;
            QFont font = p->font();
            font.setWeight(QFont::DemiBold);
            p->setFont(font);
            p->setPen(toneColour(r.status->tone));
            // The width is measured with the demi-bold font set above. Measuring with the regular
            // one would let a long label run past the cell.
            p->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter,
                        QFontMetrics(font).elidedText(r.statusLabel, Qt::ElideRight, rect.width()));
            return true;
        }
        default:
            return false;
        }
    }

    // The reference points into this object and lasts as long as it does. Work that runs on after
    // a callback returns needs its own copy of the document.
    const ImportedDocument& document(int row) const { return m_rows[std::size_t(row)].document; }

private:
    // What one row needs for painting, worked out in the constructor and unchanged afterwards. New
    // labels, for instance after a change of language or of day, need a new rows object.
    struct Row {
        ImportedDocument document;
        RowMark mark;
        bool overdue = false;
        QString subject;
        QString typeLabel;
        QString directionLabel;
        std::optional<DocumentStatusOption> status;
        QString statusLabel;
        JournalChip::Look chip;
    };
    std::vector<Row> m_rows;
};

// An empty trigger is how a caller asks for a disabled action: the icon is then faded and the
// colour argument is ignored.
GridRowAction gridAction(QStringView name, const QString& tooltipKey, std::function<void()> trigger,
                         std::optional<QColor> colour = std::nullopt)
{
    const Palette& pal = Palette::current();
    GridRowAction a;
    // Coloured only while it can be used; a disabled action keeps the muted colour, faded.
    a.icon =
        trigger ? makeIcon(name, colour.value_or(pal.accent())) : makeIcon(name, kit::withAlpha(pal.inkMuted(), 0.5));
    a.tooltip = Strings::of(tooltipKey);
    // Moved only now, because the choice of icon above tests whether the trigger is set.
    a.trigger = std::move(trigger);
    return a;
}

// Returns five slots for every document, in the order preview, PDF, edit, open, book. The lambdas
// hold their own copy of the document and a guarded pointer, so a click does nothing once the
// actions object is gone.
QList<GridRowAction> documentGridActions(DocumentsState& state, DocumentActions& actions, const ImportedDocument& d)
{
    QPointer<DocumentActions> guard(&actions);
    QList<GridRowAction> out;
    if (d.pdfUrl) {
        out << gridAction(icon::visibility, u"documents.preview"_s, [guard, d] {
            if (guard)
                runRowAction([guard, d] { return guard->preview(d); }, u"documents.preview"_s);
        });
        const QString url = *d.pdfUrl;
        out << gridAction(icon::pictureAsPdf, u"documents.pdf"_s, [guard, url] {
            if (guard)
                guard->open(url);
        });
    } else {
        // Empty slots keep the other buttons where they stand on every row.
        out << GridRowAction{} << GridRowAction{};
    }
    // Left empty for a merged document, which turns the edit button into a disabled one.
    std::function<void()> edit;
    if (d.status != u"merged"_s)
        edit = [guard, d] {
            if (guard)
                runRowAction([guard, d] { return guard->openEditor(d); }, u"documents.edit"_s);
        };
    out << gridAction(icon::edit, u"documents.edit"_s, std::move(edit));
    out << gridAction(icon::openInNew, u"grid.open"_s, [guard, d] {
        if (guard)
            runRowAction([guard, d] { return guard->openDocumentSheet(d); }, u"grid.open"_s);
    });
    // Booking is offered for pending documents only, and not for the one being worked on: while
    // document 7 is busy its button is faded, and the other pending rows keep theirs.
    std::function<void()> book;
    if (d.status == u"pending"_s && state.busyId() != d.id)
        book = [guard, d] {
            if (guard)
                runRowAction([guard, d] { return guard->book(d); }, u"documents.book"_s);
        };
    out << gridAction(icon::check, u"documents.book"_s, std::move(book), toneColour(Tone::green));
    return out;
}

} // namespace

// The order has to agree with the kDocCol constants, because value(), text(), tooltip() and
// paintCell() choose their answer by column number. A column added or moved here needs the same
// change there.
QList<GridColumn> documentGridColumns(DocumentsState&, DocumentActions&)
{
    QList<GridColumn> c;
    // No heading and no sorting. The minimum is lowered to 40 because the default of 44 would
    // exceed the column's own width.
    c << gridColumn(u"preview"_s, {}, GridColumnKind::text, 40, false, false, 40);
    c << gridColumn(u"date"_s, u"grid.col.date"_s, GridColumnKind::date, 92);
    c << gridColumn(u"type"_s, u"grid.col.type"_s, GridColumnKind::text, 96);
    c << gridColumn(u"number"_s, u"grid.col.number"_s, GridColumnKind::text, 110);
    c << gridColumn(u"third_party"_s, u"grid.col.third_party"_s, GridColumnKind::text, 220);
    c << gridColumn(u"subject"_s, u"grid.col.subject"_s, GridColumnKind::text, 220);
    c << gridColumn(u"net"_s, u"grid.col.net"_s, GridColumnKind::amount, 105, true);
    c << gridColumn(u"vat"_s, u"grid.col.vat"_s, GridColumnKind::amount, 95, true);
    c << gridColumn(u"gross"_s, u"grid.col.gross"_s, GridColumnKind::amount, 110, true);
    c << gridColumn(u"due"_s, u"grid.col.due"_s, GridColumnKind::date, 92);
    c << gridColumn(u"paid"_s, u"grid.col.paid"_s, GridColumnKind::boolean, 60);
    c << gridColumn(u"status"_s, u"grid.col.status"_s, GridColumnKind::status, 110);
    c << gridColumn(u"direction"_s, u"grid.col.direction"_s, GridColumnKind::text, 80);
    c << gridColumn(u"origin"_s, u"grid.col.origin"_s, GridColumnKind::text, 90);
    return c;
}

std::shared_ptr<const GridRows> documentGridRows(std::vector<ImportedDocument> documents, QDate today)
{
    return std::make_shared<DocumentGridRowsImpl>(std::move(documents), today);
}

DataGrid* makeDocumentsGrid(DocumentsState& state, DocumentActions& actions, const DocumentsPage& page, QWidget* footer,
                            QWidget* parent)
{
    // The page is const, so its documents are copied here and the caller's page stays intact. The
    // other overload takes the vector by value and moves it on into the rows.
    return makeDocumentsGrid(state, actions, std::vector<ImportedDocument>(page.data), footer, parent);
}

DataGrid* makeDocumentsGrid(DocumentsState& state, DocumentActions& actions, std::vector<ImportedDocument> documents,
                            QWidget* footer, QWidget* parent)
{
    // The callbacks set below keep plain references to the state and the actions, so both must
    // live as long as the grid can call back.
    auto* grid = new DataGrid(parent);
    grid->setObjectName(u"documentsGrid"_s);
    grid->setGridId(u"documents"_s);
    grid->setColumns(documentGridColumns(state, actions));
    grid->setDefaultSort(GridSort{u"date"_s, false});
    // Today is taken once per build of the grid, by the state's clock.
    auto rows = std::make_shared<DocumentGridRowsImpl>(std::move(documents), state.today());
    grid->setRows(rows);
    grid->setEmptyText(Strings::of(u"documents.empty"_s));
    grid->setActionsWidth(kDocumentGridActionsWidth);
    DocSelection& selection = state.selection();
    const QStringList selected = selection.selectedKeys();
    // Set from the tab's selection at once, so that a newly made grid shows the rows already
    // selected without waiting for the next change.
    grid->setSelection(QSet<QString>(selected.begin(), selected.end()));
    grid->setSelectionHeader(makeGridSelectAllHeader(selection, grid));
    if (footer)
        grid->setFooter(footer);

    // The grid follows the selection by itself: a view that keeps the grid between two
    // selection changes still shows the circles right.
    QPointer<DataGrid> guard(grid);
    // With the grid as context object, Qt drops the connection when the grid is destroyed. The
    // selection belongs to the state, so the captured reference stays good after this function
    // returns.
    QObject::connect(&selection, &DocSelection::changed, grid, [guard, &selection] {
        if (!guard)
            return;
        const QStringList keys = selection.selectedKeys();
        guard->setSelection(QSet<QString>(keys.begin(), keys.end()));
        guard->viewport()->update();
    });

    auto& cb = grid->callbacks();
    // This plain pointer stays valid because interceptCellTap holds the shared one. Giving the
    // grid other rows without setting these callbacks again would leave them reading the old page.
    const DocumentGridRowsImpl* r = rows.get();
    // The callbacks hold the rows object, which the grid holds too; neither outlives the grid.
    cb.interceptCellTap = [&state, &actions, rows](int row, int column, Qt::KeyboardModifiers modifiers) {
        const ImportedDocument& d = rows->document(row);
        // A plain tap on the eye opens the preview. With Shift, Ctrl or Meta held, or without a
        // PDF, the tap goes to the selection like one on any other column, and the selection
        // decides whether it is used up.
        if (column == kDocColPreview && d.pdfUrl
            && !(modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::MetaModifier))) {
            QPointer<DocumentActions> a(&actions);
            runRowAction([a, d] { return a ? a->preview(d) : QCoro::Task<void>(); }, u"documents.preview"_s);
            return true;
        }
        return state.selection().handleGridTap(documentKey(d.id), modifiers);
    };
    // The numbers are rows of the rows object in the order shown: {2, 0, 1} hands the selection
    // the key of row 2, then of row 0, then of row 1.
    cb.onRowsSorted = [&state, r](const std::vector<int>& displayed) {
        QStringList keys;
        keys.reserve(qsizetype(displayed.size()));
        for (int row : displayed)
            keys << r->key(row);
        state.selection().setVisibleKeys(keys);
    };
    // The state's cursor counts positions in visibleDocs(), which need not follow the grid's
    // sorting, so the document is found by id. Grid row 0 holding id 41, which stands sixth in
    // visibleDocs(), gives cursor 5. No row, or an id that is not found, gives -1.
    cb.onCurrentChanged = [&state, r](std::optional<int> row) {
        int index = -1;
        if (row) {
            const std::int64_t id = r->document(*row).id;
            const auto& docs = state.visibleDocs();
            for (std::size_t i = 0; i < docs.size(); ++i)
                if (docs[i].id == id) {
                    index = int(i);
                    break;
                }
        }
        state.setCursor(index);
    };
    cb.onOpen = [&actions, r](int row) {
        QPointer<DocumentActions> a(&actions);
        // Copied because the task may still be running when the grid and its rows have been
        // replaced.
        const ImportedDocument d = r->document(row);
        runRowAction([a, d] { return a ? a->openEditor(d) : QCoro::Task<void>(); }, u"documents.edit"_s);
    };
    cb.canPreview = [r](int row) { return r->document(row).pdfUrl.has_value(); };
    cb.onPreview = [&actions, r](int row) {
        const ImportedDocument d = r->document(row);
        // Checked here too, so the callback does not depend on canPreview() having been asked
        // first.
        if (!d.pdfUrl)
            return;
        QPointer<DocumentActions> a(&actions);
        runRowAction([a, d] { return a ? a->preview(d) : QCoro::Task<void>(); }, u"documents.preview"_s);
    };
    cb.onLongPress = [&state, r](int row) { state.selection().enter(r->key(row)); };
    cb.onCheck = [&state, r](int row, Qt::KeyboardModifiers modifiers) {
        state.selection().handleCheck(r->key(row), modifiers);
    };
    // Built anew each time the grid asks, so the busy document is current; the document's own
    // status is the one the page was loaded with.
    cb.actions = [&state, &actions, r](int row) { return documentGridActions(state, actions, r->document(row)); };
    // The grid is made again for each answer: the keyboard's row carries over.
    if (const std::optional<ImportedDocument> current = state.currentDoc())
        grid->placeCursorOn(documentKey(current->id));
    return grid;
}

} // namespace kv
