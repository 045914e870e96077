/*
 * Holds the filters, page, sort, cursor and busy marks of the documents tab and turns them into
 * service calls through two live queries, one for the documents page and one for the imports
 * awaiting validation. An operation first changes the fields, then announces and runs the queries
 * it affects, whose fetch builds its arguments from those fields. The lists built from an answer
 * write their rows back here, and the cursor, the current record and the shortcuts work on those
 * rows. After dispose() late answers are dropped and announce() stays silent.
 */
#include "features/documents/logic/documents_state.h"

#include <algorithm>
#include <chrono>

#include "features/documents/logic/documents_memory.h"
#include "services/api_client.h"
#include "services/endpoints/bookkeeping.h"
#include "services/endpoints/document_imports.h"
#include "services/endpoints/documents.h"
#include "services/endpoints/reports.h"
#include "services/endpoints/third_parties.h"
#include "session/session.h"
#include "util/async.h"
#include "util/doc_selection.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

constexpr std::chrono::seconds kRefreshInterval{20};

// The token and arguments are taken by value because a coroutine keeps its parameters while
// suspended; the client is only referenced and must outlive the task.
QCoro::Task<DocumentsPage> serviceDocumentsPage(ApiClient& api, DossierToken token, DocumentsQueryArgs args)
{
    DocumentListOptions options;
    // An empty search leaves `q` unset instead of sending an empty text.
    if (!args.q.isEmpty())
        options.q = args.q;
    options.thirdPartyId = args.thirdPartyId;
    options.amountMin = args.amountMin;
    options.amountMax = args.amountMax;
    options.sort = args.sort;
    options.ascending = args.ascending;
    options.page = args.page;
    DocumentsPage page = co_await api.documents().documents(token, args.direction, args.from, args.perPage, args.status,
                                                            args.to, args.type, options);
    co_return page;
}

QCoro::Task<std::vector<DocumentImport>> serviceImportsOfStatus(ApiClient& api, DossierToken token, QString status)
{
    DocumentImportListOptions options;
    // With this cap the merged list holds at most 3 x 100 imports, so the pending count taken from
    // its size stops at 300 even when more are waiting.
    options.perPage = 100;
    options.status = status;
    PagedResult<DocumentImport> page = co_await api.documentImports().documentImports(token, options);
    co_return std::vector<DocumentImport>(page.data);
}

// The three statuses asked at once (tasks start when made); the first failure fails the load.
QCoro::Task<std::vector<DocumentImport>> pendingImports(
    std::function<QCoro::Task<std::vector<DocumentImport>>(QString)> fetch)
{
    QCoro::Task<std::vector<DocumentImport>> ready = fetch(QString::fromLatin1(kPendingImportStatuses[0]));
    QCoro::Task<std::vector<DocumentImport>> review = fetch(QString::fromLatin1(kPendingImportStatuses[1]));
    QCoro::Task<std::vector<DocumentImport>> duplicate = fetch(QString::fromLatin1(kPendingImportStatuses[2]));
    // Filled in status order, whichever call answers first, because the merge depends on that
    // order: an import that went from "ready" to "duplicate" between the calls is met twice and
    // keeps the later record.
    std::vector<std::vector<DocumentImport>> answers;
    std::vector<DocumentImport> first = co_await std::move(ready);
    answers.push_back(std::move(first));
    std::vector<DocumentImport> second = co_await std::move(review);
    answers.push_back(std::move(second));
    std::vector<DocumentImport> third = co_await std::move(duplicate);
    answers.push_back(std::move(third));
    co_return mergePendingImports(answers);
}

} // namespace

QCoro::Task<std::vector<DocumentsPeriodBucket>> documentsPeriodBuckets(ApiClient& api, DossierToken companyToken)
{
    std::vector<DocumentsPeriodBucket> buckets;
    try {
        // A failed call throws at this co_await, inside the try, so the caller gets an empty list
        // and needs no handler of its own for it.
        const std::vector<PeriodBucket> answer = co_await api.reports().periodBuckets(companyToken, u"documents"_s);
        for (const PeriodBucket& b : answer) {
            DocumentsPeriodBucket bucket;
            bucket.year = static_cast<int>(b.year);
            // Stays empty for a bucket that covers the whole year.
            if (b.quarter)
                bucket.quarter = static_cast<int>(*b.quarter);
            bucket.count = static_cast<int>(b.count);
            buckets.push_back(bucket);
        }
    } catch (const std::exception&) {
        // The picker simply offers no buckets.
        buckets.clear();
    }
    co_return buckets;
}

// ---- the panel link ---------------------------------------------------------------------

void DocumentsState::setPendingLink(Session& session, std::optional<QString> search,
                                    std::optional<QString> brevalundDocumentId)
{
    DocumentsMemory& memory = DocumentsMemory::of(session);
    // Both slots are written even when one is none, so a search left by an earlier link cannot be
    // combined with the document id of a newer one.
    memory.linkSearch = std::move(search);
    memory.linkDocumentId = std::move(brevalundDocumentId);
}

std::optional<QString> DocumentsState::takePendingSearch(Session& session)
{
    // Reads and clears in one step; a second call returns none until another link is set.
    return std::exchange(DocumentsMemory::of(session).linkSearch, std::nullopt);
}

std::optional<QString> DocumentsState::takePendingBrevalundDocumentId(Session& session)
{
    return std::exchange(DocumentsMemory::of(session).linkDocumentId, std::nullopt);
}

// ---- start and end --------------------------------------------------------------------------

DocumentsState::DocumentsState(ApiClient& api, Company company, FiscalYear fiscalYear, Dependencies deps,
                               QObject* parent)
    : QObject(parent), m_api(api), m_company(std::move(company)), m_fiscalYear(std::move(fiscalYear)),
      m_deps(std::move(deps)), m_selection(std::make_unique<DocSelection>())
{
    // A change of the selection is passed on as a change of the state, so the view listens to one
    // signal.
    connect(m_selection.get(), &DocSelection::changed, this, &DocumentsState::announce);

    // Must come before the first run of the documents query below, which reads m_search; taken
    // later, the link's search would miss the first load.
    if (Session* session = m_deps.session) {
        if (const std::optional<QString> search = takePendingSearch(*session); search && !search->isEmpty())
            m_search = *search;
        m_linkedBrevalundId = takePendingBrevalundDocumentId(*session);
    }

    // The default fetches capture the client and the token, not the state, so a call under way
    // does not reach back into it. They are filled in before the queries below copy them.
    if (!m_deps.fetchPage) {
        ApiClient* client = &m_api;
        const DossierToken token = m_company.token();
        m_deps.fetchPage = [client, token](DocumentsQueryArgs args) {
            return serviceDocumentsPage(*client, token, std::move(args));
        };
    }
    if (!m_deps.fetchImports) {
        ApiClient* client = &m_api;
        const DossierToken token = m_company.token();
        m_deps.fetchImports = [client, token](QString status) {
            return serviceImportsOfStatus(*client, token, std::move(status));
        };
    }

    // The fetch reads the filters when the run starts (after the debounce), so a run always
    // asks for what the screen shows at that moment.
    m_query = std::make_unique<LiveQuery<DocumentsPage>>(
        [this, fetch = m_deps.fetchPage] { return fetch(documentsArgs()); }, m_deps.sleep);
    // Connected before run(), so a change signalled while the run starts is heard.
    connect(m_query.get(), &LiveQueryBase::changed, this, &DocumentsState::onQueryChanged);
    m_query->run();

    m_pendingQuery = std::make_unique<LiveQuery<std::vector<DocumentImport>>>(
        [fetch = m_deps.fetchImports] { return pendingImports(fetch); }, m_deps.sleep);
    connect(m_pendingQuery.get(), &LiveQueryBase::changed, this, &DocumentsState::announce);
    m_pendingQuery->run();

    if (m_deps.loadReferenceLists) {
        // Each list lands only while this state lives; a failure leaves it as it was.
        QPointer<DocumentsState> self(this);
        ApiClient* client = &m_api;
        const DossierToken token = m_company.token();
        launch(
            [self, client, token]() -> QCoro::Task<void> {
                std::vector<Account> accounts = co_await client->bookkeeping().accounts(token);
                // The state may have been destroyed or disposed during the wait, so both are
                // checked before a member is touched.
                if (self && !self->m_disposed) {
                    self->m_accounts = std::move(accounts);
                    self->announce();
                }
            },
            u"documents: accounts"_s);
        launch(
            [self, client, token]() -> QCoro::Task<void> {
                std::vector<VatCode> codes = co_await client->bookkeeping().vatCodes(token);
                if (self && !self->m_disposed) {
                    self->m_vatCodes = std::move(codes);
                    self->announce();
                }
            },
            u"documents: VAT codes"_s);
        launch(
            [self, client, token]() -> QCoro::Task<void> {
                std::vector<ImportEngine> engines = co_await client->documentImports().documentImportEngines(token);
                if (self && !self->m_disposed) {
                    // Until this lands m_engines is empty, which aiConfigured() answers with true;
                    // a failed load therefore leaves it true.
                    self->m_engines = std::move(engines);
                    self->announce();
                }
            },
            u"documents: import engines"_s);
        reloadThirdParties();
    }

    // Started last because tick() uses m_query without a null check.
    m_refreshTimer = m_deps.refreshTicker ? m_deps.refreshTicker() : std::make_unique<QtTicker>();
    connect(m_refreshTimer.get(), &Ticker::tick, this, &DocumentsState::tick);
    m_refreshTimer->start(kRefreshInterval);
}

// Disconnects while the members still exist, so no signal from a query, the timer or the selection
// reaches a half-destroyed state.
DocumentsState::~DocumentsState() { dispose(); }

// The pointer is guarded: it turns null when the session is destroyed before this state, so
// callers have to check it on each use.
Session* DocumentsState::session() const { return m_deps.session.data(); }

void DocumentsState::reloadThirdParties()
{
    if (m_disposed)
        return;
    // Only the last load lands: an older answer may lack a party made since.
    const int generation = ++m_thirdPartiesGeneration;
    QPointer<DocumentsState> self(this);
    ApiClient* client = &m_api;
    const DossierToken token = m_company.token();
    launch(
        [self, client, token, generation]() -> QCoro::Task<void> {
            std::vector<ThirdParty> parties = co_await client->thirdParties().thirdParties(token);
            // With loads 1 and 2 under way the counter is 2, so the answer of load 1 is dropped
            // even if it arrives last. It is dropped as well when load 2 fails, and the list then
            // stays as it was.
            if (self && !self->m_disposed && generation == self->m_thirdPartiesGeneration) {
                self->m_thirdParties = std::move(parties);
                self->announce();
            }
        },
        u"documents: third parties"_s);
}

// Does nothing when the view has set no upload rows.
void DocumentsState::forgetUploadRow(std::int64_t importId) const
{
    if (m_uploadRows.forget)
        m_uploadRows.forget(importId);
}

void DocumentsState::replaceUploadRow(const DocumentImport& updated) const
{
    if (m_uploadRows.replace)
        m_uploadRows.replace(updated);
}

void DocumentsState::dispose()
{
    if (m_disposed)
        return;
    // Set before anything is torn down: it silences announce(), makes reload(), tick() and the
    // filter changes return early, and lets the destructor call dispose() a second time without
    // effect.
    m_disposed = true;
    if (m_selection)
        disconnect(m_selection.get(), nullptr, this, nullptr);
    if (m_refreshTimer) {
        m_refreshTimer->stop();
        disconnect(m_refreshTimer.get(), nullptr, this, nullptr);
    }
    // Disconnected first, so nothing the query signals while it is disposed comes back here. The
    // object itself is kept, which leaves documentsQuery() usable until the state is destroyed.
    if (m_query) {
        disconnect(m_query.get(), nullptr, this, nullptr);
        m_query->dispose();
    }
    if (m_pendingQuery) {
        disconnect(m_pendingQuery.get(), nullptr, this, nullptr);
        m_pendingQuery->dispose();
    }
}

void DocumentsState::announce()
{
    if (!m_disposed)
        Q_EMIT changed();
}

void DocumentsState::onQueryChanged()
{
    // The lists write what they show (setVisibleDocs) when they build the answer.
    announce();
}

// ---- filters ------------------------------------------------------------------------------

void DocumentsState::setFilter(const std::function<void(DocumentFilters&)>& change)
{
    if (m_disposed)
        return;
    // Read before the change because showPending() is derived from the filters about to be
    // altered.
    const bool wasPending = showPending();
    change(m_filters);
    // The old page number and row index belong to the previous result; page 4 may not exist under
    // the new filter.
    m_page = 1;
    m_cursor = -1;
    if (wasPending != showPending()) {
        // The other list is shown from now on: what was visible belongs to the old one.
        if (showPending()) {
            m_visibleDocs.clear();
        } else {
            m_visibleImports.clear();
        }
    }
    // Announced before the reload, so the controls show the new filter without waiting for the
    // answer.
    announce();
    reload();
}

void DocumentsState::resetFilters()
{
    // The texts are cleared first because setFilter() announces, and a rebuild at that moment
    // would still read the old amounts. Sort and page size are not part of DocumentFilters and
    // stay.
    m_amountMinText.clear();
    m_amountMaxText.clear();
    setFilter([](DocumentFilters& f) { f = DocumentFilters{}; });
}

void DocumentsState::setSearchText(const QString& text)
{
    if (m_disposed || text == m_search)
        return;
    m_search = text;
    m_page = 1;
    m_cursor = -1;
    // While the imports are shown no documents call is made; the text is kept, and leaving
    // "to_validate" through setFilter() reloads the documents with it.
    if (!showPending())
        m_query->run(true);
    announce();
}

void DocumentsState::searchFor(const QString& text)
{
    if (m_disposed)
        return;
    // There is no check for an unchanged text here: searching for the same text again reloads.
    m_search = text;
    m_page = 1;
    m_cursor = -1;
    announce();
    reload();
}

QString DocumentsState::amountText(bool minimum) const { return minimum ? m_amountMinText : m_amountMaxText; }

// Neither announces nor reloads, so a half-typed amount does not touch the filter before
// commitAmount().
void DocumentsState::setAmountText(bool minimum, const QString& text)
{
    (minimum ? m_amountMinText : m_amountMaxText) = text;
}

void DocumentsState::commitAmount(bool minimum)
{
    // For example " 1 250,5" is read as 1250.5, an empty field gives no value and so removes the
    // bound, and "12x" is unreadable and leaves the filter alone.
    const AmountInput input = readAmountInput(amountText(minimum));
    if (!input.readable)
        return;
    const std::optional<Decimal>& bound = minimum ? m_filters.amountMin : m_filters.amountMax;
    // Enter followed by a lost focus commits twice; the second commit ends here instead of going
    // back to page 1 and reloading.
    if (input.value == bound)
        return;
    setFilter([minimum, value = input.value](DocumentFilters& f) { (minimum ? f.amountMin : f.amountMax) = value; });
}

// ---- derived values -------------------------------------------------------------------------

bool DocumentsState::showPending() const { return m_filters.status == u"to_validate"_s; }

QDate DocumentsState::fromDate() const
{
    // A chosen period replaces the fiscal year's dates and is not clipped to them here.
    return m_filters.period ? m_filters.period->start : m_fiscalYear.startsOn.date();
}

QDate DocumentsState::toDate() const { return m_filters.period ? m_filters.period->end : m_fiscalYear.endsOn.date(); }

// Taken from the full arguments, so the mapping stays in one place: the filter "credit" gives no
// direction here and "credit-notes" from apiType().
std::optional<QString> DocumentsState::apiDirection() const { return documentsArgs().direction; }

std::optional<QString> DocumentsState::apiType() const { return documentsArgs().type; }

int DocumentsState::activeFilterCount() const
{
    const DocumentFilters& f = m_filters;
    // The two amount bounds count as one filter: a type, a period and both a minimum and a maximum
    // make 3. Search and sort are not counted.
    return int(f.type.has_value()) + int(f.status.has_value()) + int(f.period.has_value())
           + int(f.thirdPartyId.has_value()) + int(f.amountMin.has_value() || f.amountMax.has_value());
}

bool DocumentsState::aiConfigured() const { return documentsAiConfigured(m_engines); }

int DocumentsState::rowCount() const
{
    // Counts the rows the lists last wrote, not the query's answer, since the cursor is an index
    // into those rows.
    return static_cast<int>(showPending() ? m_visibleImports.size() : m_visibleDocs.size());
}

std::optional<ImportedDocument> DocumentsState::currentDoc() const
{
    // The list can shrink without the cursor being reset: cursor 7 over 5 rows gives none rather
    // than reading past the end.
    if (showPending() || m_cursor < 0 || m_cursor >= static_cast<int>(m_visibleDocs.size()))
        return std::nullopt;
    return m_visibleDocs[static_cast<std::size_t>(m_cursor)];
}

std::optional<DocumentImport> DocumentsState::currentImport() const
{
    if (!showPending() || m_cursor < 0 || m_cursor >= static_cast<int>(m_visibleImports.size()))
        return std::nullopt;
    return m_visibleImports[static_cast<std::size_t>(m_cursor)];
}

std::vector<std::int64_t> DocumentsState::selectedDocIds() const { return selectedDocumentIds(*m_selection); }

bool DocumentsState::selecting() const { return m_selection->active(); }

std::vector<FilterSummaryItem> DocumentsState::activeFilterSummary(bool withPeriod, bool withSearch) const
{
    // The qualifier is needed: inside the class the plain name finds this member and hides the
    // free function.
    return kv::activeFilterSummary(m_filters, m_thirdParties, m_search, withPeriod, withSearch);
}

std::optional<QMap<QString, std::int64_t>> DocumentsState::lastCounts() const
{
    if (!m_query || !m_query->value())
        return std::nullopt;
    return m_query->value()->counts;
}

std::optional<std::int64_t> DocumentsState::pendingImportCount() const
{
    if (!m_pendingQuery || !m_pendingQuery->value())
        return std::nullopt;
    return static_cast<std::int64_t>(m_pendingQuery->value()->size());
}

QSet<QString> DocumentsState::availableShortcuts() const
{
    ShortcutSituation s;
    s.selectedCount = m_selection->count();
    s.visibleKeyCount = static_cast<int>(m_selection->visibleKeys().size());
    s.selectionActive = m_selection->active();
    s.rowCount = rowCount();
    const std::optional<ImportedDocument> doc = currentDoc();
    s.hasCurrentDoc = doc.has_value();
    // An empty link counts as no PDF.
    s.currentDocHasPdf = doc && doc->pdfUrl && !doc->pdfUrl->isEmpty();
    s.hasCurrentImport = currentImport().has_value();
    return availableDocumentShortcuts(s);
}

DocumentsQueryArgs DocumentsState::documentsArgs() const
{
    return buildDocumentsArgs(m_filters, m_search, m_fiscalYear.startsOn.date(), m_fiscalYear.endsOn.date(), m_sort,
                              m_ascending, m_page, m_perPage);
}

DocumentsQueryArgs DocumentsState::filterArgs(int page, int perPage) const
{
    // Passes the same filters, search and fiscal dates as documentsArgs(). A new input has to go
    // into both calls, or an action on the whole filter would cover other documents than the page
    // shows.
    return buildDocumentsArgs(m_filters, m_search, m_fiscalYear.startsOn.date(), m_fiscalYear.endsOn.date(),
                              std::nullopt, false, page, perPage);
}

// ---- paging and sort ----------------------------------------------------------------------

void DocumentsState::goToPage(int page)
{
    // There is no upper limit here; an empty page past the end is the case pageToMoveTo() answers
    // with the last page.
    if (m_disposed || page <= 0 || page == m_page)
        return;
    m_page = page;
    m_cursor = -1;
    announce();
    m_query->run();
}

void DocumentsState::setPerPage(int perPage)
{
    if (m_disposed || perPage <= 0 || perPage == m_perPage)
        return;
    m_perPage = perPage;
    // The same page number means other rows at another size: page 4 starts at row 151 with 50 per
    // page and at row 601 with 200.
    m_page = 1;
    m_cursor = -1;
    announce();
    m_query->run();
}

void DocumentsState::toggleSort(const QString& key)
{
    if (m_disposed)
        return;
    // Successive clicks on "date" give descending, then ascending, then no key, which leaves the
    // order to the service.
    const SortChoice next = nextSort(SortChoice{m_sort, m_ascending}, key);
    m_sort = next.key;
    m_ascending = next.ascending;
    m_page = 1;
    m_cursor = -1;
    announce();
    m_query->run();
}

// ---- lists, cursor, unfolded row -------------------------------------------------------------

void DocumentsState::setVisibleDocs(std::vector<ImportedDocument> docs, std::int64_t total)
{
    // Does not announce: the lists call this while they rebuild after changed(), and another
    // signal from here would start the next rebuild.
    m_visibleDocs = std::move(docs);
    m_total = total;
}

void DocumentsState::setVisibleImports(std::vector<DocumentImport> imports) { m_visibleImports = std::move(imports); }

void DocumentsState::setCursor(int index)
{
    // An unchanged index stops here and spares the view a rebuild. The range is not checked;
    // currentDoc() and currentImport() do that when they read.
    if (index == m_cursor)
        return;
    m_cursor = index;
    announce();
}

void DocumentsState::move(int step)
{
    const int count = rowCount();
    // An empty list leaves the cursor where it is.
    if (count <= 0)
        return;
    setCursor(movedCursor(m_cursor, step, count));
}

void DocumentsState::setExpandedId(std::optional<std::int64_t> id)
{
    if (id == m_expandedId)
        return;
    m_expandedId = id;
    announce();
}

void DocumentsState::toggleExpanded(std::int64_t id)
{
    // An empty optional never equals an id, so with nothing unfolded the row opens. With 12
    // unfolded, toggling 12 folds it, and toggling 15 moves the unfolding to 15, as one id is
    // kept.
    setExpandedId(m_expandedId == id ? std::nullopt : std::optional<std::int64_t>(id));
}

// ---- busy marks ------------------------------------------------------------------------------

void DocumentsState::setBusyId(std::optional<std::int64_t> id)
{
    // Setting the same mark again announces nothing; the other marks below follow the same rule.
    if (id == m_busyId)
        return;
    m_busyId = id;
    announce();
}

void DocumentsState::setBookingAll(bool on)
{
    if (on == m_bookingAll)
        return;
    m_bookingAll = on;
    announce();
}

void DocumentsState::setZipping(bool on)
{
    if (on == m_zipping)
        return;
    m_zipping = on;
    announce();
}

void DocumentsState::setExporting(bool on)
{
    // Unlike booking and zipping, this mark does not hold back the refresh in tick(); it makes
    // canExport() false.
    if (on == m_exporting)
        return;
    m_exporting = on;
    announce();
}

void DocumentsState::setOpeningImportId(std::optional<std::int64_t> id)
{
    if (id == m_openingImportId)
        return;
    m_openingImportId = id;
    announce();
}

// ---- loading -----------------------------------------------------------------------------------

void DocumentsState::reload()
{
    if (m_disposed)
        return;
    // Runs even while the documents are shown, because pendingImportCount() is taken from this
    // answer.
    m_pendingQuery->run();
    if (!showPending())
        m_query->run();
}

void DocumentsState::tick()
{
    // A reload during an action could replace the rows it works on, and one during a load would
    // ask twice. A skipped turn is not made up: the next chance is the following tick. The imports
    // list is not refreshed from here.
    if (m_disposed || m_refreshHeld || showPending() || m_busyId || m_bookingAll || m_zipping || m_query->loading())
        return;
    m_query->run();
}

void DocumentsState::onFinishedImportsCount(int finished)
{
    // Compares for any difference, so a lower number, as after a new batch, also reruns the list;
    // a first report of 0 does nothing.
    if (m_disposed || finished == m_finishedCount)
        return;
    m_finishedCount = finished;
    // Debounced, so files finishing in quick succession need not cause one call each.
    m_pendingQuery->run(true);
}

void DocumentsState::replaceDocument(const ImportedDocument& updated)
{
    if (m_disposed)
        return;
    if (const auto& page = m_query->value()) {
        const auto at = std::find_if(page->data.begin(), page->data.end(),
                                     [&](const ImportedDocument& d) { return d.id == updated.id; });
        if (at != page->data.end()) {
            // The whole page is copied and handed back through set(). Its counts and total stay as
            // the service gave them, so a document that went from pending to booked changes those
            // numbers only with the next load.
            DocumentsPage copy = *page;
            // The position is computed from the old page because the iterator belongs to it, not
            // to the copy.
            copy.data[static_cast<std::size_t>(at - page->data.begin())] = updated;
            m_query->set(std::move(copy));
        }
    }
    // The record shown is swapped for the fresh copy, never edited.
    for (ImportedDocument& shown : m_visibleDocs)
        if (shown.id == updated.id)
            shown = updated;
    // Sent last, when the page and the rows already hold the new record, and also for a document
    // that is not on this page, since a sheet may have it open.
    Q_EMIT documentReplaced(updated);
}

} // namespace kv
