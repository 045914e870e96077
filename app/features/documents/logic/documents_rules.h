#pragma once
// The rules of the documents tab that need no state object and no widget: what one list
// call asks, how the three lists of imports waiting for validation become one, how a typed
// amount is read, which counts the filter segments show, where an empty page moves to, how
// the header lays out at a given width, how the server sort cycles and which shortcuts
// answer. The state and the widgets call them; the tests check them directly.
#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

#include "util/list_cursor.h"
#include "models/document.h"
#include "models/document_import.h"
#include "models/paged_result.h"
#include "models/third_party.h"
#include "util/date_ranges.h"
#include "util/decimal.h"

namespace kv {

struct DocumentsQueryArgs;
struct DocumentFilters;

// ---- one list call ---------------------------------------------------------------------

// Everything a documents list call asks, from the filters, the search text and the fiscal
// year's dates. "sale" and "purchase" go as a direction; "credit" and "receipts" as a type
// and without direction; "to_validate" sends no status.
DocumentsQueryArgs buildDocumentsArgs(const DocumentFilters& filters, const QString& search, QDate fiscalStart,
                                      QDate fiscalEnd, const std::optional<QString>& sort, bool ascending, int page,
                                      int perPage);

// ---- imports waiting for validation -------------------------------------------------------

inline constexpr const char* kPendingImportStatuses[] = {"ready", "needs_review", "duplicate"};

// The answers for "ready", "needs_review" and "duplicate", in that order, as one list: an
// import of another status is dropped, one met twice keeps its first place with the later
// record, and the list runs newest first (no creation time counts as 1 January 2000,
// 00:00 local time).
std::vector<DocumentImport> mergePendingImports(const std::vector<std::vector<DocumentImport>>& answers);

// ---- amounts --------------------------------------------------------------------------

// A typed bound: `readable` false when the text does not read as a number (the bound then
// stays as it was); else `value`, none for an empty field.
struct AmountInput {
    bool readable = false;
    std::optional<Decimal> value;
    bool operator==(const AmountInput&) const = default;
};
// Trimmed, plain spaces (U+0020) removed, "," read as "." (readAmount). Other space characters
// stay and make the text unreadable; "NaN", "Infinity" and amounts past the typed bound never
// read.
AmountInput readAmountInput(const QString& text);

// ---- counts -----------------------------------------------------------------------------

// The first of `keys` present in `counts`, else none.
std::optional<std::int64_t> firstCount(const QMap<QString, std::int64_t>& counts, const QStringList& keys);
// The badge of a type segment (none: "all"); none without a documents answer.
std::optional<std::int64_t> typeSegmentCount(const std::optional<QMap<QString, std::int64_t>>& counts,
                                             const std::optional<QString>& type);
// The badge of a status segment; `pendingImports` is the size of the last imports answer
// (none without one), shown for "to_validate" only from 1 up.
std::optional<std::int64_t> statusSegmentCount(const std::optional<QMap<QString, std::int64_t>>& counts,
                                               std::optional<std::int64_t> pendingImports,
                                               const std::optional<QString>& status);

// The numbers of the counts line: the answer's counts, else the documents of that status on
// the page.
struct StatusCounts {
    std::int64_t pending = 0;
    std::int64_t booked = 0;
    std::int64_t ignored = 0;
    bool operator==(const StatusCounts&) const = default;
};
StatusCounts pageStatusCounts(const PagedResult<ImportedDocument>& page);

// ---- paging -----------------------------------------------------------------------------

// An empty page beyond the last one moves to the last page; none: stay.
std::optional<int> pageToMoveTo(const PagedResult<ImportedDocument>& page);

struct PaginationInfo {
    std::int64_t from = 0;
    std::int64_t to = 0;
    std::int64_t total = 0;
    std::int64_t page = 1;
    std::int64_t pages = 1; // 1 when the answer gives 0 or less
    bool canGoBack = false;
    bool canGoForward = false;
    bool operator==(const PaginationInfo&) const = default;
};
// From the view's page size, not the service's.
PaginationInfo paginationInfo(const PagedResult<ImportedDocument>& page, int perPage);
inline constexpr int kPerPageChoices[] = {25, 50, 100, 200};

// ---- server sort --------------------------------------------------------------------------

struct SortChoice {
    std::optional<QString> key;
    bool ascending = false;
    bool operator==(const SortChoice&) const = default;
};
// A click on a sortable header: first direction descending for "date", "total" and "due",
// ascending otherwise; the second click turns it, the third goes back to the service's order.
SortChoice nextSort(const SortChoice& current, const QString& key);

// ---- cursor -------------------------------------------------------------------------------

// The cursor's steps: movedCursor (util/list_cursor.h).

// ---- desktop header -----------------------------------------------------------------------

struct DocumentsHeaderLayout {
    bool twoRows = false;  // under 900: title and search, then the buttons
    bool moreMenu = false; // under 1150: export, invoice and import go into a menu
    int searchWidth = 240; // 200 in one row under 1150
    bool operator==(const DocumentsHeaderLayout&) const = default;
};
DocumentsHeaderLayout documentsHeaderLayout(int width);

// ---- shortcuts ------------------------------------------------------------------------------

// What decides which shortcut ids have a handler at a given moment.
struct ShortcutSituation {
    int selectedCount = 0;
    int visibleKeyCount = 0;
    bool selectionActive = false;
    int rowCount = 0;
    bool hasCurrentDoc = false;
    bool currentDocHasPdf = false;
    bool hasCurrentImport = false;
};
// The ids of the view's table that are available; "find", "refresh", "create" and
// "create_alt" always are.
QSet<QString> availableDocumentShortcuts(const ShortcutSituation& situation);
// The twelve ids of the view's table, in table order.
QStringList documentShortcutIds();

// ---- reading engines ---------------------------------------------------------------------

// True before the engines are known; then true when one configured engine reads documents
// (the structured formats "xml", "ubl", "peppol" and "none" do not).
bool documentsAiConfigured(const std::optional<std::vector<ImportEngine>>& engines);

// ---- active filters ----------------------------------------------------------------------

// One label of the active filters' summary: a catalogue key (with its arguments) or a text
// to show as it is; the period and the amounts are formatted by the widget.
struct FilterSummaryItem {
    enum class Kind { type, status, period, thirdParty, amount, search };
    Kind kind = Kind::type;
    QString key;  // empty: show `text`
    QString text; // raw value, party name, "#<id>" or the search text
    std::optional<DateRange> period;
    std::optional<Decimal> min;
    std::optional<Decimal> max;
    bool operator==(const FilterSummaryItem&) const = default;
};

// The label key of a type or status filter value; none for a value outside the list (it is
// then shown unchanged).
std::optional<QString> typeLabelKey(const QString& type);
std::optional<QString> statusLabelKey(const QString& status);

// The labels of the active filters, in order: type, status, period (`withPeriod`), third
// party (its name from `thirdParties`, else "#" and the id), amounts, search (`withSearch`,
// only when the trimmed text is not empty).
std::vector<FilterSummaryItem> activeFilterSummary(const DocumentFilters& filters,
                                                   const std::vector<ThirdParty>& thirdParties, const QString& search,
                                                   bool withPeriod = true, bool withSearch = true);

} // namespace kv
