#pragma once
// The state of the entries register of one dossier and fiscal year, without a widget: the
// filters the service applies, the sort it is asked for, the search over the rows held, the
// keyboard cursor, the open row, the selection, the running export and reversal, and the
// further pages the grid loads. The view draws what this holds and calls its operations.
#include <QDate>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "features/books/logic/entries_rules.h"
#include "models/bookkeeping.h"
#include "models/third_party.h"
#include "services/endpoints/bookkeeping.h"
#include "services/endpoints/exports.h"
#include "util/decimal.h"

namespace kv {

// The filters the service applies to every page and export.
struct EntryFilters {
    std::optional<std::int64_t> journalId;
    std::optional<QDate> from; // the period's first day
    std::optional<QDate> to;   // and its last
    std::optional<std::int64_t> thirdPartyId;
    std::optional<Decimal> amountMin;
    std::optional<Decimal> amountMax;
    QString account; // account number prefix, empty for none

    bool hasPeriod() const { return from.has_value() && to.has_value(); }
    // 0 to 5: journal, period, third party, account, amount range.
    int activeCount() const;
    bool operator==(const EntryFilters&) const = default;
};

// One page as asked: the filters and sort in force when the ask was made.
struct EntryPageRequest {
    EntryFilters filters;
    entries::EntrySort sort;
    int page = 1;

    EntryFilter apiFilter() const;
};

// How a load of every page ended.
struct LoadAllOutcome {
    enum class Kind {
        skipped,   // one was already running, or everything was loaded
        done,      // the last page was read
        failed,    // the service refused a page; the rows read so far stay
        repeated,  // a page brought only rows already held: the service does not page
        abandoned, // a reload or the register's end overtook it; its rows were dropped
    };
    Kind kind = Kind::skipped;
    qsizetype rows = 0; // page 1 and the further rows, after a done load
    QString message;    // the service's message of a failed page
};

enum class HeaderCheck { none, some, all };

class EntriesRegister : public QObject {
    Q_OBJECT
public:
    static constexpr int kPageSize = 100;
    using PageFetch = std::function<QCoro::Task<std::vector<JournalEntry>>(EntryPageRequest)>;
    using AmountText = std::function<QString(const Decimal&)>;
    using PeriodText = std::function<QString(const QDate& from, const QDate& to)>;

    EntriesRegister(std::int64_t fiscalYearId, QString fiscalYearCode, QObject* parent = nullptr);

    std::int64_t fiscalYearId() const { return m_fiscalYearId; }
    QString fiscalYearCode() const { return m_fiscalYearCode; }

    // ---- filters and sort (each change resets the cursor and reloads) ----
    const EntryFilters& filters() const { return m_filters; }
    const entries::EntrySort& sort() const { return m_sort; }
    void setFilters(const EntryFilters& filters);
    void toggleSort(const QString& key);
    // Clears every filter; the search and the sort stay.
    void resetFilters();
    // The typed bound, when it reads as a number and differs; answers whether it changed.
    bool commitAmount(bool minimum, const QString& text);
    bool commitAccount(const QString& text);
    int activeFilterCount() const { return m_filters.activeCount(); }
    // The pieces of the active filters line, in order.
    QStringList activeFilterSummary(const std::vector<Journal>& journals, const std::vector<ThirdParty>& parties,
                                    const PeriodText& periodText, const AmountText& amountText) const;

    // Drops the further pages and the all-loaded mark; the view then asks page 1 again.
    void reload();
    // Rises with every reload: an answer asked under an older one belongs to other filters.
    std::int64_t generation() const { return m_generation; }
    EntryPageRequest pageRequest(int page = 1) const { return {m_filters, m_sort, page}; }

    // ---- rows ----
    void setFirstPage(std::vector<JournalEntry> rows);
    const std::vector<JournalEntry>& firstPage() const { return m_firstPage; }
    // A deque: appending a page moves none of the rows already held, so the visible rows
    // can point into it while pages come in.
    const std::deque<JournalEntry>& extraPages() const { return m_extraPages; }
    // The grid shows the further pages; the list shows page 1 only.
    void setGridMode(bool on);
    bool gridMode() const { return m_gridMode; }
    void setSearch(const QString& text);
    QString search() const { return m_search; }
    // The rows held by the presentation, narrowed by the search.
    const std::vector<const JournalEntry*>& visibleRows() const { return m_visible; }
    const JournalEntry* findEntry(std::int64_t id) const;

    // ---- keyboard and the open row ----
    int cursor() const { return m_cursor; }
    void move(int step);
    void setCursor(int index);
    const JournalEntry* current() const;
    std::optional<std::int64_t> expanded() const { return m_expanded; }
    void toggleExpanded(std::int64_t id);

    // ---- selection ----
    const QSet<std::int64_t>& selection() const { return m_selection; }
    void setSelected(std::int64_t id, bool selected);
    HeaderCheck headerCheck() const;
    // All visible selected: unselects them; else selects them all.
    void toggleAllVisible();
    void selectAllVisible();
    void clearSelection();

    // ---- reversal and export ----
    std::optional<std::int64_t> beingReversed() const { return m_beingReversed; }
    void setBeingReversed(std::optional<std::int64_t> id);
    bool exportRunning() const { return m_exportRunning; }
    void setExportRunning(bool running);
    // The body of an XLSX or CSV export: the selection's ids for its menu, the search as "q"
    // for the list's.
    EntryExportFilter exportFilter(const QString& format, bool forSelection) const;
    // Documents of the selected entries held, first seen first, each once.
    std::vector<std::int64_t> selectedDocumentIds() const;
    static QString exportFileName(const QString& fiscalYearCode, const QDate& day, const QString& format);
    static QString documentsFileName(const QDate& day);

    // ---- further pages (grid) ----
    bool loadingAll() const { return m_loadingAll; }
    bool allLoaded() const { return m_allLoaded; }
    // The footer offers the further pages while page 1 is full and not all are loaded.
    bool offersMorePages() const;
    // Asks pages 2, 3… under the filters and sort in force now until a page is short.
    QCoro::Task<LoadAllOutcome> loadAllPages(PageFetch fetch);

Q_SIGNALS:
    // Something shown changed.
    void changed();
    // Page 1 must be asked again now (filters, sort or an explicit reload).
    void reloadRequested();

private:
    void refreshVisible();
    // Adds the rows from `first` on of the further pages to the visible ones.
    void appendVisible(std::size_t first);
    void applyFilters(const EntryFilters& filters, const entries::EntrySort& sort);

    std::int64_t m_fiscalYearId;
    QString m_fiscalYearCode;
    EntryFilters m_filters;
    entries::EntrySort m_sort;
    std::int64_t m_generation = 0;

    std::vector<JournalEntry> m_firstPage;
    std::deque<JournalEntry> m_extraPages;
    std::vector<const JournalEntry*> m_visible;
    bool m_gridMode = false;
    QString m_search;

    int m_cursor = -1;
    std::optional<std::int64_t> m_expanded;
    QSet<std::int64_t> m_selection;
    std::optional<std::int64_t> m_beingReversed;
    bool m_exportRunning = false;
    bool m_loadingAll = false;
    bool m_allLoaded = false;
};

} // namespace kv
