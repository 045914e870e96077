#include "offline/prefetch.h"

#include <QFile>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QUrl>

#include <algorithm>
#include <exception>
#include <set>
#include <stdexcept>
#include <utility>

#include "models/json_tools.h"
#include "offline/local_store.h"
#include "offline/offline_cache.h"
#include "offline/offline_hub.h"
#include "offline/sync_engine.h"
#include "services/api_client.h"
#include "services/http/http_client.h"
#include "services/record_answers.h"
#include "services/sync_paths.h"
#include "util/json_list_text.h"
#include "util/json_text.h"
#include "util/json_view.h"

Q_LOGGING_CATEGORY(lcPrefetch, "kv.offline.prefetch")

namespace kv {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr auto kFileTimeout = std::chrono::milliseconds(120s);
// The most bytes one file of a download may take, by kind: what the service sends past it is
// refused (nor is a file larger than the file store's own bound kept). A document's file (a
// scan, a PDF) is far smaller than a year's export.
constexpr qint64 kDownloadMaxBytes = qint64(256) << 20;
constexpr qint64 kFileMaxBytes = qint64(128) << 20;

QString dossierPath(const DossierToken& token) { return syncpaths::dossier(seg(token)); }

QString isoNow(const QDateTime& at) { return at.toUTC().toString(Qt::ISODateWithMs); }

std::optional<QDateTime> readTime(const Json& record, const char* key)
{
    const Json* value = json::at(record, key);
    if (!value || !value->is_string())
        return std::nullopt;
    const QDateTime at = QDateTime::fromString(json::fromUtf8(value->get_ref<const std::string&>()), Qt::ISODateWithMs);
    return at.isValid() ? std::optional<QDateTime>(at.toUTC()) : std::nullopt;
}

bool isTooManyRequests(const HttpError& failure) { return failure.response && failure.response->status == 429; }

// The list of a list answer read in place, as listOf finds it in a tree; absent when none.

// The document file addresses of one cached row, of a tree or read in place: its own, then
// those of its files.
template <typename V>
void collectAddresses(const V& row, QStringList& found)
{
    if (!row.is_object())
        return;
    const auto take = [&found](const auto& value) {
        if (!value || !value->is_string())
            return;
        const QString address = json::textOf(value);
        if (address.startsWith(u"http"_s) && !found.contains(address))
            found << address;
    };
    for (const char* field : {"pdf_url", "xml_url", "file_url", "thumbnail_url"})
        take(json::at(row, field));
    if (const auto files = json::at(row, "files"); files && files->is_array())
        for (const auto& file : *files)
            if (file.is_object())
                take(json::at(file, "file_url"));
}

// The ids of the rows of a list answer, as a file list without its own reading takes them.
template <typename V>
std::vector<std::int64_t> prefetchRowIds(const V& answer)
{
    std::vector<std::int64_t> ids;
    if (const auto rows = listOf(answer))
        for (const auto& row : *rows)
            if (const auto id = json::at(row, "id"); id && id->is_number_integer())
                ids.push_back(json::int64Of(id));
    return ids;
}

} // namespace

// The state of one download, shared by its workers between their awaits.
struct OfflinePrefetcher::Run {
    DossierToken token;
    std::optional<qint64> fiscalYearId;
    QString name;
    bool manual = false;

    std::deque<PrefetchJob> jobs;
    int total = 0;
    int done = 0;
    int failed = 0;

    bool files = false;
    std::deque<QString> documents;
    std::deque<PrefetchDownload> downloads;
    std::deque<PrefetchDownload> exports;
    int filesDone = 0;
    int filesTotal = 0;
    int filesFailed = 0;
    int exportsFailed = 0;

    // The start of the latest file request (reserved ahead by the one waiting for it).
    QDateTime lastStart = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    // The first failure of a worker outside its requests; the download ends with it.
    std::exception_ptr failure;
};

double PrefetchProgress::ratio() const
{
    const auto part = [](int done, int total) { return total <= 0 ? 0.0 : std::clamp(double(done) / total, 0.0, 1.0); };
    return files ? part(filesDone, filesTotal) : part(done, total);
}

OfflinePrefetcher::OfflinePrefetcher(OfflineHub& hub) : m_hub(hub) {}
OfflinePrefetcher::~OfflinePrefetcher() = default;

// ---- keys

QString OfflinePrefetcher::downloadKeyOf(const QString& path, const Json& query)
{
    QString key = u"download|"_s + path;
    if (!query.is_object() || query.empty())
        return key;
    std::vector<std::pair<QString, QString>> items;
    for (auto it = query.begin(); it != query.end(); ++it)
        items.emplace_back(json::fromUtf8(it.key()), json::textOf(it.value()));
    std::sort(items.begin(), items.end());
    QStringList parts;
    for (const auto& [name, value] : items)
        parts << name + u'=' + value;
    return key + u'?' + parts.join(u'&');
}

QString OfflinePrefetcher::fileKeyOf(const QString& address) { return u"preview|"_s + stableFileKey(address); }

// ---- staleness

bool OfflinePrefetcher::isStale(const DossierToken& token) const
{
    const Json record = m_hub.companyMeta(token);
    const std::optional<QDateTime> at = readTime(record, "prefetched_at");
    if (!at || at->secsTo(m_hub.now()) > kFreshFor.count())
        return true;
    if (const Json* needs = json::at(record, "needs_prefetch"); needs && *needs == true)
        return true;
    return json::absent(json::at(record, "files_at"));
}

// ---- what a download fetches

std::vector<PrefetchJob> OfflinePrefetcher::jobsFor(const DossierToken& token, std::optional<qint64> fiscalYearId,
                                                    int year) const
{
    return m_hub.contracts().prefetchJobs(PrefetchScope{token, fiscalYearId, year});
}

QCoro::Task<QStringList> OfflinePrefetcher::documentFileUrls(DossierToken token)
{
    const QString scope = m_hub.userScope();
    const QString base = dossierPath(token);
    LocalStore& store = m_hub.store();
    QStringList keys;
    for (const PrefetchFileList& list : m_hub.contracts().fileLists()) {
        if (!list.download.isEmpty())
            continue;
        QStringList found = co_await store.cacheKeys(scope + u"|GET|"_s + base + list.list + u'|');
        keys += found;
    }
    // The cached lists are read where they lie: only the addresses are taken of their rows.
    const std::vector<std::pair<QString, CacheText>> answers = co_await store.readCacheTexts(keys);
    QStringList addresses;
    for (const auto& [key, entry] : answers) {
        (void)readJsonText(entry.body, [&addresses](const auto& body) {
            if (const auto rows = listOf(body))
                for (const auto& row : *rows)
                    collectAddresses(row, addresses);
            return true;
        });
    }
    // The same file reached through two addresses (a signed one and a plain one) once only.
    QStringList kept;
    std::set<QString> stable;
    for (const QString& address : addresses)
        if (stable.insert(stableFileKey(address)).second)
            kept << address;
    co_return kept;
}

QCoro::Task<std::vector<PrefetchDownload>> OfflinePrefetcher::downloadJobs(DossierToken token)
{
    const QString scope = m_hub.userScope();
    const QString base = dossierPath(token);
    LocalStore& store = m_hub.store();
    std::vector<PrefetchDownload> downloads;
    std::set<QString> met;
    for (const PrefetchFileList& list : m_hub.contracts().fileLists()) {
        if (list.download.isEmpty())
            continue;
        const QString path = base + list.list;
        const QStringList keys = co_await store.cacheKeys(scope + u"|GET|"_s + path + u'|');
        const auto take = [&](std::int64_t id) {
            const QString file = path + u'/' + QString::number(id) + list.download;
            const QString fileKey = downloadKeyOf(file);
            if (met.insert(fileKey).second)
                downloads.push_back(PrefetchDownload{file, std::nullopt, fileKey, kFileTimeout});
        };
        const std::vector<std::pair<QString, CacheText>> answers = co_await store.readCacheTexts(keys);
        for (const auto& [key, entry] : answers) {
            // Only the rows' ids are wanted: a list of rows is read in place, and nothing of
            // a row is built but its "id" (the text of which is what the tree reads).
            if (!list.rowIds) {
                if (const std::optional<JsonListText> index =
                        readJsonList(entry.body, entry.readsInPlace, entry.body.capacity() - entry.body.size())) {
                    for (const JsonListText::Item& item : index->items) {
                        if (!item.object || item.id.empty())
                            continue;
                        if (const Json id = parseJson(item.id); id.is_number_integer())
                            take(id.get<std::int64_t>());
                    }
                    continue;
                }
            }
            // The list's own reading of the answer where it lies, or nothing when the answer is
            // no JSON or null (what readCacheMany would have made of it).
            const std::optional<std::vector<std::int64_t>> ids =
                readJsonText(entry.body, [&](const auto& body) -> std::vector<std::int64_t> {
                    if (body.is_null())
                        return {};
                    return list.rowIds ? list.rowIds(body) : prefetchRowIds(body);
                });
            if (ids)
                for (const std::int64_t id : *ids)
                    take(id);
        }
    }
    co_return downloads;
}

QCoro::Task<std::vector<PrefetchDownload>> OfflinePrefetcher::exportJobs(DossierToken token,
                                                                         std::optional<qint64> fiscalYearId)
{
    std::vector<PrefetchDownload> downloads;
    if (!fiscalYearId)
        co_return downloads;
    const QString base = dossierPath(token);
    const PrefetchScope where{token, fiscalYearId, 0};
    const std::vector<PrefetchCatalogue> catalogues = m_hub.contracts().catalogues();
    for (const PrefetchCatalogue& catalogue : catalogues) {
        const OfflineCache::Query noQuery;
        if (!catalogue.downloads)
            continue;
        // Read where the cached text lies; an answer that is no JSON, or null, names nothing.
        const std::optional<CacheTextHit> hit = co_await m_hub.cache().exactText(base + catalogue.path, noQuery);
        if (!hit)
            continue;
        std::optional<std::vector<PrefetchDownload>> read =
            readJsonText(hit->body, [&](const auto& answer) -> std::vector<PrefetchDownload> {
                if (answer.is_null())
                    return {};
                return catalogue.downloads(answer, where);
            });
        if (!read)
            continue;
        std::vector<PrefetchDownload>& named = *read;
        downloads.insert(downloads.end(), std::make_move_iterator(named.begin()), std::make_move_iterator(named.end()));
    }
    co_return downloads;
}

std::chrono::seconds OfflinePrefetcher::retryAfter(const HttpError& failure)
{
    constexpr std::chrono::seconds fallback{15};
    if (!failure.response)
        return fallback;
    const std::optional<QString> header = failure.response->headers.value(u"retry-after"_s);
    if (!header)
        return fallback;
    bool ok = false;
    const qlonglong seconds = header->trimmed().toLongLong(&ok);
    if (!ok || seconds < 1)
        return fallback;
    return std::chrono::seconds(std::min<qlonglong>(seconds, 120));
}

// ---- a download

QCoro::Task<void> OfflinePrefetcher::run(DossierToken token, std::optional<qint64> fiscalYearId, int year, QString name,
                                         bool manual)
{
    if (!m_hub.client() || !m_hub.store().available() || !mayFetch())
        co_return;
    if (m_running.contains(token))
        co_return;
    m_running.insert(token);

    auto state = std::make_shared<Run>();
    state->token = token;
    state->fiscalYearId = fiscalYearId;
    state->name = name;
    state->manual = manual;
    std::exception_ptr failure;
    try {
        const std::vector<PrefetchJob> jobs = jobsFor(token, fiscalYearId, year);
        state->jobs.assign(jobs.begin(), jobs.end());
        state->total = int(jobs.size());
        publish(*state);
        co_await download(state);
    } catch (...) {
        failure = std::current_exception();
    }
    m_running.remove(token);
    publish(*state);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> OfflinePrefetcher::download(std::shared_ptr<Run> run)
{
    const DossierToken token = run->token;
    // Taken before any data, so that the changes made while the lists download are pulled later.
    const std::optional<QString> cursor = co_await bootstrapCursor(token);

    {
        QCoro::Task<void> first = dataWorker(run);
        QCoro::Task<void> second = dataWorker(run);
        QCoro::Task<void> third = dataWorker(run);
        co_await first;
        co_await second;
        co_await third;
    }
    if (run->failure)
        std::rethrow_exception(run->failure);

    const bool complete = run->jobs.empty();
    Json record = Json::object();
    record["name"] = run->name.toStdString();
    if (complete)
        record["prefetched_at"] = isoNow(m_hub.now()).toStdString();
    if (cursor)
        record["cursor"] = cursor->toStdString();
    record["total"] = run->total;
    record["failed"] = run->failed;
    record["needs_prefetch"] = !complete;
    co_await m_hub.saveCompanyMeta(token, record);
    if (complete) {
        // The dossier's data is now the service's, as after a synchronisation: the panel's last
        // synchronisation and the banner's date of the local data say so at once.
        m_hub.engine().recordSynchronised(m_hub.userScope());
        m_hub.refreshStatus();
    }
    if (!complete || !mayFetch())
        co_return;

    // Files already stored are not fetched again; export files are, once they are due.
    const QStringList addresses = co_await documentFileUrls(token);
    for (const QString& address : addresses)
        if (!m_hub.store().hasFile(fileKeyOf(address)))
            run->documents.push_back(address);
    const std::vector<PrefetchDownload> downloads = co_await downloadJobs(token);
    for (const PrefetchDownload& download : downloads)
        if (!m_hub.store().hasFile(download.key))
            run->downloads.push_back(download);
    const std::optional<QDateTime> exportsAt = readTime(m_hub.companyMeta(token), "exports_at");
    const bool exportsDue =
        run->manual || !exportsAt || exportsAt->secsTo(m_hub.now()) > std::chrono::seconds(kExportsFreshFor).count();
    if (exportsDue) {
        const std::vector<PrefetchDownload> exports = co_await exportJobs(token, run->fiscalYearId);
        run->exports.assign(exports.begin(), exports.end());
    }
    run->files = true;
    run->filesTotal = int(run->documents.size() + run->downloads.size() + run->exports.size());
    publish(*run);

    {
        QCoro::Task<void> first = fileWorker(run);
        QCoro::Task<void> second = fileWorker(run);
        co_await first;
        co_await second;
    }
    if (run->failure)
        std::rethrow_exception(run->failure);
    co_await exportLoop(run);

    const bool filesTaken = run->documents.empty() && run->downloads.empty();
    Json files = Json::object();
    files["files_total"] = int(addresses.size());
    files["files_failed"] = run->filesFailed;
    files["files_missing"] = int(run->documents.size() + run->downloads.size()) + run->filesFailed;
    if (filesTaken)
        files["files_at"] = isoNow(m_hub.now()).toStdString();
    if (exportsDue && run->exports.empty() && run->exportsFailed == 0)
        files["exports_at"] = isoNow(m_hub.now()).toStdString();
    co_await m_hub.saveCompanyMeta(token, files);
}

QCoro::Task<std::optional<QString>> OfflinePrefetcher::bootstrapCursor(DossierToken token)
{
    HttpClient* client = m_hub.client();
    if (!client)
        co_return std::nullopt;
    HttpRequest request;
    request.path = dossierPath(token) + syncpaths::bootstrap();
    request.extra.offlineBypass = true;
    try {
        const HttpResponse answer = co_await client->fetch(std::move(request));
        std::optional<QString> cursor = answers::readBody(answer, [](const auto& body) -> std::optional<QString> {
            const auto found = json::at(body, "cursor");
            if (!found)
                return std::nullopt;
            return json::textOf(found);
        });
        if (cursor)
            co_return std::move(cursor);
    } catch (const std::exception&) {
        // The engine bootstraps the dossier itself later; the download goes on without.
    }
    co_return std::nullopt;
}

QCoro::Task<void> OfflinePrefetcher::dataWorker(std::shared_ptr<Run> run)
{
    try {
        while (!run->jobs.empty() && mayFetch()) {
            PrefetchJob job = std::move(run->jobs.front());
            run->jobs.pop_front();
            // Only whether the answer is a page, and its last page's number, are read of it here:
            // the hook keeps the answer itself as it comes.
            struct Paging {
                bool object = false;
                std::optional<std::int64_t> lastPage;
            };
            std::optional<Paging> answer;
            try {
                HttpClient* client = m_hub.client();
                if (!client)
                    throw std::runtime_error("no client");
                HttpRequest request;
                request.path = job.path;
                request.query = job.query;
                request.extra.offlineRefresh = true;
                request.receiveTimeout = job.receiveTimeout;
                HttpResponse response = co_await client->fetch(std::move(request));
                answer = answers::readBody(response, [](const auto& body) {
                    return Paging{body.is_object(), jsonId(json::copyOf(json::at(body, "last_page")))};
                });
            } catch (const std::exception&) {
                ++run->failed;
            }
            if (job.paged && answer && answer->object) {
                const int last = int(std::clamp<std::int64_t>(answer->lastPage.value_or(1), 1, kLastPage));
                for (int page = 2; page <= last; ++page) {
                    PrefetchJob next{job.path, job.query, false, job.receiveTimeout};
                    next.query["page"] = page;
                    run->jobs.push_back(std::move(next));
                    ++run->total;
                }
            }
            ++run->done;
            publish(*run);
        }
    } catch (...) {
        if (!run->failure)
            run->failure = std::current_exception();
    }
}

bool OfflinePrefetcher::mayFetch() const
{
    // A download goes on while the service answers and someone is signed in: a sign-out ends
    // it between two requests, whatever it still had to fetch.
    return m_hub.engine().online() && !m_hub.engine().suspended();
}

QCoro::Task<void> OfflinePrefetcher::pace(std::shared_ptr<Run> run)
{
    // The slot is taken before the wait, so that two workers waiting at the same moment
    // start 600 ms apart rather than together.
    const QDateTime now = m_hub.now();
    const QDateTime slot = std::max(now, run->lastStart.addMSecs(kPace.count()));
    run->lastStart = slot;
    const qint64 wait = now.msecsTo(slot);
    if (wait > 0)
        co_await m_hub.sleep()(std::chrono::milliseconds(wait));
}

QCoro::Task<void> OfflinePrefetcher::fileWorker(std::shared_ptr<Run> run)
{
    try {
        while (mayFetch()) {
            std::optional<QString> address;
            std::optional<PrefetchDownload> download;
            if (!run->documents.empty()) {
                address = std::move(run->documents.front());
                run->documents.pop_front();
            } else if (!run->downloads.empty()) {
                download = std::move(run->downloads.front());
                run->downloads.pop_front();
            } else {
                break;
            }
            bool taken = false;
            bool stopped = false;
            for (int attempt = 1; attempt <= 2 && !taken; ++attempt) {
                co_await pace(run);
                // The wait for its turn may outlast the session.
                if ((stopped = !mayFetch()))
                    break;
                std::optional<HttpError> refused;
                bool failed = false;
                try {
                    if (address)
                        co_await downloadFile(run->token, *address);
                    else
                        co_await fetchDownload(*download);
                    taken = true;
                } catch (const HttpError& e) {
                    refused = e;
                } catch (const std::exception& e) {
                    failed = true;
                    qCDebug(lcPrefetch) << "file failed:" << e.what();
                }
                if (taken || failed || attempt == 2 || !refused || !isTooManyRequests(*refused))
                    break;
                const std::chrono::seconds wait = retryAfter(*refused);
                co_await m_hub.sleep()(std::chrono::milliseconds(wait));
            }
            if (stopped)
                break;
            if (!taken)
                ++run->filesFailed;
            ++run->filesDone;
            publish(*run);
        }
    } catch (...) {
        if (!run->failure)
            run->failure = std::current_exception();
    }
}

QCoro::Task<void> OfflinePrefetcher::exportLoop(std::shared_ptr<Run> run)
{
    while (!run->exports.empty() && mayFetch()) {
        PrefetchDownload download = std::move(run->exports.front());
        run->exports.pop_front();
        co_await pace(run);
        if (!mayFetch())
            break;
        bool taken = false;
        std::optional<HttpError> refused;
        try {
            co_await fetchDownload(download);
            taken = true;
        } catch (const HttpError& e) {
            refused = e;
        } catch (const std::exception&) {
        }
        if (!taken) {
            // Not tried again now: exports_at stays old, so the next download fetches it.
            if (refused && isTooManyRequests(*refused)) {
                const std::chrono::seconds wait = retryAfter(*refused);
                co_await m_hub.sleep()(std::chrono::milliseconds(wait));
            }
            ++run->filesFailed;
            ++run->exportsFailed;
        }
        ++run->filesDone;
        publish(*run);
    }
}

QCoro::Task<void> OfflinePrefetcher::fetchDownload(PrefetchDownload download)
{
    HttpClient* client = m_hub.client();
    if (!client)
        throw std::runtime_error("no client");
    HttpRequest request;
    request.path = download.path;
    if (download.query)
        request.query = *download.query;
    request.responseType = ResponseType::Bytes;
    request.receiveTimeout = download.receiveTimeout;
    request.extra.cacheFile = download.key;
    request.extra.offlineRefresh = true;
    // A refusal waits for the service's own delay here, once, paced with the other files.
    request.extra.rateLimitNoRetry = true;
    co_await fetchIntoStore(*client, std::move(request), kDownloadMaxBytes);
}

QCoro::Task<void> OfflinePrefetcher::fetchIntoStore(HttpClient& client, HttpRequest request, qint64 maxBytes)
{
    const std::optional<QString> path = m_hub.store().downloadPath();
    if (!path)
        throw std::runtime_error("no place for the download");
    const auto removeAfter = qScopeGuard([path = *path] { QFile::remove(path); });
    request.saveTo = *path;
    request.maxBytes = std::min(maxBytes, m_hub.store().filesLimit());
    co_await client.fetch(std::move(request));
}

QCoro::Task<void> OfflinePrefetcher::downloadFile(DossierToken token, QString address)
{
    HttpClient* client = m_hub.client();
    if (!client)
        throw std::runtime_error("no client");
    QString target = address;
    // Only the service's own scheme, host and port count as its own: a look-alike host
    // that merely begins with the same text goes through a signed address like any other.
    if (!client->isServiceOrigin(QUrl(address))) {
        HttpRequest ask;
        ask.path = dossierPath(token) + syncpaths::filePreviewUrl();
        ask.query = Json{{"url", address.toStdString()}};
        ask.extra.offlineBypass = true;
        const HttpResponse answer = co_await client->fetch(std::move(ask));
        const std::optional<QString> signedUrl =
            answers::readBody(answer, [](const auto& body) -> std::optional<QString> {
                const auto url = json::at(body, "url");
                if (!url || !url->is_string())
                    return std::nullopt;
                return json::textOf(url);
            });
        if (!signedUrl)
            throw std::runtime_error("no signed url");
        target = *signedUrl;
        client = m_hub.client();
        if (!client)
            throw std::runtime_error("no client");
    }
    HttpRequest request;
    request.path = target;
    request.responseType = ResponseType::Bytes;
    request.receiveTimeout = kFileTimeout;
    request.extra.cacheFile = fileKeyOf(address);
    request.extra.offlineRefresh = true;
    request.extra.rateLimitNoRetry = true;
    co_await fetchIntoStore(*client, std::move(request), kFileMaxBytes);
}

void OfflinePrefetcher::publish(const Run& run)
{
    m_progress = PrefetchProgress{run.token, run.done, run.total, run.files, run.filesDone, run.filesTotal};
    Q_EMIT progressChanged();
}

// ---- starting a download

PrefetchTarget prefetchTargetOf(const Company& company, const std::optional<FiscalYear>& fiscalYear, const QDate& today)
{
    PrefetchTarget target;
    if (fiscalYear) {
        target.fiscalYear = fiscalYear;
    } else if (!company.fiscalYears.empty()) {
        const auto open = std::find_if(company.fiscalYears.rbegin(), company.fiscalYears.rend(),
                                       [](const FiscalYear& y) { return !y.isClosed; });
        target.fiscalYear = open != company.fiscalYears.rend() ? *open : company.fiscalYears.back();
    }
    target.year = target.fiscalYear && target.fiscalYear->endsOn.isValid() ? target.fiscalYear->endsOn.date().year()
                                                                           : today.year();
    return target;
}

QCoro::Task<void> downloadCompanyForOffline(OfflineHub& hub, Company company, std::optional<FiscalYear> fiscalYear,
                                            bool manual)
{
    const PrefetchTarget target = prefetchTargetOf(company, fiscalYear, hub.now().date());
    const std::optional<qint64> id =
        target.fiscalYear ? std::optional<qint64>(target.fiscalYear->id) : std::optional<qint64>();
    co_await hub.prefetcher().run(company.token(), id, target.year, company.name, manual);
}

} // namespace kv
