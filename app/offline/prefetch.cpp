#include "offline/prefetch.h"

#include <algorithm>

#include "offline/offline_hub.h"

namespace kv {

double PrefetchProgress::ratio() const
{
    const auto part = [](int done, int total) { return total <= 0 ? 0.0 : std::clamp(double(done) / total, 0.0, 1.0); };
    return files ? part(filesDone, filesTotal) : part(done, total);
}

OfflinePrefetcher::OfflinePrefetcher(OfflineHub& hub) : m_hub(hub) {}
OfflinePrefetcher::~OfflinePrefetcher() = default;

QCoro::Task<void> OfflinePrefetcher::run(QString token, std::optional<qint64> fiscalYearId, int year, QString name,
                                         bool manual)
{
    (void)token;
    (void)fiscalYearId;
    (void)year;
    (void)name;
    (void)manual;
    co_return;
}

bool OfflinePrefetcher::isStale(const QString& token) const
{
    (void)token;
    return true;
}

QString OfflinePrefetcher::downloadKeyOf(const QString& path, const Json& query)
{
    (void)query;
    return QStringLiteral("download|") + path;
}

QString OfflinePrefetcher::fileKeyOf(const QString& address) { return QStringLiteral("preview|") + address; }

} // namespace kv
