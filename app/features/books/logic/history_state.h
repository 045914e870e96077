#pragma once
// The history tab without its widgets: the filters and the search, page 1 in a live query, the
// later pages loaded on demand, the users of the user filter and the running marks of loading
// more and exporting. The tab's widgets read it and call it; `changed()` says when to redraw.
#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "models/history.h"
#include "services/endpoints/history.h"
#include "util/clock.h"
#include "util/date_ranges.h"
#include "util/live_query.h"

namespace kv {

class ApiClient;

// The user, type and action filters, the period and the typed search.
struct HistoryFilters {
    std::optional<std::int64_t> userId;
    std::optional<QString> type;
    std::optional<QString> action;
    std::optional<DateRange> period;
    QString search;
};

// The request of a history page (and of the export): empty filters and a blank search are left
// out; the period's days go as picked.
HistoryFilter historyRequestFilter(const HistoryFilters& filters);

class HistoryTabState : public QObject {
    Q_OBJECT
public:
    // `sleep` drives the typing debounce (empty: a real timer).
    HistoryTabState(ApiClient& api, DossierToken company, SleepFor sleep = {}, QObject* parent = nullptr);
    ~HistoryTabState() override;

    LiveQuery<HistoryPage>& query() { return *m_query; }
    const HistoryFilters& filters() const { return m_filters; }
    const std::vector<HistoryUser>& users() const { return m_users; }
    // Page 1 followed by the later pages, in the order received.
    std::vector<HistoryRevision> revisions() const;
    int page() const { return m_page; }
    bool hasMore() const { return m_hasMore; }
    bool loadingMore() const { return m_loadingMore; }
    bool exporting() const { return m_exporting; }

    // Each stores the filter and runs the query at once.
    void setUser(std::optional<std::int64_t> userId);
    void setType(std::optional<QString> type);
    void setAction(std::optional<QString> action);
    void setPeriod(std::optional<DateRange> period);
    // Runs the query 250 ms after the last change.
    void setSearch(QString text);
    void refresh();

    // Asks for the users of the filter; a failure leaves the list empty.
    QCoro::Task<void> loadUsers();
    // The next page; a refusal of the service is answered with its message (nothing changes).
    QCoro::Task<std::optional<QString>> loadMore();
    // The filtered history as a file, or the service's refusal in words.
    struct ExportResult {
        std::optional<DownloadedFile> file;
        QString failure;
    };
    QCoro::Task<ExportResult> exportCsv();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<HistoryPage> fetch(int page);

    ApiClient& m_api;
    DossierToken m_company;
    HistoryFilters m_filters;
    LiveQuery<HistoryPage>* m_query = nullptr;
    std::vector<HistoryRevision> m_extra;
    std::vector<HistoryUser> m_users;
    int m_page = 1;
    bool m_hasMore = false;
    bool m_loadingMore = false;
    bool m_exporting = false;
};

} // namespace kv
