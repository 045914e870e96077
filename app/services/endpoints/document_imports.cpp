/*
 * Turns operations on a dossier's document imports into HTTP requests and their answers into typed
 * results. A call builds its path from the helpers at the top, adds a query or JSON body where
 * needed, awaits send and passes the response to a reader; the import readers unwrap the "data"
 * object through importMap. Uploading does more before its request: it checks the files on disk
 * and fills a multipart form. Timeouts are set on the local request, so they affect that one call.
 */
#include "services/endpoints/document_imports.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

#include "services/api_client.h"
#include "services/api_values.h"
#include "services/record_answers.h"
#include "services/request_builders.h"

namespace kv {

using namespace requests;

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

QString importsPath(const DossierToken& company, const QString& tail = {})
{
    return u"/companies/"_s + seg(company) + u"/document-imports"_s + tail;
}

// A tail brings its own leading slash: import 12 with "/process" ends in
// "/document-imports/12/process". The empty tail addresses the import itself, for GET, PATCH and
// DELETE.
QString importPath(const DossierToken& company, std::int64_t importId, const QString& tail = {})
{
    return importsPath(company, u"/"_s + seg(importId) + tail);
}

QString inboxPath(const DossierToken& company) { return u"/companies/"_s + seg(company) + u"/invoice-inbox"_s; }

// The lambda is generic so that overload resolution picks the importMap for the JSON form readBody
// passes in. An answer without an object still reaches fromJson, as the empty object.
DocumentImport importAnswer(const HttpResponse& answer)
{
    return answers::readBody(
        answer, [](const auto& body) { return DocumentImport::fromJson(ApiClientDocumentImports::importMap(body)); });
}

Json strictMapAnswer(const HttpResponse& answer) { return answers::strictMap(answer); }

} // namespace

// The what() text is fixed and does not say which file failed; a handler reads that from the path
// member.
UploadFileError::UploadFileError(const QString& path_)
    : std::runtime_error("a file to upload cannot be read"), path(path_)
{}

// ---- readers and building blocks --------------------------------------------------------------------

namespace {

// A value as the handle the readers take of a value that may be absent.
const Json* handleOf(const Json& value) { return &value; }
JsonView handleOf(const JsonView& value) { return value; }

// The trailing decltype keeps the return type of objectOrNothing; plain auto would drop a
// reference and copy the Json. The result can point into the answer, which must therefore outlive
// it.
template <typename V>
auto importMapOf(const V& answer) -> decltype(json::objectOrNothing(handleOf(answer)))
{
    // {"data": {"id": 5}} gives the inner object. {"id": 5}, or an object whose "data" is a list,
    // falls through and gives the whole answer.
    if (const auto data = json::at(answer, "data"); data && data->is_object())
        return *data;
    return json::objectOrNothing(handleOf(answer));
}

// Accepts a bare list, or an object holding the list under "engines" or else "data". Any other
// answer is an error, but an object with neither key means there are no engines.
template <typename V>
std::vector<ImportEngine> enginesOf(const V& answer)
{
    if (answer.is_array())
        return answers::objectsOnly<ImportEngine>(answer);
    if (!answer.is_object())
        json::fail("answer", "a list or an object");
    auto list = json::at(answer, "engines");
    if (!list)
        list = json::at(answer, "data");
    if (!list)
        return {};
    // A list taken from "data" is checked here too, so the error names "engines" whichever key
    // supplied the value.
    if (!list->is_array())
        json::fail("engines", "a list");
    return answers::objectsOnly<ImportEngine>(*list);
}

} // namespace

const Json& ApiClientDocumentImports::importMap(const Json& answer) { return importMapOf(answer); }
JsonView ApiClientDocumentImports::importMap(const JsonView& answer) { return importMapOf(answer); }

// A filter set to an empty string is dropped like an unset one, so callers can pass a cleared
// input field without filtering on empty text.
Json ApiClientDocumentImports::listQuery(const DocumentImportListOptions& options)
{
    Json query = Json::object();
    if (options.batchId && !options.batchId->isEmpty())
        query["batch_id"] = values::text(*options.batchId);
    if (options.status && !options.status->isEmpty())
        query["status"] = values::text(*options.status);
    if (options.brevalundDocumentId && !options.brevalundDocumentId->isEmpty())
        query["brevalund_document_id"] = values::text(*options.brevalundDocumentId);
    // The options have no page member, so with the default perPage of 100 a caller asks for at
    // most the first 100 imports.
    query["page"] = 1;
    query["per_page"] = options.perPage;
    return query;
}

// Target and strategy are sent whatever they hold; nothing is validated here. The optional choices
// are left out when unset, which keeps an explicit false for push_to_brevalund distinct from no
// choice.
Json ApiClientDocumentImports::mergeBody(const ImportMerge& merge)
{
    Json out = Json::object();
    out["target_type"] = values::text(merge.targetType);
    out["target_id"] = merge.targetId;
    out["strategy"] = values::text(merge.strategy);
    if (merge.keepLines)
        out["keep_lines"] = values::text(*merge.keepLines);
    if (merge.pushToBrevalund)
        out["push_to_brevalund"] = *merge.pushToBrevalund;
    return out;
}

// Works on the name alone and never opens the file. "Scan.PDF" is reduced to "pdf" and gives
// "application/pdf"; a name without a dot, or ending in one, gets the fallback type.
QString ApiClientDocumentImports::contentTypeOf(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
    if (extension.isEmpty())
        return u"application/octet-stream"_s;
    // Only the last extension counts ("a.tar.gz" is gzip), as the service's own table does.
    static const QMimeDatabase mimes;
    // Looking up "file.gz" rather than the full "a.tar.gz" keeps Qt from matching its longer
    // "tar.gz" pattern. MatchExtension uses only the name, so no such file has to exist.
    const QMimeType type = mimes.mimeTypeForFile(u"file."_s + extension, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return u"application/octet-stream"_s;
    return type.name();
}

// Without a slash lastIndexOf gives -1, so mid(0) returns the whole name.
QString ApiClientDocumentImports::uploadName(const QString& path) { return path.mid(path.lastIndexOf(u'/') + 1); }

std::vector<ImportEngine> ApiClientDocumentImports::engines(const Json& answer) { return enginesOf(answer); }
std::vector<ImportEngine> ApiClientDocumentImports::engines(const JsonView& answer) { return enginesOf(answer); }

// ---- calls ------------------------------------------------------------------------------------

QCoro::Task<PagedResult<DocumentImport>> ApiClientDocumentImports::documentImports(DossierToken company,
                                                                                   DocumentImportListOptions options)
{
    const auto read = [](const HttpResponse& r) { return answers::page<DocumentImport>(r); };
    co_return read(co_await send(request(u"GET"_s, importsPath(company), std::nullopt, listQuery(options))));
}

QCoro::Task<DocumentImport> ApiClientDocumentImports::documentImport(DossierToken company, std::int64_t importId)
{
    co_return importAnswer(co_await send(request(u"GET"_s, importPath(company, importId))));
}

QCoro::Task<DocumentImport> ApiClientDocumentImports::processDocumentImport(DossierToken company, std::int64_t importId)
{
    HttpRequest r = request(u"POST"_s, importPath(company, importId, u"/process"_s));
    r.receiveTimeout = 180s;
    co_return importAnswer(co_await send(std::move(r)));
}

QCoro::Task<DocumentImport> ApiClientDocumentImports::retryDocumentImport(DossierToken company, std::int64_t importId)
{
    // Same timeout and reader as processDocumentImport; only the last path segment differs.
    HttpRequest r = request(u"POST"_s, importPath(company, importId, u"/retry"_s));
    r.receiveTimeout = 180s;
    co_return importAnswer(co_await send(std::move(r)));
}

QCoro::Task<void> ApiClientDocumentImports::deleteDocumentImport(DossierToken company, std::int64_t importId)
{
    co_await send(request(u"DELETE"_s, importPath(company, importId)));
}

QCoro::Task<DocumentImportBatch> ApiClientDocumentImports::uploadDocumentImports(DossierToken company,
                                                                                 std::vector<ImportFile> files,
                                                                                 std::optional<QString> batchId)
{
    // The form is completed before any request exists. An exception from the loop leaves the
    // coroutine before send, so one unreadable file stops the whole batch, including the files
    // already checked.
    MultipartForm form;
    if (batchId && !batchId->isEmpty())
        form.fields.append({u"batch_id"_s, *batchId});
    for (const ImportFile& file : files) {
        MultipartFile part;
        part.field = u"files[]"_s;
        part.fileName = uploadName(file.path);
        part.contentType = contentTypeOf(part.fileName);
        // A non-empty path wins: bytes are ignored when both are set.
        if (!file.path.isEmpty()) {
            // Only checked here; the content is streamed from disk while the request is sent.
            QFile check(file.path);
            // isFile() turns away directories and missing files, and opening tests read access.
            // The handle closes at the end of this block, so a long batch does not keep its files
            // open.
            if (!QFileInfo(file.path).isFile() || !check.open(QIODevice::ReadOnly))
                throw UploadFileError(file.path);
            part.path = file.path;
        } else {
            part.bytes = file.bytes;
        }
        form.files.append(std::move(part));
    }
    HttpRequest r = request(u"POST"_s, importsPath(company));
    r.multipart = std::move(form);
    r.sendTimeout = 300s;
    r.receiveTimeout = 300s;
    co_return answers::record<DocumentImportBatch>(co_await send(std::move(r)));
}

QString ApiClientDocumentImports::documentImportFileUrl(const DossierToken& company, std::int64_t importId) const
{
    return m_api.httpClient()->baseUrl() + importPath(company, importId, u"/file"_s);
}

QCoro::Task<std::vector<ImportEngine>> ApiClientDocumentImports::documentImportEngines(DossierToken company)
{
    const auto read = [](const HttpResponse& r) {
        return answers::readBody(r, [](const auto& body) { return engines(body); });
    };
    co_return read(co_await send(request(u"GET"_s, importsPath(company, u"/engines"_s))));
}

QCoro::Task<DuplicatesResponse> ApiClientDocumentImports::documentImportDuplicates(DossierToken company,
                                                                                   std::int64_t importId)
{
    Json query = Json::object();
    // Sent on every call, with no option to leave it out; the fresh candidates promised in the
    // header depend on it.
    query["refresh"] = 1;
    const auto read = [](const HttpResponse& r) {
        return answers::readBody(r, [](const auto& body) { return DuplicatesResponse::fromJson(importMap(body)); });
    };
    co_return read(
        co_await send(request(u"GET"_s, importPath(company, importId, u"/duplicates"_s), std::nullopt, query)));
}

QCoro::Task<Json> ApiClientDocumentImports::invoiceInboxConfig(DossierToken company)
{
    co_return strictMapAnswer(co_await send(request(u"GET"_s, inboxPath(company))));
}

QCoro::Task<Json> ApiClientDocumentImports::updateInvoiceInboxConfig(DossierToken company, Json settings)
{
    co_return strictMapAnswer(co_await send(request(u"PUT"_s, inboxPath(company), std::move(settings))));
}

QCoro::Task<DocumentImport> ApiClientDocumentImports::updateDocumentImport(DossierToken company, std::int64_t importId,
                                                                           Json extracted)
{
    Json body = Json::object();
    // The corrections are wrapped under "extracted", whereas validateDocumentImport sends the
    // reviewed object as the whole body.
    body["extracted"] = std::move(extracted);
    co_return importAnswer(co_await send(request(u"PATCH"_s, importPath(company, importId), std::move(body))));
}

QCoro::Task<ImportValidationResult> ApiClientDocumentImports::validateDocumentImport(DossierToken company,
                                                                                     std::int64_t importId,
                                                                                     Json reviewed)
{
    // In the reader below, answers::object has to run before importMap. importMap turns a
    // non-object into the empty object, which would then be read as a validation result.
    HttpRequest r = request(u"POST"_s, importPath(company, importId, u"/validate"_s), std::move(reviewed));
    r.receiveTimeout = 120s;
    const auto read = [](const HttpResponse& a) {
        // Unlike the other import answers, a validation that answered no object failed.
        return answers::readBody(
            a, [](const auto& body) { return ImportValidationResult::fromJson(importMap(answers::object(body))); });
    };
    co_return read(co_await send(std::move(r)));
}

QCoro::Task<MergeResult> ApiClientDocumentImports::mergeDocumentImport(DossierToken company, std::int64_t importId,
                                                                       ImportMerge merge)
{
    HttpRequest r = request(u"POST"_s, importPath(company, importId, u"/merge"_s), mergeBody(merge));
    r.receiveTimeout = 120s;
    const auto read = [](const HttpResponse& a) {
        return answers::readBody(a, [](const auto& body) { return MergeResult::fromJson(importMap(body)); });
    };
    co_return read(co_await send(std::move(r)));
}

} // namespace kv
