#include "offline/prefetch.h"

#include <QLoggingCategory>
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

Q_LOGGING_CATEGORY(lcPrefetch, "kv.offline.prefetch")

namespace kv {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr auto kSlowReads = std::chrono::milliseconds(120s);
constexpr auto kFileTimeout = std::chrono::milliseconds(120s);
constexpr auto kExportTimeout = std::chrono::milliseconds(180s);

QString dossierPath(const QString& token) { return u"/companies/"_s + seg(token); }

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

// The document file addresses of one cached row: its own, then those of its files.
void collectAddresses(const Json& row, QStringList& found)
{
    if (!row.is_object())
        return;
    const auto take = [&found](const Json* value) {
        if (!value || !value->is_string())
            return;
        const QString address = json::fromUtf8(value->get_ref<const std::string&>());
        if (address.startsWith(u"http"_s) && !found.contains(address))
            found << address;
    };
    for (const char* field : {"pdf_url", "xml_url", "file_url", "thumbnail_url"})
        take(json::at(row, field));
    if (const Json* files = json::at(row, "files"); files && files->is_array())
        for (const Json& file : *files)
            if (file.is_object())
                take(json::at(file, "file_url"));
}

// The rows of a list answer; the returns of a year of VAT periods ({"periods": [{"declaration"}]}),
// which is how the service answers the list of VAT returns.
std::vector<Json> rowsOf(const Json& answer)
{
    std::vector<Json> rows;
    if (const Json* list = listOf(answer)) {
        rows.assign(list->begin(), list->end());
    } else if (const Json* periods = json::at(answer, "periods"); periods && periods->is_array()) {
        for (const Json& period : *periods)
            if (const Json* declaration = json::at(period, "declaration"); declaration && declaration->is_object())
                rows.push_back(*declaration);
    }
    return rows;
}

} // namespace

// The state of one download, shared by its workers between their awaits.
struct OfflinePrefetcher::Run {
    QString token;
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

bool OfflinePrefetcher::isStale(const QString& token) const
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

std::vector<PrefetchJob> OfflinePrefetcher::jobsFor(const QString& token, std::optional<qint64> fiscalYearId, int year)
{
    const QString base = dossierPath(token);
    std::vector<PrefetchJob> jobs;
    const auto add = [&jobs](QString path, Json query = Json::object(), bool paged = false,
                             std::optional<std::chrono::milliseconds> timeout = std::nullopt) {
        jobs.push_back(PrefetchJob{std::move(path), std::move(query), paged, timeout});
    };
    add(base);
    add(u"/companies"_s);
    add(u"/auth/me"_s);
    for (const char* tail : {"/settings", "/journals", "/journal-rules", "/documents/series"})
        add(base + QLatin1String(tail));
    add(base + u"/accounts"_s, Json{{"postable", 1}});
    add(base + u"/accounts"_s, Json{{"postable", 0}});
    add(base + u"/vat-codes"_s);
    add(base + u"/vat-codes"_s, Json{{"all", 1}});
    add(base + u"/third-parties"_s);
    for (const char* kind : {"customer", "supplier"}) {
        add(base + u"/third-parties"_s, Json{{"type", kind}});
        add(base + u"/third-party-balance/"_s + QLatin1String(kind));
        add(base + u"/aged-balance/"_s + QLatin1String(kind));
    }
    Json entries = Json::object();
    if (fiscalYearId)
        entries["fiscal_year_id"] = *fiscalYearId;
    entries["page"] = 1;
    entries["per_page"] = 100;
    add(base + u"/entries"_s, entries, true);
    add(base + u"/recurring-entries"_s);
    add(base + u"/documents"_s, Json{{"page", 1}, {"per_page", 100}}, true);
    add(base + u"/document-imports"_s, Json{{"status", "ready"}});
    add(base + u"/document-imports"_s, Json{{"status", "needs_review"}});
    add(base + u"/document-imports/engines"_s);
    add(base + u"/bank-transactions"_s, Json{{"page", 1}, {"per_page", 200}}, true);
    add(base + u"/coda-files"_s);
    add(base + u"/fixed-assets"_s);
    if (fiscalYearId) {
        const QString years = base + u"/fiscal-years/"_s + QString::number(*fiscalYearId);
        for (const char* tail : {"/trial-balance", "/financial-statements", "/balance-by-period", "/consistency"})
            add(years + QLatin1String(tail));
    }
    add(base + u"/vat-declarations"_s, Json{{"year", year}}, false, kSlowReads);
    add(base + u"/vat-declarations/client-listing/"_s + QString::number(year), Json::object(), false, kSlowReads);
    add(base + u"/quality"_s, Json::object(), false, kSlowReads);
    add(base + u"/integrations"_s);
    add(base + u"/peppol"_s);
    add(base + u"/peppol/logs"_s, Json{{"limit", 50}});
    for (const char* tail : {"/exports", "/history", "/history/users", "/trash", "/activity"})
        add(base + QLatin1String(tail));
    return jobs;
}

QCoro::Task<QStringList> OfflinePrefetcher::documentFileUrls(QString token)
{
    const QString scope = m_hub.userScope();
    const QString base = dossierPath(token);
    LocalStore& store = m_hub.store();
    QStringList keys;
    const QString lists[] = {base + u"/documents"_s, base + u"/document-imports"_s};
    for (const QString& path : lists) {
        QStringList found = co_await store.cacheKeys(scope + u"|GET|"_s + path + u'|');
        keys += found;
    }
    const std::vector<std::pair<QString, CacheEntry>> answers = co_await store.readCacheMany(keys);
    QStringList addresses;
    for (const auto& [key, entry] : answers)
        if (const Json* rows = listOf(entry.body))
            for (const Json& row : *rows)
                collectAddresses(row, addresses);
    // The same file reached through two addresses (a signed one and a plain one) once only.
    QStringList kept;
    std::set<QString> stable;
    for (const QString& address : addresses)
        if (stable.insert(stableFileKey(address)).second)
            kept << address;
    co_return kept;
}

QCoro::Task<std::vector<PrefetchDownload>> OfflinePrefetcher::downloadJobs(QString token)
{
    const QString scope = m_hub.userScope();
    const QString base = dossierPath(token);
    LocalStore& store = m_hub.store();
    std::vector<PrefetchDownload> downloads;
    std::set<QString> met;
    const std::pair<const char*, const char*> lists[] = {{"/coda-files", "/download"}, {"/vat-declarations", "/xml"}};
    for (const auto& [list, tail] : lists) {
        const QString path = base + QLatin1String(list);
        const QStringList keys = co_await store.cacheKeys(scope + u"|GET|"_s + path + u'|');
        const std::vector<std::pair<QString, CacheEntry>> answers = co_await store.readCacheMany(keys);
        for (const auto& [key, entry] : answers) {
            for (const Json& row : rowsOf(entry.body)) {
                const Json* id = json::at(row, "id");
                if (!id || !id->is_number_integer())
                    continue;
                const QString file = path + u'/' + QString::number(id->get<std::int64_t>()) + QLatin1String(tail);
                const QString fileKey = downloadKeyOf(file);
                if (met.insert(fileKey).second)
                    downloads.push_back(PrefetchDownload{file, std::nullopt, fileKey, kFileTimeout});
            }
        }
    }
    co_return downloads;
}

QCoro::Task<std::vector<PrefetchDownload>> OfflinePrefetcher::exportJobs(QString token,
                                                                         std::optional<qint64> fiscalYearId)
{
    std::vector<PrefetchDownload> downloads;
    if (!fiscalYearId)
        co_return downloads;
    const QString base = dossierPath(token);
    const QString catalogue = base + u"/exports"_s;
    const OfflineCache::Query noQuery;
    const std::optional<CacheHit> hit = co_await m_hub.cache().exact(catalogue, noQuery);
    const Json* rows = hit ? json::at(hit->body, "catalog") : nullptr;
    if (!rows || !rows->is_array())
        co_return downloads;
    for (const Json& row : *rows) {
        if (!row.is_object())
            continue;
        const Json* code = json::at(row, "code");
        if (!code || !code->is_string())
            code = json::at(row, "type");
        if (!code || !code->is_string() || code->get_ref<const std::string&>().empty())
            continue;
        const QString name = json::fromUtf8(code->get_ref<const std::string&>());
        if (name == u"vat-declaration"_s || name == u"third-party-ledger"_s)
            continue;
        if (const Json* dated = json::at(row, "fiscal_year"); dated && *dated == false)
            continue;
        QString path;
        try {
            path = base + u"/exports/"_s + seg(name);
        } catch (const std::exception&) {
            continue; // a code that would name another resource ("..")
        }
        QStringList formats;
        if (const Json* listed = json::at(row, "formats"); listed && listed->is_array())
            for (const Json& format : *listed)
                if (format.is_string())
                    formats << json::fromUtf8(format.get_ref<const std::string&>());
        if (formats.isEmpty())
            formats << u"pdf"_s;
        for (const QString& format : formats) {
            Json query = Json::object();
            query["format"] = format.toStdString();
            query["fiscal_year_id"] = *fiscalYearId;
            downloads.push_back(PrefetchDownload{path, query, downloadKeyOf(path, query), kExportTimeout});
        }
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

QCoro::Task<void> OfflinePrefetcher::run(QString token, std::optional<qint64> fiscalYearId, int year, QString name,
                                         bool manual)
{
    if (!m_hub.client() || !m_hub.store().available() || !m_hub.engine().online())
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
    const QString token = run->token;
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
    if (!complete || !m_hub.engine().online())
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

QCoro::Task<std::optional<QString>> OfflinePrefetcher::bootstrapCursor(QString token)
{
    HttpClient* client = m_hub.client();
    if (!client)
        co_return std::nullopt;
    HttpRequest request;
    request.path = dossierPath(token) + u"/sync/bootstrap"_s;
    request.extra.offlineBypass = true;
    try {
        const HttpResponse answer = co_await client->fetch(std::move(request));
        const Json* cursor = answer.body.isObject() ? json::at(answer.body.json, "cursor") : nullptr;
        if (cursor)
            co_return json::textOf(cursor);
    } catch (const std::exception&) {
        // The engine bootstraps the dossier itself later; the download goes on without.
    }
    co_return std::nullopt;
}

QCoro::Task<void> OfflinePrefetcher::dataWorker(std::shared_ptr<Run> run)
{
    try {
        while (!run->jobs.empty() && m_hub.engine().online()) {
            PrefetchJob job = std::move(run->jobs.front());
            run->jobs.pop_front();
            std::optional<Json> answer;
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
                answer = std::move(response.body.json);
            } catch (const std::exception&) {
                ++run->failed;
            }
            if (job.paged && answer && answer->is_object()) {
                const int last =
                    int(std::clamp<std::int64_t>(jsonId(json::at(*answer, "last_page")).value_or(1), 1, kLastPage));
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
        while (m_hub.engine().online()) {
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
            for (int attempt = 1; attempt <= 2 && !taken; ++attempt) {
                co_await pace(run);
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
    while (!run->exports.empty() && m_hub.engine().online()) {
        PrefetchDownload download = std::move(run->exports.front());
        run->exports.pop_front();
        co_await pace(run);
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
    co_await client->fetch(std::move(request));
}

QCoro::Task<void> OfflinePrefetcher::downloadFile(QString token, QString address)
{
    HttpClient* client = m_hub.client();
    if (!client)
        throw std::runtime_error("no client");
    QString target = address;
    // Only the service's own scheme, host and port count as its own: a look-alike host
    // that merely begins with the same text goes through a signed address like any other.
    if (!client->isServiceOrigin(QUrl(address))) {
        HttpRequest ask;
        ask.path = dossierPath(token) + u"/files/preview-url"_s;
        ask.query = Json{{"url", address.toStdString()}};
        ask.extra.offlineBypass = true;
        const HttpResponse answer = co_await client->fetch(std::move(ask));
        const Json* signedUrl = answer.body.isObject() ? json::at(answer.body.json, "url") : nullptr;
        if (!signedUrl || !signedUrl->is_string())
            throw std::runtime_error("no signed url");
        target = json::fromUtf8(signedUrl->get_ref<const std::string&>());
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
    co_await client->fetch(std::move(request));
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
    co_await hub.prefetcher().run(company.publicToken, id, target.year, company.name, manual);
}

QCoro::Task<void> downloadCompanyForOffline(Company company, std::optional<FiscalYear> fiscalYear, bool manual)
{
    OfflineHub* hub = OfflineHub::instance();
    if (!hub)
        co_return;
    co_await downloadCompanyForOffline(*hub, std::move(company), std::move(fiscalYear), manual);
}

} // namespace kv
