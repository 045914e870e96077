/*
 * Keeps the history list as page 1, held by a live query, plus m_extra, the later pages that
 * loadMore appends. The setters change m_filters and run the query again; a successful run empties
 * m_extra and sets m_page back to 1, so paging restarts at page 2. The coroutines here that use
 * the state after a wait hold a QPointer to it and test that first, because the state can be
 * destroyed in the meantime.
 */
#include "features/books/logic/history_state.h"

#include <QPointer>

#include "services/api_client.h"
#include "services/api_exception.h"
#include "util/formats.h"
#include "util/user_failure.h"

using namespace Qt::StringLiterals;

namespace kv {

HistoryFilter historyRequestFilter(const HistoryFilters& filters)
{
    HistoryFilter filter;
    if (filters.type && !filters.type->isEmpty())
        filter.subjectType = filters.type;
    filter.userId = filters.userId;
    if (filters.action && !filters.action->isEmpty())
        filter.action = filters.action;
    if (filters.period) {
        filter.from = filters.period->start.toString(u"yyyy-MM-dd"_s);
        filter.to = filters.period->end.toString(u"yyyy-MM-dd"_s);
    }
    filter.search = filters.search.trimmed();
    return filter;
}

HistoryTabState::HistoryTabState(ApiClient& api, DossierToken company, SleepFor sleep, QObject* parent)
    : QObject(parent), m_api(api), m_company(std::move(company))
{
    QPointer<HistoryTabState> self(this);
    m_query = new LiveQuery<HistoryPage>(
        [self]() -> QCoro::Task<HistoryPage> {
            if (!self)
                co_return HistoryPage{};
            HistoryPage first = co_await self->fetch(1);
            // Once page 1 is in, the later pages it replaces go; a failed run leaves them.
            if (self) {
                self->m_extra.clear();
                self->m_page = 1;
                self->m_hasMore = first.currentPage < first.lastPage;
            }
            co_return first;
        },
        std::move(sleep), this);
    connect(m_query, &LiveQueryBase::changed, this, &HistoryTabState::changed);
}

// Called here, while the members that the query's callback uses still exist.
HistoryTabState::~HistoryTabState() { m_query->dispose(); }

QCoro::Task<HistoryPage> HistoryTabState::fetch(int page)
{
    // A copy taken before the request goes out, so a filter changed during the wait does not alter
    // this request.
    const HistoryFilter filter = historyRequestFilter(m_filters);
    co_return co_await m_api.history().history(m_company, filter, page);
}

std::vector<HistoryRevision> HistoryTabState::revisions() const
{
    std::vector<HistoryRevision> all;
    if (m_query->value())
        all = m_query->value()->data;
    all.insert(all.end(), m_extra.begin(), m_extra.end());
    return all;
}

void HistoryTabState::setUser(std::optional<std::int64_t> userId)
{
    m_filters.userId = userId;
    m_query->run();
}

void HistoryTabState::setType(std::optional<QString> type)
{
    m_filters.type = std::move(type);
    m_query->run();
}

void HistoryTabState::setAction(std::optional<QString> action)
{
    m_filters.action = std::move(action);
    m_query->run();
}

void HistoryTabState::setPeriod(std::optional<DateRange> period)
{
    m_filters.period = period;
    m_query->run();
}

void HistoryTabState::setSearch(QString text)
{
    m_filters.search = std::move(text);
    // The flag asks for the delayed run, so a burst of keystrokes ends in one request; the other
    // setters run at once.
    m_query->run(true);
}

void HistoryTabState::refresh() { m_query->run(); }

QCoro::Task<void> HistoryTabState::loadUsers()
{
    QPointer<HistoryTabState> self(this);
    std::vector<HistoryUser> users;
    try {
        users = co_await m_api.history().historyUsers(m_company);
    } catch (const std::exception&) {
        co_return; // the filter then offers its all-entry alone
    }
    if (!self)
        co_return;
    m_users = std::move(users);
    Q_EMIT changed();
}

QCoro::Task<std::optional<QString>> HistoryTabState::loadMore()
{
    // A second call during a running one ends here without an error. Otherwise both would ask for
    // the same page and its rows would be appended twice.
    if (m_loadingMore)
        co_return std::nullopt;
    QPointer<HistoryTabState> self(this);
    m_loadingMore = true;
    Q_EMIT changed();
    std::optional<QString> failure;
    std::optional<HistoryPage> next;
    std::exception_ptr other; // not the service's refusal: it goes on once the mark is cleared
    try {
        // m_page moves on after a success alone, so a refused page is asked for again: with m_page
        // at 2, page 3 is requested until it arrives.
        HistoryPage got = co_await fetch(m_page + 1);
        next.emplace(std::move(got));
    } catch (const std::exception& refusal) {
        failure = failureText(refusal);
    } catch (...) {
        other = std::current_exception();
    }
    if (!self)
        co_return std::nullopt;
    if (next) {
        ++m_page;
        m_extra.insert(m_extra.end(), next->data.begin(), next->data.end());
        // Page 2 of 3 leaves more to load; page 3 of 3 does not.
        m_hasMore = next->currentPage < next->lastPage;
    }
    // Cleared after a failure too, and before the rethrow, or later calls would stop at the guard
    // above.
    m_loadingMore = false;
    Q_EMIT changed();
    if (other)
        std::rethrow_exception(other);
    co_return failure;
}

QCoro::Task<HistoryTabState::ExportResult> HistoryTabState::exportCsv()
{
    QPointer<HistoryTabState> self(this);
    m_exporting = true;
    Q_EMIT changed();
    ExportResult result;
    std::exception_ptr other;
    // Taken from the stored filters, so the export follows a search just typed even when its
    // delayed run is still due.
    const HistoryFilter filter = historyRequestFilter(m_filters);
    try {
        DownloadedFile file = co_await m_api.history().exportHistoryCsv(m_company, filter);
        result.file.emplace(std::move(file));
    } catch (const std::exception& refusal) {
        result.failure = failureText(refusal);
    } catch (...) {
        other = std::current_exception();
    }
    // `result` belongs to the coroutine and is returned even if the state is gone; the mark and
    // the signal need the state.
    if (self) {
        m_exporting = false;
        Q_EMIT changed();
    }
    if (other)
        std::rethrow_exception(other);
    co_return result;
}

} // namespace kv
