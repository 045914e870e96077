/*
 * Turns one answer of the documents query into widgets. The page view's constructor first hands
 * the answer's documents and keys to the state and the selection, then builds the empty content,
 * the grid or the list. The pagination bar and the empty content change nothing on screen
 * themselves: they call the state or a callback, and a later answer brings a new page view. In
 * list mode `syncRows()` makes the rows again from the answer kept here, while the scroll position
 * is kept in the session under a key of page, page size and filters.
 */
#include "features/documents/ui/documents_page.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/documents/logic/documents_memory.h"
#include "features/documents/ui/document_actions.h"
#include "features/documents/ui/document_rows.h"
#include "features/documents/ui/documents_metrics.h"
#include "kit/controls/buttons.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/live_results.h"
#include "kit/controls/status_parts.h"
#include "kit/fields/select_field.h"
#include "kit/grid/data_grid.h"
#include "kit/icons/icon.h"
#include "kit/navigation/focus_path.h"
#include "l10n/strings.h"
#include "theme/metrics.h"
#include "theme/theme.h"
#include "util/doc_selection.h"

namespace kv {

using namespace Qt::StringLiterals;
namespace dm = docs_metrics;

namespace {

// An unset filter becomes the word null, so the parts of the key after it keep their places.
QString docsNullable(const std::optional<QString>& v) { return v ? *v : u"null"_s; }

// Joins eleven parts in a fixed order. Page 2 with 50 rows, no filter and no search gives
// "documents:2:50:null:null::null:null:null:null:null". The search is trimmed, so a trailing space
// does not lose the position.
QString docsStorageKey(const DocumentsState& s)
{
    const DocumentFilters& f = s.filters();
    const auto num = [](const auto& v) { return v ? QString::number(*v) : u"null"_s; };
    const auto dec = [](const std::optional<Decimal>& v) { return v ? v->toString() : u"null"_s; };
    const auto date = [](const std::optional<DateRange>& r, bool start) {
        return r ? (start ? r->start : r->end).toString(Qt::ISODate) : u"null"_s;
    };
    return QStringList{u"documents"_s,       QString::number(s.page()), QString::number(s.perPage()),
                       docsNullable(f.type), docsNullable(f.status),    s.searchText().trimmed(),
                       date(f.period, true), date(f.period, false),     num(f.thirdPartyId),
                       dec(f.amountMin),     dec(f.amountMax)}
        .join(u":"_s);
}

// The name has to end in "Page", as `DocumentsPaginationBar::button()` finds the buttons by it.
// The button is also the context of its connection, so `go` is dropped together with it.
QToolButton* pagerButton(const QString& name, const QString& icon, const QString& tooltipKey, bool enabled,
                         std::function<void()> go, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIcon(makeIcon(icon, PaletteRole::ink));
    button->setIconSize(QSize(dm::pagerIcon, dm::pagerIcon));
    button->setToolTip(Strings::of(tooltipKey));
    button->setEnabled(enabled);
    QObject::connect(button, &QToolButton::clicked, button, std::move(go));
    return button;
}

} // namespace

// The stretches above and below keep the content in the middle of whatever height it gets. With an
// empty `pickFiles` the button is still shown but a click does nothing.
QWidget* makeDocumentsEmptyState(const QString& messageKey, std::function<void()> pickFiles, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(u"documentsEmpty"_s);
    auto* column = new QVBoxLayout(box);
    column->addStretch(1);
    auto* icon = new QLabel(box);
    setIconPixmap(icon, u"download", PaletteRole::inkMuted, dm::emptyIcon);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto* message = new QLabel(Strings::of(messageKey), box);
    message->setObjectName(u"emptyMessage"_s);
    message->setTextFormat(Qt::PlainText);
    message->setAlignment(Qt::AlignCenter);
    message->setFont(TextStyles::bodyLarge());
    column->addWidget(message);
    auto* hint = new QLabel(Strings::of(u"imports.empty_hint"_s), box);
    hint->setTextFormat(Qt::PlainText);
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    hint->setFont(TextStyles::bodySmall());
    setTextTone(hint, TextTone::muted);
    column->addWidget(hint);
    QPushButton* choose = makeButton(u"chooseFiles"_s, ButtonVariant::Outlined, box);
    choose->setText(Strings::of(u"imports.choose_files"_s));
    choose->setIcon(makeIcon(u"upload", PaletteRole::accent));
    QObject::connect(choose, &QPushButton::clicked, box, [pickFiles] {
        if (pickFiles)
            pickFiles();
    });
    column->addWidget(choose, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return box;
}

// ---- pagination -------------------------------------------------------------------------------

DocumentsPaginationBar::DocumentsPaginationBar(DocumentsState& state, const DocumentsPage& page, bool phone,
                                               QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"documentsPagination"_s);
    const PaginationInfo info = paginationInfo(page, state.perPage());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(dm::pagerSideGap, dm::pagerVerticalGap, dm::pagerSideGap, dm::pagerVerticalGap);
    m_range = new QLabel(Strings::of(u"documents.page_range"_s, {{u"from"_s, QString::number(info.from)},
                                                                 {u"to"_s, QString::number(info.to)},
                                                                 {u"total"_s, QString::number(info.total)}}),
                         this);
    m_range->setObjectName(u"pageRange"_s);
    m_range->setTextFormat(Qt::PlainText);
    m_range->setFont(TextStyles::bodySmall());
    // The ignored width keeps a long range text from setting the bar's minimum width; the label
    // takes the room left over and is cut when there is too little.
    m_range->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setTextTone(m_range, TextTone::muted);
    row->addWidget(m_range, 1);
    // On a phone the select is never made, so `perPageSelect()` returns null there.
    if (!phone) {
        row->addSpacing(dm::pagerPerPageGap);
        auto* label = new QLabel(Strings::of(u"documents.per_page"_s), this);
        label->setTextFormat(Qt::PlainText);
        label->setFont(TextStyles::bodySmall());
        setTextTone(label, TextTone::muted);
        row->addWidget(label);
        m_perPage = new SelectField(this);
        m_perPage->setObjectName(u"perPage"_s);
        m_perPage->setFixedWidth(dm::perPageSelect);
        QList<SelectItem> items;
        for (const int n : kPerPageChoices)
            items.append(SelectItem{n, QString::number(n), {}});
        m_perPage->setItems(items);
        m_perPage->setValue(state.perPage());
        // The choice goes to the state only. The bar does not update its own range or page text,
        // since those belong to the answer it was built from.
        connect(m_perPage, &SelectField::changeRequested, this,
                [&state](const QVariant& value) { state.setPerPage(value.toInt()); });
        row->addWidget(m_perPage);
    }
    row->addStretch(0);
    // The targets are fixed when the bar is built. On page 3 the previous button asks for 2 and
    // the next one for 4, and a second quick click on next asks for 4 again, not 5.
    const int current = static_cast<int>(info.page);
    const int last = static_cast<int>(page.lastPage);
    m_buttons.append(pagerButton(
        u"firstPage"_s, u"first_page"_s, u"documents.first_page"_s, info.canGoBack, [&state] { state.goToPage(1); },
        this));
    m_buttons.append(pagerButton(
        u"previousPage"_s, u"chevron_left"_s, u"documents.previous_page"_s, info.canGoBack,
        [&state, current] { state.goToPage(current - 1); }, this));
    // At this point the list holds just the first and previous buttons, which puts them before the
    // page text; the other two are appended and laid out after it.
    for (QToolButton* b : m_buttons)
        row->addWidget(b);
    m_pageText = new QLabel(Strings::of(u"documents.page_of"_s, {{u"page"_s, QString::number(info.page)},
                                                                 {u"pages"_s, QString::number(info.pages)}}),
                            this);
    m_pageText->setObjectName(u"pageOf"_s);
    m_pageText->setTextFormat(Qt::PlainText);
    m_pageText->setFont(TextStyles::bodySmall());
    row->addWidget(m_pageText);
    QToolButton* next = pagerButton(
        u"nextPage"_s, u"chevron_right"_s, u"documents.next_page"_s, info.canGoForward,
        [&state, current] { state.goToPage(current + 1); }, this);
    QToolButton* lastButton = pagerButton(
        u"lastPage"_s, u"last_page"_s, u"documents.last_page"_s, info.canGoForward,
        [&state, last] { state.goToPage(last); }, this);
    m_buttons.append(next);
    m_buttons.append(lastButton);
    row->addWidget(next);
    row->addWidget(lastButton);
}

// For example "next" finds the button named "nextPage". An unknown name gives null.
QToolButton* DocumentsPaginationBar::button(const QString& which) const
{
    for (QToolButton* b : m_buttons)
        if (b->objectName() == which + u"Page"_s)
            return b;
    return nullptr;
}

// ---- one page ----------------------------------------------------------------------------------

DocumentsPageView::DocumentsPageView(DocumentsState& state, DocumentActions& actions, const DocumentsPage& page,
                                     bool compact, bool gridMode, std::function<void()> pickFiles, QWidget* parent)
    : QWidget(parent), m_state(state), m_actions(actions), m_page(page), m_compact(compact)
{
    setObjectName(u"documentsPage"_s);
    // Taken once, while the state still matches this page: a scroll that comes after the filters
    // have changed is stored under the page on screen, not under the one being loaded.
    m_storageKey = docsStorageKey(state);
    // The lists show this answer from now on; shift-click ranges run over its keys.
    state.setVisibleDocs(page.data, page.total);
    QStringList keys;
    for (const ImportedDocument& d : page.data)
        keys.append(documentKey(d.id));
    state.selection().setVisibleKeys(keys);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    if (page.data.empty()) {
        if (const std::optional<int> last = pageToMoveTo(page)) {
            // The state is the timer's context, so the move still happens when this view is
            // replaced before the timer fires, and is dropped when the state is gone.
            QPointer<DocumentsState> target(&state);
            const int to = *last;
            // The move waits for the event loop because `goToPage()` changes the state, which must
            // not happen while the page is being built from its answer.
            QTimer::singleShot(0, &state, [target, to] {
                if (target)
                    target->goToPage(to);
            });
        }
        // This path leaves the grid, the pager and the row layout null, so the accessors return
        // null and `syncRows()` does nothing.
        column->addWidget(makeDocumentsEmptyState(u"documents.empty"_s, std::move(pickFiles), this));
        return;
    }

    const StatusCounts counts = pageStatusCounts(page);
    m_counts = new QLabel(Strings::of(u"documents.counts"_s, {{u"pending"_s, QString::number(counts.pending)},
                                                              {u"booked"_s, QString::number(counts.booked)},
                                                              {u"ignored"_s, QString::number(counts.ignored)}}),
                          this);
    m_counts->setObjectName(u"countsLine"_s);
    m_counts->setTextFormat(Qt::PlainText);
    m_counts->setFont(TextStyles::bodySmall());
    setTextTone(m_counts, TextTone::muted);
    column->addWidget(m_counts);
    column->addSpacing(dm::countsGap);

    // Made without a parent because its place depends on the mode: the grid receives it as an
    // argument, the list puts it at the foot of its card.
    m_pager = new DocumentsPaginationBar(state, page, compact, nullptr);
    if (gridMode && !compact) {
        // The grid's rows keep the documents from here on: only the list reads them again.
        m_grid = makeDocumentsGrid(state, actions, std::move(m_page.data), m_pager, this);
        column->addWidget(m_grid, 1);
        return;
    }

    auto* card = new QWidget(this);
    card->setObjectName(u"documentsCard"_s);
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    cardColumn->setSpacing(0);
    if (!compact) {
        cardColumn->addWidget(makeDocumentListHeader(state, card));
        cardColumn->addWidget(new Hairline(card));
    }
    m_scroll = new QScrollArea(card);
    m_scroll->setObjectName(u"documentsList"_s);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Lets the rows take the width of the visible area instead of their own preferred width.
    m_scroll->setWidgetResizable(true);
    m_rowsBox = new QWidget;
    m_rows = new QVBoxLayout(m_rowsBox);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    m_scroll->setWidget(m_rowsBox);
    cardColumn->addWidget(m_scroll, 1);
    cardColumn->addWidget(new Hairline(card));
    m_pager->setParent(card);
    cardColumn->addWidget(m_pager);
    column->addWidget(card, 1);
    // Positions are the signed-in user's (their keys hold the search text): kept in the session.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (DocumentsMemory* memory = DocumentsMemory::of(m_state.session()))
            memory->scrollPositions[m_storageKey] = value;
    });
    // The rows have to exist before the kept position is looked up and applied, as an empty list
    // has nothing to scroll.
    syncRows();
    if (const DocumentsMemory* memory = DocumentsMemory::of(m_state.session())) {
        const auto kept = memory->scrollPositions.find(m_storageKey);
        if (kept != memory->scrollPositions.end()) {
            const int value = kept->second;
            // The scroll bar gets its range only when the new rows have been laid out; set right
            // now, the value would be cut to the present range. The timer ends with this view.
            QTimer::singleShot(0, this, [this, value] { m_scroll->verticalScrollBar()->setValue(value); });
        }
    }
}

// Throws the rows away and makes them again from the kept answer, carrying the scroll value and
// the keyboard focus across. Does nothing for the grid and the empty content.
void DocumentsPageView::syncRows()
{
    if (!m_rows)
        return;
    // Read before the rows go, because an emptied list shrinks the range and the value with it.
    const int scroll = m_scroll->verticalScrollBar()->value();
    // The rows are made again for every change of the state: the keyboard stays on the
    // control it was on (a row's box, a button of its details). The place is kept by the
    // results view around this page, which makes the page again for each answer, so that a
    // busy row's button, refusing the keyboard, gets it back in the rows that follow.
    LiveResultsBase* results = LiveResultsBase::around(this);
    // Used only when no results view surrounds the page; it lasts for this call, so the place
    // survives this one rebuild and no further.
    FocusHold local;
    FocusHold& hold = results ? results->focusHold() : local;
    QWidget* focused = QApplication::focusWidget();
    FocusPath focus;
    // Focus in some other control, such as the search field, is left alone: nothing is captured
    // and the path stays empty. With no focus at all the hold is still asked, as it may remember a
    // place from earlier rows.
    if (!focused || m_rowsBox->isAncestorOf(focused))
        focus = hold.capture(this);
    // Hiding a focused widget makes Qt pass the focus to the next one in the chain. Clearing it
    // first keeps it from wandering while the rows are replaced.
    if (focused && !focus.isEmpty())
        focused->clearFocus();
    // Painting is off until the new rows are complete, so the emptied list never shows.
    m_rowsBox->setUpdatesEnabled(false);
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Put away at once, so the new rows are the only ones the place is found among.
            w->hide();
            // Deleted later rather than here, since the call may come from a handler of the very
            // row being removed.
            w->deleteLater();
        }
        // `takeAt()` hands over the layout item but not its widget, so the two are released
        // separately. The closing stretch is an item without a widget.
        delete item;
    }
    // No index equals -1, so no document row is marked as current under this status.
    const int cursor = m_state.filters().status == u"to_validate"_s ? -1 : m_state.cursor();
    int index = 0;
    for (const ImportedDocument& document : m_page.data) {
        // Lines go only between rows: three documents get two. `index` counts documents and not
        // layout items, which is what lets it be compared with the cursor.
        if (index > 0)
            m_rows->addWidget(new Hairline(m_rowsBox));
        QWidget* row = m_compact ? makeDocumentPhoneRow(m_state, m_actions, document, m_rowsBox)
                                 : makeDocumentRow(m_state, m_actions, document, index == cursor, m_rowsBox);
        m_rows->addWidget(row);
        ++index;
    }
    // Keeps the rows of a short page at the top instead of spreading them over the height.
    m_rows->addStretch(1);
    // Runs once all new rows are there, because the captured path is looked up among them.
    hold.restore(focus, this);
    m_rowsBox->setUpdatesEnabled(true);
    // Comes last, so that neither the rebuilt rows nor the restored focus decides where the list
    // stands. The bar cuts the value to its range.
    m_scroll->verticalScrollBar()->setValue(scroll);
}

} // namespace kv
