/*
 * Holds the decisions of the documents tab as functions of their arguments, with no state kept
 * between calls. On the way out, filters, search and sort become query arguments; on the way back,
 * pages, counts and import answers become segment numbers, paging details and one merged import
 * list. The rest decides header layout, usable shortcuts and the summary of active filters. Absent
 * values carry meaning throughout: a count that is not known is returned as none and not as 0.
 */
#include "features/documents/logic/documents_rules.h"

#include <QHash>

#include <algorithm>

#include "features/documents/logic/documents_state.h"

namespace kv {

using namespace Qt::StringLiterals;

DocumentsQueryArgs buildDocumentsArgs(const DocumentFilters& filters, const QString& search, QDate fiscalStart,
                                      QDate fiscalEnd, const std::optional<QString>& sort, bool ascending, int page,
                                      int perPage)
{
    DocumentsQueryArgs args;
    const std::optional<QString>& type = filters.type;
    // One filter feeds two different arguments. "credit" and "receipts" go into `type`, the first
    // under the name "credit-notes", while a value such as "sale" goes into `direction`. Without a
    // filter both stay unset.
    if (type == u"credit"_s)
        args.type = u"credit-notes"_s;
    else if (type == u"receipts"_s)
        args.type = u"receipts"_s;
    else
        args.direction = type;
    // "to_validate" belongs to the pending imports and is not sent as a document status. An unset
    // status passes this test and is copied as unset.
    if (filters.status != u"to_validate"_s)
        args.status = filters.status;
    args.q = search.trimmed();
    // A chosen period replaces both fiscal bounds together; the two are not intersected.
    args.from = filters.period ? filters.period->start : fiscalStart;
    args.to = filters.period ? filters.period->end : fiscalEnd;
    args.thirdPartyId = filters.thirdPartyId;
    args.amountMin = filters.amountMin;
    args.amountMax = filters.amountMax;
    args.sort = sort;
    // Without a sort the direction means nothing, so it is fixed at false and two unsorted
    // requests do not differ by it.
    args.ascending = sort ? ascending : false;
    args.page = page;
    args.perPage = perPage;
    return args;
}

std::vector<DocumentImport> mergePendingImports(const std::vector<std::vector<DocumentImport>>& answers)
{
    static const QSet<QString> kept{u"ready"_s, u"needs_review"_s, u"duplicate"_s};
    std::vector<DocumentImport> merged;
    // Maps an import's id to its index in `merged`. Indexes stay valid while the vector grows, but
    // not after the sort, so the map must not be used past that point.
    QHash<std::int64_t, std::size_t> place;
    for (const auto& answer : answers) {
        for (const DocumentImport& import : answer) {
            if (!kept.contains(import.status))
                continue;
            if (const auto it = place.constFind(import.id); it != place.constEnd()) {
                // An import met again in a later answer replaces the earlier copy at its place, so
                // each id appears once.
                merged[*it] = import;
            } else {
                place.insert(import.id, merged.size());
                merged.push_back(import);
            }
        }
    }
    // Imports without a valid creation time count as made at the start of 2000, which puts them
    // behind those created since.
    const QDateTime undated(QDate(2000, 1, 1), QTime(0, 0), Qt::LocalTime);
    const auto created = [&](const DocumentImport& i) {
        return (i.createdAt && i.createdAt->isValid() ? *i.createdAt : undated).toMSecsSinceEpoch();
    };
    // Newest first. The stable sort keeps the order of the answers for imports with equal times,
    // so their rows do not swap between refreshes.
    std::stable_sort(merged.begin(), merged.end(),
                     [&](const DocumentImport& a, const DocumentImport& b) { return created(a) > created(b); });
    return merged;
}

AmountInput readAmountInput(const QString& text)
{
    // Blank text is a valid entry meaning "no limit", unlike unreadable text, which gets a default
    // AmountInput.
    if (text.trimmed().isEmpty())
        return AmountInput{true, std::nullopt};
    // Only plain spaces are dropped: any other space character inside leaves the text unread.
    const std::optional<Decimal> value = readAmount(text, AmountBlanks::plain);
    if (!value)
        return AmountInput{};
    return AmountInput{true, value};
}

// Returns the first key that is present, even when its count is 0: with "sale" at 0 and "sales" at
// 5, the answer is 0.
std::optional<std::int64_t> firstCount(const QMap<QString, std::int64_t>& counts, const QStringList& keys)
{
    for (const QString& key : keys)
        if (const auto it = counts.constFind(key); it != counts.constEnd())
            return *it;
    return std::nullopt;
}

std::optional<std::int64_t> typeSegmentCount(const std::optional<QMap<QString, std::int64_t>>& counts,
                                             const std::optional<QString>& type)
{
    if (!counts)
        return std::nullopt;
    // Each segment accepts several spellings of its key, tried in order. An unknown type, or one
    // with no matching key, has no count.
    if (!type)
        return firstCount(*counts, {u"all_types"_s, u"types_total"_s});
    if (*type == u"sale"_s)
        return firstCount(*counts, {u"sale"_s, u"sales"_s});
    if (*type == u"purchase"_s)
        return firstCount(*counts, {u"purchase"_s, u"purchases"_s});
    if (*type == u"credit"_s)
        return firstCount(*counts, {u"credit_notes"_s, u"credit-notes"_s, u"credit_note"_s});
    if (*type == u"receipts"_s)
        return firstCount(*counts, {u"receipts"_s, u"receipt"_s});
    return std::nullopt;
}

std::optional<std::int64_t> statusSegmentCount(const std::optional<QMap<QString, std::int64_t>>& counts,
                                               std::optional<std::int64_t> pendingImports,
                                               const std::optional<QString>& status)
{
    // Handled before the test on `counts`, because this number comes from the imports and is
    // available without them. Zero pending imports give none.
    if (status == u"to_validate"_s) {
        if (pendingImports && *pendingImports >= 1)
            return pendingImports;
        return std::nullopt;
    }
    if (!counts)
        return std::nullopt;
    if (!status) {
        const auto pending = firstCount(*counts, {u"pending"_s});
        const auto booked = firstCount(*counts, {u"booked"_s});
        const auto ignored = firstCount(*counts, {u"ignored"_s});
        // The sum needs all three parts. With 4 pending and 10 booked but no "ignored" key, the
        // result is none and not a misleading 14.
        if (pending && booked && ignored)
            return *pending + *booked + *ignored;
        return std::nullopt;
    }
    if (*status == u"pending"_s || *status == u"booked"_s || *status == u"ignored"_s)
        return firstCount(*counts, {*status});
    return std::nullopt;
}

StatusCounts pageStatusCounts(const PagedResult<ImportedDocument>& page)
{
    const auto count = [&](const QString& status) -> std::int64_t {
        if (const auto given = firstCount(page.counts, {status}))
            return *given;
        // Without a count in the answer, only the rows of this page are counted, so the number can
        // be lower than that of the whole list.
        return std::count_if(page.data.begin(), page.data.end(),
                             [&](const ImportedDocument& d) { return d.status == status; });
    };
    return StatusCounts{count(u"pending"_s), count(u"booked"_s), count(u"ignored"_s)};
}

std::optional<int> pageToMoveTo(const PagedResult<ImportedDocument>& page)
{
    if (!page.data.empty())
        return std::nullopt;
    // Covers a page left empty because the list shrank: on page 3 with a last page of 2, the move
    // is to 2. An empty page 1, or a last page of 0, gives no move.
    if (page.currentPage > 1 && page.lastPage >= 1 && page.lastPage <= page.currentPage - 1)
        return static_cast<int>(page.lastPage);
    return std::nullopt;
}

PaginationInfo paginationInfo(const PagedResult<ImportedDocument>& page, int perPage)
{
    PaginationInfo info;
    const std::int64_t shown = static_cast<std::int64_t>(page.data.size());
    // With 25 per page, page 3 holding 7 rows runs from 51 to 57. The upper end uses the rows
    // received, so a short last page is not overstated.
    info.from = (page.currentPage - 1) * perPage + 1;
    info.to = (page.currentPage - 1) * perPage + shown;
    info.total = page.total;
    info.page = page.currentPage;
    // An empty list still reads as one page; the forward test below keeps using the raw value.
    info.pages = page.lastPage <= 0 ? 1 : page.lastPage;
    info.canGoBack = page.currentPage >= 2;
    info.canGoForward = page.currentPage < page.lastPage;
    return info;
}

SortChoice nextSort(const SortChoice& current, const QString& key)
{
    // Dates and totals start descending, other columns ascending. Repeated clicks on one column
    // cycle through three states: "date" goes descending, ascending, then back to the default
    // choice. A click on another column starts that column's cycle afresh.
    const bool firstAscending = !(key == u"date"_s || key == u"total"_s || key == u"due"_s);
    if (current.key == key) {
        if (current.ascending == firstAscending)
            return SortChoice{key, !firstAscending};
        return SortChoice{};
    }
    return SortChoice{key, firstAscending};
}

DocumentsHeaderLayout documentsHeaderLayout(int width)
{
    // At 899 there are two rows, the menu and a search of 240; at 1000 one row, the menu and 200;
    // at 1150 one row, no menu and 240 again.
    DocumentsHeaderLayout layout;
    layout.twoRows = width < 900;
    layout.moreMenu = width < 1150;
    // Over two rows the search has the width of a whole row to itself.
    layout.searchWidth = (!layout.twoRows && width < 1150) ? 200 : 240;
    return layout;
}

// Every id that availableDocumentShortcuts can return is listed here, so an id added there belongs
// here too.
QStringList documentShortcutIds()
{
    return {u"find"_s,  u"refresh"_s, u"create"_s,   u"create_alt"_s, u"export"_s,  u"select_all"_s,
            u"close"_s, u"next"_s,    u"previous"_s, u"open"_s,       u"preview"_s, u"delete"_s};
}

QSet<QString> availableDocumentShortcuts(const ShortcutSituation& s)
{
    QSet<QString> ids{u"find"_s, u"refresh"_s, u"create"_s, u"create_alt"_s};
    if (s.selectedCount > 0)
        ids.insert(u"export"_s);
    if (s.visibleKeyCount > 0)
        ids.insert(u"select_all"_s);
    if (s.selectionActive)
        ids.insert(u"close"_s);
    if (s.rowCount > 0) {
        ids.insert(u"next"_s);
        ids.insert(u"previous"_s);
    }
    // Opening works on an import or a document, while preview needs a document with a PDF and
    // delete applies to an import only.
    if (s.hasCurrentImport || s.hasCurrentDoc)
        ids.insert(u"open"_s);
    if (s.hasCurrentDoc && s.currentDocHasPdf)
        ids.insert(u"preview"_s);
    if (s.hasCurrentImport)
        ids.insert(u"delete"_s);
    return ids;
}

bool documentsAiConfigured(const std::optional<std::vector<ImportEngine>>& engines)
{
    // While the engines are unknown the answer is true, so nothing is reported as unconfigured too
    // early. A known but empty list gives false.
    if (!engines)
        return true;
    static const QSet<QString> notReading{u"xml"_s, u"ubl"_s, u"peppol"_s, u"none"_s};
    return std::any_of(engines->begin(), engines->end(),
                       [](const ImportEngine& e) { return e.configured && !notReading.contains(e.id); });
}

// None for an unknown type lets the caller decide; activeFilterSummary then leaves the key empty
// and still passes the raw value as text.
std::optional<QString> typeLabelKey(const QString& type)
{
    if (type == u"sale"_s)
        return u"documents.filter_sales"_s;
    if (type == u"purchase"_s)
        return u"documents.filter_purchases"_s;
    if (type == u"credit"_s)
        return u"documents.filter_credit_notes"_s;
    if (type == u"receipts"_s)
        return u"batch.filter_receipts"_s;
    return std::nullopt;
}

std::optional<QString> statusLabelKey(const QString& status)
{
    if (status == u"to_validate"_s)
        return u"imports.filter_to_validate"_s;
    if (status == u"pending"_s)
        return u"documents.status_pending"_s;
    if (status == u"booked"_s)
        return u"documents.status_booked"_s;
    if (status == u"ignored"_s)
        return u"documents.status_ignored"_s;
    return std::nullopt;
}

// Items come in a fixed order: type, status, period, third party, amount, search. The two flags
// let a caller leave out the period or the search even when they are set.
std::vector<FilterSummaryItem> activeFilterSummary(const DocumentFilters& filters,
                                                   const std::vector<ThirdParty>& thirdParties, const QString& search,
                                                   bool withPeriod, bool withSearch)
{
    using Kind = FilterSummaryItem::Kind;
    std::vector<FilterSummaryItem> items;
    if (filters.type) {
        FilterSummaryItem item;
        item.kind = Kind::type;
        item.key = typeLabelKey(*filters.type).value_or(QString());
        item.text = *filters.type;
        items.push_back(item);
    }
    if (filters.status) {
        FilterSummaryItem item;
        item.kind = Kind::status;
        item.key = statusLabelKey(*filters.status).value_or(QString());
        item.text = *filters.status;
        items.push_back(item);
    }
    if (withPeriod && filters.period) {
        FilterSummaryItem item;
        item.kind = Kind::period;
        item.period = filters.period;
        items.push_back(item);
    }
    if (filters.thirdPartyId) {
        FilterSummaryItem item;
        item.kind = Kind::thirdParty;
        const auto party = std::find_if(thirdParties.begin(), thirdParties.end(),
                                        [&](const ThirdParty& p) { return p.id == *filters.thirdPartyId; });
        // A party that is not in the given list is shown by its id, such as "#42", so the active
        // filter stays visible.
        item.text = party != thirdParties.end() ? party->name : u"#"_s + QString::number(*filters.thirdPartyId);
        items.push_back(item);
    }
    if (filters.amountMin || filters.amountMax) {
        FilterSummaryItem item;
        item.kind = Kind::amount;
        item.min = filters.amountMin;
        item.max = filters.amountMax;
        // Both limits must be tested first; otherwise a range from 10 to 50 would be worded as if
        // it had only an upper limit.
        if (filters.amountMin && filters.amountMax)
            item.key = u"flt.amount_between"_s;
        else if (filters.amountMax)
            item.key = u"flt.amount_to"_s;
        else
            item.key = u"flt.amount_from"_s;
        items.push_back(item);
    }
    // Search text made only of spaces counts as no search, matching the trimmed text that
    // buildDocumentsArgs sends.
    if (withSearch && !search.trimmed().isEmpty()) {
        FilterSummaryItem item;
        item.kind = Kind::search;
        item.key = u"flt.search"_s;
        item.text = search.trimmed();
        items.push_back(item);
    }
    return items;
}

} // namespace kv
