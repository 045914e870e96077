/*
 * Assembles the documents tab around the one DocumentsState it owns and keeps the widgets in step
 * with it. Changes of the state, the window's form or the grid preference queue a single `sync()`,
 * which updates the header, filters and selection bar and then either rebuilds the list or
 * refreshes its rows. Answers of the documents query take another path: LiveResults calls the
 * builder given in `rebuildList()`, which makes a new page view. Commands from buttons and
 * shortcuts go to the state or start tasks, with guarded pointers wherever a call can arrive after
 * the tab has gone.
 */
#include "features/documents/ui/documents_view.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "features/documents/logic/import_uploads_entry.h"
#include "features/documents/ui/document_actions.h"
#include "features/documents/ui/documents_filters.h"
#include "features/documents/ui/documents_header.h"
#include "features/documents/ui/documents_metrics.h"
#include "features/documents/ui/documents_neighbours.h"
#include "features/documents/ui/documents_page.h"
#include "features/documents/ui/whole_filter_selection.h"
#include "kit/controls/buttons.h"
#include "kit/controls/live_results.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/narrow_form_watch.h"
#include "kit/controls/status_parts.h"
#include "kit/grid/data_grid.h"
#include "kit/icons/icon.h"
#include "kit/navigation/ui_trace.h"
#include "kit/selection/document_selection_bar.h"
#include "l10n/strings.h"
#include "shell/mail_report_door.h"
#include "shell/session_parts.h"
#include "theme/metrics.h"
#include "util/app_preferences.h"
#include "util/async.h"
#include "util/doc_selection.h"

namespace kv {

using namespace Qt::StringLiterals;
namespace dm = docs_metrics;

namespace {

// Which list the area shows: documents or imports, as a list or a grid, wide or compact.
int docsListMode(bool pending, bool compact, bool gridMode)
{
    // Documents give 1 as a list, 2 as a grid and 3 when compact; imports give 5, 6 and 7. The
    // grid counts for nothing in the compact form, so changing that preference in a narrow window
    // leaves the mode, and with it the list, as it is.
    return (pending ? 4 : 0) + 1 + (compact ? 2 : 0) + (gridMode && !compact ? 1 : 0);
}

} // namespace

DocumentsView::DocumentsView(ApiClient& api, Company company, FiscalYear fiscalYear,
                             std::function<void(const QString&)> onSelectTab, DocumentsState::Dependencies deps,
                             ImportUploadsEntry uploads, QWidget* parent)
    : QWidget(parent), m_onSelectTab(std::move(onSelectTab))
{
    setObjectName(u"view:documents"_s);
    setProperty("kvViewName", u"documents"_s);
    // Made before all the widgets and the actions, since they take a reference to it and some read
    // it while being built.
    m_state = std::make_unique<DocumentsState>(api, std::move(company), std::move(fiscalYear), std::move(deps));
    m_actions = new DocumentActions(*m_state, this);
    // `applyCompact()` touches the column, both headers and the filter bar, which do not exist
    // yet. Only the flag is read here; the form is applied at the end of the constructor.
    m_form = new NarrowFormWatch(this, &Responsive::useCompactLists, [this](bool compact) { applyCompact(compact); });
    m_compact = m_form->narrow();
    m_gridMode = AppPreferences::instance().current().gridMode;

    // One set of commands serves both headers, so a button does the same in the wide and the
    // narrow form.
    DocumentsCommands commands;
    commands.pickFiles = [this] { pickFiles(); };
    commands.newCustomerInvoice = [this] { newCustomerInvoice(); };
    commands.exportFiltered = [this] { exportFiltered(); };
    commands.openFiltersSheet = [this] { openDocumentsFiltersSheet(this, *m_state); };

    m_column = new QVBoxLayout(this);
    m_column->setSpacing(0);
    m_header = new DocumentsHeader(*m_state, *m_actions, commands, this);
    m_phoneHeader = new DocumentsPhoneHeader(*m_state, *m_actions, commands, this);
    m_column->addWidget(m_header);
    m_column->addWidget(m_phoneHeader);
    m_column->addSpacing(dm::headerGap);
    m_filterBar = new DocumentsFilterBar(*m_state, this);
    m_column->addWidget(m_filterBar);
    m_compactLine = new DocumentsActiveLine(*m_state, this);
    m_column->addWidget(m_compactLine);
    m_column->addSpacing(dm::filterBarGap);

    m_aiBanner = makeAiBanner(
        [this] {
            if (m_onSelectTab)
                m_onSelectTab(u"settings"_s);
        },
        this);
    m_column->addWidget(m_aiBanner);
    // The import panel takes no height while no upload runs.
    m_importPanel = new QWidget(this);
    m_importPanel->setObjectName(u"importPanelSlot"_s);
    m_importPanel->hide();
    m_column->addWidget(m_importPanel);
    // The uploads (drop target, picker and panel) come from the feature that runs them.
    m_uploads = uploads.make ? uploads.make(api, m_state->company(), this, m_importPanel) : nullptr;
    // Without an uploads feature the pointer stays null, and `pickFiles()` and `importFiles()` use
    // the functions of documents_neighbours instead.
    if (m_uploads) {
        // A finished upload may have become an import to validate, so that query is run again.
        connect(m_uploads, &ImportUploads::finishedChanged, this, [this] { m_state->pendingQuery().run(); });
        // The state holds these callbacks and is destroyed after the tab's widgets, so each one
        // checks that the uploads still exist. From here on the name hides the constructor's
        // parameter.
        QPointer<ImportUploads> uploads(m_uploads);
        DocumentsState::UploadRows rows;
        rows.forget = [uploads](std::int64_t id) {
            if (uploads)
                uploads->forget(id);
        };
        rows.replace = [uploads](const DocumentImport& updated) {
            if (uploads)
                uploads->replace(updated);
        };
        m_state->setUploadRows(std::move(rows));
        // The panel's rows open their review or comparison as the list's rows do, so that
        // their outcome is told, and the documents and parties reloaded, the same way.
        QPointer<DocumentsView> self(this);
        m_uploads->setOpener([self](const DocumentImport& imp, bool duplicate) {
            if (self)
                openImport(self, *self->m_state, imp, duplicate);
        });
    }
    m_selectionBar = new DocumentSelectionBar(
        m_state->selection(),
        documentBatchOpener(this, api, m_state->session(), m_state->company(), &m_state->selection()), this);
    m_selectionBar->setObjectName(u"documentsSelectionBar"_s);
    m_column->addWidget(m_selectionBar);

    m_listArea = new QWidget(this);
    m_listArea->setObjectName(u"documentsListArea"_s);
    m_listColumn = new QVBoxLayout(m_listArea);
    m_listColumn->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(m_listArea, 1);
    m_selectionBar->keepRowsInPlace({m_listArea});

    m_shortcuts = new ShortcutScope(this, shortcutActions());

    connect(m_state.get(), &DocumentsState::changed, this, &DocumentsView::scheduleSync);
    // The periodic refresh rebuilds the page: it waits while the keyboard is in the list.
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { m_state->setRefreshHeld(now && m_listArea->isAncestorOf(now)); });
    // An answer is on screen once the list has built its page from it.
    connect(&m_state->documentsQuery(), &LiveQueryBase::changed, this,
            [this] { QTimer::singleShot(0, this, [this] { traceShown(); }); });
    // The listener hears every change of the preferences. Comparing with the last known value
    // keeps an unrelated one from queuing a sync.
    AppPreferences::instance().state.listen(this, [this](const AppPreferencesState&) {
        const bool grid = AppPreferences::instance().current().gridMode;
        if (grid != m_gridMode) {
            m_gridMode = grid;
            scheduleSync();
        }
    });

    // This also queues a sync, but the direct call below fills the tab at once, before it is first
    // painted. The queued one normally finds the same mode and only refreshes the rows.
    applyCompact(m_form->narrow());
    sync();
}

DocumentsView::~DocumentsView()
{
    // Answers still on their way must find nothing to change, and the widgets and actions
    // that read the state go before it does.
    m_state->dispose();
    // Left to QWidget, the children would be deleted after the members, `m_state` among them, and
    // would then hold dangling references. They are therefore deleted by hand while the state is
    // still alive.
    delete m_shortcuts;
    // Direct children are enough, as each takes its own children along. Listing deeper ones as
    // well would delete them twice.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    delete m_actions;
}

// Null while imports are shown and whenever the results view holds something other than a page,
// for instance before the first answer. Callers have to check.
DocumentsPageView* DocumentsView::pageView() const
{
    auto* results = qobject_cast<LiveResultsBase*>(m_list.data());
    return results ? qobject_cast<DocumentsPageView*>(results->bodyWidget()) : nullptr;
}

// Both headers exist all the time and each has its own field, so the one of the form in use is
// picked at every call.
QLineEdit* DocumentsView::searchField() const
{
    return m_compact ? m_phoneHeader->searchField() : m_header->searchField();
}

void DocumentsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A linked import's review opens once the tab is on screen.
    if (!m_linkOpened && m_state->linkedBrevalundDocumentId()) {
        // Set before the review is started, so that leaving the tab and coming back does not open
        // it a second time.
        m_linkOpened = true;
        const QString id = *m_state->linkedBrevalundDocumentId();
        QPointer<DocumentsView> self(this);
        // Deferred so that the show event is finished before a dialog or page opens over the tab.
        QTimer::singleShot(0, this, [self, id] {
            if (self)
                launch(openLinkedReview(self, self->state(), id), u"documents: linked review"_s);
        });
    }
}

// Switches margins and headers at once. The compact filters line is left to `sync()`, because it
// also depends on the number of active filters.
void DocumentsView::applyCompact(bool compact)
{
    m_compact = compact;
    const int margin = m_compact ? dm::compactMargin : Spacing::page();
    m_column->setContentsMargins(margin, margin, margin, margin);
    m_header->setVisible(!m_compact);
    m_phoneHeader->setVisible(m_compact);
    m_filterBar->setVisible(!m_compact);
    scheduleSync();
}

void DocumentsView::scheduleSync()
{
    // Three changes in one turn of the event loop lead to one sync, which reads the state as it
    // stands after the last of them.
    if (m_syncQueued)
        return;
    m_syncQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before `sync()` runs, so a change raised during the sync queues another instead
        // of being lost.
        m_syncQueued = false;
        sync();
    });
}

void DocumentsView::sync()
{
    m_header->sync();
    m_phoneHeader->sync();
    // The hidden bar is not kept up to date; `applyCompact()` queues the sync that brings it up to
    // date when the wide form returns.
    if (!m_compact)
        m_filterBar->sync();
    m_compactLine->setVisible(m_compact && m_state->activeFilterCount() > 0);
    if (m_compactLine->isVisible())
        m_compactLine->sync();
    m_aiBanner->setVisible(!m_state->aiConfigured());

    syncSelectionBar();

    // Only a new mode needs a new list, as LiveResults handles new answers by itself. Otherwise
    // the rows are refreshed, which does nothing in the grid, and nothing is called here while
    // imports are shown.
    const int mode = docsListMode(m_state->showPending(), m_compact, m_gridMode);
    if (mode != m_listMode || !m_list)
        rebuildList();
    else if (DocumentsPageView* page = pageView())
        page->syncRows();
    // Which shortcuts are available depends on the state, so the whole set is made again on every
    // sync.
    m_shortcuts->setHandlers(shortcutActions());
    traceShown();
}

// What the tab shows, for end-to-end runs: counts, the page, the filter and sort in force,
// the row under the cursor and the unfolded one, the selection, and whether the page on
// screen is still waiting for the service's answer. Never the search text.
void DocumentsView::traceShown()
{
    const bool pending = m_state->showPending();
    // Documents are traced only once a page view exists, so the first wait for an answer leaves no
    // line. The imports list has no page view and is let through.
    if (!lcUi().isDebugEnabled() || (!pageView() && !pending))
        return;
    const auto idOr = [](std::optional<std::int64_t> id) { return id ? QString::number(*id) : u"none"_s; };
    const std::optional<ImportedDocument> current = m_state->currentDoc();
    const QString mode = m_compact ? u"compact"_s : (m_gridMode ? u"grid"_s : u"list"_s);
    // Each `arg()` call fills the lowest markers still left, so the order of the calls has to
    // follow the numbers. The call with six texts fills %4 to %9 in one go, so a percent sign
    // inside one of them is not taken for a marker.
    const QString line =
        u"documents shown %1 page %2 total %3 status %4 sort %5 %6 current %7 %8 expanded %9 selected %10 bar %11 mode %12 %13"_s
            .arg(pending ? m_state->visibleImports().size() : m_state->visibleDocs().size())
            .arg(m_state->page())
            .arg(m_state->total())
            .arg(m_state->filters().status.value_or(u"all"_s), m_state->sortKey().value_or(u"none"_s),
                 m_state->ascending() ? u"asc"_s : u"desc"_s, idOr(current ? std::optional(current->id) : std::nullopt),
                 current ? current->status : u"none"_s, idOr(m_state->expandedId()))
            .arg(m_state->selection().count())
            .arg(m_selectionBar->box()->isVisibleTo(m_selectionBar) ? u"shown"_s : u"hidden"_s, mode,
                 !pending && m_state->documentsQuery().loading() ? u"loading"_s : u"ready"_s);
    // Runs after each sync and each change of the query; a line equal to the last one is not
    // written again.
    if (line == m_lastTrace)
        return;
    m_lastTrace = line;
    qCDebug(lcUi).noquote() << line;
}

// Puts a new list in the place of the old one. The mode is stored first, so that the next sync
// does not see a difference and rebuild again.
void DocumentsView::rebuildList()
{
    m_listMode = docsListMode(m_state->showPending(), m_compact, m_gridMode);
    // The old list may be the sender of the event being handled, so it goes only when control is
    // back in the event loop.
    if (m_list)
        m_list->deleteLater();
    if (m_state->showPending()) {
        m_list = makeImportsToValidateList(*m_state, m_compact, m_gridMode, m_listArea);
    } else {
        // Copied for the builder, which runs again for every answer: the pages of one list all
        // share its form. A change of form brings a new list with a new builder.
        const bool compact = m_compact;
        const bool grid = m_gridMode;
        QPointer<DocumentsView> self(this);
        m_list = new LiveResults<DocumentsPage>(
            &m_state->documentsQuery(),
            [self, compact, grid](const DocumentsPage& page) -> QWidget* {
                // The builder has to return a widget even when the tab is gone, hence the empty
                // one.
                if (!self)
                    return new QWidget;
                return new DocumentsPageView(self->state(), self->actions(), page, compact, grid, [self] {
                    if (self)
                        self->pickFiles();
                });
            },
            [self] {
                if (self)
                    self->state().reload();
            },
            m_listArea);
    }
    // The mode is part of the name, so the wide list of documents is "documentsList1" and that of
    // imports "documentsList5".
    m_list->setObjectName(u"documentsList"_s + QString::number(m_listMode));
    m_listColumn->addWidget(m_list);
}

void DocumentsView::syncSelectionBar()
{
    const bool pending = m_state->showPending();
    // The total counts the documents of the filter, which says nothing about imports, so none is
    // given while those are shown. Selecting the whole filter is withdrawn for the same reason.
    m_selectionBar->setFilterTotal(pending ? std::nullopt : std::optional<std::int64_t>(m_state->total()));
    if (pending) {
        m_selectionBar->setOnSelectFilter({});
    } else {
        QPointer<DocumentsView> self(this);
        m_selectionBar->setOnSelectFilter([self] {
            if (self)
                launch(selectWholeFilter(self, self->state()), u"documents: whole filter"_s);
        });
    }
    // The bar's own actions, only while documents are selected; remade when that or the ZIP
    // in progress changes.
    const bool selected = !m_state->selectedDocIds().empty();
    // 0 stands for no selected documents, 1 for some, and 2 for some while a ZIP is being made.
    // Going from 1 to 2 remakes the buttons with the first one disabled and a ring on it.
    const int wanted = selected ? (m_state->zipping() ? 2 : 1) : 0;
    // Most syncs end here. Remaking the buttons each time would take the focus, or a press in
    // progress, away from them.
    if (wanted == m_extraActionsFor)
        return;
    m_extraActionsFor = wanted;
    QList<QWidget*> extras;
    if (selected) {
        QPointer<DocumentsView> self(this);
        // Made without a parent and handed to the bar at the end of the method.
        QPushButton* formats = makeButton(u"otherFormats"_s, ButtonVariant::Text, nullptr);
        formats->setText(Strings::of(u"batch.other_formats"_s));
        formats->setIcon(makeIcon(u"more_horiz", PaletteRole::accent));
        formats->setEnabled(!m_state->zipping());
        if (m_state->zipping()) {
            auto* ring = new ProgressRing(dm::progressRing, formats);
            // Centres the ring in the button's height by its size hint, as the button has not been
            // laid out yet. A height of 36 with the ring of 14 puts it 11 from the top.
            ring->move(4, (formats->sizeHint().height() - dm::progressRing) / 2);
        }
        connect(formats, &QPushButton::clicked, this, [self] {
            if (self)
                launch(exportSelectedDocumentsZip(self, self->state()), u"documents: other formats"_s);
        });
        QPushButton* mail = makeButton(u"mailDocuments"_s, ButtonVariant::Text, nullptr);
        mail->setText(Strings::of(u"mailrep.entry_documents"_s));
        mail->setIcon(makeIcon(u"outgoing_mail", PaletteRole::accent));
        connect(mail, &QPushButton::clicked, this, [self] {
            if (!self)
                return;
            // Read at the click and not when the button was made, because the selection can change
            // without the buttons being remade.
            std::vector<std::int64_t> ids = self->state().selectedDocIds();
            // At most 25 documents go into one mail: with 30 selected, the first 25 are passed on.
            if (ids.size() > 25)
                ids.resize(25);
            MailReportRequest request{.company = self->state().company(),
                                      .reportTemplate = u"documents"_s,
                                      .documentIds = std::move(ids)};
            launch(showMailReportDialog(self, self->state().api(), std::move(request)), u"documents: mail"_s);
        });
        extras = {formats, mail};
    }
    // With nothing selected the list is empty, which takes the former buttons off the bar.
    m_selectionBar->setExtraActions(extras);
}

// ---- operations -----------------------------------------------------------------------------

void DocumentsView::pickFiles()
{
    // The tab can be closed while the picker is open, so the pointer is checked again after each
    // wait.
    QPointer<DocumentsView> self(this);
    launch(
        [self]() -> QCoro::Task<void> {
            QStringList files;
            try {
                // Once the tab is gone the other branch runs with a null context, which opens no
                // page and yields no files.
                if (self && self->m_uploads) {
                    QStringList picked = co_await self->m_uploads->pickFiles();
                    files = std::move(picked);
                } else {
                    QStringList picked = co_await pickImportFiles(self);
                    files = std::move(picked);
                }
            } catch (const std::exception&) {
                // A failed pick is told for eight seconds and ends the task here, so no import is
                // started. A cancelled one goes on with an empty list, which `importFiles()`
                // ignores.
                if (self)
                    MessageBar::show(self.data(), Strings::of(u"imports.pick_failed"_s), kErrorBarColour,
                                     std::chrono::seconds(8));
                co_return;
            }
            if (self)
                self->importFiles(files);
        },
        u"documents: pick files"_s);
}

// Both ways of importing pass through here; the uploads feature comes first when there is one.
void DocumentsView::importFiles(const QStringList& files)
{
    if (files.isEmpty())
        return;
    if (m_uploads)
        m_uploads->addFiles(files);
    else
        importDocumentFiles(this, *m_state, files);
}

void DocumentsView::newCustomerInvoice()
{
    // The task uses only the actions object, so that is what it guards. The destructor deletes it
    // by hand, which clears this pointer.
    QPointer<DocumentActions> actions(m_actions);
    launch(
        [actions]() -> QCoro::Task<void> {
            if (actions)
                co_await actions->newCustomerInvoice();
        },
        u"documents: new customer invoice"_s);
}

void DocumentsView::exportFiltered()
{
    // Checked at the moment of the call, whatever the button that led here looked like.
    if (!m_state->canExport())
        return;
    launch(exportFilteredDocuments(this, *m_state), u"documents: export"_s);
}

// ---- shortcuts --------------------------------------------------------------------------------

void DocumentsView::openCurrent()
{
    // A current import wins over a current document. For an import marked as duplicate the flag
    // asks for the comparison instead of the review.
    if (const std::optional<DocumentImport> import = m_state->currentImport()) {
        openImport(this, *m_state, import->id, import->status == u"duplicate"_s);
        return;
    }
    // Toggling means that a second call on the same document folds its row again.
    if (const std::optional<ImportedDocument> doc = m_state->currentDoc())
        m_state->toggleExpanded(doc->id);
}

ShortcutHandlers DocumentsView::shortcutActions()
{
    const QSet<QString> available = m_state->availableShortcuts();
    QPointer<DocumentsView> self(this);
    ShortcutHandlers handlers;
    // An unavailable id is left out, so that an older scope may still answer it.
    const auto when = [&](const QString& id, std::function<void()> run) {
        if (!available.contains(id))
            return;
        // The guard stands around every handler, so those below can use `this` and the state's
        // plain pointer: the state lives as long as the view does.
        handlers[id] = [self, run = std::move(run)] {
            if (self)
                run();
        };
    };
    DocumentsState* state = m_state.get();
    when(u"find"_s, [this] {
        QLineEdit* field = searchField();
        field->setFocus(Qt::ShortcutFocusReason);
        // The old text is selected so that typing replaces it.
        field->selectAll();
    });
    when(u"refresh"_s, [state] { state->reload(); });
    when(u"create"_s, [this] { pickFiles(); });
    when(u"create_alt"_s, [this] { newCustomerInvoice(); });
    // Unlike `exportFiltered()`, which exports what the filters match, this makes a ZIP of the
    // selected keys through the same opener the selection bar uses.
    when(u"export"_s, [this, state] {
        documentBatchOpener(this, state->api(), state->session(), state->company(),
                            &state->selection())(u"zip"_s, state->selection().selectedKeys());
    });
    when(u"select_all"_s, [state] { state->selection().selectAll(); });
    when(u"close"_s, [state] { state->selection().clear(); });
    // The grid walks its own displayed order and reports its highlighted row back.
    when(u"next"_s, [this, state] {
        // In the list the state moves its own cursor, and the sync that follows marks the new row.
        // The grid may be sorted differently from the answer, so it has to do the step itself.
        if (DocumentsPageView* page = pageView(); page && page->grid())
            page->grid()->next();
        else
            state->move(1);
    });
    when(u"previous"_s, [this, state] {
        if (DocumentsPageView* page = pageView(); page && page->grid())
            page->grid()->previous();
        else
            state->move(-1);
    });
    when(u"open"_s, [this] {
        // A grid with no highlighted row falls through to the state's current import or document.
        if (DocumentsPageView* page = pageView(); page && page->grid() && page->grid()->currentRow()) {
            page->grid()->openCurrent();
            return;
        }
        openCurrent();
    });
    when(u"preview"_s, [this, state] {
        if (const std::optional<ImportedDocument> doc = state->currentDoc()) {
            QPointer<DocumentActions> actions(m_actions);
            // Copied for the task, as the cursor may move or a new answer may arrive while the
            // preview is loading.
            const ImportedDocument document = *doc;
            launch(
                [actions, document]() -> QCoro::Task<void> {
                    if (actions)
                        co_await actions->preview(document);
                },
                u"documents: preview"_s);
        }
    });
    when(u"delete"_s, [this, state] {
        // Only imports are deleted from here; with a document as the current row nothing happens.
        if (const std::optional<DocumentImport> import = state->currentImport())
            deleteImport(this, *state, import->id);
    });
    return handlers;
}

} // namespace kv
