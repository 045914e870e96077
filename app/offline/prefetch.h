#pragma once
// Makes a dossier usable without a connection by downloading it ahead: the lists and figures
// the features declare (offline/offline_contract.h) through the service client (the request
// hook stores each answer), then the files their cached lists and catalogues name into the
// file store.
//
// One download per dossier at a time; several dossiers may download side by side, each with
// its own queues and pace, all publishing into the one progress holder. Three data workers
// share a download's job queue, then two file workers its file queues, then the export files
// are fetched one at a time; every file request starts at least 600 ms after the previous one
// of the same download. What a download achieved goes into the dossier's offline record,
// from which isStale() decides whether the next opening downloads it again.
#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/company.h"
#include "models/json_read.h"
#include "offline/offline_contract.h"

namespace kv {

class HttpClient;
class HttpError;
struct HttpRequest;
class OfflineHub;

struct PrefetchProgress {
    DossierToken company;
    int done = 0;
    int total = 0;
    bool files = false;
    int filesDone = 0;
    int filesTotal = 0;

    double ratio() const;
    bool operator==(const PrefetchProgress&) const = default;
};

class OfflinePrefetcher : public QObject {
    Q_OBJECT
public:
    // Time between the starts of two file requests of one download.
    static constexpr std::chrono::milliseconds kPace{600};
    // A dossier downloaded longer ago than this is stale.
    static constexpr std::chrono::seconds kFreshFor{900};
    // Export files are fetched again after this long.
    static constexpr std::chrono::hours kExportsFreshFor{12};
    // Paged lists are fetched up to this page.
    static constexpr int kLastPage = 500;

    explicit OfflinePrefetcher(OfflineHub& hub);
    ~OfflinePrefetcher() override;

    // Downloads one dossier; completes when the download has ended. Does nothing without a
    // client, with an unavailable store, while the service is unreachable or nobody is signed
    // in (the sync engine rests), or while the dossier is already downloading; a sign-out ends
    // a download under way. A failure outside the single requests (the store)
    // reaches the caller once the dossier is no longer marked running.
    QCoro::Task<void> run(DossierToken token, std::optional<qint64> fiscalYearId, int year, QString name,
                          bool manual = false);
    bool isStale(const DossierToken& token) const;
    bool isRunning(const DossierToken& token) const { return m_running.contains(token); }
    const std::optional<PrefetchProgress>& progress() const { return m_progress; }

    // "download|" path, then "?" and the query's items sorted by name ("name=value", not
    // encoded, joined by "&") when it has any.
    static QString downloadKeyOf(const QString& path, const Json& query = Json::object());
    // "preview|" and the stable key of the address, so a freshly signed address of a file
    // already stored finds it.
    static QString fileKeyOf(const QString& address);

    // The data requests of a download, in queue order: what the features declared.
    std::vector<PrefetchJob> jobsFor(const DossierToken& token, std::optional<qint64> fiscalYearId, int year) const;
    // How long to wait after a refused file request: the answer's "retry-after" in whole
    // seconds within 1..120, else 15 s.
    static std::chrono::seconds retryAfter(const HttpError& failure);

    // What the cached answers of the dossier lead to (read from the store of the hub).
    QCoro::Task<QStringList> documentFileUrls(DossierToken token);
    QCoro::Task<std::vector<PrefetchDownload>> downloadJobs(DossierToken token);
    QCoro::Task<std::vector<PrefetchDownload>> exportJobs(DossierToken token, std::optional<qint64> fiscalYearId);

Q_SIGNALS:
    void progressChanged();

private:
    struct Run;
    QCoro::Task<void> download(std::shared_ptr<Run> run);
    QCoro::Task<void> dataWorker(std::shared_ptr<Run> run);
    QCoro::Task<void> fileWorker(std::shared_ptr<Run> run);
    QCoro::Task<void> exportLoop(std::shared_ptr<Run> run);
    QCoro::Task<void> pace(std::shared_ptr<Run> run);
    bool mayFetch() const;
    QCoro::Task<void> fetchDownload(PrefetchDownload download);
    QCoro::Task<void> downloadFile(DossierToken token, QString address);
    // Streams the answer to a private path of the store, which the request hook stores from,
    // refused past `maxBytes` or the store's own bound; the path goes whatever the outcome.
    QCoro::Task<void> fetchIntoStore(HttpClient& client, HttpRequest request, qint64 maxBytes);
    QCoro::Task<std::optional<QString>> bootstrapCursor(DossierToken token);
    void publish(const Run& run);

    OfflineHub& m_hub;
    std::optional<PrefetchProgress> m_progress;
    QSet<DossierToken> m_running;
};

// Which fiscal year and year a background or manual download of a dossier is for: the given
// year, else the last one not closed, else the last one, else none; the year of its end,
// else the current year.
struct PrefetchTarget {
    std::optional<FiscalYear> fiscalYear;
    int year = 0;
};
PrefetchTarget prefetchTargetOf(const Company& company, const std::optional<FiscalYear>& fiscalYear,
                                const QDate& today);

// Downloads the dossier for offline use through the hub.
QCoro::Task<void> downloadCompanyForOffline(OfflineHub& hub, Company company,
                                            std::optional<FiscalYear> fiscalYear = std::nullopt, bool manual = false);

} // namespace kv
