/*
 * Turns an export request into a job written as one JSON map, has the worker run it and reads its
 * JSON answer back into a result. Both exports begin with the scope check and the load of the
 * dataset, and the rest works from that one dataset. A single export goes on to look for a kept
 * server copy when the worker reports missing data; the archive collects exact copies and stored
 * files first, so its job carries them along. Failures leave as exceptions, and a worker answer
 * without content counts as one.
 */
#include "local_export/engine.h"

#include <QDir>
#include <QLoggingCategory>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "local_export/catalog.h"
#include "local_export/data/local_data_loader.h"
#include "local_export/generators/local_reports.h"
#include "local_export/local_zips.h"
#include "local_export/scope.h"
#include "models/json_tools.h"
#include "offline/local_store.h"
#include "offline/offline_hub.h"
#include "offline/prefetch.h"
#include "services/api_client.h"
#include "util/file_names.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

Q_LOGGING_CATEGORY(lcLocalExport, "kv.local_export")

// Document files above this size never go into the archive.
constexpr qsizetype kLargestPiece = 25 * 1024 * 1024;
// Each statement of the archive, in this order. (A braced list would put its array in the
// coroutine's frame, which g++ 12 refuses.)
constexpr const char* kArchiveFormats[] = {"pdf", "csv"};

std::optional<QDateTime> engineTime(const Json* value)
{
    // The parser can hand back a value that is present yet invalid; folding both cases into
    // nullopt lets callers test only one thing.
    const std::optional<QDateTime> at = json::parseIsoDate(textOfValue(value));
    return at && at->isValid() ? at : std::nullopt;
}

// The map a single export's worker reads.
Json singleJob(const LocalExportRequest& request, const LocalDataset& dataset, const QString& locale,
               const QString& zone)
{
    Json job = Json::object();
    job["job"] = "single";
    job["type"] = request.type.toStdString();
    job["format"] = request.format.toStdString();
    // Absent values go in as JSON null instead of being left out, so the job has the same keys
    // whatever the request holds.
    job["fiscal_year_id"] = request.fiscalYearId ? Json(*request.fiscalYearId) : Json();
    job["from"] = request.from ? Json(request.from->toStdString()) : Json();
    job["to"] = request.to ? Json(request.to->toStdString()) : Json();
    Json params = Json::object();
    for (auto it = request.params.begin(); it != request.params.end(); ++it)
        params[it.key().toStdString()] = it.value().toStdString();
    job["params"] = std::move(params);
    job["locale"] = locale.toStdString();
    job["zone"] = zone.toStdString();
    // The moment is taken here, in UTC, and travels as data beside the zone.
    job["now"] = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
    job["data"] = dataset.data();
    return job;
}

// The archive's job, before the files the store holds are added to it.
Json dossierJob(std::optional<std::int64_t> fiscalYearId, const LocalDataset& dataset, const QString& locale,
                const QString& zone)
{
    Json job = Json::object();
    job["job"] = "dossier";
    job["fiscal_year_id"] = fiscalYearId ? Json(*fiscalYearId) : Json();
    job["locale"] = locale.toStdString();
    job["zone"] = zone.toStdString();
    job["now"] = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
    job["data"] = dataset.data();
    return job;
}

// A kept file as the archive's job carries it.
Json keptFile(const QByteArray& bytes, const std::optional<QDateTime>& storedAt)
{
    Json file = Json::object();
    // A binary value carries the bytes unchanged; PDF or image data is not valid UTF-8, which a
    // JSON string has to be.
    file["bytes"] = Json::binary(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    file["stored_at"] = storedAt ? Json(storedAt->toUTC().toString(Qt::ISODateWithMs).toStdString()) : Json();
    return file;
}

// Null and any value that is not binary come back as an empty array, which the callers treat as an
// export without content. The bytes are copied, so the result does not depend on the answer's
// lifetime.
QByteArray engineBytesOf(const Json* value)
{
    if (!value || !value->is_binary())
        return {};
    const auto& raw = value->get_binary();
    return QByteArray(reinterpret_cast<const char*>(raw.data()), static_cast<qsizetype>(raw.size()));
}

// The archive the worker names, when it is a file of its own inside the folder made for this
// job: any other path (a file of the user's, a link, a folder above) is neither read nor
// deleted.
std::optional<QString> archiveInside(const ExportScratchFolder& folder, const QString& named)
{
    const QFileInfo info(named);
    // The link test has to look at the path as named: isFile() follows links, and the canonical
    // path below would already have replaced the link by its target.
    if (named.isEmpty() || info.isSymLink() || !info.isFile())
        return std::nullopt;
    const QString own = QFileInfo(folder.path()).canonicalFilePath();
    // Both sides are canonical, so a cache folder that is itself reached through a link still
    // matches. The parent must be equal, not merely a prefix: for the folder /c/d1, the name
    // /c/d1/a.zip passes, while /c/d1/sub/a.zip and /c/d1/../a.zip are refused. An empty canonical
    // path means the folder no longer exists.
    if (own.isEmpty() || info.canonicalPath() != own)
        return std::nullopt;
    const QString file = info.canonicalFilePath();
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    return file;
}

// A file without content is no export: saving it would tell the user a report was kept.
LocalExportWorkerFailed emptyExport()
{
    return LocalExportWorkerFailed("the export worker answered without content", u"lx.empty_export"_s);
}

int engineCount(const Json& answer, const char* key)
{
    // An absent or unreadable count reads as 0, so a sparse answer does not fail the export.
    return static_cast<int>(jsonId(json::at(answer, key)).value_or(0));
}

} // namespace

LocalExportEngine::LocalExportEngine(OfflineHub& hub, LocalExportEngineOptions options)
    : m_hub(hub), m_options(std::move(options))
{}

bool LocalExportEngine::demoActive() const
{
    return m_options.demoActive ? m_options.demoActive() : m_hub.userScope() == u"demo"_s;
}

QString LocalExportEngine::interfaceLanguage() const
{
    return m_options.interfaceLanguage ? m_options.interfaceLanguage() : u"fr"_s;
}

QString LocalExportEngine::localeOf(const Json& company, const QString& interfaceLanguage)
{
    // The match is exact and case-sensitive. A company with "nl-BE" and an interface in "de" gives
    // "de"; with an interface in "it" the result is "fr".
    static const QStringList kLanguages{u"fr"_s, u"nl"_s, u"en"_s, u"de"_s};
    const QString own = textOfValue(json::at(company, "locale"));
    if (kLanguages.contains(own))
        return own;
    return kLanguages.contains(interfaceLanguage) ? interfaceLanguage : u"fr"_s;
}

std::optional<QDateTime> LocalExportEngine::exportsAt(const DossierToken& companyToken) const
{
    const Json meta = m_hub.companyMeta(companyToken);
    // An "exports_at" that cannot be parsed counts as absent and leads to the prefetch time as
    // well.
    if (const std::optional<QDateTime> at = engineTime(json::at(meta, "exports_at")))
        return at;
    return m_hub.prefetchedAt(companyToken);
}

QString LocalExportEngine::archiveFolder() const
{
    QString folder = m_options.archiveFolder;
    if (folder.isEmpty())
        folder = QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath(u"exports"_s);
    // mkpath also succeeds on a folder that exists, and the permissions are set again at each
    // call, so a folder made earlier with wider rights is narrowed too. The execute right is what
    // lets the owner enter it.
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

// The arguments are taken by value because the coroutine may suspend, and references to a caller's
// temporaries would then dangle.
QCoro::Task<std::optional<CachedServerFile>> LocalExportEngine::serverCopy(
    DossierToken companyToken, QString type, QString format, Json data, std::optional<std::int64_t> fiscalYearId,
    std::optional<QString> from, std::optional<QString> to, QMap<QString, QString> params)
{
    const std::optional<ExportType> row = exportTypeOf(type);
    const LocalDataset dataset(std::move(data));
    const std::optional<Json> year = dataset.fiscalYear();
    const Json company = dataset.company();
    const Json* settings = json::at(company, "settings");
    // Each level is checked to be an object before it is read, since a company may have no
    // settings or none for its annual accounts. The scheme then stays empty and "abbreviated"
    // takes its place.
    const Json* annual = settings && settings->is_object() ? json::at(*settings, "annual_accounts") : nullptr;
    const QString scheme = annual && annual->is_object() ? textOfValue(json::at(*annual, "scheme")) : QString();
    // The company's scheme is passed beside the query and not merged into it, so the finder can
    // tell a setting that was asked for from one that is merely the default.
    CachedExportFinder::Query defaults{{u"scheme"_s, scheme.isEmpty() ? u"abbreviated"_s : scheme}};
    CachedExportFinder::Query query = CachedExportFinder::exportQuery(fiscalYearId, format, from, params, to);
    std::optional<QString> yearEnd;
    std::optional<QString> yearStart;
    if (year) {
        // Only the day is kept: "2024-12-31T00:00:00Z" becomes "2024-12-31". Without a fiscal year
        // both bounds stay empty optionals.
        yearEnd = textOfValue(json::at(*year, "ends_on")).left(10);
        yearStart = textOfValue(json::at(*year, "starts_on")).left(10);
    }
    // The callback reads the time when the finder asks for it and captures this engine, which must
    // therefore outlive the task.
    CachedExportFinder finder(m_hub.store(), [this, companyToken] { return exportsAt(companyToken); });
    QString path = u"/companies/"_s + companyToken.text() + u"/exports/"_s + type;
    // A type that the catalogue does not know is treated as undated.
    const bool dated = row && row->dated;
    std::optional<CachedServerFile> found = co_await finder.find(
        std::move(path), std::move(query), dated, std::move(defaults), std::move(yearEnd), std::move(yearStart));
    co_return found;
}

QCoro::Task<LocalExportResult> LocalExportEngine::produce(LocalExportRequest request, ExportCancelToken& token,
                                                          ExportProgress onProgress)
{
    // Comes before the load, so a refused request ends here without reading the dossier or
    // starting a worker.
    co_await local_export_scope::check(m_hub, request.companyToken, request.type, demoActive());
    LocalDataLoader loader(m_hub);
    const LocalDataset dataset = co_await loader.load(request.companyToken, request.fiscalYearId);
    if (generatedOnDevice(request.type)) {
        Json job = singleJob(request, dataset, localeOf(dataset.company(), interfaceLanguage()), m_options.zone);
        QString program = m_options.workerProgram.isEmpty() ? exportWorkerProgram() : m_options.workerProgram;
        ExportRunLimits limits{std::nullopt, m_options.workerInactivity};
        const Json answer =
            co_await runExport(std::move(job), onProgress, token, std::move(program), std::move(limits));
        // A "missing" entry is an ordinary answer, not a failure: control drops out of the block
        // to the kept copy. An exception from runExport is not caught here, so a crashed or
        // cancelled worker is never covered up by an older file.
        if (!json::at(answer, "missing")) {
            LocalExportResult made;
            made.filename = textOfValue(json::at(answer, "filename"));
            made.bytes = engineBytesOf(json::at(answer, "bytes"));
            if (made.bytes.isEmpty())
                throw emptyExport();
            made.origin = LocalExportOrigin::device;
            made.dataAt = engineTime(json::at(answer, "data_at"));
            made.pending = engineCount(answer, "pending");
            co_return made;
        }
        // What the offline copy lacks, for whoever has to find out why a kept copy was needed.
        qCDebug(lcLocalExport).noquote() << "device lacks" << textOfValue(json::at(answer, "missing")) << "for"
                                         << request.type << request.format;
    }
    // Types that the device does not generate arrive here directly, with no worker started. The
    // copy need not be exact, which is why its differences go into the result.
    std::optional<CachedServerFile> copy =
        co_await serverCopy(request.companyToken, request.type, request.format, dataset.data(), request.fiscalYearId,
                            request.from, request.to, request.params);
    if (!copy)
        throw LocalExportUnavailable(request.type, unavailableReasonOf(request.type));
    const std::optional<Json> year = dataset.fiscalYear();
    LocalExportResult kept;
    // The name stored with the copy wins; otherwise one is built, with the year's code left out
    // when the dataset has no year or the year no code.
    kept.filename = copy->filename.value_or(serverFilename(
        dataset.company(), request.type,
        year && json::at(*year, "code") ? std::optional(textOfValue(json::at(*year, "code"))) : std::nullopt,
        request.format));
    kept.bytes = copy->bytes;
    kept.origin = LocalExportOrigin::serverCopy;
    // For a kept copy this is the moment it was stored, not the age of the offline data as with a
    // file made on the device.
    kept.dataAt = copy->storedAt;
    kept.pending = static_cast<int>(jsonId(dataset.entry("pending")).value_or(0));
    kept.differences = copy->differences;
    co_return kept;
}

QCoro::Task<LocalExportResult> LocalExportEngine::fullDossier(DossierToken companyToken,
                                                              std::optional<std::int64_t> fiscalYearId,
                                                              ExportCancelToken& token, ExportProgress onProgress)
{
    QString code = u"full-dossier"_s;
    co_await local_export_scope::check(m_hub, companyToken, std::move(code), demoActive());
    LocalDataLoader loader(m_hub);
    const LocalDataset dataset = co_await loader.load(companyToken, fiscalYearId);
    const std::optional<Json> year = dataset.fiscalYear();
    // The year is required here, unlike in a single export: its first and last day decide below
    // which documents go in.
    if (!year)
        throw LocalExportUnavailable(u"full-dossier"_s, u"not_cached"_s);
    if (onProgress)
        onProgress(0.01, u"cache"_s);

    // Exact server copies only: the archive never files a statement made with other settings.
    Json serverFiles = Json::object();
    for (const ExportType& row : exportTypes) {
        const QString type = row.codeText();
        if (type == u"vat-declaration"_s)
            continue;
        for (const char* formatName : kArchiveFormats) {
            const QString format = QString::fromLatin1(formatName);
            const std::optional<CachedServerFile> copy = co_await serverCopy(companyToken, type, format, dataset.data(),
                                                                             fiscalYearId, std::nullopt, std::nullopt);
            // The key joins type and format, so a type "x" can fill "x|pdf" and "x|csv"
            // independently. An inexact copy is dropped here and leaves no key.
            if (copy && copy->exact)
                serverFiles[QString(type + u'|' + format).toStdString()] = keptFile(copy->bytes, copy->storedAt);
        }
    }

    LocalStore& store = m_hub.store();
    Json coda = Json::array();
    Json codaMissing = Json::array();
    for (const Json& file : dataset.list("coda_files")) {
        const std::optional<std::int64_t> id = jsonId(json::at(file, "id"));
        if (!id)
            continue;
        // The key is derived from the download path, which must be spelled as it was when the file
        // was stored. For company 7 and file 42 that is /companies/7/coda-files/42/download.
        const QString key = OfflinePrefetcher::downloadKeyOf(u"/companies/"_s + companyToken.text() + u"/coda-files/"_s
                                                             + QString::number(*id) + u"/download"_s);
        // Named as the CODA archive names them: the service's name may hold "\", ".." or
        // control characters that would climb out of the archive's folder.
        const QString name = safeFilename(codaEntryName(file));
        std::optional<QByteArray> bytes;
        if (store.hasFile(key))
            bytes = co_await store.readFile(key);
        // A file the store does not have and one whose read gives nothing both end up in the
        // missing list by name, so the archive can report them.
        if (bytes) {
            Json kept = keptFile(*bytes, store.fileStoredAt(key));
            kept["id"] = *id;
            kept["name"] = name.toStdString();
            coda.push_back(std::move(kept));
        } else
            codaMissing.push_back(name.toStdString());
    }

    const QString yearStart = textOfValue(json::at(*year, "starts_on")).left(10);
    const QString yearEnd = textOfValue(json::at(*year, "ends_on")).left(10);
    Json pieces = Json::array();
    for (const Json& document : dataset.list("documents")) {
        const QString date = textOfValue(json::at(document, "document_date"));
        // ISO days sort as text, so plain string comparison is enough and both bounds are
        // included. For 2024, "2024-12-31T18:00" stays and "2025-01-01" goes. A date shorter than
        // ten characters is skipped, since it names no full day.
        if (date.size() < 10 || date.left(10) < yearStart || date.left(10) > yearEnd)
            continue;
        const Json* address = json::at(document, "pdf_url");
        if (!address || !address->is_string() || !textOfValue(address).startsWith(u"http"_s))
            continue;
        const QString key = OfflinePrefetcher::fileKeyOf(textOfValue(address));
        if (!store.hasFile(key))
            continue;
        const std::optional<QByteArray> bytes = co_await store.readFile(key);
        // The limit is inclusive: a file of exactly 26,214,400 bytes still goes in.
        if (!bytes || bytes->size() > kLargestPiece)
            continue;
        Json piece = keptFile(*bytes, store.fileStoredAt(key));
        piece["id"] = jsonId(json::at(document, "id")).value_or(0);
        pieces.push_back(std::move(piece));
    }

    Json job = dossierJob(fiscalYearId, dataset, localeOf(dataset.company(), interfaceLanguage()), m_options.zone);
    job["server_files"] = std::move(serverFiles);
    job["coda"] = std::move(coda);
    job["coda_missing"] = std::move(codaMissing);
    job["pieces"] = std::move(pieces);
    // A folder of this job's own (0700): whatever way the job ends, it goes with what the
    // worker wrote into it, and the worker's answer may name no file outside it.
    QTemporaryDir folder(QDir(archiveFolder()).filePath(u"dossier-XXXXXX"_s));
    if (!folder.isValid())
        throw LocalExportWorkerFailed("cannot create the archive's folder");
    // Removal passes from QTemporaryDir to the shared ExportScratchFolder. Otherwise the folder
    // would vanish when this coroutine ends, while the result still names a file in it.
    folder.setAutoRemove(false);
    auto scratch = std::make_shared<const ExportScratchFolder>(folder.path());
    job["output_dir"] = scratch->path().toStdString();
    QString program = m_options.workerProgram.isEmpty() ? exportWorkerProgram() : m_options.workerProgram;
    ExportRunLimits limits{std::nullopt, m_options.workerInactivity};
    const Json answer = co_await runExport(std::move(job), onProgress, token, std::move(program), std::move(limits));

    LocalExportResult made;
    made.filename = textOfValue(json::at(answer, "filename"));
    if (const Json* path = json::at(answer, "path")) {
        const std::optional<QString> file = archiveInside(*scratch, textOfValue(path));
        if (!file)
            throw LocalExportWorkerFailed("the export worker named an archive outside its folder");
        if (QFileInfo(*file).size() == 0)
            throw emptyExport();
        made.file = *file;
        // The result shares ownership of the folder, so the archive stays on disk while the result
        // or a copy of it lives. Whoever wants to keep the file must copy or move it before then.
        made.scratch = scratch;
    } else {
        made.bytes = engineBytesOf(json::at(answer, "bytes"));
        if (made.bytes.isEmpty())
            throw emptyExport();
    }
    made.origin = LocalExportOrigin::device;
    made.dataAt = engineTime(json::at(answer, "data_at"));
    made.pending = engineCount(answer, "pending");
    made.files = engineCount(answer, "files");
    made.serverCopies = engineCount(answer, "server_copies");
    // Entries that are not objects are dropped, so readers of the list can look up keys without
    // checking.
    if (const Json* missing = json::at(answer, "missing_list"); missing && missing->is_array())
        for (const Json& entry : *missing)
            if (entry.is_object())
                made.missing.push_back(entry);
    co_return made;
}

} // namespace kv
