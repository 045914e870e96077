/*
 * Feeds the activity tab from one live query whose fetch reads the period and user filters when it
 * runs, not when it was set up. A setter therefore stores its filter before running the query.
 * Query changes and a freshly loaded user list both reach listeners through the same changed
 * signal.
 */
#include "features/books/logic/activity_state.h"

#include <QPointer>

#include "features/books/logic/history_labels.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/endpoints/history.h"
#include "util/formats.h"

using namespace Qt::StringLiterals;

namespace kv {

ActivityRowText activityRowText(const ActivityItem& item, const QString& zone)
{
    ActivityRowText row;
    row.time = item.at ? dateTimeFormat(zone).format(*item.at) : u"-"_s;
    row.user = item.userName && !item.userName->isEmpty() ? *item.userName : Strings::of(u"history.unknown_user"_s);
    row.action = item.actionLabel;
    row.subject = item.subjectLabel.value_or(QString());
    row.offlineBadge = item.isOfflineSync();
    row.badge = originLabel(item.origin);
    row.device = item.deviceName.value_or(QString());
    return row;
}

ActivityTabState::ActivityTabState(ApiClient& api, DossierToken company, QObject* parent)
    : QObject(parent), m_api(api), m_company(std::move(company))
{
    // A fetch may start when this object is already gone, hence the weak pointer. The client is
    // captured by reference and must outlive the fetch.
    QPointer<ActivityTabState> self(this);
    m_query = new LiveQuery<std::vector<ActivityItem>>(
        [self, &api, company = m_company]() -> QCoro::Task<std::vector<ActivityItem>> {
            if (!self)
                co_return std::vector<ActivityItem>{};
            std::optional<QString> from, to;
            if (self->m_period) {
                from = self->m_period->start.toString(u"yyyy-MM-dd"_s);
                to = self->m_period->end.toString(u"yyyy-MM-dd"_s);
            }
            const std::optional<std::int64_t> user = self->m_userId;
            co_return co_await api.history().activity(company, from, to, user);
        },
        {}, this);
    connect(m_query, &LiveQueryBase::changed, this, &ActivityTabState::changed);
}

// The query has this object as parent, so it is disposed here, before the filter members its fetch
// reads are destroyed.
ActivityTabState::~ActivityTabState() { m_query->dispose(); }

void ActivityTabState::setUser(std::optional<std::int64_t> userId)
{
    m_userId = userId;
    m_query->run();
}

void ActivityTabState::setPeriod(std::optional<DateRange> period)
{
    m_period = period;
    m_query->run();
}

void ActivityTabState::refresh() { m_query->run(); }

QCoro::Task<void> ActivityTabState::loadUsers()
{
    QPointer<ActivityTabState> self(this);
    std::vector<HistoryUser> users;
    try {
        users = co_await m_api.history().historyUsers(m_company);
    } catch (const std::exception&) {
        co_return;
    }
    // The object may have been destroyed during the await, so no member is touched before this
    // check.
    if (!self)
        co_return;
    m_users = std::move(users);
    Q_EMIT changed();
}

} // namespace kv
