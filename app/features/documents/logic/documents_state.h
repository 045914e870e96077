#pragma once
// The whole state of the documents tab, without a widget: the filters, the two live lists
// (the documents page and the imports waiting for validation), paging and the server sort,
// the keyboard cursor, the busy marks of running actions and the 20-second refresh. The
// widgets of the tab read it and call its operations; it announces every change with
// `changed()`, and the view rebuilds from it.
//
// Records are never edited: a document changed by an action is swapped for the fresh copy
// (`replaceDocument`), in the page and, through `documentReplaced`, in an open sheet.
#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "features/documents/logic/documents_rules.h"
#include "models/account_chart.h"
#include "models/bookkeeping.h"
#include "models/company.h"
#include "models/document.h"
#include "models/document_import.h"
#include "models/paged_result.h"
#include "models/third_party.h"
#include "util/clock.h"
#include "util/date_ranges.h"
#include "util/decimal.h"
#include "util/live_query.h"

namespace kv {

class OfflineHub;

class ApiClient;
class DocSelection;
class Session;

// Every argument of one documents list call, built by one pure function so that the page,
// the selection of a whole filter, the book-all count and the export all ask the same thing.
struct DocumentsQueryArgs {
    std::optional<QString> direction; // "sale" or "purchase"
    std::optional<QString> type;      // "credit-notes" or "receipts"
    std::optional<QString> status;    // never "to_validate"
    QString q;                        // trimmed; not sent when empty
    QDate from;
    QDate to;
    std::optional<std::int64_t> thirdPartyId;
    std::optional<Decimal> amountMin;
    std::optional<Decimal> amountMax;
    std::optional<QString> sort; // "dir" goes with it
    bool ascending = false;
    int page = 1;
    int perPage = 50;
    bool operator==(const DocumentsQueryArgs&) const = default;
};

// The filter values; every control changes them through `DocumentsState::setFilter`.
struct DocumentFilters {
    std::optional<QString> type;     // "sale", "purchase", "credit", "receipts"
    std::optional<QString> status;   // "to_validate", "pending", "booked", "ignored"
    std::optional<DateRange> period; // nothing: the fiscal year
    std::optional<std::int64_t> thirdPartyId;
    std::optional<Decimal> amountMin;
    std::optional<Decimal> amountMax;
    bool operator==(const DocumentFilters&) const = default;
};

using DocumentsPage = PagedResult<ImportedDocument>;

// A year, or one quarter of it, that holds documents (offered by the period button).
struct DocumentsPeriodBucket {
    int year = 0;
    std::optional<int> quarter;
    int count = 0;
};
// The dossier's buckets of source "documents"; an empty list when the call fails.
QCoro::Task<std::vector<DocumentsPeriodBucket>> documentsPeriodBuckets(ApiClient& api, DossierToken companyToken);

// What the state waits with and asks through; tests put fakes here.
struct DocumentsStateDependencies {
    SleepFor sleep{};               // the 250 ms debounce; empty: a real timer
    TickerFactory refreshTicker{};  // the 20 s refresh; empty: a QtTicker
    Now now{};                      // "today" for overdue rows; empty: the system clock
    bool loadReferenceLists = true; // accounts, VAT codes, engines and third parties
    // The documents page for given arguments; empty: the service's documents list.
    std::function<QCoro::Task<DocumentsPage>(DocumentsQueryArgs)> fetchPage{};
    // The first page (at most 100) of the imports of one status; empty: the service.
    std::function<QCoro::Task<std::vector<DocumentImport>>(QString status)> fetchImports{};
    // The signed-in user's session: the link it keeps for the next documents tab, the scroll
    // positions it remembers; none (a view shown alone) carries nothing.
    QPointer<Session> session{};
    // The offline layer of this run, which zips documents when the service is out of reach;
    // none: the service alone.
    OfflineHub* offline = nullptr;
};

class DocumentsState : public QObject {
    Q_OBJECT
public:
    using Dependencies = DocumentsStateDependencies;

    // Starts both queries and the side loads at once (with the panel link's search, when the
    // frame left one in the current session: see `takePendingSearch`).
    DocumentsState(ApiClient& api, Company company, FiscalYear fiscalYear, Dependencies deps = {},
                   QObject* parent = nullptr);
    ~DocumentsState() override;

    // ---- what the frame leaves for the next documents tab (a followed panel link) ------
    // Kept in the session of the user who followed the link, so it never reaches another user.
    static void setPendingLink(Session& session, std::optional<QString> search,
                               std::optional<QString> brevalundDocumentId);
    // Read once: the first state made afterwards in that session takes and clears them.
    static std::optional<QString> takePendingSearch(Session& session);
    static std::optional<QString> takePendingBrevalundDocumentId(Session& session);
    // The sibling product's document id this state took from the link at its start (its
    // import's review opens after the first frame), or none.
    const std::optional<QString>& linkedBrevalundDocumentId() const { return m_linkedBrevalundId; }

    ApiClient& api() const { return m_api; }
    // The signed-in user's session, none for a view shown alone.
    Session* session() const;
    OfflineHub* offline() const { return m_deps.offline; }
    const Company& company() const { return m_company; }
    const FiscalYear& fiscalYear() const { return m_fiscalYear; }
    DossierToken token() const { return m_company.token(); }
    // Today's local date by the injected clock (overdue rows).
    QDate today() const { return nowFrom(m_deps.now).date(); }

    // ---- lists ------------------------------------------------------------------------
    LiveQuery<DocumentsPage>& documentsQuery() { return *m_query; }
    LiveQuery<std::vector<DocumentImport>>& pendingQuery() { return *m_pendingQuery; }
    DocSelection& selection() { return *m_selection; }
    // Shared by every picker of the documents' lines.
    const AccountChart& accounts() const { return m_accounts; }
    const std::vector<VatCode>& vatCodes() const { return m_vatCodes; }
    const std::vector<ThirdParty>& thirdParties() const { return m_thirdParties; }
    const std::optional<std::vector<ImportEngine>>& engines() const { return m_engines; }

    // ---- filters ------------------------------------------------------------------------
    const DocumentFilters& filters() const { return m_filters; }
    // Applies the change, back to page 1 with no cursor, then reloads.
    void setFilter(const std::function<void(DocumentFilters&)>& change);
    // Clears every filter and both amount texts; the search stays.
    void resetFilters();
    QString searchText() const { return m_search; }
    // Typing: page 1, no cursor; documents reload debounced (imports filter themselves).
    void setSearchText(const QString& text);
    // Fills the search and reloads at once (a link chip of the details).
    void searchFor(const QString& text);
    // The amount fields' texts and their commit (Enter, focus lost).
    QString amountText(bool minimum) const;
    void setAmountText(bool minimum, const QString& text);
    void commitAmount(bool minimum);

    // ---- derived values -----------------------------------------------------------------
    bool showPending() const;
    QDate fromDate() const;
    QDate toDate() const;
    std::optional<QString> apiDirection() const;
    std::optional<QString> apiType() const;
    int activeFilterCount() const;
    bool aiConfigured() const;
    int rowCount() const;
    std::optional<ImportedDocument> currentDoc() const;
    std::optional<DocumentImport> currentImport() const;
    bool canExport() const { return !m_exporting && !showPending(); }
    std::vector<std::int64_t> selectedDocIds() const;
    bool selecting() const;
    // The labels of the active filters (see activeFilterSummary in documents_rules.h).
    std::vector<FilterSummaryItem> activeFilterSummary(bool withPeriod = true, bool withSearch = true) const;
    // The counts map of the last documents answer; none before one arrived.
    std::optional<QMap<QString, std::int64_t>> lastCounts() const;
    // The number of imports of the last imports answer; none before one arrived.
    std::optional<std::int64_t> pendingImportCount() const;
    // The shortcut ids that have a handler now.
    QSet<QString> availableShortcuts() const;
    // The page's arguments, and the same filters for the other callers (no sort, the given
    // page and page size).
    DocumentsQueryArgs documentsArgs() const;
    DocumentsQueryArgs filterArgs(int page, int perPage) const;

    // ---- paging and sort ----------------------------------------------------------------
    int page() const { return m_page; }
    int perPage() const { return m_perPage; }
    void goToPage(int page);
    void setPerPage(int perPage);
    const std::optional<QString>& sortKey() const { return m_sort; }
    bool ascending() const { return m_ascending; }
    void toggleSort(const QString& key);

    // ---- what the lists last showed, the cursor and the unfolded row ----------------------
    const std::vector<ImportedDocument>& visibleDocs() const { return m_visibleDocs; }
    const std::vector<DocumentImport>& visibleImports() const { return m_visibleImports; }
    std::int64_t total() const { return m_total; }
    // Written by the page builder (documents) and the imports list.
    void setVisibleDocs(std::vector<ImportedDocument> docs, std::int64_t total);
    void setVisibleImports(std::vector<DocumentImport> imports);
    int cursor() const { return m_cursor; }
    void setCursor(int index);
    void move(int step);
    std::optional<std::int64_t> expandedId() const { return m_expandedId; }
    void setExpandedId(std::optional<std::int64_t> id);
    // Unfolds the document's details, or folds them when they are already unfolded.
    void toggleExpanded(std::int64_t id);

    // ---- busy marks --------------------------------------------------------------------
    std::optional<std::int64_t> busyId() const { return m_busyId; }
    void setBusyId(std::optional<std::int64_t> id);
    bool bookingAll() const { return m_bookingAll; }
    void setBookingAll(bool on);
    bool zipping() const { return m_zipping; }
    void setZipping(bool on);
    bool exporting() const { return m_exporting; }
    void setExporting(bool on);
    std::optional<std::int64_t> openingImportId() const { return m_openingImportId; }
    void setOpeningImportId(std::optional<std::int64_t> id);

    // ---- loading -----------------------------------------------------------------------
    // Imports always; documents unless the imports are shown.
    void reload();
    // The 20-second refresh (also called by tests).
    void tick();
    // While held the 20-second refresh skips its turns: the view holds it while the keyboard
    // is inside the list, whose rebuild would throw the user's place away.
    void setRefreshHeld(bool held) { m_refreshHeld = held; }
    // Imports finished by the batch: reruns the imports list, debounced, when the number
    // of finished files changed.
    void onFinishedImportsCount(int finished);
    // Swaps a changed document into the page (and announces it for an open sheet).
    void replaceDocument(const ImportedDocument& updated);
    // Everything stops: queries disposed, timer stopped, no further change announced.
    void dispose();
    // The third parties again: a validation may have made one.
    void reloadThirdParties();

    // ---- the tab's upload rows ---------------------------------------------------------------
    // What the uploads of the tab do with a row whose import was decided in a review or the
    // resolver; the view fills them when the tab has uploads.
    struct UploadRows {
        std::function<void(std::int64_t importId)> forget;
        std::function<void(const DocumentImport& updated)> replace;
    };
    void setUploadRows(UploadRows rows) { m_uploadRows = std::move(rows); }
    void forgetUploadRow(std::int64_t importId) const;
    void replaceUploadRow(const DocumentImport& updated) const;

Q_SIGNALS:
    void changed();
    void documentReplaced(const ImportedDocument& updated);

private:
    ApiClient& m_api;
    Company m_company;
    FiscalYear m_fiscalYear;
    Dependencies m_deps;
    std::unique_ptr<LiveQuery<DocumentsPage>> m_query;
    std::unique_ptr<LiveQuery<std::vector<DocumentImport>>> m_pendingQuery;
    std::unique_ptr<DocSelection> m_selection;
    std::unique_ptr<Ticker> m_refreshTimer;
    AccountChart m_accounts;
    std::vector<VatCode> m_vatCodes;
    std::vector<ThirdParty> m_thirdParties;
    std::optional<std::vector<ImportEngine>> m_engines;
    DocumentFilters m_filters;
    QString m_search;
    QString m_amountMinText;
    QString m_amountMaxText;
    std::optional<std::int64_t> m_expandedId;
    std::optional<std::int64_t> m_busyId;
    int m_cursor = -1;
    std::vector<ImportedDocument> m_visibleDocs;
    std::vector<DocumentImport> m_visibleImports;
    int m_page = 1;
    int m_perPage = 50;
    std::optional<std::int64_t> m_openingImportId;
    int m_finishedCount = 0;
    bool m_bookingAll = false;
    bool m_refreshHeld = false;
    bool m_zipping = false;
    std::int64_t m_total = 0;
    bool m_exporting = false;
    std::optional<QString> m_sort;
    bool m_ascending = false;
    bool m_disposed = false;
    std::optional<QString> m_linkedBrevalundId;
    UploadRows m_uploadRows;
    int m_thirdPartiesGeneration = 0;

    void onQueryChanged();
    void announce();
};

} // namespace kv
