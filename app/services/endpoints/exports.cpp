/*
 * Builds the queries and bodies for exports, then obtains the result in one of two ways. Direct
 * exports wait for the file within a single call, with timeouts of 180 or 300 seconds. Export jobs
 * are created under a dossier, then read, dismissed and marked by id under the user's own path,
 * and their answers carry the payload in "data". The static builders and readers hold the rules on
 * what is sent and accepted; the coroutines only combine them with a path.
 */
#include "services/endpoints/exports.h"

#include "l10n/app_locale.h"
#include "services/api_client_bytes.h"
#include "services/api_values.h"
#include "services/record_answers.h"
#include "services/request_builders.h"

namespace kv {

using namespace requests;

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Holds no company, unlike the path that creates a job: the job id alone identifies it.
QString jobPath(std::int64_t jobId, const QString& tail = {}) { return u"/me/export-jobs/"_s + seg(jobId) + tail; }

} // namespace

// ---- building blocks -------------------------------------------------------------------------------------

QString ApiClientExports::catalogLanguage(const QString& interfaceLanguage)
{
    // The comparison is exact: "nl" stays "nl", while "it" and also "nl-BE" become "en".
    static const QStringList spoken{u"fr"_s, u"nl"_s, u"en"_s, u"de"_s};
    return spoken.contains(interfaceLanguage) ? interfaceLanguage : u"en"_s;
}

// The extra parameters are written last, which is what lets them replace the named ones. With
// fiscalYearId 7, a pair "fiscal_year_id" and " 9 " sends the text "9" in place of the number 7.
// If a name occurs twice in params, the later non-blank value wins.
Json ApiClientExports::exportQuery(const QString& format, const ExportDownloadOptions& options)
{
    Json query = Json::object();
    query["format"] = values::text(format);
    if (options.fiscalYearId)
        query["fiscal_year_id"] = *options.fiscalYearId;
    if (options.from)
        query["from"] = values::date(*options.from);
    if (options.to)
        query["to"] = values::date(*options.to);
    for (const auto& [name, value] : options.params) {
        const QString trimmed = value.trimmed();
        // Skipping happens before the assignment, so a blank value does not erase one already set
        // under the same name.
        if (trimmed.isEmpty())
            continue;
        query[values::text(name)] = values::text(trimmed);
    }
    return query;
}

// Only format and fiscal_year_id are always present; a filter left untouched sends the year as 0.
// For the numeric filters the test is whether a value is set, not whether it is non-zero, so an
// amountMin of 0 is still sent.
Json ApiClientExports::entriesBody(const EntryExportFilter& filter)
{
    Json body = Json::object();
    body["format"] = values::text(filter.format);
    // Selected ids do not switch off the other filters; both go into the same body.
    if (!filter.ids.empty())
        body["ids"] = values::ids(filter.ids);
    if (filter.journalId)
        body["journal_id"] = *filter.journalId;
    body["fiscal_year_id"] = filter.fiscalYearId;
    if (filter.from)
        body["from"] = values::date(*filter.from);
    if (filter.to)
        body["to"] = values::date(*filter.to);
    if (filter.thirdPartyId)
        body["third_party_id"] = *filter.thirdPartyId;
    if (filter.amountMin)
        body["amount_min"] = values::amount(*filter.amountMin);
    if (filter.amountMax)
        body["amount_max"] = values::amount(*filter.amountMax);
    // A set but empty text counts as no filter, so a cleared input field does not send an empty
    // condition.
    if (filter.accountPrefix && !filter.accountPrefix->isEmpty())
        body["account"] = values::text(*filter.accountPrefix);
    if (filter.q && !filter.q->isEmpty())
        body["q"] = values::text(*filter.q);
    // Without a sort the ascending flag has no effect, as no direction is sent.
    if (filter.sort) {
        body["sort"] = values::text(*filter.sort);
        body["dir"] = filter.ascending ? "asc" : "desc";
    }
    return body;
}

namespace {

// When listOrNone finds no list under "data" the result is empty, not an error. A list that is
// there must hold objects throughout: one object followed by the number 5 fails as a whole, so no
// job is dropped unnoticed.
template <typename V>
std::vector<Json> jobsOf(const V& answer)
{
    const auto data = json::listOrNone(answers::object(answer), "data");
    if (!data)
        return {};
    std::vector<Json> out;
    out.reserve(data->size());
    for (const auto& job : *data) {
        if (!job.is_object())
            json::fail("data", "a list of objects");
        out.push_back(answers::mapOrEmpty(job));
    }
    return out;
}

// Stricter than jobsOf: a single job was asked for, so a missing "data" fails here instead of
// giving an empty result.
template <typename V>
Json jobDataOf(const V& answer)
{
    const auto data = json::at(answers::object(answer), "data");
    if (!data || !data->is_object())
        json::fail("data", "an object");
    return answers::mapOrEmpty(*data);
}

} // namespace

// Each pair of overloads lets the generic lambdas below pass either body type, while one template
// keeps the rules the same for both.
std::vector<Json> ApiClientExports::jobs(const Json& answer) { return jobsOf(answer); }
std::vector<Json> ApiClientExports::jobs(const JsonView& answer) { return jobsOf(answer); }
Json ApiClientExports::jobData(const Json& answer) { return jobDataOf(answer); }
Json ApiClientExports::jobData(const JsonView& answer) { return jobDataOf(answer); }

// ---- catalogue and direct downloads --------------------------------------------------------------

QCoro::Task<ExportCatalog> ApiClientExports::exportCatalog(DossierToken company)
{
    Json query = Json::object();
    query["lang"] = values::text(catalogLanguage(AppLocale::instance().code.value()));
    const auto read = [](const HttpResponse& r) {
        return answers::readBody(r, [](const auto& body) { return ExportCatalog::fromJson(answers::object(body)); });
    };
    co_return read(
        co_await send(request(u"GET"_s, companyPath(company, u"/exports"_s), std::nullopt, std::move(query))));
}

QCoro::Task<DownloadedFile> ApiClientExports::downloadExport(DossierToken company, QString code, QString format,
                                                             ExportDownloadOptions options)
{
    // Code "ledger" with format "csv" passes the name "ledger.csv". The format is used twice, here
    // as the extension and in the query.
    co_return co_await download(companyPath(company, u"/exports/"_s + seg(code)), code + u'.' + format, 180s,
                                exportQuery(format, options));
}

QCoro::Task<DownloadedFile> ApiClientExports::downloadFullDossier(DossierToken company, std::int64_t fiscalYearId)
{
    // The name is fixed and does not contain the year, so the files of two fiscal years are named
    // alike.
    co_return co_await download(companyPath(company, u"/exports/full-dossier/"_s + seg(fiscalYearId)),
                                u"dossier-complet.zip"_s, 300s);
}

QCoro::Task<DownloadedFile> ApiClientExports::downloadWingsExport(DossierToken company, std::optional<QDate> from,
                                                                  std::optional<QDate> to)
{
    Json query = Json::object();
    // Each date is tested on its own, so a range may be open at either end; with neither, the
    // query is an empty object.
    if (from)
        query["from"] = values::date(*from);
    if (to)
        query["to"] = values::date(*to);
    co_return co_await download(companyPath(company, u"/integrations/wings/export"_s), u"wings-export.zip"_s, 300s,
                                std::move(query));
}

QCoro::Task<QByteArray> ApiClientExports::exportEntries(DossierToken company, EntryExportFilter filter)
{
    HttpRequest r = request(u"POST"_s, companyPath(company, u"/entries/export"_s), entriesBody(filter));
    // Type and timeout must be set before the request is moved into send. The caller gets bare
    // bytes without a file name, unlike the downloads above.
    r.responseType = ResponseType::Bytes;
    r.receiveTimeout = 180s;
    co_return answerBytes(co_await send(std::move(r)));
}

// ---- export jobs -----------------------------------------------------------------------------------

QCoro::Task<std::vector<Json>> ApiClientExports::exportJobs()
{
    const auto read = [](const HttpResponse& r) {
        return answers::readBody(r, [](const auto& body) { return jobs(body); });
    };
    co_return read(co_await send(request(u"GET"_s, u"/me/export-jobs"_s)));
}

// Reads the job's state once. Nothing here waits for completion, so a caller following a job has
// to ask again.
QCoro::Task<Json> ApiClientExports::exportJob(std::int64_t jobId)
{
    const auto read = [](const HttpResponse& r) {
        return answers::readBody(r, [](const auto& body) { return jobData(body); });
    };
    co_return read(co_await send(request(u"GET"_s, jobPath(jobId))));
}

QCoro::Task<Json> ApiClientExports::createExportJob(DossierToken company, Json body)
{
    const auto read = [](const HttpResponse& r) {
        return answers::readBody(r, [](const auto& body) { return jobData(body); });
    };
    co_return read(co_await send(request(u"POST"_s, companyPath(company, u"/export-jobs"_s), std::move(body))));
}

QCoro::Task<void> ApiClientExports::dismissExportJob(std::int64_t jobId)
{
    co_await send(request(u"DELETE"_s, jobPath(jobId)));
}

// Only reports the download to the service; no file is fetched here and the answer's body is not
// read.
QCoro::Task<void> ApiClientExports::markExportJobDownloaded(std::int64_t jobId)
{
    co_await send(request(u"POST"_s, jobPath(jobId, u"/downloaded"_s)));
}

} // namespace kv
